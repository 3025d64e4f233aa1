#!/bin/sh
# The package's copyright file (data/copyright) and the licence: the AGPL-3+ licence paragraph
# holds the file LICENSE as Debian's format writes it (each line indented by one space, a blank
# line as " ."), every License field names a paragraph that is there, and the sources are
# licensed under it.
# Usage: tests/copyright_test.sh SOURCE_DIR
set -eu
source=$1
copyright=$source/data/copyright
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "copyright: $*" >&2; exit 1; }

# Each stand-alone licence paragraph (one that starts with its License field) into a file of its
# name, decoded.
awk -v out="$work" 'BEGIN { RS = ""; FS = "\n" }
    $1 ~ /^License: / {
        file = out "/" substr($1, 10)
        printf "" > file
        for (i = 2; i <= NF; i++) {
            line = substr($i, 2)
            print (line == "." ? "" : line) > file
        }
        close(file)
    }' "$copyright"
[ -f "$work/AGPL-3+" ] || fail "no AGPL-3+ licence paragraph"
cmp "$work/AGPL-3+" "$source/LICENSE" || fail "the AGPL-3+ paragraph is not the file LICENSE"

# Each licence a Files paragraph names ("A and B" names two) has its paragraph.
grep '^License: ' "$copyright" | sed 's/^License: //' | sed 's/ and /\n/g' | sort -u |
    while read -r name; do
        [ -f "$work/$name" ] || fail "no licence paragraph for $name"
    done

# The sources as a whole are Quillbar's, under the AGPL.
awk '/^Files: \*$/ { getline; getline; print; exit }' "$copyright" | grep -qx 'License: AGPL-3+' ||
    fail "Files: * is not under AGPL-3+"
echo "copyright checked"
