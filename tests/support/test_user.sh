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
    # A checkout in a folder only root may enter (mktemp -d makes one): the
    # folders above the program get search permission for others, so that
    # the user can reach it (nothing in them becomes listable).
    [ ${#run_as[@]} -gt 0 ] && ! "${run_as[@]}" test -x "$p" && open_path_to "$p"
    if ! "${run_as[@]}" test -x "$p"; then
      echo "The user $user cannot run $p: the build directory and its parents must be readable by it." >&2
      return 1
    fi
  done
}

open_path_to() {
  local dir
  dir=$(dirname "$(readlink -f "$1")")
  while [ "$dir" != / ]; do
    if [ -d "$dir" ] && [ "$(( 0$(stat -c %a "$dir") & 1 ))" -eq 0 ]; then
      echo "giving others search permission on $dir, so that the user $user can reach the build" >&2
      chmod o+x "$dir"
    fi
    dir=$(dirname "$dir")
  done
}
