#!/usr/bin/env bash
# Unpacks BUILD/zorrt-windows-x64.zip into a scratch folder and runs the tool's round trip from
# there under wine (keygen, encode, info, read, extract), so the zip alone must hold every DLL.
# Expects the wine prefix and wineserver of windows/run_tests.sh.
#   windows/check_package.sh BUILD
set -euo pipefail
build=$(realpath "${1:?usage: check_package.sh BUILD}")
here=$(cd "$(dirname "$0")" && pwd)
source_tree=$(dirname "$here")
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all

work=$(mktemp -d "$build/package-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$build/zorrt-windows-x64.zip" -d "$work"
tool="$work/zorrt-windows-x64/bin/zorrt.exe"
cd "$work"
# Only Windows' own DLLs may come from elsewhere.
WINEPATH= wine "$tool" --version

run() { echo "\$ zorrt $*"; wine "$tool" "$@"; }

cp "$source_tree/examples/sample.txt" .
run keygen demo.key
run encode sample.txt -o sample.m --key-file demo.key
run --lang en info sample.m | tee info.txt
grep -q . info.txt
run read sample.m --key-file demo.key -o sample.back
cmp sample.txt sample.back

mkdir -p content/docs
cp sample.txt content/readme.txt
printf 'second file\r\nwith CRLF\r\n' >content/docs/notes.txt
(cd content && cmake -E tar cf ../sample.zip --format=zip readme.txt docs)
run extract sample.zip -C dest
diff -r content dest
echo "windows package: the round trip runs from the unpacked zip"
