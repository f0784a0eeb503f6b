#!/usr/bin/env bash
# Rehearses a brand-new machine: the README's two commands, exactly as written, as root, on a
# minimal Debian of this machine's release with nothing else installed.
#
#   tools/fresh-machine-check.sh [COMMIT]     default: HEAD (committed work only)
#
# It makes the root with debootstrap (minbase) from the archive this machine's apt uses, puts
# a clean clone of COMMIT into /root/pendra there, mounts what Wine and Xvfb need (/proc,
# /dev, /dev/pts, /sys; /tmp is the root's own folder, on disk as on a Debian 12 machine)
# and runs `./run.sh` and then `./test.sh` inside, printing each command's exit status and
# time. The x86 lane needs this machine's binfmt_misc handler for i386 programs (registered
# with flag F, so it works inside the root); the script registers one when none is there.
# Everything it made goes when it ends; with PENDRA_FRESH_KEEP=1 the root stays for a look.
# Logs: $PENDRA_FRESH_LOGS (default /var/tmp/pendra-fresh-logs), one per command.
# PENDRA_FRESH_COMMANDS="./test.sh" runs only the test command (default: both, in order).
cd "$(dirname "$0")/.."
. tools/lib/fail-loudly.sh

[ "$(id -u)" -eq 0 ] || { echo "fresh-machine-check: run it as root (debootstrap, chroot, mounts)" >&2; exit 2; }
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
[ -n "$release" ] || { echo "fresh-machine-check: /etc/os-release names no release" >&2; exit 1; }
# The archive this machine installs from (deb822 sources or the one-line form).
sources=$(ls /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null || true)
mirror=
[ -n "$sources" ] && mirror=$(sed -n 's/^URIs: *\([^ ]*debian\)\/*$/\1/p; s/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*debian\)\/* .*/\2/p' \
                                $sources | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
logs=${PENDRA_FRESH_LOGS:-/var/tmp/pendra-fresh-logs}
mkdir -p "$logs"

. tools/lib/apt.sh
need=()
command -v debootstrap >/dev/null || need+=(debootstrap)
[ -x /usr/bin/qemu-i386-static ] || need+=(qemu-user-static)
if [ ${#need[@]} -gt 0 ]; then
  echo "fresh-machine-check: installing on this machine: ${need[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
SUDO=
. tools/lib/binfmt-i386.sh
mount_binfmt
register_i386

root=$(mktemp -d /var/tmp/pendra-fresh-root.XXXXXX)
# mktemp makes 0700; a machine's root folder is open to its system users (apt's, the server's).
chmod 755 "$root"
# The packages debootstrap fetches are kept for the next rehearsal; nothing is installed from
# them but what debootstrap itself installs.
cache=/var/cache/pendra-fresh-debootstrap
mkdir -p "$cache"
unmount_all() {
  # Processes the commands left behind (servers, Wine, Xvfb) hold the mounts: end them first.
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null || true
  done
  sleep 1
  local m
  for m in $(findmnt -rn -o TARGET | grep -F "$root/" | sort -r); do
    umount -l "$m" 2>/dev/null || true
  done
}
cleanup() {
  local status=$?
  unmount_all
  if [ "${PENDRA_FRESH_KEEP:-}" = 1 ]; then
    echo "fresh-machine-check: the root stays in $root (mounts removed)"
  elif findmnt -rn -o TARGET | grep -qF "$root/"; then
    echo "fresh-machine-check: $root still has mounts; left in place, remove it by hand" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  exit $status
}
trap cleanup EXIT

clock() { date +%s; }
minutes() { printf '%d min %02d s' $(( $1 / 60 )) $(( $1 % 60 )); }

echo "== fresh machine: Debian $release (minbase) from $mirror in $root"
start=$(clock)
if ! debootstrap --variant=minbase --cache-dir="$cache" "$release" "$root" "$mirror" >"$logs/debootstrap.log" 2>&1; then
  echo "fresh-machine-check: debootstrap failed; its last words:" >&2
  tail -n 20 "$logs/debootstrap.log" | sed 's/^/  /' >&2
  exit 1
fi
# The same package sources as this machine (release, updates, security), nothing else.
rm -f "$root/etc/apt/sources.list"
cp -a /etc/apt/sources.list.d/. "$root/etc/apt/sources.list.d/"
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "root ready after $(minutes $(( $(clock) - start )))"

git clone -q --no-hardlinks . "$root/root/pendra"
git -C "$root/root/pendra" checkout -q --detach "$commit"
echo "clone of $(git log -1 --format='%h %s' "$commit")"

mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
mount -t tmpfs -o mode=755 dev "$root/dev"
for node in null zero full random urandom tty; do
  touch "$root/dev/$node" && mount --bind "/dev/$node" "$root/dev/$node"
done
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
ln -sf pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
ln -sf /proc/self/fd "$root/dev/fd"

# A login shell's environment, not this one's: no DISPLAY, no WINEPREFIX, Debian's PATH.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/pendra && $1"
}

results=()
overall=0
for command in ${PENDRA_FRESH_COMMANDS:-./run.sh ./test.sh}; do
  name=${command#./}
  echo
  echo "== $command  (log: $logs/${name%.sh}.log)"
  start=$(clock)
  status=0
  in_root "$command" >"$logs/${name%.sh}.log" 2>&1 || status=$?
  took=$(( $(clock) - start ))
  tail -n 25 "$logs/${name%.sh}.log" | sed 's/^/  | /'
  line="$command: exit status $status after $(minutes $took)"
  echo "$line"
  results+=("$line")
  [ $status -eq 0 ] || overall=1
done

echo
echo "== fresh machine ($release, minbase), commit $(git log -1 --format=%h "$commit")"
printf '%s\n' "${results[@]}"
exit $overall
