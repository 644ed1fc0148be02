#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer on the bundled sample database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target vemora_host vemorarep sample_db 2>/dev/null \
  || cmake --build build/release -j "$(nproc)" --target vemora_host vemorarep
export ALLUSERSPROFILE="$PWD/build/release/sample"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run it as  xvfb-run -a scripts/run.sh  to use a virtual one." >&2
fi
exec build/release/vemora_host
