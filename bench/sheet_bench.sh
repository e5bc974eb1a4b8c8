#!/bin/sh
# Stages of a workbook conversion against the Release build in build/.
# Usage: bench/sheet_bench.sh [workbook] [rounds=5]
exec "$(dirname "$0")/cpp_bench.sh" sheet_bench "xlsx csv core opc" "libzip zlib icu-uc" "$@"
