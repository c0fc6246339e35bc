# Helpers shared by the scripts. Sourced, not run.

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The test domain needs network namespaces, so the scripts run as root.
as_root() {
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=DISPLAY,XAUTHORITY,VESK_NS,VESK_BENCH_NS,VESK_DISPLAY,VESK_BUILD_DIR "$0" "$@"
  fi
}

# configure_tree BUILD_DIR CMAKE_OPTION...: a Ninja build tree, configured only when it
# has not been yet (a tree keeps the options it was first configured with).
configure_tree() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    echo "configuring $dir"
    cmake -S "$root_dir" -B "$dir" -G Ninja "$@"
  fi
}

# configure_and_build BUILD_DIR [TARGET...]
configure_and_build() {
  local dir=$1; shift
  configure_tree "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  if [ $# -gt 0 ]; then
    cmake --build "$dir" --target "$@"
  else
    cmake --build "$dir"
  fi
}

# start_test_domain [test|demo]: the test domain of VESK_NS, started and seeded unless it
# is running already. stop_test_domain stops it only when start_test_domain started it:
# a domain that was running before is left running.
start_test_domain() {
  test_domain_started=no
  "$root_dir/scripts/testdomain" status >/dev/null 2>&1 && return 0
  # Marked before it starts, so that a start that fails halfway is cleaned up too.
  test_domain_started=yes
  "$root_dir/scripts/testdomain" start --seed "${1:-test}"
}
stop_test_domain() {
  if [ "${test_domain_started:-no}" = yes ]; then "$root_dir/scripts/testdomain" stop; fi
  test_domain_started=no
}

# prepare_demo_folder: the programs beside the demo log store and the password tool's
# configuration, in build/demo (the programs look for their data beside themselves).
# Prints the folder.
prepare_demo_folder() {
  local demo="$root_dir/build/demo"
  mkdir -p "$demo"
  cp -f "$root_dir/build/logconsole/app/VeskJournal" "$root_dir/build/passwordtool/VeskPassword" "$demo/"
  if [ ! -d "$demo/USERS" ]; then
    echo "demo: generating the demo log store in $demo" >&2
    "$root_dir/scripts/make-demo-store" "$demo" >&2
  fi
  if [ ! -f "$demo/VeskPasswords.cfg" ]; then
    printf 'LDAPPath=OU=Staff,%%LDAP_DOMAIN%%\n' > "$demo/VeskPasswords.cfg"
  fi
  echo "$demo"
}

# start_screen DISPLAY WIDTHxHEIGHT: a virtual screen (Xvfb) with a small window manager
# (openbox), so that windows show their titles and frames. stop_screen ends both by pid.
start_screen() {
  screen_display=$1
  Xvfb "$screen_display" -screen 0 "$2x24" -nolisten tcp >/dev/null 2>&1 &
  screen_xvfb=$!
  local i
  for i in $(seq 1 50); do
    DISPLAY="$screen_display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill -0 "$screen_xvfb" 2>/dev/null || { echo "screen: Xvfb could not open $screen_display (in use? set VESK_DISPLAY)" >&2; return 1; }
    sleep 0.1
  done
  DISPLAY="$screen_display" openbox --sm-disable >/dev/null 2>&1 &
  screen_wm=$!
  sleep 1
}
stop_screen() {
  if [ -n "${screen_wm:-}" ]; then kill "$screen_wm" 2>/dev/null || true; wait "$screen_wm" 2>/dev/null || true; fi
  if [ -n "${screen_xvfb:-}" ]; then kill "$screen_xvfb" 2>/dev/null || true; wait "$screen_xvfb" 2>/dev/null || true; fi
  screen_wm="" screen_xvfb=""
}
