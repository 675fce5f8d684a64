#!/usr/bin/env python3
"""Writes a router report for a hand-planned routing, so that the viewer can be tested without
depending on the router's own search. A plan moves one droplet per step (so that no stray
electrode is ever actuated): each move drives the target's row H and its column L.

usage: make_report.py PLAN.json > report.txt

PLAN.json: {"T": int, "width": int, "height": int, "wat": [x, y], "subproblems": [
  {"id": k, "nets": [{"sources": [[x, y], ...], "target": [x, y]}],
   "moves": [[net, subnet, "RRUU..."], ...]}]}
moves run in order; a droplet waits whenever it is not the one moving. A three-pin net's
droplet that arrives second gets the merge record on its partner, as router prints it.
A subproblem with "failed": true prints the progress lines only and ends the run.
"edits": [[net, subnet, t, x, y], ...] then moves recorded positions, to break a rule on purpose.
"""
import json
import sys

DIRS = {"L": (-1, 0), "R": (1, 0), "U": (0, 1), "D": (0, -1)}


def main():
    plan = json.load(open(sys.argv[1]))
    T, W, H = plan["T"], plan["width"], plan["height"]
    wat = tuple(plan["wat"])
    out = []
    for sp in plan["subproblems"]:
        nets = sp["nets"]
        out.append("--- Solving subproblem [%d] ---" % sp["id"])
        out.append("net order: [ " + "".join("%d " % i for i in range(len(nets))) + "]")
        for i, n in enumerate(nets):
            out.append("** Routing net[%d] **" % i)
            for k, p in enumerate(n["sources"] + [n["target"]]):
                out.append("\tpin %d:(%d,%d)" % (k, p[0], p[1]))
        if sp.get("failed"):
            print("\n".join(out))
            print("Error: route failed!", file=sys.stderr)
            sys.exit(1)
        pos = {}
        paths = {}
        for i, n in enumerate(nets):
            for j, s in enumerate(n["sources"]):
                pos[(i, j)] = tuple(s)
                paths[(i, j)] = [tuple(s)]
        arrival = {}
        steps = []
        t = 0
        for net, sub, moves in sp["moves"]:
            for c in moves:
                t += 1
                for key in pos:
                    if key == (net, sub):
                        dx, dy = DIRS[c]
                        pos[key] = (pos[key][0] + dx, pos[key][1] + dy)
                    if key not in arrival or key == (net, sub):
                        paths[key].append(pos[key])
                    elif tuple(nets[key[0]]["target"]) != wat:
                        paths[key].append(pos[key])
                x, y = pos[(net, sub)]
                steps.append(({y: "H"}, {x: "L"}))
            arrival[(net, sub)] = t
        while t < T:
            t += 1
            for key in pos:
                if tuple(nets[key[0]]["target"]) != wat:
                    paths[key].append(pos[key])
            steps.append(({}, {}))
        assert t == T, "plan longer than T"
        for i, n in enumerate(nets):
            if len(n["sources"]) == 2:
                first, second = sorted((0, 1), key=lambda j: arrival[(i, j)])
                m = arrival[(i, second)] - 1
                paths[(i, first)][m] = paths[(i, second)][m]
        for net, sub, t, x, y in sp.get("edits", []):
            paths[(net, sub)][t] = (x, y)
        out.append("*** Subproblem [%d] solved! ***" % sp["id"])
        for i, n in enumerate(nets):
            for j in range(len(n["sources"])):
                out.append("net[%d]:%d" % (i, T))
                for k, p in enumerate(paths[(i, j)]):
                    out.append("\t%d:(%d,%d)" % (k, p[0], p[1]))
        for s, (rows, cols) in enumerate(steps, start=1):
            out.append("[t = %d]" % s)
            out.append("ROW:\t" + "".join("(%d=%s) " % (y, v) for y, v in sorted(rows.items())))
            out.append("COL:\t" + "".join("(%d=%s) " % (x, v) for x, v in sorted(cols.items())))
            act = [(x, y) for y, rv in sorted(rows.items()) for x, cv in sorted(cols.items())
                   if rv != cv]
            out.append("Act:\t" + "".join("(%d,%d) " % a for a in act))
    print("\n".join(out))


main()
