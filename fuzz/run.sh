#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while.
#
#   fuzz/run.sh [SECONDS]   each target for SECONDS (default 180)
#   fuzz/run.sh --ci        each target for 60 s, and a quiet success when clang is missing
#
# Environment:
#   FUZZ_OUT    work directory (default fuzz/out): build/, corpus/<target>/, logs/
#   FUZZ_JOBS   parallel workers per target (default 1; more use libFuzzer's fork mode)
#   FUZZ_KNOWN  findings to step over while they await a mend, comma-separated (default: the
#               tags listed in fuzz/known_findings)
#   FUZZ_TARGETS  targets to run (default "reader_fuzz route_fuzz report_fuzz")
# Each run starts from the checked-in seeds (fuzz/corpus/<target>/) plus what earlier runs
# in FUZZ_OUT found. A crashing input is kept in fuzz/artifacts/<target>/ and the script ends
# with status 1; 0 means no finding.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
seconds=180
ci=0
case "${1:-}" in
  --ci) ci=1; seconds=60 ;;
  "") ;;
  *[!0-9]*) echo "usage: $0 [SECONDS | --ci]" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  if [[ $ci == 1 ]]; then
    echo "fuzz: clang not found, fuzzing skipped"
    exit 0
  fi
  echo "fuzz: clang and clang++ are needed (libFuzzer)" >&2
  exit 2
fi

out=${FUZZ_OUT:-$here/out}
if [[ -z ${FUZZ_KNOWN+set} ]]; then
  FUZZ_KNOWN=$(grep -v -e '^#' -e '^[[:space:]]*$' "$here/known_findings" | paste -s -d, - || true)
fi
export FUZZ_KNOWN
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-"reader_fuzz route_fuzz report_fuzz"}
mkdir -p "$out/logs"

CC=clang CXX=clang++ cmake -S "$here" -B "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$out/build" -j "$(nproc 2>/dev/null || echo 2)" --target $targets >/dev/null

status=0
for target in $targets; do
  seeds=()
  [[ -d $here/corpus/${target%_fuzz} ]] && seeds=("$here/corpus/${target%_fuzz}")
  corpus=$out/corpus/$target
  artifacts=$here/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
        -artifact_prefix="$artifacts/")
  [[ $target == reader_fuzz ]] && args+=(-dict="$here/reader.dict")
  # Every target runs with leak detection on: nothing leaves a run but through its return.
  if [[ $jobs -gt 1 ]]; then
    args+=(-fork="$jobs")
  else
    args+=(-close_fd_mask=3)
  fi
  log=$out/logs/$target.log
  echo "fuzz: $target for ${seconds}s ($jobs worker(s)), known findings: ${FUZZ_KNOWN:-none}, log $log"
  if "$out/build/$target" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    # The last progress line: executions, coverage (cov) and features (ft) reached.
    grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true
  else
    echo "fuzz: $target found a problem; the input is in $artifacts:" >&2
    grep -E 'fuzz finding|ERROR|SUMMARY|Test unit written' "$log" | head -n 10 >&2 || true
    status=1
  fi
done
exit $status
