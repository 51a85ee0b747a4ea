// The page's store under real conditions. Two tabs on one store, as a parent might leave them:
// the first is frozen on the title while the second washes a car, then the first plays on; it
// never takes back the other tab's progress, and the car selection it builds afterwards shows
// it. A damaged marker in the browser's storage never costs the progress the page can still
// read. A storage filled to the brim keeps nothing, and the page tells a grown-up so.
//
//   node page_store_test.js PAGE_DIR
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { Browser } = require('../../tools/web/cdp.js');
const { serve } = require('../../tools/web/serve.js');
const { traceOf, events, playWithTouches } = require('./page_support.js');

const [pageDir] = process.argv.slice(2);

const VIEWPORT = { width: 1024, height: 768 };
const TO_SELECTION = 'wait 11\ntap 564 247\nwait 1.1\n';

// The three tools dragged over the whole car in rows, so every spot of any car is covered
// without knowing where its spots are: the hit area (100 units across) is never more than 30
// from a point of the grid, and the grid reaches past the car by the tools' own offsets.
const washAnyCar = () => {
  const homes = [[47, 647], [49, 553], [46, 435]];
  let s = '';
  for (const [x0, y0] of homes) {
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

// From car selection with the car on the page shown: start it, ride in, wash, drive off and
// come back.
const CAR_LOOP = 'tap 512 384\nwait 14.5\n' + washAnyCar() + 'wait 4\ntap 512 630\nwait 11.2\n';

let browser, site, base = '';

test.before(async () => {
  // The title comes later than 11 s when the tab spends a moment hidden behind another.
  site = await serve(pageDir, 0, '127.0.0.1', {
    extra: { '/tests/selection.script': 'wait 15\ntap 564 247\nwait 1.1\ndump\n' },
  });
  base = `http://127.0.0.1:${site.address().port}/`;
  browser = await Browser.launch();
});

test.after(async () => {
  try {
    if (browser) await browser.close();
  } finally {
    site.closeAllConnections();
    site.close();
  }
});

const hasLine = (ending) => `window.carwash.trace.some((l) => l.endsWith(${JSON.stringify(ending)}))`;

test('a tab frozen on the title never lowers what another tab reached, and sees it', async () => {
  // Car 2 reached and open in the store both tabs share.
  const first = await browser.newPage(VIEWPORT);
  await first.goto(`${base}?trace&store=tabs&set=temp=int:1&set=car_level=int:2&set=carselection2=bool:true`);
  await first.waitFor(hasLine('scene entered MainScreen'), 60, 'the first tab\'s title');
  await first.send('Page.setWebLifecycleState', { state: 'frozen' });

  const second = await browser.newPage(VIEWPORT);
  await second.goto(`${base}?trace&store=tabs`);
  await second.waitFor('window.carwash.ready', 60, 'the second tab\'s first frame');
  await playWithTouches(second, TO_SELECTION + 'tap 930 406\nwait 1\n' + CAR_LOOP, VIEWPORT);
  assert.ok(events(await traceOf(second), 'store').includes('set car_level int 3'), 'the second tab washed car 2');
  await second.close();

  await browser.send('Target.activateTarget', { targetId: first.targetId });
  await first.send('Page.setWebLifecycleState', { state: 'active' });
  const from = await first.frame();
  // Car selection, built now: car 3 is reached (a tap on it asks for its unlock, where a
  // dimmed car would ignore it); then back to car 1, which is washed again.
  await playWithTouches(first, 'wait 0.5\ntap 564 247\nwait 1.1\n' +
                        'tap 930 406\nwait 0.7\ntap 930 406\nwait 0.7\ntap 512 384\nwait 0.3\n' +
                        'tap 90 406\nwait 0.7\ntap 90 406\nwait 0.7\n' + CAR_LOOP, VIEWPORT, from);
  const trace = await traceOf(first);
  assert.ok(events(trace, 'log').includes('videos3'), 'car 3 is reached in the first tab');
  const progress = events(trace, 'store').filter((l) => l.startsWith('set car_level'));
  assert.deepStrictEqual(progress, ['set car_level int 3'], 'the larger of the stored 3 and car 1 + 1');
  assert.strictEqual(await first.eval(`localStorage.getItem('tabs/car_level')`), 'int:3');
  await first.close();
});

test('a tab sees another tab clear the storage: the car selection it builds next has only car 1', async () => {
  const page = await browser.newPage(VIEWPORT);
  await page.goto(`${base}?trace&store=cleared&set=temp=int:1&set=car_level=int:3&script=/tests/selection.script`);
  await page.waitForFrame(5);
  const other = await browser.newPage(VIEWPORT);
  await other.goto(`${base}manifest.webmanifest`);
  await other.eval('localStorage.clear()');
  await other.close();
  await browser.send('Target.activateTarget', { targetId: page.targetId });
  await page.waitFor('window.carwash.done', 60, 'the script to end');
  const nodes = events(await traceOf(page), 'node');
  const car = (n) => nodes.find((l) => l.includes(` Sprite Level_screen_car_${n}.png `)) || '';
  assert.match(car(1), /opacity=255/);
  assert.match(car(2), /opacity=150/, 'car 2 is no longer reached');
  await page.close();
});

test('a damaged marker makes a first run that fills only what the page cannot read', async () => {
  const page = await browser.newPage(VIEWPORT);
  // Any file of the page's origin will do to reach its storage before the game opens.
  await page.goto(`${base}manifest.webmanifest`);
  await page.eval(`(() => {
    localStorage.setItem('marker/temp', 'int:1x');
    localStorage.setItem('marker/car_level', 'int:4');
    localStorage.setItem('marker/carselection3', 'bool:true');
    localStorage.setItem('marker/carselection5', 'int:1');
  })()`);
  await page.goto(`${base}?trace&store=marker`);
  await page.waitForFrame(5);
  const writes = events(await traceOf(page), 'store').filter((l) => l !== 'flush');
  assert.deepStrictEqual(writes, ['set temp int 1', 'set carselection2 bool false',
    'set carselection4 bool false', 'set carselection5 bool false', 'set carselection6 bool false',
    'set carselection7 bool false']);
  assert.deepStrictEqual(await page.eval(`['temp', 'car_level', 'carselection3'].map((k) => localStorage.getItem('marker/' + k))`),
                         ['int:1', 'int:4', 'bool:true']);
  await page.close();
});

test('with the storage full the game plays, and a notice in a corner says so until the first touch', async () => {
  const page = await browser.newPage(VIEWPORT);
  await page.goto(`${base}manifest.webmanifest`);
  // Filled with ever smaller items until not even one more character fits.
  const filled = await page.eval(`(() => {
    let n = 0;
    for (let size = 1 << 20; size >= 1; size >>= 1) {
      const item = 'x'.repeat(size);
      try { for (;;) localStorage.setItem('filler/' + n++, item); } catch (e) { /* full at this size */ }
    }
    try { localStorage.setItem('full/temp', 'int:1'); return -1; } catch (e) { return n; }
  })()`);
  assert.ok(filled > 0, 'the storage is full');
  try {
    await page.goto(`${base}?trace&store=full`);
    await page.waitForFrame(5);
    const notice = `!document.getElementById('storage-notice').hidden`;
    assert.ok(await page.eval(notice), 'the notice shows');
    assert.ok(events(await traceOf(page), 'store').includes('set car_level int 1'), 'the game played its first run');
    assert.strictEqual(page.console.filter((l) => l.includes('refused to keep')).length, 1, 'said once on the console');
    assert.strictEqual(await page.eval(`localStorage.getItem('full/temp')`), null, 'nothing was kept');
    await page.touch('touchStart', [[500, 400]]);
    await page.touch('touchEnd', []);
    await page.waitFor(`document.getElementById('storage-notice').hidden`, 10, 'the notice to go at the touch');
  } finally {
    await page.eval(`Object.keys(localStorage).filter((k) => k.startsWith('filler/')).forEach((k) => localStorage.removeItem(k))`);
    await page.close();
  }
});

