/*
 * Builds the sentences that users read, such as banners, sizes, warnings and errors, and returns
 * them as strings; nothing is printed here. Fixed patterns go through a small local format, and
 * shown turns control characters in quoted names into visible escapes. A variable's name is built
 * by full_name, which uses shown in turn. Warnings end in a newline so that several can be joined
 * into one text, while errors add none at their end. Where there is nothing to warn of, the result
 * is an empty string that can be appended without a test.
 */
#include "messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

#include "graphlink/names.h"

namespace {

// printf into a string, for the conversions that messages use: %s, %.*s,
// %llu and %02X (a byte in hex).
__attribute__((format(printf, 1, 2))) std::string format(const char *format, ...)
{
    // Each branch below moves at to the last character of what it consumed, and the loop's own
    // step goes past it. The arguments must match the conversions in number, order and type, as
    // with printf.
    std::va_list args;
    va_start(args, format);
    std::string text;
    for (const char *at = format; *at != '\0'; at++) {
        if (*at != '%') {
            // The text up to the next conversion, in one piece.
            const std::size_t length = std::strcspn(at, "%");
            // The length is at least 1 here, since the character at hand is no percent sign, so
            // the step below cannot go backwards.
            text.append(at, length);
            at += length - 1;
            continue;
        }
        // Four characters are enough for the longest conversions, and the cap by strlen keeps the
        // view from running past the end of the pattern.
        const std::string_view conversion(at, std::min<std::size_t>(std::strlen(at), 4));
        if (conversion.starts_with("%s")) {
            text += va_arg(args, const char *);
            at += 1;
        } else if (conversion.starts_with("%.*s")) {
            // The length comes before the pointer and must not be negative. That many bytes are
            // appended, zero bytes included, so the text needs no terminator.
            const int size = va_arg(args, int);
            text.append(va_arg(args, const char *), static_cast<std::size_t>(size));
            at += 3;
        } else if (conversion.starts_with("%llu")) {
            // Read as unsigned long long, which is why callers cast their counts: a narrower
            // argument would not match what va_arg takes.
            text += std::to_string(va_arg(args, unsigned long long));
            at += 3;
        } else if (conversion.starts_with("%02X")) {
            // The high four bits come first, then the low four: 0x9C gives 9 and C, and 0x0A keeps
            // its leading zero.
            const unsigned byte = va_arg(args, unsigned);
            text += "0123456789ABCDEF"[byte >> 4 & 0xF];
            text += "0123456789ABCDEF"[byte & 0xF];
            at += 3;
        } else {
            // Any other conversion is copied as plain text and its argument is not taken, so the
            // conversions after it would read the wrong one. A new conversion needs its own branch
            // here first.
            text += *at;
        }
    }
    va_end(args);
    return text;
}

// File names quoted in a list: `a', `b'.
std::string quoted_list(const std::vector<std::string> &names)
{
    // The text so far decides the separator, so the first name gets no comma. An empty list gives
    // an empty string, which put_in_place_error replaces or leaves out.
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "`" : ", `") + shown(name) + "'";
    return text;
}

// A count and what it counts, in the singular for one: "1 line mark was",
// "3 line marks were".
std::string counted(std::uint64_t count, const char *one, const char *several)
{
    // Zero takes the plural, like any count but 1; the warnings test for zero before they call
    // this.
    return format("%llu %s", static_cast<unsigned long long>(count), count == 1 ? one : several);
}

// The name warning, for a variable's name (or folder) that the calculator
// would refuse, shown as its characters.
std::string name_warning(const name_field &name, const char *what, const std::string &where)
{
    if (is_calculator_name(name))
        return "";
    // The characters are taken as UTF-8 without a test. The string is kept in a variable because
    // format gets a bare pointer into it.
    const std::string text = shown(name_characters(name), true);
    return format("Warning: `%s' is not a valid %s name on the calculator%s\n", text.c_str(), what,
                  where.c_str());
}

}  // namespace

std::string banner_text(std::string_view version)
{
    const std::string rule = "\t----------------------------------------------------------------\n";
    return rule + "\t       VARLEX " + std::string(version) +
           " - TI-92 Graph Link Text Variable converter\n" + rule + "\n";
}

