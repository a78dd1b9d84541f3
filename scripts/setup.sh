# Shared by run-trainer.sh and run-tests.sh: installs what is missing and builds.
# Sourced, not run: expects ROOT to be the source folder.

BUILD_PACKAGES="cmake make g++ qt6-base-dev libjpeg-dev fonts-dejavu-core fonts-liberation2"
TEST_PACKAGES="xvfb xauth xdotool imagemagick libbenchmark-dev clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file"

ensure_packages() {
    local missing=""
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing:$missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing >/dev/null || {
            echo "apt-get could not install:$missing" >&2
            exit 1
        }
    else
        echo "Some packages are missing. Install them with this line, then run this command again:" >&2
        echo "  sudo apt-get install --no-install-recommends$missing" >&2
        exit 1
    fi
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || exit 1
    cmake --build "$dir" -j "$(nproc)" || exit 1
}
