#!/usr/bin/env bash
# The Makefile's targets that run something, against a stand-in for cmake that prints a long
# build log and puts stand-in tools into the build directory:
#
#   check.sh <source dir>
#
# make run prints the route and nothing of a build that succeeds, all of one that fails; make
# build keeps the whole log; make figures names the PDFs it made, or says why it made none; the
# targets that run something build what they run and no more.
set -uo pipefail

src=$1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

scratch=$(mktemp -d /tmp/make_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build

# The stand-in cmake: "-S . -B DIR ..." configures, "--build DIR ..." builds; both print many
# lines. "--install DIR ..." does nothing. Every build and install call is appended to
# DIR/calls. STUB_FAIL=1 makes the build fail; STUB_PDF=1 makes router-figures write PDFs.
cat >"$scratch/cmake" <<'STUB'
#!/bin/sh
if [ "$1" = "--install" ]; then
  echo "$*" >>"$2/calls"
  exit 0
fi
if [ "$1" = "--build" ]; then
  dir=$2
  echo "$*" >>"$dir/calls"
  i=0
  while [ $i -lt 150 ]; do echo "[ $i%] Building CXX object stub_$i.o"; i=$((i + 1)); done
  if [ "${STUB_FAIL:-0}" = 1 ]; then
    echo "stub.cpp:1:1: error: stub compile failure" >&2
    exit 2
  fi
  printf '#!/bin/sh\necho "route of $*"\n' >"$dir/router"
  cat >"$dir/router-figures" <<'FIG'
#!/bin/sh
out=.
while [ $# -gt 0 ]; do [ "$1" = "--out" ] && out=$2; shift; done
echo "route of the figures"
: >"$out/chip_p1.tex"
echo "router-figures: wrote $out/chip_p1.tex" >&2
if [ "${STUB_PDF:-0}" = 1 ]; then : >"$out/chip_subproblems.pdf"; : >"$out/chip_p1_voltage.pdf"; fi
exit 0
FIG
  chmod +x "$dir/router" "$dir/router-figures"
  exit 0
fi
i=0
while [ $i -lt 40 ]; do echo "-- stub configure line $i"; i=$((i + 1)); done
mkdir -p "$4"
STUB
chmod +x "$scratch/cmake"

# run_make <name> <target> [VAR=value ...]: make in the source tree with the stand-in; sets
# status and leaves standard output and error in $scratch/<name>.out and .err.
run_make() {
  local name=$1 target=$2
  shift 2
  status=0
  env "$@" make --no-print-directory -C "$src" "$target" BUILD="$build" CMAKE="$scratch/cmake" \
    JOBS=1 >"$scratch/$name.out" 2>"$scratch/$name.err" || status=$?
}

# A build that succeeds: the route and only the route.
run_make run run
[[ $status -eq 0 ]] || fail "make run: status $status: $(cat "$scratch/run.err")"
printf 'route of examples/chip.txt\n' | cmp -s - "$scratch/run.out" ||
  fail "make run: standard output is not just the route: $(head -3 "$scratch/run.out")"
[[ -s $scratch/run.err ]] && fail "make run: standard error is not empty: $(head -3 "$scratch/run.err")"
grep -q 'Building CXX object stub_149.o' "$build/build.log" ||
  fail "make run: the build log was not kept in build.log"

# A build that fails: all of its output, the compiler's message included, and no route.
rm -rf "$build"
run_make broken run STUB_FAIL=1
[[ $status -ne 0 ]] || fail "make run with a failing build: status 0"
grep -q 'stub compile failure' "$scratch/broken.err" ||
  fail "make run with a failing build: the compiler's message is not shown"
grep -q 'stub configure line 0' "$scratch/broken.err" &&
  grep -q 'Building CXX object stub_149.o' "$scratch/broken.err" ||
  fail "make run with a failing build: the build output is not shown in full"
grep -q 'the build failed' "$scratch/broken.err" || fail "make run with a failing build: no summary"
grep -q 'route of' "$scratch/broken.out" && fail "make run with a failing build: the router ran"

# make build keeps the whole CMake output.
run_make build build
[[ $status -eq 0 ]] || fail "make build: status $status"
grep -q 'stub configure line 39' "$scratch/build.out" &&
  grep -q 'Building CXX object stub_149.o' "$scratch/build.out" ||
  fail "make build: the CMake output is not shown"

# What each target builds: run, figures and view the tools they run, install the five tools it
# installs (and then installs them), build everything.
for case in "run|router" "figures|router-figures" "view|router router-view" \
            "install|router router-check router-gen router-figures router-view" "build|"; do
  target=${case%%|*}
  targets=${case#*|}
  want="--build $build -j 1${targets:+ --target $targets}"
  rm -f "$build/calls"
  run_make "calls_$target" "$target"
  built=$(grep -- '^--build' "$build/calls" 2>/dev/null)
  [[ $built == "$want" ]] || fail "make $target builds '$built', not '$want'"
  if [[ $target == install ]]; then
    grep -qx -- "--install $build --prefix /usr/local" "$build/calls" ||
      fail "make install: no 'cmake --install $build --prefix /usr/local' after the build"
  fi
done

# make figures: the PDFs it made by name, the route kept out of the way.
run_make figures figures STUB_PDF=1
[[ $status -eq 0 ]] || fail "make figures: status $status: $(cat "$scratch/figures.err")"
want="make figures: PDFs in $build/figures/: chip_p1_voltage.pdf chip_subproblems.pdf"
[[ $(cat "$scratch/figures.out") == "$want" ]] ||
  fail "make figures: standard output is '$(cat "$scratch/figures.out")', not '$want'"
grep -q 'route of the figures' "$build/figures/chip.route" || fail "make figures: no chip.route"

# No PDF without pdflatex, and the reason: a PATH that holds what the recipes use and no
# pdflatex. With pdflatex there but no PDF made, the target fails.
bin=$scratch/bin
mkdir -p "$bin"
for tool in sh bash env make mkdir rm ls tr cat; do
  ln -s "$(command -v "$tool")" "$bin/$tool" || fail "no $tool for the restricted PATH"
done
run_make nopdflatex figures PATH="$bin"
[[ $status -eq 0 ]] || fail "make figures without pdflatex: status $status: $(cat "$scratch/nopdflatex.err")"
grep -q '^make figures: no PDF made: pdflatex is not installed' "$scratch/nopdflatex.out" ||
  fail "make figures without pdflatex: no reason given: $(cat "$scratch/nopdflatex.out")"
ls "$build/figures/"*.pdf >/dev/null 2>&1 && fail "make figures without pdflatex: old PDFs were left"
printf '#!/bin/sh\nexit 1\n' >"$bin/pdflatex"
chmod +x "$bin/pdflatex"
run_make badpdflatex figures PATH="$bin"
[[ $status -ne 0 ]] || fail "make figures with a pdflatex that makes nothing: status 0"
grep -q 'pdflatex made no PDF' "$scratch/badpdflatex.err" ||
  fail "make figures with a pdflatex that makes nothing: $(cat "$scratch/badpdflatex.err")"

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all Makefile checks passed"
