#!/usr/bin/env node
// The page's figures (a benchmark, not a test), in headless Chromium with its software WebGL,
// served from this machine's loopback with gzip as a static host serves:
//   - the sizes it is served in, raw and gzip, and what comes before the first frame;
//   - the first frame of a first visit, on loopback and with the network throttled to 20 Mbit/s;
//   - at 10 Mbit/s, when the whole pack is in, against the end of the loading screen;
//   - on a child's slow tablet (DevTools' slow-4G network and a 4× CPU slowdown): the first
//     contentful paint, the first frame, the title's arrival, when every file was in against
//     what the bandwidth allows, the longest task of the page's thread before the title, and
//     each file that came before the first frame;
//   - a second visit's first frame with the network off (what the service worker kept);
//   - while desktop/demo.script washes a car: steps and refreshes a second, the intervals
//     between frames shown (percentiles and the worst), and window.carwash.stats; then the
//     whole script again at 4× CPU: the median and worst frame interval, and the texture
//     memory of each scene where the page tells it (window.carwash.textures); then the whole
//     script ten times more at 4× CPU: each run's median and worst frame, their ratio and
//     where the worst came (the 4× slows the page's thread only: a worker's decoding and the
//     GPU process's drawing run at full speed, so a figure that leans on them is flattered);
//   - the longest tasks of the page's thread before its first frame in a browser just started,
//     at full speed and at 4× CPU;
//   - the demo at full speed at device pixel ratios of 2, 1.75 (Lighthouse's mobile one) and 1:
//     frames over 25 ms, the worst, the drawing buffer and the most texture memory of a scene;
//   - Lighthouse's scores with its mobile profile, and what it flags;
//   - what the wasm holds, by library and by part of the game (--table: the file that
//     tools/web/wasm-table.js wrote, which make web-bench has it write).
// Each first visit is a new tab of a running browser with nothing of the page's kept from
// before. An older build (one without window.carwash.stats, a service worker or a pack list)
// gives what it has. With several --dir (or --before), every figure is taken for each build in
// turn, run after run, so that a machine's slow minute falls on both.
//
//   node tools/web/bench.js [--before DIR] [--dir build-web/web]... [--script desktop/demo.script]
//                           [--runs 3] [--worst-runs 10] [--lighthouse build-web/lighthouse]
//                           [--table build-web/out/web/wasm-table.txt] [--only PART,...]
// --lighthouse names the folder where `npm ci` installed tools/web/package.json (make web-bench
// does); without it there the scores are n/a.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFile } = require('child_process');
const { Browser, sleep } = require('./cdp.js');
const { serve } = require('./serve.js');
const { option, options } = require('./options.js');

const root = path.resolve(__dirname, '../..');
const dirs = [...options('--before'), ...options('--dir')];
if (dirs.length === 0) dirs.push(path.join(root, 'build-web/web'));
const script = option('--script', path.join(root, 'desktop/demo.script'));
const runs = Number(option('--runs', 3));
const lighthouseDir = path.resolve(option('--lighthouse', path.join(root, 'build-web/lighthouse')));
// The demo's runs at 4× CPU for the worst frame, and the wasm's table made by the build.
const worstRuns = Number(option('--worst-runs', 10));
const wasmTable = option('--table', null);
// --only PART,...: only those parts of the figures (sizes, first, slow, offline, demo, worst,
// start, dense, lighthouse); all of them without it.
const only = option('--only', null);
const wanted = (part) => !only || only.split(',').includes(part);
for (const dir of dirs) {
  if (!fs.existsSync(path.join(dir, 'index.html'))) {
    console.error(`bench: ${dir} holds no page (index.html)`);
    process.exit(2);
  }
}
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

