#!/usr/bin/env bash
# The Debian package built by CPack from the build folder: its name, fields and
# dependencies, its files with their owners and modes, stripped programs, a
# changelog of its version, and lintian finding no error.
# Usage: deb_package_test.sh BUILD_FOLDER VERSION
set -uo pipefail
. "$(dirname "$0")/check.sh"
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! log=$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" 2>&1); then
  echo "$log" >&2
  fail "cpack -G DEB"
  finish
  exit
fi
deb=$out/quarnel_${version}_$(dpkg --print-architecture).deb
check "the package is named quarnel_VERSION_ARCH.deb" test -f "$deb"
if [ ! -f "$deb" ]; then
  ls "$out" >&2
  finish
  exit
fi

echo "== dpkg-deb -I"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
check "Package: quarnel" test "$(field Package)" = quarnel
check "Version: $version" test "$(field Version)" = "$version"
check "Architecture" test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "Section: utils" test "$(field Section)" = utils
check "a maintainer with an address" grep -Eq '^.+ <[^@ ]+@[^@ ]+>$' <<<"$(field Maintainer)"

# The libraries the programs link, as dpkg-shlibdeps finds them, and what
# they load without linking it.
depends=$(field Depends | tr ',' '\n' | sed -E 's/^ *//; s/ .*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 \
  fonts-ipafont-gothic qt6-translations-l10n qt6-qpa-plugins; do
  check "Depends names $package" grep -qx "$package" <<<"$depends"
done

# The files: those a `cmake --install` puts under the prefix, under /usr,
# owned by root, the programs executable and the rest read-only.
echo "== dpkg-deb -c"
dpkg-deb -c "$deb"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k3)
expected=$(while read -r path; do
  case $path in
    bin/*) echo "-rwxr-xr-x root/root ./usr/$path" ;;
    *) echo "-rw-r--r-- root/root ./usr/$path" ;;
  esac
done <<<"$QUARNEL_INSTALLED_FILES" | LC_ALL=C sort -k3)
check "the package holds the installed files with their owners and modes" \
  diff -u <(echo "$expected") <(echo "$listed")

unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
for program in quarnel quarnel-cli; do
  check "$program is stripped" grep -q ', stripped$' <(file -b "$unpacked/usr/bin/$program")
done
check "the changelog's newest entry is this version" \
  grep -q "^quarnel ($version) " <(zcat "$unpacked/usr/share/doc/quarnel/changelog.gz" | head -1)

# lintian: any error fails the test; what it says besides is shown.
echo "== lintian"
if command -v lintian >/dev/null; then
  check "lintian reports no error" lintian --fail-on error --display-info "$deb"
else
  fail "lintian is not installed (scripts/lib/packages.sh installs it)"
fi

finish
