#!/usr/bin/env bash
# Checks of router-figures through the real binaries.
#
#   figures_test.sh cli <router-figures> <router> <source dir>
#       what it writes, that it solves exactly as router does, and its refusals
#   figures_test.sh pdf <router-figures> <source dir>
#       the documents of the example (through --pdf) and of the 48 x 48 fixture compile cleanly
#       with pdflatex; exits 77 (reported as skipped) when pdflatex is not installed
set -uo pipefail

mode=${1:-}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

scratch=$(mktemp -d /tmp/figures_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# expect_refusal <status> <name> <expected stderr line> <args...>: the exit status, exactly the
# one line on standard error, nothing on standard output.
expect_refusal() {
  local expected_status=$1 name=$2 expected=$3
  shift 3
  local status=0
  "$figures" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  if [[ $status -ne $expected_status ]]; then
    fail "$name: exit status $status, expected $expected_status"
  fi
  if [[ $(cat "$scratch/err") != "$expected" ]]; then
    fail "$name: standard error is '$(cat "$scratch/err")', expected '$expected'"
  fi
  if [[ -s $scratch/out ]]; then
    fail "$name: standard output is not empty"
  fi
}

# expect_output_loss <name> <how>: router-figures on the example with its standard output lost
# in one of the ways a shell loses it ends with one line on standard error and status 1.
expect_output_loss() {
  local name=$1 how=$2 status=0
  rm -rf "$scratch/lost"
  case $how in
  full) "$figures" "$src/examples/chip.txt" --out "$scratch/lost" >/dev/full 2>"$scratch/err" ||
    status=$? ;;
  closed) "$figures" "$src/examples/chip.txt" --out "$scratch/lost" >&- 2>"$scratch/err" ||
    status=$? ;;
  pipe)
    # The pipe's reader is closed before router-figures starts, so that its first write fails
    # however little it writes; SIGPIPE stays ignored in it.
    status=$(
      python3 - "$scratch/err" "$figures" "$src/examples/chip.txt" --out "$scratch/lost" <<'EOF'
import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
with open(sys.argv[1], "wb") as err:
    print(subprocess.run(sys.argv[2:], stdout=write_end, stderr=err, restore_signals=False).returncode)
EOF
    ) ;;
  help) "$figures" --help >/dev/full 2>"$scratch/err" || status=$? ;;
  esac
  [[ $status -eq 1 ]] || fail "$name: exit status $status, expected 1"
  local errors
  errors=$(grep -c 'write error on standard output' "$scratch/err")
  [[ $errors -eq 1 ]] || fail "$name: no one-line write error: $(cat "$scratch/err")"
  [[ $(tail -n 1 "$scratch/err") == "router-figures: write error on standard output"* ]] ||
    fail "$name: the write error is not the last line: $(cat "$scratch/err")"
}