const sizes = (files) => {
  let raw = 0, gzip = 0;
  for (const f of files) {
    const data = fs.readFileSync(f);
    raw += data.length;
    gzip += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { raw, gzip };
};

// At the start of each document: frame stamps at each of the browser's refreshes, room for
// every file's timing, the page's long tasks, and, where the page tells it, its textures at
// each scene (the most seen while the scene ran).
const RECORDER = `
  'use strict';
  performance.setResourceTimingBufferSize(4000);
  window.carwashBench = [];
  window.carwashBenchTasks = [];
  window.carwashBenchTextures = {};
  try {
    new PerformanceObserver((list) => {
      list.getEntries().forEach((e) => { window.carwashBenchTasks.push([e.startTime, e.duration]); });
    }).observe({ type: 'longtask', buffered: true });
  } catch (e) { /* no long tasks told here */ }
  (() => {
    let scene = '', read = 0, refreshes = 0;
    const amount = (value, key) => {
      if (typeof value === 'number') return key === 'bytes' ? value : null;
      return value && typeof value[key] === 'number' ? value[key] : null;
    };
    const textures = () => {
      const trace = window.carwash.trace || [];
      let changed = false;
      for (; read < trace.length; ++read) {
        const m = / scene entered (\\S+)$/.exec(trace[read]);
        if (m) { scene = m[1]; changed = true; }
      }
      if (!scene || (!changed && ++refreshes % 30 !== 0)) return;
      const value = window.carwash.textures;
      const kept = window.carwashBenchTextures[scene] || (window.carwashBenchTextures[scene] = { bytes: null, count: null });
      ['bytes', 'count'].forEach((key) => {
        const n = amount(value, key);
        if (n !== null && (kept[key] === null || n > kept[key])) kept[key] = n;
      });
    };
    const record = (now) => {
      if (window.carwash) {
        window.carwashBench.push([now, window.carwash.frame]);
        if (window.carwash.textures !== undefined) textures();
      }
      requestAnimationFrame(record);
    };
    record(performance.now());
  })();
`;

// `mbit` 0: the loopback as it is; `slow`: the slow tablet's network and CPU instead; `cpu`:
// the slow tablet's CPU on the loopback.
const openPage = async (browser, { mbit = 0, offline = false, slow = false, cpu = false } = {}) => {
  const page = await browser.newPage();
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: RECORDER });
  await page.send('Network.enable');
  const bytes = mbit ? (mbit * 1e6) / 8 : -1;
  await page.send('Network.emulateNetworkConditions', slow
    ? { offline, latency: SLOW_4G.latency, downloadThroughput: SLOW_4G.down, uploadThroughput: SLOW_4G.up }
    : { offline, latency: mbit ? LATENCY_MS : 0, downloadThroughput: bytes, uploadThroughput: bytes });
  if (slow || cpu) await page.send('Emulation.setCPUThrottlingRate', { rate: SLOW_CPU });
  return page;
};

// A first visit in a running browser, as a tablet's is: nothing of the page cached, kept or
// stored from before. When the first frame came, what had come by then, when the game's code
// had, and the first contentful paint.
const firstVisit = async (browser, base, mbit, store, slow = false) => {
  const page = await openPage(browser, { mbit, slow });
  await page.send('Storage.clearDataForOrigin', { origin: new URL(base).origin, storageTypes: 'all' });
  await page.send('Network.clearBrowserCache');
  // On the slow tablet the trace tells the title's arrival (kept with a store of the bench's own).
  await page.goto(`${base}?store=${store}${slow ? '&trace' : ''}&probe=http://127.0.0.1:9/`);
  const first = await page.waitFor('window.carwash && window.carwash.ready && window.carwash.firstFrameMs', 120);
  const timing = await page.eval(`(() => {
    const all = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'));
    const wasm = all.find((e) => e.name.endsWith('/carwash.wasm'));
    return { before: all.filter((e) => e.responseEnd <= ${first}).reduce((n, e) => n + e.transferSize, 0),
             requests: all.filter((e) => e.startTime <= ${first}).length,
             wasm: wasm ? wasm.responseEnd : null };
  })()`);
  // The browser tells a paint only once it reached the screen, which may be after the frame
  // that drew it: a page whose only content is its canvas has it at its first frame.
  const fcp = await page.waitFor(`(performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint') || {}).startTime`,
                                 5, 'the first contentful paint').catch(() => null);
  return { page, first, fcp, ...timing };
};

// The loading screen's end, and when every file of the pack had come: once the page says the
// whole pack is in (window.carwash.loaded) or, for a build that does not, once every file of
// the assets folder was fetched.
const wholePack = async (page, dir) => {
  await page.waitFor('window.carwashBench.some(([, frame]) => frame >= 600)', 180, 'the loading screen\'s end');
  // Every file of the assets folder: the pack and the list of it the page reads first.
  const count = fs.readdirSync(path.join(dir, 'assets')).length;
  const assetEntries = "performance.getEntriesByType('resource').filter((e) => e.name.includes('/assets/'))";
  await page.waitFor(`window.carwash.loaded === true || ${assetEntries}.length >= ${count}`, 180, 'the whole pack');
  return page.eval(`({
    lastFile: Math.max(...${assetEntries}.map((e) => e.responseEnd)),
    end: window.carwashBench.find(([, frame]) => frame >= 600)[0],
  })`);
};

// When the frame that wrote the trace's first line matching `pattern` came, from navigation.
const timeOfTraceLine = async (page, pattern, seconds, what) => {
  const line = await page.waitFor(`(window.carwash.trace || []).find((l) => ${pattern}.test(l))`, seconds, what);
  const frame = Math.round(parseFloat(line) * 60);
  // The refresh that shows that frame may come after the trace has it.
  return page.waitFor(`(window.carwashBench.find(([, frame]) => frame >= ${frame}) || [null])[0]`, 10, `frame ${frame}`);
};

