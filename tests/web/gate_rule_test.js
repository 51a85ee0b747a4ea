// The grown-up gate's rules (web/gate_rule.js) worked out exactly: every sum's answer is at
// most 1 in 100 likely, so a child typing one number over and over, as fast as the pauses
// let it, passes the sum in the first hour with a chance below 1 in 3; the pauses grow to ten
// minutes and no further, whatever the clock or the storage says; and the circles the words
// name are three different ones.
//
//   node gate_rule_test.js GATE_RULE_JS
'use strict';

const fs = require('fs');
const vm = require('vm');
const test = require('node:test');
const assert = require('node:assert');

const [ruleFile] = process.argv.slice(2);

const loadRule = () => {
  const window = { carwashPage: {} };
  vm.runInNewContext(fs.readFileSync(ruleFile, 'utf8'), { window });
  return window.carwashPage.gateRule;
};
const rule = loadRule();

const MINUTE = 60 * 1000;
const HOUR = 60 * MINUTE;

// Every outcome of `pick(randomInt)` with its probability, by following each answer that
// randomInt could give, in turn, at every call.
const everyOutcome = (pick) => {
  const outcomes = [];
  const deeper = {};
  const walk = (choices) => {
    let calls = 0;
    let probability = 1;
    let branches = 0;
    const randomInt = (n) => {
      assert.ok(Number.isInteger(n) && n > 0, `randomInt(${n})`);
      if (calls < choices.length) {
        probability /= n;
        return choices[calls++];
      }
      branches = n;
      throw deeper;
    };
    try {
      outcomes.push({ value: pick(randomInt), probability });
    } catch (e) {
      if (e !== deeper) throw e;
      for (let k = 0; k < branches; ++k) walk(choices.concat([k]));
    }
  };
  walk([]);
  return outcomes;
};

// The chance of each answer of the sum.
const answerChances = () => {
  const chances = new Map();
  for (const { value, probability } of everyOutcome(rule.newSum)) {
    assert.strictEqual(value.a + value.b, value.answer);
    chances.set(value.answer, (chances.get(value.answer) || 0) + probability);
  }
  return chances;
};

// The times, from 0, at which a child who types the same number again at once after every
// answer, and again as soon as a pause is over, gets an answer taken within `span`. Each is
// wrong, as it is but for a sum that happens to have that number for its answer.
const triesWithin = (span) => {
  const times = [];
  let tries = rule.FRESH;
  for (let now = 0; now < span;) {
    const waiting = rule.pausedFor(tries, now);
    if (waiting > 0) {
      now += waiting;
      continue;
    }
    times.push(now);
    tries = rule.afterAnswer(tries, false, now);
  }
  return times;
};

test('every answer of the sum is at most 1 in 100 likely, and the sum is a grown-up\'s', () => {
  const chances = answerChances();
  const total = Array.from(chances.values()).reduce((a, b) => a + b, 0);
  assert.ok(Math.abs(total - 1) < 1e-9, `the chances add up to 1, not ${total}`);
  const likeliest = Math.max(...chances.values());
  assert.ok(likeliest <= 0.01, `the likeliest answer has a chance of 1 in ${(1 / likeliest).toFixed(1)}`);
  for (const { value } of everyOutcome(rule.newSum)) {
    for (const part of [value.a, value.b]) assert.ok(part >= 10 && part <= 99, `${value.a} + ${value.b}: two digits each`);
    // The answer box takes three digits.
    assert.ok(value.answer < 1000);
  }
});

test('one number typed over and over passes in the first hour with a chance below 1 in 3', () => {
  const chances = answerChances();
  const tries = triesWithin(HOUR).length;
  // Each sum is drawn afresh: one number is right at each try with its answer's chance.
  let worst = { number: 0, chance: 0 };
  for (const [number, chance] of chances) {
    const passes = 1 - Math.pow(1 - chance, tries);
    if (passes > worst.chance) worst = { number, chance: passes };
  }
  console.log(`# ${tries} tries in the first hour; the likeliest number, ${worst.number}, passes with a chance of ` +
              `${(100 * worst.chance).toFixed(1)} %`);
  assert.ok(worst.chance < 1 / 3, `${worst.number} passes with a chance of ${worst.chance}`);
});

