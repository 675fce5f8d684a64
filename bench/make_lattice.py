#!/usr/bin/env python3
"""Writes a 48 x 48, T = 100 subproblem of 24 two-pin nets that routes: sources on a lattice
9 columns by 8 rows apart, each net running 7 cells across and 5 down, neighbouring nets in
opposite directions so that their paths interleave. Random nets of that count on a 48 x 48 array
do not route (see RESULTS.md); this file times a 24-net subproblem that does.
    make_lattice.py OUTPUT"""
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_lattice.py OUTPUT")
    nets = []
    for j, y in enumerate(range(3, 44, 8)):
        for i, x in enumerate(range(2, 40, 9)):
            if (i + j) % 2:
                nets.append(((x + 7, y), (x, y + 5)))
            else:
                nets.append(((x, y), (x + 7, y + 5)))
    nets = nets[:24]
    lines = ["ARRAY: 48 48", "TIME: 100", "TIMECONSTRAINT: 100", "WAT: 47 0",
             "NUMSUBPROBLEMS: 1", "BEGIN SUBPROBLEM 1", "NUMBLOCKS: 0", f"NUMNETS: {len(nets)}"]
    for k, (src, dst) in enumerate(nets):
        lines += [f"NET n{k}", "NUMPINS: 2", f"PIN p{k}_0", f"{src[0]} {src[1]}",
                  f"PIN p{k}_1", f"{dst[0]} {dst[1]}"]
    lines.append("END SUBPROBLEM 1")
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
