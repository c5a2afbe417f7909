#!/usr/bin/env bash
# Times whole varlex runs side by side with cp and expand on the same files,
# and prints the ratios that the performance targets are about:
#   1. encoding a 60 KB text with /c /w, and with /u /w, against cp copying
#      it: wall time (median of alternating rounds) and instructions
#      (callgrind);
#   2. decoding a 64 MiB text with /c /w against expand on the same text,
#      and with /u /w against iconv -f CP437 -t UTF-8, each writing its
#      output to a file in the same folder;
#   3. the wrap's worst case (runs of hundreds of blanks between one-letter
#      words, /w1000) against ordinary text of the same size;
#   4. texts whose share of characters beyond ASCII is 0, 5, 20 and 50 %:
#      60 KB with /u /w and /c /w against cp, and /u /w against
#      iconv -f UTF-8 -t CP437//TRANSLIT; 64 MiB back with /u /w against
#      iconv -f CP437 -t UTF-8, and with /c /w against expand on the text it
#      writes.
# Needs hyperfine and valgrind. Usage: bench/compare.sh [path/to/varlex]
set -euo pipefail
varlex=$(realpath "${1:-build/varlex}")
rounds=${ROUNDS:-5}
runs=${RUNS:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Prose in lines of up to 80 characters with CR LF line ends; the same seed
# gives the same text.
prose() {
    awk -v size="$1" 'BEGIN {
        srand(60); n = 0; line = "";
        while (n < size) {
            len = 1 + int(rand() * 10); word = "";
            for (i = 0; i < len; i++) word = word sprintf("%c", 97 + int(rand() * 26));
            if (length(line) + len + 1 > 80) { printf "%s\r\n", line; n += length(line) + 2; line = "" }
            line = line (line == "" ? "" : " ") word;
        }
    }' | head -c "$1"
}
# Prose like the above in which a share (percent) of the letters are signs
# beyond ASCII that UTF-8, code page 437 and the calculator all have (α é ü
# ≤ ± Σ ä √), written in the form asked: utf8, cp437, or calc (the
# calculator's bytes). 64 MiB are 64 copies of the first MiB.
mixed() {
    local size=$1 share=$2 form=$3
    if ((size > 1048576)); then
        mixed 1048576 "$share" "$form" >mixed.part
        for ((i = 0; i < size / 1048576; i++)); do cat mixed.part; done
        rm mixed.part
        return
    fi
    awk -v size="$size" -v share="$share" -v form="$form" 'BEGIN {
        split("206 177,195 169,195 188,226 137 164,194 177,206 163,195 164,226 136 154", u8, ",");
        split("224,130,129,243,241,228,132,251", cp, ",");
        split("128,233,252,156,177,142,228,168", calc, ",");
        srand(60 + share); n = 0; line = "";
        while (n < size) {
            len = 1 + int(rand() * 9); word = ""; width = 0;
            for (i = 0; i < len; i++) {
                if (rand() * 100 < share) {
                    k = 1 + int(rand() * 8);
                    if (form == "utf8") { m = split(u8[k], b, " "); for (j = 1; j <= m; j++) word = word sprintf("%c", b[j]) }
                    else if (form == "cp437") word = word sprintf("%c", cp[k]);
                    else word = word sprintf("%c", calc[k]);
                } else word = word sprintf("%c", 97 + int(rand() * 26));
            }
            if (length(line) + len + 1 > 80) { printf "%s\r\n", line; n += length(line) + 2; line = "" }
            line = line (line == "" ? "" : " ") word;
        }
    }' | LC_ALL=C head -c "$size"
}
# One-letter words between runs of 300 to 800 blanks, without line ends.
worst() {
    awk -v size="$1" 'BEGIN {
        srand(1000); n = 0;
        while (n < size) {
            len = 300 + int(rand() * 500);
            printf "%*s%c", len, "", 97 + int(rand() * 26); n += len + 1;
        }
    }' | head -c "$1"
}
# A Graph Link file around a text whose lines end in CR LF: each LF becomes
# the next line's attribute byte. The text is far beyond a variable's size,
# so the size field and the checksum are wrong, and varlex warns.
graph_link() {
    local text=$1 out=$2 n
    n=$(wc -c <"$text")
    le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))\\$(printf %03o $(($1 >> 16 & 255)))\\$(printf %03o $(($1 >> 24 & 255)))"; }
    {
        printf '**TI92**\001\000main\000\000\000\000%-40s\001\000\122\000\000\000big\000\000\000\000\000\013\000\000\000' "benchmark"
        le32 $((n + 95))
        printf '\245\132\000\000\000\000\377\377\000\001\040'
        tr '\n' ' ' <"$text"
        printf '\000\340\000\000'
    } >"$out"
}

