// The page's own words (web/words.js) against the game: its eleven languages are the title
// pictures' in their order, the game's device languages name the same entries, and every
// language says every word English says, with the same places for numbers.
//
//   node words_test.js WORDS_JS PICTURES_PY MAIN_SCREEN_CPP
'use strict';

const fs = require('fs');
const vm = require('vm');
const test = require('node:test');
const assert = require('node:assert');

const [wordsFile, picturesFile, titleFile] = process.argv.slice(2);

// words.js as a page runs it, with as much of a document as it touches.
// `page`: the address's query, the browser's languages and the storage's items it starts with.
const loadWords = ({ search = '', languages = ['en-US'], items = {} } = {}) => {
  const root = { setAttribute() {}, lang: '', dir: '' };
  const window = { carwashPage: {} };
  const document = { documentElement: root, querySelectorAll: () => [] };
  const location = { search };
  const navigator = { languages };
  const localStorage = { getItem: (key) => (key in items ? items[key] : null) };
  vm.runInNewContext(fs.readFileSync(wordsFile, 'utf8'),
                     { window, document, console, location, navigator, localStorage, URLSearchParams });
  return { words: window.carwashPage.words, root };
};

test('the eleven languages are the title pictures\', in their order', () => {
  // assets/ui.py: LANGUAGES = ((("Français",), "Lavage Auto", "French"), ...), picture k = row k.
  const block = fs.readFileSync(picturesFile, 'utf8').match(/^LANGUAGES = \(\n([\s\S]*?)^\)/m);
  assert.ok(block, `${picturesFile} has its LANGUAGES table`);
  const names = [...block[1].matchAll(/^\s*\(\(([^)]*)\),/gm)].map((row) =>
    [...row[1].matchAll(/"([^"]*)"/g)].map((part) => part[1]).join(' '));
  assert.strictEqual(names.length, 11);
  assert.deepStrictEqual(Array.from(loadWords().words.languages, (l) => l.name), names);
});

test('each device language the game gives a title names the same language for the page\'s words', () => {
  // state/title_language.cpp, title_number_for_language: {"fr", 4}, ...
  const rows = [...fs.readFileSync(titleFile, 'utf8').matchAll(/\{"([a-z]{2})", (\d+)\}/g)];
  assert.ok(rows.length >= 9, `${titleFile} has the device languages' table`);
  const { languages } = loadWords().words;
  for (const [, code, number] of rows)
    assert.strictEqual(languages[Number(number) - 1].code, code, `title ${number}`);
  assert.strictEqual(new Set(languages.map((l) => l.code)).size, 11, 'eleven different codes');
});

const places = (text) => (text.match(/\{[0-9]+\}/g) || []).sort();

test('every language says every word, and the title number chooses the language', () => {
  const { words, root } = loadWords();
  const names = (number) => {
    words.useTitle(number);
    return Object.fromEntries(['gateFor', 'gateHow', 'gateLetGo', 'gateSum', 'gateWrong', 'gateWait',
      'gateBack', 'askRate', 'askMoreGames', 'askShare', 'askOtherGame', 'askLeave', 'askElsewhere',
      'goodbye', 'playAgain', 'carReady', 'soundHint', 'turnMe', 'storageNotice', 'loading',
      'cannotStartOffline', 'cannotStartLater']
      .map((name) => [name, words.get(name)]));
  };
  const english = names(3);
  for (let number = 1; number <= 11; ++number) {
    const said = names(number);
    assert.strictEqual(words.title, number);
    assert.strictEqual(root.lang, words.languages[number - 1].code);
    for (const [name, text] of Object.entries(said)) {
      assert.ok(text.trim() !== '', `${words.language} ${name} is said`);
      if (number !== 3) assert.notStrictEqual(text, english[name], `${words.language} ${name} is its own`);
      // Each place for a number English has, once, and no other: a number left out or said
      // twice would send a grown-up to the wrong circle.
      assert.deepStrictEqual(places(text), places(english[name]), `${words.language} ${name}'s places for numbers`);
    }
  }
  words.useTitle(3);
  assert.strictEqual(words.get('gateHow', [4, 1, 6]), 'Tap 4, then hold 1 and 6 at once for three seconds, and let go.');
  assert.strictEqual(root.dir, 'ltr');
  words.useTitle(1);
  assert.strictEqual(root.dir, 'rtl', 'Arabic reads right to left');
  // A number with no title picture leaves the language as it is.
  for (const none of [0, 12, -1, 2.5, '4', undefined]) {
    words.useTitle(none);
    assert.strictEqual(words.language, 'ar');
  }
  assert.strictEqual(words.get('no such word'), '');
});

test('before the game tells it, the page guesses the title\'s language as the title would choose it', () => {
  const kCases = [
    { rule: 'the browser\'s first language', page: { languages: ['fr-FR', 'en'] }, language: 'fr' },
    { rule: 'the lang option over the browser', page: { search: '?lang=ja', languages: ['fr-FR'] }, language: 'ja' },
    { rule: 'a lang option that is no code is not taken', page: { search: '?lang=japanese', languages: ['de'] }, language: 'de' },
    { rule: 'the choice kept in the page\'s store over the device',
      page: { languages: ['fr'], items: { 'carwash/set_language': 'int:10' } }, language: 'ru' },
    { rule: 'the kept choice of the store the address names',
      page: { search: '?store=kid2', languages: ['fr'], items: { 'carwash/set_language': 'int:10', 'kid2/set_language': 'int:9' } },
      language: 'ko' },
    { rule: 'a kept choice past the titles counts as none', page: { languages: ['it'], items: { 'carwash/set_language': 'int:12' } }, language: 'it' },
    { rule: 'a device language with no title is English', page: { languages: ['nl-NL'] }, language: 'en' },
  ];
  for (const c of kCases) assert.strictEqual(loadWords(c.page).words.language, c.language, c.rule);
});

