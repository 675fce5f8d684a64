#!/usr/bin/env bash
# Runs one end-to-end case: run_case.sh <router> <case dir>
#
# A case directory holds
#   args    one line: the arguments given to router, split on blanks (may be empty)
#   stdout  the expected standard output
#   stderr  the expected standard error
#   status  the expected exit status, as a number
#   env     optional: lines VAR=value exported before the run (blank lines and lines starting
#           with '#' are skipped); ROUTER_SEED is 1 unless this file sets it
# router runs with the case directory as its working directory. All three results are compared
# byte for byte; whatever differs is shown as a unified diff and the script exits 1.
#
# E2E_UPDATE=1 writes the actual results into the case instead of comparing (review the change
# before committing it). E2E_TIMEOUT (seconds, default 300) bounds one run.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 <router> <case dir>" >&2
  exit 2
fi

router=$1
case_dir=$2
[[ $router == /* ]] || router="$PWD/$router"
if [[ ! -x $router ]]; then
  echo "run_case: router binary '$router' is not executable" >&2
  exit 2
fi
if [[ ! -f $case_dir/args ]]; then
  echo "run_case: '$case_dir' has no args file" >&2
  exit 2
fi
case_dir=$(cd "$case_dir" && pwd)

args=()
if [[ -s $case_dir/args ]]; then
  # read fails on a last line without a newline, yet fills the array all the same.
  read -r -a args <"$case_dir/args" || true
fi

export LC_ALL=C
export ROUTER_SEED=1
if [[ -f $case_dir/env ]]; then
  while IFS= read -r line || [[ -n $line ]]; do
    line=${line%$'\r'}
    [[ -z $line || $line == \#* ]] && continue
    if [[ $line != *=* || ! ${line%%=*} =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]]; then
      echo "run_case: $case_dir/env: not a VAR=value line: $line" >&2
      exit 2
    fi
    export "${line%%=*}=${line#*=}"
  done <"$case_dir/env"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
(cd "$case_dir" && timeout "${E2E_TIMEOUT:-300}" "$router" "${args[@]}") \
  >"$work/stdout" 2>"$work/stderr" || status=$?
echo "$status" >"$work/status"
if [[ $status -eq 124 ]]; then
  echo "run_case: router did not finish within ${E2E_TIMEOUT:-300} s" >&2
fi

if [[ ${E2E_UPDATE:-0} == 1 ]]; then
  cp "$work/stdout" "$work/stderr" "$work/status" "$case_dir/"
  echo "run_case: updated $case_dir"
  exit 0
fi

failed=0
for part in stdout stderr; do
  if [[ ! -f $case_dir/$part ]]; then
    echo "run_case: $case_dir has no expected $part file" >&2
    failed=1
  elif ! cmp -s "$case_dir/$part" "$work/$part"; then
    diff -u --label "expected $part" --label "actual $part" "$case_dir/$part" "$work/$part" || true
    failed=1
  fi
done
if [[ ! -f $case_dir/status ]]; then
  echo "run_case: $case_dir has no expected status file" >&2
  failed=1
else
  expected_status=$(tr -d ' \t\r\n' <"$case_dir/status")
  if [[ $expected_status != "$status" ]]; then
    echo "--- expected status: $expected_status"
    echo "+++ actual status: $status"
    failed=1
  fi
fi
exit "$failed"
