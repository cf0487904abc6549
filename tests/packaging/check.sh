# What the packaging tests share: failures are counted and told, the test
# goes on to its end and fails if any check did.
failures=0
checks=0

# check DESCRIPTION COMMAND...: runs COMMAND; a non-zero status is a failure.
check() {
  local description=$1
  shift
  checks=$((checks + 1))
  if ! "$@"; then
    echo "FAIL: $description" >&2
    failures=$((failures + 1))
  fi
}

# fail DESCRIPTION: a failure found by hand.
fail() {
  checks=$((checks + 1))
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

# finish: the closing line and the test's status.
finish() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# rendered_manual PAGE: the page as man shows it, plain text, 80 columns.
rendered_manual() {
  LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$1" 2>/dev/null
}

# manual_warnings PAGE: what groff warns of while man renders the page.
manual_warnings() {
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null
}

# Every file installed, relative to the prefix, in byte order.
QUARNEL_INSTALLED_FILES='bin/quarnel
bin/quarnel-cli
share/applications/quarnel.desktop
share/bash-completion/completions/quarnel-cli
share/doc/quarnel/changelog.gz
share/doc/quarnel/copyright
share/icons/hicolor/128x128/apps/quarnel.png
share/icons/hicolor/32x32/apps/quarnel.png
share/icons/hicolor/64x64/apps/quarnel.png
share/man/man1/quarnel-cli.1.gz
share/man/man1/quarnel.1.gz'
