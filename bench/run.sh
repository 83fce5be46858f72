#!/usr/bin/env bash
# The benchmarks: playback timing on a real-time sink, start-up time and
# peak memory against a minimal Qt window, and how long "open" takes on large
# files. Prints Markdown tables; asserts nothing. Run as root on Debian 12,
# from anywhere:
#   bash bench/run.sh [playback|startup|open]     (all when no argument)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=$(nproc)

bash scripts/install-deps.sh >/dev/null
# Only the benchmarks need these, so the test machines stay without a sound
# server: one with a null sink, its ALSA plugin and recorder, and XCB headers.
bench_packages=(pulseaudio pulseaudio-utils libasound2-plugins libxcb1-dev)
missing=()
for p in "${bench_packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S bench -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/bench -j "$jobs" >/dev/null

work=$(mktemp -d)
cleanup() {
  for pid in ${pids_to_end:-}; do kill "$pid" 2>/dev/null || true; done
  [ -n "${pulse_env:-}" ] && $pulse_env pulseaudio -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

playback() {
  # A sound server of our own, reached only through these variables.
  mkdir -m 700 "$work/runtime" "$work/home"
  local env=(env XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" ALSA_CONFIG_PATH="$work/asound.conf")
  pulse_env="${env[*]}"
  printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$work/asound.conf"
  "${env[@]}" pulseaudio -n --daemonize=yes --exit-idle-time=-1 --log-target=file:"$work/pulse.log" \
    -L "module-null-sink sink_name=cap rate=48000" -L "module-native-protocol-unix auth-anonymous=1" \
    2>/dev/null
  for _ in $(seq 50); do "${env[@]}" pactl info >/dev/null 2>&1 && break; sleep 0.1; done

  # A recorder asking for low latency keeps the sink rendering in short blocks,
  # as a sound card would; left idle, the null sink renders 2 s at a time and
  # a new stream waits up to that long for its first sample.
  "${env[@]}" parec --latency-msec=20 -d cap.monitor --raw --format=s16le --rate=48000 --channels=1 \
    >"$work/capture.raw" &
  local recorder=$!
  pids_to_end="$recorder"
  sleep 2.5 # past the sink's last long block
  local played
  played=$("${env[@]}" build/bench/bin/play_page)
  sleep 0.5
  kill "$recorder"
  wait "$recorder" 2>/dev/null || true
  # The period the plugin gives a stream asking for Beep's 80 ms buffer.
  local period
  period=$("${env[@]}" aplay -v -q -t raw -f S16_LE -r 48000 -c 1 --buffer-time=80000 -d 1 /dev/zero 2>&1 |
    awk '/period_size/ { print $3 / 48; exit }')
  "${env[@]}" pulseaudio -k 2>/dev/null || true
  pulse_env=""

  local tones first rest cpu
  tones=$(sed -n 's/.*tones=\([0-9]*\).*/\1/p' <<<"$played")
  first=$(sed -n 's/.*first_ms=\([0-9.]*\).*/\1/p' <<<"$played")
  rest=$(sed -n 's/.*rest_ms=\([0-9.]*\).*/\1/p' <<<"$played")
  cpu=$(sed -n 's/.*cpu_ms=\([0-9.]*\).*/\1/p' <<<"$played")
  echo
  echo "Playback: a page of 16 generated bars at tempo 120 ($tones tones of 500 ms) through Beep,"
  echo "recorded from a PulseAudio null sink at 48 kHz; one ALSA period is ${period:-?} ms."
  echo
  echo "| measure | value |"
  echo "|---|---|"
  build/bench/bin/analyse_capture "$work/capture.raw" "$tones" 500 || true
  echo "| wall time of the calls after the first | $rest ms (ideal $(((tones - 1) * 500)) ms) |"
  echo "| wall time of the first call (opens and starts the stream) | $first ms |"
  echo "| CPU time of the playing process | $cpu ms |"
}

build_kestrum() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release -j "$jobs" --target Kestrum >/dev/null
}

# Fails where the i386 Qt 6 packages are missing.
build_zarvane() {
  [ -f /usr/lib/i386-linux-gnu/cmake/Qt6/Qt6Config.cmake ] || return 1
  cmake -S . -B build/i386 -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake -DZARVANE_DELIVERABLE=Zarvane >/dev/null
  cmake --build build/i386 -j "$jobs" >/dev/null
}

startup() {
  build_kestrum
  local programs=("Kestrum build/release/bin/Kestrum" "floor-x86-64 build/bench/bin/minimal_window")
  if build_zarvane; then
    cmake -S bench -B build/bench-i386 -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i386.cmake" -DBENCH_WITH_PROGRAM=OFF >/dev/null
    cmake --build build/bench-i386 -j "$jobs" >/dev/null
    # Some kernels are built or booted without 32-bit support; qemu then runs
    # both 32-bit programs, so their ratio still compares like with like.
    local runner=""
    printf 'int main() { return 0; }\n' | gcc -m32 -x c - -o "$work/true32"
    "$work/true32" 2>/dev/null || runner="qemu-i386 "
    programs+=("Zarvane ${runner}build/i386/bin/Zarvane" "floor-i386 ${runner}build/bench-i386/bin/minimal_window")
  else
    echo "bench: the i386 Qt 6 packages are missing, so Zarvane is not measured" >&2
  fi

  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids_to_end="$!"
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  mkdir -m 700 "$work/startup-runtime"
  export XDG_RUNTIME_DIR="$work/startup-runtime"

  local runs=10 entry name program qemu_note=""
  declare -A mapped peak
  for entry in "${programs[@]}"; do
    read -r name program <<<"$entry"
    [[ $program == qemu-i386* ]] && qemu_note=" (the 32-bit ones under qemu-i386: this kernel runs no 32-bit programs)"
    program=${program/build\//$PWD/build/}
    mkdir -p "$work/$name" && : >"$work/$name.times" && : >"$work/$name.peaks"
    # The first start fills the caches and is not counted.
    for run in $(seq 0 $runs); do
      local line
      # shellcheck disable=SC2086 # a runner and its program
      line=$(cd "$work/$name" && "$OLDPWD/build/bench/bin/startup_probe" 1000 $program) || true
      [ "$run" = 0 ] && continue
      sed -n 's/.*mapped_ms=\([0-9.]*\).*/\1/p' <<<"$line" >>"$work/$name.times"
      sed -n 's/.*peak_kb=\([0-9]*\).*/\1/p' <<<"$line" >>"$work/$name.peaks"
    done
    mapped[$name]=$(median <"$work/$name.times")
    peak[$name]=$(median <"$work/$name.peaks")
  done

  echo
  echo "Start-up under Xvfb: from exec until the window is mapped, and peak resident memory;"
  echo "medians of $runs starts, each against the minimal Qt window of its own architecture${qemu_note:-}."
  echo
  echo "| program | window mapped | ratio | peak memory | ratio |"
  echo "|---|---|---|---|---|"
  for entry in "${programs[@]}"; do
    read -r name _ <<<"$entry"
    local floor=floor-x86-64
    [[ $name == Zarvane || $name == floor-i386 ]] && floor="floor-i386"
    awk -v n="$name" -v t="${mapped[$name]}" -v ft="${mapped[$floor]}" -v m="${peak[$name]}" \
      -v fm="${peak[$floor]}" 'BEGIN { printf "| %s | %.0f ms | %.2f | %.1f MB | %.2f |\n",
        n, t, t / ft, m / 1024, m / fm }'
  done
}

open_files() {
  build_kestrum
  local programs=(Kestrum "$PWD/build/release/bin/Kestrum")
  if build_zarvane; then
    programs+=(Zarvane "$PWD/build/i386/bin/Zarvane")
  else
    echo "bench: the i386 Qt 6 packages are missing, so Zarvane is not measured" >&2
  fi
  echo
  echo "Open: from the click on \"open\" to the message box, under Xvfb and openbox (the 32-bit"
  echo "program under qemu-i386 where the kernel runs no 32-bit programs); the file holds a page"
  echo "and then one long line, or line breaks to its end."
  echo
  python3 bench/open_time.py "${programs[@]}"
}

echo "Machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
case "$what" in
playback) playback ;;
startup) startup ;;
open) open_files ;;
all) playback && startup && open_files ;;
*) echo "usage: bench/run.sh [playback|startup|open]" >&2; exit 2 ;;
esac
