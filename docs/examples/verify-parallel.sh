#!/usr/bin/env bash
# Deep verification of a tree of office folders with GNU parallel, one job per
# office, then one summary of the organisation.
#   verify-parallel.sh TREE RESULTS [JOBS]
# TREE holds one folder per office, named by its five-digit code, with the office's
# packages. Each job keeps its record in RESULTS/<office>.jsonl as it goes, so a run
# that is stopped or killed is started again with the same command and reads only
# what it had not judged. RESULTS/summary.json and RESULTS/qc.pdf are the merged
# summary and QC report; RESULTS/jobs.log has each job's exit status (0 sound,
# 1 failed packages, 4 could not run). QUILLON_CLI names another quillon-cli;
# KEYS a keys file. JOBS defaults to one job per processor core.
set -euo pipefail
tree="$1" results="$2" jobs="${3:-100%}"
cli="${QUILLON_CLI:-quillon-cli}"
keys=()
[[ -n "${KEYS:-}" ]] && keys=(--keys "$KEYS")
mkdir -p "$results"
# Each job takes one core; parallel runs as many jobs as there are cores.
find "$tree" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort |
  parallel --will-cite --jobs "$jobs" --joblog "$results/jobs.log" \
    "$cli" verify "$tree/{}" --office {} --deep --threads 1 "${keys[@]}" \
    --output "$results/{}.jsonl" --resume '>' "$results/{}.log" || true
"$cli" qc-merge --report-pdf "$results/qc.pdf" "$results"/*.jsonl >"$results/summary.json"
