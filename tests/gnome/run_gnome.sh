#!/usr/bin/env bash
# Runs a command in a headless GNOME desktop of its own: mutter (Xwayland
# comes with it) inside a D-Bus session of its own, where the desktop portal
# and GNOME's portal backend start on demand (the accessibility bus too). As
# root the desktop runs as the user "orvex-gn" (created when missing): a
# desktop session belongs to an ordinary user.
# Usage: run_gnome.sh COMMAND...   Exits 77 (skipped) when the desktop's
# packages (mutter, Xwayland, the portal and its GNOME backend) or xdotool
# are missing.
set -euo pipefail
portal_dir=/usr/share/xdg-desktop-portal/portals
for tool in mutter Xwayland xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done
for f in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gnome "$portal_dir/gnome.portal"; do
  [ -e "$f" ] || { echo "skipped: $f is missing" >&2; exit 77; }
done

source "$(dirname "$0")/../support/test_user.sh"
source "$(dirname "$0")/../support/session_end.sh"
test_user orvex-gn "$1" || exit 1

runtime=$(mktemp -d /tmp/orvex-gnome.XXXXXX)
after_runner end_session "$runtime" "$user"
cleanup() { end_session "$runtime" "$user"; }
trap cleanup EXIT
# A runner ended by a signal (a test timeout, a stopped run) cleans up too:
# bash runs the EXIT trap only for an exit of its own.
trap 'exit 143' TERM INT HUP
# Only GNOME's own backends: with another desktop's backend installed the
# portal would take the interfaces GNOME lacks (hot keys) from it.
mkdir "$runtime/portals"
cp "$portal_dir/gnome.portal" "$runtime/portals/"
[ -e "$portal_dir/gtk.portal" ] && cp "$portal_dir/gtk.portal" "$runtime/portals/"
# The desktop's settings from a file of ours. No key repeat: on a crowded
# machine a key's release can come late enough for the receiving program to
# repeat it, which says nothing about what was typed.
mkdir -p "$runtime/config/glib-2.0/settings"
printf '[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n' >"$runtime/config/glib-2.0/settings/keyfile"
# Temporary files of the session go with the runtime folder.
mkdir "$runtime/tmp"
chown -R "$user" "$runtime"
chmod 0700 "$runtime"

# mutter ends when the command it started ends, but does not pass its status on.
run_desktop() {
  rm -f "$runtime/out" "$runtime/out.status"
  "${run_as[@]}" env -i PATH="$PATH" HOME="$runtime" USER="$user" LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime/tmp" XDG_CONFIG_HOME="$runtime/config" GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland \
    XDG_DESKTOP_PORTAL_DIR="$runtime/portals" ORVEX_GNOME_OUT="$runtime/out" \
    dbus-run-session -- mutter --headless --wayland --virtual-monitor 1280x800 \
    --wayland-display orvex-gnome -- "$(dirname "$(readlink -f "$0")")/in_gnome.sh" "$@" \
    >"$runtime/mutter.log" 2>&1 || true
  cat "$runtime/out" 2>/dev/null
  status=$(cat "$runtime/out.status" 2>/dev/null || echo none)
}
run_desktop "$@"
# GNOME 43's portal backend itself sometimes dies on a crowded machine (a
# GLib assertion in it), taking the session's keyboard along: that says
# nothing about the program, so a fresh desktop gets one more try.
if [ "$status" != 0 ] && grep -q "left the bus during the test" "$runtime/out" 2>/dev/null; then
  echo "--- GNOME's portal backend died during the run: once more on a fresh desktop" >&2
  run_desktop "$@"
fi
if [ "$status" != 0 ]; then
  echo "--- desktop log (command status: $status)" >&2
  tail -n 60 "$runtime/mutter.log" >&2
fi
[ "$status" = 0 ]
