#!/usr/bin/env python3
"""Shrinks a problem file that shows a fault to a smaller one that still shows it.

    shrink.py BIN_DIR PROBLEM SEED PATTERN [OUT]

Routes with ROUTER_SEED=SEED and checks with router-check; the fault "holds" while the combined
output of the router's standard error and router-check matches the regular expression PATTERN.
Subproblems other than the first failing one, then nets, then blocks are dropped one at a time
while the fault holds. The result is written to OUT (default: PROBLEM with .min appended).
"""
import re
import subprocess
import sys


def read_problem(path):
    lines = [line.strip() for line in open(path) if line.strip()]
    head = lines[:4]
    count = int(lines[4].split(':')[1])
    i = 5
    subproblems = []
    for _ in range(count):
        i += 1  # BEGIN SUBPROBLEM
        blocks = []
        for _ in range(int(lines[i].split(':')[1])):
            blocks.append((lines[i + 1], lines[i + 2]))
            i += 2
        i += 1
        nets = []
        for _ in range(int(lines[i].split(':')[1])):
            name, pins = lines[i + 1], []
            num_pins = int(lines[i + 2].split(':')[1])
            i += 2
            for _ in range(num_pins):
                pins.append((lines[i + 1], lines[i + 2]))
                i += 2
            nets.append((name, pins))
        i += 2  # NUMNETS line consumed above; END SUBPROBLEM
        subproblems.append((blocks, nets))
    return head, subproblems


def write_problem(path, head, subproblems):
    out = list(head) + ['NUMSUBPROBLEMS: %d' % len(subproblems)]
    for k, (blocks, nets) in enumerate(subproblems, 1):
        out += ['BEGIN SUBPROBLEM %d' % k, 'NUMBLOCKS: %d' % len(blocks)]
        for b in blocks:
            out += list(b)
        out.append('NUMNETS: %d' % len(nets))
        for name, pins in nets:
            out += [name, 'NUMPINS: %d' % len(pins)]
            for p in pins:
                out += list(p)
        out.append('END SUBPROBLEM %d' % k)
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    bin_dir, problem, seed, pattern = sys.argv[1:5]
    out_path = sys.argv[5] if len(sys.argv) > 5 else problem + '.min'
    candidate = out_path + '.try'
    head, subproblems = read_problem(problem)

    def holds(subs):
        write_problem(candidate, head, subs)
        run = subprocess.run(
            'ROUTER_SEED=%s timeout 120 %s/router %s > %s.out 2> %s.err; cat %s.err; '
            '%s/router-check %s %s.out' % (seed, bin_dir, candidate, candidate, candidate,
                                           candidate, bin_dir, candidate, candidate),
            shell=True, capture_output=True, text=True)
        return re.search(pattern, run.stdout + run.stderr) is not None

    if not holds(subproblems):
        sys.exit('the fault does not show on %s' % problem)
    changed = True
    while changed:
        changed = False
        candidates = []
        for k in range(len(subproblems)):
            candidates.append(subproblems[:k] + subproblems[k + 1:])
        for k, (blocks, nets) in enumerate(subproblems):
            for i in range(len(nets)):
                candidates.append(subproblems[:k] + [(blocks, nets[:i] + nets[i + 1:])] +
                                  subproblems[k + 1:])
            for i in range(len(blocks)):
                candidates.append(subproblems[:k] + [(blocks[:i] + blocks[i + 1:], nets)] +
                                  subproblems[k + 1:])
        for subs in candidates:
            if subs and holds(subs):
                subproblems = subs
                changed = True
                break
    write_problem(out_path, head, subproblems)
    print(open(out_path).read(), end='')


if __name__ == '__main__':
    main()
