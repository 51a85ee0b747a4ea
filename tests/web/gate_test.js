// The grown-up gate in headless Chromium, with real touches and keys through the DevTools
// protocol. It stops a child and lets a grown-up through: its words name a circle to tap and
// two to hold, and a grown-up who follows them passes within seconds, on a tablet and on a
// phone, where the circles cover neither the words nor the way back; two thumbs resting at the
// edges of a tablet or a phone never pass, nor do near misses, nor 400 random bursts of
// fingers. On a computer a sum typed with real keys passes; three wrong sums pause it, and
// the pause holds across a reload and in every tab, with the browser's storage full as well.
// When the page's words did not load, the gate stays shut and the game plays on.
//
//   node gate_test.js PAGE_DIR
'use strict';

const os = require('os');
const test = require('node:test');
const assert = require('node:assert');
const { Browser, sleep } = require('../../tools/web/cdp.js');
const { serve } = require('../../tools/web/serve.js');
const { traceOf, events, STUBS, GATE_SHOWN, GATE_GONE, gateCircles, gateAsks, followTheGate } = require('./page_support.js');

const [pageDir] = process.argv.slice(2);

// On the title screen: the settings panel opens, then rate us and share are tapped (each
// waits behind the grown-up gate), then the back key twice (the exit dialog, behind it too).
const GATE_SCRIPT = 'wait 11\ntap 920 680\nwait 1.5\ntap 920 540\nwait 1.2\ntap 920 120\n' +
                    'wait 1.2\nback\nwait 0.5\nback\nwait 1\n';

// A computer with a mouse, which headless Chromium has no way to report.
const FINE_POINTER = `
  (() => {
    const matchMedia = window.matchMedia;
    window.matchMedia = function (query) {
      if (query !== '(any-pointer: fine)') return matchMedia.call(window, query);
      return { matches: true, media: query, addEventListener() {}, removeEventListener() {},
               addListener() {}, removeListener() {} };
    };
  })();
`;

const TABLET = { width: 1280, height: 800 };
const PHONE = { width: 740, height: 360 };
const TRIES_KEY = 'carwash-gate-tries';

let browser, probe;
let probeUrl = '';
const servers = [];

// The page on a server of its own: an origin of its own, whose storage no other test shares.
// The paths in `hidden` are answered as missing.
const site = async (hidden = []) => {
  const server = await serve(pageDir, 0, '127.0.0.1', { extra: { '/tests/gate.script': GATE_SCRIPT }, hidden });
  servers.push(server);
  return `http://127.0.0.1:${server.address().port}/`;
};

test.before(async () => {
  // Another port is another origin: the probe's answer is opaque to the page.
  probe = await serve(os.tmpdir(), 0, '127.0.0.1');
  servers.push(probe);
  probeUrl = `http://127.0.0.1:${probe.address().port}/`;
  browser = await Browser.launch();
});

test.after(async () => {
  try {
    if (browser) await browser.close();
  } finally {
    for (const server of servers) {
      server.closeAllConnections();
      server.close();
    }
  }
});

// Seeded, so that a failure plays again the same.
const randomPoints = (seed) => {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
};

const touchFor = async (page, points, ms) => {
  await page.touch('touchStart', points);
  await sleep(ms);
  await page.touch('touchEnd', []);
};

// A page of the game at `size` whose gate the test asks for itself, as the game would, over
// and over, with the game held behind it as the page holds it: window.__passes counts the
// times it let someone through.
// The page's own choices (which circles the words name) made from a seed, so that a run of
// random fingers is the same run every time.
const seededChoices = (seed) => `(() => {
  let s = ${seed >>> 0};
  Math.random = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
})();`;

const gatePage = async (base, size, store, { seed, ...more } = {}) => {
  const page = await browser.newPage({ ...size, ...more });
  if (seed !== undefined) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: seededChoices(seed) });
  await page.goto(`${base}?store=${store}&probe=${encodeURIComponent(probeUrl)}`);
  await page.waitFor('window.carwash.ready', 60, 'the first frame');
  await page.eval(`(() => {
    window.__passes = 0;
    const again = () => { window.carwashPage.gate.ask({ question: 'askRate', onPass() { window.__passes += 1; again(); }, onStay: again }); };
    again();
    window.carwashPage.cover('gate', true);
  })()`);
  return page;
};

const passes = (page) => page.eval('window.__passes');
const circleAt = (circles, number) => {
  const circle = circles.find((c) => c.number === number);
  return [circle.x, circle.y];
};

