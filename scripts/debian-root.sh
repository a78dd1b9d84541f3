#!/usr/bin/env bash
# Runs a command of the project in a fresh Debian root, as a new user on that release would: the
# committed HEAD cloned, the packages installed by the project's own set-up, and the command run with
# the network cut. Needs root, debootstrap and the Debian mirror this machine's apt uses.
#
#   scripts/debian-root.sh [OPTIONS] RELEASE [COMMAND [ARG...]]
#
# RELEASE is a Debian code name (bookworm, trixie, forky, sid) or testing. COMMAND runs in the clone,
# ./run-tests.sh unless given; before it, run-tests.sh's packages are installed with the network on.
#
#   --shell         an interactive shell in the clone instead of a command
#   --trainer       ./run-trainer.sh with ARGs on the caller's X display (DISPLAY), network kept
#   --network       keep the network for COMMAND too
#   --root DIR      keep the root in DIR: made from the cached base the first time, reused after
#   --checkout DIR  bind DIR in place of a clone (its build folders are then shared with the root)
#
# The bare base of each release is cached under /var/cache/equation-trainer (or TRAINER_ROOT_CACHE),
# keyed by a hash of this script, so that it is made again when the script changes; apt's downloaded
# packages are kept there too. Everything the command starts lives in namespaces of its own (mounts, processes and, without
# the network, sockets, abstract X sockets included), so nothing outlives it or meets the machine's.
set -euo pipefail

CACHE="${TRAINER_ROOT_CACHE:-/var/cache/equation-trainer}"
SELF="$(readlink -f "$0")"
PROJECT="$(cd "$(dirname "$SELF")/.." && pwd)"
INSIDE="/root/equation-trainer" # where the project lies in the root
PATH_INSIDE="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

usage() {
    sed -n '5,16s/^# \{0,1\}//p' "$SELF" >&2
    exit 2
}

# The Debian mirror of the machine's own apt sources (the security archive left out).
debian_mirror() {
    local uri
    uri="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n' | grep -v security | grep -m1 '/debian/\{0,1\}$' || true)"
    if [ -z "$uri" ]; then
        uri="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\{0,1\}\([^[:space:]]*\).*/\2/p' |
            grep -v security | grep -m1 '/debian/\{0,1\}$' || true)"
    fi
    echo "${uri:-http://deb.debian.org/debian}"
}

# The cached bare base of RELEASE, made when missing; bases made by another version of this script are
# thrown away.
ensure_base() {
    local release="$1" key base script
    key="$(sha256sum "$SELF" | cut -c1-16)"
    base="$CACHE/base-$release-$key"
    if [ ! -d "$base" ]; then
        mkdir -p "$CACHE"
        find "$CACHE" -maxdepth 1 -name "base-$release-*" -exec rm -rf --one-file-system {} +
        # debootstrap has no script of its own for a release newer than it; those all bootstrap as sid.
        script="/usr/share/debootstrap/scripts/$release"
        [ -e "$script" ] || script="/usr/share/debootstrap/scripts/sid"
        echo "Making a bare Debian $release in $base" >&2
        rm -rf --one-file-system "$base.partial"
        # In a mount namespace of its own, so that the mounts of a failed debootstrap go with it.
        unshare --mount --propagation "$propagation" \
            debootstrap --variant=minbase --include=git,ca-certificates \
            "$release" "$base.partial" "$(debian_mirror)" "$script" >"$CACHE/debootstrap-$release.log" 2>&1 || {
            echo "debootstrap failed; its log: $CACHE/debootstrap-$release.log" >&2
            exit 1
        }
        # The mirror's testing and unstable may carry a Release file that has expired.
        case "$release:$script" in
        testing:* | unstable:* | sid:* | */sid)
            echo 'Acquire::Check-Valid-Until "false";' >"$base.partial/etc/apt/apt.conf.d/99no-valid-until"
            ;;
        esac
        rm -rf "$base.partial/var/cache/apt/archives/"*.deb
        mv "$base.partial" "$base"
    fi
    echo "$base"
}

