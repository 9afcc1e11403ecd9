#!/usr/bin/env bash
# The zorrt tool against the programs people would use instead, on the same inputs, in
# interleaved rounds (the order of the two sides changes every round), each side's output made
# durable before its clock stops. Prints the median of every side and the ratio zorrt / peer.
#   bench/peers.sh BUILD [--rounds N] [--threads N] [--only WORD] [--inputs DIR]
# --threads N sets ZORARCHIVER_THREADS for zorrt's extractions (1 measures one thread);
# --only runs the workloads whose name holds WORD; --inputs keeps the inputs in DIR and uses
# them again on the next run. Needs bsdtar (libarchive-tools).
set -euo pipefail

build=${1:?usage: bench/peers.sh BUILD [--rounds N] [--threads N] [--only WORD] [--inputs DIR]}
shift
rounds=5
threads=
only=
inputs=
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --inputs) inputs=$2; shift 2 ;;
    *) echo "peers.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

zorrt=$build/tools/zorrt
peer=$build/bench/zorrt_gcm_peer
for program in "$zorrt" "$peer"; do
  [ -x "$program" ] || { echo "peers.sh: $program is missing; build $build first" >&2; exit 1; }
done
command -v bsdtar >/dev/null || { echo "peers.sh: bsdtar is missing (libarchive-tools)" >&2; exit 1; }

# On disk, not tmpfs: durability is part of the work measured.
if [ -n "$inputs" ]; then
  mkdir -p "$inputs"
  work=$(cd "$inputs" && pwd)
else
  work=$(mktemp -d "${BENCH_WORK:-/var/tmp}/zorrt-peers.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
export ZORRT_KEY_FILE=$work/key
[ -z "$threads" ] || export ZORARCHIVER_THREADS=$threads

make_inputs() {
  echo "making the inputs in $work" >&2
  set +o pipefail  # head ends the generators early
  rm -f "$work/key"
  "$zorrt" keygen "$work/key" >/dev/null

  # 10,000 text files of 1 to 8 KiB in 100 folders, deflated.
  mkdir -p "$work/small/tree"
  base64 -w 100 /dev/urandom | head -c $((10000 * 8192)) >"$work/text"
  for ((i = 0; i < 10000; i++)); do
    folder=$work/small/tree/d$((i / 100))
    [ $((i % 100)) -ne 0 ] || mkdir -p "$folder"
    size=$((1024 + (i * 7919) % 7169))
    tail -c +$((i * 8192 + 1)) "$work/text" | head -c $size >"$folder/f$i.txt"
  done
  (cd "$work/small" && bsdtar --format zip -cf "$work/small.zip" tree)
  # 200 MiB in 4 files, deflated; and 200 MiB stored.
  mkdir -p "$work/large/tree"
  for i in 1 2 3 4; do
    base64 -w 100 /dev/urandom | head -c $((50 << 20)) >"$work/large/tree/part$i.txt"
  done
  (cd "$work/large" && bsdtar --format zip -cf "$work/large.zip" tree)
  (cd "$work/large" && bsdtar --format zip --options zip:compression=store -cf "$work/stored.zip" tree)
  rm -rf "$work/small" "$work/large" "$work/text"
  # 256 MiB to encode and read.
  base64 -w 100 /dev/urandom | head -c $((256 << 20)) >"$work/plain.qol"
  "$zorrt" encode "$work/plain.qol" -o "$work/encoded.m" --force >/dev/null
  set -o pipefail
  touch "$work/ready"
}
[ -f "$work/ready" ] || make_inputs

deep=$work/1/2/3/4/5/6/7/8/9/10/11/12/13
mkdir -p "$deep" "$work/shallow"

# name | goal | zorrt's command | the peer's command | its output (a folder ends in /)
workloads=(
  "extract small, 13 deep|0.9|$zorrt extract $work/small.zip -C $deep/out && sync -f $deep|bsdtar -xf $work/small.zip -C $deep/out && sync -f $deep|$deep/out/"
  "extract small, 1 deep|0.9|$zorrt extract $work/small.zip -C $work/shallow/out && sync -f $work/shallow|bsdtar -xf $work/small.zip -C $work/shallow/out && sync -f $work/shallow|$work/shallow/out/"
  "extract large deflated|0.35|$zorrt extract $work/large.zip -C $work/shallow/out && sync -f $work/shallow|bsdtar -xf $work/large.zip -C $work/shallow/out && sync -f $work/shallow|$work/shallow/out/"
  "extract - stored|1.3|$zorrt extract - -C $work/shallow/out <$work/stored.zip && sync -f $work/shallow|bsdtar -xf - -C $work/shallow/out <$work/stored.zip && sync -f $work/shallow|$work/shallow/out/"
  "encode 256 MiB|1.3|$zorrt encode $work/plain.qol -o $work/out.m --force|$peer encode $work/key $work/plain.qol $work/out.m|$work/out.m"
  "read encoded 256 MiB|1.3|$zorrt read $work/encoded.m -o $work/out.bin|$peer decode $work/key $work/encoded.m $work/out.bin|$work/out.bin"
  "read plain 256 MiB|2.0|$zorrt read $work/plain.qol -o $work/out.bin|cat $work/plain.qol >$work/out.bin && sync $work/out.bin|$work/out.bin"
)

now() { date +%s%N; }

# Seconds one command takes; its output folder is made first and removed after, untimed.
timed() {
  local command=$1 output=$2
  case $output in */) mkdir -p "$output" ;; *) rm -f "$output" ;; esac
  sync
  local start end
  start=$(now)
  bash -c "$command" >/dev/null 2>"$work/stderr" || {
    echo "peers.sh: failed: $command" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  end=$(now)
  rm -rf "$output"
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times
for ((round = 1; round <= rounds; round++)); do
  echo "round $round of $rounds" >&2
  for entry in "${workloads[@]}"; do
    IFS='|' read -r name goal ours theirs output <<<"$entry"
    [ -z "$only" ] || [[ $name == *"$only"* ]] || continue
    if [ $(((round + ${#name}) % 2)) -eq 0 ]; then
      times[$name/zorrt]+="$(timed "$ours" "$output") "
      times[$name/peer]+="$(timed "$theirs" "$output") "
    else
      times[$name/peer]+="$(timed "$theirs" "$output") "
      times[$name/zorrt]+="$(timed "$ours" "$output") "
    fi
  done
done

echo
echo "Medians of $rounds interleaved rounds on $(nproc) cores${threads:+, ZORARCHIVER_THREADS=$threads}:"
printf '  %-26s %10s %10s %8s  %s\n' workload zorrt peer ratio goal
for entry in "${workloads[@]}"; do
  IFS='|' read -r name goal _ <<<"$entry"
  [ -n "${times[$name/zorrt]:-}" ] || continue
  ours=$(tr ' ' '\n' <<<"${times[$name/zorrt]}" | grep . | median)
  theirs=$(tr ' ' '\n' <<<"${times[$name/peer]}" | grep . | median)
  awk -v n="$name" -v a="$ours" -v b="$theirs" -v g="$goal" 'BEGIN {
    r = a / b
    printf "  %-26s %7.1f ms %7.1f ms %7.2fx  <= %.2fx %s\n", n, a / 1000, b / 1000, r, g,
           (r <= g ? "met" : "MISSED")
  }'
done
