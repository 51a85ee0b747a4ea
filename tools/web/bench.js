#!/usr/bin/env node
// The page's figures (a benchmark, not a test), in headless Chromium with its software WebGL,
// served from this machine's loopback with gzip as a static host serves:
//   - the sizes it is served in, raw and gzip, and what comes before the first frame;
//   - the first frame of a first visit, on loopback and with the network throttled to 20 Mbit/s;
//   - at 10 Mbit/s, when the whole pack is in, against the end of the loading screen;
//   - the same two on a child's slow tablet: DevTools' slow-4G network and a 4× CPU slowdown;
//   - a second visit's first frame with the network off (what the service worker kept);
//   - while desktop/demo.script washes a car: steps and refreshes a second, the intervals
//     between frames shown (percentiles and the worst), and window.carwash.stats.
// Each first visit is a new tab of a running browser with nothing of the page's kept from
// before. An older build (one without window.carwash.stats, a service worker or a pack list)
// gives what it has.
//
//   node tools/web/bench.js [--dir build-web/web] [--script desktop/demo.script] [--runs 3]
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser, sleep } = require('./cdp.js');
const { serve } = require('./serve.js');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
}
const root = path.resolve(__dirname, '../..');
const dir = option('--dir', path.join(root, 'build-web/web'));
const script = option('--script', path.join(root, 'desktop/demo.script'));
const runs = Number(option('--runs', 3));
// Each request's own wait before its answer starts: a home network's round trip.
const LATENCY_MS = 20;
// DevTools' slow-4G profile (its latency, and bytes a second each way) and the CPU slowdown
// that goes with a slow tablet.
const SLOW_4G = { latency: 562.5, down: 180000, up: 84375 };
const SLOW_CPU = 4;

const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const mb = (n) => `${(n / 1048576).toFixed(2)} MB`;
const size = (n) => (n > 1048576 ? mb(n) : kb(n));
const seconds = (ms) => (ms === null || ms === undefined ? 'n/a' : `${(ms / 1000).toFixed(2)} s`);

function sizes(files) {
  let raw = 0, gzip = 0;
  for (const f of files) {
    const data = fs.readFileSync(f);
    raw += data.length;
    gzip += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { raw, gzip };
}

// At the start of each document: frame stamps at each of the browser's refreshes, and room
// for every file's timing.
const RECORDER = `
  performance.setResourceTimingBufferSize(4000);
  window.carwashBench = [];
  (function record(now) {
    if (window.carwash) window.carwashBench.push([now, window.carwash.frame]);
    requestAnimationFrame(record);
  })(performance.now());
`;

// `mbit` 0: the loopback as it is; `slow`: the slow tablet's network and CPU instead.
async function openPage(browser, { mbit = 0, offline = false, slow = false } = {}) {
  const page = await browser.newPage();
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: RECORDER });
  await page.send('Network.enable');
  const bytes = mbit ? (mbit * 1e6) / 8 : -1;
  await page.send('Network.emulateNetworkConditions', slow
    ? { offline, latency: SLOW_4G.latency, downloadThroughput: SLOW_4G.down, uploadThroughput: SLOW_4G.up }
    : { offline, latency: mbit ? LATENCY_MS : 0, downloadThroughput: bytes, uploadThroughput: bytes });
  if (slow) await page.send('Emulation.setCPUThrottlingRate', { rate: SLOW_CPU });
  return page;
}

// A first visit in a running browser, as a tablet's is: nothing of the page cached, kept or
// stored from before. When the first frame came, what had come by then, and when the game's
// code had.
async function firstVisit(browser, base, mbit, store, slow = false) {
  const page = await openPage(browser, { mbit, slow });
  await page.send('Storage.clearDataForOrigin', { origin: new URL(base).origin, storageTypes: 'all' });
  await page.send('Network.clearBrowserCache');
  await page.goto(`${base}?store=${store}&probe=http://127.0.0.1:9/`);
  const first = await page.waitFor('window.carwash && window.carwash.ready && window.carwash.firstFrameMs', 120);
  const timing = await page.eval(`(() => {
    const all = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'));
    const wasm = all.find((e) => e.name.endsWith('/carwash.wasm'));
    return { before: all.filter((e) => e.responseEnd <= ${first}).reduce((n, e) => n + e.transferSize, 0),
             wasm: wasm ? wasm.responseEnd : null };
  })()`);
  return { page, first, ...timing };
}

