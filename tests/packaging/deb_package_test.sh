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
# The description tells of both programs and of both kinds of search.
description=$(field Description | tr -s ' \n' ' ')
for told in 'five searches' 'tracking window' 'quarnel-cli track'; do
  check "the description tells of $told" grep -q "$told" <<<"$description"
done

unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"

# linked_packages PROGRAM...: the packages that hold the libraries the
# programs link directly (their NEEDED entries), as the dynamic linker finds
# them here; "?SONAME" for a library no package holds.
linked_packages() {
  local program libraries soname path owner
  for program in "$@"; do
    libraries=$(ldd "$program")
    for soname in $(readelf -d "$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]$/\1/p'); do
      # "NAME => PATH (address)", or "PATH (address)" for the dynamic linker.
      path=$(awk -v soname="$soname" '$1 == soname && $2 == "=>" { print $3 }
        $1 ~ "/" && substr($1, length($1) - length(soname)) == "/" soname { print $1 }' <<<"$libraries")
      # With merged /usr a library is found under /lib and held under /usr/lib,
      # or the other way round; dpkg-query fails for the path it does not know.
      owner=
      [ -n "$path" ] && owner=$(dpkg-query -S "$path" "/usr${path#/usr}" "${path#/usr}" 2>/dev/null | head -1 | cut -d: -f1)
      echo "${owner:-?$soname}"
    done
  done | LC_ALL=C sort -u
}

# Depends: the packages of the libraries the programs link, each with the
# version dpkg-shlibdeps computed, and besides them only what the programs
# load without linking it: the fonts and Qt's translations.
depends_field=$(field Depends)
depends=$(tr ',' '\n' <<<"$depends_field" | sed -E 's/^ *//; s/ .*//' | LC_ALL=C sort)
linked=$(linked_packages "$unpacked/usr/bin/quarnel" "$unpacked/usr/bin/quarnel-cli")
check "the programs link Qt's libraries" grep -qx libqt6widgets6 <<<"$linked"
check "Depends names the linked libraries' packages, the fonts and Qt's translations, and nothing else" \
  diff -u <(printf '%s\n' "$linked" fonts-ipafont-gothic qt6-translations-l10n | LC_ALL=C sort) <(echo "$depends")
versioned=$(tr ',' '\n' <<<"$depends_field" | sed -nE 's/^ *([^ ]+) \(>= [^)]+\)$/\1/p')
while read -r package; do
  check "Depends gives $package a least version" grep -qxF -- "$package" <<<"$versioned"
done <<<"$linked"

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