// On the slow tablet, from a first visit's tab: the title's arrival, the longest task before
// it, and when everything the page fetches had come against what the bandwidth allows.
const slowVisitOn = async (page, dir) => {
  const title = await timeOfTraceLine(page, '/ scene entered MainScreen$/', 240, 'the title');
  const longest = await page.eval(`window.carwashBenchTasks.filter(([start]) => start < ${title})
                                     .reduce((worst, [, d]) => Math.max(worst, d), 0)`);
  const pack = await wholePack(page, dir);
  // Whatever else comes after the pack (the service worker's own fetches are not the page's).
  await sleep(2000);
  const fetched = await page.eval(`(() => {
    const all = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'));
    return { count: all.length, bytes: all.reduce((n, e) => n + e.transferSize, 0),
             last: Math.max(...all.map((e) => e.responseEnd)) };
  })()`);
  return { title, longest, ...pack, fetched };
};

const percentiles = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p) => sorted[Math.max(0, Math.ceil(p * sorted.length) - 1)];
  return { p50: at(0.5), p95: at(0.95), p99: at(0.99), worst: sorted[sorted.length - 1] };
};
const ms = (p) => `p50 ${p.p50.toFixed(1)}, p95 ${p.p95.toFixed(1)}, p99 ${p.p99.toFixed(1)}, worst ${p.worst.toFixed(1)} ms`;

// The intervals between frames shown from frame 1 on, transitions included.
const shownFromFrameOne = (stamps) => {
  const all = stamps.filter(([, frame]) => frame >= 1);
  const shown = [];
  for (let i = 1, last = all[0][0]; i < all.length; ++i) {
    if (all[i][1] === all[i - 1][1]) continue;
    shown.push(all[i][0] - last);
    last = all[i][0];
  }
  return shown;
};

// The demo script played to its end from a fresh tab, at full speed or at 4× CPU.
const playDemo = async (base, store, cpu) => {
  const browser = await Browser.launch();
  try {
    const page = await openPage(browser, { cpu });
    await page.goto(`${base}?store=${store}&trace&probe=http://127.0.0.1:9/&script=/bench/demo.script`);
    await page.waitFor('window.carwash.done', cpu ? 600 : 240, 'the script to end');
    return {
      stamps: await page.eval('window.carwashBench'),
      trace: await page.eval('window.carwash.trace'),
      stats: await page.eval('window.carwash.stats || null'),
      textures: await page.eval('window.carwash.textures !== undefined ? window.carwashBenchTextures : null'),
      heap: await page.send('Runtime.getHeapUsage'),
    };
  } finally {
    await browser.close();
  }
};

const reportWash = (say, { stamps, trace, stats, heap }) => {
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
  say(`during the wash (${elapsed.toFixed(1)} s, frames ${from} to ${to}):`);
  say(`  game steps a second: ${(steps / elapsed).toFixed(1)}`);
  say(`  browser refreshes a second: ${((wash.length - 1) / elapsed).toFixed(1)}`);
  say(`  intervals between frames shown: ${ms(percentiles(shown))}`);
  say(`  intervals between refreshes: ${ms(percentiles(refreshes))}`);
  // The whole script, its five scene changes included (each draws two scenes at once).
  say(`  (the whole script from frame 1, transitions included: ${ms(percentiles(shownFromFrameOne(stamps)))})`);
  if (stats)
    say(`  window.carwash.stats at the end (${stats.seconds} s): ${ms(stats)}; the page's work a frame ${ms(stats.work)}`);
  say(`  JavaScript heap in use: ${mb(heap.usedSize)}`);
};

const reportSlowDemo = (say, { stamps, textures }) => {
  const p = percentiles(shownFromFrameOne(stamps));
  say(`the whole script at ${SLOW_CPU}× CPU (with the page's host), frame intervals from frame 1: ` +
      `median ${p.p50.toFixed(1)} ms, worst ${p.worst.toFixed(1)} ms (${(p.worst / p.p50).toFixed(1)}× the median); ${ms(p)}`);
  if (!textures) {
    say('  texture memory per scene: n/a (the page does not tell it)');
    return;
  }
  const scenes = Object.entries(textures);
  say(`  texture memory per scene (the most while it ran): ${scenes.length ? scenes.map(([scene, t]) =>
    `${scene} ${t.bytes === null ? 'n/a' : mb(t.bytes)}${t.count === null ? '' : ` (${t.count} textures)`}`).join(', ') : 'n/a'}`);
};

// ---- the worst frame at 4× CPU, run after run --------------------------------------------------

// The frame intervals shown from frame 1 on, each with the frame it showed.
const intervalsWithFrames = (stamps) => {
  const all = stamps.filter(([, frame]) => frame >= 1);
  const shown = [];
  for (let i = 1, last = all[0][0]; i < all.length; ++i) {
    if (all[i][1] === all[i - 1][1]) continue;
    shown.push({ ms: all[i][0] - last, frame: all[i][1] });
    last = all[i][0];
  }
  return shown;
};

