"""A table of multi-command sequences run by both clients.

Many faults show only across commands: an edit, an update and an unedit; a
removal, a re-created file and a commit; a checkout over a working copy that is
already there. Each row of SEQUENCES is one such story. The driver runs it with
the reference client and with the library, each on its own copy of the same
start module, and compares every step (exit status, standard output) and then
the whole working tree (contents, write permission, CVS files, backups) and the
repository, as for every other "diff" scenario.

A row is a list of steps; in command arguments "@M" stands for the side's
module and "@ROOT" for its CVSROOT. `err=` names a text that standard error
must hold on both sides (the reference client defines the words).
"""
import os

# The start text of the seed module's files.
A = "line1\nline2 on trunk\nline3\n"
B = "b1\nb2\n"


def cvs(*args, cwd=None, yesno=None, out=True, err=None, fails=None):
    """One cvs command line; cwd is relative to the side's folder ("." for it, default the module)."""
    def step(s, h):
        argv = [s.module if a == "@M" else s.root if a == "@ROOT" else
                a.replace("@M", s.module) for a in args]
        where = None if cwd is None else cwd.replace("@M", s.module)
        r = s.cvs(*argv, cwd=where, yesno=yesno, compare_out=out)
        label = "cvs " + " ".join(args)
        if os.environ.get("CVSDIFF_TRACE"):
            print("  [%s] %s -> rc=%s\n%s%s" % (s.name, label, r.rc, r.out, r.err))
        if err is not None:
            s.check(err in r.err, "%s: standard error lacks %r: %r" % (label, err, r.err[-400:]))
        if fails is not None:
            s.check((r.rc != 0) == fails, "%s: expected %s, got rc=%s %r"
                    % (label, "a failure" if fails else "success", r.rc, r.err[-300:]))
    return step


def co(*extra, cwd=".", **kw):
    return cvs("-d", "@ROOT", "checkout", *extra, "@M", cwd=cwd, **kw)


def write(rel, text):
    """The user changes (or makes) a working file, as the side's editor would."""
    return lambda s, h: s.write(rel, text)


def write_later(rel, text):
    """As write, with a modification time two seconds on: an edit the same second as the
    merge before it would otherwise look untouched to both clients."""
    def step(s, h):
        s.write(rel, text)
        p = os.path.join(s.wc, rel)
        t = os.stat(p).st_mtime + 2
        os.utime(p, (t, t))
    return step


def delete(rel):
    return lambda s, h: os.remove(os.path.join(s.wc, rel))


def mkdir(rel):
    return lambda s, h: os.makedirs(os.path.join(s.wc, rel), exist_ok=True)


def other(rel, text):
    """Another user commits a new text of an existing file."""
    return lambda s, h: h.other_commit(s, rel, text)


