#!/usr/bin/env bash
# Start-up time, resident memory and idle CPU of the trainer against a bare Qt window, measured
# interleaved on one Xvfb so that both see the same machine load.
#   bench/startup.sh BUILD_DIR [RUNS]
set -u
build="${1:?usage: startup.sh BUILD_DIR [RUNS]}"
runs="${2:-10}"
trainer="$build/app/equation-trainer"
bare="$build/bench/bare_window"
display=":$((90 + RANDOM % 100))"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Starts a program and waits until it has a viewable window; sets $pid and $launch_ms.
launch() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.002; done
    end=$(date +%s%N)
    launch_ms=$(((end - start) / 1000000))
}

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
# Nanoseconds on a CPU so far (the scheduler's own count, finer than clock ticks).
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

declare -A times mem
for i in $(seq "$runs"); do
    for name in bare trainer; do
        binary=$bare
        [ "$name" = trainer ] && binary=$trainer
        launch "$binary"
        sleep 1.5
        times[$name]+="$launch_ms "
        mem[$name]+="$(rss_kb "$pid") "
        if [ "$i" -eq 1 ]; then
            # Idle CPU over 10 s with the trainer's clock running.
            before=$(cpu_ns "$pid")
            sleep 10
            after=$(cpu_ns "$pid")
            echo "$name idle CPU over 10 s: $(awk -v t=$((after - before)) 'BEGIN {printf "%.3f%%", t / 1e9 / 10 * 100}') of one core"
        fi
        kill "$pid"
        wait "$pid" 2>/dev/null
    done
done

for name in bare trainer; do
    t=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median)
    m=$(echo "${mem[$name]}" | tr ' ' '\n' | grep . | median)
    echo "$name: start-up median ${t} ms, resident memory median ${m} kB (${runs} runs)"
    eval "${name}_t=$t ${name}_m=$m"
done
awk -v tt="$trainer_t" -v bt="$bare_t" -v tm="$trainer_m" -v bm="$bare_m" \
    'BEGIN {printf "ratios: start-up %.2fx, memory %.2fx\n", tt / bt, tm / bm}'
