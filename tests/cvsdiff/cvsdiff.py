#!/usr/bin/env python3
"""Differential tests of cvs2ntlib.dll against Debian's cvs on a real server.

  cvsdiff.py --host cvshost.exe --rsh cvsrsh.exe --dll cvs2ntlib.dll --work DIR
             [--self-check] [--only NAME,...]

Each "diff" scenario runs the same command lines with the reference client and
with the library (through cvshost.exe under Wine), each on its own copy of the
same module, and compares exit statuses, standard output, the repository's RCS
files (without dates) and the working copies (Entries without times, file
contents modulo CR LF). "lib" scenarios cover what the reference client cannot
do (server-side extensions, aborts, hostile roots) with direct checks.
--self-check puts the reference client on both sides, to validate the harness.
"""
import argparse
import os
import re
import shutil
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "pserver"))

import harness  # noqa: E402
from harness import Side, normalise  # noqa: E402
from pserver import Fixture, USERS  # noqa: E402

SCENARIOS = []


def scenario(kind="diff", seed="basic", unixlf=False):
    def register(fn):
        SCENARIOS.append({"name": fn.__name__.replace("_", "-"), "fn": fn, "kind": kind,
                          "seed": seed, "unixlf": unixlf})
        return fn
    return register


# -- seeding (always by the reference client, so both sides start equal) ------

