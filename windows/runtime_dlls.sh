#!/usr/bin/env bash
# Prints the DLLs outside the build that the programs and DLLs given need, directly or through
# one another: the mingw runtime, libgcrypt, zlib, and libarchive for the tests. Windows' own DLLs
# are not listed; the decoders are static, inside zorarchiver.dll.
#   windows/runtime_dlls.sh DEPS_PREFIX FILE...
set -euo pipefail
prefix=$1
shift
search=(/usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib
        /usr/x86_64-w64-mingw32/bin "$prefix/bin")

imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

locate() {
  local folder
  for folder in "${search[@]}"; do
    [ -f "$folder/$1" ] && { echo "$folder/$1"; return 0; }
  done
  return 0  # one of ours, or Windows' own
}

declare -A seen=()
queue=("$@")
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for name in $(imports "$file"); do
    key=${name,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    found=$(locate "$name")
    if [ -n "$found" ]; then
      echo "$found"
      queue+=("$found")
    fi
  done
done
