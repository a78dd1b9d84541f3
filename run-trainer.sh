#!/usr/bin/env bash
# Installs what is missing, builds and starts the trainer; every argument goes to the trainer.
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/scripts/setup.sh"

ensure_packages $BUILD_PACKAGES
configure_and_build "$ROOT/build" -DTRAINER_TESTS=OFF -DTRAINER_BENCH=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: start the trainer from a desktop session (DISPLAY is not set)." >&2
    exit 1
fi
exec "$ROOT/build/app/equation-trainer" "$@"
