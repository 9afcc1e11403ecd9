#!/usr/bin/env python3
"""Archive one small tree with every real writer at hand, extract each archive with zorrt
(by path and from standard input, on 1 and 4 threads) and with unzip, bsdtar and 7z, and print
where the extracted trees differ in names, contents, types, modes and times."""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

PASSWORD = "secret"
# 2040-06-01 12:00:00 UTC: past 2038, so a signed 32-bit reader gets it wrong.
FUTURE = 2222078400


def make_tree(root, big_lines):
    if root.exists():
        shutil.rmtree(root)
    (root / "dir" / "sub").mkdir(parents=True)
    (root / "empty").mkdir()
    (root / "dir" / "a.txt").write_text("alpha\n")
    (root / "dir" / "sub" / "b.txt").write_text("beta\n" * 10)
    run = root / "run.sh"
    run.write_text("#!/bin/sh\necho hi\n")
    run.chmod(0o755)
    os.symlink("dir/a.txt", root / "link")
    (root / "h\u00e9llo-\u00fcn\u00ef-\u65e5\u672c.txt").write_text("utf-8 name\n")
    future = root / "future.txt"
    future.write_text("from 2040\n")
    os.utime(future, (FUTURE, FUTURE))
    big = root / "big.txt"
    with big.open("w") as out:
        for i in range(big_lines):
            out.write(f"line {i} of a large compressible file\n")
    # Folders last, so writing files into them does not move their times.
    for d in [root / "dir" / "sub", root / "dir", root / "empty", root]:
        os.utime(d, (1700000000, 1700000000))


def run(cmd, cwd=None, stdin=None, stdout=None, shell=False):
    return subprocess.run(cmd, cwd=cwd, stdin=stdin, stdout=stdout or subprocess.DEVNULL,
                          stderr=subprocess.PIPE, shell=shell, timeout=120)


def python_zip(out, method, streamed=False):
    def write(zf, base):
        for path in sorted(base.rglob("*")):
            rel = path.relative_to(base.parent).as_posix()
            if path.is_symlink():
                info = zipfile.ZipInfo(rel, time.localtime(path.lstat().st_mtime)[:6])
                info.create_system = 3
                info.external_attr = (0o120777 << 16)
                zf.writestr(info, os.readlink(path))
            elif path.is_dir():
                zf.write(path, rel + "/")
            else:
                zf.write(path, rel, compress_type=method)
        zf.write(base, base.name + "/")
    if streamed:
        # A pipe is not seekable: zipfile then writes data descriptors.
        proc = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=open(out, "wb"))
        with zipfile.ZipFile(proc.stdin, "w", method) as zf:
            write(zf, TREE)
        proc.stdin.close()
        proc.wait()
    else:
        with zipfile.ZipFile(out, "w", method) as zf:
            write(zf, TREE)


def writers():
    t = TREE.name
    pw = PASSWORD
    return {
        "infozip": f"zip -qr {{out}} {t}",
        "infozip-y": f"zip -qry {{out}} {t}",
        "infozip-bzip2": f"zip -qry -Z bzip2 {{out}} {t}",
        "infozip-zipcrypto": f"zip -qry -P {pw} {{out}} {t}",
        "infozip-stream": f"zip -qry - {t} | cat > {{out}}",
        "python-deflate": lambda o: python_zip(o, zipfile.ZIP_DEFLATED),
        "python-bzip2": lambda o: python_zip(o, zipfile.ZIP_BZIP2),
        "python-lzma": lambda o: python_zip(o, zipfile.ZIP_LZMA),
        "python-stream": lambda o: python_zip(o, zipfile.ZIP_DEFLATED, streamed=True),
        "bsdtar-deflate": f"bsdtar --format zip -cf {{out}} {t}",
        "bsdtar-store": f"bsdtar --format zip --options zip:compression=store -cf {{out}} {t}",
        "bsdtar-zipcrypt": f"bsdtar --format zip --options zip:encryption=zipcrypt "
                           f"--passphrase {pw} -cf {{out}} {t}",
        "bsdtar-aes256": f"bsdtar --format zip --options zip:encryption=aes256 "
                         f"--passphrase {pw} -cf {{out}} {t}",
        "bsdtar-stream": f"bsdtar --format zip -cf - {t} | cat > {{out}}",
        "7z-default": f"7z a -bd -tzip {{out}} {t}",
        "7z-deflate": f"7z a -bd -tzip -mm=Deflate {{out}} {t}",
        "7z-deflate64": f"7z a -bd -tzip -mm=Deflate64 {{out}} {t}",
        "7z-bzip2": f"7z a -bd -tzip -mm=BZip2 {{out}} {t}",
        "7z-lzma": f"7z a -bd -tzip -mm=LZMA {{out}} {t}",
        "7z-zipcrypto": f"7z a -bd -tzip -p{pw} {{out}} {t}",
        "7z-aes256": f"7z a -bd -tzip -p{pw} -mem=AES256 {{out}} {t}",
        "7z-links": f"7z a -bd -tzip -snl {{out}} {t}",
    }


