// A release that cannot start, in headless Chromium through the DevTools protocol, each site on
// a loopback port of its own (so a service worker of its own). The broken releases are the
// page's own build with carwash.wasm or carwash.js cut short and the worker's list made again
// as the build makes it, so the worker keeps them as whole builds. Kept by the worker, such a
// release gives way to a fixed one on the server within one reload, to one kept waiting beside
// it at once; with no other build, offline or not, the page says so and stops, in English when
// its words did not load either. A kept file gone from the worker's cache is answered only as
// its own build's file.
//
//   node release_test.js PAGE_DIR [CMAKE]
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert');
const { Browser, sleep } = require('../../tools/web/cdp.js');
const { serve } = require('../../tools/web/serve.js');

const [pageDir, cmake = 'cmake'] = process.argv.slice(2);
const BLANK = '/tests/blank.html';

let browser, work;
// Each build as the files it has unlike the page's own: name -> { file: contents }.
const builds = {};

// The page's build with `file` cut to half its length and the worker's list made again.
const cutBuild = (file) => {
  const folder = path.join(work, `cut-${file}`);
  fs.cpSync(pageDir, folder, { recursive: true });
  const whole = fs.readFileSync(path.join(folder, file));
  fs.writeFileSync(path.join(folder, file), whole.subarray(0, whole.length >> 1));
  execFileSync(cmake, [`-DDIR=${folder}`, `-DTEMPLATE=${path.join(__dirname, '../../web/sw.js')}`, '-P',
                       path.join(__dirname, '../../web/offline-files.cmake')]);
  return { [file]: fs.readFileSync(path.join(folder, file)), 'sw.js': fs.readFileSync(path.join(folder, 'sw.js')) };
};

test.before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-release-'));
  builds.good = Object.fromEntries(['carwash.wasm', 'carwash.js', 'sw.js'].map((f) => [f, fs.readFileSync(path.join(pageDir, f))]));
  builds.cutWasm = cutBuild('carwash.wasm');
  builds.cutJs = cutBuild('carwash.js');
  browser = await Browser.launch();
});

