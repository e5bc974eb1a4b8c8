#!/bin/sh
# The IR writers benchmark against the Release build in build/.
exec "$(dirname "$0")/cpp_bench.sh" ir_writers_bench "core opc" "icu-uc icu-i18n libzip zlib" "$@"
