#!/usr/bin/env bash
# command_line.sh VESKJOURNAL VESKPASSWORD: both programs answer their command line
# without a display: a mistake is "Unknown option" with status 1 (not an abort for want
# of a display), --version prints, and a --store folder that holds no store is an error
# that names it.
set -uo pipefail
journal=$1 password=$2
failures=0
expect() { # expect WHAT STATUS TEXT COMMAND...
  local what=$1 status=$2 text=$3; shift 3
  local out rc
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=C.UTF-8 LC_ALL= "$@" 2>&1); rc=$?
  if [ "$rc" -ne "$status" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL $what: status $rc (expected $status), output: $out"; failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
}
missing=$(mktemp -u /tmp/vesk-no-store.XXXXXX)
empty=$(mktemp -d)
trap 'rmdir "$empty"' EXIT
for program in "$journal" "$password"; do
  name=$(basename "$program")
  expect "$name --bogus" 1 "Unknown option 'bogus'" "$program" --bogus
  expect "$name --version" 0 "$name " "$program" --version
done
expect "VeskJournal --store without the value" 1 "Missing value after '--store'" "$journal" --store
expect "VeskJournal --store, a folder that does not exist" 1 "does not exist : $missing" \
  "$journal" --show-store --store "$missing"
expect "VeskJournal --store, a folder without a store, window mode" 1 "holds no log store (USERS, COMPUTERS, THIN-CLIENTS) : $empty" \
  "$journal" --store "$empty"
echo "$failures failed"
[ "$failures" -eq 0 ]