test.after(async () => {
  try {
    if (browser) await browser.close();
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});

// A site of its own, serving a copy of the page's build; put() changes the build it serves,
// `delays` may hold a path's answer back, and the paths in `hidden` are answered as missing.
const site = async (name, hidden = []) => {
  const folder = path.join(work, name);
  fs.cpSync(pageDir, folder, { recursive: true });
  const delays = {};
  // A page of the site that is no page of the game: from there the worker's state can be
  // looked at and updated without a page of the game.
  const server = await serve(folder, 0, '127.0.0.1', { extra: { [BLANK]: '<!doctype html><title>blank</title>' }, delays, hidden });
  return {
    folder,
    delays,
    base: `http://127.0.0.1:${server.address().port}/`,
    put(build) {
      for (const file of Object.keys(builds.good)) fs.writeFileSync(path.join(folder, file), builds.good[file]);
      for (const [file, data] of Object.entries(builds[build])) fs.writeFileSync(path.join(folder, file), data);
    },
    close() {
      if (!server.listening) return;
      server.closeAllConnections();
      server.close();
    },
  };
};

// The addresses a tab's main frame went to, reloads included, as they happen.
const tracked = async () => {
  const page = await browser.newPage();
  page.navigations = [];
  browser.on((m) => {
    if (m.sessionId === page.sessionId && m.method === 'Page.frameNavigated' && !m.params.frame.parentId)
      page.navigations.push(m.params.frame.url);
  });
  return page;
};

const WORKER_SETTLED = `navigator.serviceWorker.getRegistration().then((r) => !!r && !!r.active &&
  r.active.state === 'activated' && !r.waiting && !r.installing)`;
const KEPT_BUILDS = `caches.keys().then((names) => names.filter((n) => n.startsWith('carwash-')).length)`;

// The good build kept, then `build` kept beside it, then in its place once no window of the
// good build is open: what a player's browser holds after a broken release. Leaves the site's
// blank page open, a window of the broken build's worker that is no page of the game.
const keepBroken = async (s, build) => {
  s.put('good');
  const first = await browser.newPage();
  await first.goto(s.base);
  await first.waitFor('window.carwash.loaded && navigator.serviceWorker.controller', 60, 'the good build kept');
  s.put(build);
  await first.eval('navigator.serviceWorker.getRegistration().then((r) => r.update())');
  await first.waitFor('navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)', 30, 'the broken build kept beside');
  await first.close();
  // The browser lets the waiting build in a moment after the last window has gone; a window
  // opened before that would hold it back again.
  for (let tries = 0; ; ++tries) {
    await sleep(300);
    const blank = await tracked();
    await blank.goto(s.base + BLANK.slice(1));
    await blank.waitFor('document.readyState === "complete"', 10, 'the blank page');
    const settled = `${WORKER_SETTLED}.then((settled) => settled && ${KEPT_BUILDS}.then((n) => n === 1))`;
    if (await blank.eval(settled)) return blank;
    await blank.close();
    if (tries === 20) throw new Error('the broken build never took the good one\'s place');
  }
};

// What the page's notice says while it shows.
const CANNOT_START = `(() => {
  const notice = document.getElementById('cannot-start');
  return notice && !notice.hidden ? notice.innerText.trim() : undefined;
})()`;

test('a kept release whose code does not compile gives way to the fixed build on the server within one reload', async () => {
  const s = await site('fixed');
  try {
    (await keepBroken(s, 'cutWasm')).close();
    s.put('good');
    // The browser's own look at the server's worker comes after this visit has gone afresh.
    s.delays['/sw.js'] = 3000;
    const page = await tracked();
    await page.goto(s.base);
    await page.waitFor('window.carwash.ready', 60, 'the fixed build\'s first frame');
    assert.strictEqual(page.navigations.length, 2, `one reload: ${page.navigations}`);
    assert.ok(page.console.some((l) => l.includes('this build of the game did not start (its code stopped')), page.console.join(' | '));
    assert.ok(page.console.some((l) => l.includes('fetching the game afresh from its server')), page.console.join(' | '));
    delete s.delays['/sw.js'];
    // The fixed build is kept for playing offline in turn, and nothing reloads again.
    await page.waitFor(`window.carwash.loaded && navigator.serviceWorker.controller && ${KEPT_BUILDS}.then((n) => n === 1)`, 60, 'the fixed build kept');
    assert.strictEqual(await page.eval(CANNOT_START), undefined);
    assert.strictEqual(page.navigations.length, 2);
    await page.close();
  } finally {
    s.close();
  }
});

test('a fixed build kept waiting beside a release whose carwash.js is cut takes over at once', async () => {
  const s = await site('waiting');
  try {
    const blank = await keepBroken(s, 'cutJs');
    s.put('good');
    await blank.eval('navigator.serviceWorker.getRegistration().then((r) => r.update())');
    await blank.waitFor('navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)', 30, 'the fixed build kept beside');
    // The broken build is still the one in place: a page of the game comes from it.
    blank.navigations = [];
    await blank.goto(s.base);
    await blank.waitFor('window.carwash.ready', 60, 'the waiting build\'s first frame');
    assert.strictEqual(blank.navigations.length, 2, `one reload: ${blank.navigations}`);
    assert.ok(blank.console.some((l) => l.includes('this build of the game did not start (carwash.js did not run to its end)')),
              blank.console.join(' | '));
    assert.ok(blank.console.some((l) => l.includes('the newer build kept for playing offline takes over')), blank.console.join(' | '));
    assert.strictEqual(await blank.eval(KEPT_BUILDS), 1, 'the broken build\'s files went');
    assert.strictEqual(await blank.eval(`fetch('carwash.js').then((r) => r.text()).then((t) => t.length)`),
                       builds.good['carwash.js'].length);
    await blank.close();
  } finally {
    s.close();
  }
});

// With no other build to go to, the page says so on the page and the console, and stops.
const kNoGoodBuild = [
  { name: 'offline', offline: true, reloads: 0, words: /could not start\. Connect to the internet/ },
  { name: 'online, with the same broken release on the server', offline: false, reloads: 1, words: /could not start\. Please try again later/ },
];
for (const c of kNoGoodBuild) {
  test(`a kept release that cannot start, ${c.name}, says so and stops`, async () => {
    const s = await site(c.offline ? 'offline' : 'broken');
    let open = true;
    try {
      (await keepBroken(s, 'cutWasm')).close();
      if (c.offline) {
        s.close();
        open = false;
      }
      const page = await tracked();
      await page.goto(s.base);
      await page.waitFor(CANNOT_START, 30, 'the page to say the game cannot start');
      assert.match(await page.eval(CANNOT_START), c.words);
      assert.ok(page.console.some((l) => l.includes('the game cannot start here') && c.words.test(l)), page.console.join(' | '));
      // No reload comes after, and the game never steps.
      await sleep(2000);
      assert.strictEqual(page.navigations.length, 1 + c.reloads, `${page.navigations}`);
      assert.deepStrictEqual(await page.eval('[window.carwash.ready, window.carwash.frame]'), [false, 0]);
      // Offline the broken build is all there is and stays kept; online it went, so that the
      // next visit comes from the server.
      assert.strictEqual(await page.eval('navigator.serviceWorker.getRegistration().then((r) => !!r)'), c.offline);
      await page.close();
    } finally {
      if (open) s.close();
    }
  });
}

test('a build that cannot start says so in English when its words file does not load either', async () => {
  const s = await site('wordless', ['/words.js', '/carwash.wasm']);
  try {
    const page = await tracked();
    const userAgent = await page.eval('navigator.userAgent');
    await page.send('Emulation.setUserAgentOverride', { userAgent, acceptLanguage: 'fr-FR,fr' });
    await page.goto(s.base);
    await page.waitFor(CANNOT_START, 30, 'the page to say the game cannot start');
    assert.strictEqual(await page.eval(CANNOT_START), 'The game could not start. Please try again later.');
    assert.strictEqual(await page.eval('typeof window.carwashPage.words'), 'undefined', 'the words never came');
    assert.ok(page.console.some((l) => l.includes('the game cannot start here') && l.includes('Please try again later')),
              page.console.join(' | '));
    assert.deepStrictEqual(page.console.filter((l) => l.startsWith('exception: ')), [], 'nothing threw');
    // The one fetch afresh, then nothing more.
    await sleep(2000);
    assert.strictEqual(page.navigations.length, 2, `${page.navigations}`);
    await page.close();
  } finally {
    s.close();
  }
});

test('a kept file gone from the cache is answered only as this build\'s own file', async () => {
  const s = await site('missing');
  try {
    s.put('good');
    const page = await browser.newPage();
    await page.goto(s.base);
    await page.waitFor('window.carwash.loaded && navigator.serviceWorker.controller', 60, 'the build kept');
    const style = path.join(s.folder, 'page.css');
    const ours = fs.readFileSync(style);
    // Gone from the worker's cache and from the browser's, while the server has moved on.
    fs.appendFileSync(style, '/* another build */\n');
    await page.eval(`caches.keys().then((names) => caches.open(names.find((n) => n.startsWith('carwash-'))))
      .then((cache) => cache.delete(new URL('page.css', location.href).href))`);
    await page.send('Network.clearBrowserCache');
    const fetched = `fetch('page.css').then((r) => r.text()).then((t) => t.includes('another build') ? 'another build' : 'ours', () => 'refused')`;
    assert.strictEqual(await page.eval(fetched), 'refused');
    // The server has this build's file again: it is answered, and kept again.
    fs.writeFileSync(style, ours);
    assert.strictEqual(await page.eval(fetched), 'ours');
    await page.send('Network.clearBrowserCache');
    s.close();
    assert.strictEqual(await page.eval(fetched), 'ours');
    await page.close();
  } finally {
    s.close();
  }
});
