#!/bin/sh
# Configures and builds tests/embed/parent, which adds zorrt as a subdirectory, then runs the
# example it built. The parent's checks (no tests, no tool, no flags of ours) run while it
# configures.
set -eu
cmake=$1
zorrt=$2
examples=$3
flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" -S "$(dirname "$0")/parent" -B "$work/build" -DZORRT_SOURCE="$zorrt" \
         -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/build" -j4 >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
"$work/build/parent_app" "$examples/sample.txt" | grep -q "comes back byte for byte"
echo "a parent project builds zorrt as a subdirectory"
