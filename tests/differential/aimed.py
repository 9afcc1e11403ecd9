"""Mutations aimed at one part of a zip: its extra fields, its data descriptors, the data of its
compressed entries, or its encrypted entries. Each keeps the rest of the layout consistent (the
splice moves every offset), so the readers judge that one change."""
import random
import struct

from zipmodel import DESCRIPTOR, ZipModel, crc, put

UNICODE_PATH, TIMESTAMP, NTFS, AES, ZIP64 = 0x7075, 0x5455, 0x000A, 0x9901, 0x0001
COMPRESSED = {8, 9, 12, 14, 93, 95, 20}


def _headers(entry, rng):
    """The local header, the central record, or both (both keeps them agreeing)."""
    return rng.choice([[entry.local], [entry.central], [entry.local, entry.central]])


def _synthetic_extra(ident, entry, rng):
    """A body for a field of this ID, well formed or off by a little."""
    if ident == UNICODE_PATH:
        name = rng.choice([entry.central.name, entry.central.name + b"x", b"../up.txt",
                           b"d/\xc3\xa9.txt", b"", entry.central.name.upper()])
        check = crc(entry.central.name) if rng.random() < 0.7 else rng.randrange(1 << 32)
        return struct.pack("<BI", rng.choice([1, 1, 1, 0, 2]), check) + name
    if ident == TIMESTAMP:
        times = [rng.choice([0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 2222078400])
                 for _ in range(3)]
        flags = rng.choice([1, 3, 7, 0, 0xFF])
        return struct.pack("<B", flags) + b"".join(struct.pack("<I", t) for t in
                                                   times[:rng.choice([0, 1, 2, 3])])
    if ident == NTFS:
        stamp = rng.choice([0, 1, 116444736000000000, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF])
        size = rng.choice([24, 24, 16, 0, 32])
        return struct.pack("<IHH", 0, rng.choice([1, 1, 2]), size) + \
            struct.pack("<Q", stamp) * (size // 8)
    if ident == AES:
        return struct.pack("<HH", rng.choice([1, 2, 3]), 0x4541) + \
            struct.pack("<BH", rng.choice([1, 2, 3, 0, 4]), rng.choice([0, 8, 12, 99]))
    values = [rng.choice([0, 1, 5, 0x7FFFFFFF, 0xFFFFFFFF, 1 << 40, (1 << 64) - 1])
              for _ in range(3)]
    body = b"".join(struct.pack("<Q", v) for v in values)
    return body[:rng.choice([0, 8, 16, 24])] + struct.pack("<I", 0) * rng.choice([0, 1])


def _grow_extra(model, header, at, remove, insert, own=None):
    """Splice inside a header's extra field, keeping its extra length (and the one field's
    own size, when own is that field) in step."""
    grows = [(header.extra_len_at, 2)] + ([(own.at + 2, 2)] if own else [])
    return model.splice(at, remove, insert, grows, central=header.central)


def extras(model, rng):
    entries = model.entries
    entry = rng.choice(entries)
    headers = _headers(entry, rng)
    present = [e for e in headers[0].extras]
    choice = rng.choice(["size", "value", "duplicate", "cut", "drop", "add", "add", "add"])
    if choice in ("size", "value", "duplicate", "cut", "drop") and present:
        target = rng.choice(present)
        ident = target.ident
        # The same field in the other header, so that both change together.
        pairs = []
        for h in headers:
            match = next((e for e in h.extras if e.ident == ident), None)
            if match:
                pairs.append((h, match))
        data = model.data
        draw = rng.random()
        for h, e in sorted(pairs, key=lambda p: -p[1].at):  # back to front: offsets hold
            rng = random.Random(draw)  # the same change in both headers
            current = ZipModel(data)
            h = _same_header(current, h)
            e = next(x for x in h.extras if x.ident == ident)
            if choice == "size":
                new = rng.choice([0, e.size - 1, e.size + 1, e.size + 4, 0xFFFF]) % 0x10000
                data = put(data, e.at + 2, "<H", new)
            elif choice == "value" and e.size:
                at = e.at + 4 + rng.randrange(e.size)
                flipped = data[at] ^ (1 << rng.randrange(8))
                data = put(data, at, "<B", rng.choice([0, 0xFF, flipped]))
            elif choice == "duplicate":
                whole = bytes(data[e.at:e.at + 4 + e.size])
                data = _grow_extra(current, h, e.at + 4 + e.size, 0, whole)
            elif choice == "cut" and e.size:
                keep = rng.randrange(e.size)
                own = e if rng.random() < 0.5 else None
                data = _grow_extra(current, h, e.at + 4 + keep, e.size - keep, b"", own)
            elif choice == "drop":
                data = _grow_extra(current, h, e.at, 4 + e.size, b"")
        return data, f"extra {ident:#06x} {choice} in {_where(headers)} of {_named(entry)}"
    ident = rng.choice([UNICODE_PATH, TIMESTAMP, NTFS, AES, ZIP64])
    body = _synthetic_extra(ident, entry, rng)
    field = struct.pack("<HH", ident, len(body)) + body
    data = model.data
    for h in sorted(headers, key=lambda h: -h.at):
        current = ZipModel(data)
        h = _same_header(current, h)
        at = h.extra_at + rng.choice([0, h.extra_end - h.extra_at])
        data = _grow_extra(current, h, at, 0, field)
    return data, (f"extra {ident:#06x} added ({len(body)} bytes) to {_where(headers)} "
                  f"of {_named(entry)}")


def _same_header(model, old):
    """The header in a re-read model that stands for old (same place in the entry order)."""
    for e in model.entries:
        for h in (e.local, e.central):
            if h.central == old.central and h.name == old.name:
                return h
    raise LookupError(old.name)


def _where(headers):
    return "+".join("central" if h.central else "local" for h in headers)


def _named(entry):
    return entry.central.name.decode(errors="replace")[:40]


def _descriptor(entry, data, form, wrong):
    crc_, csize, usize = struct.unpack_from("<III", data, entry.central.crc_at)
    csize = entry.data_end - entry.data_at if csize == 0xFFFFFFFF else csize
    if wrong == "crc":
        crc_ ^= 1
    elif wrong == "csize":
        csize += 1
    elif wrong == "usize":
        usize = max(usize - 1, 0)
    sig = DESCRIPTOR if "signed" in form.split("-") else b""
    sizes = struct.pack("<QQ", csize, usize) if form.endswith("64") else \
        struct.pack("<II", csize, usize)
    return sig + struct.pack("<I", crc_) + sizes


def descriptors(model, rng):
    entry = rng.choice(model.entries)
    form = rng.choice(["signed-32", "unsigned-32", "signed-64", "unsigned-64"])
    wrong = rng.choice([None, None, "crc", "csize", "usize"])
    data = model.data
    if entry.streamed:
        choice = rng.choice(["rewrite", "rewrite", "drop", "clear-flag"])
    else:
        choice = "stream"
    tail = entry.span_end - entry.data_end
    if choice == "drop":
        return model.splice(entry.data_end, tail, b""), f"descriptor dropped from {_named(entry)}"
    if choice == "clear-flag":
        for h in (entry.local, entry.central):
            data = put(data, h.flags_at, "<H", h.flags & ~8)
        return data, f"descriptor flag cleared, descriptor kept, in {_named(entry)}"
    if choice == "stream":
        # As a streaming writer does: flag bit 3, zeros in the local header, then the descriptor.
        for h in (entry.local, entry.central):
            data = put(data, h.flags_at, "<H", h.flags | 8)
        if rng.random() < 0.7:
            data = put(data, entry.local.crc_at, "<III", 0, 0, 0)
    descriptor = _descriptor(entry, model.data, form, wrong)
    data = ZipModel(data).splice(entry.data_end, tail if choice == "rewrite" else 0, descriptor)
    wrongly = f" wrong {wrong}" if wrong else ""
    return data, f"descriptor {choice} {form}{wrongly} in {_named(entry)}"


def _data_change(model, entry, rng, lo, hi, label):
    """Flip, set or cut bytes in [lo, hi) of an entry's data."""
    if hi <= lo:
        return None
    choice = rng.choice(["flip", "flip", "byte", "zero-run", "cut", "append"])
    data = model.data
    if choice == "flip":
        at = rng.randrange(lo, hi)
        bit = rng.randrange(8)
        return put(data, at, "<B", data[at] ^ (1 << bit)), f"{label}: flip bit {bit} at {at}"
    if choice == "byte":
        at = rng.randrange(lo, hi)
        return put(data, at, "<B", rng.randrange(256)), f"{label}: set byte {at}"
    if choice == "zero-run":
        at = rng.randrange(lo, hi)
        run = min(rng.choice([2, 8, 64]), hi - at)
        return data[:at] + bytes(run) + data[at + run:], f"{label}: {run} zeros at {at}"
    # cut or append: the sizes in both headers (and any descriptor) follow, so only the stream
    # itself is short or long.
    cut = rng.randrange(1, hi - lo + 1) if choice == "cut" else -rng.choice([1, 16])
    insert = b"" if cut > 0 else bytes(rng.randrange(256) for _ in range(-cut))
    at = hi if cut < 0 else hi - cut
    grows = [(h.csize_at, 4) for h in (entry.local, entry.central)
             if struct.unpack_from("<I", data, h.csize_at)[0] not in (0, 0xFFFFFFFF)]
    tail = data[entry.data_end:entry.span_end]
    if tail[:4] == DESCRIPTOR:
        grows.append((entry.data_end + 4 + 4, 4))
    elif len(tail) in (12, 20):
        grows.append((entry.data_end + 4, 4))
    return model.splice(at, max(cut, 0), insert, grows), f"{label}: {choice} {abs(cut)} bytes"


def methods(model, rng):
    chosen = [e for e in model.entries if e.central.method in COMPRESSED and not e.encrypted
              and e.data_end > e.data_at]
    if not chosen:
        return None
    entry = rng.choice(chosen)
    return _data_change(model, entry, rng, entry.data_at, entry.data_end,
                        f"method {entry.central.method} data of {_named(entry)}")


def encrypted(model, rng):
    chosen = [e for e in model.entries if e.encrypted and e.data_end > e.data_at]
    if not chosen:
        return None
    entry = rng.choice(chosen)
    lo, hi = entry.data_at, entry.data_end
    aes = next((x for x in entry.central.extras if x.ident == AES), None)
    if aes:
        strength = model.data[aes.at + 8] if aes.size >= 7 else 3
        salt = {1: 8, 2: 12, 3: 16}.get(strength, 16)
        parts = {"salt": (lo, lo + salt), "verifier": (lo + salt, lo + salt + 2),
                 "data": (lo + salt + 2, hi - 10), "authentication code": (hi - 10, hi)}
        if rng.random() < 0.2:
            at = aes.at + 4 + rng.choice([0, 4, 5])
            value = rng.choice([1, 2, 3, 0, 4, 8, 12, 99])
            headers = [entry.central] + ([entry.local] if rng.random() < 0.7 else [])
            data = model.data
            for h in headers:
                field = next((x for x in h.extras if x.ident == AES), None)
                if field:
                    data = put(data, field.at + 4 + (at - aes.at - 4), "<B", value)
            return data, f"aes field +{at - aes.at} set to {value} in {_named(entry)}"
    else:
        parts = {"header": (lo, lo + 11), "check byte": (lo + 11, lo + 12),
                 "data": (lo + 12, hi)}
    name = rng.choice(list(parts))
    a, b = parts[name]
    return _data_change(model, entry, rng, a, min(b, hi),
                        f"{'aes' if aes else 'zipcrypto'} {name} of {_named(entry)}")


AIMS = {"extras": extras, "descriptors": descriptors, "methods": methods,
        "encrypted": encrypted}


def aimed(data, rng, aims):
    """One aimed mutant and what was done, or None where the seed offers nothing to aim at."""
    try:
        model = ZipModel(data)
        if not model.entries:
            return None
        for aim in rng.sample(aims, len(aims)):
            result = AIMS[aim](model, rng)
            if result:
                return result
    except (LookupError, struct.error, ValueError, IndexError):
        return None
    return None
