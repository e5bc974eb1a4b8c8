#!/bin/sh
# The layout benchmark on hostile item lists against the Release build in build/.
# Usage: bench/layout_hostile_bench.sh [n=20000] [rounds=3]
exec "$(dirname "$0")/cpp_bench.sh" layout_hostile_bench "pdf core opc" "libqpdf freetype2 icu-uc icu-i18n libzip zlib" "$@"
