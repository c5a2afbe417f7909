// Records that stay where they were made for the whole run, which a signal
// handler may read: kept in chunks of a fixed number, each allocated when
// its first record is made, so that a run that makes none allocates nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <typename Record, std::size_t CHUNK = 8> struct stable_records {
    std::vector<std::unique_ptr<Record[]>> chunks;
    std::size_t count = 0;

    // A new record at the end, default-initialized: as its type's members
    // say, where they say (a chunk of characters is left as it is).
    Record &emplace_back()
    {
        if (count % CHUNK == 0)
            chunks.emplace_back(new Record[CHUNK]);
        return (*this)[count++];
    }
    Record &operator[](std::size_t at) { return chunks[at / CHUNK][at % CHUNK]; }
    Record &back() { return (*this)[count - 1]; }
    std::size_t size() const { return count; }

    // Each record in the order made, for a range loop.
    struct cursor {
        stable_records *records;
        std::size_t at;
        Record &operator*() const { return (*records)[at]; }
        cursor &operator++()
        {
            at++;
            return *this;
        }
        bool operator!=(const cursor &other) const { return at != other.at; }
    };
    cursor begin() { return {this, 0}; }
    cursor end() { return {this, count}; }
};
