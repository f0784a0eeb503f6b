#!/usr/bin/env bash
# Makes a fresh Wine prefix at DIR for one test run:  tools/wine-prefix.sh DIR
#
# With Wine's 32-bit side installed, a new prefix also registers every 32-bit library under
# emulation, which takes minutes. So the first run on a machine boots a prefix once into a
# template (per Wine version) and every run gets its own copy of it: the registry starts
# clean each time. The libraries and programs, which Wine never rewrites in place, are hard
# links into the template; every other file is a real copy.
. "$(dirname "$0")/lib/fail-loudly.sh"
prefix=$1
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

[ -x /usr/lib/wine/wine64 ] ||
  { echo "wine-prefix: /usr/lib/wine/wine64 is missing (Debian's wine64; tools/install-deps.sh run installs it)" >&2; exit 1; }
# The key reads the packages that are installed: the 32-bit side is there only after
# tools/install-deps.sh test, and a template booted without it is a different template.
key=$( (/usr/lib/wine/wine64 --version
        dpkg-query -W -f='${Package}:${Architecture}=${Version}\n' wine64 wine32:i386 qemu-user-static 2>/dev/null || true
       ) | tr -c 'A-Za-z0-9.=:\n' _ | md5sum | cut -c1-12)
templates=${PENDRA_WINE_TEMPLATES:-/var/tmp/pendra-wine-templates}
template=$templates/$key
# With the 32-bit side installed, a template is whole only with its 32-bit system folder:
# one booted while 32-bit programs could not run yet (binfmt_misc not mounted) boots
# quickly, looks complete and fails every 32-bit program with c0000135. It is made again.
wow64=drive_c/windows/syswow64/kernel32.dll
needs_wow64() { dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'ok installed'; }
if [ -f "$template/.complete" ] && needs_wow64 && [ ! -f "$template/$wow64" ]; then
  echo "wine-prefix: the template $template has no 32-bit side; booting a new one"
  rm -f "$template/.complete"
  mv -T "$template" "$template.broken.$$" 2>/dev/null && rm -rf "$template.broken.$$"
fi

if [ ! -f "$template/.complete" ]; then
  mkdir -p "$templates"
  building=$(mktemp -d "$templates/new.XXXXXX")
  echo "wine-prefix: booting a template prefix (once per machine and Wine version; minutes)"
  start=$(date +%s)
  if ! WINEPREFIX=$building /usr/lib/wine/wine64 wineboot -i >"$building.log" 2>&1; then
    echo "wine-prefix: wineboot could not make a prefix in $building; its last words:" >&2
    tail -n 20 "$building.log" | sed 's/^/  /' >&2
    rm -rf "$building" "$building.log"
    exit 1
  fi
  rm -f "$building.log"
  # No window manager runs under Xvfb: unmanaged windows spare every hidden or destroyed
  # window Wine's two-second wait for one.
  WINEPREFIX=$building /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  # Wait for the 32-bit registrations and for the registry to reach the disk.
  WINEPREFIX=$building /usr/lib/wine/wineserver -w
  if needs_wow64 && [ ! -f "$building/$wow64" ]; then
    echo "wine-prefix: the new prefix has no 32-bit side ($wow64); is qemu-i386 registered with binfmt_misc?" >&2
    rm -rf "$building"
    exit 1
  fi
  echo "wine-prefix: template ready after $(( $(date +%s) - start )) s"
  touch "$building/.complete"
  # Another run may have finished one meanwhile: the first one in stays.
  mv -T "$building" "$template" 2>/dev/null || rm -rf "$building"
fi

rm -rf "$prefix"
# Hard links need the template and the prefix on one file system; where /tmp is a file system
# of its own (a tmpfs), the prefix is a plain copy.
if ! cp -al "$template" "$prefix" 2>/dev/null; then
  rm -rf "$prefix"
  cp -a "$template" "$prefix"
fi
rm -f "$prefix/.complete"
find "$prefix" -type f -links +1 ! -iregex '.*\.\(dll\|exe\|drv\|sys\|ocx\|cpl\|acm\|ax\|tlb\|ds\|nls\|ttf\|fon\|msstyles\|vxd\|com\|mui\)' \
  -exec sh -c 'for f; do cp -p "$f" "$f.copy" && mv -f "$f.copy" "$f"; done' sh {} +
