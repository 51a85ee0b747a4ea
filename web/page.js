// The page around the game: before the game starts it fetches the asset pack into the game's
// file system and, with the `script` option, the script; then it loads carwash.js. It keeps
// window.carwash, which the game fills in (frame, ready, done, trace).
"use strict";

(function () {
  var params = new URLSearchParams(location.search);
  var carwash = { frame: 0, ready: false, done: false };
  if (params.has("trace") && ["0", "false"].indexOf(params.get("trace")) < 0) carwash.trace = [];
  window.carwash = carwash;

  // How many asset files are fetched at once.
  var PARALLEL_FETCHES = 12;

  function warn(text) {
    console.warn("carwash: " + text);
  }

  // The script's address must be on this page's own server: a link must not make the page
  // play someone else's input.
  function scriptAddress() {
    if (!params.has("script")) return null;
    var value = params.get("script");
    var url;
    try {
      url = new URL(value, location.href);
    } catch (e) {
      warn("script wants an address, not \"" + value + "\"; ignored");
      return null;
    }
    if (url.origin !== location.origin) {
      warn("script must come from this page's own server, not " + url.origin + "; ignored");
      return null;
    }
    return url.href;
  }

  function fetchScript(address) {
    if (!address) return Promise.resolve(undefined);
    return fetch(address, { cache: "no-store" }).then(function (response) {
      if (!response.ok) throw new Error("status " + response.status);
      return response.text();
    }).catch(function (e) {
      warn("the script " + address + " could not be fetched (" + e.message + "); ignored");
      return undefined;
    });
  }

  // Every name of the pack, fetched into /assets; a file that is not there is said once here,
  // and the game reports it as missing when it asks for it.
  function fetchAssets(module) {
    var FS = module.FS;
    FS.mkdir("/assets");
    return fetch("assets/names.txt", { cache: "no-cache" }).then(function (response) {
      if (!response.ok) throw new Error("status " + response.status);
      return response.text();
    }).then(function (text) {
      var names = text.split("\n").map(function (l) { return l.trim(); }).filter(function (l) {
        return l && l[0] !== "#" && l.indexOf("/") < 0 && l !== "." && l !== "..";
      });
      var next = 0;
      function worker() {
        if (next >= names.length) return Promise.resolve();
        var name = names[next++];
        return fetch("assets/" + encodeURIComponent(name)).then(function (response) {
          if (!response.ok) throw new Error("status " + response.status);
          return response.arrayBuffer();
        }).then(function (data) {
          FS.writeFile("/assets/" + name, new Uint8Array(data));
        }, function (e) {
          warn("the asset " + name + " is missing from the served folder (" + e.message + ")");
        }).then(worker);
      }
      var workers = [];
      for (var i = 0; i < PARALLEL_FETCHES; ++i) workers.push(worker());
      return Promise.all(workers);
    }).catch(function (e) {
      warn("the asset list could not be fetched (" + e.message + "); the game plays without pictures or sounds");
    });
  }

  // Browsers keep a page silent until its first touch; the hint goes at that touch.
  function showSoundHint() {
    var hint = document.getElementById("sound-hint");
    if (!hint || (navigator.userActivation && navigator.userActivation.hasBeenActive)) return;
    hint.hidden = false;
    var gone = function () {
      hint.hidden = true;
      ["pointerdown", "touchstart", "keydown"].forEach(function (type) {
        window.removeEventListener(type, gone, true);
      });
    };
    ["pointerdown", "touchstart", "keydown"].forEach(function (type) {
      window.addEventListener(type, gone, true);
    });
  }

  var canvas = document.getElementById("canvas");
  // A lost WebGL context is not to be handled by a reload behind the player's back.
  canvas.addEventListener("webglcontextlost", function (e) {
    warn("the browser took the drawing away (WebGL context lost)");
    e.preventDefault();
  }, false);

  fetchScript(scriptAddress()).then(function (scriptText) {
    window.Module = {
      canvas: canvas,
      // SDL_image and SDL_mixer decode, as on the desktop; the browser does not.
      noImageDecoding: true,
      noAudioDecoding: true,
      carwashScript: scriptText,
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      preRun: [function () {
        var module = window.Module;
        module.addRunDependency("carwash-assets");
        fetchAssets(module).then(function () { module.removeRunDependency("carwash-assets"); });
      }],
      carwashOnReady: showSoundHint,
    };
    var game = document.createElement("script");
    game.src = "carwash.js";
    game.onerror = function () { warn("carwash.js could not be loaded"); };
    document.body.appendChild(game);
  });
})();