case $mode in
cli)
  figures=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  router=$3
  src=$4
  export ROUTER_SEED=7

  # Same seed, same routing: the standard output is router's, byte for byte.
  out=$scratch/all
  "$router" "$src/tools/figures/testdata/large.txt" >"$scratch/router.out" 2>"$scratch/router.err"
  if ! "$figures" "$src/tools/figures/testdata/large.txt" --out "$out" >"$scratch/figures.out" \
    2>"$scratch/figures.err"; then
    fail "large.txt: router-figures failed: $(cat "$scratch/figures.err")"
  fi
  cmp -s "$scratch/router.out" "$scratch/figures.out" ||
    fail "large.txt: standard output differs from router's"
  for f in large_subproblems.tex large_p1.tex large_p2.tex large_p1_voltage.tex \
    large_p2_voltage.tex; do
    [[ -s $out/$f ]] || fail "large.txt: $f missing or empty"
    grep -qF "wrote $out/$f" "$scratch/figures.err" || fail "large.txt: no message about $f"
  done
  # Each figure holds its template's text: no copy of the templates is left beside them.
  [[ $(ls "$out" | tr '\n' ' ') == \
    "large_p1.tex large_p1_voltage.tex large_p2.tex large_p2_voltage.tex large_subproblems.tex " ]] ||
    fail "large.txt: files other than the figures: $(ls "$out" | tr '\n' ' ')"
  # Each figure starts from the template; each document has one figure per step 0..T.
  head -c "$(wc -c <"$src/templates/template.tex")" "$out/large_p2.tex" |
    cmp -s - "$src/templates/template.tex" || fail "large_p2.tex does not start with the template"
  figures_in_doc=$(grep -c 'caption{time=' "$out/large_p1_voltage.tex")
  [[ $figures_in_doc -eq 71 ]] || fail "large_p1_voltage.tex has $figures_in_doc figures, not 71"
  grep -qF '{tank\#1}' "$out/large_p1.tex" || fail "the block name tank#1 is not drawn as tank\\#1"
  grep -qF 'mixer-2' "$out/large_p1.tex" || fail "the block name mixer_2 is not hyphenated"
  printf '\\input{large_p1.tex}\n\\input{large_p2.tex}\n' >"$scratch/inputs"
  grep -F '\input{' "$out/large_subproblems.tex" | cmp -s - "$scratch/inputs" ||
    fail "large_subproblems.tex does not input both figures in order"

  # One subproblem; the prefix is the base name with unsafe characters replaced.
  cp "$src/examples/chip.txt" "$scratch/my chip#2.txt"
  "$router" "$scratch/my chip#2.txt" 1 >"$scratch/router1.out" 2>/dev/null
  if ! "$figures" "$scratch/my chip#2.txt" 1 --out "$scratch/one" >"$scratch/one.out" \
    2>"$scratch/one.err"; then
    fail "subproblem 1: router-figures failed: $(cat "$scratch/one.err")"
  fi
  cmp -s "$scratch/router1.out" "$scratch/one.out" || fail "subproblem 1: output differs from router's"
  [[ -s $scratch/one/my-chip-2_p1.tex && -s $scratch/one/my-chip-2_p1_voltage.tex ]] ||
    fail "subproblem 1: my-chip-2_p1.tex or my-chip-2_p1_voltage.tex missing"
  grep -qF '\caption{my-chip-2-subproblem-1}' "$scratch/one/my-chip-2_p1.tex" ||
    fail "subproblem 1: caption is not my-chip-2-subproblem-1"

  # Templates in the output directory itself are read and left as they are.
  mkdir -p "$scratch/self"
  cp "$src/templates/template.tex" "$src/templates/result_header.tex" "$scratch/self/"
  "$figures" "$src/examples/chip.txt" --out "$scratch/self" --templates "$scratch/self" \
    >/dev/null 2>&1 || fail "--templates equal to --out: router-figures failed"
  cmp -s "$src/templates/template.tex" "$scratch/self/template.tex" ||
    fail "--templates equal to --out: template.tex was damaged"

  # On a terminal router's output goes into <prefix>_report.txt (both streams, as 2>&1 mixes
  # them), which router-check reads; the terminal gets only this program's notes.
  if command -v script >/dev/null 2>&1; then
    "$router" "$src/examples/chip.txt" >"$scratch/mixed.out" 2>&1
    script -qec "'$figures' '$src/examples/chip.txt' --out '$scratch/tty'" /dev/null \
      >"$scratch/tty.log" 2>&1 || fail "on a terminal: router-figures failed: $(cat "$scratch/tty.log")"
    cmp -s "$scratch/mixed.out" "$scratch/tty/chip_report.txt" ||
      fail "on a terminal: chip_report.txt is not router's output"
    grep -qF -- '--- Solving subproblem' "$scratch/tty.log" &&
      fail "on a terminal: the report went to the terminal"
    grep -qF "wrote $scratch/tty/chip_report.txt" "$scratch/tty.log" ||
      fail "on a terminal: no note of the report file: $(cat "$scratch/tty.log")"
  else
    echo "note: script (Debian bsdutils) is not installed; the terminal case was not tried"
  fi

  # The working directory plays no part beyond resolving a relative --out: its own templates
  # are neither read nor written, and the figures are those of the run above.
  mkdir -p "$scratch/cwd"
  printf 'junk\n' >"$scratch/cwd/template.tex"
  printf 'junk\n' >"$scratch/cwd/result_header.tex"
  (cd "$scratch/cwd" && "$figures" "$src/tools/figures/testdata/large.txt" --out rel >/dev/null \
    2>&1) || fail "relative --out: router-figures failed"
  for f in large_p1.tex large_p2.tex large_p1_voltage.tex large_p2_voltage.tex; do
    cmp -s "$out/$f" "$scratch/cwd/rel/$f" || fail "relative --out: $f differs"
  done
  [[ $(cat "$scratch/cwd/template.tex" "$scratch/cwd/result_header.tex") == $'junk\njunk' ]] ||
    fail "relative --out: the working directory's templates were changed"

  # A file without subproblems writes nothing and says so.
  printf 'ARRAY: 4 4\nTIME: 1\nTIMECONSTRAINT: 5\nWAT: 0 0\nNUMSUBPROBLEMS: 0\n' >"$scratch/empty.txt"
  status=0
  "$figures" "$scratch/empty.txt" --out "$scratch/none" >/dev/null 2>"$scratch/empty.err" || status=$?
  [[ $status -eq 0 ]] || fail "no subproblems: exit status $status"
  grep -qF 'has no subproblems; nothing written' "$scratch/empty.err" ||
    fail "no subproblems: no message: $(cat "$scratch/empty.err")"
  [[ -e $scratch/none ]] && fail "no subproblems: the output directory was created"

  # A net walled in by blockages: router's failure ends the run, the subproblem figure stays.
  cat >"$scratch/walled.txt" <<'PROBLEM'
