#!/usr/bin/env bash
# run_with_bus.sh COMMAND...: run_with_bus_once.sh, tried up to three times, each on a new
# screen and buses: the window system and the buses of a loaded machine sometimes fail to
# come up in time, which says nothing of the program under test. The last answer counts.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for attempt in 1 2 3; do
  "$here/run_with_bus_once.sh" "$@" && exit 0
  rc=$?
  echo "run_with_bus: attempt $attempt ended with status $rc" >&2
done
exit "$rc"
