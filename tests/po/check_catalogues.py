#!/usr/bin/python3
# The message catalogues are whole: every text written in English has its Japanese in
# po/ja.po, every text written in Japanese its English in po/en.po, each with the same
# {1}..{9} marks; and no text is translated into its own language.
import json
import re
import sys


def entries(path):
    found, current, field = [], None, None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("msgid "):
            current = {"msgid": json.loads(line[6:]), "msgstr": ""}
            found.append(current)
            field = "msgid"
        elif line.startswith("msgstr "):
            field = "msgstr"
            current["msgstr"] = json.loads(line[7:])
        elif line.startswith('"') and current is not None:
            current[field] += json.loads(line)
    return [e for e in found if e["msgid"]]


def japanese(text):
    # Written in Japanese: Japanese outside the [...] that quote the windows' captions, or
    # no English word outside them.
    outside = re.sub(r"\[[^\]]*\]", "", text)
    if re.search("[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]", outside):
        return True
    return not re.search("[A-Za-z]", re.sub(r"\{\d\}", "", outside))


def marks(text):
    return sorted(re.findall(r"\{\d\}", text))


problems = []
folder = sys.argv[1]
# Every text of the sources is in both catalogues (scripts/update-po.sh brings them in).
if len(sys.argv) > 2:
    import subprocess
    import tempfile
    root = sys.argv[2]
    with tempfile.NamedTemporaryFile(suffix=".pot") as pot:
        subprocess.run([root + "/scripts/update-po.sh", "--pot", pot.name], check=True)
        texts = {e["msgid"] for e in entries(pot.name)}
    for language in ("ja", "en"):
        known = {e["msgid"] for e in entries("%s/%s.po" % (folder, language))}
        for text in sorted(texts - known):
            problems.append("%s.po lacks %r (run scripts/update-po.sh)" % (language, text[:60]))
for language in ("ja", "en"):
    for e in entries("%s/%s.po" % (folder, language)):
        source_japanese = japanese(e["msgid"])
        wanted = (language == "ja") != source_japanese
        if wanted and not e["msgstr"]:
            problems.append("%s.po: no translation of %r" % (language, e["msgid"][:60]))
        if not wanted and e["msgstr"]:
            problems.append("%s.po: %r is already in that language" % (language, e["msgid"][:60]))
        if e["msgstr"] and marks(e["msgstr"]) != marks(e["msgid"]):
            problems.append("%s.po: the marks of %r differ" % (language, e["msgid"][:60]))
for p in problems:
    print(p)
print("%d problems" % len(problems))
sys.exit(1 if problems else 0)
