#!/usr/bin/env bash
# scripts/install takes PREFIX or --prefix PREFIX, refuses every other option with its usage and
# installs nothing then. It runs against a stand-in build folder whose install step only marks
# the prefix it was given, so nothing real is ever installed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build" "$work/home"
echo 'file(WRITE "${CMAKE_INSTALL_PREFIX}/installed" "")' >"$work/build/cmake_install.cmake"
failures=0

run() {
  HOME="$work/home" OLV_BUILD_DIR="$work/build" OLV_INSTALL_NO_BUILD=1 \
    bash "$root/scripts/install" "$@" >"$work/out" 2>"$work/err"
}
fail() {
  echo "FAIL: $*"
  cat "$work/err"
  failures=$((failures + 1))
}
installed() { find "$work" -name installed -printf '%P\n'; }

# Refused: exit 2, the message and the usage on standard error, and no install anywhere. Each
# case is the expected message, then the arguments; P and P2 stand for prefixes, E for "".
refused=(
  "unknown option --prefx|--prefx P"
  "unknown option -x|-x P"
  "--prefix needs a folder|--prefix"
  "not the option --strip|--prefix --strip P"
  "one prefix only|P P2"
  "one prefix only|--prefix P P2"
  "the prefix is empty|--prefix E"
  "the prefix is empty|--prefix="
)
[ "$(id -u)" -eq 0 ] && refused+=("as root, name the prefix|")
for case in "${refused[@]}"; do
  expected="${case%%|*}"
  args=()
  for arg in ${case#*|}; do
    case "$arg" in P) arg="$work/p" ;; P2) arg="$work/p2" ;; E) arg="" ;; esac
    args+=("$arg")
  done
  run "${args[@]}"
  status=$?
  shown="install ${case#*|}"
  [ "$status" -eq 2 ] || fail "$shown: exit $status, not 2"
  grep -qF -- "$expected" "$work/err" || fail "$shown: no '$expected'"
  grep -q '^usage: scripts/install' "$work/err" || fail "$shown: no usage"
  [ -z "$(installed)" ] || fail "$shown: installed into $(installed)"
  rm -rf "$work/p" "$work/p2" "$work/home/.local"
done

# Accepted: the prefix given, in each spelling, and only there.
for spelling in "--prefix DIR" "--prefix=DIR" "DIR"; do
  rm -rf "$work/p"
  read -r -a args <<<"${spelling//DIR/$work/p}"
  run "${args[@]}" || fail "install $spelling: exit $?"
  [ "$(installed)" = "p/installed" ] || fail "install $spelling: installed into '$(installed)'"
done
rm -rf "$work/p"
if [ "$(id -u)" -ne 0 ]; then
  run || fail "install without a prefix: exit $?"
  [ "$(installed)" = "home/.local/installed" ] || fail "install: installed into '$(installed)'"
fi

[ "$failures" -eq 0 ] && echo "all install cases pass"
exit $((failures > 0))
