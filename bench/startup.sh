#!/usr/bin/env bash
# Start-up time, resident memory and idle CPU of the trainer against two baselines, a bare Qt window
# and the same window with one label, measured interleaved on one Xvfb so that all see the same
# machine load. Idle CPU is set beside a baseline window with a blinking caret and a label that is
# rewritten every second, as the trainer's clock is, after IDLE_SETTLE seconds without input (15;
# the trainer's caret rests after 10), in IDLE_ROUNDS interleaved rounds (3). Given a second build,
# its trainer runs interleaved with the others as "other", for a before and after from the same run.
#   bench/startup.sh BUILD_DIR [RUNS] [IDLE_SECONDS] [OTHER_BUILD_DIR]
set -u
build="${1:?usage: startup.sh BUILD_DIR [RUNS] [IDLE_SECONDS] [OTHER_BUILD_DIR]}"
runs="${2:-10}"
idle_seconds="${3:-60}"
other_build="${4:-}"
trainer="$build/app/equation-trainer"
baseline="$build/bench/bare_window"
other="${other_build:+$other_build/app/equation-trainer}"
for binary in "$trainer" "$baseline" $other; do
    [ -x "$binary" ] || {
        echo "not built: $binary" >&2
        exit 1
    }
done

# The server takes the first free display number itself and reports it once it accepts clients; it
# does not reset when a program leaves, or the next one could try to connect while it regenerates.
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || {
    echo "Xvfb did not start" >&2
    exit 1
}
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

echo "font faces in fc-list: $(fc-list | wc -l); load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

# Starts a program and waits until it has a viewable window; sets $pid and $launch_ms.
launch() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || {
            echo "ended before it showed a window: $*" >&2
            exit 1
        }
        sleep 0.002
    done
    end=$(date +%s%N)
    launch_ms=$(((end - start) / 1000000))
}

stop() {
    kill "$1"
    wait "$1" 2>/dev/null
}

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
# Nanoseconds on a CPU so far, over all threads (the scheduler's own count, finer than clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{sum += $1} END {printf "%.0f", sum}'; }

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

names=(bare label trainer)
[ -n "$other" ] && names+=(other)
idle_names=(idle trainer)
[ -n "$other" ] && idle_names+=(other)
command_of() {
    case "$1" in
    bare) echo "$baseline" ;;
    label) echo "$baseline label" ;;
    idle) echo "$baseline idle" ;;
    trainer) echo "$trainer" ;;
    other) echo "$other" ;;
    esac
}

declare -A times mem median_t median_m
for _ in $(seq "$runs"); do
    for name in "${names[@]}"; do
        # shellcheck disable=SC2046
        launch $(command_of "$name")
        sleep 1.5
        times[$name]+="$launch_ms "
        mem[$name]+="$(rss_kb "$pid") "
        stop "$pid"
    done
done

echo "load average after the start-up runs: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in "${names[@]}"; do
    t=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median)
    m=$(echo "${mem[$name]}" | tr ' ' '\n' | grep . | median)
    echo "$name: start-up median ${t} ms, resident memory median ${m} kB (${runs} runs; all: ${times[$name]}ms)"
    median_t[$name]=$t
    median_m[$name]=$m
done
awk -v tt="${median_t[trainer]}" -v bt="${median_t[bare]}" -v lt="${median_t[label]}" \
    -v tm="${median_m[trainer]}" -v bm="${median_m[bare]}" -v lm="${median_m[label]}" \
    'BEGIN {printf "trainer vs label window: start-up %.2fx, memory %.2fx; vs bare window: start-up %.2fx, memory %.2fx\n",
            tt / lt, tm / lm, tt / bt, tm / bm}'
if [ -n "$other" ]; then
    awk -v tt="${median_t[trainer]}" -v ot="${median_t[other]}" -v lt="${median_t[label]}" \
        -v tm="${median_m[trainer]}" -v om="${median_m[other]}" \
        'BEGIN {printf "other vs label window: start-up %.2fx; trainer vs other: start-up %.2fx, memory %.2fx\n",
                ot / lt, tt / ot, tm / om}'
fi

# Idle CPU with the clock running, the program's and the X server's, one program at a time so that
# each has the keyboard focus and so its blinking caret; the rounds interleave the programs.
idle_settle="${IDLE_SETTLE:-15}"
idle_rounds="${IDLE_ROUNDS:-3}"
if [ "$idle_rounds" -lt 1 ] 2>/dev/null || ! [ "$idle_rounds" -eq "$idle_rounds" ] 2>/dev/null; then
    echo "no idle rounds (IDLE_ROUNDS=$idle_rounds): idle CPU not measured"
    exit 0
fi
declare -A idle_ns idle_median
for round in $(seq "$idle_rounds"); do
    for name in "${idle_names[@]}"; do
        # shellcheck disable=SC2046
        launch $(command_of "$name")
        sleep "$idle_settle"
        before=$(cpu_ns "$pid")
        server_before=$(cpu_ns "$xvfb")
        sleep "$idle_seconds"
        after=$(cpu_ns "$pid")
        server_after=$(cpu_ns "$xvfb")
        stop "$pid"
        idle_ns[$name]+="$((after - before)) "
        awk -v n="$name" -v r="$round" -v t=$((after - before)) -v x=$((server_after - server_before)) \
            -v s="$idle_seconds" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
            'BEGIN {printf "round %d, %s idle CPU over %d s: %.3f%% of one core (%.2f ms/s), X server %.3f%%; load %s\n",
                    r, n, s, t / 1e7 / s, t / 1e6 / s, x / 1e7 / s, load}'
    done
done
for name in "${idle_names[@]}"; do
    idle_median[$name]=$(echo "${idle_ns[$name]}" | tr ' ' '\n' | grep . | median)
done
awk -v t="${idle_median[trainer]}" -v b="${idle_median[idle]}" -v n="$idle_rounds" \
    'BEGIN {printf "trainer vs caret-and-label window: idle CPU %.2fx (medians of %d rounds)\n", t / b, n}'
if [ -n "$other" ]; then
    awk -v t="${idle_median[trainer]}" -v o="${idle_median[other]}" 'BEGIN {printf "trainer vs other: idle CPU %.2fx\n", t / o}'
fi
