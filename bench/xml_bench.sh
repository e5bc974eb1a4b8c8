#!/bin/sh
# The XML tokenizer benchmark against the Release build in build/.
# Usage: bench/xml_bench.sh [megabytes=60] [rounds=5]
exec "$(dirname "$0")/cpp_bench.sh" xml_bench "opc" "libzip zlib" "$@"
