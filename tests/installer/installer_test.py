#!/usr/bin/env python3
"""The installers end to end.

x64, under Wine in a fresh prefix: the silent installer puts the files in place, writes
every registry value, starts the switcher; the installed cvs.exe works against a
loopback pserver; an IDE-like host (scchost.exe) finds the provider through the
registry alone, opens a working copy as a project and creates a new one; the silent
uninstaller ends the switcher and removes files and machine keys but not the user's
settings. A provider already active stays active across install and
removal. x86: the installer holds the five deliverables, all built for i386.

    installer_test.py --x64 SETUP --x86 SETUP --dist DIST --scchost EXE --work DIR
"""
import argparse
import getpass
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cvsdiff"))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "pserver"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from harness import WINE, ReferenceClient, _run, winpath  # noqa: E402
from pserver import Fixture  # noqa: E402
import programs  # noqa: E402

WINESERVER = os.path.join(os.path.dirname(WINE), "wineserver")
FILES = ["orvik.dll", "cvs2ntlib.dll", "hopvane.exe", "cvs.exe", "PendraCVS.chm"]
FOLDER = "C:\\Program Files\\Pendra CVS SCC"
PROVIDER_KEY = "SOFTWARE\\Pendra\\ORVIK"
SCC_KEY = "HKLM\\SOFTWARE\\SourceCodeControlProvider"
failures = []
# scchost's status table row for a.txt: name, status bits, glyph, bit names.
STATUS_CHECKED_IN = re.compile(r"(?m)^  a\.txt +0x0001 +checked in +controlled\r?$")


def check(condition, what, detail=""):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
        if detail:
            print("      " + str(detail).replace("\n", "\n      "), flush=True)


def wait_until(condition, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.3)
    return condition()


class Prefix:
    """A new Wine prefix of its own, with its own server."""

    def __init__(self, path):
        self.path = path
        self.env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C", "TZ": "UTC",
                    "WINEPREFIX": path, "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "mscoree,mshtml=")}
        if "DISPLAY" in os.environ:
            self.env["DISPLAY"] = os.environ["DISPLAY"]

    def create(self):
        # A copy of the machine's pristine template prefix (booted once): a clean registry
        # and no other software, without minutes of emulated 32-bit set-up per run.
        shutil.rmtree(self.path, ignore_errors=True)
        script = os.path.join(HERE, "..", "..", "tools", "wine-prefix.sh")
        return _run(["bash", script, self.path], "/", self.env, timeout=1200)

    def wine(self, args, cwd="/", env=None, timeout=180):
        e = dict(self.env)
        e.update(env or {})
        return _run([WINE] + list(args), cwd, e, timeout=timeout)

    def unix(self, windows_path):
        assert windows_path[:3].upper() == "C:\\"
        return os.path.join(self.path, "drive_c", *windows_path[3:].split("\\"))

    def reg_values(self, key):
        """Values of a key as {name: (type, data)}, or None when the key is absent.

        Only reg's own "unable to find" means absent: a reg that failed for another
        reason (a Wine process that did not start) would otherwise pass every
        "the key is gone" check and fail every "the key is there" check by chance.
        """
        for _ in range(3):
            r = self.wine(["reg", "query", key])
            if r.ok or "unable to find" in (r.out + r.err).lower():
                break
            time.sleep(1)
        else:
            raise RuntimeError("reg query %s failed: %s" % (key, r))
        if not r.ok:
            return None
        values = {}
        for line in r.out.replace("\r", "").split("\n"):
            m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line)
            if m:
                values[m.group(1)] = (m.group(2), m.group(3))
        return values

    def pids(self, running):
        """Processes of this prefix whose command line holds `running`."""
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                cmd = open("/proc/%s/cmdline" % pid, "rb").read().decode("latin-1")
                env = open("/proc/%s/environ" % pid, "rb").read().decode("latin-1").split("\0")
            except OSError:
                continue
            if running in cmd and "WINEPREFIX=" + self.path in env:
                found.append(int(pid))
        return found

    def switcher_pids(self):
        return self.pids(FOLDER + "\\hopvane.exe")

    def uninstaller_pids(self):
        # The uninstaller's copy of itself runs from a "~nsu" folder in the temporary folder.
        return self.pids("\\~nsu")

    def stop(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True)
        shutil.rmtree(self.path, ignore_errors=True)


def value(values, name):
    return values.get(name, (None, None))[1] if values is not None else None