// The scene the trace says was on at `frame`: the last one entered by then, and the one
// coming in when a change was under way.
const sceneAtFrame = (trace, frame) => {
  let scene = '?', coming = '';
  for (const line of trace) {
    const t = Math.round(parseFloat(line) * 60);
    if (t > frame) break;
    const entered = / scene entered (\S+)$/.exec(line);
    const replace = / scene replace (\S+) /.exec(line);
    if (entered) { scene = entered[1]; coming = ''; }
    if (replace) coming = replace[1];
  }
  return coming ? `${scene} to ${coming}` : scene;
};

// The demo at 4× CPU `count` times for each build, one build's run after the other's: each
// run's median and worst frame interval, where the worst came, and the spread over the runs.
const worstFramesAtSlowCpu = async (builds, count) => {
  const results = builds.map(() => []);
  for (let i = 0; i < count; ++i) {
    for (const [k, b] of builds.entries()) {
      const run = await playDemo(b.base, `bench-worst-${i}`, true);
      const shown = intervalsWithFrames(run.stamps);
      const p = percentiles(shown.map((s) => s.ms));
      const worst = shown.reduce((w, s) => (s.ms > w.ms ? s : w), shown[0]);
      results[k].push({ median: p.p50, worst: p.worst, frame: worst.frame, scene: sceneAtFrame(run.trace, worst.frame) });
    }
  }
  for (const [k, b] of builds.entries()) {
    const r = results[k];
    b.say(`the demo ${count} times at ${SLOW_CPU}× CPU, frame intervals from frame 1 (median, worst, worst ÷ median, where):`);
    r.forEach((x, i) => b.say(`  run ${String(i + 1).padStart(2)}: median ${x.median.toFixed(1)} ms, worst ${x.worst.toFixed(1)} ms, ` +
                              `${(x.worst / x.median).toFixed(2)}×, at frame ${x.frame} (${x.scene})`));
    const ratios = r.map((x) => x.worst / x.median);
    const medians = r.map((x) => x.median), worsts = r.map((x) => x.worst);
    b.say(`  medians ${Math.min(...medians).toFixed(1)} to ${Math.max(...medians).toFixed(1)} ms; worst ${Math.min(...worsts).toFixed(1)} to ` +
          `${Math.max(...worsts).toFixed(1)} ms; worst ÷ median ${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)}; ` +
          `${ratios.filter((x) => x <= 3).length} of ${r.length} runs within 3×, ${worsts.filter((x) => x <= 50).length} within 50 ms`);
  }
};

// ---- what comes before the first frame ----------------------------------------------------------

// Each file in before a first visit's first frame, with what it took on the wire.
const filesBeforeFirstFrame = (page, first) => page.eval(`(() => {
  const all = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));
  return all.filter((e) => e.responseEnd <= ${first})
            .map((e) => ({ name: new URL(e.name).pathname.replace(/^.*\\//, '') || 'index.html', bytes: e.transferSize }));
})()`);

const reportFilesBeforeFirstFrame = (say, lists) => {
  const totals = lists.map((files) => files.reduce((n, f) => n + f.bytes, 0));
  say(`  before the first frame: ${totals.map(kb).join(', ')} on the wire (gzip, headers included), in ` +
      `${lists.map((files) => files.length).join(', ')} files; the first visit's: ` +
      lists[0].slice().sort((a, b) => b.bytes - a.bytes).map((f) => `${f.name} ${kb(f.bytes)}`).join(', '));
};

// ---- the wasm's table --------------------------------------------------------------------------

// What the build's table (tools/web/wasm-table.js, which make web-bench runs) says the wasm holds.
const reportWasmTable = (file) => {
  if (!file) return;
  if (!fs.existsSync(file)) {
    console.log(`what the wasm holds: n/a (${file} is not there; make web-bench makes it)`);
    return;
  }
  console.log(`what the wasm holds (${file}):`);
  for (const line of fs.readFileSync(file, 'utf8').trimEnd().split('\n')) console.log(`  ${line}`);
};

// The demo at full speed on a high-density screen: the tab's device metrics emulated at
// `ratio` device pixels to a CSS pixel. The frames shown more than 25 ms after the one before
// (and how many of them fell in a scene change), the worst interval, the canvas's drawing
// buffer and the most texture memory any scene held.
const LONG_FRAME_MS = 25;
const playDemoAtRatio = async (base, store, ratio) => {
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage({ width: 1024, height: 768, scale: ratio });
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: RECORDER });
    await page.goto(`${base}?store=${store}&trace&probe=http://127.0.0.1:9/&script=/bench/demo.script`);
    await page.waitFor('window.carwash && window.carwash.done', 240, 'the script to end');
    return {
      stamps: await page.eval('window.carwashBench'),
      trace: await page.eval('window.carwash.trace'),
      textures: await page.eval('window.carwash.textures !== undefined ? window.carwashBenchTextures : null'),
      buffer: await page.eval(`(() => { const c = document.getElementById('canvas'); return c ? [c.width, c.height] : null; })()`),
    };
  } finally {
    await browser.close();
  }
};

