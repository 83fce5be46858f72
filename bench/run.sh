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
# Only the benchmarks need these: a private PipeWire beside the private
# PulseAudio of the test command (which leaves a desktop whose ALSA goes to
# PipeWire without one: pulseaudio would replace its pipewire-alsa), and XCB
# headers.
bench_packages=(libxcb1-dev pipewire pipewire-bin wireplumber dbus-daemon)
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
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The playback rows: what disturbs the play while it sounds. Each row plays
# the page BENCH_RUNS times (default 3) on each sound server.
rows=(${BENCH_ROWS:-idle loaded player-stops server-stops one-stall long-stall})
# Variants of a server that change only how a long stall is recovered from
# play the stall rows only, unless BENCH_ROWS says otherwise.
stall_rows=(${BENCH_ROWS:-one-stall long-stall})
ideal_ms=$((67 * 500))

# The private PulseAudio of the sound tests (tests/support/private-pulseaudio.sh),
# reached only through the variables in $env. "pulseaudio-norewinds" runs a
# sink that cannot rewind, as some sound cards' drivers do: a new stream is
# heard only after what the sink has rendered.
start_pulseaudio() {
  local lines sink_options=
  [ "$server" = pulseaudio-norewinds ] && sink_options=norewinds=1
  lines=$(bash tests/support/private-pulseaudio.sh start "$dir" $sink_options)
  mapfile -t -O "${#env[@]}" env <<<"$lines"
  server_pids=$(cat "$dir/runtime/pulse/pid")
  sound_server_pids=$server_pids
  recorder=$(cat "$dir/recorder.pid")
}
stop_pulseaudio() {
  bash tests/support/private-pulseaudio.sh stop "$dir"
}

# A private PipeWire as Debian 12 desktops have it (pipewire, its PulseAudio
# service, wireplumber; ALSA's default through the pipewire plugin, "pulse"
# through the service), headless: a null sink in a graph that a timer drives.
# pipewire-alsa and pipewire-pulse would take over the machine's own sound
# (the first replaces pulseaudio, the second brings a user socket for the
# PulseAudio address), so the ALSA plugin and the service's configuration are
# taken out of the downloaded packages into build/bench. "pipewire-alsa-only"
# runs the same without the service; "pipewire-normal-recorder" runs the
# recorder at normal priority.
unpacked() { # package, file; prints the file's path
  local root=$PWD/build/bench/$1
  if [ ! -d "$root/usr" ]; then
    mkdir -p "$root"
    (cd "$root" && apt-get download -q "$1" >/dev/null && dpkg-deb -x "$1"_*.deb .)
  fi
  find "$root/usr" -name "$2" | head -1
}
start_pipewire() {
  printf 'pcm_type.pipewire { lib "%s" }\npcm.!default { type pipewire }\npcm.pulse { type pulse }\n' \
    "$(unpacked pipewire-alsa libasound_module_pcm_pipewire.so)" >"$dir/asound.conf"
  mkdir -p "$dir/home/.config/pipewire/pipewire.conf.d"
  cat >"$dir/home/.config/pipewire/pipewire.conf.d/null-sink.conf" <<'CONF'
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = cap media.class = Audio/Sink
             audio.rate = 48000 audio.channels = 1 audio.position = [ MONO ]
             object.linger = true monitor.channel-volumes = true } }
]
CONF
  # WirePlumber needs a session bus; it gets one of its own.
  local bus
  bus=$(dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1)
  env+=(DBUS_SESSION_BUS_ADDRESS="$(head -1 <<<"$bus")" XDG_CONFIG_HOME="$dir/home/.config")
  "${env[@]}" pipewire >"$dir/server.log" 2>&1 &
  server_pids=$!
  sound_server_pids=$!
  sleep 0.5
  "${env[@]}" wireplumber >>"$dir/server.log" 2>&1 &
  server_pids="$server_pids $! $(tail -1 <<<"$bus")"
  if [ "$server" != pipewire-alsa-only ]; then
    "${env[@]}" pipewire -c "$(unpacked pipewire-pulse pipewire-pulse.conf)" >>"$dir/server.log" 2>&1 &
    sound_server_pids="$sound_server_pids $!"
    server_pids="$server_pids $!"
  fi
  for _ in $(seq 50); do "${env[@]}" pw-cli ls Node 2>/dev/null | grep -q 'node.name = "cap"' && break; sleep 0.1; done
  sleep 1
  # The recorder asks for no short latency of its own, so the quantum is the
  # one the player's stream leads to; the null sink is the graph's timer. It
  # stands in for a sound card, so it runs in real time: a recorder starved
  # on a loaded machine loses cycles the player did deliver.
  local realtime=(chrt -f 20)
  [ "$server" = pipewire-normal-recorder ] && realtime=()
  "${realtime[@]}" "${env[@]}" pw-record --target cap -P '{ stream.capture.sink = true }' --rate 48000 --channels 1 \
    --format s16 "$dir/capture.wav" 2>>"$dir/server.log" &
  recorder=$!
}
stop_pipewire() {
  kill -INT "$recorder"; wait "$recorder" 2>/dev/null || true
  sox "$dir/capture.wav" -t raw "$dir/capture.raw" 2>/dev/null || : >"$dir/capture.raw"
  for pid in $server_pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $server_pids; do wait "$pid" 2>/dev/null || true; done
}

# Stops process $1 for $2 seconds every $3 seconds, from $3 seconds on, until
# process $4 has ended; when $3 is 0, once after $5 seconds.
stall() {
  local first=$3
  [ "$3" = 0 ] && first=$5
  sleep "$first"
  while kill -0 "$4" 2>/dev/null; do
    for pid in $1; do kill -STOP "$pid" 2>/dev/null || true; done
    sleep "$2"
    for pid in $1; do kill -CONT "$pid" 2>/dev/null || true; done
    [ "$3" = 0 ] && return
    sleep "$(awk -v a="$3" -v b="$2" 'BEGIN { print a - b }')"
  done
}

