#!/usr/bin/env bash
# Checks of the man pages that the build fills in from docs/man/:
#
#   check.sh options <page dir> <version> <tool> ...
#       each page has the usual sections, names the project's version, names every long
#       option that "<tool> --help" prints, and its examples that pipe router's output into
#       another tool give router's standard error too (2>&1)
#   check.sh status <page dir> <tool> ...
#       the status each tool really gives for bad usage, an unreadable or malformed input and an
#       unwritable output is listed in its page's EXIT STATUS section for that reason
#   check.sh help <tool> ...
#       every line that "<tool> --help" prints (not on a terminal) fits 80 columns
#   check.sh format <page dir> <name> ...
#       each page formats without a warning (groff -ww, and man -l when man is installed) and
#       within 80 columns, and router's problem-file table keeps its columns; exits 77
#       (reported as skipped) when groff is not installed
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
    # The readers tell a failed run from a cut-off report by router's last line on standard
    # error, so an example that pipes router's output must capture it.
    while IFS= read -r line; do
      [[ $line == *"2>&1"* ]] || fail "$name: an example pipes router without 2>&1: $line"
    done < <(grep -E '(^|[ ;(])router [^|]*\|' <<<"$words")
  done
  ;;
status)
  # kind|tool|arguments (split on blanks): what each case gets wrong, run with standard input
  # from /dev/null; the page's paragraph for the status the tool gives must name the kind.
  cases=(
    "usage|router|"
    "usage|router|--no-such-option"
    "usage|router|--quality x /nonexistent/problem.txt"
    "unreadable|router|/nonexistent/problem.txt"
    "unreadable|router|--keep-going /nonexistent/problem.txt"
    "malformed|router|/dev/null"
    "usage|router-check|--no-such-option"
    "unreadable|router-check|/nonexistent/problem.txt -"
    "malformed|router-check|/dev/null -"
    "usage|router-gen|--no-such-option"
    "unwritable|router-gen|--size 8x8 --time 20 --nets 2 -o /nonexistent/dir/p.txt"
    "usage|router-figures|--no-such-option"
    "unreadable|router-figures|/nonexistent/problem.txt"
    "malformed|router-figures|/dev/null"
    "usage|router-view|--no-such-option"
    "unreadable|router-view|/nonexistent/problem.txt /nonexistent/report.txt"
    "malformed|router-view|/dev/null /dev/null"
  )
  declare -A words_of=(
    [usage]='usage|command line'
    [unreadable]='cannot be read|unreadable'
    [malformed]='malformed'
    [unwritable]='cannot be written|unwritable'
  )
  declare -A binary
  for tool in "$@"; do binary[$(basename "$tool")]=$tool; done
  for case in "${cases[@]}"; do
    IFS='|' read -r kind name args <<<"$case"
    [[ -n ${binary[$name]:-} ]] || continue
    page=$dir/$name.1
    status=0
    # shellcheck disable=SC2086  # the arguments are split on blanks on purpose
    (cd "${TMPDIR:-/tmp}" && timeout 30 "${binary[$name]}" $args </dev/null >/dev/null 2>&1) ||
      status=$?
    # The EXIT STATUS section as "<status>: <text>" lines, one per .TP paragraph.
    listed=$(page_words "$page" | awk '
      /^\.SH/ { inside = ($0 ~ /EXIT STATUS/); next }
      !inside { next }
      /^\.(TP|PP)/ { if (number != "") print number ": " text; number = ""; text = ""; expect = ($0 ~ /TP/); next }
      expect && /^\.B [0-9]+$/ { number = $2; expect = 0; next }
      number != "" { sub(/^\.[A-Z]+ /, ""); text = text " " $0 }
      END { if (number != "") print number ": " text }')
    paragraph=$(grep -E "^$status: " <<<"$listed")
    if [[ -z $paragraph ]]; then
      fail "$name $args: status $status ($kind), which the EXIT STATUS section does not list"
    elif ! grep -qiE "${words_of[$kind]}" <<<"$paragraph"; then
      fail "$name $args: status $status ($kind), listed for something else:$paragraph"
    fi
  done
  ;;
help)
  # The page dir is not used; the tools follow.
  for tool in "$dir" "$@"; do
    name=$(basename "$tool")
    help=$(timeout 30 "$tool" --help </dev/null 2>&1)
    [[ $(wc -l <<<"$help") -gt 5 ]] || fail "$name: --help printed almost nothing: $help"
    long=$(awk 'length > 80' <<<"$help")
    [[ -z $long ]] || fail "$name: --help lines past 80 columns: $long"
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
      text=$(MANWIDTH=80 LC_ALL=C man -l "$page" 2>/dev/null)
    else
      text=$(LC_ALL=C groff -man -Tascii -P-cbou -rLL=78n "$page" 2>/dev/null)
    fi
    long=$(awk 'length > 80' <<<"$text")
    [[ -z $long ]] || fail "$name: lines past 80 columns: $long"
    if [[ $name == router ]]; then
      # The problem-file table: every description starts in one column.
      table=$(sed -n '/^ *ARRAY: /,/^ *END SUBPROBLEM/p' <<<"$text")
      [[ -n $table ]] || fail "router: no problem-file table in the formatted page"
      columns=$(awk 'match($0, /[^ ]  +[^ ]/) { print RSTART + RLENGTH - 1 }' <<<"$table" | sort -u)
      [[ $(wc -l <<<"$columns") -eq 1 ]] || fail "router: the problem-file table is misaligned: $table"
    fi
  done
  command -v man >/dev/null 2>&1 || echo "note: man is not installed (Debian man-db); man -l not tried"
  ;;
*)
  echo "usage: $0 options <page dir> <version> <tool>... | status <page dir> <tool>..." \
       "| help <tool>... | format <page dir> <name>..." >&2
  exit 2
  ;;
esac

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all man page $mode checks passed"
