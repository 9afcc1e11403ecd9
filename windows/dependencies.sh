#!/usr/bin/env bash
# Cross-builds what has no mingw-w64 package in Debian (libarchive, GoogleTest, and the decoders
# libbz2, liblzma and libzstd) into DEPS/prefix, once: a finished prefix is reused. The decoders
# are static libraries, linked into zorarchiver.dll, so no more DLLs ship beside it. DEPS/boost exposes Debian's Boost headers, and nothing else
# of /usr/include, to the cross compiler (only header-only parts of Boost are used).
#   windows/dependencies.sh DEPS
set -euo pipefail
deps=$(realpath -m "${1:?usage: dependencies.sh DEPS_FOLDER}")
here=$(cd "$(dirname "$0")" && pwd)
prefix="$deps/prefix"
work="$deps/work"
toolchain="$here/toolchain.cmake"
jobs=${JOBS:-6}
mkdir -p "$prefix" "$work"

# Debian's source package through a private apt configuration, so that the machine's own sources
# list and package lists stay untouched.
fetch_source() {
  local apt="$work/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  cat >"$apt/sources.list" <<SOURCES
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
SOURCES
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                 -o "Debug::NoLocking=1")
  [ -f "$apt/updated" ] || { apt-get "${options[@]}" update -qq && touch "$apt/updated"; }
  (cd "$work" && apt-get "${options[@]}" source -qq "$1")
}

# The unpacked source of package, whose folder starts with folder; fetched the first time.
source_of() {
  local package=$1 folder=$2 found
  found=$(find "$work" -maxdepth 1 -type d -name "$folder*" | head -n 1)
  if [ -z "$found" ]; then
    fetch_source "$package" >&2
    found=$(find "$work" -maxdepth 1 -type d -name "$folder*" | head -n 1)
  fi
  echo "$found"
}

build_libarchive() {
  [ -f "$prefix/lib/libarchive.dll.a" ] && return
  local source
  source=$(source_of libarchive libarchive-3)
  # zlib alone: libarchive only writes the tests' zip files.
  cmake -S "$source" -B "$work/libarchive-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_ZLIB=ON -DPOSIX_REGEX_LIB=NONE -DENABLE_LIBGCC=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=OFF \
    -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF \
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF \
    -DENABLE_CNG=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_INSTALL=ON \
    >"$work/libarchive-configure.log"
  cmake --build "$work/libarchive-build" -j"$jobs" >"$work/libarchive-build.log"
  cmake --install "$work/libarchive-build" >/dev/null
}

# bzip2 builds with a plain Makefile for the host: its library's seven files are compiled here.
# BZ_EXPORT makes bzlib.h declare functions rather than pointers to load them by hand.
build_bzip2() {
  [ -f "$prefix/lib/libbz2.a" ] && return
  local source objects=()
  source=$(source_of bzip2 bzip2-1)
  mkdir -p "$work/bzip2-build" "$prefix/lib" "$prefix/include"
  for file in blocksort huffman crctable randtable compress decompress bzlib; do
    x86_64-w64-mingw32-gcc-posix -O2 -DBZ_EXPORT -c "$source/$file.c" \
      -o "$work/bzip2-build/$file.o"
    objects+=("$work/bzip2-build/$file.o")
  done
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libbz2.a" "${objects[@]}"
  cp "$source/bzlib.h" "$prefix/include/"
}

build_xz() {
  [ -f "$prefix/lib/liblzma.a" ] && return
  local source
  source=$(source_of xz-utils xz-utils-5)
  mkdir -p "$work/xz-build"
  (cd "$work/xz-build" &&
    "$source/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
      CC=x86_64-w64-mingw32-gcc-posix --disable-shared --enable-static --disable-threads \
      --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
      --disable-scripts --disable-doc --disable-nls >"$work/xz-configure.log" &&
    make -j"$jobs" >"$work/xz-build.log" && make install >/dev/null)
}

build_zstd() {
  [ -f "$prefix/lib/libzstd.a" ] && return
  local source
  source=$(source_of libzstd libzstd-1)
  cmake -S "$source/build/cmake" -B "$work/zstd-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF \
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_MULTITHREAD_SUPPORT=OFF \
    >"$work/zstd-configure.log"
  cmake --build "$work/zstd-build" -j"$jobs" >"$work/zstd-build.log"
  cmake --install "$work/zstd-build" >/dev/null
}

build_googletest() {
  [ -f "$prefix/lib/libgtest.a" ] && return
  cmake -S /usr/src/googletest -B "$work/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF \
    >"$work/googletest-configure.log"
  cmake --build "$work/googletest-build" -j"$jobs" >"$work/googletest-build.log"
  cmake --install "$work/googletest-build" >/dev/null
}

expose_boost_headers() {
  mkdir -p "$deps/boost"
  ln -sfn /usr/include/boost "$deps/boost/boost"
}

expose_boost_headers
build_libarchive
build_bzip2
build_xz
build_zstd
build_googletest
echo "windows dependencies: $prefix"
