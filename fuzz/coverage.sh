#!/usr/bin/env bash
# Line coverage of src/ and tools/ reached by the fuzz corpora: builds the targets with llvm-cov
# instrumentation, replays each corpus once and prints llvm-cov's per-file table.
#   fuzz/coverage.sh [corpus root]   (default fuzz/out/corpus; the seeds are always added)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
corpora=${1:-$here/out/corpus}
out=${FUZZ_OUT:-$here/out}/coverage
mkdir -p "$out"
CC=clang CXX=clang++ cmake -S "$here" -B "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUZZ_COVERAGE=ON >/dev/null
targets=(reader_fuzz route_fuzz report_fuzz)
cmake --build "$out/build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null
profiles=()
for target in "${targets[@]}"; do
  dirs=("$here/corpus/${target%_fuzz}")
  [[ -d $corpora/$target ]] && dirs+=("$corpora/$target")
  LLVM_PROFILE_FILE="$out/$target.profraw" ASAN_OPTIONS=detect_leaks=0 \
    "$out/build/$target" -runs=0 -close_fd_mask=3 -detect_leaks=0 "${dirs[@]}" >/dev/null 2>&1
  profiles+=("$out/$target.profraw")
done
llvm-profdata merge -sparse "${profiles[@]}" -o "$out/all.profdata"
objects=(-object "$out/build/reader_fuzz" -object "$out/build/report_fuzz")
llvm-cov report "$out/build/route_fuzz" "${objects[@]}" -instr-profile="$out/all.profdata" \
  "$root/src" "$root/run" "$root/results" "$root/tools"
echo "per line: llvm-cov show $out/build/route_fuzz ${objects[*]}" \
  "-instr-profile=$out/all.profdata $root/src/<file>"
