// The page around the game, in parts by job, each a file web/page_*.js; the build joins them
// into the one page.js the page loads, in the order web/CMakeLists.txt lists them, so that
// they cost the page one request. This part comes first: what the others share, kept in
// window.carwashPage, which each part fills in with what it offers the parts after it.
//
// It also keeps window.carwash, which the game fills in (frame, ready, done, stats, trace).
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const carwash = { frame: 0, ready: false, done: false, loaded: false };
  if (params.has('trace') && ['0', 'false'].indexOf(params.get('trace')) < 0) carwash.trace = [];
  window.carwash = carwash;

  const warn = (text) => {
    console.warn('carwash: ' + text);
  };

  const page = {
    params,
    carwash,
    warn,
    // The page the game's main made, for its exports; 0 before (web/page_game.js).
    game: 0,
  };

  // Why the game is covered: "gate", "goodbye", "portrait". The game holds its steps while
  // anything covers it.
  const covers = new Set();

  const covered = () => covers.size > 0;

  const cover = (why, on) => {
    const was = covered();
    if (on) covers.add(why);
    else covers.delete(why);
    if (page.game && covered() !== was) window.Module._carwash_page_cover(page.game, covered() ? 1 : 0);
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

  window.carwashPage = Object.assign(page, { covered, cover, showUntilTouched });
})();
