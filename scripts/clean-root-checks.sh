#!/bin/sh
# Run by scripts/check-clean-root inside the clean root, as root, once the package is
# installed there. Exits non-zero when a check fails.
#   clean-root-checks.sh VERSION
set -u
version=$1
failures=0
check() { # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "clean-root: ok   $1"
  else echo "clean-root: FAIL $1: expected [$2], got [$3]" >&2; failures=$((failures + 1)); fi
}
# mmdebstrap runs its hooks with LC_ALL set, which would outweigh the LANG of each check.
unset LC_ALL LC_MESSAGES LANGUAGE
export HOME=/tmp/home LANG=C.UTF-8
mkdir -p "$HOME"
echo "clean-root: $(dpkg-query -W -f='${Package}\n' | wc -l) packages installed"
check "no compiler, no Samba" "" "$(dpkg-query -W -f='${Package}\n' | grep -E '^(gcc|g\+\+|clang)(-[0-9]+)?$|^samba' | tr '\n' ' ')"
for program in VeskJournal VeskPassword; do
  check "$program: every library found" "" "$(ldd "/usr/bin/$program" | grep 'not found')"
  check "$program --version" "$program $version" "$("$program" --version 2>&1)"
  "$program" --help >/tmp/help.txt 2>&1; rc=$?
  check "$program --help" "0 yes" "$rc $(grep -q -- '--version' /tmp/help.txt && echo yes || echo no)"
  # Qt's own part of the help in French: its translations are a dependency.
  LANG=fr_FR.UTF-8 "$program" --help >/tmp/help.txt 2>&1
  check "$program --help in French, Qt's part too" "yes" "$(grep -q '^Utilisation :' /tmp/help.txt && echo yes || echo no)"
  "$program" --bogus >/tmp/bogus.txt 2>&1; rc=$?
  check "$program --bogus" "1 yes" "$rc $(grep -q 'Unknown option' /tmp/bogus.txt && echo yes || echo no)"
  # Offscreen, without a domain: the window opens and the program keeps running.
  QT_QPA_PLATFORM=offscreen timeout 5 "$program" >/tmp/start.txt 2>&1; rc=$?
  check "$program starts offscreen and runs" "124" "$rc"
  [ "$rc" = 124 ] || tail -n 5 /tmp/start.txt >&2
done

dpkg-query -L vesk-domain-tools | while read -r path; do [ -f "$path" ] && echo "$path"; done >/tmp/files.txt
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vesk-domain-tools >/dev/null 2>&1
check "purged" "" "$(dpkg-query -W -f='${Status}' vesk-domain-tools 2>/dev/null | grep installed)"
check "no file of the package left" "" "$(while read -r path; do [ -e "$path" ] && echo "$path"; done </tmp/files.txt)"
echo "clean-root: $failures failed"
[ "$failures" -eq 0 ]
