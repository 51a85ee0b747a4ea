// The check of the page's scripts' order (web/script-order.js), which the build runs before it
// joins page.js: the page as it is passes; each part put before the one that offers what it
// takes fails, naming the part and the name; and each way a script can get a name wrong, or
// reach the namespace where the check could not follow it, is said with its file and line.
//
//   node script_order_test.js SCRIPT_ORDER_JS INDEX_HTML PART... --then SCRIPT...
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const test = require('node:test');
const assert = require('node:assert');

const args = process.argv.slice(2);
const [checker, indexFile] = args;
const parts = args.slice(2, args.indexOf('--then'));
const then = args.slice(args.indexOf('--then') + 1);
const { checkScripts, pageScripts } = require(path.resolve(checker));

const theScripts = (order) => pageScripts(indexFile, 'page.js', order, then);

test('the page\'s scripts, in the build\'s order, give each what it takes', () => {
  assert.deepStrictEqual(checkScripts(theScripts(parts)), []);
});

test('each part that takes from the parts before it, put first, fails, naming the part and a name it takes', () => {
  const names = parts.map((part) => path.relative(path.dirname(path.dirname(path.resolve(indexFile))), part));
  // A part that only offers (the bundles' format, the facts the build writes) may go first.
  const takes = (part) => /\}\s*=\s*window\.carwashPage(\.\w+)*;/.test(fs.readFileSync(part, 'utf8'));
  let checked = 0;
  parts.forEach((part, i) => {
    if (i === 0 || !takes(part)) return;
    const problems = checkScripts(theScripts([part].concat(parts.filter((p) => p !== part))));
    const own = problems.filter((p) => p.startsWith(names[i] + ':'));
    assert.ok(own.some((p) => /: uses \w+, which only web\/page_\w+\.js offers, and that runs after it$/.test(p)),
              `${names[i]} put first: ${problems.join(' | ') || 'no problem found'}`);
    checked += 1;
  });
  assert.ok(checked >= parts.length - 3, `only ${checked} of ${parts.length} parts were checked`);
});

// Scripts named as the page's would be, in the order they run, each a few lines.
const NAMESPACE = 'window.carwashPage = {};';
const CASES = [
  {
    what: 'names taken and offered in every written form, in order, pass',
    scripts: [
      ['index.html', NAMESPACE],
      ['a.js', '(() => { Object.assign(window.carwashPage, { warn: () => {}, game: 0 }); })();'],
      ['b.js', '(() => {\n  const { warn } = window.carwashPage;\n  window.carwashPage.later = () => { warn(); };\n})();'],
      ['c.js', '(() => {\n  const run = () => { window.carwashPage.game = 1; window.carwashPage.later(); };\n' +
               '  Object.assign(window.carwashPage, { run });\n})();'],
      ['lib.js', 'mergeInto(LibraryManager.library, { f: function () { window.carwashPage.run(); } });'],
    ],
    problems: [],
  },
  {
    what: 'a name taken before the script that offers it runs',
    scripts: [['index.html', NAMESPACE], ['a.js', 'const { hint } = window.carwashPage;'],
              ['b.js', 'Object.assign(window.carwashPage, { hint: 1 });']],
    problems: ['a.js:1: uses hint, which only b.js offers, and that runs after it'],
  },
  {
    what: 'a name taken when a function runs is still taken in order: the order must not hang on timing',
    scripts: [['index.html', NAMESPACE], ['a.js', 'const f = () => window.carwashPage.hint;'],
              ['b.js', 'window.carwashPage.hint = 1;']],
    problems: ['a.js:1: uses hint, which only b.js offers, and that runs after it'],
  },
  {
    what: 'a name no script offers (a typo)',
    scripts: [['index.html', NAMESPACE], ['a.js', 'Object.assign(window.carwashPage, { showSoundHint: 1 });'],
              ['b.js', '\n(() => { window.carwashPage.showSondHint(); })();']],
    problems: ['b.js:2: uses showSondHint, which no script of the page offers in window.carwashPage'],
  },
  {
    what: 'a name offered by two scripts, the second silently replacing the first',
    scripts: [['index.html', NAMESPACE], ['a.js', 'Object.assign(window.carwashPage, { warn: 1 });'],
              ['b.js', 'Object.assign(window.carwashPage, { warn: 2 });']],
    problems: ['b.js:1: offers warn, which a.js:1 offers already'],
  },
  {
    what: 'a script that takes a name of its own as it loads, before it offers it',
    scripts: [['index.html', NAMESPACE],
              ['a.js', 'const { game } = window.carwashPage;\nObject.assign(window.carwashPage, { game: 0 });']],
    problems: ['a.js:1: uses game as it loads, before it offers game itself (line 2)'],
  },
  {
    what: 'a name written only when a function runs is no offer',
    scripts: [['index.html', NAMESPACE], ['a.js', 'const later = () => { window.carwashPage.hint = 1; };'],
              ['b.js', 'const f = () => { Object.assign(window.carwashPage, { other: 1 }); };']],
    problems: ['b.js:1: offers other only when a function runs, not as it loads',
               'a.js:1: uses hint, which no script of the page offers in window.carwashPage'],
  },
  {
    what: 'a script that reaches the namespace before it is made, and one that makes it again',
    scripts: [['words.js', '\nObject.assign(window.carwashPage, { words: 1 });'], ['index.html', NAMESPACE],
              ['a.js', 'window.carwashPage = {};']],
    problems: ['words.js:2: reaches window.carwashPage before any script makes it',
               'a.js:1: makes window.carwashPage anew, throwing away what index.html and those after it offer'],
  },
  {
    what: 'ways the check cannot follow: the namespace kept whole, a computed name, names shared beside it',
    scripts: [['index.html', NAMESPACE], ['a.js', [
      'const page = window.carwashPage;',
      'const key = "x"; window.carwashPage[key] = 1;',
      'const { ...all } = window.carwashPage;',
      'window.carwashGate = {};',
      'Module.carwashHost.outward();',
      'Object.assign(window.carwashPage, makeOffers());',
    ].join('\n')]],
    problems: ['a.js:1: hands window.carwashPage on whole: take what is used by name',
               'a.js:2: reaches into window.carwashPage by a computed name',
               'a.js:3: takes from window.carwashPage what the check cannot name',
               'a.js:4: shares carwashGate beside window.carwashPage: share it in the namespace',
               'a.js:5: shares carwashHost beside window.carwashPage: share it in the namespace',
               'a.js:6: offers in window.carwashPage what the check cannot name (give an object literal)'],
  },
  {
    what: 'a script that does not parse',
    scripts: [['index.html', NAMESPACE], ['a.js', 'const { a = window.carwashPage;']],
    problems: [/^a\.js: does not parse: /],
  },
];

