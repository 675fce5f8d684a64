#!/usr/bin/env bash
# The -j table: jobs.sh [build dir]
#
# Two files of many subproblems on 32 x 32, T = 60, written by router-gen with fixed seeds: 48
# subproblems of 6 nets, few of which rip up, and 24 of 10 nets, several of which rip up until
# their limit. Each is routed with ROUTER_SEED=1 by the default run at -j 1, 2, 4, 8 and all
# cores, with --keep-going so that every subproblem is tried. A subproblem's routing before its
# first rip-up draw runs in parallel; from that draw on it waits for the draws of the ones
# before it, so rip-ups run one after another. A Markdown table on standard output gives the
# wall time (the fastest of RUNS runs, default 3), the speed-up over -j 1, and whether standard
# output and error are the bytes of the -j 1 run. Exit status 2 if any differ.
set -euo pipefail
export LC_ALL=C
build=${1:-build}
router=$build/router
gen=$build/router-gen
runs=${RUNS:-3}
for tool in "$router" "$gen"; do
  [[ -x $tool ]] || { echo "jobs: '$tool' not found; build first (make build)" >&2; exit 1; }
done
cores=$(nproc 2>/dev/null || echo 1)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/jobs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# name|options
files=(
  "few rip-ups|--nets 6 --subproblems 48"
  "many rip-ups|--nets 10 --subproblems 24"
)
jobs_list=(1 2 4 8)
[[ $cores -gt 8 ]] && jobs_list+=("$cores")
echo "| file | -j | wall (fastest of $runs) | speed-up | same bytes as -j 1 |"
echo "|---|---:|---:|---:|---|"
status=0
notes=()
for entry in "${files[@]}"; do
  IFS='|' read -r name options <<<"$entry"
  problem=$tmp/problem.txt
  # shellcheck disable=SC2086
  "$gen" --size 32x32 --time 60 --three-pin 0.25 --blocks 2-4 --seed 5 $options -o "$problem"
  base=
  for j in "${jobs_list[@]}"; do
    best=
    for ((r = 0; r < runs; r++)); do
      start=$EPOCHREALTIME
      ROUTER_SEED=1 "$router" --keep-going -j "$j" "$problem" >"$tmp/out.$j" 2>"$tmp/err.$j" || true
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
    printf '| %s | %d | %.2f s | %.2f x | %s |\n' "$name" "$j" "$best" \
      "$(awk -v a="$base" -v b="$best" 'BEGIN { print a / b }')" "$same"
  done
  notes+=("$name ($options): $(grep -c '^\*\*\* Subproblem \[[0-9]*\] failed' "$tmp/out.1" || true) failed, $(grep -c '^\*\* ripup' "$tmp/out.1" || true) rip-ups")
done
echo
for note in "${notes[@]}"; do echo "- $note"; done
exit $status
