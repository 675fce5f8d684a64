#!/usr/bin/env python3
"""Writes the seed corpus of report_fuzz from real runs: each problem of the end-to-end cases
(and a few generated ones) routed by router with ROUTER_SEED=1, as its text report with both
streams captured, its text report alone, its --keep-going report and its --json document, each
after the problem and the separator line; and the hostile reports that once crashed the
readers, cut down. Run from anywhere:
  make_report_seeds.py <router> <router-gen>
rewrites fuzz/corpus/report/."""
import glob
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
out = os.path.join(here, "report")
SEPARATOR = b"\n==== report ====\n"


def run(command, env_seed="1", stderr=True):
    env = dict(os.environ, ROUTER_SEED=env_seed)
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT if stderr else subprocess.DEVNULL,
                            timeout=120)
    return result.stdout


def write(name, problem, report):
    with open(os.path.join(out, name), "wb") as f:
        f.write(problem + SEPARATOR + report)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_report_seeds.py <router> <router-gen>")
    router, gen = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for old in glob.glob(os.path.join(out, "*")):
        os.remove(old)
    problems = {"example": os.path.join(root, "examples", "chip.txt")}
    for case in ("three_pin", "merge_on_reservoir", "waste_target", "route_failed", "keep_going",
                 "no_nets", "ripup", "merge_edges"):
        for path in sorted(glob.glob(os.path.join(root, "tests", "e2e", case, "*.txt"))):
            problems[case] = path
    for seed in (1, 2, 3):
        path = os.path.join(out, "gen%d.tmp" % seed)
        subprocess.run([gen, "--size", "10x10", "--time", "16", "--subproblems", "2",
                        "--nets", "2-4", "--three-pin", "0.5", "--waste", "0.3",
                        "--seed", str(seed), "-o", path], check=True)
        problems["gen%d" % seed] = path
    for name, path in sorted(problems.items()):
        problem = open(path, "rb").read()
        write(name + "_text_2to1", problem, run([router, path]))
        write(name + "_text", problem, run([router, path], stderr=False))
        write(name + "_keep_going", problem, run([router, "--keep-going", path]))
        write(name + "_json", problem, run([router, "--json", path], stderr=False))
    for tmp in glob.glob(os.path.join(out, "*.tmp")):
        os.remove(tmp)
    example = open(problems["example"], "rb").read()
    # The first net header of a report naming net -1 (it was compared with "no net yet").
    write("hostile_net_minus_one", example,
          b"--- Solving subproblem [1] ---\nnet order: [ 1 0 ]\n"
          b"*** Subproblem [1] solved! ***\nnet[-1]:40\n")
    # Nesting deeper than a result has, and bytes after a NUL.
    write("hostile_deep_json", example, b'{"a":' + b"[" * 64 + b"]" * 64 + b',"b":0}')
    json = run([router, "--json", problems["example"]], stderr=False)
    write("hostile_nul_json", example, json.rstrip(b"\n") + b"\0garbage")
    write("hostile_huge_number", example, json.replace(b'"ripups":0', b'"ripups":18446744073709551615', 1))


if __name__ == "__main__":
    main()
