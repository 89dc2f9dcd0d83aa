#!/usr/bin/env bash
# Sets up what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build/test and runs the tests; then builds the test executables of the tests labelled "threads" with
# ThreadSanitizer into build/tsan and runs those tests again there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
bash ./bootstrap.sh
configure_test=(cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_TESTS=ON)
"${configure_test[@]}"
cmake --build build/test
# A configure that changes nothing leaves the build up to date: generated files are written only when their
# text changes, so that nothing is compiled or linked again.
"${configure_test[@]}" >/dev/null
if ! cmake --build build/test >build/test/rebuild.txt 2>&1 || ! grep -q '^ninja: no work to do' build/test/rebuild.txt; then
  cat build/test/rebuild.txt >&2
  echo "test.sh: configuring build/test again made work for the build" >&2
  exit 1
fi
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGAME_TSAN=ON -DGAME_TESTS=ON
cmake --build build/tsan --target threads_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" -L threads
