#!/bin/sh
# The PDF load/scan benchmark against the Release build in build/.
# Usage: bench/pdf_load_bench.sh [pages=10000] [rounds=3]
exec "$(dirname "$0")/cpp_bench.sh" pdf_load_bench "pdf core opc" "libqpdf freetype2 icu-uc icu-i18n libzip zlib" "$@"
