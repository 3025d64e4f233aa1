#!/bin/sh
# Installs the build into a fresh prefix and uses the installed programs from there.
set -eu
build=$1
source=$2
editor=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

files="bin/quillbar-cli lib/quillbar/quillbar-cli lib/quillbar/fonts/FreeSans.ttf"
if [ "$editor" = "editor" ]; then
    files="$files bin/quillbar lib/quillbar/quillbar lib/quillbar/ui/icon.png
           share/applications/quillbar.desktop share/icons/hicolor/256x256/apps/quillbar.png
           share/mime/packages/quillbar.xml"
fi
for file in $files; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
if [ "$editor" = "editor" ]; then
    grep -q '^Exec=quillbar %f$' "$prefix/share/applications/quillbar.desktop"
    grep -q 'MimeType=application/x-quillbar-document;application/x-quillbar-macro;' \
        "$prefix/share/applications/quillbar.desktop"
    grep -q '<glob pattern="\*.qbma"/>' "$prefix/share/mime/packages/quillbar.xml"
fi

# The installed tool finds its font through the link in bin/.
"$prefix/bin/quillbar-cli" render "$source/examples/harbour-waltz.qbma" "$prefix/waltz.pdf"
head -c 5 "$prefix/waltz.pdf" | grep -q '%PDF-'
echo "installed and rendered"
