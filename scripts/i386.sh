# The 32-bit deliverable, Zarvane: whether this machine can build it, and how.
# Sourced by scripts/test.sh and bench/run.sh, from the project's root.

# Debian's i386 Qt 6 and ALSA packages are what it builds against.
i386_buildable() {
  [ -f /usr/lib/i386-linux-gnu/cmake/Qt6/Qt6Config.cmake ] && [ -f /usr/lib/i386-linux-gnu/libasound.so ]
}

# build_i386 [CMAKE_OPTION...]: Zarvane into build/i386.
build_i386() {
  cmake -S . -B build/i386 -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake -DZARVANE_DELIVERABLE=Zarvane "$@"
  cmake --build build/i386 -j "$(nproc)"
}
