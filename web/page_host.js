// The host's calls that show something, as the game's main passes them on (web/main.cpp; what
// each call answers is web/page_host.cpp's): what would take the player out of the game waits
// behind the grown-up gate (web/gate.js), the goodbye page, the screen kept awake through a
// wash, and the notes for a grown-up.
//
// Offers: host, one method a call (web/main_library.js makes the calls).
'use strict';

(() => {
  const { warn, cover, showUntilTouched, onItsWay, washing, releaseWakeLock } = window.carwashPage;
  // web/page_host.h's PageAnswer, numbered as the game passes it (written by the build from
  // the game, tools/web/write_page_facts.cpp).
  const { SHARE, CAR_READY } = window.carwashPage.gameFacts.answers;

  // An address of the build's settings, opened in a tab of its own.
  const openAddress = (address) => {
    let url;
    try {
      url = new URL(address);
    } catch (e) {
      url = null;
    }
    if (!url || (url.protocol !== 'https:' && url.protocol !== 'http:')) {
      warn(`the build's address "${address}" is not a web address; nothing opened`);
      return;
    }
    window.open(url.href, '_blank', 'noopener');
  };

  const share = (address) => {
    if (navigator.share) {
      navigator.share({ title: document.title, url: address }).catch(() => { /* the grown-up chose not to */ });
    } else {
      openAddress(address);
    }
  };

  const behindTheGate = (question, onPass) => {
    if (!window.carwashPage.gate.ask({
      question,
      onPass() { cover('gate', false); onPass(); },
      onStay() { cover('gate', false); },
    })) return;
    cover('gate', true);
  };

  const sayGoodbye = () => {
    cover('goodbye', true);
    releaseWakeLock();
    window.carwashPage.gate.goodbye(() => { location.reload(); });
  };

  // A browser that keeps nothing (storage full, refused, switched off) is said once a visit,
  // where a grown-up sees it: the child plays on regardless.
  let storageNoticeShown = false;
  const showStorageNotice = () => {
    const notice = document.getElementById('storage-notice');
    if (!notice || storageNoticeShown) return;
    storageNoticeShown = true;
    showUntilTouched(notice);
  };

  const host = {
    // A call that leaves the game (OPEN_LINK, SHARE), or says a car is open (CAR_READY). A
    // leaving call's question is the name of one of the page's words (web/words.js), chosen
    // by web/page_host.cpp.
    outward(question, answer, address) {
      if (answer === CAR_READY) {
        window.carwashPage.gate.carReady();
        return;
      }
      behindTheGate(question || 'askElsewhere', () => {
        if (answer === SHARE) share(address);
        else openAddress(address);
      });
    },
    exitDialog() {
      behindTheGate('askLeave', sayGoodbye);
    },
    washing(on) {
      washing(on);
    },
    storageKeepsNothing() {
      showStorageNotice();
    },
    assetMissing(name) {
      if (onItsWay(name)) warn('the game asked for ' + name + ' before it arrived');
    },
  };

  window.carwashPage.host = host;
})();