def check_installed(prefix, dist, active_expected):
    folder = prefix.unix(FOLDER)
    for f in FILES:
        path = os.path.join(folder, f)
        same = os.path.exists(path) and open(path, "rb").read() == open(os.path.join(dist, f), "rb").read()
        check(same, "installed " + f + " is the built one")
    check(os.path.exists(os.path.join(folder, "Uninstall.exe")), "the uninstaller is installed")
    provider = prefix.reg_values("HKLM\\" + PROVIDER_KEY)
    check(value(provider, "SCCServerName") == "Pendra CVS SCC", "SCCServerName", provider)
    check(value(provider, "SCCServerPath") == FOLDER + "\\orvik.dll", "SCCServerPath", provider)
    installed = prefix.reg_values(SCC_KEY + "\\InstalledSCCProviders")
    check(value(installed, "Pendra CVS SCC") == PROVIDER_KEY, "InstalledSCCProviders names the provider's key",
          installed)
    scc = prefix.reg_values(SCC_KEY)
    check(value(scc, "ProviderRegKey") == active_expected, "ProviderRegKey is " + active_expected, scc)
    uninstall = prefix.reg_values("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PendraCVSSCC")
    check(value(uninstall, "QuietUninstallString") == '"%s\\Uninstall.exe" /S' % FOLDER,
          "the uninstall entry offers a silent removal", uninstall)
    check(wait_until(lambda: len(prefix.switcher_pids()) == 1, 20), "the installed switcher runs (once)")


def uninstall(prefix):
    r = prefix.wine([FOLDER + "\\Uninstall.exe", "/S"])
    check(r.ok, "the silent uninstaller runs", r)
    # The uninstaller goes on from a copy of itself in the temporary folder, and it
    # removes the folder before the registry entries: wait for that copy to end too.
    gone = wait_until(lambda: not os.path.exists(prefix.unix(FOLDER)), 60)
    wait_until(lambda: not prefix.uninstaller_pids(), 60)
    return gone


def check_removed(prefix, active_expected):
    check(not os.path.exists(prefix.unix(FOLDER)), "the program folder is gone")
    check(prefix.reg_values("HKLM\\" + PROVIDER_KEY) is None, "the provider's machine key is gone")
    installed = prefix.reg_values(SCC_KEY + "\\InstalledSCCProviders")
    check(installed is not None and "Pendra CVS SCC" not in installed, "the InstalledSCCProviders entry is gone",
          installed)
    check(value(prefix.reg_values(SCC_KEY), "ProviderRegKey") == active_expected,
          "ProviderRegKey afterwards is %r" % active_expected)
    check(prefix.reg_values("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PendraCVSSCC") is None,
          "the uninstall entry is gone")
    check(wait_until(lambda: not prefix.switcher_pids(), 20), "the switcher has ended")


def pe_machine(data):
    if data[:2] != b"MZ":
        return None
    at = int.from_bytes(data[0x3C:0x40], "little")
    if data[at:at + 4] != b"PE\0\0":
        return None
    return int.from_bytes(data[at + 4:at + 6], "little")