class Seeder:
    """Builds each kind of start module once, then copies its RCS files."""

    def __init__(self, fx, ref, work):
        self.fx, self.ref, self.work = fx, ref, work
        self.made = set()

    def seed(self, kind, module):
        template = "_seed_" + kind
        if template not in self.made:
            getattr(self, kind)(template)
            self.made.add(template)
        dst = os.path.join(self.fx.repo, module)
        shutil.copytree(os.path.join(self.fx.repo, template), dst)
        st = os.stat(self.fx.repo)
        for dirpath, dirnames, filenames in os.walk(dst):
            for n in [dirpath] + [os.path.join(dirpath, f) for f in filenames]:
                os.chown(n, st.st_uid, st.st_gid)

    def login(self, user):
        home = os.path.join(self.work, "seed-home-" + user)
        os.makedirs(home, exist_ok=True)
        r = self.ref.login(self.fx.pserver_root(user), USERS[user], home, home)
        if r.rc != 0:
            raise RuntimeError("reference login failed: %s" % r.out)
        return home

    def run(self, args, cwd, user="alice"):
        home = os.path.join(self.work, "seed-home-" + user)
        r = self.ref.run(args, cwd, home, env={"CVSROOT": self.fx.pserver_root(user)})
        if r.rc != 0:
            raise RuntimeError("seeding: cvs %s failed: %s" % (" ".join(args), r.err))
        return r

    def basic(self, module):
        src = os.path.join(self.work, "seed", module)
        shutil.rmtree(src, ignore_errors=True)
        files = {"a.txt": "line1\nline2\nline3\n", "b.txt": "b1\nb2\n",
                 "sub/c.txt": "c1\n$Id$\n", "sub/deep/d.txt": "d\n"}
        for rel, text in files.items():
            p = os.path.join(src, rel)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "w") as f:
                f.write(text)
        self.run(["import", "-m", "initial import", module, "vendor", "start"], src)
        co = os.path.join(self.work, "seed-co")
        shutil.rmtree(co, ignore_errors=True)
        os.makedirs(co)
        self.run(["-q", "checkout", module], co)
        wc = os.path.join(co, module)
        with open(os.path.join(wc, "bin.dat"), "wb") as f:
            f.write(b"\x00\x01binary\r\nbytes\n\xff")
        self.run(["add", "-kb", "bin.dat"], wc)
        self.run(["commit", "-m", "binary file"], wc)
        self.run(["tag", "REL_1"], wc)
        with open(os.path.join(wc, "a.txt"), "w") as f:
            f.write("line1\nline2 on trunk\nline3\n")
        self.run(["commit", "-m", "trunk change"], wc)
        self.run(["tag", "-b", "BR1"], wc)
        self.run(["update", "-r", "BR1"], wc)
        with open(os.path.join(wc, "b.txt"), "w") as f:
            f.write("b1\nb2 on branch\n")
        self.run(["commit", "-m", "branch change"], wc)

    def many(self, module, count=400, size=16000):
        src = os.path.join(self.work, "seed", module)
        shutil.rmtree(src, ignore_errors=True)
        os.makedirs(src)
        for i in range(count):
            with open(os.path.join(src, "f%04d.txt" % i), "w") as f:
                line = "file %d line\n" % i
                f.write(line * (size // len(line)))
        self.run(["-Q", "import", "-m", "many files", module, "vendor", "start"], src)


# -- helpers for scenarios -----------------------------------------------------

def checkout(s, *extra):
    return s.cvs("-d", s.root, "checkout", *extra, s.module, cwd=".")


def checked_out(s):
    """A library-only scenario's start: without the working copy the rest says nothing."""
    r = checkout(s)
    s.check(r.ok, "checkout failed: %r" % r)


def other_commit(s, rel, text, user="bob"):
    """Someone else changes a file on the server: the reference client as `user`."""
    home = os.path.join(s.dir, "other-home")
    os.makedirs(home, exist_ok=True)
    shutil.copy(os.path.join(WORK, "seed-home-%s" % user, ".cvspass"), home)
    other = os.path.join(s.dir, "other")
    ref = harness.ReferenceClient(s.fixture)
    env = {"CVSROOT": s.fixture.pserver_root(user)}
    if not os.path.isdir(os.path.join(other, s.module)):
        os.makedirs(other, exist_ok=True)
        ref.run(["-q", "checkout", s.module], other, home, env=env)
    p = os.path.join(other, s.module, rel)
    with open(p, "w") as f:
        f.write(text)
    r = ref.run(["commit", "-m", "change by " + user, rel], os.path.join(other, s.module), home, env=env)
    s.check(r.ok, "other user's commit failed: %r" % r)


def other_cvs(s, *args, user="bob"):
    """A command of another user in their own checkout of the side's module."""
    home = os.path.join(s.dir, "other-home")
    os.makedirs(home, exist_ok=True)
    shutil.copy(os.path.join(WORK, "seed-home-%s" % user, ".cvspass"), home)
    other = os.path.join(s.dir, "other")
    ref = harness.ReferenceClient(s.fixture)
    env = {"CVSROOT": s.fixture.pserver_root(user)}
    if not os.path.isdir(os.path.join(other, s.module)):
        os.makedirs(other, exist_ok=True)
        ref.run(["-q", "checkout", s.module], other, home, env=env)
    return ref.run(list(args), os.path.join(other, s.module), home, env=env)


# == issue 4: reading commands ==================================================

@scenario()
def checkout_plain(s):
    checkout(s)
    s.cvs("-d", s.root, "co", "-r", "BR1", "-d", "onbranch", s.module, cwd=".")
    s.cvs("-q", "-d", s.root, "co", "-r", "REL_1", "-d", "released", s.module, cwd=".")


@scenario()
def checkout_compressed(s):
    s.cvs("-z6", "-d", s.root, "checkout", s.module, cwd=".")
    s.cvs("-z9", "update", "-d")
    s.cvs("-Q", "-z3", "update")


@scenario()
def update_variants(s):
    checkout(s)
    other_commit(s, "a.txt", "line1\nline2 on trunk\nline3 by bob\n")
    s.write("b.txt", "b1 local\nb2\n")
    s.cvs("update")
    s.cvs("update", "-r", "REL_1", "a.txt")
    s.cvs("update", "-p", "a.txt")
    s.cvs("update", "-p", "-r", "1.1", "a.txt")
    s.cvs("update", "-A", "a.txt")
    s.cvs("update", "-C", "b.txt")
    s.cvs("update", "-kk", "sub/c.txt")
    s.cvs("update", "-A", "sub/c.txt")
    s.cvs("update", "-l")
    s.cvs("update", "-l", "-d")
    s.cvs("update", "-R", "-d")
    s.cvs("update", "-R", "-d", "-P")
    s.cvs("update", "-D", "2001-01-01", "b.txt")
    s.cvs("update", "-A", "b.txt")
    s.cvs("update", "-r", "BR1", "b.txt")
    s.cvs("update", "-A", "-P")


@scenario()
def update_merges(s):
    checkout(s)
    s.cvs("update", "-j", "BR1", "b.txt")
    s.cvs("update", "-C", "b.txt")
    s.cvs("update", "-j", "REL_1", "-j", "BR1")
    s.cvs("update", "-C")
    other_commit(s, "a.txt", "line1 by bob\nline2 on trunk\nline3\n")
    s.write("a.txt", "line1 by alice\nline2 on trunk\nline3\n")
    s.cvs("update", "a.txt")
    other_commit(s, "sub/c.txt", "c1\n$Id$\nc3 by bob\n")
    s.write("sub/c.txt", "c0 by alice\nc1\n$Id$\n")
    s.cvs("update", "sub")
    # a file still holding conflict markers must not go in
    r = s.cvs("commit", "-m", "with conflict", "a.txt")
    s.check(not r.ok, "commit of a file with unresolved conflicts succeeded")


@scenario()
def update_server_changes(s):
    checkout(s)
    # someone else adds a file and a folder, removes files, changes the binary
    other_cvs(s, "-Q", "update")
    other = os.path.join(s.dir, "other", s.module)
    os.makedirs(os.path.join(other, "fresh"))
    for rel, data in (("new.txt", b"new by bob\n"), ("fresh/f.txt", b"fresh\n"),
                      ("bin.dat", b"\x00\x02other\r\nbinary\n")):
        with open(os.path.join(other, rel), "wb") as f:
            f.write(data)
    other_cvs(s, "add", "new.txt", "fresh")
    other_cvs(s, "add", "fresh/f.txt")
    other_cvs(s, "remove", "-f", "b.txt", "sub/deep/d.txt")
    r = other_cvs(s, "commit", "-m", "server-side changes")
    s.check(r.ok, "the other user's commit failed: %r" % r)
    # meanwhile, here: a file lost locally, a local change to a file removed there
    os.remove(os.path.join(s.wc, "a.txt"))
    s.write("sub/deep/d.txt", "d changed here\n")
    s.write("bin.dat", "\x00local\r\nchange", binary=True)  # cannot be merged: kept aside
    s.cvs("update")
    s.cvs("update", "-d", "-P")
    s.cvs("-n", "-q", "update")


@scenario()
def listing(s):
    checkout(s)
    s.cvs("ls", "-e")
    s.cvs("ls", "-e", "-R")
    s.cvs("ls", "-l")
    s.cvs("ls", "-R", "sub")
    # Outside a working copy the reference client only lists with rls.
    outside = "ls" if s.is_library else "rls"
    s.cvs("-d", s.root, outside, "-e", s.module, cwd=".")
    s.cvs("-d", s.root, outside, "-e", "-R", s.module, cwd=".")
    s.cvs("-d", s.root, outside, "-e", s.module + "/nothing-here", cwd=".")


@scenario()
def log_and_diff(s):
    checkout(s)
    s.cvs("log", "-h")
    s.cvs("log", "a.txt")
    s.cvs("log")
    s.cvs("log", "-h", "sub/c.txt", "bin.dat")
    s.write("a.txt", "line1\nline2 changed here\nline3\nline4\n")
    s.cvs("diff", "a.txt")
    s.cvs("diff", "b.txt")
    s.cvs("diff")
    s.cvs("diff", "no-such-file.txt")


@scenario(seed=None)
def login_logout(s):
    pw = USERS["alice"]
    home = s.home
    # no password yet: the failure must point the user at "cvs login"
    os.makedirs(s.path("wc"), exist_ok=True)
    r = s.cvs("-d", s.root, "checkout", "CVSROOT", cwd="wc", compare_out=False)
    s.check(not r.ok and "cvs login" in r.err[1:], "no 'cvs login' hint without a password: %r" % r)
    r = login(s, "wrong-password")
    s.check(not r.ok, "login with a wrong password succeeded")
    s.check(not os.path.exists(os.path.join(home, ".cvspass")) or USERS["alice"] not in
            open(os.path.join(home, ".cvspass")).read(), ".cvspass holds a clear password")
    if s.is_library:
        # Any refused password, not only an empty one, must point at "cvs login":
        # that is how the provider knows to offer its login dialog.
        r = s.cvs("-d", s.root, "checkout", "CVSROOT", cwd="wc", env={"CVS_GETPASS": "wrong-password"})
        s.check(not r.ok and "cvs login" in r.err[1:], "no 'cvs login' hint for a refused password: %r" % r)
        s.steps.pop()  # the reference client has no such step
    r = login(s, pw)
    s.check(r.ok, "login with the right password failed: %r" % r)
    r = s.cvs("-d", s.root, "-q", "checkout", "CVSROOT", cwd="wc")
    s.check(r.ok, "checkout after login failed: %r" % r)
    s.snapshot_cvspass = read_text(os.path.join(home, ".cvspass"))
    s.cvs("-d", s.root, "logout", cwd=".")
    s.snapshot_after_logout = read_text(os.path.join(home, ".cvspass"))


def login(s, password):
    if s.is_library:
        return s.cvs("-d", s.root, "login", cwd=".", env={"CVS_GETPASS": password}, compare_out=False)
    r = s.client.login(s.root, password, s.dir, s.home)
    s.steps.append((["login"], r, False))
    return r


def read_text(p):
    try:
        with open(p, encoding="latin-1") as f:
            return f.read().replace("\r\n", "\n")
    except OSError:
        return None


@scenario()
def ext_method(s):
    root = s.fixture.ext_root("alice")
    log = s.path("rsh.log")
    env = {"CVS_RSH": "@rsh", "PENDRA_RSH_LOG": log}
    s.cvs("-d", root, "checkout", s.module, cwd=".", env=env)
    s.write("a.txt", "line1\nline2 over ext\nline3\n")
    s.cvs("commit", "-m", "over ext", "a.txt", env=env)
    s.cvs("update", "-r", "BR1", env=env)
    if s.is_library:
        calls = [l.split("|") for l in read_text(log).splitlines()] if read_text(log) else []
        s.check(calls, "the rsh helper was never started")
        for argv in calls:
            words = [w for w in argv if w != "--"]
            s.check("127.0.0.1" in words and "-l" in words and "alice" in words,
                    "rsh arguments lack host or user: %r" % argv)
            s.check(words[-1] in ("server", "cvs server"), "rsh arguments do not end in the server command: %r" % argv)


@scenario(kind="lib")
def local_method(s):
    # For :local: the library starts the program it was given with "server". The
    # rsh helper serves as that program: it joins the loopback `cvs server`.
    root = ":local:" + s.fixture.repo
    r = s.cvs("-d", root, "checkout", s.module, cwd=".", program="@rsh")
    s.check(r.ok, "checkout over :local: failed: %r" % r)
    s.check(os.path.exists(os.path.join(s.wc, "sub", "deep", "d.txt")) and s.read("a.txt") ==
            "line1\nline2 on trunk\nline3\n", "the :local: checkout is incomplete")
    s.check((read_text(os.path.join(s.wc, "CVS", "Root")) or "").strip() == root, "CVS/Root is not the :local: root")
    r = s.cvs("update", "-r", "BR1", program="@rsh")
    s.check(r.ok and s.read("b.txt") == "b1\nb2 on branch\n", "update over :local: failed: %r" % r)


@scenario()
def global_options(s):
    checkout(s)
    s.write("a.txt", "line1 modified\nline2 on trunk\nline3\n")
    s.cvs("-q", "update")
    s.cvs("-Q", "update")
    s.cvs("-t", "update", compare_out=False)
    s.cvs("-t", "-z3", "update", "-A")
    s.cvs("-n", "-q", "update")


# == issue 4: library-only checks ================================================

@scenario(kind="lib", seed="many")
def abort_mid_checkout(s):
    r = s.cvs("-d", s.root, "checkout", s.module, cwd=".", abort_on_text="U ", timeout=90)
    s.check(r.rc not in (0, "timeout"), "abort did not end the checkout with a failure: rc=%s" % r.rc)
    expected = {("f%04d.txt" % i): (("file %d line\n" % i) * (16000 // len("file %d line\n" % i)))
                for i in range(400)}
    present = [n for n in os.listdir(s.wc)] if os.path.isdir(s.wc) else []
    s.check(len([n for n in present if n != "CVS"]) < 400, "the abort came after the whole checkout")
    for name in present:
        if name == "CVS":
            continue
        s.check(name in expected, "unexpected file after abort: %s" % name)
        if name in expected:
            s.check(s.read(name) == expected[name], "partial content in %s after abort" % name)
    # What is there must be usable: an update completes it.
    if os.path.isdir(os.path.join(s.wc, "CVS")):
        r = s.cvs("update", "-d")
    else:
        r = s.cvs("-d", s.root, "checkout", s.module, cwd=".")
    s.check(r.ok, "the working copy could not be completed after the abort: %r" % r)
    for name, text in expected.items():
        if not s.check(os.path.exists(os.path.join(s.wc, name)) and s.read(name) == text,
                       "%s wrong after completing" % name):
            break


@scenario(kind="lib", unixlf=True)
def cross_acceptance(s):
    ref = harness.ReferenceClient(s.fixture)
    env_lf = {"CVSUSEUNIXLF": "1"}
    # a working copy made by the library, used by the reference client
    r = s.cvs("-d", s.root, "checkout", s.module, cwd=".", env=env_lf)
    s.check(r.ok, "library checkout failed: %r" % r)
    r = ref.run(["-n", "-q", "update"], s.wc, s.home)
    s.check(r.ok and r.out.strip() == "", "reference client sees changes in the library's checkout: %r" % r)
    r = ref.run(["status"], s.wc, s.home)
    s.check(r.ok and "Status: Up-to-date" in r.out and "Locally" not in r.out and "Needs" not in r.out,
            "reference status of the library's checkout: %r" % r)
    s.write("a.txt", "line1\nline2 via reference\nline3\n")
    r = ref.run(["commit", "-m", "reference commit in library checkout"], s.wc, s.home)
    s.check(r.ok, "reference commit in the library's checkout failed: %r" % r)
    # a working copy made by the reference client, used by the library
    refwc = s.path("refwc")
    os.makedirs(refwc)
    ref.run(["-d", s.root, "-q", "checkout", s.module], refwc, s.home)
    top = os.path.join(refwc, s.module)
    r = s.client.run(["-n", "-q", "update"], top, s.home, env=env_lf)
    s.check(r.ok and r.out.replace("\r", "").strip() == "",
            "library sees changes in the reference checkout: %r" % r)
    with open(os.path.join(top, "b.txt"), "w") as f:
        f.write("b1\nb2 via library\n")
    r = s.client.run(["commit", "-m", "library commit in reference checkout", "b.txt"], top, s.home, env=env_lf)
    s.check(r.ok, "library commit in the reference checkout failed: %r" % r)
    r = ref.run(["-n", "-q", "update"], top, s.home)
    s.check(r.ok and r.out.strip() == "", "reference client unhappy after the library's commit: %r" % r)


@scenario(kind="lib", seed=None)
def bad_roots(s):
    os.makedirs(s.path("wc"), exist_ok=True)
    closed = harness_free_port()
    cases = [
        ("refused connection", ":pserver:alice@127.0.0.1:%d%s" % (closed, s.fixture.repo), "Error connecting"),
        ("unknown method", ":bogus:alice@127.0.0.1:%s" % s.fixture.repo, None),
        ("no path", ":pserver:alice@127.0.0.1:", None),
        ("user begins with a dash", ":ext:-oProxyCommand=x@127.0.0.1:%s" % s.fixture.repo, None),
        ("host begins with a dash", ":ext:alice@-oProxyCommand=x:%s" % s.fixture.repo, None),
        ("path begins with a dash", ":ext:alice@127.0.0.1:-oProxyCommand=x", None),
    ]
    log = s.path("rsh.log")
    for label, root, words in cases:
        r = s.cvs("-d", root, "checkout", "CVSROOT", cwd="wc", env={"CVS_RSH": "@rsh", "PENDRA_RSH_LOG": log},
                  timeout=60)
        s.check(r.rc not in (0, "timeout"), "%s: rc=%s" % (label, r.rc))
        s.check(r.err.strip() != "", "%s: no error text" % label)
        if words:
            s.check(words in r.err, "%s: %r not in %r" % (label, words, r.err))
    s.check(not os.path.exists(log), "a root beginning with '-' reached the rsh program: %r" % read_text(log))
    # CVSROOT only in the process environment: the library must not read it there.
    r = s.client.run(["checkout", "CVSROOT"], s.path("wc"), s.home, hide=("CVSROOT",),
                     env={"PENDRA_IGNORED": "1"}, process_env={"CVSROOT": s.root})
    s.check(r.rc not in (0, "timeout") and "No CVSROOT specified" in r.err,
            "the library read CVSROOT from the process environment, or failed otherwise: %r" % r)
    # CVS_CLIENT_LOG is set by the provider for every command and must not be honoured.
    logbase = s.path("clientlog")
    r = s.cvs("-d", s.root, "-q", "checkout", "CVSROOT", cwd="wc", env={"CVS_CLIENT_LOG": harness.winpath(logbase)})
    s.check(r.ok, "checkout with CVS_CLIENT_LOG set failed: %r" % r)
    s.check(not any(n.startswith("clientlog") for n in os.listdir(s.dir)), "CVS_CLIENT_LOG was honoured")


def harness_free_port():
    import socket
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


# == issue 5: writing commands ===================================================

@scenario()
def commit_files(s):
    checkout(s)
    s.write("a.txt", "line1\nline2 on trunk\nline3\nline4 committed\n")
    s.cvs("commit", "-m", "change a", "a.txt")
    s.cvs("commit", "-f", "-m", "forced", "b.txt")
    s.write("sub/c.txt", "c1 changed\n$Id$\n")
    s.write("sub/deep/d.txt", "d changed\n")
    s.cvs("commit", "-m", "in sub", "c.txt", cwd=s.module + "/sub")
    s.cvs("edit", "sub/deep/d.txt")
    s.cvs("commit", "-c", "-m", "checked edit", "d.txt", cwd=s.module + "/sub/deep")
    s.write("b.txt", "b1\nb2 unedited\n")
    s.cvs("commit", "-c", "-m", "not edited", "b.txt")


@scenario()
def commit_conflict(s):
    checkout(s)
    other_commit(s, "a.txt", "line1\nline2 by bob\nline3\n")
    s.write("a.txt", "line1\nline2 by alice\nline3\n")
    r = s.cvs("commit", "-m", "too late", "a.txt")
    s.check(not r.ok, "commit over a newer revision succeeded")
    s.check("Up-to-date check failed" in r.err, "the failure does not say 'Up-to-date check failed': %r" % r.err)
    s.check(s.read("a.txt") == "line1\nline2 by alice\nline3\n", "local change lost by a failed commit")
    # a group with one stale file: nothing of the group may go in
    s.write("b.txt", "b1\nb2 by alice\n")
    r = s.cvs("commit", "-m", "group", "a.txt", "b.txt")
    s.check(not r.ok, "commit of a group with a stale file succeeded")
    s.check(s.read("b.txt") == "b1\nb2 by alice\n", "local change of b.txt lost by a failed group commit")
    s.cvs("update", "a.txt")


@scenario()
def add_and_remove(s):
    checkout(s)
    s.write("new.txt", "new file\n")
    s.cvs("add", "-m", "a description", "new.txt")
    s.write("img.bin", "\x00\x89PNG\r\n\x1a\n", binary=True)
    s.cvs("add", "-kb", "img.bin")
    os.makedirs(os.path.join(s.wc, "newdir"))
    s.cvs("add", "newdir")
    s.write("newdir/n.txt", "n\n")
    s.cvs("add", "n.txt", cwd=s.module + "/newdir")
    s.cvs("remove", "-f", "b.txt")
    s.cvs("commit", "-m", "adds and removes")
    if not s.is_library:
        # The reference client keeps an add's description only with a local
        # repository; over a server it is lost. The library keeps it (CVS/<name>,t)
        # and gives it to the new file after the commit, as admin -t- does here.
        harness.ReferenceClient(s.fixture).run(["admin", "-t-a description", "new.txt"], s.wc, s.home)
    s.cvs("update")


@scenario()
def edit_and_editors(s):
    checkout(s)
    other_cvs(s, "edit", "a.txt")
    s.cvs("edit", "a.txt")
    r = s.cvs("editors", "a.txt")
    s.check("alice" in r.out and "bob" in r.out, "editors does not list both users: %r" % r)
    # exclusive edit: the library's -x, the reference client's -c
    # (what a refusal prints is each client's own)
    s.cvs("edit", "-x" if s.is_library else "-c", "a.txt", compare_out=False)
    s.cvs("edit", "-x" if s.is_library else "-c", "b.txt", compare_out=False)
    # A file that only the other user edits: refused, and nothing of an edit may
    # be left behind (Base copy, Baserev, Notify, write permission).
    other_cvs(s, "edit", "sub/c.txt")
    r = s.cvs("edit", "-x" if s.is_library else "-c", "c.txt", cwd=s.module + "/sub", compare_out=False)
    s.check(not r.ok, "an exclusive edit of a file that bob edits was not refused: %r" % r)
    s.cvs("unedit", "a.txt")
    s.cvs("editors")


@scenario()
def unedit_question(s):
    checkout(s)
    s.cvs("edit", "b.txt")
    s.write("b.txt", "b1\nb2 edited\n")
    lookups = s.path("lookups.log")
    kw = {"env_log": lookups} if s.is_library else {}
    s.cvs("unedit", "b.txt", yesno="no", compare_out=False, **kw)
    if s.is_library:
        s.check("CVSLIB_YESNO" in (read_text(lookups) or "").split(),
                "the unedit question was not asked through the CVSLIB_YESNO lookup")
    s.check(s.read("b.txt") == "b1\nb2 edited\n", "answer 'no' still reverted the file")
    s.cvs("editors", "b.txt")
    s.cvs("unedit", "b.txt", yesno="yes", compare_out=False)
    s.check(s.read("b.txt") == "b1\nb2\n", "answer 'yes' did not revert the file")
    s.cvs("editors", "b.txt")


@scenario()
def watches(s):
    checkout(s)
    s.cvs("watch", "add", "a.txt", "b.txt")
    s.cvs("watchers")
    s.cvs("watch", "remove", "a.txt")
    s.cvs("watchers")
    s.cvs("watch", "remove", "b.txt")
    s.cvs("watchers")


@scenario()
def admin_message(s):
    checkout(s)
    for rev_text in ("1.1:a better message", "1.2:second: with colon"):
        r = s.cvs("admin", "-m", rev_text, "a.txt")
        s.check(r.ok, "admin -m %s failed: %r" % (rev_text, r))
    r = s.cvs("log", "a.txt")
    s.check("a better message" in r.out and "second: with colon" in r.out, "log does not show the new messages")


# == issue 5: library-only checks =================================================

@scenario(kind="lib", seed=None)
def import_into_working_copy(s):
    files = {"main.c": "int main(void) { return 0; }\n", "src/util.c": "/* util */\n", "readme.txt": "read me\n"}

    def make_project(folder):
        os.makedirs(os.path.join(folder, "src"))
        for rel, text in files.items():
            with open(os.path.join(folder, rel), "w") as f:
                f.write(text)

    def stored(module):
        repo = os.path.join(s.fixture.repo, module)
        return sorted(os.path.relpath(os.path.join(d, n), repo) for d, _, ns in os.walk(repo) for n in ns)

    # "-I *" is one argument: option -I with the pattern " *", which cvs splits at blanks
    # into "*": every name is ignored and the import makes an empty module. The files of
    # the folder come in afterwards through add and commit.
    ref_module = s.module + "_reference"
    ref_folder = s.path("project_reference")
    make_project(ref_folder)
    r = harness.ReferenceClient(s.fixture).run(["-d", s.root, "import", "-I *", "-m", "imported", "--",
                                                ref_module, "Pendra_Vendor", "start"], ref_folder, s.home)
    s.check(r.ok, "reference import failed: %r" % r)
    for vendor in ("Pendra_Vendor", ""):
        module = s.module + ("_empty_vendor" if not vendor else "")
        folder = s.path("project" + ("_empty_vendor" if not vendor else ""))
        make_project(folder)
        r = s.client.run(["-d", s.root, "import", "-C", "-I *", "-m", "imported", "--", module, vendor],
                         folder, s.home)
        s.check(r.ok, "import -C with vendor tag %r failed: %r" % (vendor, r))
        repo = os.path.join(s.fixture.repo, module)
        s.check(os.path.isdir(repo), "import did not make the module %s" % module)
        s.check(stored(module) == stored(ref_module),
                "import stored %r where the reference client stores %r" % (stored(module), stored(ref_module)))
        s.check(os.path.isdir(os.path.join(folder, "CVS")), "import -C did not make a working copy")
        s.check((read_text(os.path.join(folder, "CVS", "Repository")) or "").strip() == module,
                "the working copy's Repository is not the module")
        r = harness.ReferenceClient(s.fixture).run(["-n", "-q", "update"], folder, s.home)
        s.check(r.ok, "reference client does not accept the imported working copy: %r" % r)
        with open(os.path.join(folder, "added.c"), "w") as f:
            f.write("/* added after import */\n")
        r = s.client.run(["add", "added.c"], folder, s.home)
        s.check(r.ok, "add after import failed: %r" % r)
        r = s.client.run(["commit", "-m", "first change", "added.c"], folder, s.home)
        s.check(r.ok, "commit after import failed: %r" % r)
        s.check(os.path.exists(os.path.join(repo, "added.c,v")), "the added file is not in the repository")
        s.check(open(os.path.join(folder, "main.c")).read() == files["main.c"], "import changed a local file")


@scenario(kind="lib")
def rename_then_commit(s):
    checked_out(s)
    r = s.cvs("rename", "a.txt", "z.txt")
    s.check(r.ok, "rename failed: %r" % r)
    r = s.cvs("commit", "-m", "renamed")
    s.check(r.ok, "commit of the rename failed: %r" % r)
    repo = os.path.join(s.fixture.repo, s.module)
    s.check(os.path.exists(os.path.join(repo, "z.txt,v")), "z.txt is not in the repository")
    old = os.path.join(repo, "Attic", "a.txt,v")
    s.check(os.path.exists(old) and harness.rcs_summary(old)["revisions"][harness.rcs_summary(old)["head"][0]]["state"] == ["dead"],
            "a.txt is not removed in the repository")
    s.check(not os.path.exists(os.path.join(s.wc, "a.txt")) and s.read("z.txt") == "line1\nline2 on trunk\nline3\n",
            "the working copy does not show the rename")
    r = harness.ReferenceClient(s.fixture).run(["-d", s.root, "-q", "checkout", "-d", "check", s.module], s.dir, s.home)
    s.check(r.ok and os.path.exists(s.path("check/z.txt")) and not os.path.exists(s.path("check/a.txt")),
            "a fresh checkout does not show the rename")


@scenario(kind="lib")
def add_unicode_kind(s):
    checked_out(s)
    data = "\ufeffwide text\r\n".encode("utf-16-le")
    with open(os.path.join(s.wc, "wide.txt"), "wb") as f:
        f.write(data)
    r = s.cvs("add", "-ku", "wide.txt")
    s.check(r.ok, "add -ku failed: %r" % r)
    s.check(r.out.strip() != "", "add -ku gives no note on standard output that it stores the file as binary")
    r = s.cvs("commit", "-m", "unicode file", "wide.txt")
    s.check(r.ok, "commit of the -ku file failed: %r" % r)
    rcs = harness.rcs_summary(os.path.join(s.fixture.repo, s.module, "wide.txt,v"))
    head = rcs["revisions"][rcs["head"][0]]
    s.check(head["text"] == data, "the -ku file was not stored losslessly")
    ref = s.path("refco")
    os.makedirs(ref)
    harness.ReferenceClient(s.fixture).run(["-d", s.root, "-q", "checkout", s.module], ref, s.home)
    with open(os.path.join(ref, s.module, "wide.txt"), "rb") as f:
        s.check(f.read() == data, "the -ku file does not come back byte for byte")


@scenario(kind="lib")
def add_on_branch(s):
    checked_out(s)
    s.write("onbranch.txt", "only on the branch\n")
    r = s.cvs("add", "-m", "branch file", "-r", "BR1", "onbranch.txt")
    s.check(r.ok, "add -r BR1 failed: %r" % r)
    r = s.cvs("commit", "-m", "added on branch", "onbranch.txt")
    s.check(r.ok, "commit of a file added on a branch failed: %r" % r)
    refco = s.path("refco")
    os.makedirs(refco)
    ref = harness.ReferenceClient(s.fixture)
    ref.run(["-d", s.root, "-q", "checkout", "-r", "BR1", "-d", "br", s.module], refco, s.home)
    ref.run(["-d", s.root, "-q", "checkout", "-d", "trunk", s.module], refco, s.home)
    s.check(os.path.exists(os.path.join(refco, "br", "onbranch.txt")), "the file is not on the branch")
    s.check(not os.path.exists(os.path.join(refco, "trunk", "onbranch.txt")), "the file leaked onto the trunk")


@scenario(kind="lib")
def ls_extensions(s):
    checked_out(s)
    # The connection test: ls -e -l of a module (a combination the reference client refuses).
    r = s.cvs("-d", s.root, "ls", "-e", "-l", s.module, cwd=".")
    s.check(r.ok, "ls -e -l of an existing module failed: %r" % r)
    r = s.cvs("-d", s.root, "ls", "-e", "-l", s.module + "_missing", cwd=".")
    s.check(not r.ok, "ls -e -l of a missing module succeeded")
    # The directory check before an update: ls -q with the repository path.
    r = s.cvs("ls", "-q", s.module)
    s.check(r.ok, "ls -q failed: %r" % r)


# == multi-command sequences: the table lives in sequences.py ===================

import sequences  # noqa: E402
sequences.register(scenario, sys.modules[__name__])


# == driver ======================================================================

WORK = None
PASSWORD_TEXTS = []


def error_lines(err, side):
    """Standard error's lines, normalised as outputs are, with the program's own name as "cvs"
    and "cvs [update aborted]:" read as "cvs update:" (whether a client stops at the first
    error or goes on says nothing about the reason).

    Sorted: the reference client names each folder as it walks the working copy, before
    the server answers, and the library may name them later; the order says nothing
    about why a command failed."""
    lines = []
    for line in normalise(err, side).splitlines():
        line = re.sub(r"^\S*cvs(\.exe)?(?= |:)", "cvs", line.rstrip())
        line = re.sub(r"^cvs \[(\S+) aborted\]:", r"cvs \1:", line)
        if line:
            lines.append(line)
    return sorted(lines)


def compare_sides(sc, ref, lib, fx):
    problems = ref.problems + lib.problems
    if len(ref.steps) != len(lib.steps):
        problems.append("step counts differ: ref %d, lib %d" % (len(ref.steps), len(lib.steps)))
    for (args, rr, cmp_out), (_, lr, _) in zip(ref.steps, lib.steps):
        cmd = "cvs " + " ".join(a.replace(ref.module, "MODULE") for a in args)
        if lr.rc == "timeout":
            problems.append("%s: library side hung (killed)" % cmd)
            continue
        if (rr.rc == 0) != (lr.rc == 0):
            problems.append("%s: exit status ref %s, lib %s\n      ref err: %s\n      lib err: %s"
                            % (cmd, rr.rc, lr.rc, rr.err.strip()[-300:], lr.err.strip()[-300:]))
        if rr.rc != 0 and lr.rc != 0 and rr.err.strip() and not lr.err.strip():
            problems.append("%s: fails without an error text (the reference says %r)" % (cmd, rr.err.strip()[-200:]))
        elif cmp_out and rr.rc != 0 and lr.rc != 0 and error_lines(rr.err, ref) != error_lines(lr.err, lib):
            # Both failing proves little: a commit refused because the client said
            # "+=" instead of "+modified" fails as surely as the right refusal. (Steps
            # whose output is not compared differ by design, such as -x against -c.)
            problems.append("%s: fails for another reason\n      ref err: %r\n      lib err: %r"
                            % (cmd, error_lines(rr.err, ref), error_lines(lr.err, lib)))
        # Where the reference is silent on standard error, so must the library be:
        # a warning or error text there means something went differently.
        if rr.err.strip() == "" and lr.err.strip() != "":
            problems.append("%s: standard error differs (the reference prints nothing)\n      lib err: %r"
                            % (cmd, lr.err.strip()[-300:]))
        if cmp_out:
            ro, lo = normalise(rr.out, ref), normalise(lr.out, lib)
            if ro != lo:
                problems.append("%s: standard output differs\n      ref: %r\n      lib: %r" % (cmd, ro[:700], lo[:700]))
    if sc["seed"]:
        problems += harness.diff_views(harness.repository_state(fx.repo, ref.module),
                                       harness.repository_state(fx.repo, lib.module), "repository")
    def names(side):
        return {n.replace(side.module, "MODULE") for n in os.listdir(side.dir)
                if n not in ("home", "other", "other-home") and not n.endswith(".log")}
    for name in sorted(names(ref) | names(lib)):
        rtop, ltop = ref.path(name.replace("MODULE", ref.module)), lib.path(name.replace("MODULE", lib.module))
        if not (os.path.isdir(rtop) or os.path.isdir(ltop)):
            continue
        label = "working copy " + name
        if not (os.path.isdir(rtop) and os.path.isdir(ltop)):
            problems.append("%s exists on one side only" % label)
            continue
        problems += harness.diff_views(harness.working_copy(ref, rtop), harness.working_copy(lib, ltop), label)
        rt, lt = harness.entries_time_matches(rtop), harness.entries_time_matches(ltop)
        if rt != lt:
            problems.append("%s: Entries times match the files for ref %s but for lib %s"
                            % (label, sorted(rt - lt), sorted(lt - rt)))
        if lib.is_library and not sc["unixlf"]:
            problems += harness.line_ending_problems(ltop)
    if hasattr(ref, "snapshot_cvspass"):
        for attr in ("snapshot_cvspass", "snapshot_after_logout"):
            if getattr(ref, attr, None) != getattr(lib, attr, None):
                problems.append(".cvspass (%s) differs:\n      ref %r\n      lib %r"
                                % (attr, getattr(ref, attr, None), getattr(lib, attr, None)))
    return problems


def secret_leaks(side):
    leaks = []
    for args, r, _ in side.steps:
        for secret in PASSWORD_TEXTS:
            if secret and (secret in r.out or secret in r.err):
                leaks.append("cvs %s: a password (clear or scrambled) reached the output" % " ".join(args))
    return leaks


def main():
    global WORK
    ap = argparse.ArgumentParser()
    ap.add_argument("--host")
    ap.add_argument("--rsh")
    ap.add_argument("--dll")
    ap.add_argument("--work", required=True)
    ap.add_argument("--self-check", action="store_true")
    ap.add_argument("--with-self-check", action="store_true",
                    help="also run each diff scenario with the reference client a second time and compare "
                         "the two reference sides: a harness that reports differences there fails the run")
    ap.add_argument("--only", default="")
    ap.add_argument("--verbose", action="store_true", help="print every command with its status and time")
    opts = ap.parse_args()
    WORK = os.path.abspath(opts.work)
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    os.chmod(WORK, 0o755)
    only = [n for n in opts.only.split(",") if n]

    passed = failed = skipped = 0
    # The server runs as an unprivileged user, who must reach the repository: a
    # build tree inside a private home folder would not do, so it lives in /tmp.
    server_dir = tempfile.mkdtemp(prefix="pendra-cvsdiff-")
    try:
        return run_scenarios(opts, only, server_dir)
    finally:
        shutil.rmtree(server_dir, ignore_errors=True)


def run_scenarios(opts, only, server_dir):
    passed = failed = skipped = 0
    with Fixture(server_dir) as fx:
        refclient = harness.ReferenceClient(fx)
        libclient = refclient if opts.self_check else harness.LibraryClient(fx, opts.host, opts.dll, opts.rsh)
        seeder = Seeder(fx, refclient, WORK)
        for user in USERS:
            seeder.login(user)
        for user, pw in USERS.items():
            PASSWORD_TEXTS.append(pw)
            line = read_text(os.path.join(WORK, "seed-home-" + user, ".cvspass")) or ""
            PASSWORD_TEXTS.append(line.strip().rsplit(" ", 1)[-1][1:])  # scrambled, without the 'A'
        for sc in SCENARIOS:
            name = sc["name"]
            if only and name not in only:
                continue
            if sc["kind"] == "lib" and opts.self_check:
                print("SKIP %s (library only; self-check)" % name)
                skipped += 1
                continue
            try:
                sides = [("ref", refclient), ("lib", libclient)] if sc["kind"] == "diff" else [("lib", libclient)]
                self_check = opts.with_self_check and not opts.self_check and sc["kind"] == "diff"
                if self_check:
                    sides.append(("ref2", refclient))
                built = []
                for side_name, client in sides:
                    side = Side(side_name, client, fx, name.replace("-", "_"), WORK)
                    side.crlf = side.crlf and not sc["unixlf"]
                    if sc["seed"]:
                        seeder.seed(sc["seed"], side.module)
                    if name != "login-logout":
                        shutil.copy(os.path.join(WORK, "seed-home-alice", ".cvspass"), side.home)
                    sc["fn"](side)
                    built.append(side)
                if sc["kind"] == "diff":
                    problems = compare_sides(sc, built[0], built[1], fx)
                else:
                    problems = list(built[0].problems)
                if self_check:
                    # Two runs of the reference client must compare equal, or the
                    # harness itself reports differences that are not there.
                    problems += ["harness self-check (reference against reference): " + p
                                 for p in compare_sides(sc, built[0], built[2], fx)]
                problems += secret_leaks(built[1] if sc["kind"] == "diff" else built[0])
                if opts.verbose:
                    for side in built:
                        for args, r, _ in side.steps:
                            print("  [%s %5.2fs rc=%s] cvs %s" % (side.name, r.elapsed, r.rc, " ".join(args)))
            except Exception:
                problems = ["harness error:\n" + traceback.format_exc()]
            if problems:
                failed += 1
                print("FAIL %s" % name)
                for p in problems:
                    print("    " + p)
            else:
                passed += 1
                print("PASS %s" % name)
            sys.stdout.flush()
    print("%d passed, %d failed" % (passed, failed) + (", %d skipped" % skipped if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
