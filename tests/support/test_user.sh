# Sourced by the runners of desktops that refuse root (sway) or are run as a
# user anyway (kwin, mutter): as root the desktop runs as a system user of
# its own, created when missing; otherwise as the caller.
#   test_user NAME PROGRAM...   sets user and run_as (the command prefix), and
#                               fails when that user cannot run the programs.
test_user() {
  local name=$1 p
  shift
  if [ "$(id -u)" -eq 0 ]; then
    user=$name
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
    run_as=(runuser -u "$user" --)
  else
    user=$(id -un)
    run_as=()
  fi
  for p in "$@"; do
    if ! "${run_as[@]}" test -x "$p"; then
      echo "The user $user cannot run $p: the build directory and its parents must be readable by it." >&2
      return 1
    fi
  done
}
