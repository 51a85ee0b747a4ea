"""A small PNG reader: every colour type at 1 to 8 bits a sample, non-interlaced, every
filter type, transparency (tRNS) included.

rsvg-convert writes 8-bit RGBA or RGB; the pack's compression step writes palettes and
whatever optipng reduces a picture to (grey, fewer bits a pixel). The checks need to read
all of those; anything else (16-bit samples, interlacing) is refused with a message that
says what the file holds. Rows stored without a filter decode at C speed, so the
generator can read whole pictures by first having them rewritten unfiltered.
"""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Samples a pixel for each colour type: grey, RGB, palette, grey and alpha, RGBA.
_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
_DEPTHS = {0: (1, 2, 4, 8), 2: (8,), 3: (1, 2, 4, 8), 4: (8,), 6: (8,)}


class PngError(ValueError):
    pass


class FilteredRows(PngError):
    """Raised by read(..., filtered=False) for a picture with filtered rows."""


class Image:
    """Decoded pixels, rows top to bottom, 4 bytes (R, G, B, A) a pixel."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels

    def rgba(self, x, y):
        i = (y * self.width + x) * 4
        return tuple(self.pixels[i:i + 4])

    def alpha(self, x, y):
        return self.pixels[(y * self.width + x) * 4 + 3]


def read_size(path):
    """(width, height) from the header alone."""
    with open(path, "rb") as f:
        head = f.read(33)
    if len(head) < 33 or head[:8] != SIGNATURE or head[12:16] != b"IHDR":
        raise PngError(f"{path}: not a PNG file")
    return struct.unpack(">II", head[16:24])


def _chunks(data, path):
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            raise PngError(f"{path}: truncated {kind.decode('latin-1')} chunk")
        yield kind, body
        pos += 12 + length
        if kind == b"IEND":
            return
    raise PngError(f"{path}: no IEND chunk (file truncated?)")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, stride, height, bpp, path, filtered):
    """The rows' bytes, filters undone, concatenated."""
    if len(raw) != height * (stride + 1):
        raise PngError(f"{path}: image data is {len(raw)} bytes, expected {height * (stride + 1)}")
    kinds = raw[::stride + 1]
    if not kinds.strip(b"\0"):
        view = memoryview(raw)
        return b"".join(view[y * (stride + 1) + 1:(y + 1) * (stride + 1)] for y in range(height))
    if not filtered:
        raise FilteredRows(f"{path}: has filtered rows")
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 0:
            pass
        elif kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upleft = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, prev[i], upleft)) & 0xFF
        else:
            raise PngError(f"{path}: row {y} has unknown filter type {kind}")
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return out


def _samples(rows, width, height, stride, depth):
    """One byte a sample from rows packed at `depth` bits (each row padded to a byte)."""
    if depth == 8:
        return bytes(rows)
    per_byte = 8 // depth
    mask = (1 << depth) - 1
    tables = [bytes((b >> (8 - depth * (j + 1))) & mask for b in range(256))
              for j in range(per_byte)]
    out = bytearray()
    for y in range(height):
        row = bytes(rows[y * stride:(y + 1) * stride])
        line = bytearray(stride * per_byte)
        for j, table in enumerate(tables):
            line[j::per_byte] = row.translate(table)
        out += line[:width]
    return bytes(out)


def _key_alpha(pixels32, key):
    """255 for each pixel, 0 where it equals the colour key `key`."""
    return bytes(map(key.__eq__, pixels32)).translate(b"\xff\x00" + bytes(254))


def read(path, filtered=True):
    """Decode the file at `path` into an Image (always RGBA). With filtered=False, a file
    whose rows are filtered (slow to undo here) raises FilteredRows instead."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        raise PngError(f"{path}: not a PNG file")
    header = None
    palette = None
    transparency = None
    idat = []
    for kind, body in _chunks(data, path):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            transparency = body
        elif kind == b"IDAT":
            idat.append(body)
    if header is None:
        raise PngError(f"{path}: no IHDR chunk")
    width, height, depth, colour, _compression, _filter, interlace = header
    if colour not in _CHANNELS or depth not in _DEPTHS[colour]:
        raise PngError(f"{path}: bit depth {depth}, colour type {colour}; "
                       "only 1 to 8 bits a sample are read")
    if interlace:
        raise PngError(f"{path}: interlaced PNGs are not read")
    if colour == 3 and (palette is None or len(palette) % 3 or not palette):
        raise PngError(f"{path}: a palette picture without a usable palette")
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise PngError(f"{path}: broken image data ({e})") from None
    channels = _CHANNELS[colour]
    stride = (width * channels * depth + 7) // 8
    rows = _unfilter(raw, stride, height, max(1, channels * depth // 8), path, filtered)
    samples = _samples(rows, width * channels, height, stride, depth)
    count = width * height
    rgba = bytearray(count * 4)
    if colour == 6:
        rgba[:] = samples
    elif colour == 2:
        for c in range(3):
            rgba[c::4] = samples[c::3]
        rgba[3::4] = b"\xff" * count
        if transparency is not None and len(transparency) == 6:
            r, g, b = struct.unpack(">HHH", transparency)
            if max(r, g, b) < 256:
                key = int.from_bytes(bytes((r, g, b, 255)), sys.byteorder)
                rgba[3::4] = _key_alpha(memoryview(bytes(rgba)).cast("I"), key)
    elif colour == 4:
        for c in range(3):
            rgba[c::4] = samples[0::2]
        rgba[3::4] = samples[1::2]
    elif colour == 0:
        top = (1 << depth) - 1
        grey = samples.translate(bytes(v * 255 // top if v <= top else 0 for v in range(256)))
        for c in range(3):
            rgba[c::4] = grey
        alpha = bytes([255]) * 256
        if transparency is not None and len(transparency) == 2:
            (level,) = struct.unpack(">H", transparency)
            if level <= top:
                alpha = alpha[:level] + b"\0" + alpha[level + 1:]
        rgba[3::4] = samples.translate(alpha)
    else:
        entries = len(palette) // 3
        if max(samples, default=0) >= entries:
            raise PngError(f"{path}: a pixel names palette entry {max(samples)} of {entries}")
        alphas = (transparency or b"")[:entries]
        alphas += b"\xff" * (256 - len(alphas))
        for c in range(3):
            rgba[c::4] = samples.translate(palette[c::3] + bytes(256 - entries))
        rgba[3::4] = samples.translate(alphas)
    return Image(width, height, rgba)
