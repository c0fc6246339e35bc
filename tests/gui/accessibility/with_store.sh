#!/usr/bin/env bash
# with_store.sh COMMAND... -- PROGRAM: runs COMMAND with a small log store of its own, the
# console's one log open through --store (the program runs as PROGRAM --store DIR).
set -euo pipefail
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
mkdir -p "$store/USERS" "$store/COMPUTERS"
printf '[LOGON] 02/01/2024 09:13:11 Server="DC1" Computer="PC1" User="jdupont"\r\n[LOGOFF] 02/01/2024 17:30:02 Server="DC1" Computer="PC1" User="jdupont"\r\n' \
  > "$store/USERS/jdupont.LOG"
"$@" --store "$store"