# One play of page player $1 on server $2 under row $3; prints a table row.
play_row() {
  local player=$1 server=$2 row=$3 run=$4 label=${BENCH_COMPARE:-}
  [[ $player == */build/bench/bin/* ]] && label="this tree"
  [ -z "${BENCH_PLAYER:-}" ] || label=$(basename "$player")
  dir=$(mktemp -d "$work/play.XXXXXX")
  mkdir -m 700 "$dir/runtime" "$dir/home"
  env=(env XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/home" ALSA_CONFIG_PATH="$dir/asound.conf")
  "start_${server%%-*}"
  pids_to_end="$server_pids $recorder"
  sleep 2.5 # past the sink's last long block
  local busy=()
  if [ "$row" = loaded ]; then
    for _ in $(seq $((2 * jobs))); do (while :; do :; done) & busy+=($!); done
  fi
  "${env[@]}" "$player" >"$dir/played" &
  local play=$! quantum="" staller=""
  case $row in
  player-stops) stall "$play" 0.2 3 "$play" & staller=$! ;;
  server-stops) stall "$sound_server_pids" 0.2 3 "$play" & staller=$! ;;
  # Each run stops the player at another point of a tone, so the queue
  # left in the buffer differs from run to run.
  one-stall | long-stall)
    local length=0.7
    [ "$row" = long-stall ] && length=1
    stall "$play" "$length" 0 "$play" "$(awk -v r="$run" 'BEGIN { print 9.6 + 0.37 * r }')" &
    staller=$! ;;
  esac
  if [[ $server == pipewire* ]]; then
    sleep 5
    # The graph's quantum while the page plays, cycle by cycle from the
    # profiler (its fourth column is the cycle's length in microseconds).
    (cd "$dir" && "${env[@]}" timeout 2 pw-profiler -o profile >/dev/null 2>&1) || true
    quantum=$(awk '{ printf "%d\n", $4 * 48 / 1000 + 0.5 }' "$dir/profile" 2>/dev/null | sort -n |
      uniq -c | awk '{ printf "%s%s (%s)", sep, $2, $1; sep = ", " }')
  fi
  wait "$play" || true
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -z "$staller" ] || wait "$staller" 2>/dev/null || true
  sleep 0.5
  "stop_${server%%-*}"
  local rest cpu cells
  rest=$(sed -n 's/.*rest_ms=\([0-9.]*\).*/\1/p' "$dir/played")
  cpu=$(sed -n 's/.*cpu_ms=\([0-9.]*\).*/\1/p' "$dir/played")
  cells=$(build/bench/bin/analyse_capture "$dir/capture.raw" 68 500 2>>"$work/notes") || true
  printf '| %s | %s | %s | %s | %+.1f ms | %.0f ms |%s\n' "$row" "$label" \
    "$run" "${cells:-no sound | | | | |}" "$(awk -v r="${rest:-0}" -v i=$ideal_ms 'BEGIN { print r - i }')" \
    "${cpu:-0}" "${quantum:+ $quantum |}"
  rm -rf "$dir"
}

playback() {
  # BENCH_COMPARE=REV plays the page of that revision too, row by row beside
  # this tree's, so the two are measured under the same conditions.
  # BENCH_PLAYER plays instead of the page, e.g. a server's own player on a
  # long tone, to tell what a server does to any client from what we do.
  local players=("${BENCH_PLAYER:-$PWD/build/bench/bin/play_page}")
  if [ -n "${BENCH_COMPARE:-}" ]; then
    local old=build/bench-$BENCH_COMPARE
    rm -rf "$old-src" && mkdir -p "$old-src"
    git archive "$BENCH_COMPARE" | tar -x -C "$old-src"
    cmake -S "$old-src/bench" -B "$old" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$old" -j "$jobs" --target play_page >/dev/null
    players=("$PWD/$old/bin/play_page" "${players[@]}")
  fi
  local server row run player
  local servers="pipewire"
  command -v pulseaudio >/dev/null && servers="pulseaudio pulseaudio-norewinds pipewire"
  servers="$servers pipewire-normal-recorder"
  for server in ${BENCH_SERVERS:-$servers}; do
    local server_rows=("${rows[@]}")
    [[ $server == *-norewinds || $server == *-normal-recorder ]] && server_rows=("${stall_rows[@]}")
    echo
    echo "Playback on a private $server null sink: a page of 16 generated bars at tempo 120"
    echo "(68 tones of 500 ms) through Beep, recorded at 48 kHz. Onset errors leave out the tone"
    echo "right after a hole; wall time is that of the calls after the first against ${ideal_ms} ms."
    echo
    local quantum_head="" quantum_line=""
    [[ $server == pipewire* ]] && quantum_head=" graph quantum (cycles) |" quantum_line="---|"
    echo "| row | build | run | tones | holes over 1 ms | clicks | onset error | duration error | last tone | wall time | CPU |$quantum_head"
    echo "|---|---|---|---|---|---|---|---|---|---|---|$quantum_line"
    for row in "${server_rows[@]}"; do
      for run in $(seq "${BENCH_RUNS:-3}"); do
        for player in "${players[@]}"; do play_row "$player" "$server" "$row" "$run"; done
      done
    done
  done
}

build_kestrum() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release -j "$jobs" --target Kestrum >/dev/null
}

# Fails where the i386 packages are missing.
source scripts/i386.sh
build_zarvane() {
  i386_buildable || return 1
  build_i386 >/dev/null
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
