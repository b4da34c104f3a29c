#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the tree as a user meets it: the programs
# answer --version and --help, the man pages render, the desktop entry validates and finds its
# program and icon, the help file lies where the installed window looks for it, and the bash
# completion offers exactly the commands, options and values that vestrel-cli takes.
# check_install.sh BUILD_DIR WINDOW(ON|OFF)
set -euo pipefail
build=$1 window=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
cli=$prefix/bin/vestrel-cli
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# same NAME EXPECTED ACTUAL: compares two word lists, order aside.
same() {
  local expected actual
  expected=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u)
  actual=$(tr ' ' '\n' <<<"$3" | sed '/^$/d' | sort -u)
  [ "$expected" = "$actual" ] || fail "$1: expected [$(echo $expected)], got [$(echo $actual)]"
}

# --- programs ---
cli_version=$("$cli" --version)
[[ $cli_version =~ ^vestrel-cli\ [0-9]+(\.[0-9]+)+$ ]] || fail "vestrel-cli --version says '$cli_version'"
"$cli" --help | grep -q '^Usage: vestrel-cli' || fail "vestrel-cli --help shows no usage"
if [ "$window" = ON ]; then
  # Without a display: --help and --version must not need one.
  window_version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/vestrel" --version) ||
    fail "vestrel --version failed"
  [ "${window_version#vestrel }" = "${cli_version#vestrel-cli }" ] ||
    fail "the programs' versions differ: '$window_version', '$cli_version'"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/vestrel" --help | grep -q '^Usage: vestrel ' ||
    fail "vestrel --help shows no usage"
  set +e
  message=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/vestrel" --no-such-option 2>&1)
  rc=$?
  set -e
  [ $rc -eq 2 ] && grep -q "unknown option '--no-such-option'" <<<"$message" ||
    fail "vestrel --no-such-option: exit $rc, '$message'"
fi

# --- man pages ---
pages=(vestrel-cli)
[ "$window" = ON ] && pages+=(vestrel)
for page in "${pages[@]}"; do
  file=$(MANPATH=$share/man man -w "$page") || {
    fail "man finds no $page page under $share/man"
    continue
  }
  text=$(MANWIDTH=100 man --warnings -l "$file" 2>"$prefix/man-warnings") || fail "man -l $file failed"
  [ ! -s "$prefix/man-warnings" ] || fail "$page(1) has groff warnings: $(cat "$prefix/man-warnings")"
  grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" || fail "$page(1) lacks NAME or SYNOPSIS"
  ! grep -q "$build" <<<"$text" || fail "$page(1) names the build folder"
done
# What the tool says it reads names every file system it reads.
says_exfat() { # WHAT TEXT
  grep -q "FAT" <<<"$2" && grep -q "exFAT" <<<"$2" && grep -q "NTFS" <<<"$2" || fail "$1 does not name FAT, exFAT and NTFS"
}
for page in "${pages[@]}"; do
  says_exfat "$page(1)'s NAME" "$(MANWIDTH=200 man -l "$share/man/man1/$page.1.gz" | sed -n '/^NAME/,/^[A-Z]/p')"
done
says_exfat "vestrel-cli --help" "$("$cli" --help | head -3)"
deep_help=$("$cli" scan --help | sed -n '/--deep/,/^  -/p')
grep -q "FAT or exFAT" <<<"$deep_help" || fail "scan --help: --deep speaks of FAT alone: $deep_help"
if [ "$window" = ON ]; then
  says_exfat "vestrel --help" "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/vestrel" --help | head -3)"
  says_exfat "the desktop entry's comment" "$(grep '^Comment=' "$share/applications/vestrel.desktop")"
fi
# Every command of vestrel-cli has its part of the page, with its options.
commands=$("$cli" --help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { on = 0 } on { print $1 }')
[ -n "$commands" ] || fail "vestrel-cli --help lists no commands"
cli_page=$(MANWIDTH=200 man -l "$share/man/man1/vestrel-cli.1.gz")
for command in $commands; do
  section=$(awk -v c="$command" '$0 == "   " c { on = 1; next } on && /^ ? ? ?[^ ]/ { on = 0 } on' <<<"$cli_page")
  for option in $("$cli" "$command" --help | awk '/^  -/ { n = split($1, names, ","); print names[n] }'); do
    grep -q -- "$option" <<<"$section" || fail "vestrel-cli(1) shows no $option under $command"
  done
done

# --- desktop entry, icon, help file ---
if [ "$window" = ON ]; then
  desktop=$share/applications/vestrel.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$prefix/bin/$program" ] || fail "the desktop entry runs '$program', not installed"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon '$icon'"
  for size in 16 32 48 256; do
    png=$share/icons/hicolor/${size}x$size/apps/$icon.png
    [ "$(file -b "$png" 2>/dev/null | grep -o "$size x $size")" = "$size x $size" ] || fail "no ${size}px icon $png"
  done
  [ -f "$prefix/bin/../share/vestrel/vestrel-help.html" ] || fail "no help file in share/vestrel"
fi

# --- bash completion ---
completion=$share/bash-completion/completions/vestrel-cli
# completions WORD...: what completing the last word of "vestrel-cli WORD..." offers, one per line.
completions() {
  bash --norc --noprofile -c '
    compopt() { :; }  # only takes effect inside a real completion
    source "$1" || exit 1
    shift
    function=$(complete -p vestrel-cli | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    COMP_WORDS=(vestrel-cli "$@")
    COMP_CWORD=$#
    "$function"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
# options_of [COMMAND]: every option name the program's --help lists.
options_of() { "$cli" "$@" --help | awk '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'; }

same "commands and options" "$commands $(options_of)" "$(completions "")"
same "completing 'sc'" "scan" "$(completions sc)"
for command in $commands; do
  same "options of $command" "$(options_of "$command")" "$(completions "$command" -)"
done

# The values of --format and --sort: the words of the option's help that the program takes.
empty=$prefix/empty.img
: >"$empty"
for option in --format --sort; do
  taken=""
  words=$("$cli" scan --help | grep -- ",$option " | sed 's/^  [^ ]* [^ ]*  *//' | grep -o '[A-Za-z]\+' |
    tr 'A-Z' 'a-z' | sort -u)
  for word in $words; do
    set +e
    "$cli" scan -q "$option" "$word" "$empty" >/dev/null 2>&1
    rc=$?
    set -e
    [ $rc -eq 2 ] || taken+=" $word"
  done
  [ -n "$taken" ] || fail "no value of $option found in its help"
  same "values of $option" "$taken" "$(completions scan "$option" "")"
done
same "completing '--sort=na'" "name" "$(completions scan --sort = na)"

# Folders after --out, files (and folders) for a SOURCE.
mkdir -p "$prefix/here/recovered"
: >"$prefix/here/card.img"
cd "$prefix/here"
same "--out offers" "recovered" "$(completions undelete --out "")"
same "a SOURCE offers" "card.img recovered" "$(completions scan "")"

[ $failures -eq 0 ] || exit 1
echo "installed tree OK: ${pages[*]}"
