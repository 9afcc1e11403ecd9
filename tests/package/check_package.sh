#!/bin/sh
# Checks the three Debian packages of a build (libzorrt1, libzorrt-dev, zorrt): their fields and
# dependencies, what each holds and what it must leave to the others. Then it installs the three
# into a scratch root and runs the installed tool's round trip (keygen, encode, read, list,
# extract), and builds a program against the runtime and development packages alone, once with
# pkg-config and a run path, once with CMake's find_package.
#   check_package.sh BUILD CONSUMER_SOURCE [CMAKE [CPACK [FLAGS]]]
# With CPACK, the packages are made from BUILD into a scratch folder; without, BUILD/*.deb are
# the packages `make package` has just made. FLAGS are a sanitized build's, for the programs
# built against it (so that they load the sanitizers' run-time first).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
consumer=$(realpath "$2")
cmake=${3:-cmake}
cpack=${4:-}
flags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*"; exit 1; }

if [ -n "$cpack" ]; then
    "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack failed"; }
    debs=$work/out
else
    debs=$build
fi
for name in libzorrt1 libzorrt-dev zorrt; do
    set -- "$debs/${name}"_*.deb
    [ $# = 1 ] && [ -f "$1" ] || fail "not one package $name in $debs: $*"
done
[ "$(ls "$debs"/*.deb | wc -l)" = 3 ] || fail "more packages than the three: $(ls "$debs")"
runtime=$(ls "$debs"/libzorrt1_*.deb)
dev=$(ls "$debs"/libzorrt-dev_*.deb)
tool=$(ls "$debs"/zorrt_*.deb)
field() { dpkg-deb -f "$1" "$2"; }

version=$(field "$runtime" Version)
for deb in "$dev" "$tool"; do
    [ "$(field "$deb" Version)" = "$version" ] || fail "$deb is not version $version"
done
for deb in "$runtime" "$dev" "$tool"; do
    echo "$(field "$deb" Maintainer)" | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
        fail "no maintainer of the form 'Name <address>' in $deb"
done

synopses=$(for deb in "$runtime" "$dev" "$tool"; do field "$deb" Description | head -n 1; done)
[ "$(echo "$synopses" | sort -u | wc -l)" = 3 ] || fail "the packages share a synopsis: $synopses"

# The runtime's dependencies are read from its libraries; the others depend on exactly this
# runtime, and the headers need Boost's.
depends_on() {
    field "$1" Depends | tr ',' '\n' | sed 's/^ *//' | grep -Eq "^$2( |\$)" ||
        fail "$1 does not depend on $2: $(field "$1" Depends)"
}
for package in libbz2-1.0 liblzma5 libzstd1 libgcrypt20 'libstdc\+\+6' libc6; do
    depends_on "$runtime" "$package"
done
# libarchive only writes the tests' zips: the libraries never link it.
field "$runtime" Depends | grep -q libarchive &&
    fail "$runtime depends on libarchive: $(field "$runtime" Depends)"
depends_on "$dev" "libzorrt1 \(= $version\)"
depends_on "$dev" libboost-dev
depends_on "$tool" "libzorrt1 \(= $version\)"
depends_on "$tool" 'libstdc\+\+6'
# Whatever links the libraries gets its dependency on libzorrt1 from the shlibs file.
dpkg-deb --ctrl-tarfile "$runtime" | tar -xO ./shlibs >"$work/shlibs" 2>/dev/null ||
    fail "libzorrt1 has no shlibs file"
for library in libzorrt libvq libzorrtcrypto libzorarchiver; do
    grep -qx "$library 1 libzorrt1 (>= $version)" "$work/shlibs" ||
        { cat "$work/shlibs"; fail "shlibs: $library"; }
done

# The loader's cache follows the libraries through dpkg's trigger; no maintainer script runs.
dpkg-deb --ctrl-tarfile "$runtime" | tar -t >"$work/control.txt"
dpkg-deb --ctrl-tarfile "$runtime" | tar -xO ./triggers 2>/dev/null |
    grep -qx 'activate-noawait ldconfig' || fail "libzorrt1 has no ldconfig trigger"
! grep -Eq 'post|pre' "$work/control.txt" ||
    { cat "$work/control.txt"; fail "libzorrt1 has maintainer scripts"; }

# What each package holds: every pattern must match one of its files, and none of another's.
dpkg-deb -c "$runtime" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' >"$work/runtime.txt"
dpkg-deb -c "$dev" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' >"$work/dev.txt"
dpkg-deb -c "$tool" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' >"$work/tool.txt"
holds() {
    list=$1
    shift
    for pattern in "$@"; do
        grep -Eq "$pattern" "$work/$list.txt" ||
            { cat "$work/$list.txt"; fail "$list lacks $pattern"; }
    done
}
lacks() {
    list=$1
    shift
    for pattern in "$@"; do
        ! grep -Eq "$pattern" "$work/$list.txt" ||
            { cat "$work/$list.txt"; fail "$list holds $pattern"; }
    done
}
for library in libzorrt libvq libzorrtcrypto libzorarchiver; do
    holds runtime "/$library\\.so\\.1 -> $library\\.so\\.1\\.[0-9.]+\$" \
        "/$library\\.so\\.1\\.[0-9.]+\$"
    holds dev "/$library\\.so -> $library\\.so\\.1\$"
done
doc=/share/doc
holds runtime "$doc/libzorrt1/copyright\$" "$doc/libzorrt1/changelog\\.gz\$"
lacks runtime '/include/' '\.so ->' '/bin/' 'pkgconfig' '/cmake/'
holds dev '/include/zorrt\.h$' '/include/zorrt/sibling/zorrtcrypto\.h$' '/pkgconfig/zorrt\.pc$' \
    '/cmake/zorrt/zorrtConfig\.cmake$' '/cmake/zorrt/zorrtTargets\.cmake$' \
    "$doc/libzorrt-dev/copyright\$" "$doc/libzorrt-dev/changelog\\.gz\$"
lacks dev '^[^ ]*\.so\.1' '/bin/'
holds tool '/bin/zorrt$' '/share/man/man1/zorrt\.1\.gz$' '/bash-completion/completions/zorrt$' \
    '/zsh/vendor-completions/_zorrt$' "$doc/zorrt/copyright\$" "$doc/zorrt/changelog\\.gz\$"
lacks tool '\.so' '/include/'
# dpkg refuses to install two packages that hold the same file.
cat "$work"/runtime.txt "$work"/dev.txt "$work"/tool.txt | grep -v '/$' | sort | uniq -d \
    >"$work/twice"
[ ! -s "$work/twice" ] || { cat "$work/twice"; fail "files in two packages"; }

# The manual page is the project's version's.
dpkg -x "$tool" "$work/root"
page=$(find "$work/root" -name zorrt.1.gz)
gzip -dc "$page" | head -n 1 | grep -qF "\"zorrt $version\"" ||
    fail "the manual page is not version $version: $(gzip -dc "$page" | head -n 1)"

# The installed tool runs on the installed libraries (through its run path relative to itself),
# not on the build tree's nor the system's.
dpkg -x "$runtime" "$work/root"
program=$(find "$work/root" -path '*/bin/zorrt')
libdir=$(dirname "$(find "$work/root" -name libzorrt.so.1)")
mkdir "$work/tmp" "$work/run"
export TMPDIR="$work/tmp"
cd "$work/run"
env -u LD_LIBRARY_PATH "$program" --version >version.txt
grep -qx "zorrt $version" version.txt || { cat version.txt; fail "zorrt --version"; }
for library in libzorrt libvq libzorrtcrypto libzorarchiver; do
    grep -q "^$library 1\..* ($libdir/" version.txt || { cat version.txt; fail "$library"; }
done
run_tool() { env -u LD_LIBRARY_PATH "$program" "$@"; }
run_tool keygen my.key
printf 'round trip through the packages\n' >clear.txt
run_tool encode clear.txt -o notes.m --key-file my.key
run_tool read notes.m --key-file my.key -o back.txt
cmp clear.txt back.txt || fail "read gave other bytes"
"$cmake" -E tar cf pack.zip --format=zip clear.txt notes.m
run_tool list pack.zip >listing.txt
grep -q '^2 entries, ' listing.txt || { cat listing.txt; fail "list"; }
run_tool extract pack.zip -C out >summary.txt
cmp clear.txt out/clear.txt || fail "extract gave other bytes"
cmp notes.m out/notes.m || fail "extract gave other bytes"

# A program built against the development package alone (with the runtime it depends on), in a
# root without the tool. pkg-config's flags with the run path of its library folder: the
# program then runs without LD_LIBRARY_PATH.
dpkg -x "$runtime" "$work/devroot"
dpkg -x "$dev" "$work/devroot"
pc=$(find "$work/devroot" -name zorrt.pc)
export PKG_CONFIG_PATH="$(dirname "$pc")"
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
devlib=$(pkg-config --variable=libdir zorrt)
case $devlib in
"$work/devroot"/*) ;;
*) fail "pkg-config's libdir is outside the root: $devlib" ;;
esac
# shellcheck disable=SC2046  # the flags are words
c++ -std=c++17 $flags -o pkg-consumer "$consumer" $(pkg-config --cflags --libs zorrt) \
    -Wl,-rpath,"$devlib"
env -u LD_LIBRARY_PATH ./pkg-consumer clear.txt >pkg-out.txt
cmp clear.txt pkg-out.txt || fail "the pkg-config consumer gave other bytes"
env -u LD_LIBRARY_PATH ./pkg-consumer notes.m my.key >pkg-decoded.txt
cmp clear.txt pkg-decoded.txt || fail "the pkg-config consumer did not decode"

prefix=$(dirname "$(dirname "$(find "$work/devroot" -name zorrt.h)")")
"$cmake" -S "$here/../install/consumer" -B cmake-consumer -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCONSUMER_SOURCE="$consumer" \
    -DCMAKE_CXX_FLAGS="$flags" >cmake.log 2>&1 ||
    { cat cmake.log; fail "find_package(zorrt) failed"; }
grep -q "zorrt_DIR:PATH=$work/devroot/" cmake-consumer/CMakeCache.txt ||
    { grep zorrt_DIR cmake-consumer/CMakeCache.txt; fail "found another zorrt"; }
"$cmake" --build cmake-consumer >>cmake.log 2>&1 ||
    { cat cmake.log; fail "the CMake consumer did not build"; }
# CMake gives the programs of its build tree the run path of their libraries.
env -u LD_LIBRARY_PATH ./cmake-consumer/consumer notes.m my.key >cmake-out.txt
cmp clear.txt cmake-out.txt || fail "the CMake consumer did not decode"
echo "the three packages install, the tool runs, and programs build against libzorrt-dev"