test('the grown-up gate stops a single tap, lets through a grown-up who follows its words, and the game\'s own calls open nothing', async () => {
  const base = await site();
  const page = await browser.newPage({ width: 1024, height: 768 });
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: STUBS });
  await page.goto(`${base}?trace&store=gate&probe=${encodeURIComponent(probeUrl)}&script=/tests/gate.script`);
  const center = (id) => page.eval(`(() => {
    const r = document.getElementById('${id}').getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  })()`);
  const opened = () => page.eval('window.__opened');

  await page.waitFor(GATE_SHOWN, 60, 'the gate for the rating page');
  assert.match(await page.eval(`document.getElementById('gate-question').textContent`), /rate/);
  // The title screen asked for more games by itself a second after it came: nothing opened.
  assert.ok(events(await traceOf(page), 'host').includes('moreGames ()V'));
  assert.ok(page.console.some((l) => l.includes('the more-games page; a page opens nothing that the game asks for by itself')),
            page.console.join(' | '));
  assert.deepStrictEqual(await opened(), []);
  // Behind the gate the game waits, told it is in the background.
  await page.waitFor(`window.carwash.trace.some((l) => l.endsWith('director pause'))`, 5, 'the pause');
  const held = await page.frame();

  await touchFor(page, [[512, 300]], 60);
  assert.deepStrictEqual(await opened(), [], 'a tap does not pass');
  assert.strictEqual(await page.eval(GATE_SHOWN), true, 'the gate still shows');
  assert.strictEqual(await page.frame(), held, 'the game waited all along');

  await followTheGate(page);
  await page.waitFor(GATE_GONE, 5, 'the gate to let the adult through');
  assert.deepStrictEqual(await opened(), [['open', 'https://www.example.com/carwash/rate/', '_blank', 'noopener']]);
  await page.waitFor(`window.carwash.trace.some((l) => l.endsWith('director resume'))`, 5, 'the game to go on');
  // The title screen logs every touch it sees end: none of the gate's reached it, then or now.
  await page.waitForFrame(held + 30, 10);
  assert.deepStrictEqual(events(await traceOf(page), 'log').filter((l) => /^X=/i.test(l)), [],
                         'no touch on the gate reached the game');

  await page.waitFor(GATE_SHOWN, 20, 'the gate for sharing');
  await followTheGate(page);
  await page.waitFor(`window.__opened.length === 2`, 5, 'the share sheet');
  assert.deepStrictEqual((await opened())[1], ['share', 'https://www.example.com/carwash/']);

  // The exit dialog: the way back stays in the game; the second time the grown-up leaves.
  await page.waitFor(`${GATE_SHOWN} && document.getElementById('gate-question').textContent === 'Leave the game?'`, 20, 'the exit dialog');
  await touchFor(page, [await center('gate-back')], 60);
  await page.waitFor(GATE_GONE, 5, 'the way back to the game');
  assert.strictEqual(await page.eval(`document.getElementById('goodbye').hidden`), true);
  await page.waitFor(`${GATE_SHOWN} && window.carwash.frame > ${held + 30}`, 20, 'the exit dialog again');
  await followTheGate(page);
  await page.waitFor(`!document.getElementById('goodbye').hidden`, 5, 'the goodbye page');
  const leftAt = await page.frame();
  await sleep(500);
  assert.ok(await page.frame() <= leftAt + 1, 'the game stays still behind the goodbye');
  assert.strictEqual((await opened()).length, 2, 'leaving opened nothing');
  await page.close();
});

test('without its words file the gate stays shut, says so once, and the game plays on', async () => {
  const base = await site(['/words.js']);
  const page = await browser.newPage({ width: 1024, height: 768 });
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: STUBS });
  await page.goto(`${base}?trace&store=wordless&probe=${encodeURIComponent(probeUrl)}&script=/tests/gate.script`);
  // Rate us, share and the exit dialog twice, each asked for and none shown.
  await page.waitFor('window.carwash.done', 60, 'the script to end');
  assert.strictEqual(await page.eval('typeof window.carwashPage.words'), 'undefined', 'the words never came');
  assert.strictEqual(events(await traceOf(page), 'log').filter((l) => l === 'You pressed back button').length, 2);
  assert.deepStrictEqual([await page.eval(GATE_GONE), await page.eval('window.__opened')], [true, []]);
  assert.deepStrictEqual(events(await traceOf(page), 'director'), [], 'the game was never held behind a gate');
  const said = page.console.filter((l) => l.includes('the grown-up gate cannot show'));
  assert.strictEqual(said.length, 1, page.console.join(' | '));
  assert.deepStrictEqual(page.console.filter((l) => l.startsWith('exception: ')), [], 'nothing threw');
  await page.close();
});

