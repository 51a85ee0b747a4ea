// The page's store backend in two tabs at once, each in a renderer process of its own, as two
// tabs of the game would hold it: each keeps its own copy of the storage, which hears the other
// tab's writes a moment after they are made. Fifty times both tabs raise one floor at moments 0
// to 5 ms apart, and the key never ends below the higher of the two. The same rounds with one
// item per key, read and written back as the larger, show that the moments are close enough to
// matter. Then what the stored form keeps besides: an older store reads as before, a plain
// write takes the floors' items away, and a floor the full storage refuses waits for room.
//
//   node store_tabs_test.js STORE_TAB_DIR
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { sleep } = require('../../tools/web/cdp.js');
const { servedToABrowser, inSeparateProcesses, fillStorage, emptyFiller } = require('./page_support.js');

const [tabDir] = process.argv.slice(2);

const ROUNDS = 50;
const KEY = 'car_level';
// Long enough for both tabs to have the test's word before the moment comes.
const LEAD_MS = 150;

let served, browser, base = '';

test.before(async () => {
  served = await servedToABrowser(tabDir);
  ({ browser, base } = served);
});

test.after(async () => {
  if (served) await served.close();
});

// A store tab in a window of its own, so that neither tab is a hidden one.
const openTab = async () => {
  const tab = await browser.newPage({ window: true });
  await tab.goto(base);
  await tab.waitFor('window.storeTabReady', 30, 'the store tab\'s code');
  return tab;
};

const itemsUnder = (tab, name) => tab.eval(`Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith(${JSON.stringify(name + '/')})))`);

// Each round the tabs raise to two new floors, f and f + 1, the second tab `apart` ms (round
// r: r mod 6) after the first; which tab raises higher and which goes first change from round
// to round, so that the lower floor comes last in half of them. `raise(tab, at_least, time)` runs in the tab; `value(tab)` is
// what a tab reads once both are done. A round whose tabs did not raise `apart` ms apart, give
// or take a millisecond (a busy machine brought one the test's word late), does not count and
// is played again with higher floors. The rounds whose key ended below the higher floor are returned.
const playRounds = async (tabs, raise, value) => {
  const lost = [];
  let missed = 0;
  for (let r = 1, floor = 2; r <= ROUNDS; ++r, floor += 2) {
    const apart = r % 6;
    const [first, second] = r % 2 ? tabs : [tabs[1], tabs[0]];
    const [firstFloor, secondFloor] = (r >> 1) % 2 ? [floor + 1, floor] : [floor, floor + 1];
    const moment = Date.now() + LEAD_MS;
    const [a, b] = await Promise.all([raise(first, firstFloor, moment), raise(second, secondFloor, moment + apart)]);
    // Each tab's copy hears the other's writes within a few ms.
    await sleep(30);
    const seen = [await value(first), await value(second)];
    if (Math.abs(b.began - a.began - apart) > 1) {
      assert.ok(++missed <= ROUNDS, `${missed} rounds missed their moments`);
      --r;
      continue;
    }
    if (seen.some((v) => v < floor + 1)) lost.push({ round: r, apart, floors: [firstFloor, secondFloor], seen });
  }
  return { lost, missed };
};

test('two tabs raising one floor 0 to 5 ms apart never leave it below the higher, fifty times', async () => {
  const tabs = [await openTab(), await openTab()];
  assert.ok(await inSeparateProcesses(tabs[0], tabs[1]), 'the tabs have renderer processes of their own');
  await tabs[0].eval('localStorage.clear()');

  // One item per key, as floors were kept before they had items of their own.
  const oneItem = await playRounds(
    tabs,
    (tab, atLeast, time) => tab.eval(`storeTab.raiseOneItemAt('one-item', '${KEY}', ${atLeast}, ${time})`),
    (tab) => tab.eval(`Number((localStorage.getItem('one-item/${KEY}') || 'int:0').slice(4))`));
  console.log(`one item per key: ${oneItem.lost.length} of ${ROUNDS} rounds ended below the higher floor ` +
              `(${oneItem.missed} played again)`);
  assert.ok(oneItem.lost.length > 0, 'the rounds are close enough for one item per key to lose one');

  // The page's store: each tab's own copy, and one opened afresh, read the higher floor.
  const stores = await Promise.all(tabs.map((tab) => tab.eval(`storeTab.open('rounds')`)));
  const storeOf = (tab) => stores[tabs.indexOf(tab)];
  let mostFloorItems = 0;
  const rounds = await playRounds(
    tabs,
    (tab, atLeast, time) => tab.eval(`storeTab.raiseAt(${storeOf(tab)}, '${KEY}', ${atLeast}, ${time})`),
    async (tab) => {
      const floorItems = Object.keys(await itemsUnder(tab, 'rounds')).filter((k) => k.startsWith(`rounds/${KEY}>=`));
      mostFloorItems = Math.max(mostFloorItems, floorItems.length);
      return Math.min(await tab.eval(`(() => {
        const store = ${storeOf(tab)};
        storeTab.refresh(store);
        const fresh = storeTab.open('rounds');
        const values = [storeTab.get(store, '${KEY}'), storeTab.get(fresh, '${KEY}')];
        storeTab.close(fresh);
        return Math.min(...values);
      })()`));
    });
  console.log(`the page's store: ${rounds.lost.length} of ${ROUNDS} rounds lost (${rounds.missed} played again: ` +
              `a tab missed its moment); at most ${mostFloorItems} floor items at once`);
  assert.deepStrictEqual(rounds.lost, [], 'no round ends below the higher floor');
  assert.ok(mostFloorItems <= 2, `the floors' items stay few (${mostFloorItems})`);
  for (const tab of tabs) await tab.close();
});

