#!/usr/bin/env bash
# Checks of the man pages that the build fills in from docs/man/:
#
#   check.sh options <page dir> <version> <tool> ...
#       each page has the usual sections, names the project's version, and names every long
#       option that "<tool> --help" prints
#   check.sh format <page dir> <name> ...
#       each page formats without a warning (groff -ww, and man -l when man is installed);
#       exits 77 (reported as skipped) when groff is not installed
set -uo pipefail

mode=${1:-}
dir=${2:-}
shift 2 || true
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The page's source as the reader sees its words: "\-" is '-', font changes and zero-width
# escapes are dropped.
page_words() {
  sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\f\[[A-Z]*\]//g' -e 's/\\&//g' "$1"
}

case $mode in
options)
  version=$1
  shift
  for tool in "$@"; do
    name=$(basename "$tool")
    page=$dir/$name.1
    if [[ ! -s $page ]]; then
      fail "$name: no man page $page"
      continue
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
      grep -qE "^\.SH \"?$section\"?\$" "$page" || fail "$name: no $section section"
    done
    grep -q '@PROJECT_VERSION@' "$page" && fail "$name: the version was not filled in"
    grep -qE "^\.TH .*\"router $version\"" "$page" || fail "$name: the title line lacks 'router $version'"
    # Whatever --help prints, to either stream, under whatever status.
    help=$(timeout 30 "$tool" --help </dev/null 2>&1)
    options=$(grep -oE -- '--[A-Za-z][A-Za-z0-9-]*' <<<"$help" | sort -u)
    [[ -n $options ]] || fail "$name: --help names no long option: $help"
    words=$(page_words "$page")
    for option in $options; do
      grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)" <<<"$words" ||
        fail "$name: --help prints $option, the man page does not describe it"
    done
  done
  ;;
format)
  if ! command -v groff >/dev/null 2>&1; then
    echo "SKIP: groff is not installed (Debian groff-base); the pages were not formatted"
    exit 77
  fi
  for name in "$@"; do
    page=$dir/$name.1
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [[ -z $warnings ]] || fail "$name: groff: $warnings"
    text=$(LC_ALL=C groff -man -Tascii -P-cbou "$page" 2>/dev/null)
    grep -qE "^ +$name +- " <<<"$text" || fail "$name: the formatted page lacks its NAME line"
    if command -v man >/dev/null 2>&1; then
      warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
      [[ -z $warnings ]] || fail "$name: man -l: $warnings"
    fi
  done
  command -v man >/dev/null 2>&1 || echo "note: man is not installed (Debian man-db); man -l not tried"
  ;;
*)
  echo "usage: $0 options <page dir> <version> <tool>... | format <page dir> <name>..." >&2
  exit 2
  ;;
esac

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all man page $mode checks passed"
