#!/usr/bin/env python3
"""Benchmark: cvs2ntlib.dll (x64, under Wine, through cvshost.exe) against
Debian's cvs on the same loopback pserver, with a module of 2,000 files.

  bench.py --host build/X/tests/cvshost/cvshost.exe --dll dist/x64/cvs2ntlib.dll
           [--files 2000] [--changed 200] [--rounds 3] [--work /tmp/cvsbench-bench]

For each round: a fresh checkout by each client, a no-op update, then a
server-side commit that changes --changed files, and an update by each client.
Prints every time, the medians and the ratios library/reference (target: at
most 1.0). Wine's own process start is measured apart and shown, because every
library command pays it and the reference client does not.
The wineserver of the prefix is kept running between the runs: one that exits
in a pause (three seconds after its last process, by default) makes the next
library run start Wine's services anew, one to three seconds that would swamp
every figure and make the library's times bimodal.
This is not a test: it asserts nothing and only prints figures.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "cvsdiff"))
sys.path.insert(0, os.path.join(ROOT, "tests", "fixtures", "pserver"))

import harness  # noqa: E402
from pserver import Fixture, USERS  # noqa: E402

MODULE = "bench2000"


def make_module(src, files):
    # 20 folders of equal size, text of a few kilobytes each: a plausible project.
    per_dir = max(1, files // 20)
    for i in range(files):
        d = os.path.join(src, "dir%02d" % (i // per_dir))
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "file%04d.c" % i), "w") as f:
            f.write("/* file %d */\n" % i + "int value_%d(int x) { return x + %d; }\n" % (i, i) * 60)


def keep_wineserver_warm(seconds):
    """Asks for a wineserver that lingers `seconds` after its last process, so it
    ends by itself after the benchmark. False when one already runs: it is left
    as it is, and may still exit in the pauses of the benchmark."""
    server = os.path.join(os.path.dirname(harness.WINE), "wineserver")
    r = subprocess.run([server, "-p%d" % seconds], env=harness._base_env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return r.returncode == 0


def must(r, what):
    if r.rc != 0:
        sys.exit("%s failed (rc %s): %s" % (what, r.rc, r.err[-2000:]))
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--dll", required=True)
    ap.add_argument("--files", type=int, default=2000)
    ap.add_argument("--changed", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--work", default="/tmp/cvsbench-bench")
    opts = ap.parse_args()

    work = os.path.abspath(opts.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.chmod(work, 0o755)
    # /tmp, not the work folder: the server's unprivileged user must reach it.
    server_dir = tempfile.mkdtemp(prefix="pendra-cvsbench-")
    try:
        return run(opts, work, server_dir)
    finally:
        shutil.rmtree(server_dir, ignore_errors=True)


def run(opts, work, server_dir):
    with Fixture(server_dir) as fx:
        ref = harness.ReferenceClient(fx)
        lib = harness.LibraryClient(fx, os.path.abspath(opts.host), os.path.abspath(opts.dll), None)
        home = os.path.join(work, "home")
        os.makedirs(home)
        must(ref.login(fx.pserver_root("alice"), USERS["alice"], home, home), "login")
        root = fx.pserver_root("alice")
        env = {"CVSROOT": root}

        src = os.path.join(work, "src")
        make_module(src, opts.files)
        must(ref.run(["-Q", "import", "-m", "bench", MODULE, "vendor", "start"], src, home, env=env), "import")
        changer = os.path.join(work, "changer")
        os.makedirs(changer)
        must(ref.run(["-Q", "checkout", MODULE], changer, home, env=env), "checkout for changes")

        if not keep_wineserver_warm(120):
            print("note: a wineserver already runs for this prefix; unless it is persistent "
                  "(wineserver -p), library times may include Wine's cold starts", file=sys.stderr)
        # Wine's start alone: the host fails at once on a library that is not there.
        wine_start = []
        for _ in range(3):
            t = time.monotonic()
            subprocess.run([harness.WINE, os.path.abspath(opts.host), "--dll", "Z:\\nonexistent.dll"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wine_start.append(time.monotonic() - t)

        times = {(c, op): [] for c in ("ref", "lib") for op in ("checkout", "no-op update", "update after change")}
        for rnd in range(opts.rounds):
            for name, client in (("ref", ref), ("lib", lib)):
                base = os.path.join(work, "r%d-%s" % (rnd, name))
                os.makedirs(base)
                r = must(client.run(["-Q", "checkout", MODULE], base, home, env=env, timeout=1800),
                         "%s checkout" % name)
                times[(name, "checkout")].append(r.elapsed)
                r = must(client.run(["-Q", "update"], os.path.join(base, MODULE), home, env=env, timeout=1800),
                         "%s no-op update" % name)
                times[(name, "no-op update")].append(r.elapsed)
            # one server-side change, seen by both clients' next update
            step = max(1, opts.files // opts.changed)
            for i in range(0, opts.files, step)[:opts.changed]:
                p = os.path.join(changer, MODULE, "dir%02d" % (i // max(1, opts.files // 20)), "file%04d.c" % i)
                with open(p, "a") as f:
                    f.write("/* round %d */\n" % rnd)
            must(ref.run(["-Q", "commit", "-m", "round %d" % rnd], os.path.join(changer, MODULE), home, env=env,
                         timeout=1800), "server-side change")
            for name, client in (("ref", ref), ("lib", lib)):
                base = os.path.join(work, "r%d-%s" % (rnd, name))
                r = must(client.run(["-Q", "update"], os.path.join(base, MODULE), home, env=env, timeout=1800),
                         "%s update after change" % name)
                times[(name, "update after change")].append(r.elapsed)
            for name in ("ref", "lib"):
                shutil.rmtree(os.path.join(work, "r%d-%s" % (rnd, name)))

    wine = statistics.median(wine_start)
    print("cvs benchmark: %d files, %d changed per round, %d rounds, pserver on loopback"
          % (opts.files, opts.changed, opts.rounds))
    print("Wine process start (cvshost without a library): median %.2f s" % wine)
    print("%-22s %-28s %-28s %8s %14s" % ("operation", "reference (s)", "library (s)", "ratio", "ratio-no-wine"))
    for op in ("checkout", "no-op update", "update after change"):
        r, l = times[("ref", op)], times[("lib", op)]
        mr, ml = statistics.median(r), statistics.median(l)
        print("%-22s %-28s %-28s %8.2f %14.2f" % (
            op, "%.2f [%s]" % (mr, " ".join("%.2f" % x for x in r)),
            "%.2f [%s]" % (ml, " ".join("%.2f" % x for x in l)),
            ml / mr if mr else float("nan"), max(ml - wine, 0.0) / mr if mr else float("nan")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