# The part that runs in the new mount and process namespaces: mounts, installs, runs.
inside() {
    local root="$1" mode="$2" network="$3" checkout="$4" archives="$5"
    shift 5
    mounts=()
    # shellcheck disable=SC2317,SC2329 # run by the trap
    cleanup() {
        local index
        for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
            umount -l "${mounts[index]}" 2>/dev/null || true
        done
    }
    trap cleanup EXIT
    mnt() { # mnt TARGET mount-arguments...
        local target="$1"
        shift
        mount "$@" "$target"
        mounts+=("$target")
    }
    mnt "$root/proc" -t proc proc
    mnt "$root/sys" -t sysfs sysfs
    mnt "$root/dev" --bind /dev
    mnt "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts
    mnt "$root/dev/ptmx" --bind "$root/dev/pts/ptmx"
    mnt "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
    mnt "$root/tmp" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
    mnt "$root/var/cache/apt/archives" --bind "$archives"
    if [ -n "$checkout" ]; then
        mkdir -p "$root$INSIDE"
        mnt "$root$INSIDE" --bind "$checkout"
    fi
    cp /etc/resolv.conf "$root/etc/resolv.conf"

    local run=(chroot "$root" env -i HOME=/root PATH="$PATH_INSIDE" LANG=C.UTF-8 TERM="${TERM:-dumb}")
    # The lists are named here and read inside the root, from its own scripts/setup.sh.
    # shellcheck disable=SC2016
    local packages='$BUILD_PACKAGES $TEST_PACKAGES'
    if [ "$mode" = trainer ]; then
        # shellcheck disable=SC2016
        packages='$BUILD_PACKAGES'
        mkdir -p "$root/tmp/.X11-unix"
        mnt "$root/tmp/.X11-unix" --bind /tmp/.X11-unix
        run+=(DISPLAY="$DISPLAY")
        if [ -n "${XAUTHORITY:-}" ] && [ -f "$XAUTHORITY" ]; then
            cp "$XAUTHORITY" "$root/tmp/.Xauthority"
            run+=(XAUTHORITY=/tmp/.Xauthority)
        fi
    fi
    # The project's own install step, with the network.
    "${run[@]}" bash -c "cd '$INSIDE' && ROOT='$INSIDE' && . scripts/setup.sh && ensure_packages $packages"

    local command=("$@")
    if [ "$mode" = shell ]; then
        command=(bash -l)
    fi
    local status=0
    # The command's own words, expanded by the inner shell.
    # shellcheck disable=SC2016
    if [ "$network" = on ]; then
        "${run[@]}" bash -c 'cd "$0" && exec "$@"' "$INSIDE" "${command[@]}" || status=$?
    else
        # No network, only a loopback of its own.
        unshare --net bash -c 'ip link set lo up && exec "$@"' - \
            "${run[@]}" bash -c 'cd "$0" && exec "$@"' "$INSIDE" "${command[@]}" || status=$?
    fi
    return "$status"
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit
fi

trap 'exit 130' INT TERM # so that the EXIT trap below removes the root
mode=command network=off root="" checkout=""
while [ $# -gt 0 ]; do
    case "$1" in
    --shell) mode=shell network=on ;;
    --trainer) mode=trainer network=on ;;
    --network) network=on ;;
    --root) root="$(readlink -m "${2:?--root needs a folder}")" && shift ;;
    --checkout) checkout="$(cd "${2:?--checkout needs a folder}" && pwd)" && shift ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
    esac
    shift
done
[ $# -ge 1 ] || usage
release="$1"
shift
case "$mode" in
command) [ $# -gt 0 ] || set -- ./run-tests.sh ;;
trainer)
    [ -n "${DISPLAY:-}" ] || { echo "--trainer needs DISPLAY" >&2; exit 2; }
    set -- ./run-trainer.sh "$@"
    ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "debian-root.sh needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
# What this script runs on the machine itself, by the package that brings it: a fresh machine may lack
# debootstrap, git (the clone), ip (the root's loopback) and the archive's keys (debootstrap's check).
host_missing=()
for tool in debootstrap:debootstrap git:git ip:iproute2 unshare:util-linux chroot:coreutils mount:mount; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || host_missing+=("${tool#*:}")
done
[ -e /usr/share/keyrings/debian-archive-keyring.gpg ] || host_missing+=(debian-archive-keyring)
if [ ${#host_missing[@]} -gt 0 ]; then
    echo "Installing: ${host_missing[*]}" >&2
    # apt waits for a busy package manager (a first boot's upgrades) rather than failing at once.
    if ! { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
            --no-install-recommends "${host_missing[@]}" >/dev/null; }; then
        echo "apt-get could not install: ${host_missing[*]}" >&2
        exit 1
    fi
fi

# The new mount namespaces' mounts are made private to them by remounting / as private, which only a
# mount point can be: inside a plain chroot / is none, and unshare refuses. There the namespaces keep
# the propagation they are given; the mounts made in them are undone on the way out all the same.
propagation=private
if ! unshare --mount --propagation private true 2>/dev/null; then
    propagation=unchanged
    echo "/ is no mount point (a chroot?): the root's mounts are not made private to it" >&2
fi

archives="$CACHE/apt-archives-$release"
mkdir -p "$archives/partial"

# A fresh root from the base, removed at the end, unless --root keeps one.
if [ -z "$root" ]; then
    work="$(mktemp -d "${TMPDIR:-/tmp}/debian-root.XXXXXX")"
    root="$work/root"
    trap 'rm -rf --one-file-system "$work"' EXIT
fi
# A kept root needs no base once it is made, so reusing one makes or throws away no base.
if [ ! -d "$root" ]; then
    base="$(ensure_base "$release")"
    mkdir -p "$(dirname "$root")"
    cp -a "$base" "$root.partial"
    mv "$root.partial" "$root"
fi

# The committed HEAD, cloned as a new user would, unless a checkout is bound in its place.
if [ -z "$checkout" ]; then
    commit="$(git -C "$PROJECT" rev-parse HEAD)"
    rm -rf --one-file-system "$root$INSIDE"
    git clone -q --no-hardlinks "$PROJECT" "$root$INSIDE"
    git -C "$root$INSIDE" checkout -q --detach "$commit"
    echo "Debian $release, project at $(git -C "$root$INSIDE" log -1 --format='%h %s')" >&2
fi

# The mounts and every process the command starts end with this namespace, even on failure or when
# this script is interrupted.
unshare --mount --pid --fork --kill-child --propagation "$propagation" \
    "$SELF" --inside "$root" "$mode" "$network" "$checkout" "$archives" "$@"
