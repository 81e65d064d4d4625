#!/usr/bin/env bash
# scripts/test against stand-in cmake and ctest (nothing is built or run): what it builds and
# runs for a whole run, for one label or a label pattern, and for other ctest arguments.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A copy of the scripts in a root of its own; setup does nothing; cmake and ctest record how
# they were called (one line each), and a configure writes the build folder's label list.
mkdir -p "$work/root/scripts" "$work/bin"
cp "$here/../test" "$here/../common.sh" "$work/root/scripts/"
printf '#!/usr/bin/env bash\n' >"$work/root/scripts/setup"
cat >"$work/bin/cmake" <<'CMAKE'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
if [ "$1" = "-S" ]; then
  mkdir -p "$4"
  printf 'app\ncore\nnetstack\nruntime\nscripts\nssh\n' >"$4/korvel_test_labels.txt"
fi
CMAKE
cat >"$work/bin/ctest" <<'CTEST'
#!/usr/bin/env bash
echo "ctest in $(basename "$PWD"): $*" >>"$CALLS"
CTEST
chmod +x "$work/root/scripts/"* "$work/bin/"*

# run NAME ARGS...: scripts/test with ARGS; its calls in $work/NAME.calls, its exit in $status.
run() {
  local name="$1"; shift
  export CALLS="$work/$name.calls"
  : >"$CALLS"
  status=0
  env -u CI PATH="$work/bin:/usr/bin:/bin" KORVEL_JOBS=3 KORVEL_BUILD_DIR="$work/build/main" \
    KORVEL_TSAN_BUILD_DIR="$work/build/tsan" "$work/root/scripts/test" "$@" >"$work/$name.out" 2>&1 || status=$?
}
builds() { grep '^cmake --build' "$CALLS" | sed "s|$work/||" || true; }

# One label: its target alone, no sanitizer pass, the label to ctest.
run one -L core
[ "$status" -eq 0 ] || fail "-L core exited with $status: $(cat "$work/one.out")"
[ "$(builds)" = "cmake --build build/main -j 3 --target korvel_tests_core" ] || fail "-L core built: $(builds)"
grep -q "^ctest in main: --output-on-failure -j 3 -L core$" "$CALLS" || fail "-L core ran: $(grep ctest "$CALLS")"
! grep -q "tsan\|SANITIZE" "$CALLS" || fail "-L core configured the sanitizer build"

# A pattern, as CTest matches it: every label it matches anywhere.
run pattern --label-regex 'net|^ss'
[ "$(builds)" = "cmake --build build/main -j 3 --target korvel_tests_netstack --target korvel_tests_ssh" ] ||
  fail "a pattern built: $(builds)"

# A label that matches nothing builds nothing and fails, naming the labels there are.
run none -L kore
[ "$status" -ne 0 ] || fail "-L kore exited with 0"
[ -z "$(builds)" ] || fail "-L kore built: $(builds)"
grep -q "no test label matches kore (labels: app core netstack runtime scripts ssh" "$work/none.out" ||
  fail "-L kore said: $(cat "$work/none.out")"

# Other ctest arguments: everything is built, nothing under the sanitizer.
run filter -R Tunnel
[ "$(builds)" = "cmake --build build/main -j 3" ] || fail "-R built: $(builds)"
! grep -q "SANITIZE" "$CALLS" || fail "-R configured the sanitizer build"

# The whole run: everything, then the sanitizer build of the core's labels alone, run alone.
run whole
[ "$status" -eq 0 ] || fail "the whole run exited with $status: $(cat "$work/whole.out")"
expected="cmake --build build/main -j 3
cmake --build build/tsan -j 3 --target korvel_tests_runtime --target korvel_tests_ssh --target korvel_tests_netstack --target korvel_tests_core"
[ "$(builds)" = "$expected" ] || fail "the whole run built: $(builds)"
grep -q "^cmake -S .* -B $work/build/tsan .*-DKORVEL_SANITIZE=thread" "$CALLS" || fail "no sanitizer configure"
grep -q "^ctest in tsan: .* -L ^(runtime|ssh|netstack|core)\$ " "$CALLS" || fail "the sanitizer pass ran: $(grep ctest "$CALLS")"
grep -q "^ctest in main: --output-on-failure -j 3$" "$CALLS" || fail "the main run ran: $(grep ctest "$CALLS")"

if [ $failures -gt 0 ]; then exit 1; fi
echo "scripts/test: all cases passed"
