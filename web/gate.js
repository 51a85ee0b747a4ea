// The grown-up gate and what lies behind it: a page overlay over the game that a small child
// cannot pass by tapping at random. It shows six numbered circles in a row across the middle,
// away from the edges where the hands that hold a tablet rest, and its words name three of
// them: one to tap, then two to hold at once, with no other finger down, for three seconds;
// letting go then passes (a letting-go is what lets a page open a tab or the share sheet). The
// hold must be the very next touch after the tap, so a child's lucky tap is soon undone. On a
// computer the answer to a sum, typed, passes too; three wrong sums in a row pause it, for
// longer each time up to ten minutes, and the pause is kept in the browser's storage, so that
// neither a reload nor another tab starts a fresh round of tries (web/gate_rule.js holds the
// rules). The way back to the game is a big button, the back button or Escape. Nothing on the
// overlay reaches the game: it lies above the canvas, and keys are kept from the game while it
// shows. Its words are the page's (web/words.js).
//
// Offers gate (window.carwashPage.gate): .ask({question, onPass, onStay}) shows it, `question`
// naming one of the page's words; .goodbye() shows the goodbye page; .carReady() says for a
// moment that a car is ready.
'use strict';

(() => {
  const HOLD_MS = 3000;
  const CAR_READY_MS = 2500;
  // The wrong sums and the pause, in the page's storage beside the game's stores but never
  // among their items, which are all "NAME/KEY".
  const TRIES_KEY = 'carwash-gate-tries';

  // No words when words.js did not load: the gate then stays shut (ask).
  const { words, gateRule: rule } = window.carwashPage;
  const randomInt = (n) => Math.floor(Math.random() * n);
  const warn = (text) => { console.warn('carwash: ' + text); };

  const gate = document.getElementById('gate');
  const question = document.getElementById('gate-question');
  const how = document.getElementById('gate-how');
  const spotRow = document.getElementById('gate-spots');
  const back = document.getElementById('gate-back');
  const sumForm = document.getElementById('gate-sum');
  const sumQuestion = document.getElementById('gate-sum-question');
  const sumAnswer = document.getElementById('gate-sum-answer');
  const sumNote = document.getElementById('gate-sum-note');

  // The circles, numbered 1 to CIRCLES in reading order.
  const SVG = 'http://www.w3.org/2000/svg';
  const spots = [];
  for (let number = 1; number <= rule.CIRCLES; ++number) {
    const spot = document.createElement('div');
    spot.className = 'gate-spot';
    spot.setAttribute('data-number', String(number));
    const picture = document.createElementNS(SVG, 'svg');
    picture.setAttribute('viewBox', '0 0 100 100');
    const face = document.createElementNS(SVG, 'circle');
    const ring = document.createElementNS(SVG, 'circle');
    [[face, 'gate-spot-face', '40'], [ring, 'gate-spot-ring', '46']].forEach((part) => {
      part[0].setAttribute('class', part[1]);
      part[0].setAttribute('cx', '50');
      part[0].setAttribute('cy', '50');
      part[0].setAttribute('r', part[2]);
    });
    ring.setAttribute('pathLength', '100');
    const label = document.createElementNS(SVG, 'text');
    label.setAttribute('x', '50');
    label.setAttribute('y', '50');
    label.textContent = String(number);
    picture.appendChild(face);
    picture.appendChild(ring);
    picture.appendChild(label);
    spot.appendChild(picture);
    spotRow.appendChild(spot);
    spots.push(spot);
  }
  const numberOf = (spot) => spots.indexOf(spot) + 1;
  const spotOf = (number) => spots[number - 1];

  let asked = null;         // {onPass, onStay} while the gate shows
  let circles = null;       // {tap, hold: [a, b]}: what the words ask for this time
  let tapped = false;       // the tap was the last touch: this one may be the hold
  const down = new Map();   // pointer id -> the circle it went down on, or 0 elsewhere on the gate
  // What the touch so far has been: every finger since the first went down until the last
  // came up. Only a touch of one finger on the circle to tap, or one of the two circles to
  // hold with none else, can be the step it looks like.
  let touch = null;         // {fingers, asTap, asHold}
  let heldSince = 0;        // when both circles to hold came to be held, 0 while they are not
  let passable = false;     // held long enough: the next letting-go passes
  let sumExpected = -1;
  let pauseTimer = 0;

  const showing = () => asked !== null;

  const setProgress = (fraction) => {
    const held = circles ? circles.hold.map(spotOf) : [];
    spots.forEach((spot) => {
      const on = held.indexOf(spot) >= 0 && fraction > 0;
      spot.style.setProperty('--held', on ? String(Math.max(0, Math.min(1, fraction))) : '0');
      spot.classList.toggle('held', on);
    });
  };

  const showFingers = () => {
    const pressed = new Set(down.values());
    spots.forEach((spot) => { spot.classList.toggle('pressed', pressed.has(numberOf(spot))); });
    if (circles) spotOf(circles.tap).classList.toggle('tapped', tapped);
  };

  const sayHow = () => {
    words.say(how, 'gateHow', [circles.tap, circles.hold[0], circles.hold[1]]);
  };

  const breakHold = () => {
    heldSince = 0;
    passable = false;
    setProgress(0);
    if (circles) sayHow();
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

  const bothHeldAlone = () => {
    if (down.size !== 2) return false;
    const on = new Set(down.values());
    return on.has(circles.hold[0]) && on.has(circles.hold[1]);
  };

  const onPointerDown = (event) => {
    event.preventDefault();
    const spot = event.currentTarget === gate ? null : event.currentTarget;
    const number = spot ? numberOf(spot) : 0;
    if (!touch) touch = { fingers: 0, asTap: true, asHold: tapped };
    touch.fingers += 1;
    // Two fingers on one circle, or one anywhere but the step's circles, is no step at all:
    // a palm flat on the glass is not a grown-up's gesture.
    const onOneAlready = Array.from(down.values()).indexOf(number) >= 0;
    down.set(event.pointerId, number);
    touch.asTap = touch.asTap && touch.fingers === 1 && number === circles.tap;
    touch.asHold = touch.asHold && !onOneAlready && circles.hold.indexOf(number) >= 0;
    if (!touch.asHold) {
      tapped = false;
      breakHold();
    } else if (bothHeldAlone() && heldSince === 0) {
      heldSince = performance.now();
      requestAnimationFrame(tick);
    }
    showFingers();
  };

  const onPointerUp = (event) => {
    if (!down.has(event.pointerId)) return;
    down.delete(event.pointerId);
    if (event.type === 'pointerup' && passable && touch && touch.asHold) {
      close(true);
      return;
    }
    // A finger of the hold that comes up too soon ends it: the hold is over for this touch.
    if (touch && touch.asHold) {
      touch.asHold = false;
      breakHold();
    }
    if (down.size === 0 && touch) {
      // The touch is over: the tap, if it was one, makes the next touch the hold's.
      tapped = touch.asTap && event.type === 'pointerup';
      touch = null;
    }
    showFingers();
  };

  // The tries at the sum, as every tab of the page sees them. Where the storage cannot keep
  // them, this page's own copy holds, said once: the pause then lasts until the page is
  // reloaded. The kept text never grows, so a storage that fills up only after the first try
  // still takes every later change.
  let triesHere = rule.FRESH;
  let keptRefused = false;
  const said = new Set();
  const sayOnce = (what, text) => {
    if (said.has(what)) return;
    said.add(what);
    warn(text);
  };

  const keptText = () => {
    try {
      return { text: localStorage.getItem(TRIES_KEY) };
    } catch (e) {
      return null;
    }
  };

  const currentTries = () => {
    const kept = keptRefused ? null : keptText();
    if (!kept) return triesHere;
    if (kept.text === null) return rule.FRESH;
    const tries = rule.readTries(kept.text);
    if (tries) return tries;
    sayOnce('damaged', 'the gate\'s kept tries at the sum (' + TRIES_KEY + ') are damaged; they start afresh');
    return rule.FRESH;
  };

  const keepTries = (tries) => {
    triesHere = tries;
    try {
      localStorage.setItem(TRIES_KEY, rule.keptTries(tries));
      keptRefused = false;
    } catch (e) {
      keptRefused = true;
      sayOnce('refused', 'the browser\'s storage refused to keep the gate\'s tries at the sum (' + e.name +
              '): they hold in this page only, until it is reloaded');
    }
  };

  // A place for the tries from the first time the sum shows on, while the storage has room.
  const keepAPlace = () => {
    const kept = keptText();
    if (kept && kept.text === null) keepTries(triesHere);
  };

  const newSum = () => {
    const sum = rule.newSum(randomInt);
    sumExpected = sum.answer;
    sumQuestion.textContent = sum.a + ' + ' + sum.b;
    sumAnswer.value = '';
  };

  const note = (name) => {
    sumNote.hidden = !name;
    if (name) words.say(sumNote, name);
  };

  // Paused: says so, and the sum comes back by itself when the pause is over.
  const waitOutThePause = (ms) => {
    note('gateWait');
    clearTimeout(pauseTimer);
    pauseTimer = setTimeout(() => {
      if (sumNote.getAttribute('data-words') === 'gateWait') note('');
      newSum();
    }, ms);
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
    const now = Date.now();
    const tries = currentTries();
    const waiting = rule.pausedFor(tries, now);
    if (waiting > 0) {
      waitOutThePause(waiting);
      sumAnswer.value = '';
      return;
    }
    const answer = plainDigits(sumAnswer.value);
    const right = /^[0-9]+$/.test(answer) && Number(answer) === sumExpected;
    const after = rule.afterAnswer(tries, right, now);
    keepTries(after);
    if (right) {
      close(true);
      return;
    }
    newSum();
    const pause = rule.pausedFor(after, now);
    if (pause > 0) waitOutThePause(pause);
    else note('gateWrong');
  };

  const close = (passed) => {
    const done = asked;
    asked = null;
    down.clear();
    touch = null;
    tapped = false;
    breakHold();
    showFingers();
    clearTimeout(pauseTimer);
    gate.hidden = true;
    if (!done) return;
    if (passed) done.onPass();
    else done.onStay();
  };

  spots.forEach((spot) => {
    spot.addEventListener('pointerdown', (e) => {
      e.stopPropagation();
      if (showing()) onPointerDown(e);
    });
  });
  gate.addEventListener('pointerdown', (e) => {
    if (!showing() || e.target.closest('#gate-back, #gate-sum')) return;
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
    // Without its words the gate could tell a grown-up nothing: what waits behind it stays
    // shut, and the game plays on.
    if (!words) {
      sayOnce('wordless', 'the page\'s words (words.js) did not load: the grown-up gate cannot show, and nothing opens');
      return false;
    }
    asked = { onPass: options.onPass || (() => {}), onStay: options.onStay || (() => {}) };
    words.say(question, options.question);
    // Other circles each time: a child who saw a grown-up through does not pass by doing the same.
    circles = rule.newCircles(randomInt);
    tapped = false;
    breakHold();
    showFingers();
    // A keyboard and a pointer that points finely: a computer, where two fingers are hard.
    sumForm.hidden = !(window.matchMedia && matchMedia('(any-pointer: fine)').matches);
    note('');
    if (!sumForm.hidden) {
      keepAPlace();
      newSum();
      const waiting = rule.pausedFor(currentTries(), Date.now());
      if (waiting > 0) waitOutThePause(waiting);
    }
    gate.hidden = false;
    // Typing may start at once, without a click into the box first.
    if (!sumForm.hidden) sumAnswer.focus();
    return true;
  };

  let carReadyTimer = 0;
  const carReady = () => {
    const shown = document.getElementById('car-ready');
    shown.hidden = false;
    clearTimeout(carReadyTimer);
    carReadyTimer = setTimeout(() => { shown.hidden = true; }, CAR_READY_MS);
  };

  const goodbye = (onAgain) => {
    const page = document.getElementById('goodbye');
    page.hidden = false;
    document.getElementById('goodbye-again').onclick = onAgain;
  };

  Object.assign(window.carwashPage, {
    gate: {
      ask: ask,
      // The way back to the game from outside the gate (the back button).
      stay() { if (showing()) close(false); },
      showing: showing,
      goodbye: goodbye,
      carReady: carReady,
    },
  });
})();
