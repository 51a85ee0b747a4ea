// A build that cannot start. A build whose code does not compile, or that never draws, must
// not hold the game for good: the service worker would go on serving it, online and off, and a
// fixed build would wait behind it until the tab closed. Once a visit the page makes way for
// another build: the one kept waiting beside this, else the server's own. With neither it says
// so and stops; it never reloads twice, whatever the next build does.
//
// Offers: awaitFirstFrame() (the code and frame 0's files are in), firstFrameCame(),
// startFailed(why).
'use strict';

(() => {
  const { carwash, warn, firstFrameSettled, STALL_MS } = window.carwashPage;

  const FIRST_FRAME_MS = 15000;
  const TRIED_KEY = 'carwash-start-tried';
  // What the page says when no build of the game starts here: names of its words (web/words.js),
  // each a line of the notice in index.html.
  const CANNOT_START_WORDS = { offline: 'cannotStartOffline', failed: 'cannotStartLater' };
  let startFailure = '';    // why this page's build did not start, once it is known
  let firstFrameTimer = 0;

  // The code and frame 0's files are in: the first frame is due. Only time the page is shown
  // counts, for a hidden tab draws nothing.
  const awaitFirstFrame = () => {
    const arm = () => {
      clearTimeout(firstFrameTimer);
      firstFrameTimer = 0;
      if (carwash.ready || startFailure) {
        document.removeEventListener('visibilitychange', arm);
      } else if (!document.hidden) {
        firstFrameTimer = setTimeout(() => {
          startFailed('no first frame ' + FIRST_FRAME_MS / 1000 + ' s after its code and first pictures came');
        }, FIRST_FRAME_MS);
      }
    };
    document.addEventListener('visibilitychange', arm);
    arm();
  };

  const firstFrameCame = () => {
    clearTimeout(firstFrameTimer);
    // The game's first frame takes the first picture's place in the same refresh: no jump.
    // It is removed only a while later: a browser drops a picture taken away before it heard
    // of its paint from what the page showed when (its largest contentful paint).
    const picture = document.getElementById('first-picture');
    if (picture) {
      picture.style.visibility = 'hidden';
      setTimeout(() => { picture.remove(); }, 3000);
    }
    const line = document.getElementById('cannot-start');
    if (line) line.remove();
  };

  const startFailed = (why) => {
    if (carwash.ready || startFailure) return;
    startFailure = why;
    warn('this build of the game did not start (' + why + ')');
    makeWayForAnotherBuild();
  };

  const triedThisVisit = () => {
    try {
      return sessionStorage.getItem(TRIED_KEY) !== null;
    } catch (e) {
      return true;
    }
  };

  // Without the mark a reload could come back here for ever: no mark, no reload.
  const markTried = () => {
    try {
      sessionStorage.setItem(TRIED_KEY, '1');
      return sessionStorage.getItem(TRIED_KEY) === '1';
    } catch (e) {
      return false;
    }
  };

  const workerRegistration = () => {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return Promise.resolve(null);
    return navigator.serviceWorker.getRegistration().catch(() => null);
  };

  // Whether the server answers at all: sw.js is no file of the build's list, so the worker
  // leaves its fetch to the network.
  const serverAnswers = () => fetch('sw.js', { cache: 'no-store' }).then(() => true, () => false);

  const makeWayForAnotherBuild = () => {
    if (triedThisVisit()) {
      serverAnswers().then((online) => {
        cannotStart(online ? 'failed' : 'offline', 'another build was tried already in this visit');
      });
      return;
    }
    workerRegistration().then((registration) => {
      if (registration && registration.waiting) letTheWaitingBuildIn(registration);
      else fetchAfreshIfOnline(registration, 'no other build is kept');
    });
  };

  const fetchAfreshIfOnline = (registration, why) => {
    serverAnswers().then((online) => {
      if (online) fetchAfresh(registration);
      else cannotStart('offline', why + ' and the server cannot be reached');
    });
  };

  // The newer build the worker keeps beside this one takes over now, not once every window
  // of this one has closed. The browser lets it in only once the old build's worker is idle,
  // and any fetch of this page wakes that worker again and puts the newer build back to
  // waiting for a while: the page asks once its own fetches and the browser's (its icon)
  // are over. It may be in place already: the browser lets it in as soon as no window holds
  // the old build, as when a tab goes from one page to the next.
  const QUIET_MS = 500;
  const TAKE_OVER_MS = 10000;
  const letTheWaitingBuildIn = (registration) => {
    if (!markTried()) return cannotStart('failed', 'the page cannot keep a mark for this visit');
    warn('the newer build kept for playing offline takes over');
    const next = registration.waiting;
    let settled = false;
    const settle = (then) => {
      if (settled) return;
      settled = true;
      then();
    };
    const watch = () => {
      if (next.state === 'activated') settle(() => { location.reload(); });
      else if (next.state === 'redundant') settle(() => { fetchAfreshIfOnline(registration, 'the newer build went'); });
    };
    next.addEventListener('statechange', watch);
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      settle(() => { location.reload(); });
    });
    watch();
    const loaded = new Promise((resolve) => {
      if (document.readyState === 'complete') resolve();
      else window.addEventListener('load', resolve);
    });
    const firstFiles = Promise.race([firstFrameSettled, new Promise((resolve) => { setTimeout(resolve, STALL_MS); })]);
    Promise.all([loaded, firstFiles]).then(() => {
      setTimeout(() => {
        next.postMessage('carwash-take-over');
        // Online the server has a build at once; offline the newer build comes in when the
        // browser lets the old worker go, which it does after a while of quiet.
        setTimeout(() => {
          if (settled) return;
          serverAnswers().then((online) => {
            if (online) settle(() => {
              warn('the newer build did not take over in ' + TAKE_OVER_MS / 1000 + ' s');
              fetchAfresh(registration);
            });
          });
        }, TAKE_OVER_MS);
      }, QUIET_MS);
    });
  };

  // The worker of this build lets go, so that the page comes from the server as it is now.
  const fetchAfresh = (registration) => {
    if (!triedThisVisit() && !markTried()) return cannotStart('failed', 'the page cannot keep a mark for this visit');
    warn('fetching the game afresh from its server');
    const letGo = registration ? registration.unregister().catch(() => {}) : Promise.resolve();
    letGo.then(() => { location.reload(); });
  };

  // The notice's lines are the page's words when words.js came, and index.html's English when
  // it did not: a page that cannot start may well have lost more than its code.
  const cannotStart = (words, why) => {
    const notice = document.getElementById('cannot-start');
    // The first frame came meanwhile, and took the notice away.
    if (carwash.ready || !notice) return;
    let said = '';
    notice.querySelectorAll('[data-words]').forEach((line) => {
      line.hidden = line.getAttribute('data-words') !== CANNOT_START_WORDS[words];
      if (!line.hidden) said = line.textContent;
    });
    notice.hidden = false;
    warn('the game cannot start here (' + why + '): ' + said);
  };

  Object.assign(window.carwashPage, { awaitFirstFrame, firstFrameCame, startFailed });
})();
