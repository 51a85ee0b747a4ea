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
"use strict";

(function () {
  var HOLD_MS = 3000;
  var CAR_READY_MS = 2500;
  // A sum typed wrong three times in a row waits a minute, and each wait is twice the last, up
  // to about an hour: a child typing one number over and over soon waits long, while a
  // grown-up who slipped three times waits a minute.
  var WRONG_SUMS_BEFORE_PAUSE = 3;
  var FIRST_PAUSE_MS = 60000;
  var LONGEST_PAUSE_MS = 64 * 60000;

  var words = window.carwashWords;

  var gate = document.getElementById("gate");
  var question = document.getElementById("gate-question");
  var how = document.getElementById("gate-how");
  var spots = [document.getElementById("gate-spot-left"), document.getElementById("gate-spot-right")];
  var back = document.getElementById("gate-back");
  var sumForm = document.getElementById("gate-sum");
  var sumQuestion = document.getElementById("gate-sum-question");
  var sumAnswer = document.getElementById("gate-sum-answer");
  var sumNote = document.getElementById("gate-sum-note");

  var asked = null;     // {onPass, onStay} while the gate shows
  var down = new Map(); // pointer id -> the spot it went down on, or null elsewhere on the gate
  var heldSince = 0;    // when both spots came to be held, 0 while they are not
  var passable = false; // held long enough: the next letting-go passes
  var sumExpected = -1;
  // Kept while the page lives, whether the gate shows or not: closing and opening it again
  // starts no fresh round of tries.
  var wrongSums = 0;
  var nextPauseMs = FIRST_PAUSE_MS;
  var pausedUntil = 0;
  var pauseTimer = 0;

  function showing() {
    return asked !== null;
  }

  function bothHeldAlone() {
    if (down.size !== 2) return false;
    var on = [false, false];
    down.forEach(function (spot) { if (spot !== null) on[spot] = true; });
    return on[0] && on[1];
  }

  function setProgress(fraction) {
    spots.forEach(function (spot) {
      spot.style.setProperty("--held", String(Math.max(0, Math.min(1, fraction))));
      spot.classList.toggle("held", fraction > 0);
    });
  }

  function tick() {
    if (!showing() || heldSince === 0) return;
    var fraction = (performance.now() - heldSince) / HOLD_MS;
    setProgress(fraction);
    if (fraction >= 1) {
      passable = true;
      words.say(how, "gateLetGo");
      return;
    }
    requestAnimationFrame(tick);
  }

  // After any finger came or went: a hold starts, goes on, or is over.
  function pointersChanged() {
    if (bothHeldAlone()) {
      if (heldSince === 0) {
        heldSince = performance.now();
        requestAnimationFrame(tick);
      }
      return;
    }
    if (!passable) resetHold();
  }

  function resetHold() {
    heldSince = 0;
    passable = false;
    setProgress(0);
    words.say(how, "gateHow");
  }

  function newSum() {
    var a = 11 + Math.floor(Math.random() * 9), b = 5 + Math.floor(Math.random() * 9);
    sumExpected = a + b;
    sumQuestion.textContent = a + " + " + b;
    sumAnswer.value = "";
  }

  function note(name) {
    sumNote.hidden = !name;
    if (name) words.say(sumNote, name);
  }

  function paused() {
    return performance.now() < pausedUntil;
  }

  function pauseTheSum() {
    wrongSums = 0;
    pausedUntil = performance.now() + nextPauseMs;
    clearTimeout(pauseTimer);
    pauseTimer = setTimeout(function () {
      if (sumNote.getAttribute("data-words") === "gateWait") note("");
      newSum();
    }, nextPauseMs);
    nextPauseMs = Math.min(2 * nextPauseMs, LONGEST_PAUSE_MS);
    note("gateWait");
  }

  // Digits as a keyboard of any language types them: Arabic-Indic, Persian and full-width
  // ones are the same numbers.
  function plainDigits(text) {
    return text.replace(/[\u0660-\u0669\u06f0-\u06f9\uff10-\uff19]/g, function (d) {
      var c = d.charCodeAt(0);
      var zero = c >= 0xff10 ? 0xff10 : c >= 0x06f0 ? 0x06f0 : 0x0660;
      return String(c - zero);
    }).trim();
  }

  function answered() {
    if (paused()) {
      note("gateWait");
      sumAnswer.value = "";
      return;
    }
    var answer = plainDigits(sumAnswer.value);
    if (answer !== "" && /^[0-9]+$/.test(answer) && Number(answer) === sumExpected) {
      wrongSums = 0;
      nextPauseMs = FIRST_PAUSE_MS;
      close(true);
      return;
    }
    wrongSums += 1;
    newSum();
    if (wrongSums >= WRONG_SUMS_BEFORE_PAUSE) pauseTheSum();
    else note("gateWrong");
  }

  function close(passed) {
    var done = asked;
    asked = null;
    down.clear();
    resetHold();
    gate.hidden = true;
    if (!done) return;
    if (passed) done.onPass();
    else done.onStay();
  }

  function onPointerDown(event) {
    event.preventDefault();
    var spot = spots.indexOf(event.currentTarget === gate ? null : event.currentTarget);
    down.set(event.pointerId, spot >= 0 ? spot : null);
    // A finger elsewhere breaks the hold: a palm flat on the glass is not an adult's gesture.
    if (spot < 0) passable = false;
    pointersChanged();
  }

  function onPointerUp(event) {
    if (!down.has(event.pointerId)) return;
    down.delete(event.pointerId);
    if (event.type === "pointerup" && passable) {
      close(true);
      return;
    }
    passable = false;
    pointersChanged();
  }

  spots.forEach(function (spot) {
    spot.addEventListener("pointerdown", function (e) { e.stopPropagation(); onPointerDown(e); });
  });
  gate.addEventListener("pointerdown", function (e) {
    if (e.target.closest("#gate-back, #gate-sum")) return;
    onPointerDown(e);
  });
  ["pointerup", "pointercancel"].forEach(function (type) {
    window.addEventListener(type, function (e) { if (showing()) onPointerUp(e); }, true);
  });
  back.addEventListener("click", function () { close(false); });
  sumForm.addEventListener("submit", function (event) {
    event.preventDefault();
    answered();
  });

  // While the gate shows, keys are the gate's: Escape goes back to the game, and none of them
  // reaches the game. The game's keys are heard on the window after this, and it keeps every
  // key's default from happening, so the answer box's keys are kept from it too: otherwise no
  // digit, Backspace or Enter would ever reach the box.
  ["keydown", "keyup", "keypress"].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (!showing() && document.getElementById("goodbye").hidden) return;
      event.stopImmediatePropagation();
      if (type === "keyup" && event.key === "Escape" && showing()) close(false);
    }, true);
  });

  function ask(options) {
    if (showing()) return false;
    asked = { onPass: options.onPass || function () {}, onStay: options.onStay || function () {} };
    words.say(question, options.question);
    resetHold();
    // A keyboard and a pointer that points finely: a computer, where two fingers are hard.
    sumForm.hidden = !(window.matchMedia && matchMedia("(any-pointer: fine)").matches);
    note(!sumForm.hidden && paused() ? "gateWait" : "");
    if (!sumForm.hidden) newSum();
    gate.hidden = false;
    // Typing may start at once, without a click into the box first.
    if (!sumForm.hidden) sumAnswer.focus();
    return true;
  }

  var carReadyTimer = 0;
  function carReady() {
    var note = document.getElementById("car-ready");
    note.hidden = false;
    clearTimeout(carReadyTimer);
    carReadyTimer = setTimeout(function () { note.hidden = true; }, CAR_READY_MS);
  }

  function goodbye(onAgain) {
    var page = document.getElementById("goodbye");
    page.hidden = false;
    document.getElementById("goodbye-again").onclick = onAgain;
  }

  window.carwashGate = {
    ask: ask,
    // The way back to the game from outside the gate (the back button).
    stay: function () { if (showing()) close(false); },
    showing: showing,
    goodbye: goodbye,
    carReady: carReady,
  };
})();
