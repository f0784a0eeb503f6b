"""Running cvs command lines two ways and comparing what they leave behind.

A `Side` is one client's view of a scenario: its own module on the shared test
server, its own scratch folder and HOME. The reference side runs Debian's cvs;
the library side runs cvs2ntlib.dll through cvshost.exe under Wine. A scenario
is a function of a side; the driver runs it on both and compares each step's
exit status and (normalised) standard output, then the module's RCS files and
the working copies.
"""
import os
import pty
import re
import shutil
import signal
import subprocess
import tempfile
import time

WINE = os.environ.get("PENDRA_WINE", "/usr/lib/wine/wine64")
REV = re.compile(r"^\d+(\.\d+)*$")
ASCTIME = re.compile(r"^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ \d]\d \d\d:\d\d:\d\d \d{4}$")


def winpath(path):
    """A Linux path as a program under Wine sees it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Result:
    def __init__(self, argv, rc, out, err, elapsed):
        self.argv, self.rc, self.out, self.err, self.elapsed = argv, rc, out, err, elapsed

    @property
    def ok(self):
        return self.rc == 0

    def __repr__(self):
        return "rc=%s out=%r err=%r" % (self.rc, self.out[-400:], self.err[-400:])


def _run(argv, cwd, env, stdin_text=None, timeout=120):
    # Output goes to files, not pipes: Wine may start its background services
    # from a client process, and they would hold a pipe open long after the
    # client has ended.
    start = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.PIPE if stdin_text is not None
                             else subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True)
        if stdin_text is not None:
            try:
                p.stdin.write(stdin_text.encode())
                p.stdin.close()
            except BrokenPipeError:
                pass
        try:
            rc = p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            # Our own child's session: the client and whatever it started.
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
            rc = "timeout"
        out.seek(0)
        err.seek(0)
        o, e = out.read(), err.read()
    if rc == "timeout":
        e += b"\n[harness: killed after %d s without an answer]\n" % timeout
    return Result(argv, rc, o.decode("latin-1"), e.decode("latin-1"), time.monotonic() - start)


def _base_env():
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C", "TZ": "UTC"}
    for k in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "DISPLAY"):
        if k in os.environ:
            env[k] = os.environ[k]
    return env


class ReferenceClient:
    """Debian's cvs program."""
    kind = "ref"

    def __init__(self, fixture):
        self.fixture = fixture

    def run(self, args, cwd, home, env=None, yesno=None, abort_on_text=None, timeout=120, **unused):
        e = _base_env()
        e["HOME"] = home
        e["PENDRA_EXT_PORT"] = str(self.fixture.ext_port)
        for k, v in (env or {}).items():
            if k == "CVS_RSH" and v == "@rsh":
                v = self.fixture.rsh_native
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        # The reference client asks its questions on standard input.
        stdin_text = None if yesno is None else ("y\n" if yesno == "yes" else "n\n")
        return _run(["cvs", "-f"] + list(args), cwd, e, stdin_text, timeout)

    def login(self, root, password, cwd, home):
        """cvs login reads the password from the terminal, so it gets one."""
        e = _base_env()
        e["HOME"] = home
        start = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(cwd)
            os.execvpe("cvs", ["cvs", "-f", "-d", root, "login"], e)
        out = b""
        sent = False
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
            if not sent and b"password:" in out.lower():
                os.write(fd, password.encode() + b"\n")
                sent = True
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        text = out.decode("latin-1").replace("\r\n", "\n")
        return Result(["login"], os.waitstatus_to_exitcode(status), text, text,
                      time.monotonic() - start)


class LibraryClient:
    """cvs2ntlib.dll, loaded by cvshost.exe under Wine."""
    kind = "lib"

    def __init__(self, fixture, host, dll, rsh):
        self.fixture, self.host, self.dll, self.rsh = fixture, host, dll, rsh

    def run(self, args, cwd, home, env=None, yesno=None, abort_on_text=None, timeout=120,
            hide=(), env_log=None, process_env=None, program=None):
        argv = [WINE, self.host, "--dll", winpath(self.dll), "--env", "HOME=" + winpath(home)]
        if program:
            argv += ["--program", winpath(self.rsh) if program == "@rsh" else program]
        e = _base_env()
        e.update(process_env or {})
        e["PENDRA_EXT_PORT"] = str(self.fixture.ext_port)
        for k, v in (env or {}).items():
            if k == "CVS_RSH" and v == "@rsh":
                v = winpath(self.rsh)
            if k.startswith("PENDRA_"):
                e[k] = v  # for the helper programs, through the process environment
            else:
                argv += ["--env", "%s=%s" % (k, "" if v is None else v)]
        if yesno:
            argv += ["--yesno", yesno]
        if abort_on_text:
            argv += ["--abort-on-text", abort_on_text]
        for name in hide:
            argv += ["--hide", name]
        if env_log:
            argv += ["--env-log", winpath(env_log)]
        return _run(argv + ["--"] + list(args), cwd, e, None, timeout)