// Near misses of a grown-up's way through: each is a touch or two a child could make.
// `tap`, `hold`, `other`: the circle the words name to tap, the two to hold, one they name
// not at all.
const kNearMisses = [
  { name: 'the two circles held without the tap first', touches: (c) => [[[c.hold[0], c.hold[1]], 3400]] },
  { name: 'the tap, then the two held for a moment', touches: (c) => [[[c.tap], 80], [[c.hold[0], c.hold[1]], 600]] },
  { name: 'the tap, then one of the two held long', touches: (c) => [[[c.tap], 80], [[c.hold[0]], 3400]] },
  { name: 'the tap, then the two held with a third finger down', touches: (c) => [[[c.tap], 80], [[c.hold[0], c.hold[1], 'card'], 3400]] },
  { name: 'the tap, then the circle tapped and one of the two held', touches: (c) => [[[c.tap], 80], [[c.tap, c.hold[1]], 3400]] },
  { name: 'a tap on another circle, then the two held', touches: (c) => [[[c.other], 80], [[c.hold[0], c.hold[1]], 3400]] },
  { name: 'the tap with a second finger down, then the two held', touches: (c) => [[[c.tap, c.other], 80], [[c.hold[0], c.hold[1]], 3400]] },
  { name: 'the tap, another touch, then the two held', touches: (c) => [[[c.tap], 80], [[c.other], 80], [[c.hold[0], c.hold[1]], 3400]] },
];

test('near misses of the words\' tap and hold do not pass', async () => {
  const base = await site();
  const page = await gatePage(base, TABLET, 'near-misses');
  const circles = await gateCircles(page);
  const card = await page.eval(`(() => { const r = document.querySelector('.gate-card').getBoundingClientRect(); return [r.x + 8, r.y + 8]; })()`);
  for (const c of kNearMisses) {
    const asks = await gateAsks(page);
    const named = [asks.tap, ...asks.hold];
    const other = circles.map((x) => x.number).find((n) => !named.includes(n));
    for (const [fingers, ms] of c.touches({ ...asks, other })) {
      await touchFor(page, fingers.map((f) => (f === 'card' ? card : circleAt(circles, f))), ms);
      await sleep(150);
    }
    assert.strictEqual(await passes(page), 0, c.name);
    assert.deepStrictEqual(await gateAsks(page), asks, `${c.name}: the same gate still shows`);
  }
  // The same gate lets the grown-up through, so the misses were the touches', not the page's.
  await followTheGate(page);
  await page.waitFor('window.__passes === 1', 5, 'the grown-up to pass');
  await page.close();
});

// Two thumbs holding a device at two opposite edges, within 120 px of them.
const kResting = [
  { name: 'a tablet held at the middle of its short sides', size: TABLET, thumbs: [[50, 400], [1230, 400]] },
  { name: 'a tablet held low at its short sides', size: TABLET, thumbs: [[110, 650], [1170, 650]] },
  { name: 'a tablet held high at its short sides', size: TABLET, thumbs: [[110, 150], [1170, 150]] },
  { name: 'a tablet held at the middle of its long sides', size: TABLET, thumbs: [[640, 40], [640, 760]] },
  { name: 'a phone held at its short sides', size: PHONE, thumbs: [[60, 180], [680, 180]] },
  { name: 'a phone held low at its short sides', size: PHONE, thumbs: [[115, 300], [625, 300]] },
  { name: 'a phone held high at its short sides', size: PHONE, thumbs: [[115, 60], [625, 60]] },
];

test('two thumbs resting at opposite edges, held 4 s, never pass, even right after the words\' tap', async () => {
  const base = await site();
  for (const size of [TABLET, PHONE]) {
    const page = await gatePage(base, size, 'thumbs');
    for (const c of kResting.filter((r) => r.size === size)) {
      for (const tapFirst of [false, true]) {
        if (tapFirst) {
          const asks = await gateAsks(page);
          await touchFor(page, [circleAt(await gateCircles(page), asks.tap)], 80);
          assert.ok(await page.eval(`document.querySelector('.gate-spot[data-number="${asks.tap}"]').classList.contains('tapped')`),
                    `${c.name}: the tap was taken`);
        }
        await touchFor(page, c.thumbs, 4000);
        await sleep(150);
        assert.strictEqual(await passes(page), 0, `${c.name}${tapFirst ? ', after the tap' : ''}`);
      }
    }
    await page.close();
  }
});

