#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed tools from there, away from
# the source and build trees; then checks the list of installed files and make uninstall:
#
#   check.sh <cmake> <build dir> <source dir>
set -uo pipefail

cmake=$1
build=$2
src=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

scratch=$(mktemp -d /tmp/install_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
tools=(router router-check router-gen router-figures router-view)

if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  echo "FAIL: cmake --install failed: $(cat "$scratch/install.log")" >&2
  exit 1
fi

for tool in "${tools[@]}"; do
  [[ -x $prefix/bin/$tool ]] || fail "bin/$tool is not installed"
  page=$prefix/share/man/man1/$tool.1
  [[ -s $page ]] || fail "share/man/man1/$tool.1 is not installed"
  grep -q '@PROJECT_VERSION@' "$page" 2>/dev/null && fail "$tool.1 is installed without its version"
done
for name in template.tex result_header.tex; do
  cmp -s "$src/templates/$name" "$prefix/share/router/templates/$name" ||
    fail "share/router/templates/$name is missing or differs from templates/$name"
done

# The documents that --help and the man pages name, as in the source.
for name in README.md LICENSE docs/report-format.md docs/result.schema.json; do
  cmp -s "$src/$name" "$prefix/share/doc/router/${name#docs/}" ||
    fail "share/doc/router/${name#docs/} is missing or differs from $name"
done
# The list of installed files names every file under the prefix, itself included, and no other.
manifest=$prefix/share/doc/router/install_manifest.txt
if [[ -f $manifest ]]; then
  listed=$(sort "$manifest")
  found=$(find "$prefix" \( -type f -o -type l \) | sort)
  [[ $listed == "$found" ]] ||
    fail "install_manifest.txt differs from the files installed: $(diff <(echo "$listed") <(echo "$found"))"
else
  fail "share/doc/router/install_manifest.txt is not installed"
fi

mkdir -p "$scratch/work"
cd "$scratch/work" || exit 1
export ROUTER_SEED=1
chip=$src/examples/chip.txt

# router and router-check from the prefix, on the example.
status=0
"$prefix/bin/router" "$chip" >route.out 2>route.err || status=$?
[[ $status -eq 0 ]] || fail "installed router: status $status: $(cat route.err)"
"$build/router" "$chip" >built.out 2>/dev/null
cmp -s route.out built.out || fail "installed router: output differs from the build's router"
status=0
"$prefix/bin/router-check" "$chip" route.out >check.out 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "installed router-check: status $status: $(tail -1 check.out)"

# router-figures without --templates takes the installed templates: a mark added to the
# installed template.tex shows up in the figure that starts with it.
echo '% installed copy' >>"$prefix/share/router/templates/template.tex"
status=0
"$prefix/bin/router-figures" "$chip" --out figures >figures.out 2>figures.err || status=$?
[[ $status -eq 0 ]] || fail "installed router-figures: status $status: $(cat figures.err)"
grep -qx '% installed copy' figures/chip_p1.tex ||
  fail "installed router-figures did not take the installed templates"
cmp -s figures.out route.out || fail "installed router-figures: standard output differs from router's"
[[ -s figures/chip_p1.tex && -s figures/chip_p1_voltage.tex ]] ||
  fail "installed router-figures: chip_p1.tex or chip_p1_voltage.tex missing"

# router-gen and router-view from the prefix.
status=0
"$prefix/bin/router-gen" --size 8x8 --time 20 --nets 2 --seed 5 >gen.txt 2>gen.err || status=$?
[[ $status -eq 0 && -s gen.txt ]] || fail "installed router-gen: status $status: $(cat gen.err)"
status=0
"$prefix/bin/router-view" "$chip" route.out -o view.html 2>view.err || status=$?
[[ $status -eq 0 ]] || fail "installed router-view: status $status: $(cat view.err)"
head -c 15 view.html 2>/dev/null | grep -q '<!DOCTYPE html>' || fail "installed router-view wrote no page"

# man finds the installed pages through MANPATH.
if command -v man >/dev/null 2>&1; then
  for tool in "${tools[@]}"; do
    found=$(MANPATH=$prefix/share/man man -w "$tool" 2>&1)
    [[ $found == "$prefix/share/man/man1/$tool.1" ]] || fail "man -w $tool: $found"
  done
  text=$(MANPATH=$prefix/share/man MANWIDTH=80 LC_ALL=C man -P cat router 2>&1)
  grep -q 'router - plan droplet movements' <<<"$text" || fail "man router: $(head -3 <<<"$text")"
else
  echo "note: man is not installed (Debian man-db); the installed pages were checked by name only"
fi

# make uninstall removes exactly the listed files and our own directories: a file of the user's
# in bin/ stays, and so does a file outside the prefix that a damaged list names.
uninstall() {
  if command -v make >/dev/null 2>&1; then
    make --no-print-directory -C "$src" uninstall PREFIX="$prefix"
  else
    sh "$src/tools/uninstall.sh" "$prefix"
  fi
}
cd "$scratch" || exit 1
echo mine >"$prefix/bin/mine"
echo outside >"$scratch/outside"
echo "$scratch/outside" >>"$manifest"
status=0
uninstall >uninstall.out 2>uninstall.err || status=$?
[[ $status -eq 0 ]] || fail "make uninstall: status $status: $(cat uninstall.err)"
grep -q "left alone, not under $prefix: $scratch/outside" uninstall.err ||
  fail "make uninstall: no note on the path outside the prefix: $(cat uninstall.err)"
[[ -f $scratch/outside ]] || fail "make uninstall removed a file outside the prefix"
left=$(find "$prefix" \( -type f -o -type l \) ! -path "$prefix/bin/mine")
[[ -z $left ]] || fail "make uninstall left files behind: $left"
[[ -f $prefix/bin/mine ]] || fail "make uninstall removed a file it did not install"
for dir in share/doc/router share/router; do
  [[ -e $prefix/$dir ]] && fail "make uninstall left $dir behind"
done
# Again: nothing to uninstall, said so, and a failure.
status=0
uninstall >again.out 2>again.err && status=0 || status=$?
[[ $status -ne 0 ]] || fail "make uninstall with nothing installed: status 0"
grep -q 'nothing to uninstall' again.err || fail "make uninstall with nothing installed: $(cat again.err)"

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all installation checks passed"
