#!/usr/bin/env python3
"""The layers hold: a header of a layer above does not compile from a layer below.

grain_test.py <compile_commands.json> <source dir>

Each probe is one #include compiled with the very flags of a source of a layer, as the build
compiles that source (the compile database of the build): the includes with the grain must
compile, those against it must fail because the header is not found. Every quoted include in
the layers' sources names a plain file, so that no path climbs around the include directories.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# (a source of the layer, the header, whether it may include it)
PROBES = [
    # The core: nothing but itself.
    ("src/Router.cpp", "Router.h", True),
    ("src/Router.cpp", "report.h", False),
    ("src/Router.cpp", "result_json.h", False),
    ("src/Router.cpp", "figures.h", False),
    ("src/Router.cpp", "runner.h", False),
    ("src/Router.cpp", "candidates.h", False),
    ("src/Router.cpp", "router_cli.h", False),
    ("src/Router.cpp", "check.h", False),
    ("src/Router.cpp", "view.h", False),
    ("src/Router.cpp", "gen.h", False),
    ("src/report_format.cpp", "report.h", False),
    # The results: the core below, nothing of the run or the companions.
    ("results/result_json.cpp", "Router.h", True),
    ("results/result_json.cpp", "report_format.h", True),
    ("results/result_json.cpp", "runner.h", False),
    ("results/result_json.cpp", "candidates.h", False),
    ("results/result_json.cpp", "check.h", False),
    ("results/report.cpp", "view.h", False),
    # The run: the results and the core, no companion.
    ("run/runner.cpp", "result_json.h", True),
    ("run/runner.cpp", "figures.h", True),
    ("run/runner.cpp", "Router.h", True),
    ("run/runner.cpp", "check.h", False),
    ("run/runner.cpp", "view.h", False),
    ("run/router_cli.cpp", "gen.h", False),
    # The companions: the results and the core, not the run, and not each other but for the
    # viewer, which shows router-check's findings, and the generator, which checks its plans.
    ("tools/check/check.cpp", "report.h", True),
    ("tools/check/check.cpp", "runner.h", False),
    ("tools/check/check.cpp", "view.h", False),
    ("tools/check/check.cpp", "gen.h", False),
    ("tools/view/view.cpp", "check.h", True),
    ("tools/view/view.cpp", "runner.h", False),
    ("tools/view/view.cpp", "gen.h", False),
    ("tools/gen/gen.cpp", "report.h", True),
    ("tools/gen/gen.cpp", "check.h", True),
    ("tools/gen/gen.cpp", "runner.h", False),
    ("tools/gen/planted.cpp", "view.h", False),
]

LAYER_DIRS = ["src", "results", "run", "tools"]


def command_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def probe_command(entry, probe):
    """The entry's compile command with probe in place of its source, checked for syntax only."""
    args = command_of(entry)
    source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg == "-c":
            continue
        if os.path.realpath(os.path.join(entry["directory"], arg)) == source:
            continue
        out.append(arg)
    return out + ["-fsyntax-only", probe]


def main():
    database, root = sys.argv[1], os.path.realpath(sys.argv[2])
    with open(database) as f:
        entries = {os.path.realpath(os.path.join(e["directory"], e["file"])): e for e in json.load(f)}
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for source, header, allowed in PROBES:
            entry = entries.get(os.path.join(root, source))
            if entry is None:
                failures.append("%s: not in the compile database" % source)
                continue
            probe = os.path.join(scratch, "probe.cpp")
            with open(probe, "w") as f:
                f.write('#include "%s"\n' % header)
            run = subprocess.run(probe_command(entry, probe), cwd=entry["directory"],
                                 capture_output=True, text=True)
            not_found = header in run.stderr and (
                "No such file" in run.stderr or "file not found" in run.stderr)
            if allowed and run.returncode != 0:
                failures.append("%s may include %s, but it does not compile:\n%s" %
                                (source, header, run.stderr))
            elif not allowed and run.returncode == 0:
                failures.append("%s includes %s against the grain, and it compiles" %
                                (source, header))
            elif not allowed and not not_found:
                failures.append("%s including %s fails for another reason than the missing "
                                "header:\n%s" % (source, header, run.stderr))
            else:
                print("%-26s %-16s %s" % (source, header,
                                          "compiles" if allowed else "not found, as it must be"))
    quoted = re.compile(r'^\s*#\s*include\s*"([^"]*)"')
    for layer in LAYER_DIRS:
        for base, _, files in os.walk(os.path.join(root, layer)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                with open(path, errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = quoted.match(line)
                        if m and "/" in m.group(1):
                            failures.append("%s:%d: #include \"%s\" names a path around the "
                                            "include directories" %
                                            (os.path.relpath(path, root), number, m.group(1)))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
