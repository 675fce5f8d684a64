#!/usr/bin/env bash
# Byte identity of whole runs: each run routes a problem with a fixed ROUTER_SEED, and the
# digests of standard output and standard error and the exit status must equal those recorded
# in the set's expected.txt. Speed work and restructuring must leave them unchanged.
#   check.sh <router> [SET] [--record]
# SET is a directory beside this script (default: this directory). Its runs are listed in
# SET/runs, one "file seed [arguments after the file]" per line; without that file every
# c<k>-<seed>.txt of SET is one run with the seed taken from its name. Runs go in parallel.
# --record rewrites expected.txt (review the reason first). ROUTER_EXTRA_ARGS, when set, is
# put before the file name of every run (to show that an option leaves the output unchanged).
set -u
router=$1
here=$(cd "$(dirname "$0")" && pwd)
set_dir=$here
record=0
for arg in "${@:2}"; do
  case $arg in
    --record) record=1 ;;
    *) set_dir=$here/$arg ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=$work/runs
if [ -f "$set_dir/runs" ]; then
  grep -v '^#' "$set_dir/runs" | grep -v '^ *$' >"$runs"
else
  for problem in "$set_dir"/c*.txt; do
    name=$(basename "$problem")
    seed=${name#*-}
    echo "$name ${seed%.txt}" >>"$runs"
  done
fi

# One run: prints "<file> <seed> [args] <status> <stdout-sha256> <stderr-sha256>".
run_one() {
  local line=$1 file seed out err status
  read -r file seed rest <<<"$line"
  out=$(mktemp -p "$work")
  err=$(mktemp -p "$work")
  # shellcheck disable=SC2086
  ROUTER_SEED=$seed timeout 600 "$router" ${ROUTER_EXTRA_ARGS:-} "$set_dir/$file" $rest \
    >"$out" 2>"$err"
  status=$?
  echo "$line $status $(sha256sum <"$out" | cut -c1-64) $(sha256sum <"$err" | cut -c1-64)"
  rm -f "$out" "$err"
}
export -f run_one
export router set_dir work

actual=$work/actual
jobs=$(nproc 2>/dev/null || echo 2)
tr '\n' '\0' <"$runs" | xargs -0 -n 1 -P "$jobs" bash -c 'run_one "$1"' _ | sort >"$actual"

if [ "$record" = 1 ]; then
  cp "$actual" "$set_dir/expected.txt"
  exit 0
fi
if ! diff -u <(sort "$set_dir/expected.txt") "$actual"; then
  echo "identity: some runs differ from the recorded ones (run status stdout-sha256 stderr-sha256)"
  exit 1
fi
echo "identity: $(wc -l <"$actual") runs identical"
