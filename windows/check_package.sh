#!/usr/bin/env bash
# Unpacks BUILD/zorrt-windows-x64.zip into a scratch folder and runs the demo's tour (keygen,
# encode, info, read, list, extract) with the zorrt.exe from there under wine, so the zip alone
# must hold every DLL it needs. Expects the wine prefix of windows/run_tests.sh.
#   windows/check_package.sh BUILD
set -euo pipefail
build=$(realpath "${1:?usage: check_package.sh BUILD}")
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all

work=$(mktemp -d "$build/package-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$build/zorrt-windows-x64.zip" -d "$work"
TOOL_RUNNER=wine bash "$here/../tools/demo.sh" "$work/zorrt-windows-x64/bin/zorrt.exe"
echo "windows package: the demo runs from the unpacked zip"