ARRAY: 6 6
TIME: 10
TIMECONSTRAINT: 12
WAT: 5 5
NUMSUBPROBLEMS: 1
BEGIN SUBPROBLEM 1
NUMBLOCKS: 2
BLOCK b1
1 0 1 1
BLOCK b2
0 1 0 1
NUMNETS: 1
NET walled
NUMPINS: 2
PIN s
3 3
PIN t
0 0
END SUBPROBLEM 1
PROBLEM
  status=0
  "$figures" "$scratch/walled.txt" --out "$scratch/walled" >/dev/null 2>"$scratch/walled.err" ||
    status=$?
  [[ $status -eq 1 ]] || fail "failed route: exit status $status, expected 1"
  [[ $(tail -n 1 "$scratch/walled.err") == "Error: route failed!" ]] ||
    fail "failed route: last message is not router's: $(tail -n 1 "$scratch/walled.err")"
  [[ -s $scratch/walled/walled_p1.tex && -s $scratch/walled/walled_subproblems.tex ]] ||
    fail "failed route: the subproblem figure was not written first"
  [[ -e $scratch/walled/walled_p1_voltage.tex ]] &&
    fail "failed route: a voltage document was written"

  # The report from standard input; the figures are named "problem".
  "$router" "$src/examples/chip.txt" >"$scratch/router_stdin.out" 2>/dev/null
  if ! "$figures" - --out "$scratch/stdin" <"$src/examples/chip.txt" >"$scratch/stdin.out" \
    2>"$scratch/stdin.err"; then
    fail "standard input: router-figures failed: $(cat "$scratch/stdin.err")"
  fi
  cmp -s "$scratch/router_stdin.out" "$scratch/stdin.out" ||
    fail "standard input: output differs from router's"
  [[ -s $scratch/stdin/problem_p1.tex && -s $scratch/stdin/problem_p1_voltage.tex ]] ||
    fail "standard input: problem_p1.tex or problem_p1_voltage.tex missing"

  # File names that pdflatex writes: no leading dot, no blank or other awkward byte.
  for name in '.hidden.txt' '..two dots.txt' $'caf\xc3\xa9 #1.txt' '...txt'; do
    case $name in
    .hidden.txt) want=hidden ;;
    '..two dots.txt') want=two-dots ;;
    '...txt') want=problem ;;
    *) want=caf----1 ;;
    esac
    rm -rf "$scratch/named"
    mkdir -p "$scratch/named"
    cp "$src/examples/chip.txt" "$scratch/named/$name"
    if ! "$figures" "$scratch/named/$name" --out "$scratch/named/out" >/dev/null \
      2>"$scratch/named.err"; then
      fail "'$name': router-figures failed: $(cat "$scratch/named.err")"
    fi
    [[ -s $scratch/named/out/${want}_p1.tex && -s $scratch/named/out/${want}_p1_voltage.tex &&
      -s $scratch/named/out/${want}_subproblems.tex ]] ||
      fail "'$name': the figures are not named ${want}_*: $(ls "$scratch/named/out")"
  done

  # The problem file is never written over, whichever output it would be and however it is
  # reached; nothing is written then. A problem file named like a template is only read.
  for name in template.tex result_header.tex; do
    mkdir -p "$scratch/own_$name"
    cp "$src/examples/chip.txt" "$scratch/own_$name/$name"
    status=0
    (cd "$scratch/own_$name" && "$figures" "$name" >"$scratch/out" 2>"$scratch/err") || status=$?
    [[ $status -eq 0 ]] || fail "problem named $name: exit status $status: $(cat "$scratch/err")"
    cmp -s "$src/examples/chip.txt" "$scratch/own_$name/$name" ||
      fail "problem named $name: the problem file was written over"
  done
  mkdir -p "$scratch/own_p1"
  cp "$src/examples/chip.txt" "$scratch/own_p1/problem_p1.tex"
  status=0
  (cd "$scratch/own_p1" && "$figures" - <problem_p1.tex >/dev/null 2>"$scratch/err") ||
    status=$?
  [[ $status -eq 1 ]] && grep -qF "'./problem_p1.tex' is the problem file" "$scratch/err" ||
    fail "problem on standard input from problem_p1.tex: status $status, $(cat "$scratch/err")"
  cmp -s "$src/examples/chip.txt" "$scratch/own_p1/problem_p1.tex" ||
    fail "problem on standard input from problem_p1.tex: the problem file was written over"
  [[ $(ls "$scratch/own_p1") == "problem_p1.tex" ]] ||
    fail "problem on standard input: files were written: $(ls "$scratch/own_p1")"
  mkdir -p "$scratch/linked/out"
  cp "$src/examples/chip.txt" "$scratch/linked/chip.txt"
  ln "$scratch/linked/chip.txt" "$scratch/linked/out/chip_p1.tex"
  expect_refusal 1 "a hard link as an output" \
    "router-figures: '$scratch/linked/out/chip_p1.tex' is the problem file; it would be written over (choose another --out directory or rename the problem file)" \
    "$scratch/linked/chip.txt" --out "$scratch/linked/out"
  rm "$scratch/linked/out/chip_p1.tex"
  ln -s ../chip.txt "$scratch/linked/out/chip_p1_voltage.pdf"
  if ! "$figures" "$scratch/linked/chip.txt" --out "$scratch/linked/out" >/dev/null 2>&1; then
    fail "a link where only --pdf would write: router-figures failed"
  fi
  expect_refusal 1 "a symbolic link as a PDF output" \
    "router-figures: '$scratch/linked/out/chip_p1_voltage.pdf' is the problem file; it would be written over (choose another --out directory or rename the problem file)" \
    "$scratch/linked/chip.txt" --out "$scratch/linked/out" --pdf
  cmp -s "$src/examples/chip.txt" "$scratch/linked/chip.txt" ||
    fail "links: the problem file was written over"

  # A write that fails (past the file size limit, as on a full disk) leaves the figures finished
  # before it and no part of the one it was writing, nor anything of its own.
  rm -rf "$scratch/limited"
  status=0
  (trap '' XFSZ; ulimit -f 16; "$figures" "$src/examples/chip.txt" --out "$scratch/limited" \
    >/dev/null 2>"$scratch/err") || status=$?
  [[ $status -eq 1 ]] || fail "a failed write: exit status $status, expected 1"
  [[ $(ls -A "$scratch/limited" | tr '\n' ' ') == \
    "chip_p1.tex chip_subproblems.tex " ]] ||
    fail "a failed write: left $(ls -A "$scratch/limited" | tr '\n' ' ')"
  "$figures" "$src/examples/chip.txt" --out "$scratch/unlimited" >/dev/null 2>&1
  cmp -s "$scratch/limited/chip_p1.tex" "$scratch/unlimited/chip_p1.tex" ||
    fail "a failed write: the figure finished before it differs"

  # A report that does not reach standard output is a failure.
  expect_output_loss "standard output full" full
  expect_output_loss "standard output closed" closed
  expect_output_loss "reader gone, SIGPIPE ignored" pipe
  expect_output_loss "help to a full standard output" help

  # Help and version on standard output, status 0.
  status=0
  "$figures" --help >"$scratch/help" 2>"$scratch/err" || status=$?
  [[ $status -eq 0 && ! -s $scratch/err ]] || fail "--help: status $status, $(cat "$scratch/err")"
  for word in 'Usage: router-figures problem.txt' --out --templates --pdf 'Exit status'; do
    grep -qF -- "$word" "$scratch/help" || fail "--help does not mention $word"
  done
  "$figures" -h | cmp -s - "$scratch/help" || fail "-h differs from --help"
  [[ $("$figures" --version | head -1) =~ ^router-figures\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fail "--version: $("$figures" --version)"

  # Usage errors: status 2, one line naming what is wrong, before anything is read or written.
  usage="router-figures problem.txt [subproblem id] [--out DIR] [--templates DIR] [--pdf]"
  expect_refusal 2 "no arguments" "router-figures: expects a problem file: $usage"
  expect_refusal 2 "three operands" "router-figures: unexpected operand '2': $usage" \
    "$src/examples/chip.txt" 1 2
  expect_refusal 2 "unknown option" "router-figures: unknown option --bogus" \
    "$src/examples/chip.txt" --bogus
  expect_refusal 2 "--out without a value" "router-figures: --out expects a value" \
    "$src/examples/chip.txt" --out
  expect_refusal 2 "--out= without a value" "router-figures: --out expects a value" \
    "$src/examples/chip.txt" --out=
  expect_refusal 2 "--out empty" "router-figures: --out expects a directory, got ''" \
    "$src/examples/chip.txt" --out ""
  expect_refusal 2 "id not a number" \
    "router-figures: subproblem id must be a positive decimal number, got 'one'" \
    "$scratch/nope.txt" one --out "$scratch/x"
  expect_refusal 2 "id with trailing letters" \
    "router-figures: subproblem id must be a positive decimal number, got '2abc'" \
    "$src/examples/chip.txt" 2abc --out "$scratch/x"
  expect_refusal 2 "id -1" "router-figures: subproblem id must be a positive decimal number, got '-1'" \
    "$src/examples/chip.txt" -1 --out "$scratch/x"
  expect_refusal 2 "id out of range" \
    "router-figures: there is no subproblem 2: the file has subproblem 1 only" \
    "$src/examples/chip.txt" 2 --out "$scratch/x"
  expect_refusal 2 "id zero" "router-figures: there is no subproblem 0: the file has subproblem 1 only" \
    "$src/examples/chip.txt" 0 --out="$scratch/x"
  [[ -e $scratch/x ]] && fail "a refused id still created the output directory"

  # Other refusals: status 1, each before anything is written.
  expect_refusal 1 "missing problem file" \
    "router-figures: cannot open '$scratch/nope.txt': No such file or directory" \
    "$scratch/nope.txt" --out "$scratch/x"
  printf 'ARRAY: 4 4\nTIME: 1\n' >"$scratch/short.txt"
  expect_refusal 1 "malformed problem file" \
    "$scratch/short.txt:3: expected \"TIMECONSTRAINT:\", found end of file" \
    "$scratch/short.txt" --out "$scratch/x"
  expect_refusal 1 "malformed problem on standard input" \
    "<stdin>:3: expected \"TIMECONSTRAINT:\", found end of file" - --out "$scratch/x" \
    <"$scratch/short.txt"
  [[ -e $scratch/x ]] && fail "an unreadable problem still created the output directory"
  mkdir -p "$scratch/notemplates"
  expect_refusal 1 "templates missing" \
    "router-figures: template '$scratch/notemplates/template.tex' is missing or unreadable: No such file or directory" \
    "$src/examples/chip.txt" --templates "$scratch/notemplates" --out "$scratch/y"
  [[ -e $scratch/y ]] && fail "missing templates still created the output directory"
  touch "$scratch/plainfile"
  expect_refusal 1 "--out is a file" \
    "router-figures: cannot create output directory '$scratch/plainfile': Not a directory" \
    "$src/examples/chip.txt" --out "$scratch/plainfile"
  mkdir -p "$scratch/blocked/chip_p1_voltage.tex"
  expect_refusal 1 "unwritable output file" \
    "router-figures: cannot write '$scratch/blocked/chip_p1_voltage.tex': Is a directory" \
    "$src/examples/chip.txt" --out "$scratch/blocked"
  [[ -e $scratch/blocked/template.tex || -e $scratch/blocked/chip_p1.tex ]] &&
    fail "an unwritable output file still let files be written"
  ROUTER_SEED=x expect_refusal 1 "bad seed" \
    "Error: ROUTER_SEED must be a decimal number from 0 to 4294967295" \
    "$src/examples/chip.txt" --out "$scratch/z"
  ;;
pdf)
  figures=$2
  src=$3
  if ! command -v pdflatex >/dev/null 2>&1; then
    echo "pdflatex is not installed: skipping the LaTeX compile test"
    exit 77
  fi
  export ROUTER_SEED=5
  # check_log <name> <log>: a clean run leaves no error, warning, overfull box or missing glyph.
  check_log() {
    local bad='^! |LaTeX Warning|Overfull|Missing character'
    if grep -qE "$bad" "$2"; then
      fail "$1: $(basename "$2") reports: $(grep -E "$bad" "$2" | head -3)"
    fi
  }
  # check_fonts <name> <pdf>: every glyph comes from a real font, none from a bitmap that
  # METAFONT had to make up on the spot.
  check_fonts() {
    command -v pdffonts >/dev/null 2>&1 || return 0
    if pdffonts "$2" | grep -q 'Type 3'; then
      fail "$1: $(basename "$2") uses a bitmap (Type 3) font: $(pdffonts "$2" | tail -n +3)"
    fi
  }
  # The example through --pdf: both documents, one voltage page per time step 0..T.
  out=$scratch/chip
  if "$figures" "$src/examples/chip.txt" --out "$out" --pdf >/dev/null 2>"$scratch/chip.err"; then
    for doc in chip_subproblems chip_p1_voltage; do
      [[ -s $out/$doc.pdf ]] || fail "chip: $doc.pdf missing"
      grep -qF "wrote $out/$doc.pdf" "$scratch/chip.err" || fail "chip: no message about $doc.pdf"
      check_log chip "$out/$doc.log"
      check_fonts chip "$out/$doc.pdf"
    done
    if command -v pdfinfo >/dev/null 2>&1; then
      steps=$(grep -m1 '^TIMECONSTRAINT:' "$src/examples/chip.txt" | tr -dc '0-9')
      pages=$(pdfinfo "$out/chip_p1_voltage.pdf" | awk '/^Pages:/ {print $2}')
      [[ $pages -eq $((steps + 1)) ]] || fail "chip: voltage PDF has $pages pages, not $((steps + 1))"
    fi
  else
    fail "chip: router-figures --pdf failed: $(cat "$scratch/chip.err")"
  fi
  # Names of any bytes, a reservoir off the array, and a problem file whose name pdflatex would
  # not accept as it is, each on its own.
  awkward() {
    printf 'ARRAY: 8 8\nTIME: 1\nTIMECONSTRAINT: 14\nWAT: %s\nNUMSUBPROBLEMS: 2\n' "$1"
    printf 'BEGIN SUBPROBLEM 1\nNUMBLOCKS: 2\nBLOCK \xe4\xb8\xad\xe6\x96\x87\n3 3 4 4\n'
    printf 'BLOCK \\par{\n6 2 6 2\nNUMNETS: 2\nNET a\nNUMPINS: 2\nPIN \xff\xfe\n0 0\n'
    printf 'PIN a\x01b\x7f\n7 7\nNET b\nNUMPINS: 3\nPIN #$%%&~^\\{}\n0 7\n'
    printf 'PIN <>|"__\n0 4\nPIN caf\xc3\xa9\n2 6\nEND SUBPROBLEM 1\n'
    printf 'BEGIN SUBPROBLEM 2\nNUMBLOCKS: 0\nNUMNETS: 1\nNET c\nNUMPINS: 2\n'
    printf 'PIN $x$\n1 1\nPIN }{\n6 6\nEND SUBPROBLEM 2\n'
  }
  plain() {
    LC_ALL=C sed -e 's/^BLOCK .*/BLOCK b/' -e 's/^PIN .*/PIN p/' <(awkward "$1")
  }
  for case in 'awkward|7 0|awkward.txt|awkward' 'plain|1000 0|chip.txt|chip' \
    'plain|-2147483648 -2147483648|chip.txt|chip' 'plain|3 8|chip.txt|chip' \
    'plain|7 0|.my chip #1.txt|my-chip--1'; do
    IFS='|' read -r names wat file prefix <<<"$case"
    what="$names names, WAT $wat, '$file'"
    out=$scratch/awkward
    rm -rf "$out"
    mkdir -p "$out"
    "$names" "$wat" >"$out/$file"
    if "$figures" "$out/$file" --out "$out" --pdf >/dev/null 2>"$scratch/awkward.err"; then
      for doc in "${prefix}_subproblems" "${prefix}_p1_voltage" "${prefix}_p2_voltage"; do
        [[ -s $out/$doc.pdf ]] || fail "$what: $doc.pdf missing"
        check_log "$what" "$out/$doc.log"
        check_fonts "$what" "$out/$doc.pdf"
      done
    else
      fail "$what: router-figures --pdf failed: $(grep -v '^router-figures: wrote' "$scratch/awkward.err")"
    fi
  done
  # The largest array fits its page: both subproblem figures, and the first steps of the
  # voltage document (all 71 would only take longer).
  out=$scratch/large
  if "$figures" "$src/tools/figures/testdata/large.txt" --out "$out" >/dev/null \
    2>"$scratch/large.err"; then
    awk '/^\\begin\{figure\}/ { n++ } n <= 3 { print } END { printf "\\end{document}" }' \
      "$out/large_p1_voltage.tex" >"$out/large_first_steps.tex"
    for doc in large_subproblems large_first_steps; do
      (cd "$out" && pdflatex -interaction=nonstopmode -halt-on-error "$doc.tex" </dev/null \
        >/dev/null 2>&1) || fail "large: pdflatex failed on $doc.tex"
      [[ -s $out/$doc.pdf ]] || fail "large: $doc.pdf missing"
      check_log large "$out/$doc.log"
    done
  else
    fail "large: router-figures failed: $(cat "$scratch/large.err")"
  fi
  ;;
*)
  echo "usage: $0 cli <router-figures> <router> <source dir> | pdf <router-figures> <source dir>" >&2
  exit 2
  ;;
esac

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all router-figures $mode checks passed"
