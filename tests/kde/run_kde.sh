#!/usr/bin/env bash
# Runs a command in a headless KDE Plasma session of its own: kwin_wayland
# --virtual with Xwayland, the desktop portals (xdg-desktop-portal with the
# KDE backend only) and the accessibility bus, inside a D-Bus session of its
# own, as an unprivileged user ("orvex-kde", created when missing, when run
# as root). kwin binds no keys of its own for the program: the program binds
# them through the GlobalShortcuts portal.
# Usage: run_kde.sh [--xwayland-follows-keys] COMMAND...   Exits 77 (skipped)
# when the desktop's packages are missing.
# --xwayland-follows-keys: kwin passes every key to Xwayland (its "legacy X11
# app support" set to all keys). A program on Xwayland learns Caps Lock from
# the keyboard's light on a real desktop; the headless one has no keyboard,
# hence no light, and without this setting Xwayland learns the lock only while
# one of its own windows has the focus.
set -euo pipefail
follow_keys=no
if [ "${1:-}" = --xwayland-follows-keys ]; then
  follow_keys=yes
  shift
fi
kwin=$(command -v kwin_wayland || echo kwin_wayland)
for f in "$kwin" /usr/libexec/xdg-desktop-portal /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde \
         /usr/bin/Xwayland /usr/bin/dbus-run-session /usr/bin/xdotool; do
  [ -x "$f" ] || { echo "KDE desktop test skipped: $f missing" >&2; exit 77; }
done
[ -f /usr/share/xdg-desktop-portal/portals/kde.portal ] ||
  { echo "KDE desktop test skipped: xdg-desktop-portal-kde missing" >&2; exit 77; }
# Without Qt 5's Wayland plugin the portal backend cannot start.
ls /usr/lib/x86_64-linux-gnu/qt5/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "KDE desktop test skipped: qtwayland5 missing" >&2; exit 77; }

source "$(dirname "$0")/../support/test_user.sh"
source "$(dirname "$0")/../support/session_end.sh"
test_user orvex-kde "$1" || exit 1

runtime=$(mktemp -d /tmp/orvex-kde.XXXXXX)
after_runner end_session "$runtime/home" "$user" "$runtime"
cleanup() { end_session "$runtime/home" "$user" "$runtime"; }
trap cleanup EXIT
# A runner ended by a signal (a test timeout, a stopped run) cleans up too:
# bash runs the EXIT trap only for an exit of its own.
trap 'exit 143' TERM INT HUP
chmod 0755 "$runtime"
# The packaged kwin_wayland carries the file capability cap_sys_resource;
# where that capability is outside the bounding set (containers) the kernel
# refuses to start it. A plain copy has none; its name must still end in
# kwin_wayland, or kwin does not load its own Qt platform plugin.
mkdir "$runtime/bin"
cp "$kwin" "$runtime/bin/kwin_wayland"
chmod 0755 "$runtime/bin" "$runtime/bin/kwin_wayland"
mkdir "$runtime/home"
# Temporary files of the session go with the runtime folder.
mkdir "$runtime/home/tmp"
chown "$user" "$runtime/home" "$runtime/home/tmp"
chmod 0700 "$runtime/home"
if [ "$follow_keys" = yes ]; then
  mkdir "$runtime/home/.config"
  printf '[Xwayland]\nXwaylandEavesdrops=All\n' >"$runtime/home/.config/kwinrc"
  chown -R "$user" "$runtime/home/.config"
fi
# The KDE backend alone: the frontend would start any other installed one
# (GNOME's, GTK's) for the interfaces KDE's lacks.
mkdir "$runtime/portals"
cp /usr/share/xdg-desktop-portal/portals/kde.portal "$runtime/portals/"
chmod -R a+rX "$runtime/portals"
# kwin splits its session command at spaces: the session script goes where
# the path has none, and the command by file.
cp "$(dirname "$(readlink -f "$0")")/in_kde.sh" "$runtime/bin/"
printf '%s\n' "$@" >"$runtime/command"
chmod 0644 "$runtime/command"
chmod 0755 "$runtime/bin/in_kde.sh"

"${run_as[@]}" env -i PATH="$PATH" HOME="$runtime/home" USER="$user" LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$runtime/home" TMPDIR="$runtime/home/tmp" XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland \
  XDG_DESKTOP_PORTAL_DIR="$runtime/portals" ORVEX_KDE_COMMAND="$runtime/command" \
  dbus-run-session -- "$runtime/bin/kwin_wayland" --virtual --xwayland --no-lockscreen --socket wayland-orvex \
  --width 1024 --height 768 --exit-with-session "$runtime/bin/in_kde.sh" \
  >"$runtime/home/kwin.log" 2>&1 && rc=0 || rc=$?
cat "$runtime/home/session.log" 2>/dev/null || true
if [ "$rc" -ne 0 ] && [ "$rc" -ne 77 ]; then
  echo "--- kwin log" >&2; tail -n 30 "$runtime/home/kwin.log" >&2
  echo "--- portal logs" >&2; tail -n 20 "$runtime/home/xdp-kde.log" "$runtime/home/xdp.log" >&2 2>/dev/null || true
fi
exit "$rc"
