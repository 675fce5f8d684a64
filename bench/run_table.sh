#!/usr/bin/env bash
# End-to-end benchmark table: run_table.sh [build dir] [problem file...]
#
# Runs <build dir>/router (default build/) over every bench/files/*.txt, or over the files given,
# RUNS times each (default 3) with ROUTER_SEED fixed (default 1), and prints a Markdown table on
# standard output: subproblems solved, median wall time, time per subproblem, peak resident
# memory, exit status and a hash of standard output. Progress goes to standard error.
#
# A run longer than BOUND seconds (default 120) is stopped and reported as a timeout; the file is
# then not run again. Peak memory comes from GNU time (/usr/bin/time, Debian package "time"); the
# column reads "n/a" without it.
#
# Exit status: 0 when the table is complete (a route failure or a timeout is a result, not an
# error), 1 when the router or the files are missing, 2 when a run crashed or ended with an
# unexpected status (the table is still printed).
set -uo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift $(($# > 0 ? 1 : 0))
router=$build/router
runs=${RUNS:-3}
bound=${BOUND:-120}
seed=${ROUTER_SEED:-1}

fail() {
  echo "run_table: $*" >&2
  exit 1
}

[[ -x $router ]] || fail "'$router' not found; build first (make build)"
[[ $runs =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a whole number from 1, got '$runs'"
[[ $bound =~ ^[1-9][0-9]*$ ]] || fail "BOUND must be a whole number of seconds, got '$bound'"
[[ $seed =~ ^[0-9]+$ ]] || fail "ROUTER_SEED must be a decimal number, got '$seed'"
[[ $router == /* ]] || router="$PWD/$router"

if [[ $# -gt 0 ]]; then
  files=("$@")
else
  shopt -s nullglob
  files=("$here"/files/*.txt)
  shopt -u nullglob
fi
[[ ${#files[@]} -gt 0 ]] || fail "no problem files in $here/files (see bench/make_files.sh)"
for f in "${files[@]}"; do
  [[ -r $f ]] || fail "cannot read problem file '$f'"
done

gnu_time=/usr/bin/time
if ! [[ -x $gnu_time ]] || ! "$gnu_time" -f %M -o /dev/null true 2>/dev/null; then
  gnu_time=""
  echo "run_table: GNU time not found (Debian package 'time'); peak memory is not measured" >&2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/run_table.XXXXXX") || fail "cannot create a scratch directory"
trap 'rm -rf "$tmp"' EXIT

# One run of router on $1; sets run_us, run_rc and run_kb (empty without GNU time). Standard
# output and error are left in $tmp/out and $tmp/err.
run_once() {
  local start end
  : >"$tmp/rss"
  # Microseconds, read without forking so that the figure holds little besides the run.
  start=$EPOCHREALTIME
  if [[ -n $gnu_time ]]; then
    ROUTER_SEED=$seed "$gnu_time" -f %M -o "$tmp/rss" \
      timeout -k 5 "$bound" "$router" "$@" >"$tmp/out" 2>"$tmp/err"
  else
    ROUTER_SEED=$seed timeout -k 5 "$bound" "$router" "$@" >"$tmp/out" 2>"$tmp/err"
  fi
  run_rc=$?
  end=$EPOCHREALTIME
  run_us=$((10#${end/./} - 10#${start/./}))
  run_kb=""
  # GNU time writes a "Command exited with non-zero status" line before the figure.
  if [[ -s $tmp/rss ]]; then run_kb=$(tail -n 1 "$tmp/rss"); fi
  [[ $run_kb =~ ^[0-9]+$ ]] || run_kb=""
}

# Median of the numbers given (the lower middle one for an even count).
median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# Microseconds as seconds with three decimals.
seconds() {
  awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'
}

header_value() {
  awk -v key="$1" '$1 == key { print $2 (NF > 2 ? "x" $3 : ""); exit }' "$2"
}

# Launch cost: router with no arguments prints its usage and stops at once.
overheads=()
run_once
for _ in 1 2 3 4 5; do
  run_once
  overheads+=("$run_us")
done
overhead_us=$(median "${overheads[@]}")

model=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
mem_kb=$(awk '$1 == "MemTotal:" { print $2 }' /proc/meminfo 2>/dev/null)
# The commit of the sources the router was built from, which need not be this checkout.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)
source_dir=${source_dir:-$here/..}
if commit=$(git -C "$source_dir" rev-parse --short HEAD 2>/dev/null); then
  if [[ -n $(git -C "$source_dir" status --porcelain --untracked-files=no -- src 2>/dev/null) ]]
  then
    commit="$commit with uncommitted changes in src/"
  fi
else
  commit="unknown (sources in $source_dir are not a git checkout)"
fi

echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); commit $commit; router $build/router"
echo "- Machine: $(nproc) CPUs, ${model:-unknown CPU}, $((${mem_kb:-0} / 1024)) MB memory;" \
  "load average at start $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "- Each file: $runs runs with ROUTER_SEED=$seed, bound $bound s per run; launch cost" \
  "(router without arguments, included in every wall time) $(seconds "$overhead_us") s"
echo
echo "| file | array | T | nets | solved / total | wall s (median) | ms per subproblem |" \
  "peak RSS MB | exit | stdout sha256 |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---|---|"

unexpected=0
index=0
for file in "${files[@]}"; do
  index=$((index + 1))
  name=$(basename "$file" .txt)
  total=$(header_value NUMSUBPROBLEMS: "$file")
  array=$(header_value ARRAY: "$file")
  horizon=$(header_value TIMECONSTRAINT: "$file")
  total=${total:-?}
  array=${array:-?}
  horizon=${horizon:-?}
  nets=$(awk '$1 == "NUMNETS:" { n += $2 } END { print n + 0 }' "$file")
  times=()
  max_kb=""
  hashes=""
  timed_out=0
  for ((r = 1; r <= runs; r++)); do
    echo "run_table: [$index/${#files[@]}] $name run $r/$runs" >&2
    run_once "$file"
    times+=("$run_us")
    if [[ -n $run_kb ]] && [[ -z $max_kb || $run_kb -gt $max_kb ]]; then max_kb=$run_kb; fi
    hash=$(sha256sum <"$tmp/out" | cut -c 1-12)
    [[ " $hashes " == *" $hash "* ]] || hashes="${hashes:+$hashes }$hash"
    # 137: still running after the TERM, killed 5 s later.
    if [[ $run_rc -eq 124 ]] || [[ $run_rc -eq 137 && $run_us -ge $((bound * 1000000)) ]]; then
      timed_out=1
      break
    fi
  done
  # The last run stands for the file: with a fixed seed every run routes the same way.
  solved=$(grep -c '^\*\*\* Subproblem \[[0-9]*\] solved! \*\*\*$' "$tmp/out")
  last_err=$(tail -n 1 "$tmp/err" | tr -d '\r' | tr '|' '/' | cut -c 1-60)
  attempted=$solved
  if [[ $timed_out -eq 1 ]]; then
    status="timeout"
    wall=">$bound"
    per="—"
  else
    wall_us=$(median "${times[@]}")
    wall=$(seconds "$wall_us")
    case $run_rc in
      0) status="0" ;;
      1)
        if [[ $last_err == "Error: route failed!" ]]; then
          status="1, route failed"
          attempted=$((solved + 1))
        else
          status="1: $last_err"
          unexpected=1
        fi
        ;;
      *)
        status="$run_rc${last_err:+: $last_err}"
        unexpected=1
        ;;
    esac
    if [[ $attempted -gt 0 ]]; then
      per=$(awk -v us="$wall_us" -v launch="$overhead_us" -v n="$attempted" \
        'BEGIN { us -= launch; if (us < 0) us = 0; printf "%.2f", us / n / 1000 }')
    else
      per="—"
    fi
  fi
  if [[ -n $max_kb ]]; then
    rss=$(awk -v kb="$max_kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  else
    rss="n/a"
  fi
  [[ $hashes == *" "* ]] && hashes="differs between runs: $hashes" && unexpected=1
  echo "| $name | $array | $horizon | $nets | $solved / $total | $wall | $per | $rss |" \
    "$status | $hashes |"
done

echo
echo "ms per subproblem: the median wall time less the launch cost, divided by the subproblems" \
  "the run worked on (those solved, and the one whose failure ended the run). Peak RSS: the" \
  "largest of the runs. stdout sha256: first 12 hex digits, the same for every run."
if [[ $unexpected -ne 0 ]]; then
  echo "run_table: some runs crashed, ended unexpectedly or gave different outputs" >&2
  exit 2
fi
exit 0
