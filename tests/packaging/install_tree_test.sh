#!/usr/bin/env bash
# A real `cmake --install` of the build folder into a temporary prefix: every
# listed file and nothing else, the programs running from there, the desktop
# entry valid, the icons of their sizes and the manual pages without warnings.
# Usage: install_tree_test.sh BUILD_FOLDER
set -uo pipefail
. "$(dirname "$0")/check.sh"
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  echo "$log" >&2
  fail "cmake --install"
  finish
  exit
fi

installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
check "the installed files are exactly the listed ones" \
  diff -u <(echo "$QUARNEL_INSTALLED_FILES") <(echo "$installed")

# The programs run from the prefix, the windowed one without a display for
# its help, and neither keeps a run path into the build folder.
for program in quarnel quarnel-cli; do
  check "$program is executable" test -x "$prefix/bin/$program"
  if readelf -d "$prefix/bin/$program" | grep -E 'R(UN)?PATH'; then fail "$program keeps a run path"; fi
done
check "quarnel-cli --help" grep -q '^usage: quarnel-cli' <("$prefix/bin/quarnel-cli" --help)
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/quarnel" --help)
check "quarnel --help without a display" grep -q '^usage: quarnel ' <<<"$help"

# The desktop entry: valid without a warning, starting the installed program
# with the files a file manager hands it, named in Japanese too.
entry=$prefix/share/applications/quarnel.desktop
check "desktop-file-validate passes" desktop-file-validate "$entry"
validation=$(desktop-file-validate "$entry" 2>&1)
if [ -n "$validation" ]; then fail "desktop-file-validate says: $validation"; fi
for line in 'Type=Application' 'Exec=quarnel %F' 'Icon=quarnel' 'Terminal=false' \
  'Name=Quarnel' 'Name\[ja\]=.+' 'Comment=.+' 'Categories=(.*;)?Utility;.*'; do
  check "the desktop entry has a line $line" grep -Eqx "$line" "$entry"
done
# The Japanese comment is written in kana, not left in English.
check "the desktop entry has a Japanese comment" \
  env LC_ALL=C.UTF-8 grep -Pqx 'Comment\[ja\]=.*[\x{3040}-\x{30ff}].*' "$entry"

# The icon theme holds the icon at 32 x 32 and larger.
for size in 32 64 128; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quarnel.png
  check "the ${size}x${size} icon is a PNG of that size with transparency" \
    grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" <(file -b "$icon")
done

# The manual pages: man finds them by name in the prefix and renders them
# without a warning.
for page in quarnel quarnel-cli; do
  file=$prefix/share/man/man1/$page.1.gz
  check "man finds $page(1) in the prefix" test "$(MANPATH="$prefix/share/man" man -w "$page")" = "$file"
  warnings=$(manual_warnings "$file")
  if [ -n "$warnings" ]; then fail "man warns while rendering $page.1: $warnings"; fi
  check "$page.1 renders with its name line" grep -Eq "^ +$page +- " <(rendered_manual "$file")
done

# The windowed program's help and manual page tell of its tracking window and
# of the companion's track, not only of the byte searches.
manual=$(rendered_manual "$prefix/share/man/man1/quarnel.1.gz" | tr -s ' \n' ' ')
for told in 'tracking window' 'quarnel-cli track'; do
  check "quarnel --help tells of $told" grep -q "$told" <<<"$(tr -s ' \n' ' ' <<<"$help")"
  check "quarnel.1 tells of $told" grep -q "$told" <<<"$manual"
done

# The completion loads in a plain bash and is bound to the companion.
check "the completion binds quarnel-cli" grep -q _quarnel_cli \
  <(bash -c '. "$1" && complete -p quarnel-cli' bash "$prefix/share/bash-completion/completions/quarnel-cli")

finish
