#!/usr/bin/env bash
# Runs the cross-built suite under wine, one test at a time (in parallel, wine hangs), with a
# wine prefix of the build's own and a wineserver that lives as long as the run.
#   windows/run_tests.sh BUILD [ctest arguments]
set -euo pipefail
build=$(realpath "${1:?usage: run_tests.sh BUILD [ctest arguments]}")
shift
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and asking for them would wait for an answer.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w  # the server wineboot started, gone, or the persistent one below cannot start
fi
# \\localhost\C$ reaches drive C:, as Windows' administrative share does: the tests of UNC paths
# use it.
mkdir -p "$WINEPREFIX/dosdevices/unc/localhost"
ln -sfn ../../c: "$WINEPREFIX/dosdevices/unc/localhost/c\$"
wineserver -p
# The first program on a fresh wineserver leaves wine's own background processes behind, holding
# its output open: start them here, not under ctest, whose discovery would wait for them.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
# The desktop process (explorer.exe /desktop) starts with the first program that asks for the
# desktop (libgcrypt's gathering of randomness does) and inherits that program's output, which
# a test then finds held open after its child ended: start it here, with none of ours.
wine explorer </dev/null >/dev/null 2>&1 &
trap 'wineserver -k || true' EXIT
ctest --test-dir "$build" --output-on-failure -j1 --timeout 600 "$@"
if [ $# -eq 0 ]; then
  bash "$(dirname "$0")/check_package.sh" "$build"
fi
