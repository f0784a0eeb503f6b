#!/usr/bin/env python3
"""Benchmark: our CVS client against Debian's cvs on the same loopback pserver
(Debian's), every command through a counting proxy.

  bench.py --native build/native-rel/cvslib/cvslib-cli          # the client core, natively
  bench.py --host build/x64/tests/cvshost/cvshost.exe --dll dist/x64/cvs2ntlib.dll   # under Wine
           [--rows diff,link,commit,many,big,huge] [--rounds 5] [--link-mbit 10]
           [--diff-files 200 --diff-kb 50 --diff-big-mb 5] [--commit-files 1000]
           [--many-files 20000] [--big-mb 60] [--huge-mb 300] [--work /var/tmp/cvsbench]

Rows (each client in turn, the first alternating between rounds):
  diff    update after another user changed one line in each file of a module
          (--diff-files files of --diff-kb KB and one of --diff-big-mb MB), -z0 and -z6
  link    the same through a proxy that passes --link-mbit Mbit/s each way
  commit  commit of --commit-files changed files in 20 folders
  many    checkout of --many-files small files, and a no-op update of them
  big     checkout of a module of one --big-mb MB text and one --big-mb MB binary file
  huge    checkout of one --huge-mb MB binary file, default settings (no CVSLIB_TIMEOUT)
For each row: the time, the bytes each client received and sent (counted by the
proxy between it and the server) and its peak resident memory, as min / median
of the rounds, and the ratio of the medians ours/reference.
Measure the client core built without sanitizers (-DPENDRA_SANITIZE=OFF): the
sanitizers multiply memory and time. This is not a test: it asserts nothing and
only prints figures.
"""
import argparse
import hashlib
import os
import random
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "cvsdiff"))
sys.path.insert(0, os.path.join(ROOT, "tests", "fixtures", "pserver"))

import harness  # noqa: E402
from pserver import Fixture, USERS  # noqa: E402

ROWS = ("diff", "link", "commit", "many", "big", "huge")


class CountingProxy:
    """A TCP relay to the server that counts the bytes of each direction and,
    with a rate, passes each direction at no more than that many bytes a second."""

    def __init__(self, target_port, rate=None):
        self.target_port, self.rate = target_port, rate
        self.lock = threading.Lock()
        self.to_client = self.to_server = 0
        self.open = 0
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def reset(self):
        with self.lock:
            self.to_client = self.to_server = 0

    def counts(self):
        # The client has ended; what it sent last may still be on its way.
        for _ in range(200):
            with self.lock:
                if self.open == 0:
                    break
            time.sleep(0.01)
        with self.lock:
            return self.to_client, self.to_server

    def _accept(self):
        while True:
            client, _ = self.listener.accept()
            server = socket.create_connection(("127.0.0.1", self.target_port))
            for s in (client, server):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                self.open += 2
            threading.Thread(target=self._pump, args=(client, server, "to_server"), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, "to_client"), daemon=True).start()

    def _pump(self, src, dst, counter):
        allowance_start = time.monotonic()
        passed = 0
        piece = 16384 if self.rate else 65536
        try:
            while True:
                data = src.recv(piece)
                if not data:
                    break
                if self.rate:
                    passed += len(data)
                    wait = allowance_start + passed / self.rate - time.monotonic()
                    if wait > 0:
                        time.sleep(wait)
                    elif wait < -0.05:  # an idle link saves up no allowance
                        allowance_start, passed = time.monotonic(), len(data)
                dst.sendall(data)
                with self.lock:
                    setattr(self, counter, getattr(self, counter) + len(data))
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            with self.lock:
                self.open -= 1


class Measured:
    def __init__(self, rc, elapsed, peak_kb, err):
        self.rc, self.elapsed, self.peak_kb, self.err = rc, elapsed, peak_kb, err


GNU_TIME = "/usr/bin/time"


