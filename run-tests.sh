#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds with warnings as errors and runs every test:
# once in the normal build, then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/scripts/setup.sh"

ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
jobs="$(nproc)"

# The normal pass builds with Ninja, the sanitizer pass with Make, so that both generators keep working.
CMAKE_GENERATOR=Ninja configure_and_build "$ROOT/build-tests" -DTRAINER_WERROR=ON
# artgen is left out of a plain build (art/ is committed); build it here so that it keeps compiling.
cmake --build "$ROOT/build-tests" --target artgen || exit 1
(cd "$ROOT/build-tests" && ctest --output-on-failure -j "$jobs" --timeout 600)
normal=$?

# The sanitizer pass leaves out what only repeats the normal pass: the fuzzer (built with its own
# sanitizers), the real-window tests, the package checks and the source checks.
configure_and_build "$ROOT/build-sanitize" -DTRAINER_WERROR=ON -DTRAINER_SANITIZE=ON -DTRAINER_BENCH=OFF \
    -DTRAINER_FUZZ_TESTS=OFF -DTRAINER_REALWINDOW_TESTS=OFF -DTRAINER_PACKAGE_TESTS=OFF -DTRAINER_SOURCE_TESTS=OFF
(cd "$ROOT/build-sanitize" && ctest --output-on-failure -j "$jobs" --timeout 900 -LE "fuzz|e2e")
sanitized=$?

[ "$normal" -eq 0 ] && [ "$sanitized" -eq 0 ]
