#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing
# (the portal tests' desktops only with --tests).
# As root it runs apt-get; otherwise it names the missing packages and fails.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libx11-dev libxtst-dev libxcb1-dev libatspi2.0-dev
  xvfb xauth xdotool x11-xkb-utils x11-utils dbus-x11 at-spi2-core
  poppler-utils fonts-liberation x11-apps
  desktop-file-utils man-db libgtk-3-bin openbox
  libwayland-dev wayland-protocols libxkbcommon-dev qt6-wayland qt6-wayland-dev sway wtype
)
# With --tests (the test command), also the desktops of the portal tests:
# headless KDE Plasma (kwin; the KDE backend is a Qt 5 program, hence Qt 5's
# Wayland plugin) and headless GNOME (mutter with Xwayland), each with the
# portal and its backend; the two browsers; LibreOffice (Calc, Writer, and its
# GTK 3 front end, the one on the accessibility bus). Building and running the
# program needs none of them.
if [ "${1:-}" = --tests ]; then
  PACKAGES+=(xdg-desktop-portal kwin-wayland xdg-desktop-portal-kde qtwayland5 mutter xwayland xdg-desktop-portal-gnome)
  # The browsers, office programs and terminal the typing aid is tested in
  # (tests/browsers, tests/office, tests/desktop_hotkeys).
  PACKAGES+=(firefox-esr chromium libreoffice-calc libreoffice-writer libreoffice-gtk3 xterm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
