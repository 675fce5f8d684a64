#!/usr/bin/env python3
"""Writes the reader's seed corpus: the example, each malformed variant that the reader's tests
reject (one file each), a few accepted spellings and, given the path of router-gen, generated
files. Run from anywhere: make_reader_seeds.py [router-gen]; rewrites
fuzz/corpus/reader/{mal,ok,gen}_*.txt."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
out = os.path.join(here, "reader")
example = open(os.path.join(root, "examples", "chip.txt")).read().splitlines()


def join(lines, sep="\n"):
    return sep.join(lines) + sep


def with_line(n, text):
    """The example with line n (1-based) replaced by text."""
    lines = list(example)
    lines[n - 1] = text
    return join(lines)


def head(n):
    return join(example[:n])


accepted = {
    "crlf": join(example, "\r\n"),
    "no_final_newline": join(example)[:-1],
    "one_line": join(example, " "),
    "plus_signs": with_line(1, "ARRAY: +16 +016"),
    "wat_off_array": with_line(4, "WAT: -1 -1"),
    "swapped_corners": with_line(9, "8 9 6 6"),
    "zero_subproblems": join(example[:4] + ["NUMSUBPROBLEMS: 0"]),
    "tight": "ARRAY:1 1TIME:0TIMECONSTRAINT:0WAT:0 0NUMSUBPROBLEMS:1BEGIN SUBPROBLEM1"
             "NUMBLOCKS:0NUMNETS:1NET a NUMPINS:2PIN b 0 0PIN c 0 0END SUBPROBLEM1",
}
rejected = {
    "empty": "",
    "leading_blank": " " + join(example),
    "bom": "\xef\xbb\xbf" + join(example),
    "lower_case": with_line(1, "array: 16 16"),
    "cut_keyword": "ARR",
    "time_missing": with_line(2, ""),
    "begin_lower": with_line(6, "BEGIN subproblem 1"),
    "fewer_blocks": with_line(7, "NUMBLOCKS: 2"),
    "count_letters": with_line(7, "NUMBLOCKS: 1x"),
    "fewer_nets": with_line(10, "NUMNETS: 3"),
    "more_pins": with_line(12, "NUMPINS: 3"),
    "fewer_pins": with_line(18, "NUMPINS: 2"),
    "end_misspelt": with_line(25, "END SUBPROBLEMS 1"),
    "cut_corner": head(8) + "6 6 8",
    "cut_end": head(24) + "END SUB",
    "fewer_sections": with_line(5, "NUMSUBPROBLEMS: 2"),
    "sign_alone": with_line(2, "TIME: -"),
    "hex": with_line(9, "6 6 8 0x9"),
    "int_max_plus_one": with_line(2, "TIME: 2147483648"),
    "int_min_minus_one": with_line(2, "TIME: -2147483649"),
    "many_digits": with_line(1, "ARRAY: 16 " + "9" * 400),
    "width_49": with_line(1, "ARRAY: 49 16"),
    "height_0": with_line(1, "ARRAY: 16 0"),
    "time_101": with_line(3, "TIMECONSTRAINT: 101"),
    "subproblems_negative": with_line(5, "NUMSUBPROBLEMS: -1"),
    "subproblems_101": with_line(5, "NUMSUBPROBLEMS: 101"),
    "blocks_13": with_line(7, "NUMBLOCKS: 13"),
    "nets_49": with_line(10, "NUMNETS: 49"),
    "pins_1": with_line(12, "NUMPINS: 1"),
    "pins_4": with_line(18, "NUMPINS: 4"),
    "pin_off_array": with_line(14, "16 0"),
    "corner_off_array": with_line(9, "6 6 8 16"),
    "long_name": with_line(11, "NET " + "n" * 32),
}

os.makedirs(out, exist_ok=True)
for name in os.listdir(out):
    if name.startswith(("mal_", "ok_")) or (len(sys.argv) > 1 and name.startswith("gen_")):
        os.remove(os.path.join(out, name))
with open(os.path.join(out, "example.txt"), "w") as f:
    f.write(join(example))
for prefix, table in (("ok_", accepted), ("mal_", rejected)):
    for name, text in table.items():
        with open(os.path.join(out, prefix + name + ".txt"), "w", newline="") as f:
            f.write(text)

generated = {
    "small": "--size 8x8 --time 20 --nets 2-4 --seed 1",
    "mixed": "--size 16x12 --time 40 --subproblems 3 --nets 2-8 --three-pin 0.4 --blocks 1-3"
             " --waste 0.3 --seed 2",
    "large": "--size 48x48 --time 100 --subproblems 2 --nets 12-20 --three-pin 0.3"
             " --blocks 4-12 --waste 0.2 --seed 3",
}
if len(sys.argv) > 1:
    for name, options in generated.items():
        subprocess.run([sys.argv[1]] + options.split() + ["-o", os.path.join(out, f"gen_{name}.txt")],
                       check=True)
