#!/bin/sh
# Builds the Debian package of a build tree, unpacks it into a scratch root with dpkg -x and runs
# the unpacked tool's round trip: keygen, encode, read, list, extract.
set -eu
build=$1
cmake=$2
cpack=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*"; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)

# Dependencies are computed from the binaries, never listed by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for runtime in libarchive13 libgcrypt20 libstdc++6; do
    echo "$depends" | grep -q "$runtime" || fail "no dependency on $runtime: $depends"
done

dpkg -x "$deb" "$work/root"
tool=$(find "$work/root" -path '*/bin/zorrt')
[ -x "$tool" ] || fail "no tool in the package"
prefix=$(dirname "$(dirname "$tool")")
for file in share/man/man1/zorrt.1 share/bash-completion/completions/zorrt include/zorrt.h \
            include/zorrt/sibling/zorarchiver.h; do
    [ -e "$prefix/$file" ] || fail "not in the package: $file"
done
for pattern in 'libzorrt.so.1' 'libvq.so.1' 'libzorrtcrypto.so.1' 'libzorarchiver.so.1' \
               'pkgconfig/zorrt.pc' 'cmake/zorrt/zorrtConfig.cmake'; do
    [ -n "$(find "$prefix" -path "*/$pattern")" ] || fail "not in the package: $pattern"
done

# The unpacked tool runs on the unpacked libraries, not on the build tree's.
unset LD_LIBRARY_PATH
mkdir "$work/tmp" "$work/run"
export TMPDIR="$work/tmp"
cd "$work/run"
"$tool" --version >version.txt
for library in libzorrt libvq libzorrtcrypto libzorarchiver; do
    grep -q "^$library 1\..* ($work/root/" version.txt || { cat version.txt; fail "$library"; }
done

"$tool" keygen my.key
printf 'round trip through the package\n' >clear.txt
"$tool" encode clear.txt -o notes.m --key-file my.key
"$tool" read notes.m --key-file my.key -o back.txt
cmp clear.txt back.txt || fail "read gave other bytes"
"$cmake" -E tar cf pack.zip --format=zip clear.txt notes.m
"$tool" list pack.zip >listing.txt
grep -q '^2 entries, ' listing.txt || { cat listing.txt; fail "list"; }
"$tool" extract pack.zip -C out >summary.txt
cmp clear.txt out/clear.txt || fail "extract gave other bytes"
cmp notes.m out/notes.m || fail "extract gave other bytes"
echo "the package installs and its tool runs"
