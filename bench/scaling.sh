#!/usr/bin/env bash
# Scaling table: scaling.sh [build dir]
#
# How the router's cost grows, on problems written by router-gen (fixed seeds) and routed in
# one process by <build dir>/bench/route_stats (ROUTER_SEED=1's draws, output dropped, the
# fastest of RUNS runs, default 3). Three series, each changing one thing:
#   array: 16 x 16 to 48 x 48, T = 40, 6 nets per subproblem;
#   T:     20 to 100 on 32 x 32 with 6 nets, the same pins for every T (only the time bound
#          changes);
#   nets:  2 to 24 on 32 x 32, T = 40, the first k nets of one 24-net subproblem each time.
# Every file holds SUBPROBLEMS (default 4) subproblems. Prints a Markdown table: seconds and
# search nodes per subproblem, and the factor each grows by from the row before. A subproblem
# that fails counts as well (its searches ran), and the solved column says how many routed.
set -euo pipefail
export LC_ALL=C
build=${1:-build}
gen=$build/router-gen
stats=$build/bench/route_stats
runs=${RUNS:-3}
count=${SUBPROBLEMS:-4}
for tool in "$gen" "$stats"; do
  [[ -x $tool ]] || { echo "scaling: '$tool' not found; build first (make build)" >&2; exit 1; }
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/scaling.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

previous_s=""
previous_nodes=""
row() {
  local series=$1 value=$2 file=$3 line
  echo "scaling: $series $value" >&2
  line=$("$stats" "$file" "$runs")
  read -r _ total _ solved _ seconds _ nodes <<<"$line"
  local per_ms per_nodes growth_s growth_nodes
  per_ms=$(awk -v s="$seconds" -v n="$total" 'BEGIN { printf "%.2f", s * 1000 / n }')
  per_nodes=$(awk -v m="$nodes" -v n="$total" 'BEGIN { printf "%.0f", m / n }')
  if [[ -n $previous_s ]]; then
    growth_s=$(awk -v a="$previous_s" -v b="$per_ms" 'BEGIN { printf "%.1f", (a > 0 ? b / a : 0) }')
    growth_nodes=$(awk -v a="$previous_nodes" -v b="$per_nodes" \
      'BEGIN { printf "%.1f", (a > 0 ? b / a : 0) }')
  else
    growth_s="—"
    growth_nodes="—"
  fi
  echo "| $series | $value | $solved / $total | $per_ms | $growth_s | $per_nodes | $growth_nodes |"
  previous_s=$per_ms
  previous_nodes=$per_nodes
}
reset_growth() {
  previous_s=""
  previous_nodes=""
}

echo "| series | value | solved | ms per subproblem | x previous | nodes per subproblem | x previous |"
echo "|---|---:|---:|---:|---:|---:|---:|"

for size in 16 24 32 40 48; do
  "$gen" --size "${size}x${size}" --time 40 --subproblems "$count" --nets 6 --three-pin 0.2 \
    --blocks 0-2 --waste 0 --seed 5 -o "$tmp/a$size.txt"
  row "array" "$size x $size" "$tmp/a$size.txt"
done

reset_growth
"$gen" --size 32x32 --time 20 --subproblems "$count" --nets 6 --three-pin 0.2 --blocks 0-2 \
  --waste 0 --seed 5 -o "$tmp/t.txt"
for horizon in 20 40 60 80 100; do
  sed "s/^TIMECONSTRAINT: .*/TIMECONSTRAINT: $horizon/" "$tmp/t.txt" >"$tmp/t$horizon.txt"
  row "T" "$horizon" "$tmp/t$horizon.txt"
done

reset_growth
"$gen" --size 32x32 --time 40 --subproblems "$count" --nets 24 --three-pin 0.2 --blocks 0-2 \
  --waste 0 --seed 5 -o "$tmp/n.txt"
for nets in 2 4 8 12 16 24; do
  # The first k nets of every subproblem: NUMNETS is rewritten and later nets are dropped.
  awk -v k="$nets" '
    $1 == "NUMNETS:" { print "NUMNETS: " k; seen = 0; inside = 1; next }
    $1 == "NET" { seen++ }
    $1 == "END" { inside = 0 }
    !(inside && seen > k) { print }' "$tmp/n.txt" >"$tmp/n$nets.txt"
  row "nets" "$nets" "$tmp/n$nets.txt"
done
