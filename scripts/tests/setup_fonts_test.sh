#!/usr/bin/env bash
# scripts/setup-fonts against a stand-in npm (no network): a failed fetch shows npm's own
# reason and installs nothing; a good one installs the fonts once and is not repeated.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A copy of the script in a root of its own, so the fonts go to $work/<case>/.cache.
make_root() {
  mkdir -p "$work/$1/scripts" "$work/$1/bin"
  cp "$here/../setup-fonts" "$work/$1/scripts/"
}

# npm as it behaves: --silent hides its error report.
write_npm() {
  cat >"$1/npm" <<'NPM'
#!/usr/bin/env bash
echo "called" >>"$(dirname "$0")/calls"
silent=0
for a in "$@"; do [ "$a" = "--silent" ] && silent=1; done
if [ "${NPM_FAILS:-0}" = "1" ]; then
  if [ $silent -eq 0 ]; then
    echo "npm error code E404" >&2
    echo "npm error 404 Not Found - GET https://registry.example/raleway-webfont - Not found" >&2
  fi
  exit 1
fi
mkdir -p package/fonts && echo ttf >package/fonts/Raleway-Regular.ttf && echo ttf >package/fonts/Raleway-Bold.ttf
echo licence >package/OFL.txt
tar -czf raleway-webfont-3.0.1.tgz package && rm -rf package
echo "raleway-webfont-3.0.1.tgz"
NPM
  chmod +x "$1/npm"
}

# A failed fetch.
make_root failing
write_npm "$work/failing/bin"
if output="$(NPM_FAILS=1 PATH="$work/failing/bin:/usr/bin:/bin" "$work/failing/scripts/setup-fonts" 2>&1)"; then
  fail "a failed fetch exited with 0"
fi
grep -q "npm error 404 Not Found" <<<"$output" || fail "npm's reason is not shown: $output"
[ ! -e "$work/failing/.cache/fonts/raleway" ] || fail "a failed fetch left a fonts folder"

# A good fetch, then a second run that has nothing to do.
make_root good
write_npm "$work/good/bin"
PATH="$work/good/bin:/usr/bin:/bin" "$work/good/scripts/setup-fonts" >/dev/null 2>&1 || fail "a good fetch failed"
count="$(find "$work/good/.cache/fonts/raleway" -name '*.ttf' | wc -l)"
[ "$count" -eq 2 ] || fail "expected 2 fonts, found $count"
[ "$(cat "$work/good/.cache/fonts/raleway/OFL.txt" 2>/dev/null)" = "licence" ] || fail "the font's licence was not installed"
PATH="$work/good/bin:/usr/bin:/bin" "$work/good/scripts/setup-fonts" >/dev/null 2>&1 || fail "the second run failed"
calls="$(wc -l <"$work/good/bin/calls")"
[ "$calls" -eq 1 ] || fail "npm was called $calls times for one version"

if [ $failures -gt 0 ]; then exit 1; fi
echo "setup-fonts: all cases passed"