std::string version_text(std::string_view version)
{
    return "varlex " + std::string(version) + "\n";
}

std::string converting_text(std::string_view from, std::string_view to)
{
    return "Converting: " + std::string(from) + " --> " + std::string(to) + " ...";
}

std::string variable_size_text(const calculator_model &model, const kind_model &kind,
                               std::uint64_t bytes)
{
    // A string_view need not end in a zero byte, so the name and the kind's word are each passed
    // as a length and a pointer for %.*s. The same pairing is used in the messages below.
    return format("%.*s %.*s is %llu bytes.\n", printed(model.name), model.name.data(),
                  printed(kind.sized), kind.sized.data(), static_cast<unsigned long long>(bytes));
}

std::string group_size_text(const calculator_model &model, std::uint64_t variables, bool only_texts,
                            std::uint64_t bytes)
{
    // Two choices in one: a count of 1 with only_texts gives "Text Variable", and a count of 3
    // without it gives "Variables".
    const char *what = only_texts       ? variables == 1 ? "Text Variable" : "Text Variables"
                       : variables == 1 ? "Variable"
                                        : "Variables";
    return format("%llu %.*s %s in a group of %llu bytes.\n",
                  static_cast<unsigned long long>(variables), printed(model.name),
                  model.name.data(), what, static_cast<unsigned long long>(bytes));
}

std::string cannot_open_input_error(std::string_view name, const char *reason,
                                    std::string_view hint)
{
    std::string text = "Can't open input file `" + shown(name) + "' : " + reason;
    // The hint goes on a line of its own, and without one the error stays a single line.
    if (!hint.empty()) {
        text += '\n';
        text += hint;
    }
    return text;
}

std::string cannot_read_input_error(const char *name, const char *reason)
{
    // A null name means there is none to quote, and it must not reach shown, which would look for
    // the end of the string.
    return name == nullptr ? std::string("Can't read input file : ") + reason
                           : "Can't read input file `" + shown(name) + "' : " + reason;
}

std::string cannot_create_output_error(std::string_view name, const char *reason)
{
    return "Can't create output file `" + shown(name) + "' : " + reason;
}

std::string cannot_write_output_error(std::string_view name, const char *reason)
{
    return "Can't write output file `" + shown(name) + "' : " + reason;
}

std::string cannot_write_console_error(const char *reason)
{
    return std::string("Can't write to the console : ") + reason;
}

std::string invalid_argument_error(std::string_view argument, const char *reason)
{
    return "Invalid argument: `" + shown(argument) + "' (" + reason + ")";
}

std::string several_texts_error(const std::vector<variable_entry> &texts)
{
    std::string names;
    for (const variable_entry &v : texts)
        names += (names.empty() ? "" : ", ") + full_name(v);
    return "The file holds several text variables: " + names +
           ".\nChoose one with /nNAME (and /fFOLDER), or give a folder as the output.";
}

std::string no_such_variable_error(const std::optional<name_field> &name,
                                   const std::optional<name_field> &folder,
                                   const std::vector<variable_entry> &variables)
{
    constexpr std::size_t LISTED = 20;
    // A folder asked for alone leaves its backslash at the end, as in games\, and a name alone
    // stands without one. With both the text reads games\notes.
    std::string chosen = folder ? shown(name_characters(*folder), true) + "\\" : "";
    if (name)
        chosen += shown(name_characters(*name), true);
    std::string names;
    // The loop goes one place past the limit to add the ellipsis: 25 variables give 20 names and
    // the mark, while exactly 20 give the names alone.
    for (std::size_t i = 0; i < variables.size() && i <= LISTED; i++)
        names += (names.empty() ? "" : ", ") +
                 (i < LISTED ? full_name(variables[i]) : std::string("\u2026"));
    return "The file holds no variable named " + chosen + "; it holds " + names + ".";
}

std::string group_into_single_error(std::string_view output)
{
    return "A group converts into a group or into texts, not into the single variable's file `" +
           shown(output) + "'.";
}

std::string single_into_group_error(std::string_view output)
{
    return "A single variable converts into a variable or into its text, not into the group `" +
           shown(output) + "'; a group is packed from a folder of texts.";
}

