#!/bin/bash
# Deep verification of a tree of office folders as a Slurm job array, one task per
# office folder, then one summary of the organisation:
#   offices=$(find /srv/packages -mindepth 1 -maxdepth 1 -type d | wc -l)
#   job=$(sbatch --parsable --array=0-$((offices - 1))%200 verify-slurm.sh)
#   sbatch --dependency=afterany:$job --wrap \
#     'quillon-cli qc-merge --report-pdf /srv/results/qc.pdf /srv/results/*.jsonl > /srv/results/summary.json'
# TREE holds one folder per office, named by its five-digit code; RESULTS gets one
# JSON Lines record per office, written as packages are judged, so a task that is
# requeued or killed reads again only what it had not judged (--resume). The task
# takes the processors Slurm gives it (SLURM_CPUS_PER_TASK), and KEYS names the keys
# file, so that no node needs a data folder.
#SBATCH --job-name=quillon-verify
#SBATCH --cpus-per-task=4
#SBATCH --time=04:00:00
#SBATCH --requeue
#SBATCH --output=quillon-verify-%A_%a.out
set -euo pipefail
tree="${TREE:-/srv/packages}" results="${RESULTS:-/srv/results}"
mapfile -t offices < <(find "$tree" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
office="${offices[$SLURM_ARRAY_TASK_ID]:-}"
[[ -n "$office" ]] || exit 0
keys=()
[[ -n "${KEYS:-}" ]] && keys=(--keys "$KEYS")
mkdir -p "$results"
status=0
"${QUILLON_CLI:-quillon-cli}" verify "$tree/$office" --office "$office" --deep "${keys[@]}" \
  --output "$results/$office.jsonl" --resume || status=$?
# 1: packages failed, which the summary tells; only a run that could not be done fails the task.
((status == 0 || status == 1)) || exit "$status"