async function wholePack(page) {
  await page.waitFor('window.carwashBench.some(([, frame]) => frame >= 600)', 120, 'the loading screen\'s end');
  // Every file of the assets folder: the pack and the list of it the page reads first.
  const count = fs.readdirSync(path.join(dir, 'assets')).length;
  await page.waitFor(`performance.getEntriesByType('resource').filter((e) => e.name.includes('/assets/')).length >= ${count}`, 120, 'the whole pack');
  return page.eval(`({
    lastFile: Math.max(...performance.getEntriesByType('resource').filter((e) => e.name.includes('/assets/')).map((e) => e.responseEnd)),
    end: window.carwashBench.find(([, frame]) => frame >= 600)[0],
  })`);
}

function percentiles(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p) => sorted[Math.max(0, Math.ceil(p * sorted.length) - 1)];
  return { p50: at(0.5), p95: at(0.95), p99: at(0.99), worst: sorted[sorted.length - 1] };
}
const ms = (p) => `p50 ${p.p50.toFixed(1)}, p95 ${p.p95.toFixed(1)}, p99 ${p.p99.toFixed(1)}, worst ${p.worst.toFixed(1)} ms`;

(async () => {
  const assetDir = path.join(dir, 'assets');
  const assets = fs.readdirSync(assetDir).map((f) => path.join(assetDir, f));
  const scripts = ['carwash.js', 'page.js', 'gate.js', 'words.js', 'sw.js'].map((f) => path.join(dir, f)).filter((f) => fs.existsSync(f));
  const rows = [
    ['wasm (carwash.wasm)', sizes([path.join(dir, 'carwash.wasm')])],
    [`JavaScript (${scripts.map((f) => path.basename(f)).join(', ')})`, sizes(scripts)],
    [`asset data (${assets.length} files)`, sizes(assets)],
  ];
  const packList = path.join(assetDir, 'pack.json');
  if (fs.existsSync(packList)) {
    const list = JSON.parse(fs.readFileSync(packList, 'utf8'));
    const first = list.launch.filter(([, frame]) => frame === 0).map(([name]) => path.join(assetDir, name));
    rows.push([`  of which before the first frame (${first.length})`, sizes(first)]);
  }
  console.log('size                                              raw         gzip');
  for (const [what, s] of rows)
    console.log(`${what.padEnd(46)} ${size(s.raw).padStart(9)}  ${size(s.gzip).padStart(11)}`);

  // Without its shots: a page saves none, and an older build that did stalled for each.
  const played = fs.readFileSync(script, 'utf8').split('\n').filter((l) => !/^\s*shot\b/.test(l)).join('\n');
  const server = await serve(dir, 0, '127.0.0.1', { extra: { '/bench/demo.script': played } });
  const base = `http://127.0.0.1:${server.address().port}/`;
  try {
    const warm = await Browser.launch();
    try {
      // The browser's own start (its processes, software WebGL) is not the page's.
      await (await firstVisit(warm, base, 0, 'bench-warm-up')).page.close();
      for (const mbit of [0, 20]) {
        const firsts = [];
        for (let i = 0; i < runs; ++i) {
          const visit = await firstVisit(warm, base, mbit, `bench-first-${mbit}-${i}`);
          firsts.push(visit);
          await visit.page.close();
        }
        const where = mbit ? `at ${mbit} Mbit/s (${LATENCY_MS} ms a request)` : 'on loopback';
        console.log(`first visit's first frame ${where}: ${firsts.map((v) => seconds(v.first)).join(', ')}` +
                    ` (from navigation; the game's code in at ${firsts.map((v) => seconds(v.wasm)).join(', ')};` +
                    ` ${firsts.map((v) => size(v.before)).join(', ')} on the wire by then)`);
      }
      const visit = await firstVisit(warm, base, 10, 'bench-pack');
      const { lastFile, end } = await wholePack(visit.page);
      console.log(`at 10 Mbit/s: first frame ${seconds(visit.first)}, the whole pack in at ${seconds(lastFile)}, ` +
                  `the loading screen's end at ${seconds(end)} (${lastFile <= end ? 'in time' : 'late'} by ${seconds(Math.abs(end - lastFile))})`);
      await visit.page.close();

      const slowFirsts = [];
      for (let i = 0; i < runs; ++i) {
        const slow = await firstVisit(warm, base, 0, `bench-slow-${i}`, true);
        slowFirsts.push(slow);
        if (i < runs - 1) await slow.page.close();
      }
      const last = slowFirsts[slowFirsts.length - 1];
      const slowPack = await wholePack(last.page);
      console.log(`on a slow tablet (slow 4G, CPU ${SLOW_CPU}× slower): first frame ` +
                  `${slowFirsts.map((v) => seconds(v.first)).join(', ')}; the whole pack in at ${seconds(slowPack.lastFile)}, ` +
                  `the loading screen's end at ${seconds(slowPack.end)}`);
      await last.page.close();
    } finally {
      await warm.close();
    }

    {
      const browser = await Browser.launch();
      try {
        const page = await openPage(browser);
        await page.goto(`${base}?store=bench-offline&probe=http://127.0.0.1:9/`);
        const kept = await page.waitFor('window.carwash && window.carwash.ready && navigator.serviceWorker && ' +
                                        'navigator.serviceWorker.controller !== null', 60).catch(() => false);
        if (!kept) {
          console.log('second visit, network off: n/a (no service worker took the page)');
        } else {
          await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
          const firsts = [];
          for (let i = 0; i < runs; ++i) {
            await page.goto(`${base}?store=bench-offline&probe=http://127.0.0.1:9/&again=${i}`);
            await page.waitFor('window.carwash && window.carwash.frame < 30', 30).catch(() => {});
            firsts.push(await page.waitFor('window.carwash && window.carwash.ready && window.carwash.firstFrameMs', 60));
          }
          console.log(`second visit's first frame, network off: ${firsts.map(seconds).join(', ')}`);
        }
      } finally {
        await browser.close();
      }
    }

    const browser = await Browser.launch();
    try {
      const page = await openPage(browser);
      await page.goto(`${base}?store=bench-wash&trace&probe=http://127.0.0.1:9/&script=/bench/demo.script`);
      await page.waitFor('window.carwash.done', 240, 'the script to end');
      const stamps = await page.eval('window.carwashBench');
      const trace = await page.eval('window.carwash.trace');
      // The wash: from the wash scene's arrival to Next.
      const at = (pattern) => parseFloat(trace.filter((l) => pattern.test(l)).pop());
      const from = Math.round(60 * at(/scene entered Dress_up/));
      const to = Math.round(60 * at(/scene replace LevelScreen/)) - 600;
      const wash = stamps.filter(([, frame]) => frame >= from && frame <= to);
      const elapsed = (wash[wash.length - 1][0] - wash[0][0]) / 1000;
      const steps = wash[wash.length - 1][1] - wash[0][1];
      const refreshes = [], shown = [];
      let lastShown = wash[0][0];
      for (let i = 1; i < wash.length; ++i) {
        refreshes.push(wash[i][0] - wash[i - 1][0]);
        if (wash[i][1] !== wash[i - 1][1]) {
          shown.push(wash[i][0] - lastShown);
          lastShown = wash[i][0];
        }
      }
      console.log(`during the wash (${elapsed.toFixed(1)} s, frames ${from} to ${to}):`);
      console.log(`  game steps a second: ${(steps / elapsed).toFixed(1)}`);
      console.log(`  browser refreshes a second: ${((wash.length - 1) / elapsed).toFixed(1)}`);
      console.log(`  intervals between frames shown: ${ms(percentiles(shown))}`);
      console.log(`  intervals between refreshes: ${ms(percentiles(refreshes))}`);
      // The whole script, its five scene changes included (each draws two scenes at once).
      const all = stamps.filter(([, frame]) => frame >= 1);
      const allShown = [];
      for (let i = 1, last = all[0][0]; i < all.length; ++i) {
        if (all[i][1] === all[i - 1][1]) continue;
        allShown.push(all[i][0] - last);
        last = all[i][0];
      }
      console.log(`  (the whole script from frame 1, transitions included: ${ms(percentiles(allShown))})`);
      const stats = await page.eval('window.carwash.stats || null');
      if (stats)
        console.log(`  window.carwash.stats at the end (${stats.seconds} s): ${ms(stats)}; the page's work a frame ${ms(stats.work)}`);
      const heap = await page.send('Runtime.getHeapUsage');
      console.log(`  JavaScript heap in use: ${mb(heap.usedSize)}`);
    } finally {
      await browser.close();
    }
  } finally {
    server.close();
  }
})().catch((e) => {
  console.error(`bench: ${e.message}`);
  process.exit(1);
});
