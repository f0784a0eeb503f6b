#!/usr/bin/env python3
"""The reference cvs client as a loopback service for the Windows test programs.

Under Wine a test program cannot start Linux programs with their output joined to its
pipes, so this native helper runs Debian's cvs for it: the program connects to
127.0.0.1:PORT, sends one request and reads the answer, then the connection closes.

Request (lines, ending with an empty line):
    folder          a folder below ROOT (relative, "/" between its parts, "." for ROOT)
    argument ...    one argument of cvs per line ("-f" is added in front)
Answer:
    the exit status as a decimal line, then standard output and standard error as cvs
    wrote them, each after a line "--stdout--" / "--stderr--".

ROOT is DIR/ref; the test program reaches it through Wine's Z: drive. Only cvs runs,
and only in folders below ROOT.

    refclient.py start DIR    # writes DIR/refclient.env (REFCLIENT_PORT, REFCLIENT_ROOT)
    refclient.py stop DIR
"""
import os
import signal
import socket
import socketserver
import subprocess
import sys
import time


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        lines = []
        while True:
            line = self.rfile.readline(65536)
            if not line:
                break
            line = line.decode("latin-1").rstrip("\r\n")
            if line == "":
                break
            lines.append(line)
        if not lines:
            return
        root = self.server.root
        folder = os.path.normpath(os.path.join(root, lines[0]))
        if folder != root and not folder.startswith(root + os.sep):
            self.answer(2, "", "refclient: folder outside the root\n")
            return
        os.makedirs(folder, exist_ok=True)
        env = {"PATH": "/usr/bin:/bin", "HOME": self.server.home, "LANG": "C", "TZ": "UTC"}
        try:
            done = subprocess.run(["cvs", "-f"] + lines[1:], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=120)
            self.answer(done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1"))
        except subprocess.TimeoutExpired:
            self.answer(124, "", "refclient: cvs took too long\n")

    def answer(self, code, out, err):
        text = "%d\n--stdout--\n%s--stderr--\n%s" % (code, out, err)
        self.wfile.write(text.encode("latin-1"))


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def start(directory):
    root = os.path.realpath(os.path.join(directory, "ref"))
    home = os.path.join(directory, "refhome")
    os.makedirs(root, exist_ok=True)
    os.makedirs(home, exist_ok=True)
    server = Server(("127.0.0.1", 0), Handler)
    server.root = root
    server.home = home
    port = server.server_address[1]
    pid = os.fork()
    if pid:
        server.server_close()
        with open(os.path.join(directory, "refclient.env"), "w") as f:
            f.write("REFCLIENT_PORT=%d\nREFCLIENT_ROOT=%s\nREFCLIENT_PID=%d\n" % (port, root, pid))
        return 0
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    try:
        server.serve_forever()
    finally:
        os._exit(0)


def stop(directory):
    path = os.path.join(directory, "refclient.env")
    try:
        with open(path) as f:
            values = dict(line.strip().split("=", 1) for line in f if "=" in line)
    except OSError:
        return 0
    pid = int(values.get("REFCLIENT_PID", "0"))
    if pid > 0:
        try:
            os.kill(pid, signal.SIGTERM)
            for _ in range(40):
                os.kill(pid, 0)
                time.sleep(0.05)
            os.kill(pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
    os.unlink(path)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.stderr.write("usage: refclient.py start|stop DIR\n")
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
