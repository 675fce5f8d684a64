#!/usr/bin/env python3
"""Mutation run over router's JSON results: the cells of droplets at the merge steps of their
three-pin nets are moved (off the array, far away, onto other droplets, onto neighbouring cells)
and the merge records changed, and each mutant is judged twice: by router-check and by the replay
of the rules below, written from the rules alone and sharing nothing with router-check. A mutant
in which router-check finds no broken rule (any status but 1: a run with a failed subproblem
ends with 3 however right it is) while the replay finds one is a false success.

  merge_mutation.py --router R --check C --gen G [--problems N] [--first-seed S] [--out DIR]

Problems come from router-gen (seeds S .. S+N-1, three-pin nets likely); each is routed with
ROUTER_SEED=1 --json --keep-going. Prints the counts; exits 1 on any false success."""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile


# ---- the problem file ----

def read_problem(path):
    """The array, T, reservoir and per subproblem its blocks and nets (pins as (x, y))."""
    tokens = open(path).read().split()
    pos = 0

    def take(n=1):
        nonlocal pos
        out = tokens[pos:pos + n]
        pos += n
        return out

    def expect(word):
        assert take()[0] == word, word

    expect("ARRAY:")
    width, height = map(int, take(2))
    expect("TIME:")
    take()
    expect("TIMECONSTRAINT:")
    T = int(take()[0])
    expect("WAT:")
    wat = tuple(map(int, take(2)))
    expect("NUMSUBPROBLEMS:")
    count = int(take()[0])
    subproblems = {}
    for _ in range(count):
        expect("BEGIN")
        expect("SUBPROBLEM")
        sid = int(take()[0])
        expect("NUMBLOCKS:")
        blocks = []
        for _ in range(int(take()[0])):
            expect("BLOCK")
            take()
            blocks.append(tuple(map(int, take(4))))
        expect("NUMNETS:")
        nets = []
        for _ in range(int(take()[0])):
            expect("NET")
            take()
            expect("NUMPINS:")
            pins = []
            for _ in range(int(take()[0])):
                expect("PIN")
                take()
                pins.append(tuple(map(int, take(2))))
            nets.append(pins)
        expect("END")
        expect("SUBPROBLEM")
        take()
        subproblems[sid] = {"blocks": blocks, "nets": nets}
    return {"width": width, "height": height, "T": T, "wat": wat, "subproblems": subproblems}


# ---- the replay of the rules ----

