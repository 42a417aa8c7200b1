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
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# run-clang-tidy of Debian 12 passes no --warnings-as-errors on: a warning in its
# output fails the run.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "${files[@]}" >"$log" 2>&1 || true
if grep -E "(warning|error):" "$log"; then
  echo "clang-tidy found the above" >&2
  exit 1
fi
