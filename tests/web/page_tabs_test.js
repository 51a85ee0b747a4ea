// Two tabs of the game on one store, each in a window and a renderer process of its own. A tab
// whose first run waited on a full storage, while another tab reached car 3 once some room was
// made, never lowers that progress with its waiting writes or its wash. Two tabs finishing
// washes at once, with real touches, keep the higher car.
//
//   node page_tabs_test.js PAGE_DIR
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { sleep } = require('../../tools/web/cdp.js');
const {
  servedToABrowser,
  traceOf, events, playWithTouches, holdAtStoreWrite, inSeparateProcesses, TO_SELECTION, START_AND_WASH,
  fillStorage, emptyFiller,
} = require('./page_support.js');

const [pageDir] = process.argv.slice(2);

const VIEWPORT = { width: 1024, height: 768 };
// From car selection's first page, to the page of car `car`.
const toCar = (car) => 'tap 930 406\nwait 0.7\n'.repeat(car - 1);

let served, browser, base = '';

test.before(async () => {
  served = await servedToABrowser(pageDir, {
    extra: { '/tests/selection.script': 'wait 12\ntap 564 247\nwait 1.1\ndump\n' },
  });
  ({ browser, base } = served);
});

test.after(async () => {
  if (served) await served.close();
});

// A tab of the game in a window of its own, shown beside the others and drawing.
const openGame = async (query, before = '') => {
  const page = await browser.newPage({ ...VIEWPORT, window: true });
  if (before) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: before });
  await page.goto(`${base}?${query}`);
  await page.waitFor('window.carwash.ready', 60, `the first frame of ?${query}`);
  return page;
};

const itemsOf = (page, store) => page.eval(`Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith('${store}/')).sort())`);

test('a first run that waited on a full storage, and its wash, never lower what another tab reached once room was made', async () => {
  const waiting = await browser.newPage({ ...VIEWPORT, window: true });
  await waiting.goto(`${base}manifest.webmanifest`);
  assert.ok(await fillStorage(waiting) > 0, 'the storage is full');
  try {
    await waiting.goto(`${base}?trace&store=waited`);
    await waiting.waitFor(`window.carwash.trace.some((l) => l.endsWith('scene entered MainScreen'))`, 60, 'the title');
    assert.deepStrictEqual(await itemsOf(waiting, 'waited'), {}, 'its first run waits');
    await emptyFiller(waiting, 20);

    // The other tab, with car 2 reached, unlocks car 2 and washes it: car 3 is reached.
    const other = await openGame('trace&store=waited&set=temp=int:1&set=car_level=int:2');
    await playWithTouches(other, TO_SELECTION + toCar(2) + 'tap 512 384\nwait 1.5\n' + START_AND_WASH, VIEWPORT);
    const otherWrites = events(await traceOf(other), 'store');
    assert.ok(otherWrites.includes('set carselection2 bool true') && otherWrites.includes('set car_level int 3'),
              'the other tab unlocked car 2 and reached car 3');
    await other.close();

    // The waiting tab goes on from its title and washes car 1: its first run's writes go in
    // with the wash's, each decided by what the storage holds now.
    await playWithTouches(waiting, 'wait 0.5\ntap 564 247\nwait 1.1\n' + START_AND_WASH, VIEWPORT, await waiting.frame());
    const progress = events(await traceOf(waiting), 'store').filter((l) => l.startsWith('set car_level'));
    assert.deepStrictEqual(progress, ['set car_level int 1', 'set car_level int 3'],
                           'the first run\'s car 1, then the larger of the stored 3 and car 1 + 1');
    const stored = await itemsOf(waiting, 'waited');
    const expected = { 'waited/car_level': 'int:3', 'waited/car_level>=3': 'int:3', 'waited/carselection2': 'bool:true', 'waited/temp': 'int:1' };
    for (let car = 3; car <= 7; ++car) expected[`waited/carselection${car}`] = 'bool:false';
    assert.deepStrictEqual(stored, expected, 'car 3 and car 2\'s unlock stay; only the locks still absent got their first value');
    await waiting.close();
  } finally {
    const cleaner = await browser.newPage(VIEWPORT);
    await cleaner.goto(`${base}manifest.webmanifest`);
    await emptyFiller(cleaner);
    await cleaner.close();
  }
});