test('each way a script gets the namespace wrong is said, with its file and line', () => {
  for (const c of CASES) {
    const problems = checkScripts(c.scripts.map(([name, text]) => ({ name, text })));
    assert.strictEqual(problems.length, c.problems.length, `${c.what}: ${problems.join(' | ')}`);
    c.problems.forEach((expected, i) => {
      if (expected instanceof RegExp) assert.match(problems[i], expected, c.what);
      else assert.strictEqual(problems[i], expected, c.what);
    });
  }
});

test('index.html\'s scripts run in its order, its inline ones and page.js\'s parts among them, none of its comments', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-script-order-'));
  try {
    const web = path.join(root, 'web');
    fs.mkdirSync(web);
    const write = (name, text) => { fs.writeFileSync(path.join(web, name), text); };
    const page = (inline) => ['<!doctype html>', '<!-- an old one: <script src="gone.js"></script> -->',
                              '<script>', 'window.carwashPage = {};', inline, '</script>',
                              '<script src="words.js"></script>', '<script src="page.js"></script>'].join('\n');
    write('index.html', page('window.carwashPage.words;'));
    write('plain.html', page(''));
    write('words.js', 'Object.assign(window.carwashPage, { words: 1 });');
    write('one.js', 'Object.assign(window.carwashPage, { early: 1 });');
    write('two.js', 'const { words, early } = window.carwashPage;');
    write('lib.js', 'const f = () => window.carwashPage.missing;');
    const file = (name) => path.join(web, name);
    const scripts = pageScripts(file('index.html'), 'page.js', [file('one.js'), file('two.js')], [file('lib.js')]);
    assert.deepStrictEqual(scripts.map((s) => s.name),
                           ['web/index.html', 'web/words.js', 'web/one.js', 'web/two.js', 'web/lib.js']);
    assert.deepStrictEqual(checkScripts(scripts), [
      'web/index.html:5: uses words, which only web/words.js offers, and that runs after it',
      'web/lib.js:1: uses missing, which no script of the page offers in window.carwashPage',
    ]);

    // As the build runs it: a wrong order stops it, and says where.
    const run = (...partNames) => spawnSync(process.execPath, [
      path.resolve(checker), '--page', file('plain.html'), '--joined', 'page.js', ...partNames.map(file),
    ], { encoding: 'utf8' });
    const wrong = run('two.js', 'one.js');
    assert.strictEqual(wrong.status, 1, wrong.stderr);
    assert.match(wrong.stderr, /^web\/two\.js:1: uses early, which only web\/one\.js offers, and that runs after it$/m);
    assert.match(wrong.stderr, /the page's scripts do not run in an order that gives each what it uses/);
    assert.deepStrictEqual([run('one.js', 'two.js').status, run('one.js', 'two.js').stderr], [0, '']);
    const lost = run('one.js', 'none.js');
    assert.strictEqual(lost.status, 1);
    assert.match(lost.stderr, /none\.js/);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
