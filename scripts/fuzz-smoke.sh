#!/usr/bin/env bash
# Runs every fuzz target briefly (QUILLON_FUZZ_SECONDS, 20 s by default, each),
# after replaying its committed corpus; the first finding fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QUILLON_FUZZ_SECONDS="${QUILLON_FUZZ_SECONDS:-20}"
for source in "$root"/tests/fuzz/Fuzz*.cpp; do
  target="$(basename "$source" .cpp)"
  [[ "$target" == FuzzSupport ]] && continue
  log="$(mktemp)"
  if "$root/scripts/fuzz.sh" "$target" >"$log" 2>&1; then
    echo "$target: $(grep -E '^#[0-9]+' "$log" | tail -1)"
    rm -f "$log"
  else
    cat "$log" >&2
    rm -f "$log"
    echo "$target: finding, see above" >&2
    exit 1
  fi
done
