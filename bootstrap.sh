#!/usr/bin/env bash
# Installs what the build, the tests and the game need, and fetches the three dependencies that are built
# from Debian source packages (Lua 5.1, Box2D, and the 7z decoder's C sources from 7-Zip) into .cache/deps.
# Safe to run again: it only does what is missing. A source package counts as present when its marker
# .cache/deps/<package>.ready exists; a cache made for an older list (the LZMA SDK 9.22 package "lzma") lacks
# the marker of the new package, so the new one is fetched beside it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
deps="$root/.cache/deps"

packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl1.2-dev libsdl-net1.2-dev libx11-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libmpg123-dev libspeexdsp-dev libpng-dev libminizip-dev zlib1g-dev libcjson-dev
  libfreetype-dev fonts-dejavu-core
  7zip zip unzip openssl imagemagick lua5.1 locales python3 xvfb xauth sox lame mpg123 patch
)
sources=(lua5.1 box2d 7zip)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

need_sources=()
for s in "${sources[@]}"; do
  [ -f "$deps/$s.ready" ] || need_sources+=("$s")
done

updated=0
apt_update() {
  if [ "$updated" -eq 0 ]; then as_root apt-get update -qq; updated=1; fi
}

if [ "${#missing[@]}" -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A deb-src entry for the archive this machine already uses, unless one exists.
has_deb_src() {
  grep -rqsE '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
add_deb_src() {
  local out=/etc/apt/sources.list.d/game-deb-src.sources tmp
  tmp=$(mktemp)
  if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    # deb822 stanzas: copy every "Types: deb" stanza as "Types: deb-src".
    for f in /etc/apt/sources.list.d/*.sources; do
      awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ && /(^|\n)URIs:[^\n]*debian/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
    done
  fi
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | grep debian |
      sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >"$tmp.list" || true
    [ -s "$tmp.list" ] && as_root cp "$tmp.list" /etc/apt/sources.list.d/game-deb-src.list
    rm -f "$tmp.list"
  fi
  [ -s "$tmp" ] && as_root cp "$tmp" "$out"
  rm -f "$tmp"
}

if [ "${#need_sources[@]}" -gt 0 ]; then
  if ! has_deb_src; then
    echo "bootstrap: adding a deb-src entry for this machine's Debian archive"
    add_deb_src
    updated=0
  fi
  apt_update
  mkdir -p "$deps"
  for s in "${need_sources[@]}"; do
    echo "bootstrap: fetching the source package $s"
    work="$deps/$s.tmp"
    rm -rf "$work" "$deps/$s"
    mkdir -p "$work"
    if ! (cd "$work" && apt-get source -qq --download-only "$s" && dpkg-source -x ./*.dsc src) >"$work.log" 2>&1; then
      cat "$work.log" >&2
      echo "bootstrap: could not fetch the source package $s" >&2
      exit 1
    fi
    rm -f "$work.log"
    mv "$work/src" "$deps/$s"
    rm -rf "$work"
    touch "$deps/$s.ready"
  done
fi
