// The page's store under real conditions. Two tabs on one store, as a parent might leave them:
// the first is frozen on the title while the second washes a car, then the first plays on; it
// never takes back the other tab's progress, and the car selection it builds afterwards shows
// it. A tab held between opening its store and its first run, while another reaches car 3,
// then makes its first run from what it read before: it writes only what is still absent. A
// damaged marker in the browser's storage never costs the progress the page can still
// read. A storage filled to the brim keeps nothing, and the page tells a grown-up so.
//
//   node page_store_test.js PAGE_DIR
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const {
  servedToABrowser,
  traceOf, events, playWithTouches, holdAtStoreWrite, TO_SELECTION, START_AND_WASH, CAR_LOOP, fillStorage,
  emptyFiller,
} = require('./page_support.js');

const [pageDir] = process.argv.slice(2);

const VIEWPORT = { width: 1024, height: 768 };
let served, browser, base = '';

test.before(async () => {
  // The title comes later than 11 s when the tab spends a moment hidden behind another.
  served = await servedToABrowser(pageDir, {
    extra: { '/tests/selection.script': 'wait 15\ntap 564 247\nwait 1.1\ndump\n' },
  });
  ({ browser, base } = served);
});

test.after(async () => {
  if (served) await served.close();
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

const itemsOf = (page, store) => page.eval(`Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith('${store}/')).sort())`);

test('a tab held between opening its store and its first run writes only what is still absent once it goes on', async () => {
  // Held hidden behind another tab of its window: a page shown that has not drawn 15 s after
  // its files came gives way to another build.
  const held = await browser.newPage(VIEWPORT);
  const hold = await holdAtStoreWrite(held, pageDir);
  const cover = await browser.send('Target.createTarget', { url: 'about:blank' });
  await held.goto(`${base}?trace&store=held`);
  await hold.held;

  // Meanwhile another tab, in a window of its own, unlocks car 2 and washes it: car 3 is
  // reached. (A tab of the held one's renderer process could not play: a page stopped at a
  // breakpoint stops every page of its process.)
  const other = await browser.newPage({ ...VIEWPORT, window: true });
  await other.goto(`${base}manifest.webmanifest`);
  assert.deepStrictEqual(await itemsOf(other, 'held'), {}, 'the held tab has written nothing yet');
  await other.goto(`${base}?trace&store=held&set=temp=int:1&set=car_level=int:2`);
  await other.waitFor('window.carwash.ready', 60, 'the other tab\'s first frame');
  await playWithTouches(other, TO_SELECTION + 'tap 930 406\nwait 1\ntap 512 384\nwait 1.5\n' + START_AND_WASH, VIEWPORT);
  const otherWrites = events(await traceOf(other), 'store');
  assert.ok(otherWrites.includes('set carselection2 bool true') && otherWrites.includes('set car_level int 3'),
            'the other tab unlocked car 2 and reached car 3');
  await other.close();

  await hold.letGo();
  await browser.send('Target.activateTarget', { targetId: held.targetId });
  await browser.send('Target.closeTarget', cover);
  await held.waitFor('window.carwash.ready', 60, 'the held tab\'s first frame');
  // Its first run, made from a store read before the other tab played: the keys the other
  // tab wrote stay as they are, and only what is still absent gets its first value.
  const firstRun = (await traceOf(held)).filter((l) => l.startsWith('0.000 store ')).map((l) => l.slice(12));
  assert.deepStrictEqual(firstRun.filter((l) => l !== 'flush'), ['set temp int 1',
    'set carselection3 bool false', 'set carselection4 bool false', 'set carselection5 bool false',
    'set carselection6 bool false', 'set carselection7 bool false']);
  const stored = await itemsOf(held, 'held');
  assert.deepStrictEqual([stored['held/car_level'], stored['held/carselection2'], stored['held/temp']],
                         ['int:3', 'bool:true', 'int:1']);

  // Car selection, built now: car 3 is reached (a tap asks for its unlock) and car 2 is open
  // (a tap starts it).
  await playWithTouches(held, 'wait 13\ntap 564 247\nwait 1.1\n' +
                        'tap 930 406\nwait 0.7\ntap 930 406\nwait 0.7\ntap 512 384\nwait 2\n' +
                        'tap 90 406\nwait 1\ntap 512 384\nwait 1.3\n', VIEWPORT);
  const trace = await traceOf(held);
  assert.ok(events(trace, 'log').includes('videos3'), 'car 3 is reached in the held tab');
  assert.ok(!events(trace, 'log').includes('videos2'), 'car 2 is open in the held tab');
  assert.ok(events(trace, 'scene').some((l) => l.startsWith('replace Walk_car')), 'car 2 starts');
  await held.close();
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
  const filled = await fillStorage(page);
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
    await emptyFiller(page);
    await page.close();
  }
});

