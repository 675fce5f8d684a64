#!/usr/bin/env bash
# Side-by-side check of two router builds: compare_outputs.sh <reference router> <router> [N]
#
# Writes N problems (default 200) with router-gen (found beside the second router) over a
# spread of shapes: small and large arrays, short and long time bounds, few and many nets,
# three-pin nets, blocks and waste reservoirs, with a subproblem id now and then. Each problem is
# routed by both routers with two ROUTER_SEED values; standard output, standard error and exit
# status must be byte for byte the same. Prints one line per difference and a summary; exit
# status 1 when anything differs. JOBS (default 4) runs in parallel; BOUND (default 300 s) caps
# a run; ROUTER_ARGS, when set, goes before the file name of every run of both routers (such as
# "--quality 4 -j 2", when both builds have the option).
set -uo pipefail
export LC_ALL=C
reference=$1
router=$2
count=${3:-200}
jobs=${JOBS:-4}
bound=${BOUND:-300}
gen=$(dirname "$router")/router-gen
for tool in "$reference" "$router" "$gen"; do
  [[ -x $tool ]] || { echo "compare_outputs: '$tool' not found" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/compare.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

# Problem i's generator options, drawn from i so that a run is reproducible.
options() {
  local i=$1
  local sizes=(8x8 12x12 16x16 13x13 21x21 24x16 32x32 48x48)
  local times=(10 20 30 40 60 100)
  local size=${sizes[$((i % 8))]}
  local time=${times[$(((i / 8) % 6))]}
  local side=${size%x*}
  local nets=$((1 + (i * 7) % (side > 16 ? 14 : 8)))
  # Long bounds on the largest arrays make one search take seconds: fewer of those.
  if [[ $side -ge 32 && $time -ge 60 && $((i % 3)) -ne 0 ]]; then time=40; fi
  local subproblems=$((side >= 32 ? 1 : 1 + i % 4))
  echo "--size $size --time $time --subproblems $subproblems --nets 1-$nets" \
    "--three-pin 0.$((i % 5 * 2)) --blocks 0-$((i % 4)) --waste 0.$((i % 3 * 2)) --seed $i"
}

one() {
  local i=$1 seed args file
  file=$work/p$i.txt
  # shellcheck disable=SC2046
  "$gen" $(options "$i") -o "$file" 2>/dev/null || { echo "gen-failed $i"; return; }
  args=""
  if [[ $((i % 7)) -eq 3 ]] && grep -q '^NUMSUBPROBLEMS: [2-9]' "$file"; then args=2; fi
  for seed in 1 $((i + 5)); do
    local a b sa sb ea eb
    # shellcheck disable=SC2086
    ROUTER_SEED=$seed timeout "$bound" "$reference" ${ROUTER_ARGS:-} "$file" $args >"$file.oa" 2>"$file.ea"
    sa=$?
    # shellcheck disable=SC2086
    ROUTER_SEED=$seed timeout "$bound" "$router" ${ROUTER_ARGS:-} "$file" $args >"$file.ob" 2>"$file.eb"
    sb=$?
    a=$(sha256sum <"$file.oa" | cut -c1-16)
    b=$(sha256sum <"$file.ob" | cut -c1-16)
    ea=$(sha256sum <"$file.ea" | cut -c1-16)
    eb=$(sha256sum <"$file.eb" | cut -c1-16)
    if [[ $a != "$b" || $ea != "$eb" || $sa != "$sb" ]]; then
      echo "DIFFERS problem $i ($(options "$i")) seed $seed: status $sa/$sb stdout $a/$b stderr $ea/$eb"
    else
      echo "same $i $seed $sa"
      # What the runs went through, for the summary: each kind of standard error line.
      sed -e 's/[0-9][0-9]*/N/g' "$file.ea" | sort -u | sed 's/^/kind /'

    fi
  done
  rm -f "$file" "$file".[oe][ab]
}
export -f one options
export reference router gen work bound

seq 0 $((count - 1)) | xargs -P "$jobs" -I{} bash -c 'one {}' >"$work/log"
grep '^DIFFERS\|^gen-failed' "$work/log"
same=$(grep -c '^same' "$work/log")
differ=$(grep -c '^DIFFERS' "$work/log")
echo "compare_outputs: $same runs identical, $differ differ;" \
  "exit status 0: $(grep -c '^same [0-9]* [0-9]* 0$' "$work/log")," \
  "1: $(grep -c '^same [0-9]* [0-9]* 1$' "$work/log")"
echo "runs per kind of standard error line:"
grep '^kind ' "$work/log" | cut -c 6- | sort | uniq -c | sort -rn
[[ $differ -eq 0 ]]
