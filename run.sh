#!/usr/bin/env bash
# Sets up what is missing, builds the release into build/release and plays the demo game: in a window when a
# display is there, otherwise headless for a fixed number of frames with an input script that plays the first
# level, writing a screenshot. The save directory build/release/demo-save keeps scores and settings between
# runs (remove it to start afresh). Extra arguments go to the game player (see build/release/host/tvplayer
# --help).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
bash ./bootstrap.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGAME_TESTS=OFF -DGAME_BENCHMARKS=ON
cmake --build build/release

release="$root/build/release"
save="$release/demo-save"
mkdir -p "$save"
game=("$release/game/libtvgame.so" "$release/demo" "$save")
if [ -n "${DISPLAY:-}" ]; then
  echo "Playing the demo in a window: the mouse aims, Enter launches, Backspace pauses, Escape asks to quit."
  exec "$release/host/tvplayer" --window "$@" "${game[@]}"
fi
frames=600
shot_frame=180
screenshot="$release/demo-screenshot.png"
"$release/host/tvplayer" --headless --frames "$frames" --input "$root/data/autoplay.txt" \
  --screenshot "$shot_frame:$screenshot" "$@" "${game[@]}"
echo "Played the demo headless for $frames frames (input: data/autoplay.txt)."
echo "Frame $shot_frame is in $screenshot; scores and settings are in $save."