def cheb(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def manh(a, b):
    return abs(a[0] - b[0]) + abs(a[1] - b[1])


def replay(problem, doc):
    """The broken rules of every solved subproblem of the document, as short strings."""
    W, H, T, wat = problem["width"], problem["height"], problem["T"], problem["wat"]
    broken = []
    for sub in doc["subproblems"]:
        if sub["status"] != "solved":
            continue
        prob = problem["subproblems"][sub["id"]]
        blocked = set()
        for (x0, y0, x1, y1) in prob["blocks"]:
            for x in range(min(x0, x1), max(x0, x1) + 1):
                for y in range(min(y0, y1), max(y0, y1) + 1):
                    blocked.add((x, y))
        droplets = []  # (net, subnet, path, target)
        for i, net in enumerate(sub["nets"]):
            pins = prob["nets"][i]
            target = pins[-1]
            for j, d in enumerate(net["droplets"]):
                droplets.append((i, j, [tuple(c) for c in d["path"]], target, pins[j]))
        arrival = {}
        for (i, j, path, target, source) in droplets:
            where = "net %d droplet %d" % (i, j)
            if path[0] != source:
                broken.append(where + " starts off its source")
            for t, c in enumerate(path):
                if not (0 <= c[0] < W and 0 <= c[1] < H):
                    broken.append(where + " off the array at %d" % t)
                if t >= 1 and c in blocked:
                    broken.append(where + " in a block at %d" % t)
                if t >= 1 and manh(c, path[t - 1]) > 1:
                    broken.append(where + " jumps at %d" % t)
                if 1 <= t < len(path) - 1 and c == wat and path[t - 1] != wat:
                    broken.append(where + " on the reservoir at %d" % t)
            if target == wat:
                if path[-1] != wat or len(path) > T + 1:
                    broken.append(where + " does not drain")
                arrival[(i, j)] = len(path) - 1
            else:
                if len(path) != T + 1 or path[-1] != target:
                    broken.append(where + " does not end on its target at T")
                a = len(path) - 1
                while a > 0 and path[a - 1] == target:
                    a -= 1
                arrival[(i, j)] = a
        # Spacing of droplets of different nets at t and t - 1.
        for t in range(1, T + 1):
            for a in range(len(droplets)):
                for b in range(a + 1, len(droplets)):
                    da, db = droplets[a], droplets[b]
                    if da[0] == db[0] or t >= len(da[2]) or t >= len(db[2]):
                        continue
                    pa, pb = da[2], db[2]
                    if cheb(pa[t], pb[t]) <= 1 or cheb(pa[t], pb[t - 1]) <= 1 or \
                            cheb(pb[t], pa[t - 1]) <= 1:
                        broken.append("nets %d and %d too close at %d" % (da[0], db[0], t))
        # Line values, actuated electrodes, moves and stray actuations.
        for t in range(1, T + 1):
            step = sub["steps"][t - 1]
            rows, cols = {}, {}
            for (k, v) in step["rows"]:
                if k in rows:
                    broken.append("row %d twice at %d" % (k, t))
                rows[k] = v
            for (k, v) in step["columns"]:
                if k in cols:
                    broken.append("column %d twice at %d" % (k, t))
                cols[k] = v
            act = {(x, y) for x in range(W) for y in range(H)
                   if x in cols and y in rows and cols[x] != rows[y]}
            listed = [tuple(c) for c in step["actuated"]]
            if len(set(listed)) != len(listed) or set(listed) != act:
                broken.append("Act differs at %d" % t)
            targets = set()
            for (i, j, path, target, source) in droplets:
                if t < len(path) and path[t] != path[t - 1]:
                    targets.add(path[t])
                    if path[t] not in act:
                        broken.append("net %d droplet %d moves unactuated at %d" % (i, j, t))
            for e in act - targets:
                for (i, j, path, target, source) in droplets:
                    if t >= len(path):
                        continue
                    if cheb(e, path[t]) > 1 and cheb(e, path[t - 1]) > 1:
                        continue
                    # The partner of a three-pin net moving beside it shares its lines.
                    excused = False
                    for (i2, j2, p2, _, _) in droplets:
                        if i2 == i and j2 != j and t < len(p2) and manh(path[t], p2[t]) <= 1 \
                                and p2[t] != p2[t - 1] and (e[0] == p2[t][0] or e[1] == p2[t][1]):
                            excused = True
                    if not excused:
                        broken.append("stray %s next to net %d at %d" % (e, i, t))
        # The merge record: on the droplet routed first (the source nearer the target, pin 0 on
        # a tie), one step before its partner arrives, showing the partner's cell there.
        for i, net in enumerate(sub["nets"]):
            merge = net["merge"]
            if merge is None or merge["record"] is None:
                continue
            rec = merge["record"]
            pins = prob["nets"][i]
            first = 1 if manh(pins[0], pins[2]) > manh(pins[1], pins[2]) else 0
            partner = 1 - rec["subnet"]
            ppath = [tuple(c) for c in net["droplets"][partner]["path"]]
            step = merge["step"]
            if pins[2] == wat or rec["subnet"] != first or \
                    step != arrival[(i, partner)] - 1 or step >= len(ppath) or \
                    tuple(rec["cell"]) != ppath[step]:
                broken.append("net %d's merge record is wrong" % i)
    return broken


# ---- mutants ----

def mutants(problem, doc, rng):
    """(name, mutated document) for every merge step of every solved three-pin net."""
    W, H = problem["width"], problem["height"]
    for s_index, sub in enumerate(doc["subproblems"]):
        if sub["status"] != "solved":
            continue
        for n_index, net in enumerate(sub["nets"]):
            merge = net["merge"]
            if merge is None:
                continue
            step = merge["step"]
            others = []
            for k, other in enumerate(sub["nets"]):
                for d in other["droplets"]:
                    if k != n_index and step < len(d["path"]):
                        others.append(tuple(d["path"][step]))
            for j, droplet in enumerate(net["droplets"]):
                if step >= len(droplet["path"]):
                    continue
                here = tuple(droplet["path"][step])
                cells = [("off the array", (-5, -5)), ("off the array", (W, here[1])),
                         ("off the array", (here[0], -1))]
                far = [(x, y) for x in range(W) for y in range(H) if cheb((x, y), here) >= 2]
                for c in rng.sample(far, min(3, len(far))):
                    cells.append(("far", c))
                for c in sorted(set(others)):
                    cells.append(("onto another droplet", c))
                for (dx, dy) in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    c = (here[0] + dx, here[1] + dy)
                    if 0 <= c[0] < W and 0 <= c[1] < H:
                        cells.append(("a neighbour", c))
                for (kind, c) in cells:
                    mutated = json.loads(json.dumps(doc))
                    mutated["subproblems"][s_index]["nets"][n_index]["droplets"][j]["path"][step] = \
                        list(c)
                    yield kind, mutated
            record = merge["record"]
            if record is not None:
                for kind, change in (("record cell", ("cell", [0, 0])),
                                     ("record subnet", ("subnet", 1 - record["subnet"]))):
                    mutated = json.loads(json.dumps(doc))
                    mutated["subproblems"][s_index]["nets"][n_index]["merge"]["record"][change[0]] = \
                        change[1]
                    yield kind, mutated
                mutated = json.loads(json.dumps(doc))
                mutated["subproblems"][s_index]["nets"][n_index]["merge"]["step"] = step + 1
                yield "record step", mutated


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--router", required=True)
    parser.add_argument("--check", required=True)
    parser.add_argument("--gen", required=True)
    parser.add_argument("--problems", type=int, default=40)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--out", default=None)
    parser.add_argument("--show", action="store_true",
                        help="print router-check's lines for mutants that only it rejects")
    args = parser.parse_args()
    rng = random.Random(1)
    work = args.out or tempfile.mkdtemp(prefix="merge_mutation_")
    os.makedirs(work, exist_ok=True)
    counts = {"documents": 0, "mutants": 0, "check passes": 0, "replay rejects": 0,
              "false successes": 0, "check rejects, replay passes": 0}
    # "check passes": router-check names no broken rule (status 0, or 3 and 4 for what is not
    # solved); "replay rejects": the replay finds a broken rule.
    by_kind = {}
    env = dict(os.environ, ROUTER_SEED="1")
    for seed in range(args.first_seed, args.first_seed + args.problems):
        problem_path = os.path.join(work, "p%d.txt" % seed)
        size = 10 + seed % 7
        subprocess.run([args.gen, "--size", "%dx%d" % (size, size), "--time", "30",
                        "--subproblems", "2", "--nets", "2-6", "--three-pin", "0.7",
                        "--waste", "0.2", "--three-pin-waste", "0.2", "--seed", str(seed),
                        "-o", problem_path], check=True)
        routed = subprocess.run([args.router, "--json", "--keep-going", problem_path], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        doc = json.loads(routed.stdout)
        problem = read_problem(problem_path)
        if replay(problem, doc):
            print("the replay rejects an unmutated result of seed %d: %s"
                  % (seed, replay(problem, doc)[:3]))
            return 2
        counts["documents"] += 1
        for kind, mutated in mutants(problem, doc, rng):
            mutant_path = os.path.join(work, "mutant.json")
            with open(mutant_path, "w") as f:
                json.dump(mutated, f)
            status = subprocess.run([args.check, problem_path, mutant_path],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            if status not in (0, 1, 3, 4):
                print("router-check ended with status %d: seed %d, %s" % (status, seed, kind))
                return 2
            passed = status != 1
            rejected = bool(replay(problem, mutated))
            counts["mutants"] += 1
            k = by_kind.setdefault(kind, [0, 0, 0])
            k[0] += 1
            if passed:
                counts["check passes"] += 1
                k[1] += 1
            if rejected:
                counts["replay rejects"] += 1
                k[2] += 1
            if passed and rejected:
                counts["false successes"] += 1
                print("false success: seed %d, %s" % (seed, kind))
            if not passed and not rejected:
                counts["check rejects, replay passes"] += 1
                if args.show:
                    shown = subprocess.run([args.check, problem_path, mutant_path],
                                           stdout=subprocess.PIPE, text=True).stdout
                    print("router-check alone rejects: seed %d, %s:\n%s"
                          % (seed, kind, shown.split("\nsubproblem 1:")[0]))
    for key, value in counts.items():
        print("%s: %d" % (key, value))
    for kind, (n, passed, rejected) in sorted(by_kind.items()):
        print("  %s: %d mutants, router-check passes %d, the replay rejects %d"
              % (kind, n, passed, rejected))
    return 1 if counts["false successes"] else 0


if __name__ == "__main__":
    sys.exit(main())
