#!/usr/bin/env python3
"""Logs the Linux cvs client in to a :pserver: root without the password on a command line.

cvs login reads the password from its terminal only, so it runs on a pseudo-terminal here
and is given the password from the environment variable named on the command line. The
password file goes where HOME (or CVS_PASSFILE) says: give it a private folder.

usage: cvs-login.py CVSROOT PASSWORD_VARIABLE      exit status: that of cvs login
"""
import os
import pty
import sys


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root, variable = sys.argv[1], sys.argv[2]
    password = os.environ.get(variable)
    if password is None:
        print("cvs-login.py: %s is not set" % variable, file=sys.stderr)
        return 2
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp("cvs", ["cvs", "-f", "-d", root, "login"])
    said = b""
    sent = False
    while True:
        try:
            chunk = os.read(terminal, 1024)
        except OSError:  # the child has gone and the terminal is closed
            break
        if not chunk:
            break
        said += chunk
        if not sent and b"password:" in said.lower():
            os.write(terminal, password.encode() + b"\n")
            sent = True
            said = b""
    _, status = os.waitpid(pid, 0)
    # What cvs printed after the prompt (never the password: the terminal does not echo it).
    text = said.decode(errors="replace").strip()
    code = os.waitstatus_to_exitcode(status)
    if code != 0 and text:
        print(text, file=sys.stderr)
    return code


if __name__ == "__main__":
    sys.exit(main())
