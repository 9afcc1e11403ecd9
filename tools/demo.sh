#!/usr/bin/env bash
# A short tour of the zorrt tool in a temporary folder, which is removed afterwards.
# Usage: bash tools/demo.sh BUILD_DIR   (or the path of the built zorrt program itself)
# TOOL_RUNNER runs the program through another one, such as a Windows build under wine:
#   TOOL_RUNNER=wine bash tools/demo.sh build-windows
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-build}
runner=${TOOL_RUNNER:-}
if [[ -d $target && -f $target/bin/zorrt.exe ]]; then
    tool=$target/bin/zorrt.exe  # a Windows build keeps its programs and DLLs in bin/
elif [[ -d $target ]]; then
    tool=$target/tools/zorrt
else
    tool=$target
fi
if [[ ! -f $tool || (-z $runner && ! -x $tool) ]]; then
    echo "demo: no zorrt program at '$tool'; build first (make build)" >&2
    exit 1
fi
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")

work=$(mktemp -d "${TMPDIR:-/tmp}/zorrt-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir .tmp
export TMPDIR=$work/.tmp  # the tool's own temporary files stay inside the demo folder too
unset ZORRT_KEY_FILE

# The runner may carry its own arguments ("wine", "env WINEDEBUG=-all wine").
zorrt() { $runner "$tool" "$@"; }

if [[ -t 1 ]]; then bold=$'\033[1m' plain=$'\033[0m'; else bold='' plain=''; fi

# Prints a command line, then runs it with its messages in order beside its output.
step() {
    printf '\n%s$ %s%s\n' "$bold" "$1" "$plain"
    eval "$1" 2>&1
}

# The same for a command that must fail: shows its exit status instead of ending the tour.
refused() {
    printf '\n%s$ %s%s\n' "$bold" "$1" "$plain"
    local status=0
    eval "$1" 2>&1 || status=$?
    if [[ $status -eq 0 ]]; then
        echo "demo: that should have been refused" >&2
        exit 1
    fi
    echo "(exit status $status)"
}

echo "zorrt demo in $work (removed at the end)"
cp "$here/examples/sample.txt" "$here/examples/hostile.zip" .
mkdir -p content/docs
cp sample.txt content/readme.txt
printf 'second file\n' > content/docs/notes.txt

step 'zorrt --version'
step 'zorrt keygen demo.key && ls -l demo.key'
step 'zorrt encode sample.txt -o sample.m --key-file demo.key'
step 'zorrt --lang en info sample.m'
# Japanese messages arrive in code page 932; the tool converts them for a UTF-8 terminal.
step 'LC_ALL=C.UTF-8 zorrt --lang ja info sample.m'
step 'zorrt read sample.m --key-file demo.key -o sample.back && cmp sample.txt sample.back && echo identical'
refused 'zorrt read sample.m'

step '(cd content && cmake -E tar cf ../sample.zip --format=zip readme.txt docs)'
step 'zorrt list sample.zip'
step 'zorrt extract -v sample.zip -C dest'
step 'zorrt extract - -C dest2 < sample.zip'
step 'find dest | sort'
step 'diff -r dest dest2 && echo "the same tree"'

# The listing shows beforehand what extraction will refuse, and why.
step 'zorrt list hostile.zip'
refused 'zorrt extract hostile.zip -C dest3'
step 'ls; test ! -e evil.txt && echo "no evil.txt beside dest3"'
