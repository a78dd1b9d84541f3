#!/usr/bin/env bash
# Installs what is missing, builds and starts the trainer; every argument goes to the trainer.
ROOT="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/setup.sh
. "$ROOT/scripts/setup.sh"

# shellcheck disable=SC2086 # the list is words
ensure_packages $BUILD_PACKAGES
configure_and_build "$ROOT/build" -DBUILD_TESTING=OFF -DTRAINER_BENCH=OFF

# Where no window can open, the trainer itself says why and ends with exit code 1.
exec "$ROOT/build/app/equation-trainer" "$@"
