#!/usr/bin/env bash
# Runs router on every worst-case file here and prints, per file: wall time, peak memory, exit
# status, rip-ups, the searches that gave up and why, and the last line on standard error.
#   fuzz/worst/measure.sh [router binary]   (default build/router)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
router=${1:-$here/../../build/router}
if [[ ! -x $router ]]; then
  echo "measure: no router at $router (build it, or pass its path)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ROUTER_SEED=${ROUTER_SEED:-1}
printf '%-22s %9s %9s %6s %7s %s\n' case seconds peak_MiB status ripups "searches given up / last stderr line"
for file in "$here"/*.txt; do
  name=$(basename "$file" .txt)
  status=0
  /usr/bin/time -v -o "$work/time" "$router" "$file" >"$work/out" 2>"$work/err" || status=$?
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, a, ":"); s = 0;
                 for (i = 1; i <= n; i++) s = s * 60 + a[i]; print s}' "$work/time")
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/time")
  ripups=$(grep -c '^\*\* ripup net \[' "$work/out" || true)
  reasons=$(grep -E '^(heap size exceed|Too much conflict|Give up)' "$work/err" |
            sed -E 's/\[[0-9]+\]/[k]/; s/=[0-9]+/=n/g' | sort | uniq -c |
            awk '{c = $1; $1 = ""; printf "%s%d x%s", sep, c, $0; sep = "; "}')
  printf '%-22s %9s %9s %6s %7s %s | %s\n' "$name" "$seconds" "$peak" "$status" "$ripups" \
    "${reasons:-none}" "$(tail -n 1 "$work/err")"
done
