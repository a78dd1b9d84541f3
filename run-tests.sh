#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds with warnings as errors and runs every test:
# once in the normal build, then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/scripts/setup.sh"

ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
jobs="$(nproc)"

configure_and_build "$ROOT/build-tests" -DTRAINER_WERROR=ON
(cd "$ROOT/build-tests" && ctest --output-on-failure -j "$jobs" --timeout 600)
normal=$?

# The sanitizer pass leaves out what only repeats the normal pass: the fuzzer (built with its own
# sanitizers) and the real-window test (which starts the normal build's trainer).
configure_and_build "$ROOT/build-sanitize" -DTRAINER_WERROR=ON -DTRAINER_SANITIZE=ON -DTRAINER_BENCH=OFF
(cd "$ROOT/build-sanitize" && ctest --output-on-failure -j "$jobs" --timeout 900 -LE "fuzz|e2e")
sanitized=$?

[ "$normal" -eq 0 ] && [ "$sanitized" -eq 0 ]
