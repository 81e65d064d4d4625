# Shared by scripts/test and scripts/run: where things build and how.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KORVEL_BUILD_DIR:-$root/build/main}"
jobs="${KORVEL_JOBS:-$(nproc)}"

configure_args=(-G Ninja -DCMAKE_BUILD_TYPE="${KORVEL_BUILD_TYPE:-Debug}")
if [ "${CI:-}" = "true" ]; then
  configure_args+=(-DKORVEL_WERROR=ON)
fi

korvel_configure_and_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" "${configure_args[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
