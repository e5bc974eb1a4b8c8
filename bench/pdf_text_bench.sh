#!/bin/sh
# The PDF text extraction benchmark against the Release build in build/.
# Usage: bench/pdf_text_bench.sh [pages=500] [rounds=3]
exec "$(dirname "$0")/cpp_bench.sh" pdf_text_bench "pdf core opc" "libqpdf freetype2 icu-uc icu-i18n libzip zlib" "$@"
