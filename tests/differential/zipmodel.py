"""Where a zip's records, extra fields, data and descriptors lie, and a splice that keeps every
offset after it pointing where it pointed: aimed mutations change one thing, not the layout."""
import struct
import zlib

LOCAL, CENTRAL, END = b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06"
ZIP64_END, ZIP64_LOCATOR, DESCRIPTOR = b"PK\x06\x06", b"PK\x06\x07", b"PK\x07\x08"


class Extra:
    """One extra field: where its 4-byte header starts, its ID and declared body size."""

    def __init__(self, at, ident, size):
        self.at, self.ident, self.size = at, ident, size


class Header:
    """A local header or central record: the offsets of its variable parts."""

    def __init__(self, data, at, central):
        self.at, self.central = at, central
        fixed = 46 if central else 30
        base = at + (6 if central else 4)  # "version needed", where both layouts agree
        self.flags_at, self.method_at = base + 2, base + 4
        self.crc_at, self.csize_at, self.usize_at = base + 10, base + 14, base + 18
        self.name_len_at, self.extra_len_at = base + 22, base + 24
        name_len, extra_len = struct.unpack_from("<HH", data, self.name_len_at)
        self.name_at = at + fixed
        self.extra_at = self.name_at + name_len
        self.extra_end = self.end = self.extra_at + extra_len
        if central:
            self.offset_at = at + 42
            self.end += struct.unpack_from("<H", data, at + 32)[0]
        self.name = bytes(data[self.name_at:self.name_at + name_len])
        self.flags, self.method = struct.unpack_from("<HH", data, self.flags_at)
        self.extras = []
        pos, stop = self.extra_at, min(self.extra_at + extra_len, len(data))
        while pos + 4 <= stop:
            ident, size = struct.unpack_from("<HH", data, pos)
            self.extras.append(Extra(pos, ident, size))
            pos += 4 + size


class Entry:
    """A central record, its local header, and the span of data and descriptor behind it."""

    def __init__(self, data, central, local, data_end):
        self.central, self.local = central, local
        self.data_at = local.end
        self.span_end = data_end
        csize = struct.unpack_from("<I", data, central.csize_at)[0]
        zip64 = next((e for e in central.extras if e.ident == 1), None)
        if csize == 0xFFFFFFFF and zip64:
            usize = struct.unpack_from("<I", data, central.usize_at)[0]
            skip = 8 if usize == 0xFFFFFFFF else 0
            csize = struct.unpack_from("<Q", data, zip64.at + 4 + skip)[0]
        self.data_end = min(self.data_at + csize, data_end)

    @property
    def encrypted(self):
        return bool(self.central.flags & 1)

    @property
    def streamed(self):
        return bool(self.central.flags & 8)


class ZipModel:
    """The parsed layout of one archive; no entries where it is not a zip this can follow."""

    def __init__(self, data):
        self.data = bytes(data)
        self.end = self.data.rfind(END)
        self.entries, self.pointers, self.central_sizes = [], [], []
        self.central_at = self.shift = 0
        if self.end < 0 or self.end + 22 > len(self.data):
            return
        size, offset = struct.unpack_from("<II", self.data, self.end + 12)
        self.pointers.append((self.end + 16, 4))
        self.central_sizes.append((self.end + 12, 4))
        locator = self.data.rfind(ZIP64_LOCATOR, 0, self.end)
        if locator >= 0 and locator + 20 == self.end:
            self.pointers.append((locator + 8, 8))
            z64 = struct.unpack_from("<Q", self.data, locator + 8)[0]
            if self.data[z64:z64 + 4] == ZIP64_END:
                self.pointers.append((z64 + 48, 8))
                self.central_sizes.append((z64 + 40, 8))
                size, offset = struct.unpack_from("<QQ", self.data, z64 + 40)
                central_end = z64
            else:
                central_end = locator
        else:
            central_end = self.end
        self.central_at = central_end - size
        self.shift = self.central_at - offset  # bytes prepended (a self-extractor's stub)
        pos, records = self.central_at, []
        while self.data[pos:pos + 4] == CENTRAL and pos + 46 <= central_end:
            records.append(Header(self.data, pos, True))
            pos = records[-1].end
        starts = []
        for record in records:
            local = struct.unpack_from("<I", self.data, record.offset_at)[0] + self.shift
            self.pointers.append((record.offset_at, 4))
            starts.append(local)
        bounds = sorted(set(starts + [self.central_at]))
        for record, local in zip(records, starts):
            if self.data[local:local + 4] != LOCAL or local + 30 > len(self.data):
                continue
            later = [b for b in bounds if b > local]
            self.entries.append(Entry(self.data, record, Header(self.data, local, False), later[0]))

    def splice(self, at, remove, insert, grows=(), central=False):
        """Replace remove bytes at at with insert, moving every pointer behind at and adding the
        difference to each (offset, width) length field in grows, and to the central
        directory's size for a splice in a central record (at a boundary, place alone cannot
        tell)."""
        delta = len(insert) - remove
        b = bytearray(self.data)
        fields = [(p, w, "pointer") for p, w in self.pointers]
        if central:
            fields += [(p, w, "length") for p, w in self.central_sizes]
        fields += [(p, w, "length") for p, w in grows]
        for pos, width, kind in fields:
            fmt = "<Q" if width == 8 else "<I" if width == 4 else "<H"
            value = struct.unpack_from(fmt, b, pos)[0]
            if kind == "pointer" and value + self.shift < at:
                continue
            if kind == "pointer" and value in (0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF):
                continue
            struct.pack_into(fmt, b, pos, (value + delta) % (1 << (8 * width)))
        return bytes(b[:at] + insert + b[at + remove:])


def put(data, at, fmt, *values):
    b = bytearray(data)
    struct.pack_into(fmt, b, at, *values)
    return bytes(b)


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF
