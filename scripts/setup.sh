# shellcheck shell=bash
# Shared by run-trainer.sh and run-tests.sh: installs what is missing and builds.
# Sourced, not run: expects ROOT to be the source folder.

# Each list is kept apart from the others, with a line of its own per purpose, so that a change to
# one purpose touches one line.
BUILD_PACKAGES="cmake make g++ qt6-base-dev libjpeg-dev fonts-dejavu-core fonts-liberation2"

# Qt's own texts in Russian (the edit menu), which the trainer reads from the system as it runs, here
# and in the tests, as the package recommends them; the build does not need them.
BUILD_PACKAGES="$BUILD_PACKAGES qt6-translations-l10n"

# Debian's hardening flags, which the build asks dpkg-buildflags for.
BUILD_PACKAGES="$BUILD_PACKAGES dpkg-dev"

# On a Wayland desktop the trainer runs natively through Qt's Wayland platform plugin.
BUILD_PACKAGES="$BUILD_PACKAGES qt6-wayland"

# clang's runtime package, which brings libFuzzer: clang only recommends it, and its name carries the
# version of the release's default clang, the clang-N that the package clang depends on.
clang_runtime_package() {
    apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/libclang-rt-\1-dev/p' | head -n 1
}
# Right after a desktop's first start apt is often busy (unattended upgrades, a software centre):
# apt-get waits up to 10 minutes for its locks rather than failing at once, and the user is told why
# nothing happens, in one line, with the program that holds them.
APT_WAIT=(-o DPkg::Lock::Timeout=600)
package_manager_holder() {
    local lock inode pid
    for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock; do
        inode="$(stat -c %i "$lock" 2>/dev/null)" || continue
        # /proc/locks: "1: POSIX ADVISORY WRITE PID MAJOR:MINOR:INODE START END"
        pid="$(awk -v inode="$inode" '{ for (i = 1; i < NF; i++) if ($(i + 1) ~ ":" inode "$") { print $i; exit } }' /proc/locks)"
        if [ -n "$pid" ]; then
            echo "$(cat "/proc/$pid/comm" 2>/dev/null || echo "process") (pid $pid)"
            return 0
        fi
    done
    return 1
}
# Until no other program holds the package manager's locks: the lists' lock, which apt-get update
# takes, is waited for here, as apt waits only for dpkg's.
wait_for_package_manager() {
    local holder waited=0
    if holder="$(package_manager_holder)"; then
        echo "Waiting for the package manager, busy with $holder (up to 10 minutes)..." >&2
        while package_manager_holder >/dev/null && [ "$waited" -lt 600 ]; do
            sleep 2
            waited=$((waited + 2))
        done
    fi
}
apt_get() {
    wait_for_package_manager
    apt-get "${APT_WAIT[@]}" "$@"
}

# A system whose package lists were never fetched (a fresh container) knows no clang yet.
if [ -z "$(clang_runtime_package)" ] && [ "$(id -u)" -eq 0 ]; then
    wait_for_package_manager
    apt-get "${APT_WAIT[@]}" update -qq >/dev/null 2>&1 || true
fi

# What the tests need besides the build: the real X server and its drivers, benchmarks, the fuzzer.
TEST_PACKAGES="xvfb xauth xdotool x11-utils imagemagick libbenchmark-dev clang $(clang_runtime_package)"

# The package and its desktop files, as a distribution checks them.
TEST_PACKAGES="$TEST_PACKAGES desktop-file-utils appstream dpkg-dev file lintian"

# Window managers, panels, compositors and screens that change size.
TEST_PACKAGES="$TEST_PACKAGES openbox tint2 xfwm4 xfce4-panel dbus-daemon x11-utils weston qt6-wayland xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils"

# Assistive technology over the real accessibility bus.
TEST_PACKAGES="$TEST_PACKAGES dbus-daemon dbus-bin at-spi2-core python3-pyatspi orca"

# Qt's private Gui headers, with which a few tests stand in for a platform part: the offscreen
# platform's run-time screens and an input method of their own. The program itself uses no private Qt.
TEST_PACKAGES="$TEST_PACKAGES qt6-base-private-dev"

# Tools that keep the source in shape.
TEST_PACKAGES="$TEST_PACKAGES clang-format clang-tidy shellcheck"

# The second build generator the tests build with.
TEST_PACKAGES="$TEST_PACKAGES ninja-build"

ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        if ! { apt_get update -qq && apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }; then
            echo "apt-get could not install: ${missing[*]}" >&2
            exit 1
        fi
    else
        echo "Some packages are missing. Install them with this line, then run this command again:" >&2
        echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
}

# configure_and_build BUILD_DIR [cmake options...]; CMAKE_GENERATOR picks the generator (Make unless
# set). A build folder made by another generator is configured afresh, as CMake cannot switch it.
configure_and_build() {
    local dir="$1"
    shift
    local generator="${CMAKE_GENERATOR:-Unix Makefiles}"
    if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
    cmake -S "$ROOT" -B "$dir" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || exit 1
    cmake --build "$dir" -j "$(nproc)" || exit 1
}