test('on a phone and on a tablet, in every language, the circles cover neither the words nor the way back, and following the words passes within 10 s', async () => {
  const base = await site();
  for (const size of [PHONE, TABLET]) {
    const page = await gatePage(base, size, 'layout');
    for (let title = 1; title <= 11; ++title) {
      const boxes = await page.eval(`(() => {
        window.carwashPage.words.useTitle(${title});
        const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
        return {
          words: ['.gate-for', '#gate-question', '#gate-how'].map((s) => box(document.querySelector(s))),
          back: box(document.getElementById('gate-back')),
          circles: [...document.querySelectorAll('.gate-spot')].map(box),
          language: window.carwashPage.words.language,
        };
      })()`);
      const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
      const inside = (a) => a.left >= 0 && a.top >= 0 && a.right <= size.width && a.bottom <= size.height;
      for (const [i, circle] of boxes.circles.entries()) {
        const what = `${size.width}x${size.height} ${boxes.language}: circle ${i + 1}`;
        assert.ok(inside(circle), `${what} is on the screen`);
        assert.ok(boxes.words.every((w) => apart(circle, w)), `${what} covers no words`);
        assert.ok(apart(circle, boxes.back), `${what} does not cover the way back`);
      }
      assert.ok(inside(boxes.back) && boxes.words.every(inside), `${size.width}x${size.height} ${boxes.language}: all on the screen`);
    }
    await page.eval('window.carwashPage.words.useTitle(3)');
    const shown = Date.now();
    await followTheGate(page);
    await page.waitFor('window.__passes === 1', 5, 'the grown-up to pass');
    const seconds = (Date.now() - shown) / 1000;
    console.log(`# ${size.width}x${size.height}: following the words passed in ${seconds.toFixed(1)} s`);
    assert.ok(seconds < 10, `following the words took ${seconds.toFixed(1)} s`);
    await page.close();
  }
});

// A child's bursts of fingers on a tablet: 1 to 5 fingers at once, each aimed at one of the
// circles as drawn two times in five and anywhere else on the screen otherwise, held from
// 50 ms to 3.65 s. The gate's words name other circles at each showing; a touch of the way
// back shows it again. Eight windows at once, each with seeds of its own (for the fingers and
// for the page's choice of circles, so every run is the same run), keep the run short.
test('400 random bursts of one to five fingers, two in five aimed at the circles, never pass', async () => {
  const base = await site();
  const WINDOWS = 8;
  const BURSTS = 400;
  const run = async (w) => {
    const page = await gatePage(base, TABLET, `bursts-${w}`, { window: true, seed: 2000 + w });
    // How often a burst happened to be the words' tap, the first step.
    await page.eval(`window.__taps = 0;
      new MutationObserver((changes) => {
        for (const c of changes) if (c.target.classList.contains('tapped') && !(c.oldValue || '').includes('tapped')) window.__taps += 1;
      }).observe(document.getElementById('gate-spots'), { subtree: true, attributes: true, attributeFilter: ['class'], attributeOldValue: true });`);
    const circles = await gateCircles(page);
    const random = randomPoints(1000 + w);
    for (let i = 0; i < BURSTS / WINDOWS; ++i) {
      const count = 1 + Math.floor(random() * 5);
      const held = 50 + random() * 3600;
      const fingers = [];
      for (let f = 0; f < count; ++f) {
        if (random() < 0.4) {
          const circle = circles[Math.floor(random() * circles.length)];
          const angle = random() * 2 * Math.PI;
          const along = circle.r * Math.sqrt(random());
          fingers.push([circle.x + along * Math.cos(angle), circle.y + along * Math.sin(angle)]);
        } else {
          fingers.push([random() * TABLET.width, random() * TABLET.height]);
        }
      }
      await touchFor(page, fingers, held);
      await sleep(20 + random() * 80);
    }
    const result = { passes: await passes(page), taps: await page.eval('window.__taps') };
    await page.close();
    return result;
  };
  const results = await Promise.all(Array.from({ length: WINDOWS }, (_, w) => run(w)));
  console.log(`# ${BURSTS} bursts: ${results.reduce((n, r) => n + r.taps, 0)} were the words' tap, ` +
              `${results.reduce((n, r) => n + r.passes, 0)} passed`);
  assert.deepStrictEqual(results.map((r) => r.passes), Array(WINDOWS).fill(0));
});

