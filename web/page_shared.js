// The page around the game, in parts by job, each a file web/page_*.js; the build joins them
// into the one page.js the page loads, in the order web/CMakeLists.txt lists them, so that
// they cost the page one request. This part comes first: what the others share. Each part
// takes what it uses from window.carwashPage (index.html makes it, and the page's other
// scripts fill it in too) and offers there what the parts after it use; web/script-order.js
// checks at build time that nothing is taken before it is offered.
//
// It also keeps window.carwash, which the game fills in (frame, ready, done, stats, trace).
//
// Offers: params, carwash, warn(text), game (the page the game's main made, for the game's
// exports; 0 before it has: web/page_game.js sets it), covered(), cover(why, on),
// showUntilTouched(note).
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const carwash = { frame: 0, ready: false, done: false, loaded: false };
  if (params.has('trace') && ['0', 'false'].indexOf(params.get('trace')) < 0) carwash.trace = [];
  window.carwash = carwash;

  const warn = (text) => {
    console.warn('carwash: ' + text);
  };

  // Why the game is covered: "gate", "goodbye", "portrait". The game holds its steps while
  // anything covers it.
  const covers = new Set();

  const covered = () => covers.size > 0;

  const cover = (why, on) => {
    const was = covered();
    if (on) covers.add(why);
    else covers.delete(why);
    const game = window.carwashPage.game;
    if (game && covered() !== was) window.Module._to_game_cover(game, covered() ? 1 : 0);
  };

  // Shows a note over the game until the next touch or key, which goes on to the game.
  const showUntilTouched = (note) => {
    note.hidden = false;
    const gone = () => {
      note.hidden = true;
      ['pointerdown', 'touchstart', 'keydown'].forEach((type) => {
        window.removeEventListener(type, gone, true);
      });
    };
    ['pointerdown', 'touchstart', 'keydown'].forEach((type) => {
      window.addEventListener(type, gone, true);
    });
  };

  Object.assign(window.carwashPage, { params, carwash, warn, game: 0, covered, cover, showUntilTouched });
})();
