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

# expect_refusal <name> <expected stderr substring> <args...>: exit status 1, one line on
# standard error holding the substring, nothing on standard output.
expect_refusal() {
  local name=$1 expected=$2
  shift 2
  local status=0
  "$figures" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  if [[ $status -ne 1 ]]; then
    fail "$name: exit status $status, expected 1"
  fi
  if ! grep -qF -- "$expected" "$scratch/err"; then
    fail "$name: standard error lacks '$expected': $(cat "$scratch/err")"
  fi
  if [[ $(wc -l <"$scratch/err") -gt 2 ]]; then
    fail "$name: more than the message on standard error: $(cat "$scratch/err")"
  fi
  if [[ -s $scratch/out ]]; then
    fail "$name: standard output is not empty"
  fi
}

case $mode in
cli)
  figures=$2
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
  for f in template.tex result_header.tex large_subproblems.tex large_p1.tex large_p2.tex \
    large_p1_voltage.tex large_p2_voltage.tex; do
    [[ -s $out/$f ]] || fail "large.txt: $f missing or empty"
    grep -qF "wrote $out/$f" "$scratch/figures.err" || [[ $f == *template.tex || \
      $f == result_header.tex ]] || fail "large.txt: no message about $f"
  done
  cmp -s "$src/templates/template.tex" "$out/template.tex" || fail "template.tex copy differs"
  cmp -s "$src/templates/result_header.tex" "$out/result_header.tex" ||
    fail "result_header.tex copy differs"
  # Each figure starts from the template; each document has one figure per step 0..T.
  head -c "$(wc -c <"$src/templates/template.tex")" "$out/large_p2.tex" |
    cmp -s - "$src/templates/template.tex" || fail "large_p2.tex does not start with the template"
  figures_in_doc=$(grep -c 'caption{time=' "$out/large_p1_voltage.tex")
  [[ $figures_in_doc -eq 71 ]] || fail "large_p1_voltage.tex has $figures_in_doc figures, not 71"
  grep -qF 'tank-1' "$out/large_p1.tex" || fail "the block name tank#1 is not drawn as tank-1"
  grep -qF 'mixer-2' "$out/large_p1.tex" || fail "the block name mixer_2 is not hyphenated"
  grep -qF 'LaTeX special characters' "$scratch/figures.err" ||
    fail "no note about the replaced special characters"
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

  # Templates taken from the output directory itself survive being copied onto themselves.
  mkdir -p "$scratch/self"
  cp "$src/templates/template.tex" "$src/templates/result_header.tex" "$scratch/self/"
  "$figures" "$src/examples/chip.txt" --out "$scratch/self" --templates "$scratch/self" \
    >/dev/null 2>&1 || fail "--templates equal to --out: router-figures failed"
  cmp -s "$src/templates/template.tex" "$scratch/self/template.tex" ||
    fail "--templates equal to --out: template.tex was damaged"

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

  # Refusals, each before anything is written.
  expect_refusal "no arguments" "Usage: router-figures problem.txt"
  expect_refusal "three positional arguments" "Usage:" "$src/examples/chip.txt" 1 2
  expect_refusal "unknown option" "unknown option '--bogus'" "$src/examples/chip.txt" --bogus
  expect_refusal "--out without a value" "--out needs a directory" "$src/examples/chip.txt" --out
  expect_refusal "missing problem file" "Open file '$scratch/nope.txt' error" "$scratch/nope.txt" \
    --out "$scratch/x"
  expect_refusal "id not a number" "subproblem id 'one' is not a number" \
    "$src/examples/chip.txt" one --out "$scratch/x"
  expect_refusal "id out of range" "subproblem id 2 is out of range" "$src/examples/chip.txt" 2 \
    --out "$scratch/x"
  expect_refusal "id zero" "subproblem id 0 is out of range" "$src/examples/chip.txt" 0 \
    --out "$scratch/x"
  [[ -e $scratch/x ]] && fail "a refused id still created the output directory"
  mkdir -p "$scratch/notemplates"
  expect_refusal "templates missing" "template '$scratch/notemplates/template.tex' is missing" \
    "$src/examples/chip.txt" --templates "$scratch/notemplates" --out "$scratch/y"
  [[ -e $scratch/y ]] && fail "missing templates still created the output directory"
  touch "$scratch/plainfile"
  expect_refusal "--out is a file" "cannot create output directory" "$src/examples/chip.txt" \
    --out "$scratch/plainfile"
  mkdir -p "$scratch/blocked/chip_p1_voltage.tex"
  expect_refusal "unwritable output file" "cannot write '$scratch/blocked/chip_p1_voltage.tex'" \
    "$src/examples/chip.txt" --out "$scratch/blocked"
  [[ -e $scratch/blocked/template.tex || -e $scratch/blocked/chip_p1.tex ]] &&
    fail "an unwritable output file still let files be written"
  ROUTER_SEED=x expect_refusal "bad seed" "ROUTER_SEED must be a decimal number" \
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
  # check_log <name> <log>: a clean run leaves no error, warning or overfull box.
  check_log() {
    if grep -qE '^! |LaTeX Warning|Overfull' "$2"; then
      fail "$1: $(basename "$2") reports: $(grep -E '^! |LaTeX Warning|Overfull' "$2" | head -3)"
    fi
  }
  # The example through --pdf: both documents, one voltage page per time step 0..T.
  out=$scratch/chip
  if "$figures" "$src/examples/chip.txt" --out "$out" --pdf >/dev/null 2>"$scratch/chip.err"; then
    for doc in chip_subproblems chip_p1_voltage; do
      [[ -s $out/$doc.pdf ]] || fail "chip: $doc.pdf missing"
      grep -qF "wrote $out/$doc.pdf" "$scratch/chip.err" || fail "chip: no message about $doc.pdf"
      check_log chip "$out/$doc.log"
    done
    if command -v pdfinfo >/dev/null 2>&1; then
      steps=$(grep -m1 '^TIMECONSTRAINT:' "$src/examples/chip.txt" | tr -dc '0-9')
      pages=$(pdfinfo "$out/chip_p1_voltage.pdf" | awk '/^Pages:/ {print $2}')
      [[ $pages -eq $((steps + 1)) ]] || fail "chip: voltage PDF has $pages pages, not $((steps + 1))"
    fi
  else
    fail "chip: router-figures --pdf failed: $(cat "$scratch/chip.err")"
  fi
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