// The frames of a scene change: from its request to its end, as the trace says them.
const sceneChangeFrames = (trace) => {
  const spans = [];
  for (const line of trace) {
    const m = /^(\S+) scene replace \S+ \S+ (\S+)$/.exec(line);
    if (m) {
      const from = Math.round(parseFloat(m[1]) * 60);
      spans.push([from, from + Math.round(parseFloat(m[2]) * 60) + 1]);
    }
  }
  return spans;
};

const denseFigures = ({ stamps, trace, textures, buffer }) => {
  const spans = sceneChangeFrames(trace);
  const all = stamps.filter(([, frame]) => frame >= 1);
  let long = 0, inChanges = 0, worst = 0;
  for (let i = 1, last = all[0][0]; i < all.length; ++i) {
    if (all[i][1] === all[i - 1][1]) continue;
    const interval = all[i][0] - last;
    last = all[i][0];
    worst = Math.max(worst, interval);
    if (interval <= LONG_FRAME_MS) continue;
    ++long;
    if (spans.some(([from, to]) => all[i][1] >= from && all[i][1] <= to)) ++inChanges;
  }
  const bytes = textures ? Math.max(0, ...Object.values(textures).map((t) => t.bytes || 0)) : null;
  return { long, inChanges, worst, bytes, buffer };
};

const reportDense = (say, ratio, figures) => {
  const list = (f) => figures.map(f).join(', ');
  say(`the demo at full speed, device pixel ratio ${ratio}: frames over ${LONG_FRAME_MS} ms ` +
      `${list((f) => `${f.long} (${f.inChanges} in scene changes)`)}; worst ${list((f) => f.worst.toFixed(0))} ms; ` +
      `the most texture memory of a scene ${list((f) => (f.bytes === null ? 'n/a' : mb(f.bytes)))}; ` +
      `drawing buffer ${list((f) => (f.buffer ? f.buffer.join('×') : 'n/a'))}`);
};

// The page's thread from navigation to its first frame in a browser just started (nothing of
// it warm: its GPU process, its audio), at full speed or at 4× CPU, as the browser's own
// timeline records it: the longest tasks and when each began. Tasks under 50 ms are not told
// as long tasks, so the timeline is read instead. At 4× the worker's and the GPU process's
// share of a task (a WebGL call that waits on the GPU process) is not slowed: those parts of
// a figure are a full-speed tablet's.
const START_TASKS_SHOWN = 3;
const startTasks = async (base, store, cpu) => {
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    // The refresh that shows the first frame leaves its mark in the timeline.
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
      (() => {
        const look = () => {
          if (window.carwash && window.carwash.ready) console.timeStamp('carwash-first-frame');
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      })();` });
    if (cpu) await page.send('Emulation.setCPUThrottlingRate', { rate: SLOW_CPU });
    const events = [];
    let complete;
    const completed = new Promise((resolve) => { complete = resolve; });
    browser.on((m) => {
      if (m.sessionId !== page.sessionId) return;
      if (m.method === 'Tracing.dataCollected') events.push(...m.params.value);
      else if (m.method === 'Tracing.tracingComplete') complete();
    });
    await page.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline',
                                       transferMode: 'ReportEvents' });
    await page.goto(`${base}?store=${store}&probe=http://127.0.0.1:9/`);
    await page.waitFor('window.carwash && window.carwash.ready', cpu ? 120 : 60, 'the first frame');
    await sleep(500);
    await page.send('Tracing.end');
    await completed;
    const mark = events.find((e) => e.name === 'TimeStamp' && e.args && e.args.data && e.args.data.message === 'carwash-first-frame');
    const navigation = events.find((e) => e.name === 'navigationStart' || e.name === 'NavigationStartToLoadEventEnd' || e.name === 'FrameStartedLoading');
    if (!mark) return null;
    // The page's own thread: the one that left the mark.
    const tasks = events.filter((e) => e.ph === 'X' && e.name === 'RunTask' && e.pid === mark.pid && e.tid === mark.tid &&
                                       e.ts < mark.ts && (!navigation || e.ts >= navigation.ts))
      .sort((a, b) => b.dur - a.dur).slice(0, START_TASKS_SHOWN);
    const zero = navigation ? navigation.ts : tasks.reduce((t, e) => Math.min(t, e.ts), mark.ts);
    return { tasks: tasks.map((e) => ({ ms: e.dur / 1000, at: (e.ts - zero) / 1000, what: whatRan(events, e) })),
             first: (mark.ts - zero) / 1000 };
  } finally {
    await browser.close();
  }
};

// What took most of a task: the longest timeline event within it, with what it names.
const whatRan = (events, task) => {
  const inside = events.filter((e) => e.ph === 'X' && e.name !== 'RunTask' && e.pid === task.pid && e.tid === task.tid &&
                                      e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur);
  const top = inside.sort((a, b) => b.dur - a.dur)[0];
  if (!top) return '?';
  const data = (top.args && (top.args.data || top.args.beginData)) || {};
  const detail = data.functionName || data.type || (data.url ? path.basename(data.url) : '');
  return `${top.name}${detail ? ` ${detail}` : ''}`;
};

