#!/usr/bin/env python3
"""Random argument vectors for balance-check and vlm-render: every run must end by itself with
an exit status (never a signal), and a failing run must say why on standard error. A batch
check asked for JSON writes one JSON document on standard output unless its command line was
refused or asked for the usage or the version.

usage: fuzz/argv_fuzz.py BUILD_BIN_DIR [RUNS] [SEED]
"""
import json
import os
import random
import subprocess
import sys
import tempfile

bin_dir = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
work = tempfile.mkdtemp(prefix="argv-fuzz-")
page = os.path.join(work, "p.vlm")
with open(page, "wb") as f:
    f.write(b"*VELLOMAR****\r\n*PAPERSIZE=9\r\nTEXT;100;100;x;\r\nE;\r\n")
fifo = os.path.join(work, "fifo")
os.mkfifo(fifo)

OPTIONS = {
    "balance-check": [b"--batch", b"--json", b"--report", b"--pdf", b"--print", b"--workers",
                      b"--help", b"-h", b"--version", b"--", b"--workers=2", b"--json=1",
                      b"--pdf=", b"--report=" + os.path.join(work, "r.vlm").encode()],
    "vlm-render": [b"--form", b"--png", b"--pdf", b"--dpi", b"--pages", b"--zoom", b"--gray",
                   b"--workers", b"--print", b"--title", b"--copies", b"--collate", b"--help",
                   b"--version", b"--", b"--dpi=72", b"--pages=1-1", b"--png=",
                   b"--gray=1"],
}
VALUES = [b"", b"0", b"-1", b"99999999999999999999", b"1-2", b"3-1", b"-", b"%d", b"%s%s%n",
          b"%03d", b"%", b"x%d%d", page.encode(), fifo.encode(), b"/dev/zero", b"/dev/full",
          work.encode(), b"/nonexistent/x", b"caf\xe9.vlm", b"\xff\xfe", b"a" * 5000,
          os.path.join(work, "o%d.png").encode(), os.path.join(work, "o.pdf").encode(),
          os.path.join(work, "r.vlm").encode(), b"PDF", b"--batch", b"\n", b"..", b"/"]


def argv_for(program):
    args = []
    for _ in range(rng.randint(0, 6)):
        args.append(rng.choice(OPTIONS[program]) if rng.random() < 0.5 else rng.choice(VALUES))
    return args


env = dict(os.environ, PROGRAMDATA=os.path.join(work, "pd"), HOME=work, XDG_RUNTIME_DIR=work)
env.pop("DISPLAY", None)
env.pop("WAYLAND_DISPLAY", None)
failures = 0
for i in range(runs):
    program = rng.choice(list(OPTIONS))
    args = argv_for(program)
    try:
        p = subprocess.run([os.path.join(bin_dir, program).encode()] + args, env=env,
                           capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        print("TIMEOUT", program, args)
        failures += 1
        continue
    if p.returncode < 0 or (p.returncode != 0 and not p.stderr.strip()):
        print("FAULT", p.returncode, program, args, p.stderr[-300:])
        failures += 1
    elif (program == "balance-check" and b"--json" in args and b"--help' for the options" not in p.stderr and
          not {b"--help", b"-h", b"--version"} & set(args)):
        try:
            json.loads(p.stdout)
        except ValueError:
            print("NO JSON DOCUMENT", p.returncode, args, p.stdout[-300:], p.stderr[-300:])
            failures += 1
print(f"{runs - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
