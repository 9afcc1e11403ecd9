#!/bin/sh
# Checks the three Debian packages of a build (libzorrt1, libzorrt-dev, zorrt): their fields and
# dependencies (the runtime's against what its libraries link), what each holds and what it must
# leave to the others, and the run paths of the binaries. Then it installs the three into a
# scratch root and runs the installed tool's round trip (keygen, encode, read, list, extract),
# checks zorrt.pc's flags, and builds a program against the runtime and development packages
# alone, once with pkg-config and a run path, once with CMake's find_package.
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
    # CPack warns, for one, of the maintainer scripts it was told of and could not find.
    ! grep -q 'CPack Warning' "$work/cpack.log" ||
        { cat "$work/cpack.log"; fail "cpack warned"; }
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

for deb in "$runtime" "$dev" "$tool"; do
    field "$deb" Homepage | grep -Eq '^https?://[^/ ]+\.[^ ]+$' ||
        fail "no Homepage address in $deb: $(field "$deb" Homepage)"
done
# The runtime's files lie in the architecture's folder or are the same for every architecture,
# so that the libraries of several architectures install side by side.
[ "$(field "$runtime" Multi-Arch)" = same ] ||
    fail "libzorrt1 is not Multi-Arch: same: '$(field "$runtime" Multi-Arch)'"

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
# Exactly what the libraries link, as dpkg-shlibdeps reads it from them here, and none that they
# link without using (dpkg-shlibdeps warns of those).
dpkg -x "$runtime" "$work/runtime-root"
mkdir -p "$work/shlibdeps/debian"
: >"$work/shlibdeps/debian/control"
find "$work/runtime-root" -name '*.so.*' -type f >"$work/libraries.txt"
runtime_libdir=$(dirname "$(head -n 1 "$work/libraries.txt")")
# shellcheck disable=SC2046  # one library a line, no spaces in the scratch folder
(cd "$work/shlibdeps" && dpkg-shlibdeps -l"$runtime_libdir" --ignore-missing-info -O \
    $(cat "$work/libraries.txt")) >"$work/shlibdeps.out" 2>"$work/shlibdeps.err" ||
    { cat "$work/shlibdeps.err"; fail "dpkg-shlibdeps failed on the runtime's libraries"; }
! grep -q 'useless dependency' "$work/shlibdeps.err" ||
    { cat "$work/shlibdeps.err"; fail "the libraries link what they do not use"; }
listed() { tr ',' '\n' | sed 's/^ *//; /^$/d' | sort; }
sed 's/^shlibs:Depends=//' "$work/shlibdeps.out" | listed >"$work/linked.txt"
field "$runtime" Depends | listed >"$work/depends.txt"
[ -s "$work/linked.txt" ] || fail "dpkg-shlibdeps found nothing that the libraries link"
cmp -s "$work/linked.txt" "$work/depends.txt" ||
    {
        diff "$work/linked.txt" "$work/depends.txt" || :
        fail "libzorrt1's Depends are not what its libraries link"
    }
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