# The median of the given numbers.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Median wall time (ms) of two commands over alternating hyperfine rounds;
# prints "A B B/A".
side_by_side() {
    local a=() b=() i
    for ((i = 0; i < rounds; i++)); do
        if ((i % 2 == 0)); then
            hyperfine -N -w 5 -r "$runs" --export-csv r.csv "$1" "$2" >/dev/null 2>&1
            a+=("$(awk -F, 'NR == 2 { print $4 * 1000 }' r.csv)")
            b+=("$(awk -F, 'NR == 3 { print $4 * 1000 }' r.csv)")
        else
            hyperfine -N -w 5 -r "$runs" --export-csv r.csv "$2" "$1" >/dev/null 2>&1
            b+=("$(awk -F, 'NR == 2 { print $4 * 1000 }' r.csv)")
            a+=("$(awk -F, 'NR == 3 { print $4 * 1000 }' r.csv)")
        fi
    done
    local ma mb
    ma=$(median "${a[@]}")
    mb=$(median "${b[@]}")
    echo "$ma $mb $(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.2f", b / a }')"
}

instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ { print $4 }'; }

prose 61440 >text60k.txt
worst 61440 >worst60k.txt
sync

echo "1. 60 KB text, varlex /c /w against cp"
read -r tc tv ratio < <(side_by_side "cp text60k.txt copy.txt" "$varlex text60k.txt out60k.92t /c /w")
echo "   wall time: cp ${tc} ms, varlex ${tv} ms, varlex/cp = ${ratio} (target < 0.8)"
ic=$(instructions cp text60k.txt copy.txt)
iv=$(instructions "$varlex" text60k.txt out60k.92t /c /w)
echo "   instructions: cp ${ic}, varlex ${iv}, varlex/cp = $(awk -v a="$ic" -v b="$iv" 'BEGIN { printf "%.2f", b / a }') (target <= 1)"
echo "   with /u /w"
read -r tc tv ratio < <(side_by_side "cp text60k.txt copy.txt" "$varlex text60k.txt out60k.92t /u /w")
echo "   wall time: cp ${tc} ms, varlex ${tv} ms, varlex/cp = ${ratio} (target < 0.8)"
iv=$(instructions "$varlex" text60k.txt out60k.92t /u /w)
echo "   instructions: cp ${ic}, varlex ${iv}, varlex/cp = $(awk -v a="$ic" -v b="$iv" 'BEGIN { printf "%.2f", b / a }') (target <= 1)"

# The large files are made after the small runs, and written back to the
# disk before the large ones, so that neither is timed with writes pending.
prose 67108864 >text64m.txt
worst 67108864 >worst64m.txt
printf '\r\n' >>worst64m.txt
graph_link text64m.txt text64m.92t
graph_link worst64m.txt worst64m.92t
sync

echo "2. 64 MiB text, varlex /c /w (92T-->TXT) against expand, both into a file"
runs=$((runs / 10 > 5 ? runs / 10 : 5))
read -r te tv ratio < <(side_by_side "sh -c 'expand text64m.txt >expanded.txt'" "sh -c '$varlex text64m.92t out64m.txt /c /w 2>/dev/null'")
echo "   wall time: expand ${te} ms, varlex ${tv} ms, varlex/expand = ${ratio} (target < 0.5)"
echo "   with /u /w, against iconv -f CP437 -t UTF-8"
read -r ti tv ratio < <(side_by_side "sh -c 'iconv -f CP437 -t UTF-8 text64m.92t >converted.txt'" "sh -c '$varlex text64m.92t out64m.txt /u /w 2>/dev/null'")
echo "   wall time: iconv ${ti} ms, varlex ${tv} ms, varlex/iconv = ${ratio} (target < 0.5)"

