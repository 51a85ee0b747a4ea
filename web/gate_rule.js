// What makes the grown-up gate hard to pass by chance, without a page around it: the circles a
// grown-up is asked to tap and hold, the sums, and the pauses after wrong sums. The gate
// (web/gate.js) draws and listens; this decides. Node loads it too, to work out how often a
// child typing one number over and over would get through.
//
// Offers gateRule (window.carwashPage.gateRule):
//   CIRCLES                    how many numbered circles the gate shows
//   newCircles(randomInt)      {tap, hold: [a, b]}: three different circles, 1 to CIRCLES
//   newSum(randomInt)          {a, b, answer}: the sum a + b, whose answer is `answer`
//   afterAnswer(tries, right, now)   the tries after an answer typed at `now` (ms since 1970)
//   pausedFor(tries, now)      how many ms the sum still waits, 0 when it takes answers
//   readTries(text)            tries as kept in storage; null for a text that is none
//   keptTries(tries)           the text to keep them as, always KEPT_LENGTH characters long
// `randomInt(n)` gives a whole number from 0 to n - 1, each as likely.
'use strict';

(() => {
  const CIRCLES = 6;

  // Every answer from 40 to 159 is as likely as the next, 1 in 120, and each part is a number
  // from 11 to 99: a grown-up's sum, with no answer that a child who types one number over
  // and over would hit often.
  const LOWEST_ANSWER = 40;
  const ANSWERS = 120;
  const LOWEST_PART = 11;
  const HIGHEST_PART = 99;

  // Three wrong sums in a row wait a minute, and each wait after is twice the last, up to ten
  // minutes: a grown-up at a computer, where the sum is the only way through with a mouse,
  // never waits long for a child's key mashing. An hour without a wrong sum forgets them.
  const WRONG_SUMS_BEFORE_PAUSE = 3;
  const FIRST_PAUSE_MS = 60 * 1000;
  const LONGEST_PAUSE_MS = 10 * 60 * 1000;
  const FORGET_MS = 60 * 60 * 1000;

  // Kept at one length, so that a storage that fills up after the first time still has room
  // for every later change: a change never takes more room than the text it replaces.
  const KEPT_LENGTH = 96;

  const FRESH = { wrong: 0, pauses: 0, until: 0, last: 0 };

  const newCircles = (randomInt) => {
    const left = [];
    for (let n = 1; n <= CIRCLES; ++n) left.push(n);
    const take = () => left.splice(randomInt(left.length), 1)[0];
    const tap = take();
    const hold = [take(), take()].sort((x, y) => x - y);
    return { tap, hold };
  };

  const newSum = (randomInt) => {
    const answer = LOWEST_ANSWER + randomInt(ANSWERS);
    const lowest = Math.max(LOWEST_PART, answer - HIGHEST_PART);
    const highest = Math.min(HIGHEST_PART, answer - LOWEST_PART);
    const a = lowest + randomInt(highest - lowest + 1);
    return { a, b: answer - a, answer };
  };

  const pauseMs = (pausesBefore) => Math.min(FIRST_PAUSE_MS * Math.pow(2, pausesBefore), LONGEST_PAUSE_MS);

  // The wait left, never more than the longest pause: a clock put back, or a kept time from
  // far ahead, must not hold a grown-up for longer.
  const pausedFor = (tries, now) => Math.max(0, Math.min(tries.until - now, LONGEST_PAUSE_MS));

  const forgotten = (tries, now) => pausedFor(tries, now) === 0 && now - tries.last > FORGET_MS;

  const afterAnswer = (tries, right, now) => {
    if (right) return Object.assign({}, FRESH);
    const before = forgotten(tries, now) ? FRESH : tries;
    const wrong = before.wrong + 1;
    if (wrong < WRONG_SUMS_BEFORE_PAUSE) return { wrong, pauses: before.pauses, until: before.until, last: now };
    return { wrong: 0, pauses: before.pauses + 1, until: now + pauseMs(before.pauses), last: now };
  };

  const isCount = (n) => Number.isInteger(n) && n >= 0 && n <= 1e6;
  const isTime = (t) => Number.isFinite(t) && t >= 0;

  const readTries = (text) => {
    let kept;
    try {
      kept = JSON.parse(text);
    } catch (e) {
      return null;
    }
    if (!kept || !isCount(kept.wrong) || !isCount(kept.pauses) || !isTime(kept.until) || !isTime(kept.last)) return null;
    return { wrong: kept.wrong, pauses: kept.pauses, until: kept.until, last: kept.last };
  };

  const keptTries = (tries) => {
    const text = JSON.stringify({ wrong: tries.wrong, pauses: tries.pauses, until: tries.until, last: tries.last });
    return text + ' '.repeat(Math.max(0, KEPT_LENGTH - text.length));
  };

  const gateRule = {
    CIRCLES,
    FRESH,
    KEPT_LENGTH,
    newCircles,
    newSum,
    afterAnswer,
    pausedFor,
    readTries,
    keptTries,
  };
  Object.assign(window.carwashPage, { gateRule });
})();
