#!/usr/bin/env bash
# A PulseAudio server of our own for the real-time sound tests, the
# end-to-end tests and the playback benchmark, so that all three hear the
# same thing: a null sink "cap" of one channel at 48 kHz (what Beep plays, so
# nothing is resampled or mixed on the way), recorded as it renders.
#   private-pulseaudio.sh start DIR [SINK_OPTIONS]
#                                     starts it in folder DIR and prints, one
#                                     NAME=VALUE a line, the environment a
#                                     player needs to reach it; SINK_OPTIONS
#                                     go to the null sink (e.g. norewinds=1)
#   private-pulseaudio.sh stop DIR    ends the recorder and the server
# In DIR: runtime/ (the server's XDG_RUNTIME_DIR; its pid in pulse/pid),
# home/, asound.conf (ALSA's default device through the pulse plugin),
# capture.raw (16-bit little-endian samples), recorder.pid, server.log.
# The server daemonizes, so any caller starts it with one command and finds
# it by its pid file, and it never touches the machine's own sound server.
set -euo pipefail
what=${1:-}
dir=${2:-}
if [[ $what != start && $what != stop ]] || [ ! -d "$dir" ]; then
  echo "usage: private-pulseaudio.sh start DIR [SINK_OPTIONS] | stop DIR (an existing folder)" >&2
  exit 2
fi
sink_options=${3:-}
dir=$(cd "$dir" && pwd)
export XDG_RUNTIME_DIR=$dir/runtime HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config
export ALSA_CONFIG_PATH=$dir/asound.conf
unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_SINK PULSE_SOURCE

# A process that has ended may stay a zombie where nothing reaps it.
running() {
  [ -r "/proc/$1/stat" ] && [ "$(sed -n 's/^.*) \(.\).*/\1/p' "/proc/$1/stat")" != Z ]
}
end() { # pid: ends it and waits until it is gone
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 200); do running "$1" || return 0; sleep 0.05; done
  kill -KILL "$1" 2>/dev/null || true
}
# Waits up to 30 s, as long as a loaded machine may take, for `$@` to succeed.
await() {
  for _ in $(seq 600); do "$@" && return 0; sleep 0.05; done
  return 1
}

stop() {
  [ ! -s "$dir/recorder.pid" ] || end "$(cat "$dir/recorder.pid")"
  [ ! -s "$XDG_RUNTIME_DIR/pulse/pid" ] || end "$(cat "$XDG_RUNTIME_DIR/pulse/pid")"
  rm -f "$dir/recorder.pid"
}

fail() {
  echo "private-pulseaudio.sh: $1; the server's log ($dir/server.log) says:" >&2
  tail -20 "$dir/server.log" >&2 || true
  stop
  exit 1
}

if [ "$what" = stop ]; then
  stop
  exit 0
fi

mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$ALSA_CONFIG_PATH"
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --log-target=file:"$dir/server.log" \
  -L "module-null-sink sink_name=cap rate=48000 channels=1${sink_options:+ $sink_options}" \
  -L "module-native-protocol-unix auth-anonymous=1" </dev/null >/dev/null 2>>"$dir/server.log" ||
  fail "pulseaudio did not start"
await pactl info >/dev/null 2>&1 || fail "the server does not answer"

# Asking for 20 ms of latency keeps the null sink rendering in short blocks,
# as a sound card does; left idle, it renders 2 s at a time.
parec --latency-msec=20 -d cap.monitor --raw --format=s16le --rate=48000 --channels=1 \
  </dev/null >"$dir/capture.raw" 2>>"$dir/server.log" &
echo $! >"$dir/recorder.pid"
# Sound played before the recorder's stream has started is not kept.
await test -s "$dir/capture.raw" || fail "the recorder got no sound"

for name in XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME ALSA_CONFIG_PATH; do
  echo "$name=${!name}"
done