def make_archives(outdir):
    outdir.mkdir(parents=True, exist_ok=True)
    made = []
    for name, how in writers().items():
        out = (outdir / f"{name}.zip").resolve()
        out.unlink(missing_ok=True)
        if callable(how):
            how(out)
        else:
            r = run(how.format(out=out), cwd=TREE.parent, shell=True)
            if r.returncode != 0:
                print(f"{name}: writer failed: {r.stderr.decode(errors='replace')}")
                continue
        made.append(out)
    return made


def snapshot(root):
    """Every path under root: type, mode bits, whole-second mtime, content digest or target."""
    tree = {}
    for path in sorted(root.rglob("*")):
        st = path.lstat()
        rel = path.relative_to(root).as_posix()
        if path.is_symlink():
            what = ("link", os.readlink(path))
        elif path.is_dir():
            what = ("dir", "")
        else:
            what = ("file", hashlib.sha256(path.read_bytes()).hexdigest()[:12])
        tree[rel] = (what[0], oct(st.st_mode & 0o7777), int(st.st_mtime), what[1])
    return tree


def extractors(zorrt, pwfile):
    z = [zorrt, "extract", "--password-file", str(pwfile), "-q"]
    return {
        "zorrt": lambda a, d: run(z + [a, "-C", d]),
        "zorrt-stdin": lambda a, d: run(z + ["-", "-C", d], stdin=open(a, "rb")),
        "zorrt-4": lambda a, d: run(z + [a, "-C", d]),
        "unzip": lambda a, d: run(["unzip", "-q", "-P", PASSWORD, a, "-d", d]),
        "bsdtar": lambda a, d: run(["bsdtar", "--passphrase", PASSWORD, "-xf", a, "-C", d]),
        "7z": lambda a, d: run(["7z", "x", "-bd", "-y", "-snl", f"-p{PASSWORD}", f"-o{d}", a]),
    }


FIELDS = ("type", "mode", "mtime", "content")


def differences(mine, theirs):
    """What differs between two snapshots, as 'field: names' phrases."""
    found = []
    missing = sorted(set(theirs) - set(mine))
    extra = sorted(set(mine) - set(theirs))
    if missing:
        found.append("missing " + ",".join(missing))
    if extra:
        found.append("extra " + ",".join(extra))
    for i, field in enumerate(FIELDS):
        names = [n for n in sorted(set(mine) & set(theirs)) if mine[n][i] != theirs[n][i]]
        if names:
            found.append(f"{field} " + ",".join(n.split("/")[-1] for n in names))
    return "; ".join(found) or "same"


def compare(archives, zorrt, scratch):
    scratch.mkdir(parents=True, exist_ok=True)
    pwfile = scratch / "password"
    pwfile.write_text(PASSWORD + "\n")
    pwfile.chmod(0o600)
    inconsistent = 0
    peers = ("unzip", "bsdtar", "7z")
    print("| archive | zorrt | zorrt stdin / 4 threads | " + " | ".join(f"vs {p}" for p in peers) + " |")
    print("|---|---|---|" + "---|" * len(peers))
    notes = []
    for archive in archives:
        trees, status = {}, {}
        for tool, extract in extractors(zorrt, pwfile).items():
            dest = scratch / archive.stem / tool
            if dest.exists():
                shutil.rmtree(dest)
            dest.mkdir(parents=True)
            os.environ["ZORARCHIVER_THREADS"] = "4" if tool == "zorrt-4" else "1"
            r = extract(str(archive), str(dest))
            status[tool] = r.returncode
            if r.returncode:
                err = r.stderr.decode(errors="replace").strip().splitlines()
                notes.append(f"{archive.name}: {tool} exit {r.returncode}: " + " / ".join(err[:2]))
            trees[tool] = snapshot(dest)
        mine = trees["zorrt"]
        same = all(trees[t] == mine and status[t] == status["zorrt"] for t in ("zorrt-stdin", "zorrt-4"))
        inconsistent += not same
        cells = [f"exit {status['zorrt']}", "same" if same else "DIFFERENT"]
        for p in peers:
            cell = differences(mine, trees[p])
            cells.append(cell if not status[p] else f"(exit {status[p]}) {cell}")
        print(f"| {archive.stem} | " + " | ".join(cells) + " |")
    print()
    for n in notes:
        print(n[:300])
    return inconsistent


def main():
    global TREE
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--zorrt", default="build/tools/zorrt")
    p.add_argument("--work", default="/tmp/differential/writers")
    p.add_argument("--seeds-only", action="store_true",
                   help="a small tree, archives only: the seeds of mutate.py")
    args = p.parse_args()
    os.umask(0o022)
    work = Path(args.work).resolve()
    TREE = work / "src" / "tree"
    make_tree(TREE, 300 if args.seeds_only else 120000)
    archives = make_archives(work / "archives")
    if args.seeds_only:
        return
    sys.exit(1 if compare(archives, os.path.abspath(args.zorrt), work / "out") else 0)


if __name__ == "__main__":
    main()
