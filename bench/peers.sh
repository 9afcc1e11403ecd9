#!/usr/bin/env bash
# The zorrt tool against the programs people would use instead, on the same inputs, in
# interleaved rounds (the order of the sides turns every round), each side's output made
# durable before its clock stops. Prints the median time and peak memory of every side, the
# ratio zorrt / peer of the medians, and the spread of that ratio over the rounds.
#   bench/peers.sh BUILD [--rounds N] [--threads N] [--only WORD] [--inputs DIR]
#                        [--large-mib N] [--tree DIR]
# --threads N sets ZORARCHIVER_THREADS for zorrt's extractions (1 measures one thread);
# --only runs the workloads whose name holds WORD; --inputs keeps the inputs in DIR and uses
# them again on the next run; --large-mib sets the size of the one-entry archives and of the
# file encoded and read (default 1024); --tree the folder zipped as the real tree (default
# /usr/include). Needs bsdtar (libarchive-tools), unzip, 7z (p7zip-full), age, python3 and GNU
# time.
set -euo pipefail

build=${1:?usage: bench/peers.sh BUILD [--rounds N] [--threads N] [--only WORD] [--inputs DIR] [--large-mib N] [--tree DIR]}
shift
rounds=5
threads=
only=
inputs=
large_mib=1024
tree_source=/usr/include
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --inputs) inputs=$2; shift 2 ;;
    --large-mib) large_mib=$2; shift 2 ;;
    --tree) tree_source=$2; shift 2 ;;
    *) echo "peers.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

zorrt=$build/tools/zorrt
gcm_peer=$build/bench/zorrt_gcm_peer
for program in "$zorrt" "$gcm_peer"; do
  [ -x "$program" ] || { echo "peers.sh: $program is missing; build $build first" >&2; exit 1; }
done
for program in bsdtar unzip 7z age age-keygen python3 /usr/bin/time; do
  command -v "$program" >/dev/null ||
    { echo "peers.sh: $program is missing (make bench installs it)" >&2; exit 1; }
done
[ -d "$tree_source" ] || { echo "peers.sh: no folder $tree_source to zip (--tree DIR)" >&2; exit 1; }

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

# Text files of 1 to 8 KiB, n of them in folders of per files each, below folder: slices of
# one pool of random text, at offsets that differ from file to file.
small_files() {
  local folder=$1 n=$2 per=$3
  mkdir -p "$folder"
  base64 -w 0 /dev/urandom | head -c $((4 << 20)) >"$work/pool"
  awk -v n="$n" -v per="$per" -v top="$folder" -v pool="$work/pool" 'BEGIN {
    getline text <pool
    room = length(text) - 8192
    for (i = 0; i < n; i++) {
      if (i % per == 0) { dir = top "/d" int(i / per); system("mkdir -p " dir) }
      file = dir "/f" i ".txt"
      printf "%s", substr(text, (i * 104729) % room + 1, 1024 + (i * 7919) % 7169) >file
      close(file)
    }
  }'
  rm -f "$work/pool"
}

# Base64 text of n MiB: it deflates to about three quarters, as text does.
text_mib() { base64 -w 100 /dev/urandom | head -c $(($1 << 20)); }