std::string folder_input_error(std::string_view folder)
{
    // A fifth model stops the build here, because the suffixes in the sentence are written out by
    // hand.
    static_assert(CALCULATORS.size() == 4, "the message names the group files of the models");
    return "The input `" + shown(folder) +
           "' is a folder; a folder packs into a group (`.89g`, `.92g`, `.9xg`, `.v2g`).";
}

std::string no_text_file_error(std::string_view folder)
{
    return "No .txt file in `" + shown(folder) + "'.";
}

std::string input_changed_error(std::string_view file)
{
    return "The input file `" + shown(file) + "' changed while it was read.";
}

namespace {

// The length of the UTF-8 sequence of two to four bytes that begins at
// text[at], 0 where none does.
std::size_t multibyte_at(std::string_view text, std::size_t at)
{
    // Plain char may be signed, and a byte such as 0xC2 would then be negative and match none of
    // the ranges below.
    const auto lead = static_cast<unsigned char>(text[at]);
    // C0 and C1 could only begin overlong forms, and F5 and above lie past the last Unicode
    // character, so neither begins a sequence. Bytes 80 to BF only continue one.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // This also covers a sequence that the end of the text cuts short, so the loop below stays
    // inside the text.
    if (length == 0 || at + length > text.size())
        return 0;
    // Each further byte must have the top bits 10: E2 80 A6 gives 3, but E2 80 41 gives 0.
    for (std::size_t i = 1; i < length; i++)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 0;
    return length;
}

}  // namespace

// Walks the text one character at a time: a whole UTF-8 sequence is copied as it stands, and other
// bytes are looked at singly, with control bytes written as \x and two hex digits. A line feed
// between a and b comes out as a\x0Ab, so a name cannot break the line of a message.
std::string shown(std::string_view text, bool in_utf8)
{
    std::string out;
    for (std::size_t at = 0; at < text.size(); at++) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // 0 stands for a byte to be handled on its own: ASCII, a text not taken as UTF-8, or a
        // byte that begins no sequence.
        std::size_t length = in_utf8 && byte >= 0x80 ? multibyte_at(text, at) : 0;
        // U+0080 to U+009F are control characters that UTF-8 writes as C2 80 to C2 9F, so they are
        // kept out of the branch that copies a sequence whole.
        const bool c1 =
            length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (length > 1 && !c1) {
            out.append(text.substr(at, length));
            // The loop's own step adds the last one, so a sequence of three bytes moves on by
            // three.
            at += length - 1;
            continue;
        }
        // A length of 0 still means one byte to write, hence the lower bound of 1 here and in the
        // step after the loop.
        for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); i++) {
            const auto each = static_cast<unsigned char>(text[at + i]);
            if (each < 0x20 || (each >= 0x7F && each <= 0x9F))
                out += format("\\x%02X", each);
            else
                out += static_cast<char>(each);
        }
        at += std::max<std::size_t>(length, 1) - 1;
    }
    return out;
}

std::string shown(std::string_view text)
{
    // The text is judged as a whole: if is_utf8 refuses it, its bytes are handled singly, even
    // those that would form a sequence.
    return shown(text, is_utf8(text));
}

