#!/usr/bin/env python3
"""The dense table: the default run, the old and the new --quality 8 side by side.

    dense_table.py [options] SET ...

A SET is a directory of problem files (such as bench/quality/n12) or a single problem file. Every
file is routed with ROUTER_SEED=1 (--seed) by each run named with --runs, all with --keep-going
--json -j J (and --time-limit S when given); the runs are

    default  the default run (candidate 0 alone)
    new8     --quality 8 (candidates 0, 64, 1 to 6)
    old8     --candidates 0,1,2,3,4,5,6,7 (what --quality 8 was before candidates 64 to 69)
    c64      --candidates 64 (the negotiated candidate alone)
    plain8   --quality 8 --ranking plain

or NAME=OPTIONS for any other. Up to --parallel runs go at once (each nice'd). router-check
checks every result; a broken rule is reported on standard error and makes the exit status 2.

Standard output is a Markdown table, one row per set: subproblems, and per run the subproblems
solved, CPU (user + system of the router) and wall time summed over the set's files, the mean
latest arrival, average arrival and cells over the subproblems that every run solved, and (for
every run but the first) how many subproblems are worse than the first run's: unsolved where it
solved, or later in latest or average arrival, or with more cells. With --out DIR every result
and a line per run stay in DIR, and a run already recorded there is not run again, so that a
table can be built over several invocations.
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

RUNS = {
    "default": "",
    "new8": "--quality 8",
    "old8": "--candidates 0,1,2,3,4,5,6,7",
    "c64": "--candidates 64",
    "plain8": "--quality 8 --ranking plain",
}


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("sets", nargs="+", help="directories of problem files, or problem files")
    p.add_argument("--build", default="build", help="build directory (default: build)")
    p.add_argument("--runs", default="default,old8,new8", help="comma-separated run names")
    p.add_argument("-j", "--jobs", type=int, default=4, help="router -j per run (default 4)")
    p.add_argument("--parallel", type=int, default=2, help="runs at once (default 2)")
    p.add_argument("--time-limit", help="router --time-limit S")
    p.add_argument("--bound", type=float, default=3600, help="seconds before a run is killed")
    p.add_argument("--seed", default="1", help="ROUTER_SEED (default 1)")
    p.add_argument("--out", help="keep results and records in this directory; resume from it")
    return p.parse_args()


def run_options(name):
    if "=" in name:
        name, options = name.split("=", 1)
        return name, options
    if name not in RUNS:
        sys.exit("dense_table: unknown run '%s' (known: %s, or NAME=OPTIONS)" % (name, ", ".join(RUNS)))
    return name, RUNS[name]


def files_of(path):
    if not os.path.exists(path):
        sys.exit("dense_table: no such set or file '%s'" % path)
    if os.path.isdir(path):
        names = sorted(n for n in os.listdir(path) if n.endswith(".txt"))
        return os.path.basename(os.path.normpath(path)), [os.path.join(path, n) for n in names]
    return os.path.basename(path).rsplit(".", 1)[0], [path]


def figures(result_path):
    """Per subproblem id: (solved, latest, average, cells)."""
    try:
        with open(result_path) as f:
            doc = json.load(f)
    except (OSError, ValueError):
        return {}
    rows = {}
    for sub in doc["subproblems"]:
        s = sub["statistics"]
        solved = sub["status"] == "solved"
        rows[str(sub["id"])] = (solved, s["latest_arrival"] if solved else None,
                                s["average_arrival"] if solved else None,
                                s["cells_used"] if solved else None)
    return rows


def route(args, out_dir, set_name, path, name, options):
    """Routes one file; returns the record (a dict), also appended to out_dir/records.jsonl."""
    base = "%s--%s--%s" % (set_name, os.path.basename(path), name)
    result = os.path.join(out_dir, base + ".json")
    command = ["nice", "-n", "5", os.path.join(args.build, "router"), "--json", "--keep-going",
               "-j", str(args.jobs)] + shlex.split(options)
    if args.time_limit:
        command += ["--time-limit", args.time_limit]
    command.append(path)
    env = dict(os.environ, ROUTER_SEED=args.seed)
    start = time.monotonic()
    with open(result, "w") as out, open(os.path.join(out_dir, base + ".err"), "w") as err:
        child = subprocess.Popen(command, stdout=out, stderr=err, env=env)
        killer = threading.Timer(args.bound, child.kill)
        killer.start()
        _, status, usage = os.wait4(child.pid, 0)
        killer.cancel()
        child.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - start
    check = subprocess.run([os.path.join(args.build, "router-check"), path, result],
                           capture_output=True, text=True)
    last = (check.stdout.strip().splitlines() or [""])[-1]
    broken = " 0 violations" not in last
    if broken:
        print("dense_table: router-check: %s (%s): %s" % (path, name, last or check.stderr.strip()),
              file=sys.stderr)
    record = {"set": set_name, "file": os.path.basename(path), "run": name, "options": options,
              "status": child.returncode, "cpu": usage.ru_utime + usage.ru_stime, "wall": wall,
              "broken": broken, "check": last, "subproblems": figures(result)}
    print("dense_table: %s %s %s: status %d, %.1f s CPU, %.1f s wall, %s" % (
        set_name, record["file"], name, child.returncode, record["cpu"], wall, last),
        file=sys.stderr)
    return record


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def seconds(value):
    return "%.2f" % value if value < 10 else "%.1f" % value


def worse(mine, first):
    if first[0] and not mine[0]:
        return True
    if not (first[0] and mine[0]):
        return False
    return mine[1] > first[1] or mine[2] > first[2] + 1e-9 or mine[3] > first[3]


def table(runs, sets, records):
    head = ["set", "files", "subproblems"]
    for name, _ in runs:
        head += ["%s: solved" % name, "%s: CPU / wall" % name]
    head.append("latest / average arrival, cells (solved by all: %s)" % " -> ".join(n for n, _ in runs))
    head += ["%s worse than %s" % (name, runs[0][0]) for name, _ in runs[1:]]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "|".join("---:" if 0 < i < 3 + 2 * len(runs) else "---"
                            for i in range(len(head))) + "|"]
    for set_name, files in sets:
        per_run = {}
        for name, _ in runs:
            rows = {}
            cpu = wall = 0.0
            missing = 0
            for path in files:
                r = records.get((set_name, os.path.basename(path), name))
                if r is None:
                    missing += 1
                    continue
                cpu += r["cpu"]
                wall += r["wall"]
                for sid, fig in r["subproblems"].items():
                    rows[(r["file"], sid)] = fig
            per_run[name] = (rows, cpu, wall, missing)
        keys = sorted(set().union(*(v[0].keys() for v in per_run.values())))
        both = [k for k in keys if all(per_run[n][0].get(k, (False,))[0] for n, _ in runs)]
        cells = [set_name, str(len(files)), str(len(keys))]
        for name, _ in runs:
            rows, cpu, wall, missing = per_run[name]
            solved = sum(1 for v in rows.values() if v[0])
            note = "" if not missing else " (%d files not run)" % missing
            cells += ["%d%s" % (solved, note), "%s s / %s s" % (seconds(cpu), seconds(wall))]
        if both:
            cells.append(" -> ".join("%.2f / %.3f, %.2f" % (
                mean([per_run[n][0][k][1] for k in both]), mean([per_run[n][0][k][2] for k in both]),
                mean([per_run[n][0][k][3] for k in both])) for n, _ in runs))
        else:
            cells.append("n/a")
        first = per_run[runs[0][0]][0]
        for name, _ in runs[1:]:
            mine = per_run[name][0]
            cells.append(str(sum(1 for k in keys if k in mine and k in first and worse(mine[k], first[k]))))
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    args = parse_args()
    for tool in ("router", "router-check"):
        if not os.access(os.path.join(args.build, tool), os.X_OK):
            sys.exit("dense_table: %s/%s not found; build first (make build)" % (args.build, tool))
    runs = [run_options(n) for n in args.runs.split(",")]
    sets = [files_of(s) for s in args.sets]
    for set_name, files in sets:
        if not files:
            sys.exit("dense_table: no problem files in '%s'" % set_name)
    out_dir = args.out or tempfile.mkdtemp(prefix="dense_table.")
    os.makedirs(out_dir, exist_ok=True)
    log = os.path.join(out_dir, "records.jsonl")
    records = {}
    if os.path.exists(log):
        with open(log) as f:
            for line in f:
                r = json.loads(line)
                records[(r["set"], r["file"], r["run"])] = r
    todo = [(s, p, n, o) for s, files in sets for p in files for n, o in runs
            if (s, os.path.basename(p), n) not in records]
    lock = threading.Lock()

    def one(job):
        r = route(args, out_dir, *job)
        with lock:
            records[(r["set"], r["file"], r["run"])] = r
            with open(log, "a") as f:
                f.write(json.dumps(r) + "\n")
        return r

    with ThreadPoolExecutor(max_workers=max(1, args.parallel)) as pool:
        done = list(pool.map(one, todo))
    print(table(runs, sets, records))
    if not args.out:
        print("dense_table: results in %s" % out_dir, file=sys.stderr)
    if any(r["broken"] for r in records.values()):
        sys.exit(2)


if __name__ == "__main__":
    main()
