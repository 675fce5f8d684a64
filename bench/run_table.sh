#!/usr/bin/env bash
# End-to-end benchmark table: run_table.sh [build dir] [problem file...]
#
# Runs <build dir>/router (default build/) over every bench/files/*.txt, or over the files given,
# RUNS times each (default 3) with ROUTER_SEED fixed (default 1), and prints a Markdown table on
# standard output: subproblems solved, median wall time, time per subproblem, peak resident
# memory, exit status and a hash of standard output. Progress goes to standard error.
#
# With BASELINE=<router> (make bench sets it to the build of bench/baseline.sh) every run of the
# router is paired with a run of the baseline on the same file, one after the other, and the
# table adds both CPU times (user + system, GNU time), their ratio, the baseline's peak memory and
# whether both printed the same bytes. The launch cost is measured per file: the router reading
# the file's header with no subproblem (process start, reading, the router's tables); the time
# per subproblem is what remains of the wall time, and with <build dir>/bench/route_stats the
# router's own cost per subproblem in one process (no launch, no output) is shown too.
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

# One run of $1 (a router) on the rest; sets run_us, run_rc, run_cpu (user + system seconds,
# empty without GNU time) and run_kb. Standard output and error are left in $tmp/out and $tmp/err.
run_once() {
  local binary=$1 start end
  shift
  : >"$tmp/rss"
  # Microseconds, read without forking so that the figure holds little besides the run.
  start=$EPOCHREALTIME
  if [[ -n $gnu_time ]]; then
    ROUTER_SEED=$seed "$gnu_time" -f '%U %S %M' -o "$tmp/rss" \
      timeout -k 5 "$bound" "$binary" "$@" >"$tmp/out" 2>"$tmp/err"
  else
    ROUTER_SEED=$seed timeout -k 5 "$bound" "$binary" "$@" >"$tmp/out" 2>"$tmp/err"
  fi
  run_rc=$?
  end=$EPOCHREALTIME
  run_us=$((10#${end/./} - 10#${start/./}))
  run_kb=""
  run_cpu=""
  # GNU time writes a "Command exited with non-zero status" line before the figures.
  if [[ -s $tmp/rss ]]; then
    read -r user sys kb < <(tail -n 1 "$tmp/rss")
    if [[ $kb =~ ^[0-9]+$ ]]; then
      run_kb=$kb
      run_cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    fi
  fi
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

# The file's header with no subproblem: what a run costs before it solves anything.
launch_us() {
  local file=$1 times=()
  awk '{ print } $1 == "WAT:" { print "NUMSUBPROBLEMS: 0"; exit }' "$file" >"$tmp/launch.txt"
  for _ in 1 2 3 4 5; do
    run_once "$router" "$tmp/launch.txt"
    times+=("$run_us")
  done
  median "${times[@]}"
}

stats=$build/bench/route_stats
[[ -x $stats ]] || stats=""
baseline=${BASELINE:-}
if [[ -n $baseline ]]; then
  [[ -x $baseline ]] || fail "baseline router '$baseline' not found"
  [[ $baseline == /* ]] || baseline="$PWD/$baseline"
fi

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
echo "- Each file: $runs runs with ROUTER_SEED=$seed, bound $bound s per run${baseline:+, each
  paired with a run of the baseline $baseline}"
echo
if [[ -n $baseline ]]; then
  echo "| file | array | T | nets | solved / total | exit | baseline CPU s | CPU s | CPU ratio |" \
    "baseline RSS MB | peak RSS MB | wall s (median) | launch ms | ms per subproblem |" \
    "in-process ms per subproblem | same output | stdout sha256 |"
  echo "|---|---|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"
else
  echo "| file | array | T | nets | solved / total | exit | CPU s | peak RSS MB | wall s (median) |" \
    "launch ms | ms per subproblem | in-process ms per subproblem | stdout sha256 |"
  echo "|---|---|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---|"
fi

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
  launch=$(launch_us "$file")
  times=()
  cpus=()
  base_cpus=()
  max_kb=""
  base_kb=""
  hashes=""
  base_hashes=""
  timed_out=0
  for ((r = 1; r <= runs; r++)); do
    echo "run_table: [$index/${#files[@]}] $name run $r/$runs" >&2
    if [[ -n $baseline ]]; then
      run_once "$baseline" "$file"
      [[ -n $run_cpu ]] && base_cpus+=("$run_cpu")
      if [[ -n $run_kb ]] && [[ -z $base_kb || $run_kb -gt $base_kb ]]; then base_kb=$run_kb; fi
      hash=$(sha256sum <"$tmp/out" | cut -c 1-12)
      [[ " $base_hashes " == *" $hash "* ]] || base_hashes="${base_hashes:+$base_hashes }$hash"
    fi
    run_once "$router" "$file"
    times+=("$run_us")
    [[ -n $run_cpu ]] && cpus+=("$run_cpu")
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
  in_process="—"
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
      per=$(awk -v us="$wall_us" -v launch="$launch" -v n="$attempted" \
        'BEGIN { us -= launch; if (us < 0) us = 0; printf "%.2f", us / n / 1000 }')
    else
      per="—"
    fi
    # route_stats solves every subproblem; only a run that solved them all compares.
    if [[ -n $stats && $run_rc -eq 0 && $solved -gt 0 ]]; then
      in_process=$("$stats" "$file" "$runs" |
        awk -v n="$solved" '{ printf "%.2f", $6 * 1000 / n }')
    fi
  fi
  mb() { if [[ -n $1 ]]; then awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; else echo "n/a"; fi; }
  cpu=$( ((${#cpus[@]} > 0)) && median "${cpus[@]}" || echo "n/a")
  launch_ms=$(awk -v us="$launch" 'BEGIN { printf "%.1f", us / 1000 }')
  [[ $hashes == *" "* ]] && hashes="differs between runs: $hashes" && unexpected=1
  if [[ -n $baseline ]]; then
    base_cpu=$( ((${#base_cpus[@]} > 0)) && median "${base_cpus[@]}" || echo "n/a")
    ratio=$(awk -v a="$base_cpu" -v b="$cpu" \
      'BEGIN { if (a == "n/a" || b == "n/a" || b + 0 == 0) print "—"; else printf "%.1f", a / b }')
    same="yes"
    if [[ $base_hashes != "$hashes" ]]; then
      same="no: $base_hashes"
    fi
    echo "| $name | $array | $horizon | $nets | $solved / $total | $status | $base_cpu | $cpu |" \
      "$ratio | $(mb "$base_kb") | $(mb "$max_kb") | $wall | $launch_ms | $per | $in_process |" \
      "$same | $hashes |"
  else
    echo "| $name | $array | $horizon | $nets | $solved / $total | $status | $cpu | $(mb "$max_kb") |" \
      "$wall | $launch_ms | $per | $in_process | $hashes |"
  fi
done

echo
echo "CPU s: user + system time, median of the runs (GNU time, 10 ms steps). Launch ms: the router" \
  "on the file's header without subproblems (start, reading, tables), median of five. ms per" \
  "subproblem: the median wall time less the launch, divided by the subproblems the run worked on" \
  "(those solved, and the one whose failure ended the run). In-process: route_stats, the fastest" \
  "of the runs, without launch and output. Peak RSS: the largest of the runs. stdout sha256:" \
  "first 12 hex digits, the same for every run."
if [[ $unexpected -ne 0 ]]; then
  echo "run_table: some runs crashed, ended unexpectedly or gave different outputs" >&2
  exit 2
fi
exit 0
