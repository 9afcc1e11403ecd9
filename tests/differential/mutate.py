#!/usr/bin/env python3
"""Mutate seed zips (byte by byte, or aimed with --aim) and run each mutant through zorrt,
unzip and bsdtar.

Classes: stdin-vs-path (zorrt extract gives another result from standard input), false-refusal
(zorrt fails where unzip and bsdtar both extract the same tree), success-over-damage (zorrt exits
0 where both peers fail), other-contents (all three succeed but zorrt's tree differs from the
peers' common one), test-vs-extract (zorrt test and zorrt extract disagree), crash (a signal, an
unexpected status, a 10 s timeout or a sanitizer report) and escape (anything written beside the
destination). Refusals the extraction rules make on purpose are counted apart as deliberate."""
import argparse
import collections
import functools
import hashlib
import json
import multiprocessing
import os
import random
import re
import resource
import shutil
import struct
import subprocess
import sys
from pathlib import Path

from aimed import AIMS, aimed

PASSWORD = "secret"
TIMEOUT = 10
# A sanitized build's reports: a status of their own, and their words in case one exits anyway.
SANITIZER_ENV = {"ASAN_OPTIONS": "exitcode=86:detect_leaks=1:abort_on_error=0",
                 "UBSAN_OPTIONS": "exitcode=86:print_stacktrace=1"}
SANITIZER_REPORT = re.compile(
    r"ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")

# Refusals docs/extraction.md makes on purpose: headers that disagree, several zip64 fields,
# overlapping spans, names and links the safety rules refuse.
DELIBERATE = re.compile(
    r"disagree|zip64 fields|overlap|share a local header|leaves the destination|absolute"
    r"|drive letter|\.\. component|NUL byte|passes through|link target is absolute"
    r"|points outside|longer than the system|name is empty|says nothing|folder that holds"
    r"|local header names it|data descriptor runs into|runs into the central directory")

SIGNATURES = [b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06", b"PK\x06\x06", b"PK\x06\x07",
              b"PK\x07\x08"]


def structure_offsets(data):
    """Start of every record that carries a signature, to aim mutations at headers."""
    found = []
    for sig in SIGNATURES:
        at = data.find(sig)
        while at >= 0:
            found.append(at)
            at = data.find(sig, at + 1)
    return sorted(found)


RECORDS = {b"PK\x03\x04": ("local header", 30), b"PK\x01\x02": ("central record", 46),
           b"PK\x05\x06": ("end record", 22), b"PK\x06\x06": ("zip64 end record", 56),
           b"PK\x06\x07": ("zip64 locator", 20), b"PK\x07\x08": ("data descriptor", 16)}


def region(data, at):
    """Which part of the seed an offset falls in: a record's fixed field, or what follows it."""
    heads = [h for h in structure_offsets(data) if at is not None and h <= at]
    if not heads:
        return "before any record"
    head = heads[-1]
    name, fixed = RECORDS[bytes(data[head:head + 4])]
    if at - head < fixed:
        return f"{name} +{at - head}"
    return f"after {name} (name, extra, data or comment)"


def end_record(data):
    return data.rfind(b"PK\x05\x06")


