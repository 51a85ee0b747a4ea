#!/usr/bin/env node
// Each `shot` of a script as two page builds show it at one device pixel ratio, side by side:
// for every shot the script is played in a page up to it (the page then keeps that exact
// frame), the tab's screen pixels are taken, and the two builds' are compared pixel for pixel
// (the mean and largest difference of a colour level, and the share of pixels off by more than
// 16 levels). A comparison, not a test: what differs, and by how much, is for a person to judge.
//
//   node tools/web/compare-shots.js --before DIR --dir DIR [--ratio 2] [--script desktop/demo.script]
//        [--out DIR] [--crop NAME:SHOT:X,Y,W,H]... [--browsers 3] [--again]
// --out keeps every shot as SHOT-before.png and SHOT-after.png; each --crop writes NAME.png there,
// the region (CSS pixels of the 1024 × 768 page, top-left origin) of the shot SHOT, the older
// build's on the left and the newer's on the right, at the screen's pixels. --again compares
// the shots an earlier run kept in --out instead of taking them anew.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('./cdp.js');
const { serve } = require('./serve.js');
const png = require('./png.js');
const { option, options } = require('./options.js');

const root = path.resolve(__dirname, '../..');
const before = option('--before');
const after = option('--dir', path.join(root, 'build-web/web'));
const ratio = Number(option('--ratio', 2));
const script = option('--script', path.join(root, 'desktop/demo.script'));
const out = option('--out', null);
const browsers = Math.max(1, Number(option('--browsers', 3)));
const again = process.argv.includes('--again');
if (!before || !fs.existsSync(path.join(before, 'index.html')) || !fs.existsSync(path.join(after, 'index.html'))) {
  console.error('compare-shots: --before and --dir must each name a page folder (index.html)');
  process.exit(2);
}
if (!(ratio > 0 && ratio <= 4)) {
  console.error(`compare-shots: --ratio "${option('--ratio')}" is not a ratio from 0 to 4`);
  process.exit(2);
}

// The script's lines up to each shot, the shots themselves left out (a page saves none).
const shotsOf = (text) => {
  const lines = text.split('\n');
  const shots = [];
  lines.forEach((line, i) => {
    const m = /^\s*shot\s+(\S+)/.exec(line);
    if (m) shots.push({ name: m[1], text: lines.slice(0, i).filter((l) => !/^\s*shot\b/.test(l)).join('\n') + '\n' });
  });
  return shots;
};

// A PNG of RGBA pixels, each row unfiltered: enough for a person to look at.
const encodePng = ({ width, height, rgba }) => {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y)
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(raw, y * (width * 4 + 1) + 1);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
};

const difference = (a, b) => {
  if (a.width !== b.width || a.height !== b.height) return null;
  let sum = 0, largest = 0, far = 0;
  const pixels = a.width * a.height;
  for (let p = 0; p < pixels; ++p) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.rgba[p * 4 + c] - b.rgba[p * 4 + c]);
      sum += d;
      if (d > worst) worst = d;
    }
    if (worst > largest) largest = worst;
    if (worst > 16) ++far;
  }
  return { mean: sum / (pixels * 3), largest, farShare: far / pixels };
};

const crop = (image, x, y, w, h) => {
  const rgba = new Uint8Array(w * h * 4);
  for (let row = 0; row < h; ++row)
    rgba.set(image.rgba.subarray(((y + row) * image.width + x) * 4, ((y + row) * image.width + x + w) * 4), row * w * 4);
  return { width: w, height: h, rgba };
};

const sideBySide = (left, right, gap = 8) => {
  const width = left.width + gap + right.width, height = Math.max(left.height, right.height);
  const rgba = new Uint8Array(width * height * 4).fill(255);
  for (const [image, x0] of [[left, 0], [right, left.width + gap]])
    for (let row = 0; row < image.height; ++row)
      rgba.set(image.rgba.subarray(row * image.width * 4, (row + 1) * image.width * 4), (row * width + x0) * 4);
  return { width, height, rgba };
};

