#!/usr/bin/env bash
# Installs the build the way users get it and checks what they would see.
#
#   install_test.sh prefix   cmake --install into a scratch prefix (any user):
#                            layout, links, run-time path, manifest, desktop
#                            entry, icons, manual pages, and the tree still
#                            working after it is moved.
#   install_test.sh package  (root) builds the .deb with CPack, installs it
#                            with dpkg, starts the program from its desktop
#                            entry under Xvfb, then removes the package and
#                            checks that none of its files is left.
#
# Environment (from tests/install/CMakeLists.txt): ORVEX_BUILD, ORVEX_SOURCE,
# ORVEX_CMAKE, ORVEX_CPACK, ORVEX_VERSION, ORVEX_PROGRAMS (the programs that
# are built), ORVEX_HOOK, ORVEX_DATA (1 when built).
set -uo pipefail

SKIP=77
mode=${1:?usage: install_test.sh prefix|package}
tmp=$(mktemp -d)
failures=0
cleanup_steps=()

cleanup() {
  local i
  for ((i = ${#cleanup_steps[@]} - 1; i >= 0; i--)); do eval "${cleanup_steps[i]}"; done
  rm -rf "$tmp"
}
trap cleanup EXIT
# A runner ended by a signal (a test timeout, a stopped run) cleans up too:
# bash runs the EXIT trap only for an exit of its own.
trap 'exit 143' TERM INT HUP
trap 'exit 1' INT TERM

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
has_program() { [[ " $ORVEX_PROGRAMS " == *" $1 "* ]]; }

data_files=(ZIPCODE.IDX ZIPCODE.DAT CITY.IDX CITY.DAT STATE.DAT COUNTY.DAT COUNTY.IDX
            AREA.DAT AREA.IDX AREA2.DAT ZIPVER.DAT ZIPPOINT.DAT)
icon_sizes=(16 22 24 32 48 64 128 256)

# A user with no settings of their own, so that a stray ORVEX.INI changes nothing.
export XDG_CONFIG_HOME="$tmp/config"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset ORVEX_INI QT_QPA_PLATFORM

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
  awk -v key="$2" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

# The program path of an Exec value: undoes the string escapes, then the
# quoting of the first argument, as a launcher does.
exec_program() {
  local value=$1 out="" i c
  value=${value//\\\\/\\}
  if [[ $value == \"* ]]; then
    for ((i = 1; i < ${#value}; i++)); do
      c=${value:i:1}
      if [[ $c == '\' ]]; then i=$((i + 1)); out+=${value:i:1}
      elif [[ $c == '"' ]]; then break
      else out+=$c; fi
    done
    printf '%s\n' "$out"
  else
    printf '%s\n' "${value%% *}"
  fi
}

# Width and height of a PNG file, from its IHDR chunk.
png_size() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "not-png"; return; }
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  echo "${w}x${h}"
}

# The national data answers through the installed tool, without --data.
check_national_data() { # check_national_data TOOL
  has_program orvex-query && [ "$ORVEX_DATA" = 1 ] || return 0
  local out
  out=$("$1" lookup 10001 2>&1)
  check "$1 finds the national data beside the executable ($out)" \
    grep -qix 'new york, ny 10001' <<<"$out"
}

# Every manual page renders without groff warnings and names its command.
check_man_page() { # check_man_page FILE NAME
  local rendered warnings
  rendered=$(MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 man -l "$1" 2>/dev/null)
  warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$1" 2>&1 >/dev/null)
  check "manual page of $2 renders its NAME" grep -q "^ *$2 - " <<<"$rendered"
  check "manual page of $2 has no groff warnings${warnings:+: $warnings}" test -z "$warnings"
}

# The options a tool's --help names are those of its manual page (--help and
# --version aside, which are run instead), and --version reports the
# project's version.
check_tool_contract() { # check_tool_contract TOOL NAME MANPAGE
  local help version from_help from_man
  help=$("$1" --help 2>&1) || fail "$2 --help exits with status 0"
  version=$("$1" --version 2>&1) || fail "$2 --version exits with status 0"
  check "$2 --version names version $ORVEX_VERSION ($version)" grep -qF "$ORVEX_VERSION" <<<"$version"
  from_help=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | grep -vx -e --help -e --version | sort -u | tr '\n' ' ')
  from_man=$(MANWIDTH=200 MANPAGER=cat man -l "$3" 2>/dev/null | grep -o -- '--[a-z][a-z-]*' |
             grep -vx -e --help -e --version | sort -u | tr '\n' ' ')
  check "$2: options of --help ($from_help) match its manual page ($from_man)" \
    test "$from_help" = "$from_man"
}

check_icons() { # check_icons SHAREDIR
  local s
  for s in "${icon_sizes[@]}"; do
    check "icon ${s}x${s} is a ${s}x${s} PNG" \
      test "$(png_size "$1/icons/hicolor/${s}x${s}/apps/orvex.png")" = "${s}x${s}"
  done
  check "scalable icon installed" grep -q '<svg' "$1/icons/hicolor/scalable/apps/orvex.svg"
}

check_program_dir() { # check_program_dir APPDIR
  local app=$1 p f
  for p in $ORVEX_PROGRAMS; do
    check "$p is an executable in the program directory" test -x "$app/$p" -a ! -L "$app/$p"
  done
  if [ "$ORVEX_HOOK" = 1 ]; then
    check "hook library in the program directory" test -e "$app/liborvhook.so"
  fi
  if [ "$ORVEX_DATA" = 1 ]; then
    # The set in use is a directory of its own behind the link data/.
    check "data/ is a relative link to a data set ($(readlink "$app/data"))" \
      bash -c "[ -L '$app/data' ] && [[ \$(readlink '$app/data') == data.* ]]"
    for f in "${data_files[@]}" MANIFEST; do check "data file $f" test -s "$app/data/$f"; done
    check "the data set in use matches its manifest" "$app/orvex-mkdata" --check "$app"
  fi
  if [ -e "$ORVEX_SOURCE/src/help/ORVEX.HLP" ]; then
    check "help file ORVEX.HLP" cmp -s "$ORVEX_SOURCE/src/help/ORVEX.HLP" "$app/ORVEX.HLP"
  fi
  if has_program orvex; then
    check "orvex finds every library (ldd)" bash -c "! ldd '$app/orvex' | grep -q 'not found'"
    check "orvex looks for its libraries beside itself" \
      bash -c "readelf -d '$app/orvex' | grep -Eq 'R(UN)?PATH.*\\[\\\$ORIGIN\\]'"
  fi
}

# ---------------------------------------------------------------------------
prefix_test() {
  local prefix="$tmp/user prefix" app moved entry exec p f
  app="$prefix/lib/orvex"
  # cmake --install rewrites the build's manifest; keep the developer's own.
  local manifest="$ORVEX_BUILD/install_manifest.txt"
  if [ -e "$manifest" ]; then
    cp -p "$manifest" "$tmp/manifest.saved"
    cleanup_steps+=("cp -p '$tmp/manifest.saved' '$manifest'")
  else
    cleanup_steps+=("rm -f '$manifest'")
  fi
  if ! "$ORVEX_CMAKE" --install "$ORVEX_BUILD" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    fail "cmake --install into a prefix with a blank in its name"
    return
  fi
  check_program_dir "$app"

  for p in $ORVEX_PROGRAMS; do
    f="$prefix/bin/$p"
    check "bin/$p is a relative link into the program directory" \
      bash -c "[ -L '$f' ] && [[ \$(readlink '$f') != /* ]] && [ \"\$(readlink -f '$f')\" = \"\$(readlink -f '$app/$p')\" ]"
  done

  # Uninstalling from the manifest must reach every file, the links included.
  local unlisted
  unlisted=$(cd "$prefix" && find . ! -type d | sed "s|^\\.|$prefix|" | sort |
             comm -23 - <(sort "$manifest"))
  check "install_manifest.txt lists every installed file${unlisted:+ (missing: $unlisted)}" test -z "$unlisted"

  if has_program orvex; then
    entry="$prefix/share/applications/orvex.desktop"
    exec=$(exec_program "$(desktop_value "$entry" Exec)")
    check "desktop entry starts $app/orvex (Exec gives '$exec')" test "$exec" = "$app/orvex"
    check "desktop entry TryExec names the program" test "$(desktop_value "$entry" TryExec)" = "$app/orvex"
    check "desktop entry is an application with the orvex icon" \
      test "$(desktop_value "$entry" Type)/$(desktop_value "$entry" Icon)" = "Application/orvex"
    if command -v desktop-file-validate >/dev/null; then
      check "desktop-file-validate accepts the entry" desktop-file-validate "$entry"
    fi
    check_icons "$prefix/share"
  fi
  # The installed README's links into the manual lead to installed files.
  local link missing=""
  for link in $(grep -o '](docs/[^)#]*' "$ORVEX_SOURCE/README.md" | sed 's/^](//' | sort -u); do
    [ -s "$prefix/share/doc/orvex/$link" ] || missing+=" $link"
  done
  check "the README's links into docs/ are installed${missing:+ (missing:$missing)}" test -z "$missing"
  for p in $ORVEX_PROGRAMS; do
    f="$prefix/share/man/man1/$p.1.gz"
    if [ -e "$f" ]; then check_man_page "$f" "$p"; else fail "manual page $p.1.gz installed"; fi
    if [ "$p" != orvex ]; then check_tool_contract "$app/$p" "$p" "$f"; fi
  done

  # The tree is relocatable: links and run-time path are relative.
  moved="$tmp/moved elsewhere"
  mv "$prefix" "$moved"
  if has_program orvex; then
    check "moved orvex still finds its libraries" bash -c "! ldd '$moved/lib/orvex/orvex' | grep -q 'not found'"
  fi
  check_national_data "$moved/bin/orvex-query"
}

# ---------------------------------------------------------------------------
source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb() {
  local i
  xvfb_start "$tmp" 1024x768x24 || return 1
  xvfb_pid=$XVFB_PID
  cleanup_steps+=("kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null")
  # The server must answer before anything is started on it.
  for ((i = 0; i < 200; i++)); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  cat "$tmp/xvfb.log" >&2
  return 1
}

# Waits up to 30 s for a visible window whose name matches; prints its id.
wait_window() {
  local i id
  for ((i = 0; i < 300; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Starts the installed program from its desktop entry and sees its window.
launch_from_desktop_entry() {
  local id pid i launcher=()
  start_xvfb || { fail "Xvfb starts"; return; }
  if command -v gtk-launch >/dev/null; then
    launcher=(gtk-launch orvex)
  else
    launcher=("$(exec_program "$(desktop_value /usr/share/applications/orvex.desktop Exec)")")
  fi
  if command -v dbus-run-session >/dev/null; then launcher=(dbus-run-session -- "${launcher[@]}"); fi
  "${launcher[@]}" >"$tmp/launch.log" 2>&1 &
  local launcher_pid=$!
  cleanup_steps+=("kill $launcher_pid 2>/dev/null")
  if ! id=$(wait_window '^Orvex 2000$'); then
    cat "$tmp/launch.log" >&2
    kill -0 "$xvfb_pid" 2>/dev/null || echo "Xvfb on $DISPLAY has ended:" >&2
    cat "$tmp/xvfb.log" >&2
    fail "the desktop entry starts the program and its main window appears"
    return
  fi
  pass "the desktop entry starts the program and its main window appears"
  pid=$(xdotool getwindowpid "$id" 2>/dev/null)
  if [ -n "$pid" ]; then
    cleanup_steps+=("kill $pid 2>/dev/null")
    check "the window belongs to /opt/orvex/orvex" test "$(readlink "/proc/$pid/exe")" = /opt/orvex/orvex
  fi
  check "no FATAL ERROR box: the national data loaded" \
    bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^FATAL ERROR' 2>/dev/null)\" ]"
  if [ -n "$pid" ]; then
    # Gone before the upgrade below, so that it holds no data set then.
    kill "$pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
}

# An upgrade to a package with another data set, with readers running all
# through it: each answer is whole, the new set is in use afterwards and the
# old one is gone.
check_package_upgrade() { # check_package_upgrade DEB
  has_program orvex-mkdata && has_program orvex-query && [ "$ORVEX_DATA" = 1 ] || return 0
  local root="$tmp/upgrade" before after reader
  dpkg-deb -R "$1" "$root" &&
    /opt/orvex/orvex-mkdata --date "Upgrade test" "$ORVEX_SOURCE/dataset/zipcodes.csv" \
      "$ORVEX_SOURCE/dataset/areacodes.csv" "$tmp/newset" >/dev/null &&
    rm -f "$root/opt/orvex/dist-data/"* && cp "$tmp/newset/data/"* "$root/opt/orvex/dist-data/" &&
    sed -i 's/^Version: .*/&+upgrade/' "$root/DEBIAN/control" &&
    (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | xargs -0 md5sum) >"$root/DEBIAN/md5sums" &&
    dpkg-deb -b "$root" "$tmp/upgrade.deb" >/dev/null || { fail "an upgrade package can be made"; return; }
  before=$(readlink /opt/orvex/data)
  (while [ ! -e "$tmp/stop" ]; do /opt/orvex/orvex-query lookup 10001 2>&1 || echo "status $?"; done) >"$tmp/readers.log" &
  reader=$!
  if ! dpkg -i "$tmp/upgrade.deb" >"$tmp/dpkg-upgrade.log" 2>&1; then
    cat "$tmp/dpkg-upgrade.log" >&2
    fail "dpkg -i upgrades the package"
  fi
  touch "$tmp/stop"
  wait "$reader"
  after=$(readlink /opt/orvex/data)
  check "readers during the upgrade always answered ($(sort "$tmp/readers.log" | uniq -c | tr '\n' ' '))" \
    bash -c "! grep -qvx 'New York, NY 10001' '$tmp/readers.log'"
  check "the upgrade switched the data set ($before -> $after)" test -n "$after" -a "$before" != "$after"
  check "the old data set is removed" test ! -e "/opt/orvex/$before"
  check "the new data set matches its manifest" /opt/orvex/orvex-mkdata --check /opt/orvex
}

package_test() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing the Debian package needs root (dpkg -i); run as root to check it."
    exit $SKIP
  fi
  if ! command -v dpkg >/dev/null; then
    echo "SKIP: dpkg is not available on this system."
    exit $SKIP
  fi
  if dpkg-query -W -f='${Status}' orvex 2>/dev/null | grep -q ' installed$'; then
    echo "SKIP: a package named orvex is already installed; this test does not replace it."
    exit $SKIP
  fi

  local deb p f
  if ! "$ORVEX_CPACK" --config "$ORVEX_BUILD/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack builds the Debian package"
    return
  fi
  deb=$(ls "$tmp"/pkg/orvex_*.deb 2>/dev/null | head -n1)
  [ -n "$deb" ] || { fail "cpack leaves orvex_*.deb"; return; }
  pass "cpack builds $(basename "$deb")"

  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  check "Depends names the Qt platform plugins ($depends)" grep -q 'qt6-qpa-plugins' <<<"$depends"
  if has_program orvex; then
    check "Depends holds the Qt and X11 libraries the program links" \
      bash -c "grep -q 'libqt6widgets6' <<<'$depends' && grep -q 'libx11-6' <<<'$depends'"
  fi
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\.||' | grep -v '/$' >"$tmp/files"

  cleanup_steps+=("dpkg -r orvex >/dev/null 2>&1")
  if ! dpkg -i "$deb" >"$tmp/dpkg-i.log" 2>&1; then
    cat "$tmp/dpkg-i.log" >&2
    fail "dpkg -i installs the package"
    return
  fi
  pass "dpkg -i installs the package"

  check_program_dir /opt/orvex
  for p in $ORVEX_PROGRAMS; do
    check "/usr/bin/$p leads to /opt/orvex/$p" test "$(readlink -f "/usr/bin/$p")" = "/opt/orvex/$p"
    f=$(man -w "$p" 2>/dev/null)
    check "man finds the page of $p ($f)" test "$f" = "/usr/share/man/man1/$p.1.gz"
    check "man $p shows its page" bash -c "MANPAGER=cat man '$p' 2>/dev/null | grep -q '^ *$p - '"
  done
  check_national_data /usr/bin/orvex-query
  if has_program orvex; then
    check "desktop entry installed where desktop environments look" \
      test "$(desktop_value /usr/share/applications/orvex.desktop Exec)" = /opt/orvex/orvex
    check_icons /usr/share
    launch_from_desktop_entry
  fi
  check_package_upgrade "$deb"

  if ! dpkg -r orvex >"$tmp/dpkg-r.log" 2>&1; then
    cat "$tmp/dpkg-r.log" >&2
    fail "dpkg -r removes the package"
    return
  fi
  local left
  left=$(while read -r f; do [ -e "$f" ] || [ -L "$f" ] && echo "$f"; done <"$tmp/files")
  check "dpkg -r leaves none of the package's files${left:+ (left: $left)}" test -z "$left"
  check "dpkg -r leaves no /opt/orvex directory" test ! -e /opt/orvex
}

case $mode in
  prefix) prefix_test ;;
  package) package_test ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all install checks passed"
