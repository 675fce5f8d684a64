#!/usr/bin/env bash
# The quality table: quality.sh [build dir] [set ...]
#
# For each problem set (a directory of bench/quality/, or bench/files/classic-* as "classic")
# every file is routed with ROUTER_SEED fixed (default 1) by the default run (--keep-going, so
# that every subproblem is tried) and by the quality mode (--keep-going --quality K, default
# K = 8), the latter at -j 1 and at -j all cores. The Markdown table on standard output gives per
# set: subproblems, how many each run solved, the latest and average arrival and cells used over
# the subproblems that both solved (router-check's figures), CPU and wall time of each run, and
# whether the quality mode's output was the same at -j 1 and -j all. Every solved subproblem is
# checked with router-check; a broken rule makes the exit status 2.
#
# CANDIDATES (a list for --candidates, such as "64" or "0,64,66") runs those candidates in place of
# --quality K; JOBS (default: all cores) is the thread count of the parallel runs; QUALITY_DIR
# (default bench/quality) holds the sets.
# QUALITY_SETS (default: every set) names the sets, K the candidates, BOUND (default 1800) the
# seconds a run may take; SEQUENTIAL=0 skips the quality mode at -j 1 (its columns read "-"),
# for the sets where it would take hours. Progress goes to standard error.
set -uo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift $(($# > 0 ? 1 : 0))
router=$build/router
check=$build/router-check
k=${K:-8}
bound=${BOUND:-1800}
seed=${ROUTER_SEED:-1}
sequential=${SEQUENTIAL:-1}
cores=${JOBS:-$(nproc 2>/dev/null || echo 1)}
sets_dir=${QUALITY_DIR:-$here/quality}
candidates=${CANDIDATES:-}
if [[ -n $candidates ]]; then
  chosen="--candidates $candidates"
  label="candidates $candidates"
else
  chosen="--quality $k"
  label="quality K=$k"
fi

fail() {
  echo "quality: $*" >&2
  exit 1
}
[[ -x $router && -x $check ]] || fail "'$router' or '$check' not found; build first (make build)"
[[ $router == /* ]] || router="$PWD/$router"
[[ $check == /* ]] || check="$PWD/$check"
command -v python3 >/dev/null || fail "python3 is needed for the figures (Debian package python3)"

if [[ $# -gt 0 ]]; then
  sets=("$@")
elif [[ -n ${QUALITY_SETS:-} ]]; then
  read -r -a sets <<<"$QUALITY_SETS"
else
  sets=(classic)
  for d in "$sets_dir"/*/; do sets+=("$(basename "$d")"); done
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quality.XXXXXX") || fail "cannot create a scratch directory"
trap 'rm -rf "$tmp"' EXIT

gnu_time=/usr/bin/time
[[ -x $gnu_time ]] || gnu_time=""

# Runs the router on $2 with the options of $1 into $tmp/out.json; adds to cpu and wall.
run() {
  local options=$1 file=$2 start end
  start=$EPOCHREALTIME
  if [[ -n $gnu_time ]]; then
    # shellcheck disable=SC2086
    ROUTER_SEED=$seed "$gnu_time" -f '%U %S' -o "$tmp/time" timeout -k 5 "$bound" \
      "$router" --json --keep-going $options "$file" >"$tmp/out.json" 2>"$tmp/err"
  else
    # shellcheck disable=SC2086
    ROUTER_SEED=$seed timeout -k 5 "$bound" "$router" --json --keep-going $options "$file" \
      >"$tmp/out.json" 2>"$tmp/err"
  fi
  end=$EPOCHREALTIME
  wall=$(awk -v w="$wall" -v a="${start/./}" -v b="${end/./}" 'BEGIN { print w + (b - a) / 1e6 }')
  if [[ -s $tmp/time ]]; then
    cpu=$(tail -n 1 "$tmp/time" | awk -v c="$cpu" '{ print c + $1 + $2 }')
  fi
  if ! "$check" "$file" "$tmp/out.json" >"$tmp/check" 2>&1; then
    # Failed subproblems give status 3; only a broken rule or an unreadable result counts here.
    if ! grep -q ' 0 violations' "$tmp/check"; then
      echo "quality: router-check finds broken rules in $file ($options)" >&2
      broken=1
    fi
  fi
}

# Per subproblem of the document: "file id solved latest average cells".
figures() {
  python3 - "$1" "$tmp/out.json" <<'PY'
import json, sys
name, path = sys.argv[1], sys.argv[2]
try:
    doc = json.load(open(path))
except ValueError:
    sys.exit(0)
for sub in doc["subproblems"]:
    s = sub["statistics"]
    if sub["status"] == "solved":
        print(name, sub["id"], 1, s["latest_arrival"], s["average_arrival"], s["cells_used"])
    else:
        print(name, sub["id"], 0, "-", "-", "-")
PY
}

broken=0
echo "| set | files | subproblems | default: solved | $label: solved | latest / average arrival, cells (both solved: default -> quality) | default CPU / wall | quality -j 1 CPU / wall | quality -j $cores wall | same bytes at -j 1 and -j $cores |"
echo "|---|---:|---:|---:|---:|---|---:|---:|---:|---|"
for set in "${sets[@]}"; do
  if [[ $set == classic ]]; then
    files=("$here"/files/classic-*.txt)
  else
    files=("$sets_dir"/"$set"/*.txt)
  fi
  [[ -e ${files[0]} ]] || fail "no problem files for set '$set'"
  : >"$tmp/plain.fig"
  : >"$tmp/qual.fig"
  same=yes
  cpu=0 wall=0
  for f in "${files[@]}"; do
    echo "quality: $set: $(basename "$f"): default" >&2
    run "-j 1" "$f"
    figures "$(basename "$f")" >>"$tmp/plain.fig"
  done
  spec_cpu=$cpu spec_wall=$wall
  q1_cpu=- q1_wall=-
  if [[ $sequential != 0 ]]; then
    cpu=0 wall=0
    for f in "${files[@]}"; do
      echo "quality: $set: $(basename "$f"): $chosen -j 1" >&2
      run "$chosen -j 1" "$f"
      figures "$(basename "$f")" >>"$tmp/qual.fig"
      cp "$tmp/out.json" "$tmp/one-$(basename "$f").json"
    done
    q1_cpu=$cpu q1_wall=$wall
  else
    same=-
  fi
  cpu=0 wall=0
  for f in "${files[@]}"; do
    echo "quality: $set: $(basename "$f"): $chosen -j $cores" >&2
    run "$chosen -j $cores" "$f"
    if [[ $sequential != 0 ]]; then
      cmp -s "$tmp/one-$(basename "$f").json" "$tmp/out.json" || same=no
    else
      figures "$(basename "$f")" >>"$tmp/qual.fig"
    fi
  done
  qn_wall=$wall
  summary=$(python3 - "$tmp/plain.fig" "$tmp/qual.fig" <<'PY'
import sys
def read(path):
    rows = {}
    for line in open(path):
        f = line.split()
        rows[(f[0], f[1])] = (int(f[2]), f[3], f[4], f[5])
    return rows
plain, qual = read(sys.argv[1]), read(sys.argv[2])
both = [key for key in plain if plain[key][0] and qual.get(key, (0,))[0]]
def mean(rows, i):
    return sum(float(rows[key][i]) for key in both) / len(both) if both else 0
text = "n/a"
if both:
    text = "%.1f / %.2f, %.0f -> %.1f / %.2f, %.0f" % (
        mean(plain, 1), mean(plain, 2), mean(plain, 3), mean(qual, 1), mean(qual, 2), mean(qual, 3))
print(len(plain), sum(v[0] for v in plain.values()), sum(v[0] for v in qual.values()), text, sep="|")
PY
)
  IFS='|' read -r subs spec_solved qual_solved both_text <<<"$summary"
  sequential_text=-
  [[ $q1_cpu == - ]] || sequential_text=$(printf '%.1f s / %.1f s' "$q1_cpu" "$q1_wall")
  printf '| %s | %d | %d | %d | %d | %s | %.1f s / %.1f s | %s | %.1f s | %s |\n' \
    "$set" "${#files[@]}" "$subs" "$spec_solved" "$qual_solved" "$both_text" \
    "$spec_cpu" "$spec_wall" "$sequential_text" "$qn_wall" "$same"
done
[[ $broken == 0 ]] || exit 2
