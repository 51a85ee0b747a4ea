// What the page's tests share: a page folder served to a browser, the trace a page collected,
// a script's touches played as real touch events, each when the game has stepped to the frame
// the script gives it, a wash of any car, a storage filled to the brim, a page held at a write
// to its storage, whether two tabs have processes of their own, the page's asset bundles (which
// bundle holds a file, a page folder whose bundles lack some), stand-ins for what the page
// opens, and the grown-up gate as a grown-up reads and follows it.
'use strict';

const fs = require('fs');
const path = require('path');
const { Browser, sleep } = require('../../tools/web/cdp.js');
const { serve } = require('../../tools/web/serve.js');

const { BUNDLE_MAGIC } = require('../../web/page_pack_format.js');
// The space the screens are laid out in, which a script's points are in.
const [DESIGN_WIDTH, DESIGN_HEIGHT] =
  JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'assets', 'layout.json'), 'utf8')).design_size;

// The page folder `pageDir` served on loopback (`options` as serve takes them) and a browser, for
// a test file's before and after. `close` ends the site whatever the browser does, or its open
// connections would keep the test alive.
const servedToABrowser = async (pageDir, options) => {
  const site = await serve(pageDir, 0, '127.0.0.1', options);
  const closeSite = () => {
    site.closeAllConnections();
    site.close();
  };
  let browser;
  try {
    browser = await Browser.launch();
  } catch (error) {
    closeSite();
    throw error;
  }
  return {
    browser,
    base: `http://127.0.0.1:${site.address().port}/`,
    close: async () => {
      try {
        await browser.close();
      } finally {
        closeSite();
      }
    },
  };
};

const bundleList = (pageDir) => JSON.parse(fs.readFileSync(path.join(pageDir, 'assets', 'bundles.json'), 'utf8'));

// The address path of the bundle that brings the pack's file `name`.
const bundleOf = (pageDir, name) => {
  const bundle = bundleList(pageDir).bundles.find((b) => b.names.includes(name));
  if (!bundle) throw new Error(`no bundle brings ${name}`);
  return `/assets/${bundle.file}`;
};

// A copy of the page folder `pageDir` at `into` whose bundles lack the files `names`, as a
// server that lost them would serve it: the list still names them.
const pageWithout = (pageDir, names, into) => {
  fs.cpSync(pageDir, into, { recursive: true });
  for (const bundle of bundleList(into).bundles) {
    if (!bundle.names.some((n) => names.includes(n))) continue;
    const file = path.join(into, 'assets', bundle.file);
    const data = fs.readFileSync(file);
    const kept = [data.subarray(0, BUNDLE_MAGIC.length)];
    for (let at = BUNDLE_MAGIC.length; at < data.length;) {
      const end = data.indexOf(10, at) + 1;
      const [name, size] = data.subarray(at, end).toString('latin1').trim().split(' ');
      const next = end + Number(size);
      if (!names.includes(name)) kept.push(data.subarray(at, next));
      at = next;
    }
    fs.writeFileSync(file, Buffer.concat(kept));
  }
  return into;
};

const traceOf = (page) => page.eval('window.carwash.trace || []');

// The payloads of the trace lines of one kind.
const events = (trace, kind) => trace.map((l) => l.split(' ')).filter((w) => w[1] === kind).map((w) => w.slice(2).join(' '));

// Design units (bottom-left origin) to the page's CSS pixels.
const toPage = (viewport) => ([x, y]) =>
  [x * viewport.width / DESIGN_WIDTH, (DESIGN_HEIGHT - y) * viewport.height / DESIGN_HEIGHT];

// From launch to car selection: the loading screen, then Play on the title.
const TO_SELECTION = 'wait 11\ntap 564 247\nwait 1.1\n';

