#!/usr/bin/env bash
# floor.sh [build dir] [runs]: the process floor, the CPU time (user + system) of one run of
# <build dir>/router (default build/) on a file with no subproblem: process start, reading the
# header, the router's tables, exit. With BASELINE=<router> the baseline is measured the same way
# right after, and /bin/true as the cost of starting any process. Each figure is the mean over
# [runs] runs (default 300) taken by hyperfine without a shell (Debian package "hyperfine"), or,
# without it, the shell's accounting of a loop of runs. Prints one Markdown table.
set -uo pipefail
export LC_ALL=C
build=${1:-build}
runs=${2:-300}
router=$build/router
[[ -x $router ]] || { echo "floor: '$router' not found; build first (make build)" >&2; exit 1; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "floor: runs must be a whole number, got '$runs'" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/floor.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
printf 'ARRAY: 16 16\nTIME: 100\nTIMECONSTRAINT: 20\nWAT: 15 0\nNUMSUBPROBLEMS: 0\n' >"$tmp/empty.txt"

# Prints "cpu_ms wall_ms" for one command line.
measure() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup 20 --runs "$runs" --export-json "$tmp/h.json" "$*" >/dev/null 2>&1 || return 1
    python3 - "$tmp/h.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print("%.2f %.2f" % ((r["user"] + r["system"]) * 1000, r["mean"] * 1000))
PY
    return
  fi
  # Children's user + system seconds so far, from the shell's own accounting: times must run in
  # this shell (a command substitution's children are its own), so the figure goes to a file.
  spent() {
    times >"$tmp/times"
    awk 'END { t = 0
      for (k = 1; k <= 2; k++) { split($k, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
      printf "%.6f\n", t }' "$tmp/times" >>"$tmp/spent"
  }
  : >"$tmp/spent"
  spent
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done
  spent
  awk -v n="$runs" '{ v[NR] = $1 } END { printf "%.2f n/a\n", (v[2] - v[1]) * 1000 / n }' "$tmp/spent"
}

echo "| router | CPU ms per run | wall ms per run |"
echo "|---|---:|---:|"
for r in "$router" ${BASELINE:+"$BASELINE"} /bin/true; do
  read -r cpu wall < <(measure "$r" "$tmp/empty.txt") || { echo "floor: cannot time $r" >&2; exit 1; }
  echo "| $r | $cpu | $wall |"
done
echo
echo "The router on a file with no subproblem, mean of $runs runs; CPU = user + system. /bin/true"
echo "(given the same file) is the cost of starting any process here."
