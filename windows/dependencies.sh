#!/usr/bin/env bash
# Cross-builds what has no mingw-w64 package in Debian (libarchive, GoogleTest) into DEPS/prefix,
# once: a finished prefix is reused. DEPS/boost exposes Debian's Boost headers, and nothing else
# of /usr/include, to the cross compiler (only header-only parts of Boost are used).
#   windows/dependencies.sh DEPS
set -euo pipefail
deps=$(realpath -m "${1:?usage: dependencies.sh DEPS_FOLDER}")
here=$(cd "$(dirname "$0")" && pwd)
prefix="$deps/prefix"
work="$deps/work"
toolchain="$here/toolchain.cmake"
jobs=$(nproc)
mkdir -p "$prefix" "$work"

# Debian's source package through a private apt configuration, so that the machine's own sources
# list and package lists stay untouched.
fetch_libarchive_source() {
  local apt="$work/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  cat >"$apt/sources.list" <<SOURCES
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
SOURCES
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                 -o "Debug::NoLocking=1")
  apt-get "${options[@]}" update -qq
  (cd "$work" && apt-get "${options[@]}" source -qq libarchive)
}

build_libarchive() {
  [ -f "$prefix/lib/libarchive.dll.a" ] && return
  local source
  source=$(find "$work" -maxdepth 1 -type d -name 'libarchive-3*' | head -n 1)
  if [ -z "$source" ]; then
    fetch_libarchive_source
    source=$(find "$work" -maxdepth 1 -type d -name 'libarchive-3*' | head -n 1)
  fi
  # zlib alone: the archives zorrt reads are zip files.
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
build_googletest
echo "windows dependencies: $prefix"