// The three tools dragged over the whole car in rows, so every spot of any car is covered
// without knowing where its spots are: the hit area (100 units across) is never more than 30
// from a point of the grid, and the grid reaches past the car by the tools' own offsets. With
// `settle`, each tool waits that long before it is picked up, so that what the last one left
// (the bubbles, the drops) has grown whole and the wash ends at the same move however late
// each touch came.
const washAnyCar = (settle = 0) => {
  const homes = [[47, 647], [49, 553], [46, 435]];
  let s = '';
  for (const [x0, y0] of homes) {
    if (settle) s += `wait ${settle}\n`;
    s += `down ${x0} ${y0}\n`;
    for (let y = 150, row = 0; y <= 590; y += 60, ++row) {
      for (let i = 0; i <= 13; ++i) {
        const x = row % 2 === 0 ? 140 + 60 * i : 920 - 60 * i;
        s += `move ${x} ${y}\n`;
      }
    }
    s += 'up 140 590\n';
  }
  return s;
};

// From car selection with the car on the page shown: start it, ride in and wash it (the wash
// has written its progress once this is played).
const START_AND_WASH = 'tap 512 384\nwait 14.5\n' + washAnyCar() + 'wait 0.2\n';

// The same, then drive off and come back to car selection.
const CAR_LOOP = START_AND_WASH + 'wait 3.8\ntap 512 630\nwait 11.2\n';

