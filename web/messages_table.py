#!/usr/bin/env python3
"""Writes the page's table of the program's messages and their English
meanings, taken from the manual's DIAGNOSTICS (the one place they are written):
each .TP tag there is one line the program prints, its first sentence (or the
quoted translation) what the line means.

usage: messages_table.py MANUAL.1.in OUT.js
"""
import json
import re
import sys


def roff_text(s):
    s = s.replace("\\(lq", "\u201c").replace("\\(rq", "\u201d").replace("\\-", "-")
    s = s.replace("\\ ", " ")
    s = re.sub(r"\\f[BIRP]", "", s)
    return s


def body_text(lines):
    words = []
    for ln in lines:
        m = re.match(r"^\.(I|B|BR|IR|RI|BI|IB)\s+(.*)$", ln)
        if m and m.group(1) == "I":
            # The name in italics is on the program's line already.
            continue
        if m:
            parts = re.findall(r'"[^"]*"|\S+', m.group(2))
            words.append("".join(p.strip('"') for p in parts))
        elif not ln.startswith("."):
            words.append(ln)
    return roff_text(" ".join(words))


def main():
    manual, out = sys.argv[1], sys.argv[2]
    lines = open(manual, encoding="utf-8").read().splitlines()
    start = lines.index(".SH DIAGNOSTICS")
    table = []
    i = start + 1
    while i < len(lines) and not (lines[i].startswith(".SH") and i > start):
        if lines[i] == ".TP":
            tag = lines[i + 1]
            body = []
            j = i + 2
            while j < len(lines) and not re.match(r"^\.(TP|PP|SH)\b", lines[j]):
                body.append(lines[j])
                j += 1
            # What the program prints before a name (the italic part).
            prefix = roff_text(tag.split("\\fI")[0])
            text = body_text(body)
            q = re.match(r"^\u201c([^\u201d]*)\u201d", text)
            meaning = q.group(1) if q else re.split(r"(?<=\.)\s", text)[0]
            table.append({"prefix": prefix, "meaning": meaning})
            i = j
        else:
            i += 1
    with open(out, "w", encoding="utf-8") as f:
        f.write("// Generated from the manual's DIAGNOSTICS by web/messages_table.py.\n")
        f.write("var VV_MESSAGES = " + json.dumps(table, ensure_ascii=False, indent=1) + ";\n")


main()