def check_x86_contents(setup, dist, work):
    out = os.path.join(work, "x86-contents")
    shutil.rmtree(out, ignore_errors=True)
    programs.require("7z")
    r = subprocess.run(["7z", "x", "-y", "-o" + out, setup], capture_output=True, text=True)
    check(r.returncode == 0, "the x86 installer unpacks", r.stderr[-400:])
    found = {}
    for base, _, names in os.walk(out):
        for n in names:
            found[n] = os.path.join(base, n)
    for f in FILES:
        data = open(found[f], "rb").read() if f in found else b""
        check(data == open(os.path.join(dist, f), "rb").read(), "the x86 installer holds the built " + f)
        if f.endswith((".dll", ".exe")):
            check(pe_machine(data) == 0x14C, f + " in the x86 installer is built for i386")
    check(open(found.get("PendraCVS.chm", os.devnull), "rb").read(4) == b"ITSF", "the help file is a CHM")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--x64", required=True)
    ap.add_argument("--x86", required=True)
    ap.add_argument("--dist", required=True, help="the dist folder holding x64/ and x86/")
    ap.add_argument("--scchost", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.chmod(work, 0o755)

    check_x86_contents(a.x86, os.path.join(a.dist, "x86"), work)

    prefix = Prefix(os.path.join(work, "prefix"))
    try:
        r = prefix.create()
        check(r.ok, "a fresh Wine prefix", r)
        check(prefix.reg_values("HKLM\\SOFTWARE\\CVS") is None, "the fresh prefix has no CVS installation")

        r = prefix.wine([winpath(a.x64), "/S"], timeout=300)
        check(r.ok, "the x64 installer runs silently", r)
        check_installed(prefix, os.path.join(a.dist, "x64"), PROVIDER_KEY)

        # An IDE-like host finds the provider through the registry alone.
        ide = os.path.join(work, "ide")
        os.makedirs(ide)
        shutil.copy(a.scchost, ide)
        host = os.path.join(ide, os.path.basename(a.scchost))
        r = prefix.wine([host, "echo", "found"], cwd=ide)
        check(r.ok and ("provider %s\\orvik.dll" % FOLDER) in r.out and "SccInitialize = SCC_OK" in r.out,
              "the host loads the installed provider named by ProviderRegKey", r)

        # The installed cvs.exe, with no other CVS software, against a loopback pserver.
        with Fixture(os.path.join(work, "server")) as fx:
            root, password = fx.pserver_root("alice"), fx.password("alice")
            src = os.path.join(work, "src")
            os.makedirs(src)
            with open(os.path.join(src, "a.txt"), "w") as f:
                f.write("alpha\n")
            home = os.path.join(work, "refhome")
            os.makedirs(home)
            cvs = FOLDER + "\\cvs.exe"
            r = prefix.wine([cvs, "-d", root, "login"], cwd=work, env={"CVS_GETPASS": password})
            check(r.ok, "the installed cvs.exe logs in", r)
            # The password file cvs.exe wrote in the Wine user's profile serves the reference client too.
            passfile = prefix.unix("C:\\users\\%s\\.cvspass" % getpass.getuser())
            if os.path.exists(passfile):
                shutil.copy(passfile, home)
            ref = ReferenceClient(fx)
            r = ref.run(["-d", root, "import", "-m", "seed", "shipmod", "pendra", "start"], src, home)
            check(r.ok, "the reference client imports a module", r)
            wc = os.path.join(work, "wc")
            os.makedirs(wc)
            r = prefix.wine([cvs, "-d", root, "checkout", "shipmod"], cwd=wc)
            check(r.ok and os.path.exists(os.path.join(wc, "shipmod", "a.txt")),
                  "the installed cvs.exe checks out a module", r)

            # The IDE opens that working copy as a project with the registry's provider and
            # asks for a file's status.
            project = winpath(os.path.join(wc, "shipmod"))
            r = prefix.wine([host, "open", project, "--project", "shipmod", "--aux", root], cwd=ide)
            check(r.ok and "SccOpenProject(" in r.out and "LOCAL PATH: " + project in r.out,
                  "the host opens the project with the installed provider", r)
            r = prefix.wine([host, "--open", project, "status", project + "\\a.txt"], cwd=ide)
            # The status row itself: "controlled" alone would also match "not-controlled".
            check(r.ok and STATUS_CHECKED_IN.search(r.out) is not None,
                  "the provider reports the file as controlled and checked in (0x0001)", r)

            # A new project: the provider logs in through its login window (the host answers
            # it) and imports the folder as a module, running cvs through the installed
            # library with no cvs.exe path set and no CVS installation.
            fresh = os.path.join(work, "newproj")
            os.makedirs(fresh)
            r = prefix.wine([host, "--pendra", "--password-from", "env:PENDRA_PASSWORD", "--cancel-after", "60",
                             "open", winpath(fresh), "--project", "newproj", "--aux", root, "--create"],
                            cwd=ide, env={"PENDRA_PASSWORD": password})
            check(r.ok and "cvs import" in r.out and "CVS EXE...: (default)" in r.out
                  and os.path.isdir(os.path.join(fresh, "CVS")),
                  "the installed provider creates a new project's module", r)
            refco = os.path.join(work, "refco")
            os.makedirs(refco)
            r = ref.run(["-d", root, "checkout", "newproj"], refco, home)
            check(r.ok and os.path.isdir(os.path.join(refco, "newproj", "CVS")),
                  "the reference client checks out the module the provider made", r)

        check(uninstall(prefix), "the silent uninstaller removes the program folder")
        check_removed(prefix, "")
        settings = prefix.reg_values("HKCU\\Software\\Pendra\\ORVIK\\SETTINGS")
        check(settings is not None and len(settings) > 0, "the user's own settings stay", settings)

        # Another provider is active: installing and removing leave it so.
        prefix.wine(["reg", "add", SCC_KEY, "/v", "ProviderRegKey", "/d", "SOFTWARE\\Other", "/f"])
        r = prefix.wine([winpath(a.x64), "/S"], timeout=300)
        check(r.ok, "the x64 installer runs silently again", r)
        check_installed(prefix, os.path.join(a.dist, "x64"), "SOFTWARE\\Other")
        check(uninstall(prefix), "the second silent removal")
        check_removed(prefix, "SOFTWARE\\Other")
    finally:
        prefix.stop()

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
