#!/usr/bin/env bash
# Configures (once) and builds the sanitizer build into build-sanitize/: clang with
# AddressSanitizer, UndefinedBehaviorSanitizer and the coverage libFuzzer needs, so
# the same folder runs the tests under the sanitizers and holds the fuzz targets.
# Arguments name the targets to build; none builds everything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLON_SANITIZE_DIR:-$root/build-sanitize}"
# shellcheck source=build-common.sh
source "$root/scripts/build-common.sh"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer"
  # Warnings are the plain build's business; clang's own set would only add noise here.
  cmake -S "$root" -B "$build" "${generator[@]}" "${launcher[@]}" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQUILLON_WERROR=OFF -DQUILLON_FUZZ=ON
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
