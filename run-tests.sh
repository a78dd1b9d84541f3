#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds with warnings as errors and runs every test.
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/scripts/setup.sh"

ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
configure_and_build "$ROOT/build-tests" -DTRAINER_WERROR=ON
cd "$ROOT/build-tests" && ctest --output-on-failure -j "$(nproc)" --timeout 600
