#!/usr/bin/env bash
# baseline.sh [build dir]: prints the path of the baseline router, building it first when it is
# missing. The baseline is commit 922d12f (main before the wait streams, the small step graphs
# and the probe of the electrode check; BASELINE_COMMIT names another, such as b60cfb7, main
# before the first search work). Its sources come from this repository's history through git
# archive and are built, router alone, in <build dir>/bench-baseline-<commit>/ (default build/),
# so a fresh clone needs nothing else.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
commit=${BASELINE_COMMIT:-922d12f}
dir=$build/bench-baseline-$commit
router=$dir/build/router
if [[ ! -x $router ]]; then
  echo "baseline: building router of $commit in $dir" >&2
  rm -rf "$dir/src"
  mkdir -p "$dir/src"
  git -C "$here/.." archive "$commit" | tar -x -C "$dir/src"
  cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$dir/build" --target router -j "${JOBS:-4}" >/dev/null
fi
echo "$router"
