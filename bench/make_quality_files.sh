#!/usr/bin/env bash
# Writes the problem sets of the quality table (bench/quality.sh) into bench/quality/<set>/ with
# router-gen and fixed seeds; the same router-gen writes the same files.
#   make_quality_files.sh [build dir] [output dir, default bench/quality]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
gen=${1:-build}/router-gen
out=${2:-$here/quality}
[[ -x $gen ]] || { echo "make_quality_files: '$gen' not found; build first" >&2; exit 1; }

common=(--size 48x48 --time 100 --subproblems 1)
# set|seeds|options
sets=(
  "n12|1 2 3 4 5 6 7 8|--nets 12 --three-pin 0.25 --blocks 3-6"
  "n16|1 2 3 4 5 6 7 8|--nets 16 --three-pin 0.25 --blocks 3-6"
  "n24|1 2 3 4 5 6 7 8|--nets 24 --three-pin 0.25 --blocks 3-6"
  "hard-n40|1 2 3 4|--nets 40 --three-pin 0.5 --blocks 4-8"
  "hard-n48|1 2 3 4|--nets 48 --three-pin 0.8 --blocks 2-4"
  "hard-walled|1 2 3 4|--nets 32 --three-pin 0.5 --three-pin-waste 0.3 --walled-corners 4 --blocks 2-4 --crowd 0.3 --waste 0.2"
  # Planted: built from a plan that router-check accepts, so every file has a solution. The
  # seeds are the six of 1 to 40 whose plans keep the most three-pin nets (the second droplet
  # of the others does not join in time), the densest plans of these options.
  "planted-n24|1 2 4 17 34 37|--planted --nets 24 --three-pin 0.5 --walls 1 --blocks 2-4 --waste 0.1 --late 0.3"
  "planted-n32|1 2 9 13 35 37|--planted --nets 32 --three-pin 0.5 --walls 1 --blocks 2-4 --waste 0.1 --late 0.3"
  "planted-n48|1 6 15 21 30 35|--planted --nets 48 --three-pin 0.5 --walls 1 --blocks 2-4 --waste 0.1 --late 0.3"
  # Planted and hard: four platoons of three-pin nets pass each other along the sides of a block
  # in the middle, most droplets moving at every step, and every merger joins late, once its
  # platoon has arrived (48 three-pin nets do not fit: 29 to 33 of them). Seeds 1 to 6, none
  # left out.
  "planted-hard-n24|1 2 3 4 5 6|--planted --platoons 4 --platoon-legs 1 --nets 24 --three-pin 1.0 --blocks 2-4"
  "planted-hard-n32|1 2 3 4 5 6|--planted --platoons 4 --platoon-legs 1 --nets 32 --three-pin 1.0 --blocks 2-4"
  "planted-hard-n48|1 2 3 4 5 6|--planted --platoons 4 --platoon-legs 1 --nets 48 --three-pin 0.7 --blocks 2-4"
)
written=0
for entry in "${sets[@]}"; do
  IFS='|' read -r name seeds options <<<"$entry"
  mkdir -p "$out/$name"
  for seed in $seeds; do
    # shellcheck disable=SC2086
    "$gen" "${common[@]}" $options --seed "$seed" -o "$out/$name/$name-s$seed.txt"
    written=$((written + 1))
  done
done
echo "make_quality_files: $written files in $out" >&2