def mutate(data, rng):
    """One mutant of data and a short phrase naming what was done."""
    b = bytearray(data)
    n = len(b)
    heads = structure_offsets(data)

    def spot():
        # Half the time inside a record's fields or just after them (name, extra field).
        if heads and rng.random() < 0.5:
            return min(n - 1, rng.choice(heads) + rng.randrange(80))
        return rng.randrange(n)

    kind = rng.choice(["flip", "zero", "ones", "byte", "field16", "field32", "truncate",
                       "insert", "duplicate", "delete", "append", "cut-comment", "counts",
                       "flip", "field16", "field32"])
    if kind == "flip":
        at = spot()
        bit = rng.randrange(8)
        b[at] ^= 1 << bit
        return bytes(b), f"flip bit {bit} at {at}"
    if kind in ("zero", "ones", "byte"):
        at = spot()
        b[at] = {"zero": 0, "ones": 0xFF}.get(kind, rng.randrange(256))
        return bytes(b), f"set byte {at} to {b[at]:#04x}"
    if kind in ("field16", "field32"):
        width = 2 if kind == "field16" else 4
        at = min(spot(), n - width)
        old = int.from_bytes(b[at:at + width], "little")
        new = rng.choice([0, 1, old + 1, old - 1 if old else 1, (1 << (8 * width)) - 1,
                          rng.randrange(1 << (8 * width))]) % (1 << (8 * width))
        b[at:at + width] = new.to_bytes(width, "little")
        return bytes(b), f"set {width}-byte field at {at} from {old} to {new}"
    if kind == "truncate":
        at = rng.randrange(n)
        return bytes(b[:at]), f"truncate to {at}"
    if kind == "insert":
        at = spot()
        extra = bytes(rng.randrange(256) for _ in range(rng.choice([1, 2, 4, 16])))
        return bytes(b[:at] + extra + b[at:]), f"insert {len(extra)} bytes at {at}"
    if kind == "duplicate":
        at = rng.randrange(n)
        length = rng.randrange(1, min(256, n - at) + 1)
        return bytes(b[:at + length] + b[at:at + length] + b[at + length:]), \
            f"duplicate {length} bytes at {at}"
    if kind == "delete":
        at = spot()
        length = rng.randrange(1, min(64, n - at) + 1)
        return bytes(b[:at] + b[at + length:]), f"delete {length} bytes at {at}"
    if kind == "append":
        extra = rng.choice([b"\n", b"\0" * 512, b"PK\x05\x06", os.urandom(rng.randrange(1, 64))])
        return bytes(b + extra), f"append {len(extra)} bytes"
    eocd = end_record(data)
    if eocd < 0 or eocd + 22 > n:
        at = rng.randrange(n)
        return bytes(b[:at]), f"truncate to {at}"
    if kind == "cut-comment":
        length = struct.unpack_from("<H", b, eocd + 20)[0]
        if length and rng.random() < 0.5:
            return bytes(b[:eocd + 22 + rng.randrange(length)]), "cut the comment short"
        struct.pack_into("<H", b, eocd + 20, length + rng.choice([1, 5, 100]))
        return bytes(b), "comment length past the end"
    # counts: entries on this disk, total entries, central size, central offset
    field, width = rng.choice([(8, 2), (10, 2), (12, 4), (16, 4), (4, 2), (6, 2)])
    old = int.from_bytes(b[eocd + field:eocd + field + width], "little")
    new = rng.choice([0, old + 1, max(old - 1, 0), (1 << (8 * width)) - 1]) % (1 << (8 * width))
    b[eocd + field:eocd + field + width] = new.to_bytes(width, "little")
    return bytes(b), f"end record field +{field} from {old} to {new}"


def file_limit(size):
    # Mutated bombs make the peers write gigabytes; a cap keeps /tmp alive.
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))


def run(cmd, cwd=None, env=None, limit=64 << 20, stdin=subprocess.DEVNULL):
    try:
        r = subprocess.run(cmd, cwd=cwd, env=env, stdin=stdin,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TIMEOUT,
                           preexec_fn=file_limit(limit))
        return r.returncode, r.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return "timeout", ""


