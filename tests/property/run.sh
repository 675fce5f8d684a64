#!/usr/bin/env bash
# Property run: for every seed, generate a problem, route it with that seed, and check the
# report. Every run must end within the time limit, exit 0 or fail with "Error: route failed!",
# and every solved subproblem must obey every rule.
#
#   run.sh BIN_DIR WORK_DIR TIME_LIMIT "SEEDS" [router-gen options...]
#
# ROUTER_OPTIONS, when set, is put before the problem file on router's command line (for the
# candidates of the quality mode: "--candidates 64").
set -u
if [ $# -lt 4 ]; then
  echo "usage: run.sh BIN_DIR WORK_DIR TIME_LIMIT \"SEEDS\" [router-gen options...]" >&2
  exit 2
fi
bin=$1
work=$2
limit=$3
seeds=$4
shift 4
mkdir -p "$work" || exit 2

runs=0
solved=0
route_failed=0
bad=0
for seed in $seeds; do
  runs=$((runs + 1))
  problem=$work/seed$seed.txt
  report=$work/seed$seed.out
  errors=$work/seed$seed.err
  if ! "$bin/router-gen" "$@" --seed "$seed" -o "$problem"; then
    echo "FAIL seed $seed: router-gen $* --seed $seed could not generate a problem"
    bad=$((bad + 1))
    continue
  fi
  # shellcheck disable=SC2086
  ROUTER_SEED=$seed timeout "$limit" "$bin/router" ${ROUTER_OPTIONS:-} "$problem" >"$report" 2>"$errors"
  status=$?
  reproduce="router-gen $* --seed $seed > p.txt; ROUTER_SEED=$seed router ${ROUTER_OPTIONS:+$ROUTER_OPTIONS }p.txt 2>&1 | router-check p.txt -"
  if [ $status -eq 124 ]; then
    echo "FAIL seed $seed: router did not finish within ${limit}s ($reproduce)"
    bad=$((bad + 1))
    continue
  fi
  # router-check answers 0 for a run that solved everything, 3 for one that failed (its report
  # then ends with the failure line of standard error) with every solved subproblem valid.
  checked=$report
  expected=0
  if [ $status -ne 0 ]; then
    if [ $status -ne 1 ] || [ "$(tail -n 1 "$errors")" != "Error: route failed!" ]; then
      echo "FAIL seed $seed: router exited with $status: $(tail -n 1 "$errors") ($reproduce)"
      bad=$((bad + 1))
      continue
    fi
    route_failed=$((route_failed + 1))
    checked=$work/seed$seed.failed
    { cat "$report"; echo "Error: route failed!"; } >"$checked"
    expected=3
  else
    solved=$((solved + 1))
  fi
  "$bin/router-check" "$problem" "$checked" >"$work/seed$seed.check" 2>&1
  check_status=$?
  if [ $check_status -ne $expected ]; then
    echo "FAIL seed $seed: router-check exited with $check_status, not $expected ($reproduce):"
    grep -v '^subproblem [0-9]*: nets \|^total: ' "$work/seed$seed.check" | head -n 20
    bad=$((bad + 1))
  fi
done
echo "$runs runs: $solved solved, $route_failed ended with a failed route, $bad broken"
[ $bad -eq 0 ]
