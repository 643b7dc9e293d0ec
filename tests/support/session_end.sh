# Sourced by the runners of desktop sessions that live in a runtime folder of
# their own. The session's D-Bus services (the document portal among them)
# may outlive the session's bus for a moment, and the document portal keeps a
# FUSE mount in the runtime folder that only its user can look into: removing
# the folder first fails on any machine with FUSE working.
#   end_session RUNTIME USER [FOLDER]
#                              ends every process of the session (known by
#                              its XDG_RUNTIME_DIR), lets go of the mounts
#                              below RUNTIME as USER, then removes RUNTIME
#                              (and FOLDER, which holds it, when given).
#   end_marked VAR=VALUE       ends every process whose environment holds
#                              VAR=VALUE (SIGKILL after 5 s; it also ends a
#                              stopped one, which a test killed while it had
#                              its window manager stopped leaves behind).
#   end_folder FOLDER          ends the processes whose TMPDIR is FOLDER/tmp
#                              (a runner's tests and what they started),
#                              then removes FOLDER.
#   after_runner COMMAND [ARG...]
#                              runs COMMAND ARG... (a command or one of these
#                              functions) once this runner has ended, however
#                              it ended.
# The processes whose environment holds the entry $1 (VAR=VALUE), the
# caller and the subshell doing the looking left out.
marked_pids() {
  local p
  for p in /proc/[0-9]*; do
    [ "${p#/proc/}" = "$$" ] || [ "${p#/proc/}" = "$BASHPID" ] && continue
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "$1" && echo "${p#/proc/}"
  done
  return 0
}

end_marked() {
  local pids _
  pids=$(marked_pids "$1")
  [ -n "$pids" ] || return 0
  kill -TERM $pids 2>/dev/null || true
  kill -CONT $pids 2>/dev/null || true
  for _ in $(seq 1 100); do
    pids=$(marked_pids "$1")
    [ -z "$pids" ] && return 0
    sleep 0.05
  done
  kill -KILL $pids 2>/dev/null || true
}

end_folder() {
  end_marked "TMPDIR=$1/tmp"
  rm -rf "$1"
}

session_mounts() {
  # Deepest first; mountinfo's fifth field is the mount point.
  awk -v r="$1" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

end_session() {
  local runtime=$1 owner=$2 folder=${3:-} m
  if [ -z "$runtime" ] || [ ! -d "$runtime" ]; then
    [ -z "$folder" ] || rm -rf "$folder"
    return 0
  fi
  end_marked "XDG_RUNTIME_DIR=$runtime"
  for m in $(session_mounts "$runtime"); do
    if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
      runuser -u "$owner" -- fusermount3 -u -z "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    else
      fusermount3 -u -z "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    fi
  done
  rm -rf "$runtime" || {
    echo "could not remove the session folder $runtime; still mounted there:" >&2
    session_mounts "$runtime" >&2
    return 1
  }
  [ -z "$folder" ] || rm -rf "$folder"
  clear_stale_x_locks "$owner"
}

# An X server killed with its session (Xwayland under sway, Xvfb under a
# killed runner) leaves its display's lock and socket in /tmp. A lock of
# owner's whose server is gone is stale; one whose pid lives is left alone.
clear_stale_x_locks() {
  local owner=$1 lock pid n
  for lock in /tmp/.X[0-9]*-lock; do
    [ -f "$lock" ] && [ "$(stat -c %U "$lock" 2>/dev/null)" = "$owner" ] || continue
    pid=$(tr -dc '0-9' <"$lock" 2>/dev/null)
    [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null || continue
    n=${lock#/tmp/.X}
    rm -f "$lock" "/tmp/.X11-unix/X${n%-lock}"
  done
}

# A runner cleans up in its EXIT trap, and turns TERM, INT and HUP into an
# exit so that the trap runs. But ctest ends a test that runs past its time
# with SIGKILL, to the runner and to everything below it, and then no trap
# runs at all. So the cleanup is also left with a janitor outside that tree
# (its parent ends at once): it waits for the runner to end, then runs the
# cleanup, which finds nothing left to do when the runner did it itself.
after_runner() {
  local command
  command=$(printf '%q ' "$@")
  (setsid bash -c 'source "$1"; tail --pid="$2" -f /dev/null; eval "$3"' \
    after_runner "${BASH_SOURCE[0]}" "$$" "$command" </dev/null >/dev/null 2>&1 &)
}