echo "3. worst case against ordinary text, /w1000"
read -r to tw ratio < <(side_by_side "$varlex text60k.txt o.92t /w1000" "$varlex worst60k.txt w.92t /w1000")
echo "   60 KB TXT-->92T: ordinary ${to} ms, worst ${tw} ms, worst/ordinary = ${ratio} (target < 2)"
read -r to tw ratio < <(side_by_side "sh -c '$varlex text64m.92t o.txt /w1000 2>/dev/null'" "sh -c '$varlex worst64m.92t w.txt /w1000 2>/dev/null'")
echo "   64 MiB 92T-->TXT: ordinary ${to} ms, worst ${tw} ms, worst/ordinary = ${ratio} (target < 2)"

echo "4. texts with a share of characters beyond ASCII"
for share in 0 5 20 50; do
    mixed 61440 "$share" utf8 >u60k.txt
    mixed 61440 "$share" cp437 >c60k.txt
    mixed 67108864 "$share" calc >calc64m.txt
    graph_link calc64m.txt calc64m.92t
    sync
    echo "   ${share} %:"
    read -r tc tv ratio < <(side_by_side "cp u60k.txt copy.txt" "$varlex u60k.txt out60k.89t /u /w")
    ic=$(instructions cp u60k.txt copy.txt)
    iv=$(instructions "$varlex" u60k.txt out60k.89t /u /w)
    echo "   60 KB /u /w: cp ${tc} ms, varlex ${tv} ms, varlex/cp = ${ratio} (target < 0.8); instructions cp ${ic}, varlex ${iv}, varlex/cp = $(awk -v a="$ic" -v b="$iv" 'BEGIN { printf "%.2f", b / a }') (target <= 1)"
    read -r tc tv ratio < <(side_by_side "cp c60k.txt copy.txt" "$varlex c60k.txt out60k.89t /c /w")
    ic=$(instructions cp c60k.txt copy.txt)
    iv=$(instructions "$varlex" c60k.txt out60k.89t /c /w)
    echo "   60 KB /c /w: cp ${tc} ms, varlex ${tv} ms, varlex/cp = ${ratio} (target < 0.8); instructions cp ${ic}, varlex ${iv}, varlex/cp = $(awk -v a="$ic" -v b="$iv" 'BEGIN { printf "%.2f", b / a }') (target <= 1)"
    read -r ti tv ratio < <(side_by_side "sh -c 'iconv -f UTF-8 -t CP437//TRANSLIT u60k.txt >converted.txt'" "$varlex u60k.txt out60k.89t /u /w")
    echo "   60 KB /u /w against iconv -f UTF-8 -t CP437//TRANSLIT: iconv ${ti} ms, varlex ${tv} ms, varlex/iconv = ${ratio} (target < 0.5)"
    runs64=$((runs / 10 > 5 ? runs / 10 : 5))
    saved_runs=$runs
    runs=$runs64
    read -r ti tv ratio < <(side_by_side "sh -c 'iconv -f CP437 -t UTF-8 calc64m.92t >converted.txt'" "sh -c '$varlex calc64m.92t out64m.txt /u /w 2>/dev/null'")
    echo "   64 MiB /u /w: iconv ${ti} ms, varlex ${tv} ms, varlex/iconv = ${ratio} (target < 0.5)"
    "$varlex" calc64m.92t written64m.txt /c /w >/dev/null 2>&1
    read -r te tv ratio < <(side_by_side "sh -c 'expand written64m.txt >expanded.txt'" "sh -c '$varlex calc64m.92t out64m.txt /c /w 2>/dev/null'")
    echo "   64 MiB /c /w: expand ${te} ms, varlex ${tv} ms, varlex/expand = ${ratio} (target < 0.5)"
    runs=$saved_runs
    rm -f calc64m.txt calc64m.92t written64m.txt out64m.txt converted.txt expanded.txt
done