const reportStartTasks = (say, cpu, runsOfIt) => {
  const shown = runsOfIt.map((r) => (r ? `${r.tasks.map((t) => `${t.ms.toFixed(1)} ms at ${(t.at / 1000).toFixed(2)} s (${t.what})`).join(', ')}` +
                                         ` (first frame ${(r.first / 1000).toFixed(2)} s)` : 'n/a'));
  say(`the longest tasks of the page's thread before the first frame, a browser just started, ` +
      `${cpu ? `${SLOW_CPU}× CPU` : 'full speed'}: ${shown.join('; ')}`);
};

// Lighthouse from build-web (npm ci of tools/web/package.json) on Debian's chromium with the
// flags that make its WebGL draw, its mobile profile (a slow phone's network and CPU,
// simulated), the page opened as a visitor opens it: its probe then fails here, where nothing
// but loopback is reached.
const LIGHTHOUSE_CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
const lighthouse = (url) => {
  const cli = path.join(lighthouseDir, 'node_modules/lighthouse/cli/index.js');
  if (!fs.existsSync(cli)) return Promise.resolve({ missing: cli });
  const flags = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
                 // Lighthouse splits its --chrome-flags at spaces outside quotes.
                 '--mute-audio', '--host-resolver-rules="MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"'];
  if (typeof process.getuid === 'function' && process.getuid() === 0) flags.push('--no-sandbox');
  return new Promise((resolve, reject) => {
    execFile(process.execPath, [cli, url, '--output=json', '--output-path=stdout', '--quiet',
                                `--only-categories=${LIGHTHOUSE_CATEGORIES.join(',')}`,
                                `--chrome-flags=${flags.join(' ')}`],
             { env: { ...process.env, CHROME_PATH: process.env.CARWASH_CHROMIUM || '/usr/bin/chromium' },
               maxBuffer: 256 << 20, timeout: 300000 },
             (err, stdout, stderr) => {
               if (err) return reject(new Error(`lighthouse: ${err.message}\n${stderr.slice(-2000)}`));
               try {
                 resolve({ report: JSON.parse(stdout) });
               } catch (e) {
                 reject(new Error(`lighthouse wrote no report: ${e.message}`));
               }
             });
  });
};

const reportLighthouse = (say, { missing, report }) => {
  if (missing) {
    say(`Lighthouse: n/a (not installed: ${missing}; make web-bench installs it)`);
    return;
  }
  const score = (c) => (c.score === null ? 'n/a' : Math.round(c.score * 100));
  say(`Lighthouse ${report.lighthouseVersion} (${report.configSettings.formFactor}): ` +
      LIGHTHOUSE_CATEGORIES.map((id) => `${report.categories[id].title.toLowerCase()} ${score(report.categories[id])}`).join(', '));
  const a = report.audits;
  say('  ' + ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift', 'speed-index']
    .map((id) => `${a[id].title} ${a[id].displayValue || 'n/a'}`).join(', '));
  if (report.runWarnings && report.runWarnings.length) say(`  warnings: ${report.runWarnings.join('; ')}`);
  // What each category holds against the page: its weighed audits that do not pass.
  for (const id of LIGHTHOUSE_CATEGORIES) {
    const failing = report.categories[id].auditRefs
      .filter((ref) => ref.weight > 0 && a[ref.id].score !== null && a[ref.id].score < (id === 'performance' ? 0.9 : 1))
      .map((ref) => a[ref.id]);
    for (const audit of failing) {
      say(`  ${id}: ${audit.id} (${audit.title})${audit.displayValue ? `: ${audit.displayValue}` : ''}`);
      const items = (audit.details && audit.details.items) || [];
      for (const item of items.slice(0, 4)) {
        const what = item.description || item.url || (item.node && (item.node.snippet || item.node.nodeLabel)) || item.source || '';
        if (what) say(`      ${String(what).slice(0, 160)}`);
      }
    }
  }
};

// Several runs of Lighthouse: each run's performance score and largest paint, then the run
// of the median score in full.
const reportLighthouseRuns = (say, found) => {
  const reports = found.filter((f) => f.report).map((f) => f.report);
  if (reports.length < found.length || reports.length === 0) {
    reportLighthouse(say, found.find((f) => !f.report) || found[0]);
    return;
  }
  const performance = (r) => (r.categories.performance.score === null ? -1 : r.categories.performance.score);
  const sorted = [...reports].sort((x, y) => performance(x) - performance(y));
  say(`Lighthouse, ${reports.length} runs: performance ${reports.map((r) => Math.round(performance(r) * 100)).join(', ')}; ` +
      `largest contentful paint ${reports.map((r) => r.audits['largest-contentful-paint'].displayValue || 'n/a').join(', ')}; ` +
      `total blocking time ${reports.map((r) => r.audits['total-blocking-time'].displayValue || 'n/a').join(', ')}; the median run:`);
  reportLighthouse(say, { report: sorted[Math.floor(sorted.length / 2)] });
};

