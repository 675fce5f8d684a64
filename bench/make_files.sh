#!/usr/bin/env bash
# Writes the end-to-end benchmark problems into bench/files/: make_files.sh [build dir]
#
# The files are committed; run this only to recreate them (router-gen gives the same file for
# the same options and seed, so an unchanged generator reproduces them byte for byte).
#
# "classic" files have the shapes of the published assay benchmarks (two in-vitro and two protein
# assays, T = 20, a few small blocks). "large" files are one subproblem each, so that a net that
# cannot be routed ends only its own file's run. Seeds: the smallest that routes with
# ROUTER_SEED=1, except the 24- and 48-net files, where no seed tried routes (see RESULTS.md).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
gen=$build/router-gen
if [[ ! -x $gen ]]; then
  echo "make_files: '$gen' not found; build first (make build)" >&2
  exit 1
fi
out=$here/files
mkdir -p "$out"
written=0

# write <file name> <router-gen options...>
write() {
  local name=$1
  shift
  "$gen" "$@" -o "$out/$name"
  written=$((written + 1))
}

# In-vitro 1 and 2, protein 1 and 2.
write classic-16x16-s11.txt --size 16x16 --time 20 --subproblems 11 --nets 1-5 --blocks 0-2 --seed 2
write classic-14x14-s15.txt --size 14x14 --time 20 --subproblems 15 --nets 1-6 --blocks 0-2 --seed 3
write classic-21x21-s64.txt --size 21x21 --time 20 --subproblems 64 --nets 1-6 --blocks 0-2 --seed 1
write classic-13x13-s78.txt --size 13x13 --time 20 --subproblems 78 --nets 1-6 --blocks 0-2 --seed 6

write large-32x32-t60-n12.txt --size 32x32 --time 60 --subproblems 1 --nets 12 \
  --three-pin 0.25 --blocks 2-4 --seed 1
write large-32x32-t80-n12.txt --size 32x32 --time 80 --subproblems 1 --nets 12 \
  --three-pin 0.25 --blocks 2-4 --seed 3
write large-48x48-t100-n12.txt --size 48x48 --time 100 --subproblems 1 --nets 12 \
  --three-pin 0.25 --blocks 3-6 --seed 3
write large-48x48-t100-n24.txt --size 48x48 --time 100 --subproblems 1 --nets 24 \
  --three-pin 0.25 --blocks 3-6 --seed 1
write large-48x48-t100-n48.txt --size 48x48 --time 100 --subproblems 1 --nets 48 \
  --three-pin 0.25 --blocks 3-6 --seed 3

# A 24-net subproblem that routes, built by hand rather than drawn at random.
python3 "$here/make_lattice.py" "$out/lattice-48x48-t100-n24.txt"
written=$((written + 1))

echo "make_files: wrote $written files into $out"