test('three wrong sums pause the sum for a minute, then twice as long each time, never beyond ten minutes', () => {
  const times = triesWithin(3 * HOUR);
  const pauses = [];
  for (let i = 3; i < times.length; i += 3) pauses.push((times[i] - times[i - 1]) / MINUTE);
  assert.deepStrictEqual(pauses.slice(0, 7), [1, 2, 4, 8, 10, 10, 10]);
  assert.ok(pauses.every((p) => p <= 10), `pauses: ${pauses}`);
  // Within a round the tries follow at once.
  assert.deepStrictEqual(times.slice(0, 3), [0, 0, 0]);
  // A right answer starts afresh; so does an hour without a wrong one.
  let tries = rule.FRESH;
  for (let i = 0; i < 6; ++i) tries = rule.afterAnswer(tries, false, 0);
  assert.strictEqual(rule.pausedFor(tries, 0), 2 * MINUTE, 'the second pause');
  assert.deepStrictEqual(rule.afterAnswer(tries, true, 2 * MINUTE), rule.FRESH);
  const later = [0, 0, 0].reduce((t) => rule.afterAnswer(t, false, 2 * MINUTE + HOUR + 1), tries);
  assert.strictEqual(rule.pausedFor(later, 2 * MINUTE + HOUR + 1), MINUTE, 'forgotten after an hour: a minute again');
});

test('what the storage keeps is read back, one length whatever it holds, and what it should not hold is refused', () => {
  const kCases = [
    { name: 'fresh', tries: rule.FRESH },
    { name: 'two wrong', tries: { wrong: 2, pauses: 0, until: 0, last: 1760000000000 } },
    { name: 'paused long', tries: { wrong: 0, pauses: 999999, until: 1760000600000, last: 1760000000000 } },
  ];
  for (const c of kCases) {
    const text = rule.keptTries(c.tries);
    assert.strictEqual(text.length, rule.KEPT_LENGTH, c.name);
    assert.deepStrictEqual({ ...rule.readTries(text) }, { ...c.tries }, c.name);
  }
  const kDamaged = ['', 'x', 'null', '[]', '{}', '{"wrong":-1,"pauses":0,"until":0,"last":0}',
                    '{"wrong":1.5,"pauses":0,"until":0,"last":0}', '{"wrong":0,"pauses":0,"until":"soon","last":0}',
                    '{"wrong":0,"pauses":0,"until":0}'];
  for (const text of kDamaged) assert.strictEqual(rule.readTries(text), null, JSON.stringify(text));
});

test('a clock put back, or a pause kept from far ahead, waits at most the longest pause', () => {
  const now = 1760000000000;
  for (const until of [now + 11 * MINUTE, now + 365 * 24 * HOUR, Number.MAX_VALUE])
    assert.strictEqual(rule.pausedFor({ wrong: 0, pauses: 9, until, last: now }, now), 10 * MINUTE);
  assert.strictEqual(rule.pausedFor({ wrong: 0, pauses: 1, until: now - 1, last: now }, now), 0);
});

test('the words name three different circles, each of the six', () => {
  const seen = new Set();
  for (const { value } of everyOutcome(rule.newCircles)) {
    const named = [value.tap, ...value.hold];
    assert.strictEqual(new Set(named).size, 3, JSON.stringify(value));
    assert.ok(named.every((n) => Number.isInteger(n) && n >= 1 && n <= rule.CIRCLES), JSON.stringify(value));
    named.forEach((n) => seen.add(n));
  }
  assert.strictEqual(rule.CIRCLES, 6);
  assert.strictEqual(seen.size, 6);
});
