// The asset pack's bundles, as tools/web/pack-order.js writes them and the page reads them
// (web/page_pack.js): one file for the build's tool, the page and the page's tests, so that
// they never disagree. The page's script takes it as one of its parts; Node's programs require
// it.
//
// Offers: packFormat (BUNDLE_MAGIC, AHEAD_BYTES).
'use strict';

(() => {
  const packFormat = Object.freeze({
    // A bundle's first line; a run of entries "NAME SIZE\n" and SIZE bytes follows it.
    BUNDLE_MAGIC: 'carwash-bundle 1\n',
    // About what comes on a slow phone network while a request waits for its answer (a round
    // trip of 562.5 ms at 180,000 bytes a second): the page asks for the next bundle once this
    // much of the one coming, or of the game's code, is left on the wire, so that the line
    // never idles between the two.
    AHEAD_BYTES: 100 * 1024,
  });
  if (typeof module === 'object' && module.exports) module.exports = packFormat;
  else window.carwashPage.packFormat = packFormat;
})();
