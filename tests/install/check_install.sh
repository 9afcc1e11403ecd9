#!/bin/sh
# Installs the build into a fresh prefix, then builds and runs a small application against it,
# once through the CMake package and once through pkg-config.
set -eu
build=$1
source=$2
flags=${3:-}  # the sanitizer flags of a sanitized build, so the consumer loads its runtime
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in lib/libzorrt.so.1 lib/libvq.so.1 lib/libzorrtcrypto.so.1 lib/libzorarchiver.so.1 \
            include/zorrt.h include/zorrt/sibling/zorrtcrypto.h lib/pkgconfig/zorrt.pc \
            lib/cmake/zorrt/zorrtConfig.cmake; do
    [ -e "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

printf 'hello' > "$work/hello.txt"

cmake -S "$(dirname "$0")/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCONSUMER_SOURCE="$source" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake-build/consumer" "$work/hello.txt" | grep -q hello

PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" \
    c++ -std=c++17 $flags -o "$work/pkg-consumer" "$source" $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs zorrt)
LD_LIBRARY_PATH="$work/prefix/lib" "$work/pkg-consumer" "$work/hello.txt" | grep -q hello
echo "installed copy builds and runs"
