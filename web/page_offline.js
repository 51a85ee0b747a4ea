// Offline: once the page has every file of the pack, the service worker (sw.js) keeps every
// file of this build, so that the second visit needs no network; it reads them from the
// browser's cache, not the network.
'use strict';

(() => {
  const { warn, packSettled } = window.carwashPage;

  const keepForOffline = () => {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').then((registration) => {
      // A worker that goes before it was ever active could not keep its whole build.
      const watch = (worker) => {
        if (!worker) return;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'redundant' && registration.active !== worker)
            warn('a build of the game was not kept for playing offline (a file of it could not be had, or a newer build came meanwhile)');
        });
      };
      watch(registration.installing);
      registration.addEventListener('updatefound', () => { watch(registration.installing); });
    }, (e) => {
      warn('the game cannot be kept for playing offline (' + e.message + ')');
    });
  };

  packSettled.then(keepForOffline);
})();
