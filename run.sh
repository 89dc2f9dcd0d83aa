#!/usr/bin/env bash
# Sets up what is missing, builds the release into build/release and plays the demo game: in a window when a
# display is there, keeping scores and settings in build/release/demo-save between runs (remove it to start
# afresh); otherwise headless, from fresh saves each time, for a fixed number of frames with an input script
# that plays the first level, writing a screenshot of its results. Extra arguments go to the game player
# (`bash run.sh --help` shows its options).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
bash ./bootstrap.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGAME_TESTS=OFF -DGAME_BENCHMARKS=ON
cmake --build build/release

release="$root/build/release"
player="$release/host/tvplayer"
for argument in "$@"; do
  if [ "$argument" = --help ]; then
    exec "$player" --help
  fi
done

if [ -n "${DISPLAY:-}" ]; then
  save="$release/demo-save"
  mkdir -p "$save"
  echo "Playing the demo in a window: the mouse aims, Enter launches, Backspace pauses, Escape asks to quit."
  exec "$player" --window "$@" "$release/game/libtvgame.so" "$release/demo" "$save"
fi
# The input script plays the game from its start, so the headless run starts from empty saves.
save="$release/demo-autoplay-save"
rm -rf "$save"
mkdir -p "$save"
shot_frame=180
screenshot="$release/demo-screenshot.png"
rm -f "$screenshot"
"$player" --headless --frames 600 --input "$root/data/autoplay.txt" --screenshot "$shot_frame:$screenshot" "$@" \
  "$release/game/libtvgame.so" "$release/demo" "$save"
echo "Played the demo headless from fresh saves (input: data/autoplay.txt); its saves are in $save."
if [ -f "$screenshot" ]; then
  echo "Frame $shot_frame (the first level's results) is in $screenshot."
fi
