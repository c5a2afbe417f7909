#!/bin/sh
# Writes decompositions.inc from the Unicode data (Debian's unicode-data):
# each character whose decomposition is a single character, canonical or
# tagged <font>, <wide> or <narrow>, with that character, in code point
# order. The other tags (<super>, <sub>, <fraction>, ...) change the
# meaning and are left out.
set -eu
data=${1:-/usr/share/unicode/UnicodeData.txt}
cd "$(dirname "$0")"
{
    echo "// Made by make_decompositions.sh from $(basename "$data"); do not edit."
    awk -F';' '$6 != "" {
        n = split($6, part, " ")
        tag = part[1] ~ /^</ ? part[1] : ""
        first = tag == "" ? 1 : 2
        if (n - first == 0 && (tag == "" || tag == "<font>" || tag == "<wide>" || tag == "<narrow>"))
            printf "{0x%s, 0x%s},\n", $1, part[first]
    }' "$data"
} >decompositions.inc
