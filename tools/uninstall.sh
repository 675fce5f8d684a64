#!/bin/sh
# Removes an installation: exactly the files that the install listed in
# PREFIX/share/doc/router/install_manifest.txt (the list itself included), then the directories
# of our own that are left empty. What make uninstall runs:
#
#   uninstall.sh PREFIX [DESTDIR]
#
# A listed path outside PREFIX is left alone with a note, so that a damaged list removes nothing
# else. Without the list there is nothing to remove: the script says so and exits 1.
set -u

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ]; then
  echo "usage: $0 PREFIX [DESTDIR]" >&2
  exit 2
fi
prefix=${1%/}
destdir=${2:-}
list=$prefix/share/doc/router/install_manifest.txt

if [ ! -f "$destdir$list" ]; then
  echo "make uninstall: nothing to uninstall: $destdir$list does not exist" \
       "(router was not installed with PREFIX=$1; give the PREFIX it was installed with)" >&2
  exit 1
fi

removed=0
failed=0
# The list is read to the end before anything is removed (it names itself).
paths=$(cat "$destdir$list") || exit 1
old_ifs=$IFS
IFS='
'
for path in $paths; do
  case $path in
    "$prefix"/*) ;;
    *)
      echo "make uninstall: left alone, not under $prefix: $path" >&2
      continue
      ;;
  esac
  case $path in
    */../* | */..) echo "make uninstall: left alone, not a plain path: $path" >&2; continue ;;
  esac
  if [ -e "$destdir$path" ] || [ -L "$destdir$path" ]; then
    if rm -f -- "$destdir$path"; then
      removed=$((removed + 1))
    else
      failed=$((failed + 1))
    fi
  fi
done
IFS=$old_ifs

for dir in share/doc/router share/router/templates share/router; do
  [ -d "$destdir$prefix/$dir" ] && rmdir -- "$destdir$prefix/$dir" 2>/dev/null
done

if [ $failed -ne 0 ]; then
  echo "make uninstall: $failed file(s) could not be removed; $removed removed" >&2
  exit 1
fi
echo "make uninstall: removed $removed file(s) from $destdir$prefix"
