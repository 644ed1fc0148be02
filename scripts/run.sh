#!/usr/bin/env bash
# Builds what is missing and starts the viewer on the bundled sample database.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
No display found: the viewer is a desktop window and needs a graphical session.
Start it from a terminal of your desktop, or over SSH with X forwarding (ssh -X host), as
  scripts/run.sh
Without any screen it can run in a virtual display, where nobody sees it (stop it with Ctrl+C):
  xvfb-run -a scripts/run.sh
TEXT
  exit 1
fi

build=build/release
targets=(vemora_host vemorarep)
if [ ! -f "$build/build.ninja" ] || [ ! -x "$build/vemora_host" ]; then
  # First start: the packages, the configuration and a build that shows its progress.
  scripts/bootstrap.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMORA_BUILD_TESTS=OFF
  echo "Building the viewer; the first build takes several minutes."
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
else
  # Later starts rebuild only what changed, quietly unless something fails.
  if ! log=$(cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
  fi
fi
# The sample database; the viewer says so itself when it cannot be made.
cmake --build "$build" --target sample_db >/dev/null 2>&1 || true

export ALLUSERSPROFILE="$PWD/$build/sample"
exec "$build/vemora_host"