std::string encoding_warnings(const encode_result &result, const variable_label &label,
                              const std::string &where)
{
    const calculator_model &calc = model_of(label.model);
    // Points into where, which outlives its use here; it serves the patterns that end in %s.
    const char *const end = where.c_str();
    std::string text;
    if (result.invalid_utf8 != 0)
        text += "Warning: " +
                counted(result.invalid_utf8, "invalid UTF-8 sequence was",
                        "invalid UTF-8 sequences were") +
                " written as ?" + where + "\n";
    if (result.invalid_utf16 != 0)
        text += "Warning: " +
                counted(result.invalid_utf16, "invalid UTF-16 sequence was",
                        "invalid UTF-16 sequences were") +
                " written as ?" + where + "\n";
    // The sentence is put together in pieces because the model's name stands in its middle, and
    // both verbs must agree with the count.
    if (result.unmapped != 0)
        text += "Warning: " + counted(result.unmapped, "character has", "characters have") +
                format(" no %.*s counterpart and ", printed(calc.name), calc.name.data()) +
                (result.unmapped == 1 ? "was" : "were") + " written as ?" + where + "\n";
    // Tests whether there is an offset, not its value, so a zero byte at offset 0 is reported too.
    if (result.zero_byte)
        text += format("Warning: zero byte at offset %llu ends the text%s\n",
                       static_cast<unsigned long long>(*result.zero_byte), end);
    if (result.unmarked_lines != 0)
        text += "Warning: " +
                counted(result.unmarked_lines,
                        "line begins with no line mark and was taken as a plain line",
                        "lines begin with no line mark and were taken as plain lines") +
                where + "\n";
    // The name is checked on each call, whatever became of the text, but the folder only where it
    // is not MAIN_FOLDER.
    text += name_warning(label.name, "variable", where);
    if (label.folder != MAIN_FOLDER)
        text += name_warning(label.folder, "folder", where);
    if (result.looks_like_utf8)
        text += format("Warning: the text looks like UTF-8; /u converts it to the calculator's "
                       "characters%s\n",
                       end);
    if (result.lone_cr != 0)
        text += "Warning: " + counted(result.lone_cr, "lone CR byte was", "lone CR bytes were") +
                " dropped; lines end with LF or CR LF" + where + "\n";
    // A single escape is quoted within the sentence, so the list of kept escapes must not be empty
    // when the count is 1.
    if (result.unknown_escape_count == 1) {
        text += "Warning: " + result.unknown_escapes.front() +
                " names no calculator character and was kept as it stands" + where + "\n";
    } else if (result.unknown_escape_count > 1) {
        std::string list;
        for (const std::string &escape : result.unknown_escapes)
            list += (list.empty() ? "" : ", ") + escape;
        // The count may exceed the escapes kept: with 5 counted and 3 kept, the list shows the
        // three and then the dots.
        if (result.unknown_escape_count > result.unknown_escapes.size())
            list += ", ...";
        text += "Warning: " + counted(result.unknown_escape_count, "escape", "escapes") +
                " name no calculator character and were kept as they stand (" + list + ")" + where +
                "\n";
    }
    return text;
}

std::string too_long_error(const calculator_model &model, const kind_model &kind,
                           const std::string &where)
{
    return format("Text too long for a %.*s %.*s (at most %llu bytes)%s.", printed(model.name),
                  model.name.data(), printed(kind.sized), kind.sized.data(),
                  static_cast<unsigned long long>(max_text_size(kind)), where.c_str());
}

std::string invalid_file_warning(const calculator_model &model, const kind_model &kind,
                                 std::string_view reason, const std::string &where)
{
    return format("Warning: Invalid %.*s Graph Link %.*s File (%.*s%s)\n", printed(model.name),
                  model.name.data(), printed(kind.name), kind.name.data(), printed(reason),
                  reason.data(), where.c_str());
}

std::string other_kind_error(const kind_model &kind, const calculator_model &model,
                             const std::string &where)
{
    // kind is what the output was to be, and kind.other is what the text's header speaks for; the
    // advice is worded for that other one.
    const kind_model &other = kind_of(kind.other);
    // A file of a folder being packed is named for its kind; a single
    // output by its extension or /t.
    const std::string advice = where.empty()
                                   ? "name the output `" + extension_of(model, other.letter) +
                                         "` or give /t" + std::string(other.option)
                                   : "end its name in `" + std::string(other.suffix) + "`";
    return format("The text is a %.*s (its header is followed by %.*s), not a %.*s%s; %s.",
                  printed(other.option), other.option.data(), printed(other.header_word),
                  other.header_word.data(), printed(kind.option), kind.option.data(), where.c_str(),
                  advice.c_str());
}

std::string encoding_error(encode_status status, const calculator_model &model,
                           const kind_model &kind, const std::string &where)
{
    switch (status) {
    case encode_status::too_long:
        return too_long_error(model, kind, where);
    case encode_status::other_kind:
        return other_kind_error(kind, model, where);
    case encode_status::unwritable:
        return format("A %.*s is not made from a text%s: %.*s.", printed(kind.option),
                      kind.option.data(), where.c_str(), printed(kind.unwritable),
                      kind.unwritable.data());
    // A status without a sentence here gives an empty string and not a general error.
    default:
        return "";
    }
}

