#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Parvane 2 and runs it or its tests.
#   ./parvane2.sh run [ARGS...]   install, build and start the program
#   ./parvane2.sh test            install, build and run every test
set -euo pipefail
cd "$(dirname "$0")"
# Build folders of other clones and work trees share the compiler cache.
export CCACHE_BASEDIR="$PWD"

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-multimedia-dev qt6-webengine-dev
  libpcre2-dev zlib1g-dev
  libxcb1-dev libxcb-keysyms1-dev
  xvfb xauth xdotool x11-utils openbox trayer fonts-noto-cjk fonts-ipafont-gothic qt6-translations-l10n iproute2 util-linux
  xdg-utils
  clang libclang-rt-14-dev clang-format ccache
  dpkg-dev file lintian desktop-file-utils appstream
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${PACKAGES[@]}" >/dev/null
}

build() {
  mkdir -p build
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/configure.log 2>&1 ||
      { cat build/configure.log >&2; exit 1; }
  fi
  cmake --build build --parallel "$(nproc)" >build/build.log 2>&1 || { cat build/build.log >&2; exit 1; }
}

# The fuzz targets: clang with its fuzzer and sanitizers, in a build folder of their own.
build_fuzz() {
  mkdir -p build-fuzz
  if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPARVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      >build-fuzz/configure.log 2>&1 || { cat build-fuzz/configure.log >&2; exit 1; }
  fi
  cmake --build build-fuzz --parallel "$(nproc)" >build-fuzz/build.log 2>&1 ||
    { cat build-fuzz/build.log >&2; exit 1; }
}

# The whole tree with its tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang), in a build folder of their own. A report ends the program that made it
# and so fails its test; reports that lie wholly inside a system library are
# suppressed in tests/sanitizers/, each with its reason.
sanitizer_environment() {
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
}

build_sanitized() {
  mkdir -p build-asan
  if [ ! -f build-asan/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPARVANE_SANITIZE=address,undefined >build-asan/configure.log 2>&1 ||
      { cat build-asan/configure.log >&2; exit 1; }
  fi
  # The test programs list their tests as they are built, so the sanitizers watch that too.
  (sanitizer_environment &&
    cmake --build build-asan --parallel "$(nproc)" >build-asan/build.log 2>&1) ||
    { cat build-asan/build.log >&2; exit 1; }
}

# Runs the tests of the sanitizer build; their status. The tests whose process
# loads the browser engine run apart, without the one check that the engine's
# own code fails (tests/sanitizers/browser-engine.txt says why).
test_sanitized() {
  # The test that takes every file descriptor the process may have runs in the
  # ordinary build only: the sanitizers need a descriptor for their own checks and,
  # without one, report an object they could not read as having no valid type.
  local descriptors='^FileTransfer[.]AcceptThatFailsForWantOfDescriptorsIsTriedAgainLater$'
  local browser status=0
  browser=$(grep -v -e '^#' -e '^$' tests/sanitizers/browser-engine.txt | paste -sd'|' -)
  (sanitizer_environment && cd build-asan &&
    ctest -E "$descriptors|$browser" --output-on-failure --parallel "$(nproc)" 2>&1 | tee ctest.log
    exit "${PIPESTATUS[0]}") || status=1
  (sanitizer_environment && cd build-asan && export ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" &&
    ctest -R "$browser" --output-on-failure --parallel "$(nproc)" 2>&1 | tee ctest-browser.log
    exit "${PIPESTATUS[0]}") || status=1
  return "$status"
}

# Each test program run whole in one process, as a developer runs one by hand, its
# tests shuffled with the seed PARVANE_TEST_SEED (1 unless set): a test that leaves
# a window, a setting or a thread behind fails a later one here, where CTest's
# process for each test would hide it. The tests that need a process of their own
# are listed, each with why, in tests/own-process-tests.txt. The programs start side
# by side in the background (their tests mostly wait on the test LAN and on timers);
# test_whole_wait collects them, its status the runs'.
WHOLE_PIDS=()
WHOLE_LOGS=()
test_whole_start() {
  local program patterns log
  for program in test_platform test_engine test_controls test_app; do
    patterns=$(awk -v p="$program" '$1 == p { print $2 }' tests/own-process-tests.txt | paste -sd: -)
    log="build/whole-$program.log"
    build/bin/"$program" --gtest_shuffle --gtest_random_seed="${PARVANE_TEST_SEED:-1}" \
      ${patterns:+--gtest_filter="-$patterns"} >"$log" 2>&1 &
    WHOLE_PIDS+=("$!")
    WHOLE_LOGS+=("$log")
  done
}

test_whole_wait() {
  local status=0 i log
  for i in "${!WHOLE_PIDS[@]}"; do
    log=${WHOLE_LOGS[$i]}
    if wait "${WHOLE_PIDS[$i]}"; then
      grep -h '^\[  PASSED  \]' "$log" | sed "s|^|$log: |"
    else
      echo "Failed, run whole in one process ($log):" >&2
      grep -E '^\[  FAILED  \]|Randomizing|ERROR|runtime error' "$log" >&2 || tail -40 "$log" >&2
      status=1
    fi
  done
  return "$status"
}

# Every tracked C++ file is laid out as the repository's .clang-format says.
check_format() {
  local unformatted=()
  while IFS= read -r -d '' f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
  done < <(git ls-files -z '*.cpp' '*.h' 2>/dev/null)
  if [ ${#unformatted[@]} -ne 0 ]; then
    echo "Not formatted with clang-format (run: clang-format -i FILE):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
  fi
}

case "${1:-}" in
  run)
    shift
    install_packages
    build
    if [ ! -x build/bin/parvane2 ]; then
      echo "build/bin/parvane2 does not exist yet." >&2
      exit 1
    fi
    exec build/bin/parvane2 "$@"
    ;;
  test)
    install_packages
    check_format
    build
    build_fuzz
    # The seeds and kept regressions replayed, then a bounded fuzz of each target.
    fuzz/fuzz.sh build-fuzz "${PARVANE_FUZZ_SECONDS:-60}"
    build_sanitized
    status=0
    (cd build && ctest --output-on-failure --parallel "$(nproc)" 2>&1 | tee ctest.log; exit "${PIPESTATUS[0]}") ||
      status=1
    test_whole_start
    # The package made from the build, checked, installed, its program tested as a
    # user would start it, and removed again.
    tests/install/package-test.sh build || status=1
    test_sanitized || status=1
    test_whole_wait || status=1
    # On CI every test must run: CTest counts a skipped or disabled test as no
    # failure, so its list of tests that did not run fails the run here.
    if [ "${CI:-}" = true ] && grep -q "The following tests did not run" build/ctest.log build-asan/ctest*.log; then
      echo "CI=true: some tests did not run (above); every test must run." >&2
      exit 1
    fi
    exit "$status"
    ;;
  *)
    echo "usage: $0 run [ARGS...] | test" >&2
    exit 2
    ;;
esac
