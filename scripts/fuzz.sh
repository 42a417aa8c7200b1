#!/usr/bin/env bash
# scripts/fuzz.sh TARGET MINUTES: runs one fuzz target of tests/fuzz/ for that
# long. Its corpus is kept in build-sanitize/fuzz/corpus/TARGET and grows from
# run to run; the committed seeds and earlier findings in tests/fuzz/corpus/TARGET
# are replayed first. A finding is written to build-sanitize/fuzz/findings/TARGET/
# and ends the run with a failure. QUILLON_FUZZ_SECONDS, when set, stands for MINUTES;
# QUILLON_FUZZ_TIMEOUT (seconds, 10 by default) is the time one input may take.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLON_SANITIZE_DIR:-$root/build-sanitize}"
targets=(FuzzPage FuzzBookInfo FuzzEditInfo FuzzExchange FuzzPackage FuzzSettings)
if [[ $# -lt 1 || ( $# -lt 2 && -z "${QUILLON_FUZZ_SECONDS:-}" ) ]]; then
  echo "usage: scripts/fuzz.sh TARGET MINUTES   (targets: ${targets[*]})" >&2
  exit 2
fi
target="$1"
if [[ ! -f "$root/tests/fuzz/$target.cpp" ]]; then
  echo "no fuzz target $target (targets: ${targets[*]})" >&2
  exit 2
fi
seconds="${QUILLON_FUZZ_SECONDS:-$(($2 * 60))}"
"$root/scripts/build-sanitized.sh" "$target" >/dev/null
corpus="$build/fuzz/corpus/$target"
findings="$build/fuzz/findings/$target"
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
dict=()
[[ -f "$root/tests/fuzz/$target.dict" ]] && dict=(-dict="$root/tests/fuzz/$target.dict")
# Memory and time per input are bounded: a slow or greedy input is a finding too.
exec "$build/fuzz/$target" -max_total_time="$seconds" -timeout="${QUILLON_FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048 \
  -malloc_limit_mb=1024 -max_len=16384 -print_final_stats=1 "${dict[@]}" \
  -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/corpus/$target"
