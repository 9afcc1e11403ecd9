#!/bin/sh
# Fails when libzorrt exports any function besides the seven of zorrt.h.
set -eu
library=$1
expected='set_zorrt_error_handler(boost::function1<int, char const*> const&)
set_zorrt_output_handler(boost::function1<int, char const*> const&)
zorrtExtractZor(char const*)
zorrtExtractZor(char const*, char const*)
zorrtExtractZor(std::istream*, char const*)
zorrtPrintQolFileInfo(char const*)
zorrtReadQolFile(char const*, ZorContext&, ZorByteArray&, int)'
actual=$(nm -D --defined-only -C "$library" | awk '$2 ~ /^[TtWwiu]$/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' | sort)
if [ "$actual" != "$(printf '%s\n' "$expected" | sort)" ]; then
    echo "exported functions differ from the interface:"
    printf '%s\n' "$actual"
    exit 1
fi
echo "exports: the seven functions of zorrt.h"
