# Installs the Debian packages a command needs, only those that are missing.
# Usage: ensure_packages NAME...
ensure_packages() {
  local missing=()
  local name
  for name in "$@"; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' || missing+=("$name")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and testing need; the run and package commands need the same.
# The packaging tests need dpkg-dev (dependencies from the binaries), lintian,
# desktop-file-utils, man-db (which brings groff) and file; the window tests
# need qt6-base-private-dev to close a window as the desktop does; the
# checksums take CRC-32 and Adler-32 from zlib (zlib1g-dev).
QUARNEL_BUILD_PACKAGES=(cmake ninja-build g++ zlib1g-dev libgtest-dev libgmock-dev nlohmann-json3-dev qt6-base-dev
  qt6-base-private-dev qt6-translations-l10n fonts-ipafont-gothic dpkg-dev lintian desktop-file-utils man-db file)

# The Windows build and its tests: the mingw-w64 cross compiler with POSIX
# threads, wine to run what it makes, zip for the companion's archive,
# libgtest-dev, whose sources the cross build compiles, and zlib built for
# mingw-w64 (libz-mingw-w64-dev), linked statically.
QUARNEL_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 zip libgtest-dev nlohmann-json3-dev
  cmake ninja-build)
