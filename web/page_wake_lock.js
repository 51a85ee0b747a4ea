// The screen stays awake through a wash, where the browser offers it; a hidden page loses its
// lock, so it is asked for again when the page is shown.
//
// Offers: washing(on) (a wash began or ended), releaseWakeLock().
'use strict';

(() => {
  const { carwash, covered } = window.carwashPage;

  let inWash = false, wakeLock = null;

  const keepAwake = () => {
    if (wakeLock || !navigator.wakeLock || document.hidden) return;
    wakeLock = navigator.wakeLock.request('screen');
    wakeLock.then((lock) => {
      carwash.awake = true;
      lock.addEventListener('release', () => { wakeLock = null; carwash.awake = false; });
      if (!inWash) lock.release();
    }, () => { wakeLock = null; });
  };

  const releaseWakeLock = () => {
    if (!wakeLock) return;
    const held = wakeLock;
    wakeLock = null;
    held.then((lock) => { lock.release(); }, () => {});
  };

  const washing = (on) => {
    inWash = on;
    if (inWash) keepAwake();
    else releaseWakeLock();
  };

  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && inWash && !covered()) keepAwake();
  });

  Object.assign(window.carwashPage, { washing, releaseWakeLock });
})();
