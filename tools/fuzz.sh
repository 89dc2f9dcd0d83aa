#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer.
#
#   bash tools/fuzz.sh [-m MINUTES] [TARGET...]
#
# Builds every fuzz target with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into
# build/fuzz, then runs each named target (all of them when none is named) for MINUTES minutes (default 5)
# on a working copy of its seed corpus. New inputs go to build/fuzz/work/<target>; crashes, leaks and
# time-outs to build/fuzz/findings/<target>. Exits non-zero when a target found something.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

minutes=5
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -m) minutes=$2; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

bash ./bootstrap.sh
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
  fi
done

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_FUZZ=ON \
  -DGAME_TESTS=OFF -DGAME_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzz_all

if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/tests/fuzz/fuzz_*; do targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi

found=0
for t in "${targets[@]}"; do
  exe="$build/tests/fuzz/fuzz_$t"
  [ -x "$exe" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  work="$build/work/$t"
  findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  echo "fuzz: $t for $minutes min"
  if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless \
      "$exe" -max_total_time=$((minutes * 60)) -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$findings/" "$work" "tests/fuzz/corpus/$t" >"$build/work/$t.log" 2>&1; then
    echo "fuzz: $t found a problem; see $build/work/$t.log and $findings" >&2
    found=1
  fi
done
exit $found
