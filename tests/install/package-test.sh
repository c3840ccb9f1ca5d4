#!/usr/bin/env bash
# The program as a Debian machine gets it: builds the package from a build folder
# with CPack, checks it and its desktop files with Debian's own tools, installs
# it with apt-get, runs the installed program's own test (test_install: a user
# who is not root, a fresh home, a colleague on the test LAN), then removes the
# package and checks that nothing of it is left.
#   tests/install/package-test.sh [BUILD_DIR]      (as root; default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
started=$SECONDS
failed=0
passed=0

check() {
  local name=$1
  shift
  if "$@"; then
    echo "package check passed: $name"
    passed=$((passed + 1))
  else
    echo "package check FAILED: $name" >&2
    failed=$((failed + 1))
  fi
}

apt() {
  env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

installed() {
  dpkg-query -W -f='${Status}' parvane2 2>/dev/null | grep -q "install ok installed"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "package-test.sh installs a package and runs the test LAN: run it as root" >&2
  exit 1
fi
# What an earlier run left installed goes first, so that what is checked is this build's.
if installed; then
  apt remove -y -qq parvane2 >/dev/null
fi

rm -f "$build"/parvane2_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/parvane2_*.deb)
echo "package: $deb"

# cmake --install lays down the same files in any prefix.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" >"$build/install.log" 2>&1 || { cat "$build/install.log" >&2; exit 1; }
staged_all() {
  local f
  for f in bin/parvane2 libexec/parvane2/parvane2 libexec/parvane2/libpvwebengine.so libexec/parvane2/Parvane2.html \
    libexec/parvane2/parvane2.installed share/applications/org.parvane2.parvane2.desktop \
    share/metainfo/org.parvane2.parvane2.metainfo.xml share/icons/hicolor/48x48/apps/parvane2.png \
    share/icons/hicolor/256x256/apps/parvane2.png share/man/man1/parvane2.1.gz share/doc/parvane2/copyright; do
    [ -e "$stage/usr/$f" ] || { echo "cmake --install left out $f" >&2; return 1; }
  done
  [ "$(readlink "$stage/usr/bin/parvane2")" = ../libexec/parvane2/parvane2 ]
}
check "cmake --install lays down the program, what it loads and the desktop's files" staged_all
check "desktop entry (desktop-file-validate)" \
  desktop-file-validate "$stage/usr/share/applications/org.parvane2.parvane2.desktop"
check "metainfo (appstreamcli validate)" \
  appstreamcli validate --no-net "$stage/usr/share/metainfo/org.parvane2.parvane2.metainfo.xml"

# Lintian's errors fail the run; its warnings are shown.
lintian_clean() {
  lintian --fail-on error --tag-display-limit 0 "$deb"
}
check "no lintian error" lintian_clean
depends_from_shlibdeps() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # Libraries the program and its browser module link, as dpkg-shlibdeps found them.
  [[ "$depends" == *libqt6widgets6* && "$depends" == *libqt6webenginewidgets6* && "$depends" == *libc6* ]]
}
check "dependencies found by dpkg-shlibdeps" depends_from_shlibdeps

check "apt-get installs the package" apt install -y -qq "$deb"
if installed; then
  check "the installed program's own test" "$build/bin/test_install"
fi

# Removed, nothing of it is left: no file, and no folder that no other package holds.
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
check "apt-get removes the package" apt remove -y -qq parvane2
nothing_left() {
  local path left=0
  while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then
      continue
    fi
    echo "left behind: $path" >&2
    left=1
  done <<<"$files"
  return "$left"
}
check "nothing of the package is left after its removal" nothing_left

echo "package test took $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
