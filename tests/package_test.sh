#!/bin/sh
# Checks a built Debian package: its files, a chart rendered by the unpacked quillbar-cli from the
# resources unpacked beside it, the editor starting from them, the source archive beside it, and
# what lintian, desktop-file-validate and appstreamcli say of it.
# Usage: tests/package_test.sh PACKAGE.deb SOURCE_DIR
set -eu
deb=$(realpath "$1")
source=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$root"
files="usr/bin/quillbar usr/bin/quillbar-cli usr/share/quillbar/ui/icon.png
       usr/share/applications/quillbar.desktop usr/share/mime/packages/quillbar.xml
       usr/share/metainfo/io.github.quillbar.Quillbar.metainfo.xml
       usr/share/man/man1/quillbar.1.gz usr/share/man/man1/quillbar-cli.1.gz
       usr/share/doc/quillbar/copyright usr/share/doc/quillbar/changelog.gz"
for size in 16 32 48 64 128 256; do
    files="$files usr/share/icons/hicolor/${size}x$size/apps/quillbar.png"
done
for file in $files; do
    [ -f "$root/$file" ] || fail "missing /$file"
done
[ -z "$(find "$root" -path "$root/usr/lib*" -print -quit)" ] || fail "files under /usr/lib"

# The font is fonts-freefont-ttf's, through a relative link, and the package depends on it.
font=$root/usr/share/quillbar/fonts/FreeSans.ttf
target=$(readlink "$font") || fail "/usr/share/quillbar/fonts/FreeSans.ttf is not a link"
case $target in /*) fail "the font link is absolute: $target" ;; esac
system_font=$(realpath -m "/usr/share/quillbar/fonts/$target")
[ -f "$system_font" ] || fail "the font link points at $system_font, which is not there"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-freefont-ttf' || fail "no dependency on the font"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies from the programs' libraries"
# WAV output plays through FluidSynth with a General MIDI SoundFont.
dpkg-deb -f "$deb" Depends | grep -q 'libfluidsynth3' || fail "no dependency on FluidSynth"
dpkg-deb -f "$deb" Depends | grep -q 'fluid-soundfont-gm | timgm6mb-soundfont' ||
    fail "no dependency on a SoundFont"
for fonts in fonts-droid-fallback fonts-symbola; do
    dpkg-deb -f "$deb" Depends | grep -q "$fonts" || fail "no dependency on $fonts"
done

# Until the dependency's font is in the root, the unpacked tool has no font: it reads its
# resources from the root, not from the build or the system's /usr/share/quillbar.
cli=$root/usr/bin/quillbar-cli
example=$source/examples/harbour-waltz.qbma
if "$cli" render "$example" "$root/waltz.pdf" 2> "$root/error.txt"; then
    fail "rendered without the font in the root"
fi
grep -q "$root/usr/share/quillbar/fonts" "$root/error.txt" || fail "$(cat "$root/error.txt")"
[ ! -e "$root/waltz.pdf" ] || fail "a failed render left a file"

# With it (as when the package's dependencies are installed), the tool renders the chart in it.
mkdir -p "$root$(dirname "$system_font")"
ln -s "$system_font" "$root$system_font"
"$cli" render "$example" "$root/waltz.pdf"
head -c 5 "$root/waltz.pdf" | grep -q '%PDF-' || fail "the render is not a PDF"
grep -aq '+FreeSans' "$root/waltz.pdf" || fail "the chart does not embed FreeSans"
"$cli" check "$example" | grep -q '^"Harbour Waltz' || fail "check: $("$cli" check "$example")"

# What the chart font lacks comes from the fonts the package depends on.
printf '\\title 日本語の歌\n\\chord C\n\\section Intro 🎸\nC,4\n' > "$root/song.qbma"
"$cli" render "$root/song.qbma" "$root/song.pdf"
grep -aq '+DroidSansFallback' "$root/song.pdf" || fail "the Japanese title is not in its font"
grep -aq '+Symbola' "$root/song.pdf" || fail "the emoji is not in its font"

# The unpacked editor gets past start-up (its fonts) and runs until it is stopped.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/quillbar" > "$root/editor.txt" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the editor exited with $status: $(cat "$root/editor.txt")"

# The source archive beside the package holds the source tree it was built from, under
# quillbar-<version>/, and no build tree or version control.
version=$(dpkg-deb -f "$deb" Version)
archive=$(dirname "$deb")/quillbar-$version.tar.xz
[ -f "$archive" ] || fail "no source archive $archive"
tar -tJf "$archive" > "$root/archive.txt"
grep -v -q "^quillbar-$version/" "$root/archive.txt" &&
    fail "the archive has files outside quillbar-$version/"
grep -E -q "^quillbar-$version/(\.git(/|\$)|build[^/]*/)" "$root/archive.txt" &&
    fail "the archive holds version control or a build tree"
tar -xJf "$archive" -C "$root" "quillbar-$version/LICENSE"
cmp "$root/quillbar-$version/LICENSE" "$source/LICENSE" || fail "the archive's LICENSE differs"
if git -C "$source" rev-parse --git-dir > /dev/null 2>&1; then
    git -C "$source" ls-files | while read -r file; do
        grep -qxF "quillbar-$version/$file" "$root/archive.txt" || fail "the archive lacks $file"
    done
fi
# The package's copyright file is the source's, which names the licence.
cmp "$root/usr/share/doc/quillbar/copyright" "$source/data/copyright" ||
    fail "the installed copyright file is not data/copyright"

desktop-file-validate "$root/usr/share/applications/quillbar.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.quillbar.Quillbar.metainfo.xml"
# Warnings are shown; an error fails.
lintian --fail-on error --allow-root "$deb"
echo "package checked: $(basename "$deb")"
