# Sourced by run.sh and test.sh: configures a build folder with Ninja, which
# keeps every core busy across targets where make waits for each library to
# be finished. A folder configured earlier with another generator is
# configured anew (CMake refuses to switch generators in place).
#   configure_build SOURCE BUILD [CMAKE ARGS...]
configure_build() {
  local src=$1 dir=$2
  shift 2
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S "$src" -B "$dir" -G Ninja "$@" >/dev/null
}