std::string check_reason(check_failure failure, const kind_model &kind)
{
    switch (failure) {
    case check_failure::file_length:
        return std::string(BAD_FILE_LENGTH);
    case check_failure::frame:
        return "variable type is not `" + std::string(kind.tag_name) + "'";
    // Covers every failure but the two above, so a new check_failure value would be reported as a
    // bad checksum until it has a case of its own.
    default:
        return "bad checksum";
    }
}

std::string no_text_form_error(const variable_entry &variable, std::string_view type)
{
    return "The variable " + full_name(variable) + " is a " + std::string(type) +
           ", which has no text form.";
}

std::string unreadable_kind_error(const variable_entry &variable, const kind_model &kind)
{
    // Ends with the kind's own reason, so it makes sense only for a kind whose unreadable text is
    // not empty, which read_file_header tests first.
    return "The variable " + full_name(variable) + " is a " + std::string(kind.option) +
           ", which is not read into text: " + std::string(kind.unreadable) + ".";
}

std::string unreadable_error(const kind_model &kind, const variable_entry &variable,
                             const char *reason, std::size_t at)
{
    // The string from full_name is a temporary, but it lives until format has returned, so the
    // pointer holds.
    return format("The %.*s %s cannot be read: %s at byte %llu.", printed(kind.option),
                  kind.option.data(), full_name(variable).c_str(), reason,
                  static_cast<unsigned long long>(at));
}

std::string too_many_entries_error(std::uint64_t entries)
{
    return format("The file has %llu entries; at most %llu can be read.",
                  static_cast<unsigned long long>(entries),
                  static_cast<unsigned long long>(MAX_ENTRIES));
}

std::string ends_inside_table_error(std::uint64_t entries)
{
    return format("The file ends inside its table of %llu entries.",
                  static_cast<unsigned long long>(entries));
}

std::string group_too_big_error()
{
    return format("A group holds at most %llu entries.",
                  static_cast<unsigned long long>(MAX_ENTRIES));
}

std::string check_warnings(const file_check &check, const calculator_model &model,
                           const std::string &where)
{
    // The kind comes from the check itself and not from the caller, and each of its failures gets
    // a warning line of its own.
    const kind_model &kind = kind_of_file(check);
    std::string text;
    for (const check_failure failure : check_failures(check))
        text += invalid_file_warning(model, kind, check_reason(failure, kind), where);
    return text;
}

std::string decoding_warnings(const decode_stream &stream, const calculator_model &model,
                              const std::string &where)
{
    // Warnings about the file come before those about its text. The counts are taken from stream
    // as they stand at the call, so this belongs after the decoding.
    std::string text = check_warnings(stream.check, model, where);
    if (stream.walk.dropped_marks != 0)
        text +=
            "Warning: " + counted(stream.walk.dropped_marks, "line mark was", "line marks were") +
            " dropped (/l keeps them)" + where + "\n";
    if (stream.walk.look_alikes != 0) {
        // Two separate phrases must agree with the count, which the helper counted cannot do, so
        // both choose their form by this.
        const bool one = stream.walk.look_alikes == 1;
        const std::string_view mapping = mapping_of(stream.settings.mapping).name;
        text += format("Warning: %llu %s no %.*s counterpart and %s; /u keeps them%s\n",
                       static_cast<unsigned long long>(stream.walk.look_alikes),
                       one ? "character has" : "characters have", printed(mapping), mapping.data(),
                       one ? "was written as a look-alike" : "were written as look-alikes",
                       where.c_str());
    }
    if (begins_like_utf16(stream))
        text += "Warning: the text begins with the bytes of a UTF-16 mark; read again, it will be "
                "taken as UTF-16" +
                where + "\n";
    return text;
}

std::string full_name(const name_field &folder, const name_field &name)
{
    // Folder, backslash and name are joined before they are escaped, so the whole is shown as one
    // UTF-8 text.
    return shown(name_characters(folder) + '\\' + name_characters(name), true);
}

