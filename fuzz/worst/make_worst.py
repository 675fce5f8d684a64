#!/usr/bin/env python3
"""Writes the worst-case problem files of fuzz/worst/ (measured by measure.sh): searches that
cannot succeed on the largest array and time bound, and long rip-up sequences."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def problem(width, height, T, wat, blocks, nets):
    """blocks: [(x0, y0, x1, y1)]; nets: [[(x, y), ...]] with the target last."""
    lines = [f"ARRAY: {width} {height}", f"TIME: {T}", f"TIMECONSTRAINT: {T}",
             f"WAT: {wat[0]} {wat[1]}", "NUMSUBPROBLEMS: 1", "BEGIN SUBPROBLEM 1",
             f"NUMBLOCKS: {len(blocks)}"]
    for i, b in enumerate(blocks):
        lines += [f"BLOCK b{i}", " ".join(map(str, b))]
    lines.append(f"NUMNETS: {len(nets)}")
    for i, pins in enumerate(nets):
        lines += [f"NET n{i}", f"NUMPINS: {len(pins)}"]
        for j, (x, y) in enumerate(pins):
            lines += [f"PIN p{i}_{j}", f"{x} {y}"]
    lines.append("END SUBPROBLEM 1")
    return "\n".join(lines) + "\n"


def ring(x, y):
    """Four blocks closing the side neighbours (and corners) of cell (x, y)."""
    return [(x - 1, y - 1, x + 1, y - 1), (x - 1, y + 1, x + 1, y + 1), (x - 1, y, x - 1, y),
            (x + 1, y, x + 1, y)]


def crowd(avoid, count):
    """Up to count short two-pin nets on a grid 6 cells apart, none near the cells in avoid."""
    nets = []
    for y in range(4, 48, 6):
        for x in range(4, 44, 6):
            if any(max(abs(x - ax), abs(y - ay)) < 4 or max(abs(x + 2 - ax), abs(y - ay)) < 4
                   for ax, ay in avoid):
                continue
            if len(nets) < count:
                nets.append([(x, y), (x + 2, y)])
    return nets


cases = {}
# The target is closed in at the centre and the source starts beside the wall: the search
# explores every (cell, step) that the time bound leaves, the most of any placement tried.
cases["walled_target"] = problem(48, 48, 100, (47, 0), ring(24, 24), [[(23, 22), (24, 24)]])
# The source is closed in: only waiting is possible, and the search ends at once.
cases["walled_source"] = problem(48, 48, 100, (47, 0), ring(24, 24), [[(24, 24), (1, 1)]])
# The same closed target behind 46 short nets: every failure rips one of them up and searches
# the whole array again, until no routed net is left in front.
cases["walled_target_crowd"] = problem(48, 48, 100, (47, 0), ring(24, 24),
                                       crowd([(24, 24), (23, 21), (47, 0)], 46)
                                       + [[(23, 21), (24, 24)]])
# A target that can be reached but never held: the first net (shorter) detours around a wall
# and comes to rest next to it late, so every early arrival fails its wait test.
cases["unwaitable_target"] = problem(
    48, 48, 100, (47, 47), [(24, 0, 24, 45)],
    [[(20, 10), (27, 10)], [(40, 11), (28, 11)]])
# Three nets that route alone but not together (they rip each other up), beside 45 nets that
# route at once: the rip-up limit of 20 x 48 is the bound of the run.
cycle = [[(4, 3), (4, 9)], [(3, 7), (3, 2)], [(2, 1), (4, 9)]]
fence = [(1, 6, 2, 8), (4, 0, 4, 2), (6, 0, 6, 11), (0, 11, 5, 11)]
far = [[(x, y), (x + 2, y)] for y in range(15, 48, 6) for x in range(10, 44, 6)]
cases["ripup_cycle_crowd"] = problem(48, 48, 12, (4, 9), fence, cycle + far[:45])

# Two nets whose targets touch: whichever is routed second can never arrive, searches the whole
# array (its few hundred conflicts stay under the budgets) and rips the other up, which then
# fails in turn. 46 short nets far off feed the rip-ups until the limit of 20 x 48 ends the run.
touching = [[(20, 24), (24, 24)], [(28, 24), (25, 24)]]
cases["touching_targets_crowd"] = problem(48, 48, 100, (47, 0), [],
                                          touching + crowd([(24, 24), (25, 24), (20, 24),
                                                            (28, 24), (47, 0)], 46))

for name, text in cases.items():
    with open(os.path.join(here, name + ".txt"), "w") as f:
        f.write(text)
