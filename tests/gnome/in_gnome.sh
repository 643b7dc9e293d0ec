#!/usr/bin/env bash
# Started by mutter inside run_gnome.sh's session, with WAYLAND_DISPLAY and
# DISPLAY (Xwayland) set: hands them to the services the bus starts (the
# portals), runs the command and leaves its output and status where
# run_gnome.sh reads them.
set -uo pipefail
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE XDG_RUNTIME_DIR XDG_DESKTOP_PORTAL_DIR
"$@" >"$ORVEX_GNOME_OUT" 2>&1
echo $? >"$ORVEX_GNOME_OUT.status"
