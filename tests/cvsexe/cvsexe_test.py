#!/usr/bin/env python3
"""cvs.exe, our command-line client, under Wine against Debian's cvs on a loopback
pserver, with Debian's cvs client reading what it leaves behind: the password file
after login, the repository after commit, the working copy after update; and the
provider's command engine running with nothing but the cvs.exe beside it.

    cvsexe_test.py --cvs cvs.exe --host bundled_host.exe --dll cvs2ntlib.dll --work DIR
"""
import argparse
import getpass
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cvsdiff"))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "pserver"))
from harness import WINE, ReferenceClient, _base_env, _run, winpath  # noqa: E402
from pserver import Fixture  # noqa: E402

failures = []


def check(condition, what, detail=""):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)
        if detail:
            print("      " + str(detail).replace("\n", "\n      "))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class CvsExe:
    def __init__(self, program, home):
        self.program, self.home = program, home

    def run(self, args, cwd, env=None, stdin_text=None):
        # Wine keeps HOME from its programs: cvs.exe finds the user's profile folder instead.
        e = _base_env()
        e.update(env or {})
        return _run([WINE, self.program] + list(args), cwd, e, stdin_text, timeout=180)


def log_summary(text):
    """Revisions and their messages from cvs log output, without paths or dates."""
    keep = []
    for line in text.replace("\r\n", "\n").split("\n"):
        if line.startswith(("RCS file:", "Working file:", "date:")) or not line.strip():
            continue
        keep.append(line)
    return keep


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cvs", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--dll", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    src, wc, refwc = (os.path.join(work, n) for n in ("src", "wc", "refwc"))
    for d in (src, wc, refwc, os.path.join(src, "sub")):
        os.makedirs(d)
    # The Wine user's profile folder is cvs.exe's home; the reference client shares it.
    home = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", getpass.getuser())
    if not os.path.isdir(home):
        print("FAIL  no Wine profile folder at " + home)
        return 1
    passfile_path = os.path.join(home, ".cvspass")
    if os.path.exists(passfile_path):
        os.remove(passfile_path)
    # The server runs as an unprivileged user and writes below its own folder.
    os.chmod(work, 0o755)

    with Fixture(os.path.join(work, "server")) as fx:
        root = fx.pserver_root("alice")
        password = fx.password("alice")
        cvs = CvsExe(a.cvs, home)
        ref = ReferenceClient(fx)

        # login: the password file it writes is the one the reference client reads.
        r = cvs.run(["-d", root, "login"], work, {"CVS_GETPASS": password})
        check(r.ok and "Logging in to" in r.out, "cvs.exe login", r)
        passfile = read(passfile_path).decode("latin-1") if os.path.exists(passfile_path) else ""
        check(root.split("@")[1] in passfile, "the password file names the root", passfile)
        check(password not in passfile, "the password file holds no clear password", passfile)
        r = cvs.run(["-d", root, "login"], work, {"CVS_GETPASS": "wrong"})
        check(not r.ok, "a wrong password is refused", r)

        with open(os.path.join(src, "a.txt"), "w") as f:
            f.write("alpha\n")
        with open(os.path.join(src, "sub", "b.txt"), "w") as f:
            f.write("beta\n")
        r = ref.run(["-d", root, "import", "-m", "seed", "shipmod", "pendra", "start"], src, home)
        check(r.ok, "the reference client imports with the password cvs.exe stored", r)

        # checkout: text files in Windows line ends, with CVS folders the reference accepts.
        r = cvs.run(["-d", root, "checkout", "shipmod"], wc)
        mod = os.path.join(wc, "shipmod")
        check(r.ok and os.path.exists(os.path.join(mod, "sub", "b.txt")), "cvs.exe checkout", r)
        check(read(os.path.join(mod, "a.txt")) == b"alpha\r\n", "checked-out text has CR LF line ends")

        # commit: a change and a new file, then the reference client's view of the repository.
        with open(os.path.join(mod, "a.txt"), "ab") as f:
            f.write(b"from windows\r\n")
        with open(os.path.join(mod, "c.txt"), "wb") as f:
            f.write(b"new file\r\n")
        r = cvs.run(["add", "c.txt"], mod)
        check(r.ok, "cvs.exe add", r)
        r = cvs.run(["commit", "-m", "from cvs.exe", "a.txt", "c.txt"], mod)
        check(r.ok, "cvs.exe commit", r)
        r = ref.run(["-d", root, "checkout", "shipmod"], refwc, home)
        refmod = os.path.join(refwc, "shipmod")
        check(r.ok, "reference checkout after the commit", r)
        check(read(os.path.join(refmod, "a.txt")) == b"alpha\nfrom windows\n",
              "the reference reads the committed change (stored with LF)", read(os.path.join(refmod, "a.txt")))
        check(read(os.path.join(refmod, "c.txt")) == b"new file\n", "the reference reads the added file")
        r = ref.run(["log", "a.txt"], refmod, home)
        check(r.ok and "from cvs.exe" in r.out and re.search(r"^revision 1\.2$", r.out, re.M),
              "the reference log shows revision 1.2 with its message", r)
        ref_log = r.out

        # update: a change made by the reference client arrives.
        with open(os.path.join(refmod, "sub", "b.txt"), "a") as f:
            f.write("from linux\n")
        r = ref.run(["commit", "-m", "from the reference", "sub/b.txt"], refmod, home)
        check(r.ok, "reference commit", r)
        r = cvs.run(["update"], mod)
        check(r.ok and "sub/b.txt" in r.out.replace("\\", "/"), "cvs.exe update names the changed file", r)
        check(read(os.path.join(mod, "sub", "b.txt")) == b"beta\r\nfrom linux\r\n", "cvs.exe update brings the change")
        r = ref.run(["-n", "update"], mod, home)
        check(r.ok and r.out.strip() == "", "the reference finds cvs.exe's working copy up to date", r)

        # log: the same revisions and messages as the reference prints.
        r = cvs.run(["log", "a.txt"], mod)
        check(r.ok, "cvs.exe log", r)
        check(log_summary(r.out) == log_summary(ref_log), "cvs.exe log matches the reference's",
              "\n".join(log_summary(r.out)) + "\n--- reference ---\n" + "\n".join(log_summary(ref_log)))

        # logout: the entry leaves the password file the reference reads.
        r = cvs.run(["-d", root, "logout"], work)
        check(r.ok, "cvs.exe logout", r)
        r = ref.run(["-d", root, "ls"], work, home)
        check(not r.ok, "after logout the reference has no password", r)

        # The provider's engine with an empty CVSEXEPATH and no CVS installation: it runs
        # through the cvs.exe beside it.
        provider = os.path.join(work, "provider")
        os.makedirs(provider)
        for f in (a.host, a.dll, a.cvs):
            shutil.copy(f, provider)
        target = os.path.join(work, "hostwc")
        os.makedirs(target)
        e = _base_env()
        r = _run([WINE, os.path.join(provider, os.path.basename(a.host)), winpath(target), root, password,
                  "shipmod"], work, e, timeout=180)
        check("installed-cvs: no" in r.out, "the Wine prefix has no CVS installation", r)
        check(r.ok and os.path.exists(os.path.join(target, "shipmod", "c.txt")),
              "the provider's engine runs with only the cvs.exe beside it", r)

    if os.path.exists(passfile_path):
        os.remove(passfile_path)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
