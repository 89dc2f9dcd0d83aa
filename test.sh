#!/usr/bin/env bash
# Sets up what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build/test and runs the tests; then builds the test executables of the tests labelled "threads" with
# ThreadSanitizer into build/tsan and runs those tests again there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
bash ./bootstrap.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_TESTS=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGAME_TSAN=ON -DGAME_TESTS=ON
cmake --build build/tsan --target threads_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" -L threads
