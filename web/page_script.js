// The `script` option: the address of a script the game plays from launch, fetched as the page
// starts so that it is there when the game is.
//
// Offers: scriptText, a promise of the script's text (undefined without one, or when it cannot
// be had: the game then plays from launch without it).
'use strict';

(() => {
  const { params, warn } = window.carwashPage;

  // The script's address must be on this page's own server: a link must not make the page
  // play someone else's input.
  const scriptAddress = () => {
    if (!params.has('script')) return null;
    const value = params.get('script');
    let url;
    try {
      url = new URL(value, location.href);
    } catch (e) {
      warn(`script wants an address, not "${value}"; ignored`);
      return null;
    }
    if (url.origin !== location.origin) {
      warn(`script must come from this page's own server, not ${url.origin}; ignored`);
      return null;
    }
    return url.href;
  };

  // A script is text: a file that is not (a picture, the game's code) is said and left out,
  // and the game plays from launch without it.
  const fetchScript = (address) => {
    if (!address) return Promise.resolve(undefined);
    return fetch(address, { cache: 'no-store' }).then((response) => {
      if (!response.ok) throw new Error('status ' + response.status);
      return response.arrayBuffer();
    }).then((bytes) => {
      try {
        return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      } catch (e) {
        warn('the script ' + address + ' is no script: it is not text; ignored');
        return undefined;
      }
    }, (e) => {
      warn('the script ' + address + ' could not be fetched (' + e.message + '); ignored');
      return undefined;
    });
  };

  window.carwashPage.scriptText = fetchScript(scriptAddress());
})();