make_inputs() {
  echo "making the inputs in $work" >&2
  set +o pipefail  # head ends the generators early
  rm -f "$work/key" "$work/agekey"
  "$zorrt" keygen "$work/key" >/dev/null
  age-keygen -o "$work/agekey" 2>/dev/null

  # A real tree, its regular files and folders (a zip keeps links that extraction may refuse).
  (cd "$(dirname "$tree_source")" && find "$(basename "$tree_source")" \( -type f -o -type d \) |
     bsdtar --format zip -n -cf "$work/tree.zip" -T -)
  small_files "$work/many/tree" 100000 1000
  (cd "$work/many" && bsdtar --format zip -cf "$work/many.zip" tree)
  small_files "$work/small/tree" 10000 100
  (cd "$work/small" && bsdtar --format zip -cf "$work/small.zip" tree)
  mkdir -p "$work/large/tree" "$work/sixteen/tree" "$work/one"
  for i in 1 2 3 4; do text_mib 50 >"$work/large/tree/part$i.txt"; done
  (cd "$work/large" && bsdtar --format zip -cf "$work/large.zip" tree)
  (cd "$work/large" && bsdtar --format zip --options zip:compression=store -cf "$work/stored.zip" tree)
  for i in $(seq 1 16); do text_mib 32 >"$work/sixteen/tree/part$i.txt"; done
  (cd "$work/sixteen" && bsdtar --format zip -cf "$work/sixteen.zip" tree)
  text_mib "$large_mib" >"$work/one/large.txt"
  (cd "$work/one" && bsdtar --format zip -cf "$work/one-deflated.zip" large.txt)
  (cd "$work/one" && bsdtar --format zip --options zip:compression=store -cf "$work/one-stored.zip" large.txt)
  mv "$work/one/large.txt" "$work/plain.qol"
  rm -rf "$work/many" "$work/small" "$work/large" "$work/sixteen" "$work/one"
  "$zorrt" encode "$work/plain.qol" -o "$work/encoded.m" --force >/dev/null
  age -e -i "$work/agekey" -o "$work/encoded.age" "$work/plain.qol"
  set -o pipefail
  echo "$large_mib $tree_source" >"$work/ready"
}
[ "$(cat "$work/ready" 2>/dev/null)" = "$large_mib $tree_source" ] || make_inputs

