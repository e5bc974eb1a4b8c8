#!/bin/sh
# The PPTX reader benchmark against the Release build in build/.
# Entry reads are counted by wrapping ZipArchive::read at link time.
# Usage: bench/pptx_bench.sh [slides=1000] [rounds=5]
BENCH_LDFLAGS=-Wl,--wrap=_ZNK8tarnwick3opc10ZipArchive4readB5cxx11Em exec "$(dirname "$0")/cpp_bench.sh" pptx_bench "pptx core opc" "libzip zlib icu-uc icu-i18n" "$@"