# Run paths: none where the libraries lie in the loader's own folders (the packages of /usr, as
# Debian ships libraries), where one would only override the system's choice; elsewhere each
# library finds its siblings beside itself and the tool finds them relative to itself, so that
# the installed tree can move.
dpkg -x "$runtime" "$work/root"
program=$(find "$work/root" -path '*/bin/zorrt')
libdir=$(dirname "$(find "$work/root" -name libzorrt.so.1)")
tool_prefix=$(dirname "$(dirname "$program")")
case ${libdir#"$work/root"} in
/usr/lib | /usr/lib/"$(dpkg-architecture -qDEB_HOST_MULTIARCH)") system=yes ;;
*) system=no ;;
esac
run_path() { readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p'; }
expect_run_path() {
    [ "$(run_path "$1")" = "$2" ] ||
        {
            readelf -d "$1" | grep -E 'RUNPATH|RPATH' || :
            fail "${1#"$work/root"}: not the run path '$2'"
        }
}
for library in "$libdir"/lib*.so.1; do
    if [ $system = yes ]; then
        expect_run_path "$library" ""
    else
        # shellcheck disable=SC2016  # the loader expands it
        expect_run_path "$library" '$ORIGIN'
    fi
done
if [ $system = yes ]; then
    expect_run_path "$program" ""
    loader_path=$libdir
else
    expect_run_path "$program" "\$ORIGIN/../${libdir#"$tool_prefix"/}"
    loader_path=
fi

# The installed tool runs on the installed libraries (through its run path, or from the loader's
# folders, here the scratch root's), not on the build tree's nor the system's.
mkdir "$work/tmp" "$work/run"
export TMPDIR="$work/tmp"
cd "$work/run"
run_tool() {
    if [ -n "$loader_path" ]; then
        env LD_LIBRARY_PATH="$loader_path" "$program" "$@"
    else
        env -u LD_LIBRARY_PATH "$program" "$@"
    fi
}
run_tool --version >version.txt
grep -qx "zorrt $version" version.txt || { cat version.txt; fail "zorrt --version"; }
for library in libzorrt libvq libzorrtcrypto libzorarchiver; do
    grep -q "^$library 1\..* ($libdir/" version.txt || { cat version.txt; fail "$library"; }
done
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

# zorrt.pc names the folders of the prefix the packages were built for, absolutely: pkg-config
# can then leave out the system's own (-I/usr/include would reorder the system's headers), and a
# run path made from libdir stays right wherever the .pc file is read from.
dpkg -x "$runtime" "$work/devroot"
dpkg -x "$dev" "$work/devroot"
pc=$(find "$work/devroot" -name zorrt.pc)
export PKG_CONFIG_PATH="$(dirname "$pc")"
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_ALLOW_SYSTEM_CFLAGS \
    PKG_CONFIG_ALLOW_SYSTEM_LIBS
install_prefix=${tool_prefix#"$work/root"}
[ "$(pkg-config --variable=prefix zorrt)" = "$install_prefix" ] ||
    fail "zorrt.pc's prefix is not $install_prefix: $(pkg-config --variable=prefix zorrt)"
pc_flags=$(pkg-config --cflags --libs zorrt | sed 's/ *$//')
for word in $pc_flags; do
    case $word in
    -I* | -L*)
        folder=${word#-?}
        case $folder in
        *..* | */./* | *//*) fail "zorrt.pc gives a folder that is not plain: $word" ;;
        "$install_prefix"/*) ;;
        *) fail "zorrt.pc gives a folder outside $install_prefix: $word" ;;
        esac
        ;;
    esac
done
if [ $system = yes ]; then
    [ "$pc_flags" = "-I$install_prefix/include/zorrt/sibling -lzorrt -lzorrtcrypto" ] ||
        fail "pkg-config does not leave out the system's folders: $pc_flags"
fi

# A program built against the development package alone (with the runtime it depends on), in a
# root without the tool: pkg-config's flags, read into that root, with the run path of its
# library folder. Outside the loader's folders the program then runs without LD_LIBRARY_PATH.
export PKG_CONFIG_SYSROOT_DIR="$work/devroot" PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 \
    PKG_CONFIG_ALLOW_SYSTEM_LIBS=1
devlib=$(pkg-config --variable=libdir zorrt)
case $devlib in
"$work/devroot"/*) ;;
*) fail "pkg-config's libdir is outside the root: $devlib" ;;
esac
run_built() {
    if [ $system = yes ]; then
        env LD_LIBRARY_PATH="$devlib" "$@"
    else
        env -u LD_LIBRARY_PATH "$@"
    fi
}
# shellcheck disable=SC2046  # the flags are words
c++ -std=c++17 $flags -o pkg-consumer "$consumer" $(pkg-config --cflags --libs zorrt) \
    -Wl,-rpath,"$devlib"
unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_ALLOW_SYSTEM_CFLAGS PKG_CONFIG_ALLOW_SYSTEM_LIBS
run_built ./pkg-consumer clear.txt >pkg-out.txt
cmp clear.txt pkg-out.txt || fail "the pkg-config consumer gave other bytes"
run_built ./pkg-consumer notes.m my.key >pkg-decoded.txt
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
run_built ./cmake-consumer/consumer notes.m my.key >cmake-out.txt
cmp clear.txt cmake-out.txt || fail "the CMake consumer did not decode"
echo "the three packages install, the tool runs, and programs build against libzorrt-dev"
