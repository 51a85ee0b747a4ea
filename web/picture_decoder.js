// The page's picture decoder, a worker: a PNG file's bytes in, its pixels out as 8-bit RGBA
// rows, top to bottom, exactly as the game's own decoder gives them (straight alpha, no colour
// conversion: the pack's pictures carry no colour profile, and the screenshots must stay the
// desktop's). Decoding here keeps the page's own thread free while a screen runs; a tablet's
// one slow core would otherwise stall a scene change for a third of a second.
//
// It reads what the asset pack holds: 8-bit truecolour with or without alpha, and palette
// pictures of 1 to 8 bits with their transparency, not interlaced. Anything else is answered
// with `failed`, and the game decodes that file itself, as it would without this worker.
//
// It keeps every file it is handed, so that the page's thread hands each over once, as it comes,
// and later only names what to decode; it decodes one file at a time, in the order asked.
//
//   in:  { hold: name, bytes: ArrayBuffer }   a file to keep
//        { decode: name }                     decode a file kept
//   out: { name, width, height, rgba: ArrayBuffer }  or  { name, failed: "why" }
'use strict';

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
// The game refuses larger pictures before it decodes them; so does this.
const MOST_SIDE = 8192;

const readU32 = (b, at) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;

const chunks = (bytes) => {
  for (let i = 0; i < SIGNATURE.length; ++i)
    if (bytes[i] !== SIGNATURE[i]) throw new Error('not a PNG');
  const found = { header: null, palette: null, transparency: null, data: [] };
  let at = 8;
  while (at + 12 <= bytes.length) {
    const length = readU32(bytes, at);
    const type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
    if (length > bytes.length - at - 12) throw new Error('cut short');
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') found.header = body;
    else if (type === 'PLTE') found.palette = body;
    else if (type === 'tRNS') found.transparency = body;
    else if (type === 'IDAT') found.data.push(body);
    else if (type === 'IEND') return found;
    at += 12 + length;
  }
  throw new Error('cut short');
};

const header = (body) => {
  if (!body || body.length < 13) throw new Error('no header');
  const h = {
    width: readU32(body, 0), height: readU32(body, 4), depth: body[8], colour: body[9],
    compression: body[10], filter: body[11], interlace: body[12],
  };
  if (h.width === 0 || h.height === 0 || h.width > MOST_SIDE || h.height > MOST_SIDE)
    throw new Error(`${h.width}x${h.height} is not a size read here`);
  const truecolour = (h.colour === 2 || h.colour === 6) && h.depth === 8;
  const palette = h.colour === 3 && [1, 2, 4, 8].includes(h.depth);
  if (!(truecolour || palette) || h.compression !== 0 || h.filter !== 0 || h.interlace !== 0)
    throw new Error(`colour type ${h.colour} of depth ${h.depth}, interlace ${h.interlace}: not read here`);
  return h;
};

// Both decoders must agree on every pixel, so a transparent colour key on a truecolour
// picture, which this one does not apply, is left to the game's.
const readHere = (h, found) => {
  if (found.transparency && h.colour !== 3) throw new Error('a transparent colour key: not read here');
};

const inflate = async (parts) => {
  const stream = new Blob(parts).stream().pipeThrough(new DecompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
};

// Undoes each row's filter in place; `raw` holds a filter byte before each row.
const unfilter = (raw, rowBytes, height, bpp) => {
  const out = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; ++y) {
    const from = y * (rowBytes + 1);
    const filter = raw[from];
    const line = raw.subarray(from + 1, from + 1 + rowBytes);
    const row = y * rowBytes;
    const up = row - rowBytes;
    for (let x = 0; x < rowBytes; ++x) {
      const a = x >= bpp ? out[row + x - bpp] : 0;
      const b = y > 0 ? out[up + x] : 0;
      const c = x >= bpp && y > 0 ? out[up + x - bpp] : 0;
      let v = line[x];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) >> 1; break;
        case 4: {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`row filter ${filter}`);
      }
      out[row + x] = v;
    }
  }
  return out;
};

const toRgba = (h, rows, found) => {
  const { width, height } = h;
  const rgba = new Uint8Array(width * height * 4);
  if (h.colour === 6) {
    rgba.set(rows.subarray(0, rgba.length));
    return rgba;
  }
  if (h.colour === 2) {
    for (let i = 0, o = 0; o < rgba.length; i += 3, o += 4) {
      rgba[o] = rows[i]; rgba[o + 1] = rows[i + 1]; rgba[o + 2] = rows[i + 2]; rgba[o + 3] = 255;
    }
    return rgba;
  }
  const palette = found.palette;
  if (!palette || palette.length % 3 !== 0) throw new Error('a palette picture without its palette');
  const colours = palette.length / 3;
  const alpha = found.transparency || new Uint8Array(0);
  const rowBytes = Math.ceil((width * h.depth) / 8);
  const perByte = 8 / h.depth, mask = (1 << h.depth) - 1;
  for (let y = 0, o = 0; y < height; ++y) {
    const row = y * rowBytes;
    for (let x = 0; x < width; ++x, o += 4) {
      const index = h.depth === 8 ? rows[row + x]
        : (rows[row + Math.floor(x / perByte)] >> (8 - h.depth * (1 + (x % perByte)))) & mask;
      // What an index past the palette shows is the decoder's own affair: the game's says.
      if (index >= colours) throw new Error('a colour past the palette: not read here');
      rgba[o] = palette[index * 3]; rgba[o + 1] = palette[index * 3 + 1]; rgba[o + 2] = palette[index * 3 + 2];
      rgba[o + 3] = index < alpha.length ? alpha[index] : 255;
    }
  }
  return rgba;
};

const decode = async (bytes) => {
  const found = chunks(bytes);
  const h = header(found.header);
  readHere(h, found);
  const channels = h.colour === 6 ? 4 : h.colour === 2 ? 3 : 1;
  const rowBytes = Math.ceil((h.width * channels * h.depth) / 8);
  const raw = await inflate(found.data);
  if (raw.length < (rowBytes + 1) * h.height) throw new Error('its pixels are cut short');
  const rows = unfilter(raw, rowBytes, h.height, Math.max(1, (channels * h.depth) >> 3));
  return { width: h.width, height: h.height, rgba: toRgba(h, rows, found) };
};

// Node's tests read the decoder itself.
if (typeof module === 'object' && module.exports) {
  module.exports = { decode };
} else {
  const files = new Map();
  const asked = [];
  let busy = false;
  const decodeAsked = async () => {
    if (busy) return;
    busy = true;
    while (asked.length > 0) {
      const name = asked.shift();
      try {
        if (!files.has(name)) throw new Error('its file never came');
        const picture = await decode(files.get(name));
        self.postMessage({ name, width: picture.width, height: picture.height, rgba: picture.rgba.buffer },
                         [picture.rgba.buffer]);
      } catch (e) {
        self.postMessage({ name, failed: e.message });
      }
    }
    busy = false;
  };
  self.onmessage = (event) => {
    const { hold, bytes, decode: name } = event.data;
    if (hold !== undefined) files.set(hold, new Uint8Array(bytes));
    if (name !== undefined) {
      asked.push(name);
      decodeAsked();
    }
  };
}
