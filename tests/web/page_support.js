// What the page's tests share: the trace a page collected, a script's touches played as real
// touch events, each when the game has stepped to the frame the script gives it, the page's
// asset bundles (which bundle holds a file, a page folder whose bundles lack some), stand-ins
// for what the page opens, and the grown-up gate as a grown-up reads and follows it.
'use strict';

const fs = require('fs');
const path = require('path');

const { BUNDLE_MAGIC } = require('../../web/page_pack_format.js');
// The space the screens are laid out in, which a script's points are in.
const [DESIGN_WIDTH, DESIGN_HEIGHT] =
  JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'assets', 'layout.json'), 'utf8')).design_size;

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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

module.exports = { traceOf, events, toPage, playWithTouches, bundleOf, pageWithout, STUBS, GATE_SHOWN, GATE_GONE,
                   gateCircles, gateAsks, followTheGate };
