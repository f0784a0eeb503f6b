#!/usr/bin/env python3
"""Checks the help file's sources and, when given, the compiled file.

    tools/check-help.py docs/help [PendraCVS.chm]

- every page is compiled in (listed under [FILES] of the project) and every listed file exists;
- every page is reachable from the contents (toc.hhc), directly or through links;
- every internal link (href/src, contents and index entries) names an existing file and,
  with "#name", an anchor that exists in it;
- the compiled file is a CHM (ITSF) holding every page.
Prints one line per problem; exit status 1 when there is any.
"""
import os
import re
import sys
from html.parser import HTMLParser


class Links(HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.anchors = [], set()

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for key in ("href", "src"):
            if a.get(key):
                self.links.append(a[key])
        if tag == "param" and (a.get("name") or "").lower() == "local" and a.get("value"):
            self.links.append(a["value"])
        if tag == "a" and a.get("name"):
            self.anchors.add(a["name"])
        if a.get("id"):
            self.anchors.add(a["id"])


def parse(path):
    p = Links()
    with open(path, encoding="latin-1") as f:
        p.feed(f.read())
    return p


def project_files(folder):
    files, section = [], None
    for line in open(os.path.join(folder, "PendraCVS.hhp"), encoding="latin-1"):
        line = line.strip()
        if line.startswith("["):
            section = line
        elif section == "[FILES]" and line:
            files.append(line)
    return files


def main():
    folder = sys.argv[1]
    chm = sys.argv[2] if len(sys.argv) > 2 else None
    problems = []
    pages = sorted(f for f in os.listdir(folder) if f.endswith(".html"))
    listed = project_files(folder)
    for f in listed:
        if not os.path.exists(os.path.join(folder, f)):
            problems.append("listed in the project but missing: " + f)
    for f in pages:
        if f not in listed:
            problems.append("page not compiled in (not under [FILES]): " + f)

    parsed = {f: parse(os.path.join(folder, f)) for f in pages + ["toc.hhc", "index.hhk"]}

    def targets(source):
        for link in parsed[source].links:
            if re.match(r"^[a-z]+:", link, re.I):   # mailto:, http: and the like
                continue
            name, _, anchor = link.partition("#")
            name = name or source
            if name not in parsed and not os.path.exists(os.path.join(folder, name)):
                problems.append("%s: broken link %s" % (source, link))
                continue
            if anchor and (name not in parsed or anchor not in parsed[name].anchors):
                problems.append("%s: link %s names a missing anchor" % (source, link))
                continue
            yield name

    # Reachability from the contents.
    seen, todo = set(), list(targets("toc.hhc"))
    while todo:
        page = todo.pop()
        if page in seen or not page.endswith(".html"):
            continue
        seen.add(page)
        todo.extend(targets(page))
    list(targets("index.hhk"))
    for f in pages:
        if f not in seen:
            problems.append("page not reachable from the contents: " + f)
        list(targets(f))  # every page's links, reachable or not

    if chm:
        data = open(chm, "rb").read() if os.path.exists(chm) else b""
        if not data.startswith(b"ITSF"):
            problems.append("not a compiled help file: %s" % chm)
        else:
            for f in pages:
                if ("/" + f).encode() not in data:
                    problems.append("page missing from the compiled file: " + f)

    for p in sorted(set(problems)):
        print(p)
    print("%d page(s), %d problem(s)" % (len(pages), len(set(problems))))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
