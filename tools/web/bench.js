#!/usr/bin/env node
// The page's figures (a benchmark, not a test): the sizes it is served in, raw and gzip; the
// first frame on this machine's loopback; and, in headless Chromium with its software WebGL,
// the frame rate and the worst interval between frames while desktop/demo.script washes a car.
//
//   node tools/web/bench.js [--dir build-web/web] [--script desktop/demo.script]
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('./cdp.js');
const { serve } = require('./serve.js');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
}
const root = path.resolve(__dirname, '../..');
const dir = option('--dir', path.join(root, 'build-web/web'));
const script = option('--script', path.join(root, 'desktop/demo.script'));

function sizes(files) {
  let raw = 0, gzip = 0;
  for (const f of files) {
    const data = fs.readFileSync(f);
    raw += data.length;
    gzip += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { raw, gzip };
}

const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const mb = (n) => `${(n / 1048576).toFixed(2)} MB`;

// Frame stamps, taken in the page at each of the browser's refreshes.
const RECORDER = `
  window.carwashBench = [];
  (function record(now) {
    if (window.carwash) window.carwashBench.push([now, window.carwash.frame]);
    requestAnimationFrame(record);
  })(performance.now());
`;

(async () => {
  const assets = fs.readdirSync(path.join(dir, 'assets')).map((f) => path.join(dir, 'assets', f));
  const rows = [
    ['wasm (carwash.wasm)', sizes([path.join(dir, 'carwash.wasm')])],
    ['JavaScript (carwash.js, page.js)', sizes([path.join(dir, 'carwash.js'), path.join(dir, 'page.js')])],
    [`asset data (${assets.length} files)`, sizes(assets)],
  ];
  console.log('size                                    raw         gzip');
  for (const [what, s] of rows)
    console.log(`${what.padEnd(38)} ${(s.raw > 1048576 ? mb(s.raw) : kb(s.raw)).padStart(9)}  ${(s.gzip > 1048576 ? mb(s.gzip) : kb(s.gzip)).padStart(11)}`);

  const server = await serve(dir, 0, '127.0.0.1', { extra: { '/bench/demo.script': fs.readFileSync(script) } });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await Browser.launch();
  try {
    const firsts = [];
    for (let i = 0; i < 3; ++i) {
      const page = await browser.newPage();
      await page.goto(`${base}?store=bench-first-${i}`);
      firsts.push(await page.waitFor('window.carwash.ready && window.carwash.firstFrameMs', 60));
      await page.close();
    }
    console.log(`first frame on loopback: ${firsts.map((ms) => (ms / 1000).toFixed(2) + ' s').join(', ')} (from navigation)`);

    const page = await browser.newPage();
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: RECORDER });
    await page.goto(`${base}?store=bench-wash&trace&script=/bench/demo.script`);
    await page.waitFor('window.carwash.done', 180, 'the script to end');
    const stamps = await page.eval('window.carwashBench');
    const trace = await page.eval('window.carwash.trace');
    // The wash: from the wash scene's arrival to Next.
    const seconds = (pattern) => parseFloat(trace.filter((l) => pattern.test(l)).pop());
    const from = Math.round(60 * seconds(/scene entered Dress_up/));
    const to = Math.round(60 * seconds(/scene replace LevelScreen/)) - 600;
    const wash = stamps.filter(([, frame]) => frame >= from && frame <= to);
    const elapsed = (wash[wash.length - 1][0] - wash[0][0]) / 1000;
    const steps = wash[wash.length - 1][1] - wash[0][1];
    let worstRefresh = 0, worstStep = 0, lastStep = wash[0][0];
    for (let i = 1; i < wash.length; ++i) {
      worstRefresh = Math.max(worstRefresh, wash[i][0] - wash[i - 1][0]);
      if (wash[i][1] !== wash[i - 1][1]) {
        worstStep = Math.max(worstStep, wash[i][0] - lastStep);
        lastStep = wash[i][0];
      }
    }
    console.log(`during the wash (${elapsed.toFixed(1)} s, frames ${from} to ${to}):`);
    console.log(`  game steps a second: ${(steps / elapsed).toFixed(1)}`);
    console.log(`  browser refreshes a second: ${((wash.length - 1) / elapsed).toFixed(1)}`);
    console.log(`  worst interval between refreshes: ${worstRefresh.toFixed(1)} ms; between frames that stepped: ${worstStep.toFixed(1)} ms`);
    const heap = await page.send('Runtime.getHeapUsage');
    console.log(`  JavaScript heap in use: ${mb(heap.usedSize)}`);
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => {
  console.error(`bench: ${e.message}`);
  process.exit(1);
});
