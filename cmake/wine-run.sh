#!/usr/bin/env bash
# Runs the Windows programs of the build under Wine: the CTest emulator of the windows preset.
#
#   wine-run.sh STATE_DIR start            make sure the session below is up
#   wine-run.sh STATE_DIR stop             end it (this prefix's wine server and our Xvfb only)
#   wine-run.sh STATE_DIR PROGRAM ARGS...  run PROGRAM in it; its exit status is ours
#
# The session lives in STATE_DIR (inside the build folder): a Wine prefix of its own (made once
# with `wineboot -i`), an Xvfb display this script started (Wine offers Vulkan only with an X
# server), and one wine server kept alive between programs so that each run starts warm. A
# watchdog ends the Xvfb once that wine server is gone, and the server ends by itself after
# FRINGELUX_WINE_IDLE seconds without a program, so nothing outlives a forgotten `stop`.
#
# Programs write to files, never to the pipes CTest gave us: Wine's services would inherit a
# pipe and keep it open, which makes every later run start cold. The files are copied to our
# own output afterwards.
#
# The Vulkan driver is the caller's choice (VK_ICD_FILENAMES, passed through to Wine's Vulkan
# loader); when the caller names none, a manifest that does not exist is named, so no driver
# installed on the machine is ever loaded by a test.
set -uo pipefail

if (($# < 2)); then
  echo "usage: $0 STATE_DIR start|stop|PROGRAM [ARGS...]" >&2
  exit 2
fi
state=$1
shift
mkdir -p "$state"
state=$(cd "$state" && pwd)

wine_bin=${FRINGELUX_WINE:-/usr/lib/wine/wine64}
wineserver_bin=${FRINGELUX_WINESERVER:-/usr/lib/wine/wineserver}
idle=${FRINGELUX_WINE_IDLE:-300}

export WINEPREFIX="$state/prefix"
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
: "${VK_ICD_FILENAMES:=$state/no-vulkan-driver.json}"
# Only the driver named above (the newer variable name, which would win, gets the same value);
# no variable that adds, selects or re-enables drivers or layers, and no implicit layers.
export VK_ICD_FILENAMES VK_DRIVER_FILES="$VK_ICD_FILENAMES"
unset VK_ADD_DRIVER_FILES VK_LOADER_DRIVERS_SELECT VK_LOADER_DRIVERS_DISABLE VK_LAYER_PATH \
  VK_ADD_LAYER_PATH VK_IMPLICIT_LAYER_PATH VK_ADD_IMPLICIT_LAYER_PATH VK_INSTANCE_LAYERS \
  VK_LOADER_LAYERS_ENABLE VK_LOADER_LAYERS_ALLOW
export VK_LOADER_LAYERS_DISABLE='~implicit~'

xvfb_alive() {
  [[ -s "$state/xvfb.pid" && -s "$state/display" ]] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null
}

start_xvfb() {
  rm -f "$state/display" "$state/xvfb.pid"
  # -displayfd: Xvfb picks a free display number itself and writes it once it is ready.
  setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 \
    3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 1 100); do
    [[ -s "$state/display" ]] && return 0
    kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || break
    sleep 0.05
  done
  echo "wine-run: Xvfb did not start (see $state/xvfb.log)" >&2
  return 1
}

server_alive() {
  # wineserver -k 0 only asks; the pid file is not part of Wine's interface, so ask Wine.
  [[ -s "$state/server.started" ]] && "$wineserver_bin" -k0 >/dev/null 2>&1
}

ensure_session() {
  exec 9>"$state/lock"
  flock 9
  if ! xvfb_alive; then
    start_xvfb || return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$state/display")"
  if [[ ! -f "$WINEPREFIX/.fringelux-ready" ]]; then
    rm -rf "$WINEPREFIX"
    "$wine_bin" wineboot -i >"$state/wineboot.log" 2>&1 </dev/null
    "$wineserver_bin" -w
    touch "$WINEPREFIX/.fringelux-ready"
  fi
  # No just-in-time debugger: an unhandled exception ends the program as on a machine without
  # one. Wine starts winedbg when the setting is missing (and it hangs without a console), so
  # the setting names a program that does not exist: the start fails and the program ends.
  if [[ ! -f "$WINEPREFIX/.fringelux-no-debugger" ]]; then
    "$wine_bin" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
      /t REG_SZ /d 'fringelux-no-debugger.exe' /f >"$state/reg.log" 2>&1 </dev/null
    touch "$WINEPREFIX/.fringelux-no-debugger"
  fi
  # Web addresses never reach a browser: the shell's "open" of an http or https address appends
  # the address (in quotes) to C:\fringelux-opened-urls.txt instead, which tests read as the
  # record of what the plug-in opened.
  if [[ ! -f "$WINEPREFIX/.fringelux-url-recorder" ]]; then
    for scheme in http https; do
      "$wine_bin" reg add "HKCR\\$scheme\\shell\\open\\command" /ve /t REG_SZ \
        /d 'C:\windows\system32\cmd.exe /d /c echo "%1">>C:\fringelux-opened-urls.txt' /f \
        >>"$state/reg.log" 2>&1 </dev/null
    done
    touch "$WINEPREFIX/.fringelux-url-recorder"
  fi
  if ! server_alive; then
    setsid "$wineserver_bin" -p"$idle" </dev/null >"$state/wineserver.log" 2>&1
    date +%s >"$state/server.started"
    # Ends our Xvfb when the wine server has gone, however it went.
    local xvfb_pid
    xvfb_pid=$(cat "$state/xvfb.pid")
    setsid bash -c '"$0" -w; kill "$1" 2>/dev/null' "$wineserver_bin" "$xvfb_pid" \
      </dev/null >/dev/null 2>&1 &
  fi
  flock -u 9
}

stop_session() {
  exec 9>"$state/lock"
  flock 9
  "$wineserver_bin" -k >/dev/null 2>&1
  "$wineserver_bin" -w >/dev/null 2>&1
  if [[ -s "$state/xvfb.pid" ]]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null
  fi
  rm -f "$state/xvfb.pid" "$state/display" "$state/server.started"
  flock -u 9
}

case "$1" in
  start)
    ensure_session
    exit $?
    ;;
  stop)
    stop_session
    exit 0
    ;;
esac

ensure_session || exit 1
program=$1
shift
out=$(mktemp "$state/run.XXXXXX")
"$wine_bin" "$program" "$@" >"$out.stdout" 2>"$out.stderr" </dev/null
status=$?
cat "$out.stdout"
cat "$out.stderr" >&2
rm -f "$out" "$out.stdout" "$out.stderr"
exit "$status"
