// The grown-up gate and what lies behind it: a page overlay over the game that a small child
// cannot pass by tapping at random. Two circles far apart must be held at once, with no other
// finger down, for three seconds; letting go then passes (a letting-go is what lets a page open
// a tab or the share sheet). On a computer the answer to a sum, typed, passes too. The way back
// to the game is a big button, the back button or Escape. Nothing on the overlay reaches the
// game: it lies above the canvas, and keys are kept from the game while it shows. Three wrong
// sums in a row pause the sum for a minute, then two, four and so on, so that it cannot be
// passed by typing one number over and over. Its words are the page's (web/words.js).
//
// window.carwashGate.ask({question, onPass, onStay}) shows it, `question` naming one of the
// page's words; .goodbye() shows the goodbye page; .carReady() says for a moment that a car
// is ready.
'use strict';

(() => {
  const HOLD_MS = 3000;
  const CAR_READY_MS = 2500;
  // A sum typed wrong three times in a row waits a minute, and each wait is twice the last, up
  // to about an hour: a child typing one number over and over soon waits long, while a
  // grown-up who slipped three times waits a minute.
  const WRONG_SUMS_BEFORE_PAUSE = 3;
  const FIRST_PAUSE_MS = 60000;
  const LONGEST_PAUSE_MS = 64 * 60000;

  const words = window.carwashWords;

  const gate = document.getElementById('gate');
  const question = document.getElementById('gate-question');
  const how = document.getElementById('gate-how');
  const spots = [document.getElementById('gate-spot-left'), document.getElementById('gate-spot-right')];
  const back = document.getElementById('gate-back');
  const sumForm = document.getElementById('gate-sum');
  const sumQuestion = document.getElementById('gate-sum-question');
  const sumAnswer = document.getElementById('gate-sum-answer');
  const sumNote = document.getElementById('gate-sum-note');

  let asked = null;         // {onPass, onStay} while the gate shows
  const down = new Map();   // pointer id -> the spot it went down on, or null elsewhere on the gate
  let heldSince = 0;        // when both spots came to be held, 0 while they are not
  let passable = false;     // held long enough: the next letting-go passes
  let sumExpected = -1;
  // Kept while the page lives, whether the gate shows or not: closing and opening it again
  // starts no fresh round of tries.
  let wrongSums = 0;
  let nextPauseMs = FIRST_PAUSE_MS;
  let pausedUntil = 0;
  let pauseTimer = 0;

  const showing = () => asked !== null;

  const bothHeldAlone = () => {
    if (down.size !== 2) return false;
    const on = [false, false];
    down.forEach((spot) => { if (spot !== null) on[spot] = true; });
    return on[0] && on[1];
  };

  const setProgress = (fraction) => {
    spots.forEach((spot) => {
      spot.style.setProperty('--held', String(Math.max(0, Math.min(1, fraction))));
      spot.classList.toggle('held', fraction > 0);
    });
  };

  const tick = () => {
    if (!showing() || heldSince === 0) return;
    const fraction = (performance.now() - heldSince) / HOLD_MS;
    setProgress(fraction);
    if (fraction >= 1) {
      passable = true;
      words.say(how, 'gateLetGo');
      return;
    }
    requestAnimationFrame(tick);
  };

  // After any finger came or went: a hold starts, goes on, or is over.
  const pointersChanged = () => {
    if (bothHeldAlone()) {
      if (heldSince === 0) {
        heldSince = performance.now();
        requestAnimationFrame(tick);
      }
      return;
    }
    if (!passable) resetHold();
  };

  const resetHold = () => {
    heldSince = 0;
    passable = false;
    setProgress(0);
    words.say(how, 'gateHow');
  };

  const newSum = () => {
    const a = 11 + Math.floor(Math.random() * 9), b = 5 + Math.floor(Math.random() * 9);
    sumExpected = a + b;
    sumQuestion.textContent = a + ' + ' + b;
    sumAnswer.value = '';
  };

  const note = (name) => {
    sumNote.hidden = !name;
    if (name) words.say(sumNote, name);
  };

  const paused = () => performance.now() < pausedUntil;

  const pauseTheSum = () => {
    wrongSums = 0;
    pausedUntil = performance.now() + nextPauseMs;
    clearTimeout(pauseTimer);
    pauseTimer = setTimeout(() => {
      if (sumNote.getAttribute('data-words') === 'gateWait') note('');
      newSum();
    }, nextPauseMs);
    nextPauseMs = Math.min(2 * nextPauseMs, LONGEST_PAUSE_MS);
    note('gateWait');
  };

  // Digits as a keyboard of any language types them: Arabic-Indic, Persian and full-width
  // ones are the same numbers.
  const plainDigits = (text) => {
    return text.replace(/[\u0660-\u0669\u06f0-\u06f9\uff10-\uff19]/g, (d) => {
      const c = d.charCodeAt(0);
      const zero = c >= 0xff10 ? 0xff10 : c >= 0x06f0 ? 0x06f0 : 0x0660;
      return String(c - zero);
    }).trim();
  };

  const answered = () => {
    if (paused()) {
      note('gateWait');
      sumAnswer.value = '';
      return;
    }
    const answer = plainDigits(sumAnswer.value);
    if (answer !== '' && /^[0-9]+$/.test(answer) && Number(answer) === sumExpected) {
      wrongSums = 0;
      nextPauseMs = FIRST_PAUSE_MS;
      close(true);
      return;
    }
    wrongSums += 1;
    newSum();
    if (wrongSums >= WRONG_SUMS_BEFORE_PAUSE) pauseTheSum();
    else note('gateWrong');
  };

  const close = (passed) => {
    const done = asked;
    asked = null;
    down.clear();
    resetHold();
    gate.hidden = true;
    if (!done) return;
    if (passed) done.onPass();
    else done.onStay();
  };

  const onPointerDown = (event) => {
    event.preventDefault();
    const spot = spots.indexOf(event.currentTarget === gate ? null : event.currentTarget);
    down.set(event.pointerId, spot >= 0 ? spot : null);
    // A finger elsewhere breaks the hold: a palm flat on the glass is not an adult's gesture.
    if (spot < 0) passable = false;
    pointersChanged();
  };

  const onPointerUp = (event) => {
    if (!down.has(event.pointerId)) return;
    down.delete(event.pointerId);
    if (event.type === 'pointerup' && passable) {
      close(true);
      return;
    }
    passable = false;
    pointersChanged();
  };

  spots.forEach((spot) => {
    spot.addEventListener('pointerdown', (e) => { e.stopPropagation(); onPointerDown(e); });
  });
  gate.addEventListener('pointerdown', (e) => {
    if (e.target.closest('#gate-back, #gate-sum')) return;
    onPointerDown(e);
  });
  ['pointerup', 'pointercancel'].forEach((type) => {
    window.addEventListener(type, (e) => { if (showing()) onPointerUp(e); }, true);
  });
  back.addEventListener('click', () => { close(false); });
  sumForm.addEventListener('submit', (event) => {
    event.preventDefault();
    answered();
  });

  // While the gate shows, keys are the gate's: Escape goes back to the game, and none of them
  // reaches the game. The game's keys are heard on the window after this, and it keeps every
  // key's default from happening, so the answer box's keys are kept from it too: otherwise no
  // digit, Backspace or Enter would ever reach the box.
  ['keydown', 'keyup', 'keypress'].forEach((type) => {
    window.addEventListener(type, (event) => {
      if (!showing() && document.getElementById('goodbye').hidden) return;
      event.stopImmediatePropagation();
      if (type === 'keyup' && event.key === 'Escape' && showing()) close(false);
    }, true);
  });

  const ask = (options) => {
    if (showing()) return false;
    asked = { onPass: options.onPass || (() => {}), onStay: options.onStay || (() => {}) };
    words.say(question, options.question);
    resetHold();
    // A keyboard and a pointer that points finely: a computer, where two fingers are hard.
    sumForm.hidden = !(window.matchMedia && matchMedia('(any-pointer: fine)').matches);
    note(!sumForm.hidden && paused() ? 'gateWait' : '');
    if (!sumForm.hidden) newSum();
    gate.hidden = false;
    // Typing may start at once, without a click into the box first.
    if (!sumForm.hidden) sumAnswer.focus();
    return true;
  };

  let carReadyTimer = 0;
  const carReady = () => {
    const note = document.getElementById('car-ready');
    note.hidden = false;
    clearTimeout(carReadyTimer);
    carReadyTimer = setTimeout(() => { note.hidden = true; }, CAR_READY_MS);
  };

  const goodbye = (onAgain) => {
    const page = document.getElementById('goodbye');
    page.hidden = false;
    document.getElementById('goodbye-again').onclick = onAgain;
  };

  window.carwashGate = {
    ask: ask,
    // The way back to the game from outside the gate (the back button).
    stay() { if (showing()) close(false); },
    showing: showing,
    goodbye: goodbye,
    carReady: carReady,
  };
})();
