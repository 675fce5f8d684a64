#!/usr/bin/env bash
# Byte identity of whole runs: each problem here is routed with ROUTER_SEED taken from its name
# (c<k>-<seed>.txt) and the digests of standard output and standard error and the exit status
# must equal those recorded in expected.txt. Speed work must leave them unchanged.
#   check.sh <router>            compare
#   check.sh <router> --record   rewrite expected.txt (review the reason first)
set -u
router=$1
here=$(cd "$(dirname "$0")" && pwd)
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
for problem in "$here"/c*.txt; do
  name=$(basename "$problem")
  seed=${name#*-}
  seed=${seed%.txt}
  out=$(mktemp)
  err=$(mktemp)
  ROUTER_SEED=$seed timeout 120 "$router" "$problem" >"$out" 2>"$err"
  status=$?
  echo "$name $status $(sha256sum <"$out" | cut -c1-64) $(sha256sum <"$err" | cut -c1-64)" >>"$actual"
  rm -f "$out" "$err"
done
if [ "${2:-}" = "--record" ]; then
  cp "$actual" "$here/expected.txt"
  exit 0
fi
if ! diff -u "$here/expected.txt" "$actual"; then
  echo "identity: some runs differ from the recorded ones (name status stdout-sha256 stderr-sha256)"
  exit 1
fi
echo "identity: $(wc -l <"$actual") runs identical"
