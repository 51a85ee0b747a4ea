// Reads 8-bit RGB or RGBA PNG files (what SDL_image and Chromium write) into RGBA pixels, and
// compares two pictures channel by channel.
'use strict';

const fs = require('fs');
const zlib = require('zlib');

const decode = (data) => {
  if (data.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0)
        throw new Error(`PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}: not read here`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : null;
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[x - channels] : 0;
      const b = prev ? prev[x] : 0;
      const c = prev && x >= channels ? prev[x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
    rgba[i * 4] = rows[j];
    rgba[i * 4 + 1] = rows[j + 1];
    rgba[i * 4 + 2] = rows[j + 2];
    rgba[i * 4 + 3] = channels === 4 ? rows[j + 3] : 255;
  }
  return { width, height, rgba };
};

const read = (path) => decode(fs.readFileSync(path));

// How far apart two pictures are: the largest difference of one channel, the mean difference
// of the colour channels, and the share of pixels whose colour differs by more than `near`.
const compare = (a, b, near = 16) => {
  if (a.width !== b.width || a.height !== b.height)
    return { sameSize: false, largest: 255, mean: 255, farShare: 1 };
  let largest = 0, sum = 0, far = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    let pixel = 0;
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.rgba[i + c] - b.rgba[i + c]);
      sum += d;
      if (d > pixel) pixel = d;
    }
    const alpha = Math.abs(a.rgba[i + 3] - b.rgba[i + 3]);
    largest = Math.max(largest, pixel, alpha);
    if (pixel > near) ++far;
  }
  const pixels = a.width * a.height;
  return { sameSize: true, largest, mean: sum / (pixels * 3), farShare: far / pixels };
};

// As compare, but a pixel may match any pixel of the other picture up to `radius` pixels
// away: two renderers may place an edge one pixel apart, which is no difference to the eye.
const compareShifted = (a, b, radius = 1, near = 16) => {
  if (a.width !== b.width || a.height !== b.height)
    return { sameSize: false, largest: 255, mean: 255, farShare: 1 };
  let largest = 0, sum = 0, far = 0;
  const { width, height } = a;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      let best = 255;
      for (let dy = -radius; dy <= radius && best > 0; ++dy) {
        for (let dx = -radius; dx <= radius && best > 0; ++dx) {
          const xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
          const j = (yy * width + xx) * 4;
          let d = 0;
          for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(a.rgba[j + c] - b.rgba[i + c]));
          if (d < best) best = d;
        }
      }
      sum += best;
      largest = Math.max(largest, best);
      if (best > near) ++far;
    }
  }
  const pixels = width * height;
  return { sameSize: true, largest, mean: sum / pixels, farShare: far / pixels };
};

module.exports = { decode, read, compare, compareShifted };
