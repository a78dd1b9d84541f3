#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds with warnings as errors and runs every test:
# once in the normal build, then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   ./run-tests.sh [--no-sanitizer-pass]
#
# --no-sanitizer-pass runs the normal pass alone: CI runs the sanitizer pass once, on its own machine,
# and the normal pass again in each fresh Debian root, where the sanitizers would find nothing new.
ROOT="$(cd "$(dirname "$0")" && pwd)"
sanitizer_pass=on
case "${1:-}" in
"") ;;
--no-sanitizer-pass) sanitizer_pass=off ;;
*)
    sed -n '5s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
# shellcheck source=scripts/setup.sh
. "$ROOT/scripts/setup.sh"

# shellcheck disable=SC2086 # each list is words
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
jobs="$(nproc)"

# Every part that needs tools beyond the build is asked for by name, so that a tool missing here stops
# the configure rather than leaving its tests out. KWin's keyboard test is left to find its tools: they
# are not among the test packages.
parts=(HARDENING BENCH FUZZ_TESTS REALWINDOW_TESTS DESKTOP_TESTS ATSPI_TESTS ORCA_TESTS PACKAGE_TESTS SOURCE_TESTS)
every_part=()
no_part=()
for part in "${parts[@]}"; do
    every_part+=("-DTRAINER_$part=ON")
    no_part+=("-DTRAINER_$part=OFF")
done

# The normal pass builds with Ninja, the sanitizer pass with Make, so that both generators keep working.
CMAKE_GENERATOR=Ninja configure_and_build "$ROOT/build-tests" -DTRAINER_WERROR=ON "${every_part[@]}"
# artgen is left out of a plain build (art/ is committed); build it here so that it keeps compiling.
cmake --build "$ROOT/build-tests" --target artgen || exit 1
(cd "$ROOT/build-tests" && ctest --output-on-failure -j "$jobs" --timeout 600)
normal=$?
[ "$sanitizer_pass" = on ] || exit "$normal"

# The sanitizer pass leaves out what only repeats the normal pass: the benchmarks, the fuzzer (built
# with its own sanitizers), the real-window tests, the package checks and the source checks.
configure_and_build "$ROOT/build-sanitize" -DTRAINER_WERROR=ON -DTRAINER_SANITIZE=ON "${no_part[@]}" \
    -DTRAINER_KWIN_TESTS=OFF
(cd "$ROOT/build-sanitize" && ctest --output-on-failure -j "$jobs" --timeout 900 -LE "fuzz|e2e")
sanitized=$?

[ "$normal" -eq 0 ] && [ "$sanitized" -eq 0 ]
