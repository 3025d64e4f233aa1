#!/bin/sh
# Installs the build into a fresh prefix and uses the installed programs from there.
set -eu
build=$1
source=$2
editor=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

files="bin/quillbar-cli share/quillbar/fonts/FreeSans.ttf share/man/man1/quillbar-cli.1.gz
       share/doc/quillbar/copyright share/doc/quillbar/changelog.gz
       share/bash-completion/completions/quillbar-cli"
if [ "$editor" = "editor" ]; then
    files="$files bin/quillbar share/quillbar/ui/icon.png share/man/man1/quillbar.1.gz
           share/applications/quillbar.desktop share/mime/packages/quillbar.xml
           share/metainfo/io.github.quillbar.Quillbar.metainfo.xml"
    for size in 16 32 48 64 128 256; do
        files="$files share/icons/hicolor/${size}x$size/apps/quillbar.png"
    done
fi
for file in $files; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
if [ "$editor" = "editor" ]; then
    grep -q '^Exec=quillbar %f$' "$prefix/share/applications/quillbar.desktop"
    grep -q 'MimeType=application/x-quillbar-document;application/x-quillbar-macro;' \
        "$prefix/share/applications/quillbar.desktop"
    grep -q '<glob pattern="\*.qbma"/>' "$prefix/share/mime/packages/quillbar.xml"
    # The AppStream metadata names the licence and is valid without the addresses the project
    # does not have yet.
    metainfo=$prefix/share/metainfo/io.github.quillbar.Quillbar.metainfo.xml
    grep -q '<project_license>AGPL-3.0-or-later</project_license>' "$metainfo"
    appstreamcli validate --no-net "$metainfo" > /dev/null
fi

# The installed completion completes the subcommands and the values of an option.
completions() {
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quillbar_cli
             echo "${COMPREPLY[*]}"' sh "$prefix/share/bash-completion/completions/quillbar-cli" "$@"
}
[ "$(completions quillbar-cli c)" = "convert check" ] || { echo "completion: subcommands"; exit 1; }
[ "$(completions quillbar-cli render in.qbml --page-size L)" = "Letter Legal" ] ||
    { echo "completion: page sizes"; exit 1; }
[ "$(completions quillbar-cli convert --u)" = "--unroll" ] || { echo "completion: --unroll"; exit 1; }
[ "$(completions quillbar-cli render in.qbml out.mid --count-in '')" = "0 1 2" ] ||
    { echo "completion: --count-in"; exit 1; }

# The installed tool finds its font in share/quillbar, beside bin/.
"$prefix/bin/quillbar-cli" render "$source/examples/harbour-waltz.qbma" "$prefix/waltz.pdf"
head -c 5 "$prefix/waltz.pdf" | grep -q '%PDF-'
"$prefix/bin/quillbar-cli" render "$source/examples/harbour-waltz.qbma" "$prefix/waltz.mid"
head -c 4 "$prefix/waltz.mid" | grep -q 'MThd'
echo "installed and rendered"
