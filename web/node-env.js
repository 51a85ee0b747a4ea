// The desktop program built for Node reads the real environment, as the desktop program does:
// its language (LC_ALL, LC_MESSAGES, LANG), its data folder (XDG_DATA_HOME, HOME) and
// CARWASH_LOG. Emscripten would otherwise hand it a made-up one, whose home folder is
// /home/web_user on the real disk. (A pre-js: it runs inside the program's own script, so it is
// strict in a function of its own.)
(() => {
  'use strict';

  if (typeof process === 'object' && process.env) {
    Module.preRun = [].concat(Module.preRun || [], () => {
      for (const name in ENV) delete ENV[name];
      for (const key in process.env) ENV[key] = process.env[key];
    });
  }
})();
