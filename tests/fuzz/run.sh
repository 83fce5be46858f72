#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer, UBSan) and runs them.
#
#   bash tests/fuzz/run.sh [SECONDS]        every fuzzer for SECONDS (default 600), side by side,
#                                           built in build/fuzz
#   bash tests/fuzz/run.sh build DIR        configure and build into DIR (the test command's step)
#   bash tests/fuzz/run.sh run DIR NAME S   run fuzzer NAME from DIR for S seconds
#
# Inputs the fuzzers find are kept in DIR/corpus-NAME and grow from run to run;
# a failing input is written to DIR/artifacts/ and named on the way out.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

build() {
  local dir=$1
  CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$dir"
}

run() {
  local dir=$1 name=$2 seconds=$3
  local corpus="$dir/corpus-$name" artifacts="$dir/artifacts" log="$dir/$name.log"
  mkdir -p "$corpus" "$artifacts"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  # The first folder takes what the run finds; the seeds stay untouched.
  if "$dir/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
      "$corpus" "$here/corpus" >"$log" 2>&1; then
    echo "$name: no failure in $seconds s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs)"
  else
    tail -n 60 "$log"
    echo "$name: FAILED; full log $log, failing input in $artifacts/" >&2
    return 1
  fi
}

case "${1:-}" in
build) build "$2" ;;
run) run "$2" "$3" "$4" ;;
*)
  seconds=${1:-600}
  dir="$root/build/fuzz"
  build "$dir"
  pids=()
  for name in readpage_fuzzer loadfromfile_fuzzer; do
    run "$dir" "$name" "$seconds" &
    pids+=($!)
  done
  status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  exit $status
  ;;
esac