class Side:
    """One client's run of a scenario."""

    def __init__(self, name, client, fixture, scenario, work):
        self.name = name
        self.client = client
        self.fixture = fixture
        self.module = "%s_%s" % (scenario, name)
        self.dir = os.path.join(work, scenario, name)
        self.home = os.path.join(self.dir, "home")
        self.root = fixture.pserver_root("alice")
        self.steps = []
        self.problems = []
        self.crlf = client.kind == "lib"  # text files of a Windows working copy
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.home)

    @property
    def is_library(self):
        return self.client.kind == "lib"

    def path(self, rel):
        return os.path.join(self.dir, rel)

    @property
    def wc(self):
        return self.path(self.module)

    def cvs(self, *args, cwd=None, compare_out=True, **kw):
        """Runs one command; cwd is relative to the side's folder (default: its module)."""
        where = self.wc if cwd is None else self.path(cwd)
        r = self.client.run(list(args), where, self.home, **kw)
        self.steps.append((list(args), r, compare_out))
        return r

    def check(self, condition, message):
        if not condition:
            self.problems.append("%s: %s" % (self.name, message))
        return condition

    # files ----------------------------------------------------------------
    def write(self, rel, text, binary=False):
        """Changes a working file as a user of this side would (CR LF on Windows)."""
        p = os.path.join(self.wc, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        if os.path.exists(p):
            os.chmod(p, 0o644)
        data = text.encode("latin-1")
        if self.crlf and not binary:
            data = data.replace(b"\n", b"\r\n")
        with open(p, "wb") as f:
            f.write(data)

    def read(self, rel):
        with open(os.path.join(self.wc, rel), "rb") as f:
            return f.read().replace(b"\r\n", b"\n").decode("latin-1")


# -- normalising outputs -------------------------------------------------------

_DATE_PATTERNS = [
    re.compile(r"\d{4}[/-]\d\d[/-]\d\d[ T]\d\d:\d\d:\d\d( ?[+-]\d{4})?"),
    re.compile(r"(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
               r"[ \d]\d \d\d:\d\d:\d\d \d{4}( -?\d{4}| GMT)?"),
    re.compile(r"\d{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d( -\d{4})?"),
]


def normalise(text, side):
    t = text.replace("\r\n", "\n")
    t = t.replace(side.module, "MODULE")
    t = t.replace(side.dir, "WORK").replace(winpath(side.dir), "WORK")
    for pat in _DATE_PATTERNS:
        t = pat.sub("DATE", t)
    t = re.sub(r"commitid: \w+;", "commitid: ID;", t)
    # "P" (patched) and "U" (whole file) name the same result; which one a client
    # gets depends only on whether it asked for patches.
    t = re.sub(r"(?m)^P ", "U ", t)
    # editors lines: file, user, date, host, folder; the folder is the client's own
    t = re.sub(r"(?m)^([^\t\n]*\t[^\t\n]+\tDATE\t[^\t\n]*)\t.*$", r"\1\tFOLDER", t)
    return t


# -- RCS files ----------------------------------------------------------------

def _rcs_tokens(data):
    i, n = 0, len(data)
    while i < n:
        c = data[i]
        if c in b" \t\n\r\f\v":
            i += 1
        elif c == 0x40:  # '@'
            parts, j = [], i + 1
            while True:
                k = data.index(b"@", j)
                if data[k + 1:k + 2] == b"@":
                    parts.append(data[j:k + 1])
                    j = k + 2
                else:
                    parts.append(data[j:k])
                    i = k + 1
                    break
            yield ("s", b"".join(parts))
        elif c in b";:":
            yield (chr(c), None)
            i += 1
        else:
            j = i
            while j < n and data[j] not in b" \t\n\r\f\v;:@":
                j += 1
            yield ("w", data[i:j].decode("latin-1"))
            i = j


def parse_rcs(data):
    """admin phrases, delta nodes and delta texts of one ,v file (dates dropped)."""
    toks = list(_rcs_tokens(data))
    admin, deltas, texts = {}, {}, {}
    node, seen_desc, i = None, False, 0
    while i < len(toks):
        kind, word = toks[i]
        if kind == "w" and REV.match(word):
            node = word
            (texts if seen_desc else deltas).setdefault(node, {})
            i += 1
            continue
        if word == "desc":
            admin["desc"] = toks[i + 1][1]
            seen_desc = True
            i += 2
            continue
        if seen_desc and word in ("log", "text"):
            texts[node][word] = toks[i + 1][1]
            i += 2
            continue
        values, i = [], i + 1
        while i < len(toks) and toks[i][0] != ";":
            k, v = toks[i]
            if k == ":" and values:
                values[-1] += ":"
            elif values and values[-1].endswith(":"):
                values[-1] += v if isinstance(v, str) else v.decode("latin-1")
            else:
                values.append(v if isinstance(v, str) else v.decode("latin-1"))
            i += 1
        i += 1
        target = admin if node is None else (texts[node] if seen_desc else deltas[node])
        target[word] = values
    return admin, deltas, texts


def rcs_summary(path):
    with open(path, "rb") as f:
        admin, deltas, texts = parse_rcs(f.read())
    revs = {}
    for rev, d in deltas.items():
        t = texts.get(rev, {})
        revs[rev] = {"author": d.get("author"), "state": d.get("state"),
                     "branches": d.get("branches"), "next": d.get("next"),
                     "log": t.get("log"), "text": t.get("text")}
    return {"head": admin.get("head"), "branch": admin.get("branch"),
            "symbols": sorted(admin.get("symbols", [])), "expand": admin.get("expand"),
            "locks": admin.get("locks"), "desc": admin.get("desc"), "revisions": revs}


def _normal_fileattr(text):
    # Editors carry a time, a host and a folder: only who edits is comparable.
    def editors(m):
        users = re.findall(r"([^>,]+)>[^,]*", m.group(1))
        return "_editors=" + ",".join(sorted(users))
    lines = [re.sub(r"_editors=([^;\n]*)", editors, l) for l in text.splitlines()]
    return sorted(lines)


def repository_state(repo, module):
    """Everything under the module's folder that cvs keeps, minus times."""
    top = os.path.join(repo, module)
    state = {}
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        rel_dir = os.path.relpath(dirpath, top)
        state["dir:" + rel_dir] = True
        for name in sorted(filenames):
            p = os.path.join(dirpath, name)
            rel = os.path.normpath(os.path.join(rel_dir, name))
            if name.endswith(",v"):
                state[rel] = rcs_summary(p)
            elif name == "fileattr":
                with open(p, encoding="latin-1") as f:
                    state[rel] = _normal_fileattr(f.read())
            elif name.startswith("#cvs."):
                state[rel] = "lock left behind"
    return state


# -- working copies -----------------------------------------------------------

def _entries_lines(text, module_name):
    out = []
    for line in text.replace("\r\n", "\n").splitlines():
        f = line.split("/")
        if line.startswith("/") and len(f) >= 6:
            ts = f[3]
            if ASCTIME.match(ts):
                f[3] = "TIME"
            elif ts.startswith("Result of merge+"):
                f[3] = "Result of merge+TIME"
            elif "+" in ts and ASCTIME.match(ts.split("+", 1)[1]):
                f[3] = ts.split("+", 1)[0] + "+TIME"
            out.append("/".join(f))
        else:
            out.append(line)
    return sorted(out)


_KEYWORD_DATE = re.compile(rb"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d")


def _keyword_dates(data):
    # $Id$ and friends carry the commit time, which differs between the sides.
    return _KEYWORD_DATE.sub(b"DATE", data)


def _read(p):
    with open(p, "rb") as f:
        return f.read()


def effective_entries(admin_dir):
    """Entries with Entries.Log applied, as a client reading the folder sees them.

    The reference client leaves Entries.Log beside Entries after a checkout; the
    library folds it in. Either way the effective list is what must agree. The
    lone "D" line (all subfolders are listed) changes no entry and is left out."""
    lines = []
    p = os.path.join(admin_dir, "Entries")
    if os.path.exists(p):
        lines = _read(p).decode("latin-1").replace("\r\n", "\n").splitlines()
    p = os.path.join(admin_dir, "Entries.Log")
    if os.path.exists(p):
        for l in _read(p).decode("latin-1").replace("\r\n", "\n").splitlines():
            if l.startswith("A "):
                lines.append(l[2:])
            elif l.startswith("R ") and l[2:] in lines:
                lines.remove(l[2:])
    return [l for l in lines if l != "D"]


def admin_view(side, wc, rel, data):
    name = os.path.basename(rel)
    text = data.decode("latin-1").replace("\r\n", "\n")
    if name == "Entries":
        return _entries_lines("\n".join(effective_entries(os.path.join(wc, os.path.dirname(rel)))),
                              side.module)
    if name == "Entries.Log":
        return None
    if name == "Notify":
        # type and file, and the watches asked for; time, host and folder are local
        return [(l.split("\t")[0], l.split("\t")[-1]) for l in text.splitlines()]
    if name == "Baserev":
        return sorted(l for l in text.splitlines() if l)
    if name in ("Repository", "Root", "Tag", "Entries.Static", "Template"):
        return text.replace(side.module, "MODULE")
    return text


def binary_names(wdir):
    """Names of the folder's files that its Entries give the -kb option."""
    admin = os.path.join(wdir, "CVS")
    names = set()
    for line in effective_entries(admin) if os.path.isdir(admin) else []:
        f = line.rstrip("\r").split("/")
        if line.startswith("/") and len(f) >= 6 and f[4] == "-kb":
            names.add(f[1])
    return names


# The library never lets a backup copy overwrite an earlier one: the earlier
# ".#name.rev" moves on to ".#name.rev-N", where the reference client loses it.
# Those earlier copies are checked by the scenarios that make them.
EARLIER_BACKUP = re.compile(r"^\.#.+-\d+$")


def working_copy(side, top):
    """Files, admin files and write permission of a working copy, comparable across sides.

    Text files are compared modulo CR LF (the library writes Windows line ends);
    -kb files byte for byte, since any change of a CR in them is damage."""
    view = {}
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        rel_dir = os.path.relpath(dirpath, top)
        view["dir:" + rel_dir] = True
        binaries = binary_names(dirpath)
        for name in sorted(filenames):
            if side.is_library and EARLIER_BACKUP.match(name):
                continue
            p = os.path.join(dirpath, name)
            rel = os.path.normpath(os.path.join(rel_dir, name))
            data = _read(p)
            parts = rel.split(os.sep)
            if "CVS" in parts[:-1] and "Base" not in parts:
                v = admin_view(side, top, rel, data)
                if v is not None:
                    view[rel] = v
            else:
                binary = name in binaries
                view[rel] = data if binary else _keyword_dates(data.replace(b"\r\n", b"\n"))
                view["writable:" + rel] = bool(os.stat(p).st_mode & 0o200)
    return view


def entries_time_matches(top):
    """Files whose Entries time is their modification time in the reference form.

    A file counts as unmodified when the two agree, so both clients must agree on
    which files those are (a modified file legitimately disagrees)."""
    matches = set()
    for dirpath, dirnames, filenames in os.walk(top):
        if os.path.basename(dirpath) != "CVS" or "Entries" not in filenames:
            continue
        wdir = os.path.dirname(dirpath)
        for line in effective_entries(dirpath):
            f = line.rstrip("\r").split("/")
            if not line.startswith("/") or len(f) < 6 or not ASCTIME.match(f[3]):
                continue
            p = os.path.join(wdir, f[1])
            if os.path.exists(p) and f[3] == time.asctime(time.gmtime(int(os.stat(p).st_mtime))):
                matches.add(os.path.relpath(p, top))
    return matches


def line_ending_problems(top):
    """Library side without CVSUSEUNIXLF: text files end lines with CR LF, binaries are untouched."""
    problems = []
    for dirpath, dirnames, filenames in os.walk(top):
        if os.path.basename(dirpath) != "CVS" or "Entries" not in filenames:
            continue
        wdir = os.path.dirname(dirpath)
        for line in effective_entries(dirpath):
            f = line.rstrip("\r").split("/")
            if not line.startswith("/") or len(f) < 6:
                continue
            p = os.path.join(wdir, f[1])
            if not os.path.exists(p) or f[4] == "-kb":
                continue
            data = _read(p)
            if b"\n" in data.replace(b"\r\n", b""):
                problems.append("%s: text file with bare LF line ends" % p)
    return problems


def diff_views(a, b, label):
    problems = []
    for key in sorted(set(a) | set(b)):
        if key not in a:
            problems.append("%s: only the library side has %s" % (label, key))
        elif key not in b:
            problems.append("%s: only the reference side has %s" % (label, key))
        elif a[key] != b[key]:
            va, vb = repr(a[key]), repr(b[key])
            problems.append("%s: %s differs:\n      ref %s\n      lib %s" % (label, key, va[:600], vb[:600]))
    return problems
