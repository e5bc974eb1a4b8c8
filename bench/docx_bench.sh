#!/bin/sh
# The DOCX stage benchmark against the Release build in build/.
# Usage: bench/docx_bench.sh [paragraphs=500000] [rounds=5]
exec "$(dirname "$0")/cpp_bench.sh" docx_bench "docx core opc" "libzip zlib icu-uc icu-i18n" "$@"