# A million empty entries, stored, a thousand to a folder: what a plan and a listing hold per
# entry, apart from any data. Made apart from the others, so a kept --inputs folder gains it.
if [ ! -f "$work/empty.zip" ]; then
  echo "making $work/empty.zip" >&2
  python3 - "$work/empty.zip.part" <<'MAKE_EMPTY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as archive:
    for i in range(1000000):
        archive.writestr("d%d/f%d.txt" % (i // 1000, i), b"")
MAKE_EMPTY
  mv "$work/empty.zip.part" "$work/empty.zip"
fi

deep=$work/1/2/3/4/5/6/7/8/9/10/11/12/13
mkdir -p "$deep" "$work/shallow"
out=$work/shallow/out
size="$large_mib MiB"
tree_name=$(basename "$tree_source")
help_runs=100

# Each workload: name | goal | output | zorrt's command | then pairs of a peer's name and command.
# The goal holds for the first peer (none where it is empty), on the time or, as "peak R", on the
# peak memory; the others are for comparison. An output that ends in / is a folder, made empty;
# OUT<FILE is a copy of FILE before each run, for a command that replaces an existing output; any
# other output is removed first.
extract_peers() {  # ARCHIVE [PEERS...]: the extraction peers of ARCHIVE into $out
  local archive=$1 entry=""
  shift
  for peer in "$@"; do
    case $peer in
      bsdtar) entry+="|bsdtar|bsdtar -xf $archive -C $out && sync -f $work/shallow" ;;
      unzip) entry+="|unzip|unzip -q $archive -d $out && sync -f $work/shallow" ;;
      7z) entry+="|7z|7z x -bso0 -bsp0 -o$out $archive && sync -f $work/shallow" ;;
    esac
  done
  echo "$entry"
}
ours_extract="$zorrt extract"
one_thread="ZORARCHIVER_THREADS=1"
four_threads="ZORARCHIVER_THREADS=4"
# Runs a command into a pipe that cat reads, so the command's writing to a pipe is what is timed.
to_pipe() {
  set -o pipefail
  "$@" | cat >/dev/null
}
export -f to_pipe
workloads=(
  "extract $tree_name tree|0.30|$out/|$ours_extract $work/tree.zip -C $out && sync -f $work/shallow$(extract_peers "$work/tree.zip" bsdtar unzip 7z)"
  "extract 100,000 small files|0.30|$out/|$ours_extract $work/many.zip -C $out && sync -f $work/shallow$(extract_peers "$work/many.zip" bsdtar)"
  "extract 10,000 small, 13 deep|0.30|$deep/out/|$ours_extract $work/small.zip -C $deep/out && sync -f $deep|bsdtar|bsdtar -xf $work/small.zip -C $deep/out && sync -f $deep"
  "extract 10,000 small, 1 deep|0.90|$out/|$ours_extract $work/small.zip -C $out && sync -f $work/shallow$(extract_peers "$work/small.zip" bsdtar)"
  "extract 16 x 32 MiB deflated|0.19|$out/|$ours_extract $work/sixteen.zip -C $out && sync -f $work/shallow$(extract_peers "$work/sixteen.zip" bsdtar)"
  "extract 4 x 50 MiB deflated|0.35|$out/|$ours_extract $work/large.zip -C $out && sync -f $work/shallow$(extract_peers "$work/large.zip" bsdtar)"
  "extract $size deflated|0.25|$out/|$ours_extract $work/one-deflated.zip -C $out && sync -f $work/shallow$(extract_peers "$work/one-deflated.zip" bsdtar)"
  "extract $size stored|0.60|$out/|$ours_extract $work/one-stored.zip -C $out && sync -f $work/shallow$(extract_peers "$work/one-stored.zip" bsdtar)"
  "extract - 200 MiB stored|1.30|$out/|$ours_extract - -C $out <$work/stored.zip && sync -f $work/shallow|bsdtar -|bsdtar -xf - -C $out <$work/stored.zip && sync -f $work/shallow"
  "encode $size|1.00|$work/out.m|$zorrt encode $work/plain.qol -o $work/out.m --force|age -e|age -e -i $work/agekey -o $work/out.m $work/plain.qol && sync $work/out.m|libgcrypt|$gcm_peer encode $work/key $work/plain.qol $work/out.m"
  "read x.m -o OUT, $size|1.00|$work/out.bin|$zorrt read $work/encoded.m -o $work/out.bin|age -d|age -d -i $work/agekey -o $work/out.bin $work/encoded.age && sync $work/out.bin|libgcrypt|$gcm_peer decode $work/key $work/encoded.m $work/out.bin"
  "read plain -o OUT, $size|1.10|$work/out.bin|$zorrt read $work/plain.qol -o $work/out.bin|cat, sync|cat $work/plain.qol >$work/out.bin && sync $work/out.bin"
  "encode $size over OUT|1.00|$work/out.m<$work/encoded.m|$zorrt encode $work/plain.qol -o $work/out.m --force|age -e|age -e -i $work/agekey -o $work/out.m $work/plain.qol && sync $work/out.m"
  "read x.m > pipe, $size|1.20|$work/none|to_pipe $zorrt read $work/encoded.m|age -d|to_pipe age -d -i $work/agekey $work/encoded.age"
  "read plain > pipe, $size|1.20|$work/none|to_pipe $zorrt read $work/plain.qol|cat|to_pipe cat $work/plain.qol"
  "list 1,000,000 empty|peak 1.00|$work/none|$zorrt list $work/empty.zip|bsdtar -t|bsdtar -tf $work/empty.zip"
  "extract 1,000,000 empty, 1 thread|peak 1.00|$out/|$one_thread $ours_extract $work/empty.zip -C $out && sync -f $work/shallow|bsdtar|bsdtar -xf $work/empty.zip -C $out && sync -f $work/shallow"
  "extract 1,000,000 empty, 4 threads|peak 1.00|$out/|$four_threads $ours_extract $work/empty.zip -C $out && sync -f $work/shallow|bsdtar|bsdtar -xf $work/empty.zip -C $out && sync -f $work/shallow"
  "--help, $help_runs runs|0.85|$work/none|for i in \$(seq $help_runs); do $zorrt --help; done|bsdtar|for i in \$(seq $help_runs); do bsdtar --help; done"
)

now() { date +%s%N; }

