"""The outside programs a test runs, and a clear failure when one is missing.

A test that needs a program it cannot find fails at once with the program's name and the
Debian package that brings it; it never skips quietly (tools/install-deps.sh test installs
every package named here).
"""
import shutil
import sys

# program -> Debian package
PACKAGES = {
    "cvs": "cvs",
    "socat": "socat",
    "perl": "perl-base",
    "7z": "p7zip-full",
    "Xvfb": "xvfb",
}


def require(*programs):
    missing = [p for p in programs if shutil.which(p) is None]
    if missing:
        for p in missing:
            print("%s: needs the program `%s' (Debian package %s; tools/install-deps.sh test installs it)"
                  % (sys.argv[0], p, PACKAGES.get(p, "unknown")), file=sys.stderr)
        sys.exit(1)
