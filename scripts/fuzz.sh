#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build/fuzz and runs each for the given seconds (default 60) on its seed corpus in
# fuzz/corpus/<name>/ (new inputs go to build/fuzz/corpus/<name>/, findings to
# build/fuzz/artifacts/<name>/), with the dictionary fuzz/dict/<name>.dict where there is one.
# Fails when a target crashes, leaks, times out or fails a check.
#   FUZZ_JOBS=n      targets run at the same time (default 1)
#   FUZZ_TARGETS="…" only these targets (names as fuzz_<name>)
#   BUILD_JOBS=n     parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
jobs="${FUZZ_JOBS:-1}"
tree=build/fuzz

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMARK_FUZZ=ON -DVELLUMARK_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$tree" --target fuzz_targets -j"${BUILD_JOBS:-$(nproc)}"

targets="${FUZZ_TARGETS:-$(cat "$tree/fuzz_targets.txt")}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Runs one target; its log goes to build/fuzz/logs/<target>.log.
run_one() {
  local target="$1" name="${1#fuzz_}"
  local seeds=()
  if [ -d "fuzz/corpus/$name" ]; then
    seeds=("fuzz/corpus/$name")
  elif [ -d "fuzz/corpus/$target" ]; then
    seeds=("fuzz/corpus/$target")
  fi
  mkdir -p "$tree/corpus/$name" "$tree/artifacts/$name" "$tree/logs"
  local dict=()
  [ -f "fuzz/dict/$name.dict" ] && dict=(-dict="fuzz/dict/$name.dict")
  if "$tree/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$tree/artifacts/$name/" "$tree/corpus/$name" "${seeds[@]}" >"$tree/logs/$target.log" 2>&1; then
    local runs cov
    runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$tree/logs/$target.log" | awk '{print $2}')"
    cov="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$tree/logs/$target.log" | tail -1)"
    echo "$target: ok, ${runs:-?} runs, ${cov:-no coverage line}"
  else
    echo "$target: FAILED (see $tree/logs/$target.log, inputs in $tree/artifacts/$name/)"
    tail -n 40 "$tree/logs/$target.log"
    return 1
  fi
}

failed=0
running=0
pids=()
for target in $targets; do
  run_one "$target" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