std::string full_name(const variable_entry &variable)
{
    return full_name(variable.folder, variable.name);
}

std::string in_variable(const variable_entry &variable)
{
    // The leading space lets the result stand directly behind a word as the `where` of a warning
    // or error; an empty `where` leaves the sentence as it is.
    return " in " + full_name(variable);
}

std::string in_file(std::string_view file)
{
    return " in `" + shown(file) + "'";
}

std::string past_the_end_error(const variable_entry &variable)
{
    return "The file ends before its variable " + full_name(variable) + ".";
}

std::string same_file_error(const std::string &first, const std::string &second,
                            const std::string &file)
{
    // The two variables are put in as the caller words them; only the file name is escaped here.
    return "The variables " + first + " and " + second + " would both be written to `" +
           shown(file) + "'.";
}

std::string same_variable_error(const std::string &first, const std::string &second,
                                const std::string &variable)
{
    return "The files " + quoted_list({first, second}) + " would both become the variable " +
           variable + ".";
}

std::string same_folder_error(const std::string &first, const std::string &second,
                              const std::string &folder)
{
    return "The folders " + quoted_list({first, second}) +
           " would both become the calculator folder " + folder + ".";
}

std::string not_packed_warning(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::string list;
    // The separator also opens the quotation: one pair of name a and reason b gives `a' (b), and
    // the next begins with a comma.
    for (const auto &[name, why] : entries)
        list += (list.empty() ? "`" : ", `") + shown(name) + "' (" + why + ")";
    return list.empty() ? "" : "Warning: these entries were not packed: " + list + "\n";
}

// Expects outputs in the order they were put in place, with failed a valid place in it: those
// before it count as replaced, those after it as untouched. A copy that is not empty means the
// failed output itself was damaged and its old bytes are kept there.
std::string put_in_place_error(const std::vector<std::string> &outputs, std::size_t failed,
                               const char *reason, const std::string &copy)
{
    std::string text = cannot_write_output_error(outputs[failed], reason);
    // The failed output belongs to the untouched ones unless there is a copy. Of a, b, c with b
    // failed, b and c are left as they were; with a copy only c is, and b is named as damaged.
    const auto left_from = outputs.begin() + static_cast<std::ptrdiff_t>(failed + !copy.empty());
    // With a single output the error above already names it, so the lists are left out.
    if (outputs.size() > 1) {
        const std::vector<std::string> replaced(outputs.begin(), outputs.begin() + failed);
        const std::vector<std::string> left(left_from, outputs.end());
        text += "\nReplaced: " + (replaced.empty() ? "none" : quoted_list(replaced)) + ".";
        if (!left.empty())
            text += "\nLeft as they were: " + quoted_list(left) + ".";
    }
    if (!copy.empty())
        text += "\nDamaged: `" + shown(outputs[failed]) + "' (its old bytes are in `" +
                shown(copy) + "')";
    return text;
}

std::string planted_input_error(std::string_view name, bool link)
{
    return "The input file `" + shown(name) + "' is a " + (link ? "link" : "file") +
           " that another user planted in a shared folder.";
}

std::string output_inside_input_error(std::string_view name)
{
    return "The output file `" + shown(name) + "' is inside the folder being packed.";
}

std::string zero_byte_name_error(std::string_view name)
{
    return "The file `" + shown(name) + "' gives a name with a zero byte.";
}

std::string skipped_warning(const std::vector<variable_entry> &variables)
{
    std::string others;
    for (const variable_entry &v : variables) {
        // The same test by which choose_variables erases entries, so the warning lists the very
        // variables that it drops.
        if (readable_kind(v.type) != nullptr)
            continue;
        // A type may have a kind and still not be readable; then the kind's reason follows. With
        // no kind the type number stands alone, two hex digits wide, so 10 shows as 0x0A.
        const kind_model *const kind = kind_of_type(v.type);
        others += others.empty() ? "" : ", ";
        others += full_name(v) + format(" (type 0x%02X)", v.type);
        if (kind != nullptr)
            others += ": " + std::string(kind->unreadable);
    }
    return others.empty() ? ""
                          : "Warning: variables that are not text were skipped: " + others + "\n";
}