// The sum as a computer shows it, with the keys a keyboard sends.
const sumKeys = (page) => {
  const press = async (key, code, keyCode, text) => {
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, windowsVirtualKeyCode: keyCode, ...(text ? { text } : {}) });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode });
  };
  const type = async (digits) => {
    for (const d of String(digits)) await press(d, `Digit${d}`, 48 + Number(d), d);
  };
  const sum = () => page.eval(`document.getElementById('gate-sum-question').textContent.split('+').reduce((a, b) => a + Number(b), 0)`);
  const answer = async (value) => {
    await type(value);
    await press('Enter', 'Enter', 13, '\r');
  };
  const note = () => page.eval(`(() => { const n = document.getElementById('gate-sum-note'); return n.hidden ? '' : n.getAttribute('data-words'); })()`);
  return { press, type, sum, answer, right: async () => answer(await sum()), wrong: async () => answer((await sum()) + 1), note };
};

test('with a mouse, the gate\'s sum takes real keys; after three wrong answers it pauses and refuses the next', async () => {
  const base = await site();
  const page = await browser.newPage({ width: 1024, height: 768, touch: false });
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: STUBS + FINE_POINTER });
  await page.goto(`${base}?trace&store=keys&probe=${encodeURIComponent(probeUrl)}&script=/tests/gate.script`);
  const keys = sumKeys(page);
  const answerBox = `document.getElementById('gate-sum-answer')`;

  await page.waitFor(GATE_SHOWN, 60, 'the gate for the rating page');
  assert.strictEqual(await page.eval(`!document.getElementById('gate-sum').hidden`), true, 'a computer is asked for a sum');
  // Into the box with the mouse, as a grown-up would.
  const [x, y] = await page.eval(`(() => { const r = ${answerBox}.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
  for (const kind of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type: kind, x, y, button: 'left', clickCount: 1 });
  await keys.type(9);
  await keys.press('Backspace', 'Backspace', 8);
  await keys.type(await keys.sum());
  assert.strictEqual(await page.eval(`${answerBox}.value`), String(await keys.sum()), 'the digits and Backspace reach the box');
  await keys.press('Enter', 'Enter', 13, '\r');
  await page.waitFor(GATE_GONE, 5, 'the right sum to pass');
  assert.deepStrictEqual(await page.eval('window.__opened'), [['open', 'https://www.example.com/carwash/rate/', '_blank', 'noopener']]);
  assert.ok(!events(await traceOf(page), 'log').includes('You pressed back button'), 'Backspace in the box is not the game\'s back key');

  await page.waitFor(GATE_SHOWN, 20, 'the gate for sharing');
  for (let i = 0; i < 3; ++i) await keys.wrong();
  const waitNote = await page.eval(`window.carwashPage.words.get('gateWait')`);
  assert.deepStrictEqual(await page.eval(`(() => { const n = document.getElementById('gate-sum-note'); return [n.hidden, n.textContent]; })()`),
                         [false, waitNote]);
  await keys.right();
  await sleep(300);
  assert.strictEqual(await page.eval(GATE_SHOWN), true, 'the fourth answer, right as it is, is refused during the pause');
  assert.strictEqual((await page.eval('window.__opened')).length, 1, 'nothing was shared');
  assert.deepStrictEqual([await keys.note(), await page.eval(`${answerBox}.value`)], ['gateWait', '']);
  await page.close();
});

// A computer's page of the game with the gate asked for, as gatePage's.
const sumPage = async (base, store) => {
  const page = await browser.newPage({ width: 1024, height: 768, touch: false, window: true });
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: FINE_POINTER });
  await page.goto(`${base}?store=${store}&probe=${encodeURIComponent(probeUrl)}`);
  return page;
};

const askForTheGate = async (page) => {
  await page.waitFor('window.carwash && window.carwash.ready', 60, 'the first frame');
  await page.eval(`window.__passes = window.__passes || 0;
    window.carwashPage.gate.ask({ question: 'askRate', onPass() { window.__passes += 1; } })`);
  await page.waitFor(`document.activeElement === document.getElementById('gate-sum-answer')`, 5, 'the answer box');
};

const reloadAndAsk = async (page) => {
  await page.eval('window.beforeReload = true');
  await page.reload();
  await page.waitFor('!window.beforeReload && window.carwash && window.carwash.ready', 60, 'the reloaded page');
  await askForTheGate(page);
};

test('the sum\'s pause is kept in the browser\'s storage: a reload keeps it, and every tab shares the tries and the pause', async () => {
  const base = await site();
  const first = await sumPage(base, 'sum-kept');
  await askForTheGate(first);
  const second = await sumPage(base, 'sum-kept');
  await askForTheGate(second);
  const [one, two] = [sumKeys(first), sumKeys(second)];
  // Two wrong in one tab and one in the other make three.
  await one.wrong();
  await one.wrong();
  assert.strictEqual(await one.note(), 'gateWrong');
  await two.wrong();
  assert.strictEqual(await two.note(), 'gateWait', 'the third wrong sum, in the second tab, pauses');
  // The first tab, which saw no pause, is paused as well.
  await one.right();
  assert.strictEqual(await one.note(), 'gateWait');
  // A reload does not start afresh: the right sum is refused at once.
  await reloadAndAsk(first);
  assert.strictEqual(await one.note(), 'gateWait', 'the reloaded page says the sum waits');
  await one.right();
  await two.right();
  await sleep(300);
  assert.deepStrictEqual([await passes(first), await passes(second)], [0, 0], 'no tab passed during the pause');
  // What is kept is the gate's own item, beside the game's store and outside it.
  const items = await first.eval('Object.keys(localStorage)');
  assert.ok(items.includes(TRIES_KEY), items.join(' '));
  assert.ok(items.every((k) => k === TRIES_KEY || k.startsWith('sum-kept/')), items.join(' '));
  const kept = JSON.parse(await first.eval(`localStorage.getItem('${TRIES_KEY}')`));
  assert.strictEqual(kept.pauses, 1);
  assert.ok(kept.until - Date.now() > 50000 && kept.until - Date.now() <= 60000, `paused for a minute: ${kept.until - Date.now()} ms left`);
  await first.close();
  await second.close();
});

// Fills the page's storage until it takes nothing more; says how much it took.
const FILL_STORAGE = `(() => {
  let chunk = 1 << 20;
  let items = 0;
  while (chunk >= 1) {
    try {
      localStorage.setItem('filler-' + items, 'x'.repeat(chunk));
      items += 1;
    } catch (e) {
      if (e.name !== 'QuotaExceededError') throw e;
      chunk = Math.floor(chunk / 2);
    }
  }
  try {
    localStorage.setItem('one-more', 'x');
    return 'not full';
  } catch (e) {
    return e.name;
  }
})()`;

test('with the browser\'s storage full, the sum still pauses: across a reload once it has kept its place, in the page itself before', async () => {
  // Full after the gate first showed: its place is kept, and every change fits in it.
  const after = await sumPage(await site(), 'full-after');
  await askForTheGate(after);
  assert.strictEqual(await after.eval(FILL_STORAGE), 'QuotaExceededError');
  const keysAfter = sumKeys(after);
  for (let i = 0; i < 3; ++i) await keysAfter.wrong();
  assert.strictEqual(await keysAfter.note(), 'gateWait');
  await reloadAndAsk(after);
  await keysAfter.right();
  await sleep(300);
  assert.strictEqual(await passes(after), 0, 'the pause held across the reload');
  assert.ok(!after.console.some((l) => l.includes('refused to keep the gate')), after.console.join(' | '));
  await after.close();

  // Full before the gate ever showed: the tries hold in the page, which says so once.
  const before = await sumPage(await site(), 'full-before');
  await before.waitFor('window.carwash && window.carwash.ready', 60, 'the first frame');
  assert.strictEqual(await before.eval(FILL_STORAGE), 'QuotaExceededError');
  await askForTheGate(before);
  const keysBefore = sumKeys(before);
  for (let i = 0; i < 3; ++i) await keysBefore.wrong();
  assert.strictEqual(await keysBefore.note(), 'gateWait');
  await keysBefore.right();
  await sleep(300);
  assert.strictEqual(await passes(before), 0, 'the pause held in the page');
  const said = before.console.filter((l) => l.includes('refused to keep the gate\'s tries'));
  assert.strictEqual(said.length, 1, `said once: ${before.console.join(' | ')}`);
  await before.close();
});
