# Shared by scripts/test, scripts/run and scripts/start: where things build and how.
#   KORVEL_BUILD_DIR   the build folder (default build/main)
#   KORVEL_JOBS        parallel build jobs (default: every core)
#   KORVEL_BUILD_TYPE  CMake build type (default Debug)
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVEL_BUILD_DIR:-$root/build/main}"
jobs="${KORVEL_JOBS:-$(nproc)}"

# These builds run against the local test backend and its test releases, so the program
# reads their authority and endpoints from the environment (KORVEL_TEST_ENDPOINTS).
configure_args=(-G Ninja -DCMAKE_BUILD_TYPE="${KORVEL_BUILD_TYPE:-Debug}" -DKORVEL_TEST_ENDPOINTS=ON)
if [ "${CI:-}" = "true" ]; then
  configure_args+=(-DKORVEL_WERROR=ON)
fi

# korvel_configure DIR [CMAKE ARGS...]
korvel_configure() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" "${configure_args[@]}" "$@" >/dev/null
}

# korvel_build DIR [TARGET...]: the targets named, or everything.
korvel_build() {
  local dir="$1"; shift
  local targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

# korvel_configure_and_build DIR [CMAKE ARGS...]: configures and builds everything.
korvel_configure_and_build() {
  korvel_configure "$@"
  korvel_build "$1"
}

# korvel_label_targets DIR REGEX...: the targets that build what the tests of some labels
# need (korvel_tests_<label>), for the labels of DIR's korvel_test_labels.txt (written at
# configure) that match one of the regular expressions anywhere, as CTest's -L matches.
korvel_label_targets() {
  local dir="$1"; shift
  local label pattern
  while read -r label; do
    [ -n "$label" ] || continue
    for pattern in "$@"; do
      if printf '%s\n' "$label" | grep -Eq -- "$pattern"; then
        echo "korvel_tests_$label"
        break
      fi
    done
  done <"$dir/korvel_test_labels.txt"
}
