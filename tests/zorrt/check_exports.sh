#!/bin/sh
# Fails when libzorrt exports any function besides the seven of zorrt.h.
#   check_exports.sh LIBRARY [LISTER]   LISTER: nm for an ELF library, objdump for a DLL
set -eu
library=$1
lister=${2:-nm}
expected='set_zorrt_error_handler(boost::function1<int, char const*> const&)
set_zorrt_output_handler(boost::function1<int, char const*> const&)
zorrtExtractZor(char const*)
zorrtExtractZor(char const*, char const*)
zorrtExtractZor(std::istream*, char const*)
zorrtPrintQolFileInfo(char const*)
zorrtReadQolFile(char const*, ZorContext&, ZorByteArray&, int)'
case $(basename "$lister") in
*objdump)
    # A DLL exports what its name table lists, data as well as functions: every name counts.
    # mingw spells std::istream out in the mangled name.
    actual=$("$lister" -p "$library" |
        awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
             table && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF; next }
             table { table = 0 }' | c++filt |
        sed 's/std::basic_istream<char, std::char_traits<char> >/std::istream/g' | sort) ;;
*)
    actual=$("$lister" -D --defined-only -C "$library" |
        awk '$2 ~ /^[TtWwiu]$/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' | sort) ;;
esac
if [ "$actual" != "$(printf '%s\n' "$expected" | sort)" ]; then
    echo "exported functions differ from the interface:"
    printf '%s\n' "$actual"
    exit 1
fi
echo "exports: the seven functions of zorrt.h"
