#!/usr/bin/env bash
# Builds and runs every test: the 64-bit tree with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the Qt-free units and the add-in in a 32-bit tree, then the tests that use threads in a
# ThreadSanitizer tree, and last a short run of every fuzz target on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

bash scripts/check-format.sh

cmake -S . -B build/test64 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMARK_SANITIZE=ON >/dev/null
cmake --build build/test64 -j"$jobs"
ctest --test-dir build/test64 -j"$jobs" --output-on-failure --timeout 600

cmake -S . -B build/test32 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMARK_SANITIZE=ON \
  -DVELLUMARK_PLAIN_ONLY=ON -DVELLUMARK_GTEST_FROM_SOURCE=ON \
  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 -DCMAKE_SHARED_LINKER_FLAGS=-m32 >/dev/null
cmake --build build/test32 -j"$jobs"
ctest --test-dir build/test32 -j"$jobs" --output-on-failure --timeout 600

# Tests with threads: the page and wizard workers, the server's connection threads, the shared
# ports, the fake register's line thread and the simulated registers' shared state.
tsan_tests=(test_qt_units test_logfile test_serialport test_wizard_parts test_wizard_jobs test_lodestar_socket
  test_lodestar_session test_protocol1 test_protocol2 test_protocol3 test_timers test_printerport
  test_tallyxtst_pages test_wizard_steps test_tallyxtst_fn_data_page test_tallyxtst_pages_on_sim
  test_tallyxtst_worker_pages test_tallyxtst_tillwatch test_wizard_sim test_sim_tallyx test_tallyxtst_connection_pages)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMARK_TSAN=ON -DVELLUMARK_SANITIZE=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target "${tsan_tests[@]}"
# Each test program runs whole, several at a time; a report of the sanitizer fails it. Pages
# start helper programs (systemctl, avahi-browse): a child that execs at once is fine.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/scripts/tsan.supp"
printf '%s\n' "${tsan_tests[@]}" | xargs -P "$jobs" -I{} sh -c \
  'build/tsan/bin/{} >build/tsan/{}.log 2>&1 || { cat build/tsan/{}.log; echo "{}: FAILED under ThreadSanitizer"; exit 255; }'

# Every fuzz target for about 20 s on its corpus: a fixed input that fails again fails here.
FUZZ_JOBS="${FUZZ_JOBS:-2}" bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
