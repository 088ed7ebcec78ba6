#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 600). FUZZ_TARGETS picks some of them (default "trm mqo assimp"). New crashing inputs land in fuzz/out/; keep them in fuzz/regressions_*/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDARUDU_BUILD_FUZZERS=ON -DDARUDU_BUILD_TESTS=OFF -DDARUDU_BUILD_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)" --target fuzz_trm fuzz_mqo fuzz_texture fuzz_assimp
mkdir -p fuzz/out
for target in ${FUZZ_TARGETS:-trm mqo texture assimp}; do
  work="fuzz/out/corpus_$target"
  mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  build-fuzz/fuzz_$target -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="fuzz/out/${target}-" "$work" "fuzz/corpus_$target"
done
