#!/usr/bin/env node
// The page's picture decoder gives the pixels the asset pack's own reader gives, for every
// picture of the pack, and leaves what it does not read (a cut file, a colour key on a
// truecolour picture, 16-bit samples) to the game, never a picture of its own making; as a
// worker it decodes only the files it was handed, in the order asked.
//
//   node picture_decoder_test.js PICTURE_DECODER_JS PACK_DIR PNGREAD_DIR
'use strict';

const assert = require('assert');
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const zlib = require('zlib');

const [decoderFile, packDir, pngreadDir] = process.argv.slice(2);
const { decode } = require(path.resolve(decoderFile));
const sha = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// A PNG of the given header, extra chunks and raw rows (a filter byte before each).
const png = (width, height, depth, colour, rows, extra = []) => {
  const chunk = (type, body) => {
    const out = Buffer.alloc(12 + body.length);
    out.writeUInt32BE(body.length, 0);
    out.write(type, 4, 'latin1');
    body.copy(out, 8);
    // The checksum stays 0: neither of the page's decoders reads it.
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = depth;
  header[9] = colour;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                        chunk('IHDR', header), ...extra.map(([t, b]) => chunk(t, b)),
                        chunk('IDAT', zlib.deflateSync(Buffer.from(rows))), chunk('IEND', Buffer.alloc(0))]);
};

const refused = async (bytes) => {
  try {
    await decode(new Uint8Array(bytes));
  } catch (e) {
    return e.message;
  }
  return null;
};

(async () => {
  // Every picture of the pack, against the pack's own reader.
  const names = fs.readdirSync(packDir).filter((n) => n.endsWith('.png')).sort();
  assert.ok(names.length > 100, `the pack holds its pictures (${names.length})`);
  const expected = JSON.parse(execFileSync('python3', ['-c', `
import hashlib, json, sys
sys.path.insert(0, sys.argv[1])
import pngread
out = {}
for name in sys.argv[3:]:
    image = pngread.read(sys.argv[2] + '/' + name)
    out[name] = [image.width, image.height, hashlib.sha256(bytes(image.pixels)).hexdigest()]
print(json.dumps(out))
`, pngreadDir, packDir, ...names], { encoding: 'utf8', maxBuffer: 16 << 20 }));
  let differing = [];
  for (const name of names) {
    const picture = await decode(new Uint8Array(fs.readFileSync(path.join(packDir, name))));
    const [w, h, hash] = expected[name];
    if (picture.width !== w || picture.height !== h || sha(picture.rgba) !== hash) differing.push(name);
  }
  assert.deepStrictEqual(differing, [], 'every picture of the pack decodes to the same pixels');

  // Small pictures of each kind read here, and what is left to the game.
  const palette = ['PLTE', Buffer.from([10, 20, 30, 40, 50, 60])];
  const cases = [
    ['palette of 1 bit with transparency', png(3, 1, 1, 3, [0, 0b01000000], [palette, ['tRNS', Buffer.from([7])]]),
     [10, 20, 30, 7, 40, 50, 60, 255, 10, 20, 30, 7]],
    ['palette of 8 bits, paeth rows', png(2, 2, 8, 3, [0, 1, 0, 4, 255, 0], [palette]),
     [40, 50, 60, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255]],
    ['truecolour, sub and average rows', png(2, 2, 8, 2, [1, 1, 2, 3, 1, 1, 1, 3, 4, 4, 4, 0, 0, 0]),
     [1, 2, 3, 255, 2, 3, 4, 255, 4, 5, 5, 255, 3, 4, 4, 255]],
  ];
  for (const [what, file, rgba] of cases) {
    const picture = await decode(new Uint8Array(file));
    assert.deepStrictEqual(Array.from(picture.rgba), rgba, what);
  }
  const whole = png(2, 1, 8, 6, [0, 1, 2, 3, 4, 5, 6, 7, 8]);
  for (const [what, file] of [
    ['a file cut short', whole.subarray(0, whole.length - 20)],
    ['a colour key on a truecolour picture', png(1, 1, 8, 2, [0, 1, 2, 3], [['tRNS', Buffer.alloc(6)]])],
    ['16-bit samples', png(1, 1, 16, 6, [0, 0, 0, 0, 0, 0, 0, 0, 0])],
    ['a picture larger than the game takes', png(9000, 1, 8, 6, [0])],
    ['a colour past the palette', png(1, 1, 8, 3, [0, 5], [palette])],
    ['no picture at all', Buffer.from('GIF89a')],
  ])
    assert.ok(await refused(file), `${what} is left to the game`);

  // As a worker it keeps the files it is handed and decodes, in the order asked, only what it
  // holds: a file named before it came, or one it cannot read, is answered `failed`, and what
  // is asked after it still decodes.
  const answers = [];
  const worker = { postMessage: (message) => answers.push(message) };
  vm.runInNewContext(fs.readFileSync(decoderFile, 'utf8'),
                     { self: worker, Blob, Response, DecompressionStream });
  const hand = (message) => worker.onmessage({ data: message });
  const held = (bytes) => new Uint8Array(bytes).buffer;
  hand({ hold: 'cut.png', bytes: held(whole.subarray(0, whole.length - 20)) });
  hand({ hold: 'a.png', bytes: held(whole) });
  hand({ hold: 'b.png', bytes: held(png(1, 1, 8, 6, [0, 9, 9, 9, 9])) });
  for (const name of ['early.png', 'b.png', 'cut.png', 'a.png']) hand({ decode: name });
  for (let i = 0; i < 100 && answers.length < 4; ++i) await new Promise((r) => setTimeout(r, 10));
  assert.deepStrictEqual(answers.map((a) => [a.name, !!a.failed]),
                         [['early.png', true], ['b.png', false], ['cut.png', true], ['a.png', false]],
                         'the answers, in the order asked');
  assert.deepStrictEqual(Array.from(new Uint8Array(answers[3].rgba)), [1, 2, 3, 4, 5, 6, 7, 8], 'the held file\'s pixels');
  console.log(`picture decoder: ${names.length} pictures of the pack and ${cases.length + 6} small cases`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
