#!/usr/bin/env bash
# The companion's manual page and bash completion against what its --help
# lists today: every option, and every mode of --mode, is in the page's
# OPTIONS section and is offered by the completion. Fails when the help gains
# an option that they do not know of.
# Usage: cli_docs_test.sh QUARNEL_CLI MANUAL_PAGE COMPLETION_SCRIPT
set -uo pipefail
. "$(dirname "$0")/check.sh"
cli=$1
page=$2
completion=$3

# The conditions' block of track shows -K as a condition, not an option.
help=$("$cli" --help | sed '/^  COND/,/^$/d')
# Options are words of one dash and a letter, or of two dashes.
options=$(grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' <<<"$help" | sed -E 's/^[^-]//' | LC_ALL=C sort -u)
modes=$(grep -oE -- '--mode [a-z]+(\|[a-z]+)+' <<<"$help" | head -1 | sed 's/^--mode //' | tr '|' '\n')
check "--help lists options" test "$(wc -l <<<"$options")" -ge 5
check "--help lists the modes" test "$(wc -l <<<"$modes")" -ge 2

# The OPTIONS section of the rendered page, up to the next heading.
section=$(rendered_manual "$page" | sed -n '/^OPTIONS$/,/^[A-Z][A-Z ]*$/p')
check "the manual page has an OPTIONS section" test -n "$section"

# complete_words WORD...: what the completion offers for the last WORD, the
# words being COMP_WORDS as bash splits the line.
complete_words() {
  bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _quarnel_cli; printf "%s\n" "${COMPREPLY[@]}"' bash "$completion" "$@"
}
# complete_line LINE: the same for a line split at blanks only (a line ending
# in a blank completes an empty word).
complete_line() {
  local words
  read -ra words <<<"$1"
  [[ $1 == *" " ]] && words+=("")
  complete_words "${words[@]}"
}
offered_options=$(complete_line "quarnel-cli -")
offered_modes=$(complete_line "quarnel-cli --mode ")

while read -r option; do
  check "the manual page describes $option" grep -Eq -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" <<<"$section"
  check "the completion offers $option" grep -qx -- "$option" <<<"$offered_options"
done <<<"$options"
while read -r mode; do
  check "the manual page describes the mode $mode" grep -Eq "^ +$mode " <<<"$section"
  check "the completion offers the mode $mode" grep -qx -- "$mode" <<<"$offered_modes"
done <<<"$modes"

# The completion's own answers beyond the help's words.
check "the completion offers file names after -A" grep -qx -- "$page" <(complete_line "quarnel-cli -A $page")
check "the completion offers A and B after --target" test "$(complete_line "quarnel-cli --target ")" = $'A\nB'
# An option's value after "=". Bash's default COMP_WORDBREAKS holds "=", so
# "--mode=di" reaches the completion as "--mode", "=" and "di", and readline
# replaces only "di"; without "=" there, the word is whole.
check "the completion offers the modes after --mode=" \
  test "$(complete_words quarnel-cli --mode = | LC_ALL=C sort)" = "$(LC_ALL=C sort <<<"$modes")"
check "the completion completes --mode=di to diff" test "$(complete_words quarnel-cli --mode = di)" = diff
check "the completion completes --type=u1 of track to u16" \
  test "$(complete_words quarnel-cli track --type = u1)" = u16
check "the completion offers nothing after --value-a=" test -z "$(complete_words quarnel-cli --value-a =)"
check "the completion offers the options of ranges after it" \
  test "$(complete_line "quarnel-cli ranges --m")" = --merge-gap
check "the completion offers file names after ranges" grep -qx -- "$page" <(complete_line "quarnel-cli ranges --csv $page")
check "the completion completes a whole --mode=di to --mode=diff" \
  test "$(complete_words quarnel-cli --mode=di)" = --mode=diff

finish
