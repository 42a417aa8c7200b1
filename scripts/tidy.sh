#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the programs' own sources (their
# headers through its header filter), on the compile commands of build/; any warning
# fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLON_BUILD_DIR:-$root/build}"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "no $build/compile_commands.json: build first (scripts/build.sh)" >&2
  exit 1
fi
mapfile -t files < <(cd "$root" && git ls-files 'src/*.cpp' 'app/*.cpp' | sed "s|^|$root/|")
run-clang-tidy -p "$build" -j "$(nproc)" -quiet -warnings-as-errors='*' "${files[@]}"