// Plays a script's touches as real touch events, each when the game has stepped to the
// frame the script gives it (never earlier), counting from `startFrame`.
const playWithTouches = async (page, text, viewport, startFrame = 0) => {
  const at = toPage(viewport);
  let frame = startFrame;
  const touch = async (type, point, frames = 1) => {
    await page.waitForFrame(frame);
    await page.touch(type, type === 'touchEnd' ? [] : [at(point)]);
    frame += frames;
  };
  for (const raw of text.split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [command, ...args] = line.split(/\s+/);
    const numbers = args.map(Number);
    const points = [];
    for (let i = command === 'drag' ? 1 : 0; i + 1 < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
    if (command === 'wait') frame += Math.round(60 * numbers[0]);
    else if (command === 'frames') frame += numbers[0];
    else if (command === 'down') await touch('touchStart', points[0]);
    else if (command === 'move') await touch('touchMove', points[0]);
    else if (command === 'up') await touch('touchEnd', points[0]);
    else if (command === 'tap') {
      await touch('touchStart', points[0]);
      await touch('touchEnd', points[0]);
    } else if (command === 'shot' || command === 'dump') continue;
    else throw new Error(`the touch player does not know "${command}"`);
  }
  await page.waitForFrame(frame);
  return frame;
};

// What the page opens and keeps awake, recorded instead of done.
const STUBS = `
  window.__opened = [];
  window.open = function (url, target, features) { window.__opened.push(['open', url, target, features]); return null; };
  Object.defineProperty(navigator, 'share', { configurable: true, value: function (data) {
    window.__opened.push(['share', data.url]); return Promise.resolve(); } });
  window.__awake = [];
  Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: { request: function (type) {
    window.__awake.push('request ' + type);
    const lock = new EventTarget();
    lock.release = function () { window.__awake.push('release'); lock.dispatchEvent(new Event('release')); return Promise.resolve(); };
    return Promise.resolve(lock); } } });
`;

const GATE_SHOWN = `!document.getElementById('gate').hidden`;
const GATE_GONE = `document.getElementById('gate').hidden`;

// The gate's circles as drawn: each one's number, its centre and its face's radius, in the
// page's CSS pixels.
const gateCircles = (page) => page.eval(`[...document.querySelectorAll('#gate-spots .gate-spot')].map((spot) => {
  const face = spot.querySelector('.gate-spot-face').getBoundingClientRect();
  return { number: Number(spot.textContent), x: face.x + face.width / 2, y: face.y + face.height / 2, r: face.width / 2 };
})`);

// What the gate's English words ask for: the circle to tap, then the two to hold.
const gateAsks = async (page) => {
  const how = await page.eval(`document.getElementById('gate-how').textContent`);
  const asked = /^Tap ([0-9]), then hold ([0-9]) and ([0-9]) at once /.exec(how);
  if (!asked) throw new Error(`the gate's words are not the ones the test reads: "${how}"`);
  return { tap: Number(asked[1]), hold: [Number(asked[2]), Number(asked[3])] };
};

// A grown-up who reads the gate's words and does as they say, with real touches: a tap on the
// circle named first, then the two named next held at once for `holdMs`, and let go.
const followTheGate = async (page, holdMs = 3300) => {
  const asks = await gateAsks(page);
  const circles = await gateCircles(page);
  const at = (number) => {
    const circle = circles.find((c) => c.number === number);
    return [circle.x, circle.y];
  };
  await page.touch('touchStart', [at(asks.tap)]);
  await sleep(80);
  await page.touch('touchEnd', []);
  await sleep(150);
  await page.touch('touchStart', asks.hold.map(at));
  await sleep(holdMs);
  await page.touch('touchEnd', []);
};

// Fills the page's origin's storage with ever smaller items until not even one more character
// fits; how many items it took, or -1 when an item as long as a game's would still fit. The
// items (under "filler/") are taken away by emptyFiller.
const fillStorage = (page) => page.eval(`(() => {
  let n = 0;
  for (let size = 1 << 20; size >= 1; size >>= 1) {
    const item = 'x'.repeat(size);
    try { for (;;) localStorage.setItem('filler/' + n++, item); } catch (e) { /* full at this size */ }
  }
  try { localStorage.setItem('filler/probe', 'int:1'); return -1; } catch (e) { return n; }
})()`);

// Takes the first `count` fillers away (the largest), or all of them.
const emptyFiller = (page, count = Infinity) => page.eval(`Object.keys(localStorage).filter((k) => k.startsWith('filler/'))
  .sort((a, b) => Number(a.slice(7)) - Number(b.slice(7))).slice(0, ${count === Infinity ? 'undefined' : count})
  .forEach((k) => localStorage.removeItem(k))`);

// Holds `page` at its next write to its storage once `condition` holds there (an expression of
// the write's `key_text`, the item's name in the wasm memory): a breakpoint of the DevTools
// protocol at the first statement of the page's own write. `held` resolves once the page is
// held; `unset` takes the breakpoint away, `resume` lets the page run on, and `letGo` does both.
const holdAtStoreWrite = async (page, pageDir, condition = '') => {
  const code = fs.readFileSync(path.join(pageDir, 'carwash.js'), 'utf8');
  const header = code.indexOf('function carwash_store_write(');
  if (header < 0) throw new Error('carwash.js has no write to the storage to hold at');
  const before = code.slice(0, code.indexOf('{', header) + 1).split('\n');
  await page.send('Debugger.enable');
  const { breakpointId } = await page.send('Debugger.setBreakpointByUrl', {
    urlRegex: '/carwash\\.js$', lineNumber: before.length - 1, columnNumber: before[before.length - 1].length, condition,
  });
  const held = new Promise((resolve) => {
    page.browser.on((m) => { if (m.sessionId === page.sessionId && m.method === 'Debugger.paused') resolve(); });
  });
  const unset = () => page.send('Debugger.removeBreakpoint', { breakpointId });
  const resume = () => page.send('Debugger.resume');
  const letGo = async () => {
    await unset();
    await resume();
  };
  return { held, unset, resume, letGo };
};

// Whether two tabs run in renderer processes of their own. The tabs of one process share its
// main thread, so while one spins there the other cannot answer; a tab of another process
// answers at once.
const inSeparateProcesses = async (a, b) => {
  const HOLD_MS = 600;
  const answerWhileBusy = async (busy, other) => {
    const holding = busy.eval(`(() => { const end = Date.now() + ${HOLD_MS}; while (Date.now() < end) { /* busy */ } return 0; })()`);
    await sleep(100);
    const asked = Date.now();
    await other.eval('0');
    const took = Date.now() - asked;
    await holding;
    return took;
  };
  const took = [await answerWhileBusy(a, b), await answerWhileBusy(b, a)];
  return took.every((ms) => ms < HOLD_MS / 3);
};

module.exports = {
  servedToABrowser, traceOf, events, toPage, playWithTouches, bundleOf, pageWithout, holdAtStoreWrite, inSeparateProcesses,
  TO_SELECTION, START_AND_WASH, CAR_LOOP, washAnyCar, fillStorage, emptyFiller,
  STUBS, GATE_SHOWN, GATE_GONE, gateCircles, gateAsks, followTheGate,
};
