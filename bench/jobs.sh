#!/usr/bin/env bash
# The -j table: jobs.sh [build dir]
#
# One file of many large subproblems, written by router-gen with a fixed seed (SUBPROBLEMS,
# default 24, of 48 x 48, T = 100 and 12 nets), routed with ROUTER_SEED=1 by the specified run
# at -j 1, 2, 4, 8 and all cores, each with --keep-going so that every subproblem is tried. A
# Markdown table on standard output gives the wall time (the fastest of RUNS runs, default 3),
# the speed-up over -j 1, and whether standard output and error are the bytes of the -j 1 run.
# Exit status 2 if any differ.
set -euo pipefail
export LC_ALL=C
build=${1:-build}
router=$build/router
gen=$build/router-gen
runs=${RUNS:-3}
count=${SUBPROBLEMS:-24}
for tool in "$router" "$gen"; do
  [[ -x $tool ]] || { echo "jobs: '$tool' not found; build first (make build)" >&2; exit 1; }
done
cores=$(nproc 2>/dev/null || echo 1)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/jobs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

"$gen" --size 48x48 --time 100 --nets 12 --three-pin 0.25 --blocks 3-6 --subproblems "$count" \
  --seed 5 -o "$tmp/problem.txt"

jobs_list=(1 2 4 8)
[[ $cores -gt 8 ]] && jobs_list+=("$cores")
echo "| -j | wall (fastest of $runs) | speed-up | same bytes as -j 1 |"
echo "|---:|---:|---:|---|"
status=0
base=
for j in "${jobs_list[@]}"; do
  best=
  for ((r = 0; r < runs; r++)); do
    start=$EPOCHREALTIME
    ROUTER_SEED=1 "$router" --keep-going -j "$j" "$tmp/problem.txt" >"$tmp/out.$j" 2>"$tmp/err.$j" || true
    end=$EPOCHREALTIME
    wall=$(awk -v a="${start/./}" -v b="${end/./}" 'BEGIN { printf "%.3f", (b - a) / 1e6 }')
    if [[ -z $best ]] || awk -v w="$wall" -v b="$best" 'BEGIN { exit !(w < b) }'; then best=$wall; fi
  done
  [[ -n $base ]] || base=$best
  same=yes
  if ! cmp -s "$tmp/out.1" "$tmp/out.$j" || ! cmp -s "$tmp/err.1" "$tmp/err.$j"; then
    same=no
    status=2
  fi
  printf '| %d | %.2f s | %.2f x | %s |\n' "$j" "$best" "$(awk -v a="$base" -v b="$best" 'BEGIN { print a / b }')" "$same"
done
solved=$(grep -c '^\*\*\* Subproblem \[[0-9]*\] failed' "$tmp/out.1" || true)
echo
echo "$count subproblems, $solved failed; $(grep -c '' "$tmp/out.1") lines of output"
exit $status