# "MICROSECONDS KIB": the time one command takes and the peak memory of its largest process.
# Its output is made first and removed after, untimed.
timed() {
  local command=$1 output=$2
  case $output in
    */) mkdir -p "$output" ;;
    *'<'*) cp "${output#*<}" "${output%%<*}"; output=${output%%<*} ;;
    *) rm -f "$output" ;;
  esac
  sync
  local start end
  start=$(now)
  /usr/bin/time -f %M -o "$work/peak" bash -c "$command" >/dev/null 2>"$work/stderr" || {
    echo "peers.sh: failed: $command" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  end=$(now)
  rm -rf "$output"
  echo "$(((end - start) / 1000)) $(tail -n 1 "$work/peak")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times peaks
for ((round = 1; round <= rounds; round++)); do
  echo "round $round of $rounds" >&2
  for entry in "${workloads[@]}"; do
    IFS='|' read -r -a fields <<<"$entry"
    name=${fields[0]} output=${fields[2]}
    [ -z "$only" ] || [[ $name == *"$only"* ]] || continue
    # Side 0 is zorrt, side k the k-th peer; each round starts one side further on.
    sides=$(((${#fields[@]} - 2) / 2))
    for ((turn = 0; turn < sides; turn++)); do
      side=$(((turn + round + ${#name}) % sides))
      if [ "$side" -eq 0 ]; then command=${fields[3]}; else command=${fields[$((3 + 2 * side))]}; fi
      read -r took peak <<<"$(timed "$command" "$output")"
      times[$name/$side]+="$took "
      peaks[$name/$side]+="$peak "
    done
  done
done

echo
echo "Medians of $rounds interleaved rounds on $(nproc) cores${threads:+, ZORARCHIVER_THREADS=$threads}; spread: the lowest and highest ratio of one round; peak: the largest process's resident memory."
printf '  %-34s %-10s %10s %10s %7s %13s %9s %9s  %s\n' workload peer zorrt peer ratio spread "peak ours" "peak peer" goal
for entry in "${workloads[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  name=${fields[0]} goal=${fields[1]}
  [ -n "${times[$name/0]:-}" ] || continue
  sides=$(((${#fields[@]} - 2) / 2))
  ours=$(tr ' ' '\n' <<<"${times[$name/0]}" | grep . | median)
  our_peak=$(tr ' ' '\n' <<<"${peaks[$name/0]}" | grep . | sort -n | tail -n 1)
  for ((side = 1; side < sides; side++)); do
    peer=${fields[$((2 + 2 * side))]}
    theirs=$(tr ' ' '\n' <<<"${times[$name/$side]}" | grep . | median)
    their_peak=$(tr ' ' '\n' <<<"${peaks[$name/$side]}" | grep . | sort -n | tail -n 1)
    spread=$(paste -d ' ' <(tr ' ' '\n' <<<"${times[$name/0]}" | grep .) \
                          <(tr ' ' '\n' <<<"${times[$name/$side]}" | grep .) |
             awk 'NR == 1 || $1 / $2 < lo { lo = $1 / $2 } NR == 1 || $1 / $2 > hi { hi = $1 / $2 }
                  END { printf "%.2f-%.2f", lo, hi }')
    awk -v n="$([ "$side" -eq 1 ] && echo "$name")" -v p="$peer" -v a="$ours" -v b="$theirs" \
        -v s="$spread" -v pa="$our_peak" -v pb="$their_peak" -v g="$goal" -v first="$side" 'BEGIN {
      r = a / b
      on_peak = g ~ /^peak /
      limit = on_peak ? substr(g, 6) + 0 : g + 0
      measured = on_peak ? pa / pb : r
      verdict = first == 1 && g != "" ? sprintf("%s<= %.2fx %s", on_peak ? "peak " : "", limit,
                                                (measured <= limit ? "met" : "MISSED")) : ""
      printf "  %-34s %-10s %7.1f ms %7.1f ms %6.2fx %13s %5.0f MiB %5.0f MiB  %s\n", n, p,
             a / 1000, b / 1000, r, s, pa / 1024, pb / 1024, verdict
    }'
  done
done
