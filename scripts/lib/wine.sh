# Sourced by the scripts that run the Windows build under Wine
# (scripts/lib/test-windows, scripts/check-windows-package,
# scripts/e2e-windows, and scripts/lib/wine-run for the paths): a folder and
# a Wine prefix of the run's own, a virtual display of its own, COM ports
# mapped to pseudo-terminals the way Wine maps serial ports
# (HKLM\Software\Wine\Ports), and a clean-up at the end that leaves nothing
# running and nothing behind.

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# Quiet, without .NET and Gecko, and without menu entries: the desktop of
# whoever runs Wine is not touched.
wine_dll_overrides="mscoree,mshtml=;winemenubuilder.exe=d"

wine_run=""
wine_display_pid=""
wine_pids=()

# wine_run_folder <name>: a folder of the run's own, /tmp/nivara-<name>.XXXXXX
# (wine_run), with the Wine prefix in it; the folder and everything the run
# started go at the script's end.
wine_run_folder() {
  wine_run=$(mktemp -d "/tmp/nivara-$1.XXXXXX")
  trap wine_cleanup EXIT
  export WINEPREFIX=$wine_run/prefix WINEDEBUG=-all WINEDLLOVERRIDES=$wine_dll_overrides
}

# wine_own_home: a home inside the run folder, where Wine links the prefix's
# Documents and Desktop: nothing lands in the user's own folders.
wine_own_home() {
  export HOME=$wine_run/home
  mkdir -p "$HOME"
}

# wine_start_prefix [version]: makes the prefix, as Windows <version> (win10)
# when one is named.
wine_start_prefix() {
  echo "== Wine prefix $WINEPREFIX${1:+ ($1)}"
  "$wine" wineboot --init >/dev/null 2>&1
  if [[ -n ${1:-} ]]; then
    "$wine" winecfg -v "$1" >/dev/null 2>&1
  fi
}

# wine_settle: waits until the prefix's wineserver has ended. Wine reads the
# registry's ports and environment when it starts, so the next program sees
# what was set before.
wine_settle() {
  "$wineserver" -w
}

# wine_start_display <width>x<height>x<depth>: an X server of the run's own
# (Xvfb), with DISPLAY set to it.
wine_start_display() {
  local fd number
  # Xvfb writes the number of the display it took into this pipe.
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
  wine_display_pid=$!
  # Killed at the end, it is not reported.
  disown
  if ! read -r -t 20 number <&"$fd"; then
    exec {fd}>&-
    echo "Xvfb did not start" >&2
    return 1
  fi
  exec {fd}>&-
  export DISPLAY=:$number
}

wine_stop_display() {
  [[ -n $wine_display_pid ]] || return 0
  kill "$wine_display_pid" 2>/dev/null || true
  wine_await_end "$wine_display_pid"
  wine_display_pid=""
}

# wine_await_end <pid>: gives an ended process 5 s to go, then kills it.
wine_await_end() {
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null || true
}

# wine_background <command...>: runs a helper (an emulator, a null modem, a
# program) in the background until the end; wine_last_pid is its process.
wine_background() {
  "$@" &
  wine_last_pid=$!
  wine_pids+=("$wine_last_pid")
  disown
}

# wine_com_link <n>: where the pseudo-terminal for COMn is linked.
wine_com_link() {
  echo "$WINEPREFIX/dosdevices/com$1"
}

# wine_null_modem <n> <m>: COMn and COMm joined as by a null-modem cable, two
# pseudo-terminals linked by socat (com0com on a Windows PC).
wine_null_modem() {
  wine_background socat pty,raw,echo=0,link="$(wine_com_link "$1")" pty,raw,echo=0,link="$(wine_com_link "$2")"
}

# wine_map_com_ports <n...>: waits up to 10 s for each COMn's pseudo-terminal,
# then names it in the registry as COMn's device. Fails, naming the port,
# when one does not appear. Takes effect from the next wine_settle.
wine_map_com_ports() {
  local n linked
  for _ in $(seq 100); do
    linked=1
    for n in "$@"; do [[ -L $(wine_com_link "$n") ]] || linked=0; done
    ((linked)) && break
    sleep 0.1
  done
  for n in "$@"; do
    [[ -L $(wine_com_link "$n") ]] || { echo "$(basename "$0"): no pseudo-terminal for COM$n" >&2; return 1; }
    "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /d "$(readlink "$(wine_com_link "$n")")" /f >/dev/null 2>&1
  done
}

# The end of the run: every helper and Wine program ended, the display
# stopped, the run folder removed (made mutable first: a check may have made
# part of it immutable).
wine_cleanup() {
  local p
  for p in ${wine_pids[@]+"${wine_pids[@]}"}; do kill "$p" 2>/dev/null || true; done
  if [[ -n ${WINEPREFIX:-} ]]; then "$wineserver" -k 2>/dev/null || true; fi
  for p in ${wine_pids[@]+"${wine_pids[@]}"}; do wine_await_end "$p"; done
  wine_stop_display
  if [[ -n $wine_run ]]; then
    chattr -R -i "$wine_run" 2>/dev/null || true
    rm -rf "$wine_run"
  fi
}
