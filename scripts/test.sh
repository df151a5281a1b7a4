#!/bin/bash
# Sets up the machine, builds the hub, the installer and the tests, and runs every test; then the same
# once more with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh

JOBS=$(nproc)

run_suite() {
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" "$@"
    cmake --build "$dir" --parallel "$JOBS"
    (cd "$dir" && ctest --output-on-failure --parallel "$JOBS")
}

echo "=== regular build ==="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "=== sanitizer build ==="
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVORTAN_SANITIZE=ON -DVORTAN_BUILD_BENCH=OFF
