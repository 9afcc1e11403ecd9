#!/usr/bin/env bash
# Puts the runtime DLLs beside the built programs (so that they run in place, under wine too;
# PACK_RUNTIME_ONLY=1 stops there) and packs the DLLs, zorrt.exe, the headers and the import libraries into
# BUILD/zorrt-windows-x64.zip.
#   windows/pack.sh BUILD [DEPS]
set -euo pipefail
build=$(realpath "${1:?usage: pack.sh BUILD [DEPS]}")
deps=$(realpath -m "${2:-$build/deps}")
here=$(cd "$(dirname "$0")" && pwd)
source_tree=$(dirname "$here")
bin="$build/bin"

# Every program of the build, tests included, needs them.
mapfile -t runtime < <(bash "$here/runtime_dlls.sh" "$deps/prefix" "$bin"/*.exe "$bin"/*.dll)
cp -u "${runtime[@]}" "$bin/"
[ "${PACK_RUNTIME_ONLY:-}" = 1 ] && exit 0

ours=(zorrt.dll libvq.dll zorrtcrypto.dll zorarchiver.dll zorrt.exe)
for file in "${ours[@]}"; do
  [ -f "$bin/$file" ] || { echo "pack: $bin/$file was not built" >&2; exit 1; }
done

stage="$build/zorrt-windows-x64"
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage/bin" "$stage/include/sibling" "$stage/lib"
for file in "${ours[@]}"; do cp "$bin/$file" "$stage/bin/"; done
mapfile -t shipped < <(bash "$here/runtime_dlls.sh" "$deps/prefix" "${ours[@]/#/$bin/}")
cp "${shipped[@]}" "$stage/bin/"
# Debug information stays in the build; the shipped copies go without it (a tenth of the size).
x86_64-w64-mingw32-strip --strip-debug "$stage"/bin/*
cp "$source_tree/include/zorrt.h" "$stage/include/"
cp "$source_tree"/sibling/*.h "$stage/include/sibling/"
find "$build" -name '*.dll.a' -path '*/sibling/*' -o -name 'libzorrt.dll.a' | xargs -r cp -t "$stage/lib/"
(cd "$build" && zip -qr "zorrt-windows-x64.zip" "zorrt-windows-x64")
echo "windows package: $stage.zip ($(ls "$stage/bin" | wc -l) files in bin/)"