def other_new(rel, text):
    """Another user adds and commits a new file (its folder must exist there)."""
    def step(s, h):
        h.other_cvs(s, "-Q", "update", "-d")
        p = os.path.join(s.dir, "other", s.module, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(text)
        parts = rel.split("/")
        for i in range(1, len(parts)):
            h.other_cvs(s, "add", "/".join(parts[:i]))
        r = h.other_cvs(s, "add", rel)
        s.check(r.ok, "other user's add of %s failed: %r" % (rel, r))
        r = h.other_cvs(s, "commit", "-m", "new by bob", rel)
        s.check(r.ok, "other user's commit of %s failed: %r" % (rel, r))
    return step


def exists(rel, present=True, text=None, lib_only=False):
    """A direct check: the file is there (with that text) or not."""
    def step(s, h):
        if lib_only and not s.is_library:
            return
        there = os.path.exists(os.path.join(s.wc, rel))
        s.check(there == present, "%s is %s" % (rel, "missing" if present else "still there"))
        if there and text is not None:
            s.check(s.read(rel) == text, "%s holds %r, not %r" % (rel, s.read(rel), text))
    return step


def writable(rel, expected):
    """A direct check: the working file's write permission (the provider reads "checked out" from it)."""
    def step(s, h):
        there = bool(os.stat(os.path.join(s.wc, rel)).st_mode & 0o200)
        s.check(there == expected, "%s is %s" % (rel, "writable" if there else "read-only"))
    return step


def import_with_links():
    """Imports a folder holding links to a private file outside it and to itself."""
    def step(s, h):
        src = s.path("tree")
        os.makedirs(os.path.join(src, "inner"))
        with open(os.path.join(src, "plain.txt"), "w") as f:
            f.write("plain\n")
        with open(os.path.join(src, "inner", "i.txt"), "w") as f:
            f.write("inner\n")
        os.makedirs(s.path("private"))
        with open(s.path("private/id.key"), "w") as f:
            f.write("SECRET KEY\n")
        # (a folder link: Wine shows links to folders as reparse points, as
        # Windows shows every link, but not links to files; the native tests of
        # the core cover those)
        os.symlink(s.path("private"), os.path.join(src, "keys"))
        os.symlink(".", os.path.join(src, "self"))
        os.symlink(os.path.join(src, "inner"), os.path.join(src, "inner", "again"))
        # Which link is named first follows the folder's listing: the lines are
        # compared as a set.
        r = s.cvs("-d", s.root, "import", "-m", "with links", s.module + "/imp", "vendor", "start",
                  cwd="tree", compare_out=False)
        links = sorted(l.replace(s.module, "MODULE") for l in r.out.replace("\r", "").splitlines()
                       if l.startswith("L "))
        s.check(links == ["L MODULE/imp/inner/again", "L MODULE/imp/keys", "L MODULE/imp/self"],
                "links named: %r" % links)
        s.check(r.rc != 0, "an import that skipped links succeeded (cvs fails it): %r" % r)
    return step


SEQUENCES = [
    # -- edit, update, unedit ------------------------------------------------
    # unedit after an update must go back to the revision of CVS/Baserev, so the
    # next update brings the other user's change back and the commit keeps it
    ("edit-merge-unedit-update-commit", [
        co(), cvs("edit", "a.txt"), write("a.txt", "line1 by alice\nline2 on trunk\nline3\n"),
        other("a.txt", "line1\nline2 on trunk\nline3 by bob\n"), cvs("update"),
        cvs("unedit", "a.txt", yesno="yes", out=False), cvs("update"),
        write("a.txt", "line1 again\nline2 on trunk\nline3 by bob\n"), cvs("commit", "-m", "after unedit"),
        cvs("update")]),
    # (an update that replaces an edited file whole ends the edit on the server,
    # one that patches it does not, and only the reference client takes patches:
    # here the other user's change comes in after the unedit)
    ("edit-unedit-update", [
        co(), cvs("edit", "a.txt"), other("a.txt", "line1\nline2 on trunk\nline3 by bob\n"),
        cvs("unedit", "a.txt"), cvs("update"), cvs("commit", "-m", "nothing")]),
    ("edit-change-unedit-no-commit", [
        co(), cvs("edit", "b.txt"), write("b.txt", "b1\nb2 kept\n"),
        cvs("unedit", "b.txt", yesno="no", out=False), cvs("commit", "-m", "kept edit"),
        cvs("unedit", "b.txt"), cvs("update")]),
    ("edit-lost-file-unedit", [
        co(), cvs("edit", "b.txt"), delete("b.txt"), cvs("unedit", "b.txt", yesno="yes", out=False),
        cvs("update")]),
    ("edit-sticky-unedit", [
        co(), cvs("edit", "a.txt"), cvs("update", "-r", "REL_1", "a.txt"),
        cvs("unedit", "a.txt", yesno="yes", out=False), cvs("update", "-A"), cvs("update")]),
    ("edit-remove-unedit", [
        co(), cvs("edit", "a.txt"), cvs("remove", "-f", "a.txt"), cvs("unedit", "a.txt", fails=True),
        cvs("update", "a.txt"), cvs("unedit", "a.txt"), cvs("update")]),
    ("edit-commit-unedit", [
        co(), cvs("edit", "a.txt"), write("a.txt", A + "line4\n"), cvs("commit", "-m", "edited"),
        cvs("unedit", "a.txt"), cvs("update")]),

    # under "watch on" the server hands out read-only files; edit makes one
    # writable, unedit read-only again, and "watch off" changes no file here
    ("watch-on-checkout-edit-unedit-watch-off", [
        co(), cvs("watch", "on"), cvs("-d", "@ROOT", "checkout", "-d", "fresh", "@M", cwd="."),
        writable("../fresh/a.txt", False), writable("../fresh/sub/c.txt", False),
        cvs("edit", "a.txt", cwd="fresh"), writable("../fresh/a.txt", True),
        write("../fresh/a.txt", A + "line4 not kept\n"),
        cvs("unedit", "a.txt", cwd="fresh", yesno="yes", out=False), writable("../fresh/a.txt", False),
        exists("../fresh/a.txt", text=A), cvs("watch", "off"), cvs("update", cwd="fresh"),
        writable("../fresh/b.txt", False)]),

    # -- a conflict and the commits after it --------------------------------------
    # the server refuses a conflicted file untouched since the merge; once edited it
    # takes it, with a warning while markers remain
    ("conflict-commit-refused-then-taken", [
        co(), write("a.txt", "line1\nline2 mine\nline3\n"), other("a.txt", "line1\nline2 theirs\nline3\n"),
        cvs("update"), cvs("commit", "-m", "untouched", fails=True),
        write_later("a.txt", "line1\n<<<<<<< a.txt\nline2 mine, edited\n=======\nline2 theirs\n>>>>>>> 1.3\n"
                             "line3\n"),
        cvs("commit", "-m", "still marked", err="seems to still contain conflict indicators"),
        write_later("a.txt", "line1\nline2 mine and theirs\nline3\n"), cvs("commit", "-m", "resolved"),
        cvs("update")]),

    # -- checkout over a working copy ------------------------------------------
    # the local state goes to the server as with update: edits are merged, not
    # moved aside, and a second checkout loses nothing either
    ("checkout-over-working-copy-twice", [
        co(), write("a.txt", "line1 local\nline2 on trunk\nline3\n"), write("notes.txt", "mine\n"),
        co(), co(), other("a.txt", "line1\nline2 on trunk\nline3 by bob\n"),
        other("b.txt", "b1\nb2 by bob\n"), co(), co()]),
    ("checkout-over-conflict-and-lost-file", [
        co(), write("a.txt", "line1\nline2 mine\nline3\n"), delete("b.txt"),
        other("a.txt", "line1\nline2 theirs\nline3\n"), co(), co(),
        cvs("-d", "@ROOT", "checkout", "-d", "second", "@M", cwd="."),
        write("../second/sub/c.txt", "c1 local\n$Id$\n"),
        cvs("-d", "@ROOT", "checkout", "-d", "second", "@M", cwd=".")]),
    ("checkout-over-removed-and-added", [
        co(), cvs("remove", "-f", "b.txt"), write("new.txt", "new\n"), cvs("add", "new.txt"),
        co(), cvs("commit", "-m", "after checkout")]),

    # no backup overwrites an earlier one (the reference client's does; the
    # library moves the earlier copy on to a numbered name)
    ("update-clean-twice-keeps-both-backups", [
        co(), write("b.txt", "b1\nfirst edit\n"), cvs("update", "-C", "b.txt"),
        write("b.txt", "b1\nsecond edit\n"), cvs("update", "-C", "b.txt"),
        exists(".#b.txt.1.1.1.1", text="b1\nsecond edit\n"),
        exists(".#b.txt.1.1.1.1-1", text="b1\nfirst edit\n", lib_only=True)]),
    ("checkout-sticky-over-working-copy", [
        co(), write("a.txt", "line1 local\nline2 on trunk\nline3\n"), co("-r", "REL_1"), co("-A"),
        co("-r", "BR1"), cvs("update", "-A")]),

    # -- updates by diff ------------------------------------------------------------
    # an unchanged file comes as a patch ("P"), lines added, dropped and replaced,
    # across sticky revisions too; the result is the same file either way
    ("update-by-diff", [
        co(), other("a.txt", "line1\nline2 on trunk\nline3\nline4 by bob\n"), cvs("update"),
        other("a.txt", "line0 by bob\nline1\nline2 on trunk, by bob\nline3\n"), cvs("update"),
        exists("a.txt", text="line0 by bob\nline1\nline2 on trunk, by bob\nline3\n"),
        cvs("update", "-r", "REL_1"), cvs("update", "-A"), cvs("update", "-r", "BR1", "b.txt"),
        exists("b.txt", text="b1\nb2 on branch\n")]),

    # -- a new file from the server over a file of the user ----------------------
    ("created-over-unversioned-file", [
        co(), write("n.txt", "mine\n"), other_new("n.txt", "theirs\n"),
        cvs("update", err="move away `./n.txt'; it is in the way", fails=True),
        exists("n.txt"), cvs("update", "n.txt", fails=True), co(fails=True),
        delete("n.txt"), cvs("update")]),
    ("created-in-new-folder-over-unversioned-files", [
        co(), mkdir("fresh"), write("fresh/f.txt", "mine\n"), write("sub/g.txt", "mine too\n"),
        other_new("fresh/f.txt", "theirs\n"), other_new("sub/g.txt", "theirs too\n"),
        cvs("update", "-d", fails=True), cvs("update", "-d", "sub", fails=True)]),

    # -- import never follows a link ------------------------------------------------
    ("import-skips-links", [import_with_links(), co(), cvs("update", "-d")]),

    # -- "do not change anything" -------------------------------------------------
    ("trial-runs-change-nothing", [
        co(), cvs("-n", "remove", "-f", "a.txt"), cvs("-n", "remove", "-f"), cvs("-n", "remove", "-f", "sub"),
        cvs("-n", "edit", "b.txt"), mkdir("newdir"), cvs("-n", "add", "newdir"),
        write("n.txt", "new\n"), cvs("-n", "add", "n.txt"), write("b.txt", "b1\nb2 changed\n"),
        cvs("-n", "update", "-C", "b.txt"), delete("n.txt"),
        # (with unknown files, the reference client's commit names them in the
        # order of the folder's listing, which differs from run to run)
        cvs("-n", "commit", "-m", "trial"), write("n.txt", "new\n"),
        other_new("fresh/f.txt", "fresh\n"), other("a.txt", A + "line4 by bob\n"),
        cvs("-n", "update", "-d"), cvs("-n", "update", "-d", "-P"), co("-n"),
        cvs("-n", "checkout", "-d", "elsewhere", "@M", cwd=".", fails=True)]),
    ("trial-unedit-after-edit", [
        co(), cvs("edit", "a.txt"), write("a.txt", "line1 edited\nline2 on trunk\nline3\n"),
        cvs("-n", "unedit", "a.txt", yesno="yes", out=False), cvs("-n", "edit", "b.txt"),
        cvs("editors"), cvs("commit", "-m", "edited")]),

    # -- removed, then there again ---------------------------------------------------
    ("removed-then-recreated", [
        co(), delete("a.txt"), cvs("remove", "a.txt"), write("a.txt", "new text\n"),
        cvs("commit", "-m", "must not go in", err="should be removed and is still there", fails=True),
        cvs("commit", "-m", "must not go in", "a.txt", fails=True),
        cvs("update"), cvs("update", "a.txt"), cvs("status", "a.txt"),
        cvs("add", "a.txt"), cvs("commit", "-m", "after add"), cvs("update")]),
    ("removed-with-force-then-recreated", [
        co(), cvs("remove", "-f", "b.txt", "sub/c.txt"), write("b.txt", "b back\n"),
        write("sub/c.txt", "c back\n"), cvs("commit", "-m", "nothing", fails=True),
        cvs("remove", "b.txt"), delete("b.txt"), cvs("commit", "-m", "b removed")]),
    ("removed-then-recreated-clean-copy", [
        co(), delete("b.txt"), cvs("remove", "b.txt"), write("b.txt", "b back\n"),
        cvs("update", "-C", "b.txt"), cvs("update", "-A"), cvs("commit", "-m", "b")]),
    ("added-then-removed-then-recreated", [
        co(), write("n.txt", "new\n"), cvs("add", "n.txt"), delete("n.txt"), cvs("remove", "n.txt"),
        write("n.txt", "again\n"), cvs("add", "n.txt"), cvs("commit", "-m", "n")]),

    # -- remove -f of a folder or of everything --------------------------------------
    ("remove-force-folder-and-everything", [
        co(), cvs("remove", "-f", "sub/deep"), cvs("remove", "-f", "-l", "sub"),
        cvs("commit", "-m", "deep and sub gone"), cvs("remove", "-f"), cvs("commit", "-m", "all gone"),
        cvs("update", "-P")]),
    ("remove-force-in-subfolder", [
        co(), cvs("remove", "-f", cwd="@M/sub"), cvs("commit", "-m", "sub gone", cwd="@M/sub"),
        cvs("update")]),
]


def lib_trial_runs(s, h):
    """The library's own commands under -n change nothing either."""
    h.checkout(s)
    before = sorted(os.listdir(s.wc))
    r = s.cvs("-n", "rename", "a.txt", "z.txt")
    s.check(r.ok and sorted(os.listdir(s.wc)) == before and "/a.txt/" in s.read("CVS/Entries") and
            "z.txt" not in s.read("CVS/Entries"), "-n rename changed the working copy: %r" % r)
    imp = s.path("imp")
    os.makedirs(imp)
    with open(os.path.join(imp, "i.txt"), "w") as f:
        f.write("i\n")
    r = s.cvs("-d", s.root, "-n", "import", "-C", "-m", "trial", s.module + "/imp", "vendor", "rel", cwd="imp")
    # (this server cannot lock a module that does not exist yet under -n, so the
    # trial import fails there, as it does for the reference client)
    s.check(os.listdir(imp) == ["i.txt"], "-n import -C changed the folder: %r %r" % (r, os.listdir(imp)))
    s.check(not os.path.exists(os.path.join(s.fixture.repo, s.module, "imp")), "-n import stored files")


def register(scenario, helpers):
    """Adds one "diff" scenario per row, named "seq-<row>"."""
    for name, steps in SEQUENCES:
        def run(s, steps=steps):
            for step in steps:
                step(s, helpers)
        run.__name__ = "seq_" + name.replace("-", "_")
        scenario()(run)

    def seq_lib_trial_runs(s):
        lib_trial_runs(s, helpers)
    scenario(kind="lib")(seq_lib_trial_runs)