def snapshot(root):
    tree = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                tree[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                tree[rel] = ("dir", "")
            elif os.path.isfile(path):
                digest = hashlib.sha256()
                with open(path, "rb") as f:
                    for chunk in iter(lambda: f.read(1 << 20), b""):
                        digest.update(chunk)
                tree[rel] = ("file", digest.hexdigest())
            else:
                tree[rel] = ("other", "")
    return tree


def fresh_box(box):
    if os.path.lexists(box):
        subprocess.run(["chmod", "-R", "u+rwx", box], stderr=subprocess.DEVNULL)
        shutil.rmtree(box, ignore_errors=True)
    os.makedirs(os.path.join(box, "dest"))
    return os.path.join(box, "dest")


def reason(stderr, archive):
    """zorrt's first message, with names and numbers taken out, as the key of its class."""
    lines = [l for l in stderr.splitlines() if l.startswith("zorarchiver:") or "error" in l]
    text = (lines or stderr.splitlines() or [""])[0].replace(archive, "A")
    text = re.sub(r"'[^']*'", "'X'", text)
    text = re.sub(r"\d+", "N", text)
    return text.strip()[:160]


def offset_of(how):
    m = re.search(r" at (\d+)", how) or re.search(r"truncate to (\d+)", how)
    return int(m.group(1)) if m else None


PEER_TESTS = {
    "unzip": lambda a: run(["unzip", "-qq", "-t", "-P", PASSWORD, a])[0] in (0, 1),
    "bsdtar": lambda a: run(["bsdtar", "--passphrase", PASSWORD, "-xf", a, "-O"])[0] == 0,
    "7z": lambda a: run(["7z", "t", f"-p{PASSWORD}", a])[0] == 0,
}


@functools.lru_cache(maxsize=None)
def peers_reading(seed):
    """The peers that read the seed itself: only their failures on its mutants say something."""
    return tuple(name for name, reads in PEER_TESTS.items() if reads(seed))


def seven_zip(archive):
    return "7z reads it" if run(["7z", "t", f"-p{PASSWORD}", archive])[0] == 0 else "7z fails"


def judge(task):
    seed, index, zorrt, work, pwfile, salt, aims = task
    rng = random.Random(f"{salt}:{os.path.basename(seed)}:{index}")
    data = Path(seed).read_bytes()
    aimed_mutant = aims and aimed(data, rng, aims)
    aimed_how = bool(aimed_mutant)
    mutant, how = aimed_mutant or mutate(data, rng)
    wid = multiprocessing.current_process().name.split("-")[-1]
    scratch = os.path.join(work, f"w{wid}")
    os.makedirs(scratch, exist_ok=True)
    archive = os.path.join(scratch, "m.zip")
    Path(archive).write_bytes(mutant)
    env = dict(os.environ, ZORARCHIVER_THREADS=rng.choice(["1", "4"]), **SANITIZER_ENV)

    zbox = os.path.join(scratch, "zbox")
    zdest = fresh_box(zbox)
    zx, zx_err = run([zorrt, "extract", "-q", "--password-file", pwfile, archive, "-C", zdest],
                     env=env, limit=1 << 30)
    escaped = sorted(set(os.listdir(zbox)) - {"dest"})
    ztree = snapshot(zdest)
    zt, zt_err = run([zorrt, "test", "-q", "--password-file", pwfile, archive], env=env)
    sdest = fresh_box(os.path.join(scratch, "sbox"))
    with open(archive, "rb") as stdin:
        zs, zs_err = run([zorrt, "extract", "-q", "--password-file", pwfile, "-", "-C", sdest],
                    env=env, limit=1 << 30, stdin=stdin)
    stree = snapshot(sdest)

    udest = fresh_box(os.path.join(scratch, "ubox"))
    ux, _ = run(["unzip", "-qq", "-o", "-P", PASSWORD, archive, "-d", udest])
    ut, _ = run(["unzip", "-qq", "-t", "-P", PASSWORD, archive])
    bdest = fresh_box(os.path.join(scratch, "bbox"))
    bx, _ = run(["bsdtar", "--passphrase", PASSWORD, "-xf", archive, "-C", bdest])
    utree, btree = snapshot(udest), snapshot(bdest)

    unzip_ok = ux in (0, 1) and ut in (0, 1)
    peers_agree = unzip_ok and bx == 0 and utree == btree
    peers_fail = not unzip_ok and bx != 0
    why = reason(zx_err or zt_err, archive)
    classes = []
    reports = [l for l in (zx_err + zt_err + zs_err).splitlines() if SANITIZER_REPORT.search(l)]
    if reports:
        # The kind of report (and UBSan's source line), without the addresses that differ per run.
        line = re.sub(r"==\d+==| on (unknown )?address.*|0x[0-9a-fA-F]+", "", reports[0])
        classes.append(("crash", "sanitizer: " + reason(line, archive)))
    elif zx not in (0, 1) or zt not in (0, 1) or zs not in (0, 1):
        classes.append(("crash", f"extract {zx}, test {zt}: {why}"))
    if escaped:
        classes.append(("escape", " ".join(escaped)))
    if zx in (0, 1) and zt in (0, 1) and (zx == 0) != (zt == 0):
        classes.append(("test-vs-extract", f"extract {zx}, test {zt}: "
                        + reason(zx_err if zx else zt_err, archive)))
    if zs != zx or stree != ztree:
        classes.append(("stdin-vs-path", f"by path {zx}, from standard input {zs}: {why}"))
    if zx == 1 and peers_agree and utree:
        missing = sorted(k for k in utree if ztree.get(k) != utree[k])
        kind = "deliberate" if DELIBERATE.search(zx_err) else "false-refusal"
        classes.append((kind, why + (" [some entries missing; " if missing else
                                     " [every entry extracted; ") + seven_zip(archive) + "]"))
    witnesses = peers_reading(seed)
    if zx == 0 and peers_fail and len(witnesses) >= 2:
        # 7z is the third opinion, and the only one on methods the others lack (Deflate64).
        readers = [w for w in witnesses if PEER_TESTS[w](archive)]
        where = " ".join(how.split(" ")[:3]) if aimed_how else \
            f"{how.split(' ')[0]} in {region(data, offset_of(how))}"
        if not readers:
            classes.append(("success-over-damage", f"{where}: {', '.join(witnesses)} all fail"))
        elif readers == ["7z"] and {"unzip", "bsdtar"} <= set(witnesses):
            # Both peers that read the seed fail; 7z alone reads the mutant. Counted apart, as
            # 7z is the most lenient of the three.
            classes.append(("success-over-damage", f"{where}: unzip, bsdtar fail; 7z reads it"))
    if zx == 0 and peers_agree and ztree != utree:
        diff = sorted(k for k in set(ztree) | set(utree) if ztree.get(k) != utree.get(k))
        classes.append(("other-contents", f"{len(diff)} paths differ"))
    return {"seed": seed, "index": index, "how": how, "classes": classes,
            "zorrt": [zx, zt, zs], "unzip": [ux, ut], "bsdtar": bx,
            "zorrt_message": zx_err.strip().splitlines()[:3], "mutant": mutant.hex()
            if classes and len(mutant) < 200000 else None}


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("seeds", nargs="+", help="seed zip files")
    p.add_argument("--zorrt", default="build/tools/zorrt")
    p.add_argument("--mutants", type=int, default=20000, help="in all, spread over the seeds")
    p.add_argument("--jobs", type=int, default=6)
    p.add_argument("--work", default="/tmp/differential/mutants")
    p.add_argument("--salt", default="0", help="another salt gives other mutants of each seed")
    p.add_argument("--aim", default="", help="comma-separated: " + ", ".join(AIMS) +
                   "; mutants aimed there (bytes anywhere where a seed has nothing to aim at)")
    args = p.parse_args()
    os.umask(0o022)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    pwfile = os.path.join(work, "password")
    Path(pwfile).write_text(PASSWORD + "\n")
    os.chmod(pwfile, 0o600)
    seeds = [os.path.abspath(s) for s in args.seeds]
    zorrt = os.path.abspath(args.zorrt)
    aims = [a for a in args.aim.split(",") if a]
    unknown = set(aims) - set(AIMS)
    if unknown:
        p.error("unknown aim: " + ", ".join(sorted(unknown)))
    tasks = [(seeds[i % len(seeds)], i // len(seeds), zorrt, work, pwfile, args.salt, aims)
             for i in range(args.mutants)]
    found = collections.defaultdict(list)
    with multiprocessing.Pool(args.jobs) as pool, \
            open(os.path.join(work, "results.jsonl"), "w") as log:
        for done, result in enumerate(pool.imap_unordered(judge, tasks, chunksize=8), 1):
            for cls, key in result["classes"]:
                found[(cls, key)].append(result)
            if result["classes"]:
                log.write(json.dumps(result) + "\n")
            if done % 1000 == 0:
                print(f"{done} mutants", file=sys.stderr, flush=True)
    keep = os.path.join(work, "classes")
    shutil.rmtree(keep, ignore_errors=True)
    os.makedirs(keep)
    ranked = sorted(found.items(), key=lambda kv: (kv[0][0] == "deliberate", -len(kv[1])))
    for n, ((cls, key), results) in enumerate(ranked):
        smallest = min((r for r in results if r["mutant"]), key=lambda r: len(r["mutant"]),
                       default=None)
        where = ""
        if smallest:
            where = os.path.join(keep, f"{n:03d}-{cls}.zip")
            Path(where).write_bytes(bytes.fromhex(smallest["mutant"]))
        seeds_hit = len({r["seed"] for r in results})
        print(f"{len(results):6d}  {cls:20} {key}\n        {seeds_hit} seeds; e.g. "
              f"{os.path.basename(smallest['seed']) if smallest else '?'}: "
              f"{smallest['how'] if smallest else ''} -> {where}")


if __name__ == "__main__":
    main()