(async () => {
  // Each build's lines carry its folder when there are several.
  const sayFor = (dir) => (text) => console.log(dirs.length > 1 ? `[${dir}] ${text}` : text);

  for (const dir of wanted('sizes') ? dirs : []) {
    const say = sayFor(dir);
    const assetDir = path.join(dir, 'assets');
    const assets = fs.readdirSync(assetDir).map((f) => path.join(assetDir, f));
    const scripts = fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort().map((f) => path.join(dir, f));
    const rows = [
      ['wasm (carwash.wasm)', sizes([path.join(dir, 'carwash.wasm')])],
      [`JavaScript (${scripts.map((f) => path.basename(f)).join(', ')})`, sizes(scripts)],
      [`asset data (${assets.length} files)`, sizes(assets)],
    ];
    // The pack's list: as bundles (the first holds the first frame's files), or file by file
    // in an older build.
    const bundleList = path.join(assetDir, 'bundles.json');
    const packList = path.join(assetDir, 'pack.json');
    if (fs.existsSync(bundleList)) {
      const list = JSON.parse(fs.readFileSync(bundleList, 'utf8'));
      if (Array.isArray(list.bundles) && list.bundles.length) {
        const first = list.bundles[0];
        rows.push([`  of which before the first frame (${first.file}, ${first.names.length} files)`,
                   sizes([path.join(assetDir, first.file)])]);
        rows.push([`  in ${list.bundles.length} bundles`, sizes(list.bundles.map((b) => path.join(assetDir, b.file)))]);
      }
    } else if (fs.existsSync(packList)) {
      const list = JSON.parse(fs.readFileSync(packList, 'utf8'));
      if (Array.isArray(list.launch)) {
        const first = list.launch.filter(([, frame]) => frame === 0).map(([name]) => path.join(assetDir, name));
        rows.push([`  of which before the first frame (${first.length})`, sizes(first)]);
      }
    }
    const firstPicture = ['first.jpg', 'first.png'].map((f) => path.join(dir, f)).filter((f) => fs.existsSync(f));
    if (firstPicture.length) rows.push([`first picture (${path.basename(firstPicture[0])})`, sizes(firstPicture)]);
    say('size                                              raw         gzip');
    for (const [what, s] of rows)
      say(`${what.padEnd(46)} ${size(s.raw).padStart(9)}  ${size(s.gzip).padStart(11)}`);
  }

  // Without its shots: a page saves none, and an older build that did stalled for each.
  const played = fs.readFileSync(script, 'utf8').split('\n').filter((l) => !/^\s*shot\b/.test(l)).join('\n');
  const servers = [];
  try {
    for (const dir of dirs) servers.push(await serve(dir, 0, '127.0.0.1', { extra: { '/bench/demo.script': played } }));
    const builds = dirs.map((dir, i) => ({ dir, say: sayFor(dir), base: `http://127.0.0.1:${servers[i].address().port}/` }));

    const warm = wanted('first') || wanted('slow') ? await Browser.launch() : null;
    try {
      // The browser's own start (its processes, software WebGL) is not the page's.
      for (const b of warm ? builds : []) await (await firstVisit(warm, b.base, 0, 'bench-warm-up')).page.close();
      for (const mbit of wanted('first') ? [0, 20] : []) {
        const firsts = builds.map(() => []);
        for (let i = 0; i < runs; ++i) {
          for (const [k, b] of builds.entries()) {
            const visit = await firstVisit(warm, b.base, mbit, `bench-first-${mbit}-${i}`);
            firsts[k].push(visit);
            await visit.page.close();
          }
        }
        const where = mbit ? `at ${mbit} Mbit/s (${LATENCY_MS} ms a request)` : 'on loopback';
        for (const [k, b] of builds.entries()) {
          b.say(`first visit's first frame ${where}: ${firsts[k].map((v) => seconds(v.first)).join(', ')}` +
                ` (from navigation; the game's code in at ${firsts[k].map((v) => seconds(v.wasm)).join(', ')};` +
                ` ${firsts[k].map((v) => size(v.before)).join(', ')} on the wire by then;` +
                ` ${firsts[k].map((v) => v.requests).join(', ')} requests asked for by then)`);
        }
      }
      for (const b of wanted('first') ? builds : []) {
        const visit = await firstVisit(warm, b.base, 10, 'bench-pack');
        const { lastFile, end } = await wholePack(visit.page, b.dir);
        b.say(`at 10 Mbit/s: first frame ${seconds(visit.first)}, the whole pack in at ${seconds(lastFile)}, ` +
              `the loading screen's end at ${seconds(end)} (${lastFile <= end ? 'in time' : 'late'} by ${seconds(Math.abs(end - lastFile))})`);
        await visit.page.close();
      }

      // The first visits one after another; the last of each build's goes on to the title
      // and the whole pack.
      const slowFirsts = builds.map(() => []);
      const slowLast = [];
      for (let i = 0; i < (wanted('slow') ? runs : 0); ++i) {
        for (const [k, b] of builds.entries()) {
          const slow = await firstVisit(warm, b.base, 0, `bench-slow-${i}`, true);
          slow.files = await filesBeforeFirstFrame(slow.page, slow.first);
          slowFirsts[k].push(slow);
          if (i === runs - 1) slowLast[k] = await slowVisitOn(slow.page, b.dir);
          await slow.page.close();
        }
      }
      for (const [k, b] of wanted('slow') ? builds.entries() : []) {
        const v = slowFirsts[k], last = slowLast[k];
        b.say(`on a slow tablet (slow 4G, CPU ${SLOW_CPU}× slower): first frame ` +
              `${v.map((x) => seconds(x.first)).join(', ')}; the whole pack in at ${seconds(last.lastFile)}, ` +
              `the loading screen's end at ${seconds(last.end)}`);
        b.say(`  first contentful paint ${v.map((x) => seconds(x.fcp)).join(', ')}; the game's code in at ` +
              `${v.map((x) => seconds(x.wasm)).join(', ')}; requests before the first frame ` +
              `${v.map((x) => x.requests).join(', ')}`);
        reportFilesBeforeFirstFrame(b.say, v.map((x) => x.files));
        b.say(`  the title (scene entered MainScreen) at ${seconds(last.title)}, ` +
              `${seconds(last.title - v[v.length - 1].first)} after the first frame; ` +
              `the longest task of the page's thread before it ${last.longest.toFixed(0)} ms`);
        const f = last.fetched, due = (f.bytes / SLOW_4G.down) * 1000;
        b.say(`  everything fetched (${f.count} files, ${size(f.bytes)} on the wire) in at ${seconds(f.last)}; ` +
              `its bytes ÷ ${SLOW_4G.down} B/s take ${seconds(due)}: ${(f.last / due).toFixed(2)}× that`);
      }
    } finally {
      if (warm) await warm.close();
    }

    for (const b of wanted('offline') ? builds : []) {
      const browser = await Browser.launch();
      try {
        const page = await openPage(browser);
        await page.goto(`${b.base}?store=bench-offline&probe=http://127.0.0.1:9/`);
        const kept = await page.waitFor('window.carwash && window.carwash.ready && navigator.serviceWorker && ' +
                                        'navigator.serviceWorker.controller !== null', 60).catch(() => false);
        if (!kept) {
          b.say('second visit, network off: n/a (no service worker took the page)');
        } else {
          await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
          const firsts = [];
          for (let i = 0; i < runs; ++i) {
            await page.goto(`${b.base}?store=bench-offline&probe=http://127.0.0.1:9/&again=${i}`);
            await page.waitFor('window.carwash && window.carwash.frame < 30', 30).catch(() => {});
            firsts.push(await page.waitFor('window.carwash && window.carwash.ready && window.carwash.firstFrameMs', 60));
          }
          b.say(`second visit's first frame, network off: ${firsts.map(seconds).join(', ')}`);
        }
      } finally {
        await browser.close();
      }
    }

    for (const b of wanted('demo') ? builds : []) reportWash(b.say, await playDemo(b.base, 'bench-wash', false));
    for (const cpu of wanted('start') ? [false, true] : []) {
      const found = builds.map(() => []);
      for (let i = 0; i < runs; ++i)
        for (const [k, b] of builds.entries()) found[k].push(await startTasks(b.base, `bench-start-${i}`, cpu));
      for (const [k, b] of builds.entries()) reportStartTasks(b.say, cpu, found[k]);
    }
    for (const ratio of wanted('dense') ? [2, 1.75, 1] : []) {
      const found = builds.map(() => []);
      for (let i = 0; i < runs; ++i)
        for (const [k, b] of builds.entries()) found[k].push(denseFigures(await playDemoAtRatio(b.base, `bench-dense-${i}`, ratio)));
      for (const [k, b] of builds.entries()) reportDense(b.say, ratio, found[k]);
    }
    for (const b of wanted('demo') ? builds : []) reportSlowDemo(b.say, await playDemo(b.base, 'bench-wash-slow', true));
    if (worstRuns > 0 && wanted('worst')) await worstFramesAtSlowCpu(builds, worstRuns);
    if (wanted('lighthouse')) {
      const found = builds.map(() => []);
      for (let i = 0; i < runs; ++i)
        for (const [k, b] of builds.entries()) found[k].push(await lighthouse(b.base));
      for (const [k, b] of builds.entries()) reportLighthouseRuns(b.say, found[k]);
    }
    reportWasmTable(wasmTable);
  } finally {
    for (const server of servers) {
      server.closeAllConnections();
      server.close();
    }
  }
})().catch((e) => {
  console.error(`bench: ${e.message}`);
  process.exit(1);
});
