# Sourced by the scripts that install Debian packages.
#
#   apt_get ARGS...   apt-get, as root (through sudo otherwise), non-interactive
#
# Several jobs may share the machine: another one's apt holds its locks for minutes. The dpkg
# lock has its own timeout; `apt-get update` does not wait for the lists lock, so a refusal
# for a held lock is retried for up to 15 minutes before it counts as a failure.
apt_get() {
  local sudo= waited=0 log status
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  log=$(mktemp)
  while :; do
    status=0
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 "$@" 2>"$log" || status=$?
    if [ $status -ne 0 ] && grep -q 'Could not get lock' "$log" && [ $waited -lt 900 ]; then
      sleep 10; waited=$(( waited + 10 ))
      continue
    fi
    cat "$log" >&2
    rm -f "$log"
    return $status
  done
}