def run_measured(argv, cwd, env, timeout):
    """Runs a client; its time and its peak resident size. The size comes from GNU
    time (Debian package time), whose small process starts the client: Linux
    keeps the largest size across exec, so a client started from this Python
    process would show Python's own size as its floor. Without it: None."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as peak:
        if os.path.exists(GNU_TIME):
            argv = [GNU_TIME, "-f", "%M", "-o", peak.name] + list(argv)
        start = time.monotonic()
        p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                             start_new_session=True)
        try:
            rc = p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, 9)
            rc = p.wait()
        elapsed = time.monotonic() - start
        err.seek(0)
        text = peak.read().strip().splitlines()
        peak_kb = int(text[-1]) if text and text[-1].isdigit() else None
        return Measured(rc, elapsed, peak_kb, err.read().decode("latin-1"))


class Client:
    def __init__(self, name, argv, home, wine=False):
        self.name, self.argv, self.home, self.wine = name, argv, home, wine

    def run(self, args, cwd, root, extra_env=None, timeout=3600):
        env = harness._base_env()
        env["HOME"] = self.home
        argv = list(self.argv)
        if self.wine:
            argv += ["--env", "HOME=" + harness.winpath(self.home), "--env", "CVSROOT=" + root]
            for k, v in (extra_env or {}).items():
                argv += ["--env", "%s=%s" % (k, v)]
            argv += ["--"]
        else:
            env["CVSROOT"] = root
            env.update(extra_env or {})
        return run_measured(argv + ["-f"] + list(args), cwd, env, timeout)


def must(m, what):
    if m.rc != 0:
        sys.exit("%s failed (rc %s): %s" % (what, m.rc, m.err[-2000:]))
    return m


def write_random(path, size, text, seed):
    """About size bytes: lines of text (ending with a whole line, since Debian's
    server sends no patch for a file that does not), or random bytes."""
    rnd = random.Random(seed)
    name = os.path.basename(path).encode()
    with open(path, "wb") as f:
        left, n = size, 0
        while left > 0:
            if text:
                lines = min(2000, left // 42 + 1)
                chunk = b"".join(b"line %08d of %s: %016x\n" % (n + i, name, rnd.getrandbits(64))
                                 for i in range(lines))
                n += lines
            else:
                chunk = rnd.randbytes(min(left, 1 << 20))
            f.write(chunk)
            left -= len(chunk)


def tree_files(top, crlf=False):
    """The working files under top (without the CVS folders): relative path -> MD5.
    crlf: a Windows working copy, whose text files (all but *.bin here) have CR LF."""
    files = {}
    for dirpath, dirnames, names in os.walk(top):
        dirnames[:] = [d for d in dirnames if d != "CVS"]
        for name in names:
            p = os.path.join(dirpath, name)
            digest = hashlib.md5()
            with open(p, "rb") as f:
                if crlf and not name.endswith(".bin"):
                    digest.update(f.read().replace(b"\r\n", b"\n"))
                for piece in iter(lambda: f.read(1 << 20), b""):
                    digest.update(piece)
            files[os.path.relpath(p, top)] = digest.hexdigest()
    return files


def change_one_line(path, round_no):
    """Replaces the text of one line in the middle of a text file."""
    with open(path, "rb") as f:
        lines = f.readlines()
    k = len(lines) // 2
    lines[k] = b"changed in round %d: %s" % (round_no, lines[k])
    with open(path, "wb") as f:
        f.writelines(lines)


class Bench:
    def __init__(self, opts, fx, work):
        self.opts, self.fx, self.work = opts, fx, work
        self.home = os.path.join(work, "home")
        os.makedirs(self.home)
        self.root = fx.pserver_root("alice")
        self.ref = Client("ref", ["cvs"], self.home)
        if opts.native:
            self.ours = Client("ours", [os.path.abspath(opts.native)], self.home)
        else:
            self.ours = Client("ours", [harness.WINE, os.path.abspath(opts.host), "--dll",
                                        harness.winpath(os.path.abspath(opts.dll))], self.home, wine=True)
        self.plain = CountingProxy(fx.pserver_port)
        self.link = CountingProxy(fx.pserver_port, opts.link_mbit * 1e6 / 8)
        for root in (self.root, self.proxy_root(self.plain), self.proxy_root(self.link)):
            r = harness.ReferenceClient(fx).login(root, USERS["alice"], self.home, self.home)
            if r.rc != 0:
                sys.exit("login failed: " + r.err)
        self.results = []  # (row, {client: [(seconds, received, sent, peak_kb)]})

    def proxy_root(self, proxy):
        return ":pserver:alice@127.0.0.1:%d%s" % (proxy.port, self.fx.repo)

    def cvs(self, args, cwd):
        """Debian's client straight to the server: set-up, not measured."""
        return must(self.ref.run(args, cwd, self.root), "set-up: cvs " + " ".join(args))

    def import_module(self, name, src, binary_glob=None):
        args = ["-Q", "import", "-m", "bench"]
        if binary_glob:
            args += ["-W", "%s -k 'b'" % binary_glob]
        self.cvs(args + [name, "vendor", "start"], src)

    def checkout(self, client, module, where, proxy=None):
        os.makedirs(where, exist_ok=True)
        m = client.run(["-Q", "checkout", module], where, self.proxy_root(proxy or self.plain))
        return must(m, "%s checkout of %s" % (client.name, module))

    def measure(self, proxy, client, args, cwd, extra_env=None):
        proxy.reset()
        # -d: a working copy's CVS/Root would otherwise win over CVSROOT.
        root = self.proxy_root(proxy)
        m = must(client.run(["-d", root] + args, cwd, root, extra_env), "%s %s" % (client.name, " ".join(args)))
        received, sent = proxy.counts()
        return (m.elapsed, received, sent, m.peak_kb)

    def pairs(self, round_no):
        return (self.ref, self.ours) if round_no % 2 == 0 else (self.ours, self.ref)

    def record(self, row, figures):
        self.results.append((row, figures))
        self.report_row(row, figures)

    # -- rows ------------------------------------------------------------------
    def row_diff(self, link):
        o = self.opts
        module = "diffmod"
        if not hasattr(self, "diff_made"):
            src = os.path.join(self.work, "diff-src")
            os.makedirs(src)
            write_random(os.path.join(src, "big.txt"), o.diff_big_mb << 20, True, 1)
            for i in range(o.diff_files):
                d = os.path.join(src, "dir%02d" % (i % 20))
                os.makedirs(d, exist_ok=True)
                write_random(os.path.join(d, "f%04d.c" % i), o.diff_kb << 10, True, 100 + i)
            self.import_module(module, src)
            self.changer = os.path.join(self.work, "diff-changer")
            os.makedirs(self.changer)
            self.cvs(["-Q", "checkout", module], self.changer)
            for c in (self.ref, self.ours):
                self.checkout(c, module, os.path.join(self.work, "diff-" + c.name))
            self.diff_made = 0
        proxy = self.link if link else self.plain
        for level in (0, 6):
            figures = {"ref": [], "ours": []}
            for rnd in range(o.rounds):
                self.diff_made += 1
                top = os.path.join(self.changer, module)
                for dirpath, _, files in os.walk(top):
                    if "CVS" in dirpath.split(os.sep):
                        continue
                    for name in files:
                        change_one_line(os.path.join(dirpath, name), self.diff_made)
                self.cvs(["-Q", "commit", "-m", "change %d" % self.diff_made], top)
                expected = tree_files(top)
                for c in self.pairs(rnd):
                    wc = os.path.join(self.work, "diff-" + c.name, module)
                    figures[c.name].append(self.measure(proxy, c, ["-Q", "-z%d" % level, "update"], wc))
                    # A fast update that leaves wrong files behind measures nothing.
                    if tree_files(wc, c.wine) != expected:
                        sys.exit("%s: the update left files unlike the committed ones" % c.name)
            files = o.diff_files + 1
            what = "update, one line changed in each of %d files (%d MB + %d x %d KB), -z%d" % (
                files, o.diff_big_mb, o.diff_files, o.diff_kb, level)
            if link:
                what += ", %g Mbit/s link" % o.link_mbit
            self.record(what, figures)

    def row_commit(self):
        o = self.opts
        figures = {"ref": [], "ours": []}
        src = os.path.join(self.work, "commit-src")
        os.makedirs(src)
        for i in range(o.commit_files):
            d = os.path.join(src, "dir%02d" % (i % 20))
            os.makedirs(d, exist_ok=True)
            write_random(os.path.join(d, "f%04d.c" % i), 2048, True, 5000 + i)
        for c in (self.ref, self.ours):
            self.import_module("commit_" + c.name, src)
            self.checkout(c, "commit_" + c.name, os.path.join(self.work, "commit-" + c.name))
        for rnd in range(o.rounds):
            for c in self.pairs(rnd):
                top = os.path.join(self.work, "commit-" + c.name, "commit_" + c.name)
                for dirpath, _, files in os.walk(top):
                    if "CVS" in dirpath.split(os.sep):
                        continue
                    for name in files:
                        change_one_line(os.path.join(dirpath, name), rnd)
                figures[c.name].append(self.measure(self.plain, c, ["-Q", "commit", "-m", "round %d" % rnd], top))
        self.record("commit of %d changed files in 20 folders" % o.commit_files, figures)

    def row_checkout(self, what, module, files, binary_glob=None, extra_env=None, noop_what=None):
        src = os.path.join(self.work, module + "-src")
        os.makedirs(src)
        for path, size, text in files:
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            write_random(full, size, text, zlib.crc32(path.encode()))
        self.import_module(module, src, binary_glob)
        expected = tree_files(src)
        shutil.rmtree(src)
        figures = {"ref": [], "ours": []}
        noop = {"ref": [], "ours": []}
        rounds = 1 if module == "huge" else self.opts.rounds
        for rnd in range(rounds):
            for c in self.pairs(rnd):
                where = os.path.join(self.work, "co-%s-%d" % (c.name, rnd))
                os.makedirs(where)
                figures[c.name].append(self.measure(self.plain, c, ["-Q", "checkout", module], where, extra_env))
                if tree_files(os.path.join(where, module), c.wine) != expected:
                    sys.exit("%s: the checkout of %s left files unlike the imported ones" % (c.name, module))
                if noop_what:
                    noop[c.name].append(self.measure(self.plain, c, ["-Q", "update"], os.path.join(where, module)))
                shutil.rmtree(where)
        self.record(what, figures)
        if noop_what:
            self.record(noop_what, noop)

    def row_many(self):
        n = self.opts.many_files
        files = [("d%03d/s%05d.c" % (i // 200, i), 200, True) for i in range(n)]
        self.row_checkout("checkout of %d small files" % n, "many", files,
                          noop_what="no-op update of those %d files" % n)

    def row_big(self):
        mb = self.opts.big_mb
        self.row_checkout("checkout of a %d MB text + %d MB binary module" % (mb, mb), "bigmod",
                          [("big.txt", mb << 20, True), ("big.bin", mb << 20, False)], "*.bin")

    def row_huge(self):
        mb = self.opts.huge_mb
        self.row_checkout("checkout of one %d MB binary, default settings (one round)" % mb, "huge",
                          [("huge.bin", mb << 20, False)], "*.bin")

    # -- report ----------------------------------------------------------------
    @staticmethod
    def summary(values, unit):
        values = sorted(values)
        fmt = {"s": "%.2f s", "KB": "%.1f KB", "MB": "%.1f MB"}[unit]
        return "%s / %s" % (fmt % values[0], fmt % statistics.median(values))

    def report_row(self, row, figures):
        print("\n%s" % row)
        print("  %-14s %-24s %-24s %s" % ("", "reference min / median", "ours min / median", "ratio (medians)"))
        for index, name, unit, scale in ((0, "time", "s", 1), (1, "received", "KB", 1 / 1024),
                                         (2, "sent", "KB", 1 / 1024), (3, "peak memory", "MB", 1 / 1024)):
            ref = [f[index] * scale for f in figures["ref"] if f[index] is not None]
            ours = [f[index] * scale for f in figures["ours"] if f[index] is not None]
            if not ref or not ours:
                print("  %-14s not measured (needs %s)" % (name, GNU_TIME))
                continue
            mr, mo = statistics.median(ref), statistics.median(ours)
            print("  %-14s %-24s %-24s %.2fx" % (name, self.summary(ref, unit), self.summary(ours, unit),
                                                mo / mr if mr else float("nan")))
        sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", help="our client as a native program (cvslib-cli)")
    ap.add_argument("--host", help="cvshost.exe, with --dll, to run cvs2ntlib.dll under Wine")
    ap.add_argument("--dll")
    ap.add_argument("--rows", default="diff,link,commit,big")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--link-mbit", type=float, default=10)
    ap.add_argument("--diff-files", type=int, default=200)
    ap.add_argument("--diff-kb", type=int, default=50)
    ap.add_argument("--diff-big-mb", type=int, default=5)
    ap.add_argument("--commit-files", type=int, default=1000)
    ap.add_argument("--many-files", type=int, default=20000)
    ap.add_argument("--big-mb", type=int, default=60)
    ap.add_argument("--huge-mb", type=int, default=300)
    ap.add_argument("--work", default="/var/tmp/cvsbench")
    opts = ap.parse_args()
    if not opts.native and not (opts.host and opts.dll):
        ap.error("name our client: --native PROGRAM, or --host and --dll")
    rows = [r for r in opts.rows.split(",") if r]
    for r in rows:
        if r not in ROWS:
            ap.error("unknown row %s (rows: %s)" % (r, ", ".join(ROWS)))

    work = os.path.abspath(opts.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.chmod(work, 0o755)
    # /tmp, not the work folder: the server's unprivileged user must reach it.
    server_dir = tempfile.mkdtemp(prefix="pendra-cvsbench-")
    try:
        with Fixture(server_dir) as fx:
            b = Bench(opts, fx, work)
            print("cvs benchmark: ours = %s; %d rounds; load average at start %.1f"
                  % (opts.native or opts.dll, opts.rounds, os.getloadavg()[0]))
            if not opts.native:
                # Every library command pays Wine's process start; the reference does not.
                # (The peak memory shown is that of Wine's loader process alone.)
                starts = [run_measured([harness.WINE, os.path.abspath(opts.host), "--dll", "Z:\\nonexistent.dll"],
                                       work, harness._base_env(), 120).elapsed for _ in range(3)]
                print("Wine process start (cvshost without a library): median %.2f s" % statistics.median(starts))
            for r in rows:
                if r == "diff":
                    b.row_diff(False)
                elif r == "link":
                    b.row_diff(True)
                else:
                    getattr(b, "row_" + r)()
            print("\nload average at the end %.1f" % os.getloadavg()[0])
    finally:
        shutil.rmtree(server_dir, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
