// The phone's habits: the back button is the game's back key, the game has the whole screen
// held on its side from the first touch, the page never scrolls or zooms under a finger, and
// a tablet held upright shows the hint to turn it.
//
// Offers: keepPhoneHabits(), once the game has started. The page is kept still from the start.
'use strict';

(() => {
  const { covered, cover } = window.carwashPage;

  // The phone's back button is a step back in the page's history: the page keeps a step of its
  // own on top, and each step back is the game's back key and puts it back, so the page is
  // never left. (Chromium skips steps a page added before anyone touched it, so one more goes
  // on at the first touch.)
  const keepTheBackButton = () => {
    history.pushState({ carwash: 'back' }, '');
    window.addEventListener('popstate', () => {
      history.pushState({ carwash: 'back' }, '');
      if (window.carwashPage.gate.showing()) {
        window.carwashPage.gate.stay();
      } else if (!covered()) {
        window.Module._to_game_back(window.carwashPage.game);
      }
    });
  };

  // At the first touch (a browser grants full screen only then): the whole screen, and the
  // screen held on its side where the browser can hold it.
  const fullScreenAtFirstTouch = () => {
    const first = () => {
      window.removeEventListener('pointerup', first, true);
      history.pushState({ carwash: 'back' }, '');
      const lock = () => {
        if (screen.orientation && screen.orientation.lock)
          screen.orientation.lock('landscape').catch(() => { /* not on this device */ });
      };
      const standalone = window.matchMedia && matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
      const root = document.documentElement;
      if (!standalone && !document.fullscreenElement && root.requestFullscreen) {
        root.requestFullscreen({ navigationUI: 'hide' }).then(lock, () => { /* refused */ });
      } else {
        lock();
      }
    };
    window.addEventListener('pointerup', first, true);
  };

  // The page never scrolls, zooms, selects or opens a menu under a finger.
  const keepThePageStill = () => {
    ['contextmenu', 'selectstart', 'dragstart', 'gesturestart', 'dblclick'].forEach((type) => {
      document.addEventListener(type, (e) => { e.preventDefault(); }, { passive: false });
    });
    document.addEventListener('touchmove', (e) => {
      if (!e.target.closest || !e.target.closest('input')) e.preventDefault();
    }, { passive: false });
  };

  // A tablet held upright shows the hint to turn it, and the game waits under it.
  const turnMeWhenUpright = () => {
    const hint = document.getElementById('turn-me');
    const upright = window.matchMedia('(orientation: portrait)');
    const apply = () => {
      hint.hidden = !upright.matches;
      cover('portrait', upright.matches);
    };
    if (upright.addEventListener) upright.addEventListener('change', apply);
    else upright.addListener(apply);
    apply();
  };

  const keepPhoneHabits = () => {
    keepTheBackButton();
    fullScreenAtFirstTouch();
    turnMeWhenUpright();
  };

  keepThePageStill();
  Object.assign(window.carwashPage, { keepPhoneHabits });
})();
