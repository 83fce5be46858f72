#!/usr/bin/env bash
# Installs the Debian packages Zarvane needs to build, run and test.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

native=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libasound2-dev libgtest-dev
  clang libclang-rt-14-dev                        # fuzzing
  xvfb xdotool x11-utils imagemagick              # end-to-end tests, screenshots
  xclip                                           # a clipboard to paste from
  openbox                                         # a window manager to close windows with
  alsa-utils sox                                  # capturing and measuring sound
  fonts-dejavu-core
  qemu-user                                       # runs Zarvane where the kernel cannot run i386 programs
  desktop-file-utils appstream                    # validating the installed entries
  libasound2-plugins                              # ALSA to a PulseAudio server
)
# The 32-bit deliverable; Qt and ALSA come from Debian's i386 architecture.
# Its ALSA reaches the desktop's sound server only through a 32-bit plugin:
# the pulse one (PulseAudio, PipeWire's pulse server, the tests' private
# server) and, where PipeWire serves ALSA, PipeWire's own.
i386=(g++-multilib qt6-base-dev:i386 libasound2-dev:i386 libasound2-plugins:i386)

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}
if [ -z "$(missing pipewire-alsa)" ]; then
  i386+=(pipewire-alsa:i386)
else
  # The real-time playback tests need a sound server of their own. A desktop
  # whose ALSA goes to PipeWire (pipewire-alsa) would lose that route if
  # pulseaudio came in, so there those tests are skipped instead.
  native+=(pulseaudio pulseaudio-utils)
fi

export DEBIAN_FRONTEND=noninteractive
want=($(missing "${native[@]}"))
if [ "${ZARVANE_NO_I386:-0}" != 1 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || { dpkg --add-architecture i386; updated_arch=1; }
  want+=($(missing "${i386[@]}"))
fi
if [ ${#want[@]} -gt 0 ] || [ "${updated_arch:-0}" = 1 ]; then
  apt-get update -q
  if [ ${#want[@]} -gt 0 ]; then
    if ! apt-get install -y -q --no-install-recommends "${want[@]}"; then
      # i386 is optional: the build says so when it cannot make Zarvane.
      echo "install-deps: some packages failed; retrying without the i386 ones" >&2
      apt-get install -y -q --no-install-recommends $(missing "${native[@]}")
    fi
  fi
fi