test('an older store reads as before, a plain write takes the floors away, and a damaged floor counts for nothing', async () => {
  const [tab, other] = [await openTab(), await openTab()];
  const items = () => itemsUnder(tab, 'old');
  // As an older build left it: one item per key.
  await tab.eval(`localStorage.setItem('old/${KEY}', 'int:5')`);
  const store = await tab.eval(`storeTab.open('old')`);
  const otherStore = await other.eval(`storeTab.open('old')`);
  const read = (t, s) => t.eval(`(() => { storeTab.refresh(${s}); return storeTab.get(${s}, '${KEY}'); })()`);
  const freshRead = () => tab.eval(`(() => { const s = storeTab.open('old'); const v = storeTab.get(s, '${KEY}'); storeTab.close(s); return v; })()`);
  assert.strictEqual(await freshRead(), 5);

  const steps = [
    { what: 'a lower floor keeps the older item\'s value, now with a floor of its own',
      act: `storeTab.raise(${store}, '${KEY}', 3)`, items: { [KEY]: 'int:5', [`${KEY}>=5`]: 'int:5' }, reads: 5 },
    { what: 'a higher floor takes the lower one\'s place',
      act: `storeTab.raise(${store}, '${KEY}', 7)`, items: { [KEY]: 'int:7', [`${KEY}>=7`]: 'int:7' }, reads: 7 },
    { what: 'a floor\'s item alone, as another tab\'s first write, raises the key',
      act: `localStorage.setItem('old/${KEY}>=9', 'int:9')`, items: { [KEY]: 'int:7', [`${KEY}>=7`]: 'int:7', [`${KEY}>=9`]: 'int:9' }, reads: 9 },
    { what: 'an older build\'s higher item counts too',
      act: `localStorage.setItem('old/${KEY}', 'int:12')`, items: { [KEY]: 'int:12', [`${KEY}>=7`]: 'int:7', [`${KEY}>=9`]: 'int:9' }, reads: 12 },
    { what: 'a plain write replaces the item and takes every floor away',
      act: `storeTab.set(${store}, '${KEY}', 2)`, items: { [KEY]: 'int:2' }, reads: 2 },
    { what: 'a damaged floor, or one that is no number, counts for nothing and stays',
      act: `localStorage.setItem('old/${KEY}>=8', 'int:x'); localStorage.setItem('old/${KEY}>=6', 'bool:true')`,
      items: { [KEY]: 'int:2', [`${KEY}>=8`]: 'int:x', [`${KEY}>=6`]: 'bool:true' }, reads: 2 },
    { what: 'a default finds a key held by its floor alone',
      act: `localStorage.removeItem('old/${KEY}'); localStorage.setItem('old/${KEY}>=4', 'int:4'); storeTab.setIfAbsent(${store}, '${KEY}', 1)`,
      items: { [`${KEY}>=8`]: 'int:x', [`${KEY}>=6`]: 'bool:true', [`${KEY}>=4`]: 'int:4' }, reads: 4 },
  ];
  for (const step of steps) {
    await tab.eval(step.act);
    const want = Object.fromEntries(Object.entries(step.items).map(([k, v]) => [`old/${k}`, v]));
    assert.deepStrictEqual(await items(), want, step.what);
    assert.strictEqual(await freshRead(), step.reads, `${step.what}: a store opened now`);
    await sleep(30);
    assert.strictEqual(await read(other, otherStore), step.reads, `${step.what}: the other tab, at its next look`);
  }
  assert.ok(tab.console.some((l) => l.includes(`"old/${KEY}>=8" holds "int:x", not a floor; it counts for nothing`)), tab.console.join(' | '));
  for (const t of [tab, other]) await t.close();
});

test('a floor the full storage refuses waits, and goes in with the next write once there is room', async () => {
  const tab = await openTab();
  const filled = await fillStorage(tab);
  assert.ok(filled > 0);
  try {
    const store = await tab.eval(`storeTab.open('room')`);
    assert.strictEqual(await tab.eval(`storeTab.raise(${store}, '${KEY}', 4)`), 4, 'the tab plays on with the floor');
    assert.deepStrictEqual(await itemsUnder(tab, 'room'), {}, 'nothing was kept');
    assert.ok(tab.console.some((l) => l.includes('refused to keep')), tab.console.join(' | '));
    await emptyFiller(tab, 20);
    await tab.eval(`storeTab.setIfAbsent(${store}, 'temp', 1)`);
    assert.deepStrictEqual(await itemsUnder(tab, 'room'),
                           { [`room/${KEY}`]: 'int:4', [`room/${KEY}>=4`]: 'int:4', 'room/temp': 'int:1' });
  } finally {
    await emptyFiller(tab);
    await tab.close();
  }
});
