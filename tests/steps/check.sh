#!/usr/bin/env bash
# The time steps of router-figures' voltage figures, as README, the report format and the man
# pages state them: the figure captioned time=k draws the droplets at time k (the report's path
# entries k:(x,y)) with the driven lines and actuated electrodes of report block [t = k+1], and
# the figure of time T draws no lines. (router-view's step n, block [t = n], is shown by the
# browser tests.)
#
#   check.sh <router-figures> <source dir>
set -uo pipefail

figures=$1
src=$2
scratch=$(mktemp -d /tmp/steps_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

cd "$scratch" || exit 1
if ! ROUTER_SEED=1 "$figures" "$src/examples/chip.txt" --out . >report.txt 2>figures.err; then
  echo "FAIL: router-figures: $(cat figures.err)" >&2
  exit 1
fi

# "D <time> x y" per droplet, "R|C <step> <line> H|L" per driven line, "A <step> x y" per
# actuated electrode, from the report...
awk '
  /^net\[[0-9]+\]:[0-9]+$/ { in_paths = 1; next }
  in_paths && match($0, /^\t[0-9]+:\(-?[0-9]+,-?[0-9]+\)$/) {
    gsub(/[\t():,]/, " "); print "D", $1, $2, $3; next }
  /^\[t = [0-9]+\]$/ { in_paths = 0; step = $3 + 0; next }
  /^(ROW|COL):\t/ {
    kind = substr($0, 1, 1) == "R" ? "R" : "C"
    line = $0
    while (match(line, /\([0-9]+=[HL]\)/)) {
      entry = substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, RSTART + RLENGTH)
      split(entry, part, "="); print kind, step, part[1], part[2]
    }
    next
  }
  /^Act:\t/ {
    line = $0
    while (match(line, /\(-?[0-9]+,-?[0-9]+\)/)) {
      cell = substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, RSTART + RLENGTH)
      split(cell, xy, ","); print "A", step, xy[1], xy[2]
    }
  }' report.txt | sort -u >report.steps

# ...and from the figures, each read as the caption that closes it says: droplets at time k,
# lines and electrodes taken for step k + 1.
awk '
  function flush(time) {
    for (i = 1; i <= n; ++i) {
      split(item[i], f, " ")
      print f[1], (f[1] == "D" ? time : time + 1), f[2], f[3]
    }
    n = 0
  }
  /\\begin\{figure\}/ { n = 0 }
  match($0, /\\draw[hv]line\{[0-9]+\}\{[12]\}/) {
    text = substr($0, RSTART, RLENGTH); kind = text ~ /hline/ ? "R" : "C"
    gsub(/[^0-9{}]/, "", text); gsub(/[{}]/, " ", text); split(text, v, " ")
    item[++n] = kind " " v[1] " " (v[2] == 1 ? "H" : "L")
  }
  match($0, /\\node\[pins,fill=(green|red)\].*at[ \t]*\(-?[0-9]+\+\\half,-?[0-9]+\+\\half\)/) {
    kind = $0 ~ /fill=green/ ? "A" : "D"
    cell = substr($0, RSTART, RLENGTH); sub(/.*at[ \t]*\(/, "", cell); gsub(/\+\\half/, "", cell)
    gsub(/[()]/, "", cell); split(cell, xy, ",")
    item[++n] = kind " " xy[1] " " xy[2]
  }
  match($0, /\\caption\{time=[0-9]+\}/) {
    time = substr($0, RSTART + 14, RLENGTH - 15) + 0; flush(time)
  }' chip_p1_voltage.tex | sort -u >figures.steps

T=$(awk '$1 == "TIMECONSTRAINT:" { print $2 }' "$src/examples/chip.txt")
failures=0
if ! grep -q "^R " figures.steps || ! grep -q "^A " figures.steps || ! grep -q "^D " figures.steps; then
  echo "FAIL: no lines, electrodes or droplets read from the figures" >&2
  failures=1
fi
if grep -qE "^[RCA] $((T + 1)) " figures.steps; then
  echo "FAIL: the figure of time $T draws lines" >&2
  failures=1
fi
if ! diff report.steps figures.steps >steps.diff; then
  echo "FAIL: the figures differ from the report read as 'time=k: droplets at k, block [t = k+1]'" \
       "(< report, > figures):" >&2
  head -20 steps.diff >&2
  failures=1
fi
[[ $failures -eq 0 ]] || exit 1
echo "all step checks passed: $(grep -c '^D ' figures.steps) droplet cells," \
     "$(grep -c '^[RC] ' figures.steps) lines, $(grep -c '^A ' figures.steps) electrodes"
