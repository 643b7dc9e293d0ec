#!/usr/bin/env bash
# kwin's session (run_kde.sh), with WAYLAND_DISPLAY and DISPLAY (Xwayland)
# set: starts the portal services, waits until the bus answers for them,
# runs the command.
set -uo pipefail
exec >"$XDG_RUNTIME_DIR/session.log" 2>&1
mapfile -t command <"$ORVEX_KDE_COMMAND"
logs=$XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=wayland
# Services the bus starts from here on (the accessibility bus) see the desktop too.
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY QT_QPA_PLATFORM XDG_CURRENT_DESKTOP XDG_SESSION_TYPE
pids=()
stop() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap stop EXIT
owned() {  # NAME: waits up to a minute until NAME is on the bus
  for _ in $(seq 1 600); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      "string:$1" 2>/dev/null | grep -q 'boolean true' && return 0
    sleep 0.1
  done
  echo "$1 did not come on the bus" >&2
  return 1
}
/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde >"$logs/xdp-kde.log" 2>&1 &
pids+=($!)
owned org.freedesktop.impl.portal.desktop.kde || exit 1
/usr/libexec/xdg-desktop-portal >"$logs/xdp.log" 2>&1 &
pids+=($!)
owned org.freedesktop.portal.Desktop || exit 1
"${command[@]}"