// When each of the page's writes of car_level's items began, by the clock every tab shares.
const WRITE_CLOCK = `(() => {
  const setItem = Storage.prototype.setItem;
  window.carLevelWrites = [];
  Storage.prototype.setItem = function (key, value) {
    if (String(key).indexOf('/car_level') >= 0) window.carLevelWrites.push(performance.timeOrigin + performance.now());
    return setItem.call(this, key, value);
  };
})();`;

test('two tabs finishing washes at once, with real touches, keep the higher car', async () => {
  const presets = ['temp=int:1', 'car_level=int:3', 'carselection2=bool:true', 'carselection3=bool:true'];
  const tabs = [await openGame(`trace&store=race&${presets.map((p) => `set=${p}`).join('&')}`, WRITE_CLOCK)];
  tabs.push(await openGame('trace&store=race', WRITE_CLOCK));
  assert.ok(await inSeparateProcesses(tabs[0], tabs[1]), 'the tabs have renderer processes of their own');
  // The presets were written through the storage too.
  for (const tab of tabs) await tab.eval('window.carLevelWrites.length = 0');

  // One washes car 3 (car 4 is reached), the other car 2 (the larger of the stored 3 and 2 + 1).
  // Each wash's end is held at its first write of car_level, decided from what its tab read
  // then: neither has heard of the other's, as when two washes end within a few milliseconds.
  // Then car 3's goes on, and car 2's a moment after it, so that the lower lands last.
  const holds = await Promise.all(tabs.map((tab) => holdAtStoreWrite(tab, pageDir, 'UTF8ToString(key_text).indexOf("race/car_level") === 0')));
  const playing = tabs.map((tab, i) => playWithTouches(tab, TO_SELECTION + toCar(3 - i) + START_AND_WASH, VIEWPORT));
  await Promise.all(holds.map((hold) => hold.held));
  await Promise.all(holds.map((hold) => hold.unset()));
  await holds[0].resume();
  await sleep(1);
  await holds[1].resume();
  await Promise.all(playing);
  const began = await Promise.all(tabs.map((tab) => tab.eval('window.carLevelWrites[0]')));
  console.log(`car 2's wash wrote car_level ${(began[1] - began[0]).toFixed(2)} ms after car 3's`);
  assert.ok(began[1] > began[0] && began[1] - began[0] < 6, `the lower floor, 0 to 5 ms after the higher (${(began[1] - began[0]).toFixed(2)} ms)`);
  const progress = await Promise.all(tabs.map(async (tab) => events(await traceOf(tab), 'store').filter((l) => l.startsWith('set car_level'))));
  console.log(`car 3's tab wrote ${progress[0].join(', ')}; car 2's ${progress[1].join(', ')}; the storage holds ` +
              JSON.stringify(await tabs[0].eval(`Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith('race/car_level')))`)));
  assert.deepStrictEqual(progress, [['set car_level int 4'], ['set car_level int 3']],
                         'car 3 washed: car 4 reached; car 2 washed, from a store that held 3');
  for (const tab of tabs) await tab.close();

  // A tab opened now builds its car selection from the store: car 4 is reached.
  const look = await browser.newPage(VIEWPORT);
  await look.goto(`${base}?trace&store=race&script=/tests/selection.script`);
  await look.waitFor('window.carwash.done', 60, 'the script to end');
  const nodes = events(await traceOf(look), 'node');
  const car = (n) => nodes.find((l) => l.includes(` Sprite Level_screen_car_${n}.png `)) || '';
  assert.match(car(4), /opacity=255/, 'car 4 is reached');
  assert.match(car(5), /opacity=150/);
  await look.close();
});
