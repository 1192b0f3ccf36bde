#!/usr/bin/env bash
# `make bench`: the random round trip of orvpack diff and build at many more
# seeds than `make test` runs (ORVANE_ROUNDTRIP_SEEDS, default 60): random
# chains of two or three game versions, each patched from every older
# version with the patcher's own reader and delta code, byte for byte.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ROOT"
cmake -S . -B build/test -DORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/test -j2 --target native_tests orvpack >/dev/null
seeds=${ORVANE_ROUNDTRIP_SEEDS:-60}
start=$SECONDS
ORVANE_ROUNDTRIP_SEEDS=$seeds build/test/native_tests --gtest_filter='OrvpackRoundTrip.*' --gtest_brief=1 |
  grep -E '^round trip:|FAILED|Failure' || true
echo "round trip bench: $seeds seeds in $((SECONDS - start)) s"