// One shot of one build: the script up to it, played in a fresh tab to its end.
const shoot = async (browser, base, shot, i) => {
  const page = await browser.newPage({ width: 1024, height: 768, scale: ratio });
  try {
    await page.goto(`${base}?store=compare-${i}&probe=http://127.0.0.1:9/&script=/compare/${i}.script`);
    await page.waitFor('window.carwash && window.carwash.done', 300, `the script up to ${shot.name}`);
    await page.eval(`(() => { const hint = document.getElementById('sound-hint'); if (hint) hint.hidden = true; })()`);
    // The tab shows the last frame a refresh after the game drew it.
    await page.eval('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
    return png.decode(await page.screenshot());
  } finally {
    await page.close();
  }
};

const takeShots = async (shots, taken) => {
  const extra = Object.fromEntries(shots.map((s, i) => [`/compare/${i}.script`, s.text]));
  const servers = [await serve(before, 0, '127.0.0.1', { extra }), await serve(after, 0, '127.0.0.1', { extra })];
  const bases = servers.map((s) => `http://127.0.0.1:${s.address().port}/`);
  if (out) fs.mkdirSync(out, { recursive: true });
  const jobs = shots.flatMap((shot, i) => [0, 1].map((k) => ({ shot, i, k })));
  try {
    const work = async () => {
      const browser = await Browser.launch();
      try {
        for (let job = jobs.shift(); job; job = jobs.shift())
          taken[job.i][job.k] = await shoot(browser, bases[job.k], job.shot, job.i);
      } finally {
        await browser.close();
      }
    };
    await Promise.all(Array.from({ length: browsers }, work));
  } finally {
    for (const server of servers) {
      server.closeAllConnections();
      server.close();
    }
  }
};

const compareTaken = (shots, taken) => {
  let means = 0, largest = 0;
  shots.forEach((shot, i) => {
    const [a, b] = taken[i];
    const d = difference(a, b);
    if (out && !again) {
      fs.writeFileSync(path.join(out, `${shot.name}-before.png`), encodePng(a));
      fs.writeFileSync(path.join(out, `${shot.name}-after.png`), encodePng(b));
    }
    if (!d) {
      console.log(`${shot.name}: sizes differ (${a.width}×${a.height} against ${b.width}×${b.height})`);
      return;
    }
    means += d.mean;
    largest = Math.max(largest, d.largest);
    console.log(`${shot.name} (${a.width}×${a.height}): mean difference ${d.mean.toFixed(3)} levels, largest ${d.largest}, ` +
                `${(100 * d.farShare).toFixed(3)} % of pixels off by more than 16`);
  });
  console.log(`all ${shots.length} shots at ratio ${ratio}: mean of the means ${(means / shots.length).toFixed(3)} levels, largest ${largest}`);
};

const cropTaken = (shots, taken) => {
  for (const asked of options('--crop')) {
    const m = /^([\w-]+):([\w-]+):(\d+),(\d+),(\d+),(\d+)$/.exec(asked);
    const i = m ? shots.findIndex((s) => s.name === m[2]) : -1;
    if (i < 0 || !out) {
      console.error(`compare-shots: --crop "${asked}" names no shot of the script (or no --out)`);
      continue;
    }
    const [x, y, w, h] = m.slice(3).map((v) => Math.round(Number(v) * ratio));
    const [a, b] = taken[i].map((image) => crop(image, x, y, w, h));
    const d = difference(a, b);
    fs.writeFileSync(path.join(out, `${m[1]}.png`), encodePng(sideBySide(a, b)));
    console.log(`crop ${m[1]} (${m[2]} at ${m.slice(3).join(',')}): mean difference ${d.mean.toFixed(3)} levels, largest ${d.largest}`);
  }
};

(async () => {
  const shots = shotsOf(fs.readFileSync(script, 'utf8'));
  const taken = shots.map(() => [null, null]);
  if (again && out) {
    shots.forEach((shot, i) => {
      taken[i] = ['before', 'after'].map((which) => png.read(path.join(out, `${shot.name}-${which}.png`)));
    });
  } else {
    await takeShots(shots, taken);
  }
  compareTaken(shots, taken);
  cropTaken(shots, taken);
})().catch((e) => {
  console.error(`compare-shots: ${e.message}`);
  process.exit(1);
});
