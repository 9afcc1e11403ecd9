#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build: first once over its regression inputs, then for
# SECONDS seconds from a scratch copy of its seed corpus, so that nothing is written into the
# repository. A finding stops the run with a non-zero status and names the saved input.
#   fuzz/run.sh BUILD_FOLDER SECONDS [TARGET...]
set -euo pipefail

build=$1
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decode extract messages inflate)
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorrt-fuzz.XXXXXX")
keep_scratch=0
cleanup() { [ "$keep_scratch" = 1 ] || rm -rf "$scratch"; }
trap cleanup EXIT

finding() {
    keep_scratch=1
    echo "fuzz: $1: FINDING; the input that shows it:" >&2
    ls -1 "$scratch/$1/findings/"* >&2 2>/dev/null ||
        echo "  the last one after 'Running:' above (a regression input)" >&2
    exit 1
}

for target in "${targets[@]}"; do
    binary=$build/fuzz/fuzz_$target
    [ -x "$binary" ] || { echo "fuzz: $binary is missing; build it first" >&2; exit 1; }
    mkdir -p "$scratch/$target/corpus" "$scratch/$target/findings" "$scratch/$target/tmp"
    cp "$here/corpus/$target/"* "$scratch/$target/corpus/"
    # The targets' sandboxes, including those an aborted input leaves, stay in the scratch folder.
    export TMPDIR=$scratch/$target/tmp
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
    options=(-artifact_prefix="$scratch/$target/findings/" -timeout=30 -rss_limit_mb=4096)
    [ -f "$here/$target.dict" ] && options+=(-dict="$here/$target.dict")

    regressions=("$here/regressions/$target/"*)
    if [ -e "${regressions[0]}" ]; then
        echo "fuzz: $target: replaying ${#regressions[@]} regression inputs"
        "$binary" "${options[@]}" "${regressions[@]}" || finding "$target"
    fi

    echo "fuzz: $target: fuzzing for $seconds seconds"
    "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        "$scratch/$target/corpus" || finding "$target"
done
echo "fuzz: no findings"
