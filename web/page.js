// The page around the game. It fetches the asset pack into the game's file system: first what
// launch and the loading screen need, then, while the loading screen runs, the rest. It loads
// carwash.js, runs the game's frames at the browser's refreshes, answers the host's calls that
// show something (web/gate.js), keeps the phone's habits (the back button, full screen and
// landscape, the screen awake through a wash, a hint to turn an upright tablet) and, once the
// pack is in, lets the service worker keep every file of the build for playing offline.
// It keeps window.carwash, which the game fills in (frame, ready, done, stats, trace).
"use strict";

(function () {
  var params = new URLSearchParams(location.search);
  var carwash = { frame: 0, ready: false, done: false, loaded: false };
  if (params.has("trace") && ["0", "false"].indexOf(params.get("trace")) < 0) carwash.trace = [];
  window.carwash = carwash;

  // How many asset files are fetched at once, and how long one may go without a byte before
  // it is given up as never arriving.
  var PARALLEL_FETCHES = 8;
  var STALL_MS = 20000;

  function warn(text) {
    console.warn("carwash: " + text);
  }

  // ---- the asset pack ------------------------------------------------------------------------

  // A name of the pack: a plain file name, nothing that reaches out of the pack's folder.
  function isPackName(name) {
    return typeof name === "string" && name !== "" && name !== "." && name !== ".." &&
           name.indexOf("/") < 0 && name.indexOf("\\") < 0;
  }

  // The pack's files as the build listed them (assets/pack.json, tools/web/pack-order.js):
  // `launch`, what launch and the loading screen open, each with the first frame that opens it,
  // `music`, which the game starts when it has come, and `rest`, which nothing opens before
  // `waitFrame`. The game starts once the files of frame
  // 0 have arrived or failed, and steps to no frame before the files it opens have; from
  // `waitFrame` on it waits for the whole pack. A file that failed is missing, as a file the
  // served folder lacks: the game says so when it asks for it. `stepsTo` is the last frame the
  // game may step to now (the game's main reads it).
  var pack = {
    waitFrame: -1,
    stepsTo: -1,
    settled: false,
    states: new Map(),      // name -> "pending", "here" or "failed"
    early: new Map(),       // files that came before the game's file system was there
    fileSystem: null,
    launch: [],             // [name, first frame], by frame
  };

  // Settled once launch (frame 0) may run.
  var firstFrameReady;
  var firstFrameSettled = new Promise(function (resolve) { firstFrameReady = resolve; });

  // A file has come or failed: how far the game may step now.
  function settle(name, state) {
    if (name) pack.states.set(name, state);
    pack.stepsTo = pack.waitFrame > 0 && !pack.settled ? pack.waitFrame - 1 : Infinity;
    for (var i = 0; i < pack.launch.length; ++i) {
      if (pack.states.get(pack.launch[i][0]) === "pending") {
        pack.stepsTo = pack.launch[i][1] - 1;
        break;
      }
    }
    if (pack.stepsTo >= 0) firstFrameReady();
  }

  function put(name, data) {
    if (pack.fileSystem) pack.fileSystem.writeFile("/assets/" + name, data);
    else pack.early.set(name, data);
    settle(name, "here");
  }

  function fetchFile(name) {
    var controller = typeof AbortController === "function" ? new AbortController() : null;
    var timer = 0;
    var stalled = function () {
      clearTimeout(timer);
      if (controller) timer = setTimeout(function () { controller.abort(); }, STALL_MS);
    };
    stalled();
    return fetch("assets/" + encodeURIComponent(name), { signal: controller ? controller.signal : undefined })
      .then(function (response) {
        if (!response.ok) throw new Error("status " + response.status);
        if (!response.body || !response.body.getReader) return response.arrayBuffer();
        // Read as it comes, so that a slow file that still moves is not given up.
        var reader = response.body.getReader(), chunks = [], length = 0;
        var more = function () {
          return reader.read().then(function (part) {
            if (part.done) {
              var whole = new Uint8Array(length), at = 0;
              chunks.forEach(function (c) { whole.set(c, at); at += c.length; });
              return whole;
            }
            stalled();
            chunks.push(part.value);
            length += part.value.length;
            return more();
          });
        };
        return more();
      })
      .then(function (data) { put(name, new Uint8Array(data)); }, function (e) {
        settle(name, "failed");
        var why = e && e.name === "AbortError" ? "nothing came for " + STALL_MS / 1000 + " s" : e.message;
        warn("the asset " + name + " did not arrive (" + why + "); the game plays without it");
      })
      .then(function () { clearTimeout(timer); });
  }

  function fetchAll(names) {
    var next = 0;
    var worker = function () {
      if (next >= names.length) return Promise.resolve();
      return fetchFile(names[next++]).then(worker);
    };
    var workers = [];
    for (var i = 0; i < Math.min(PARALLEL_FETCHES, names.length); ++i) workers.push(worker());
    return Promise.all(workers);
  }

  function readPackList() {
    return fetch("assets/pack.json", { cache: "no-cache" }).then(function (response) {
      if (!response.ok) throw new Error("status " + response.status);
      return response.json();
    }).then(function (list) {
      var launch = (Array.isArray(list.launch) ? list.launch : []).filter(function (entry) {
        return Array.isArray(entry) && isPackName(entry[0]) && Number.isInteger(entry[1]) && entry[1] >= 0;
      }).sort(function (a, b) { return a[1] - b[1]; });
      var music = (Array.isArray(list.music) ? list.music : []).filter(isPackName);
      var rest = (Array.isArray(list.rest) ? list.rest : []).filter(isPackName);
      pack.launch = launch;
      pack.waitFrame = Number.isInteger(list.waitFrame) && list.waitFrame > 0 ? list.waitFrame : -1;
      launch.forEach(function (entry) { pack.states.set(entry[0], "pending"); });
      music.concat(rest).forEach(function (name) { pack.states.set(name, "pending"); });
      settle("", "");
      var names = function (entries) { return entries.map(function (entry) { return entry[0]; }); };
      return {
        first: names(launch.filter(function (entry) { return entry[1] === 0; })),
        // The rest of the loading screen's, then its music, which the game starts when it
        // has come: nobody hears a page before the first touch.
        later: names(launch.filter(function (entry) { return entry[1] > 0; })).concat(music),
        rest: rest,
      };
    }).catch(function (e) {
      warn("the asset list could not be fetched (" + e.message + "); the game plays without pictures or sounds");
      pack.stepsTo = Infinity;
      firstFrameReady();
      return { first: [], later: [], rest: [] };
    });
  }

  // The first frame's files first, alone beside the game's code; once both are in, the rest of
  // the loading screen's and its music; then the rest. Each waits for the one before, so that
  // they do not share the line.
  var codeArrived;
  var codeReady = new Promise(function (resolve) { codeArrived = resolve; });
  var listed = readPackList();
  var packSettled = listed.then(function (list) {
    return Promise.all([fetchAll(list.first), codeReady]).then(function () {
      return fetchAll(list.later);
    }).then(function () {
      return fetchAll(list.rest);
    });
  }).then(function () {
    pack.settled = true;
    pack.stepsTo = Infinity;
    carwash.loaded = true;
    carwash.loadedMs = performance.now();
    keepForOffline();
  });

  // ---- the script option ---------------------------------------------------------------------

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

  // A script is text: a file that is not (a picture, the game's code) is said and left out,
  // and the game plays from launch without it.
  function fetchScript(address) {
    if (!address) return Promise.resolve(undefined);
    return fetch(address, { cache: "no-store" }).then(function (response) {
      if (!response.ok) throw new Error("status " + response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      try {
        return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
      } catch (e) {
        warn("the script " + address + " is no script: it is not text; ignored");
        return undefined;
      }
    }, function (e) {
      warn("the script " + address + " could not be fetched (" + e.message + "); ignored");
      return undefined;
    });
  }

  // ---- offline -------------------------------------------------------------------------------

  // The service worker keeps every file of this build once the page has them all, so that the
  // second visit needs no network; it reads them from the browser's cache, not the network.
  function keepForOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").then(function (registration) {
      // A worker that goes before it was ever active could not keep its whole build.
      var watch = function (worker) {
        if (!worker) return;
        worker.addEventListener("statechange", function () {
          if (worker.state === "redundant" && registration.active !== worker)
            warn("a build of the game was not kept for playing offline (a file of it could not be had, or a newer build came meanwhile)");
        });
      };
      watch(registration.installing);
      registration.addEventListener("updatefound", function () { watch(registration.installing); });
    }, function (e) {
      warn("the game cannot be kept for playing offline (" + e.message + ")");
    });
  }

  // ---- a build that cannot start -------------------------------------------------------------

  // A build whose code does not compile, or that never draws, must not hold the game for good:
  // the service worker would go on serving it, online and off, and a fixed build would wait
  // behind it until the tab closed. Once a visit the page makes way for another build: the one
  // kept waiting beside this, else the server's own. With neither it says so and stops; it
  // never reloads twice, whatever the next build does.
  var FIRST_FRAME_MS = 15000;
  var TRIED_KEY = "carwash-start-tried";
  // What the page says when no build of the game starts here: names of its words (web/words.js).
  var CANNOT_START_WORDS = { offline: "cannotStartOffline", failed: "cannotStartLater" };
  var startFailure = "";    // why this page's build did not start, once it is known
  var firstFrameTimer = 0;

  // The code and frame 0's files are in: the first frame is due. Only time the page is shown
  // counts, for a hidden tab draws nothing.
  function awaitFirstFrame() {
    var arm = function () {
      clearTimeout(firstFrameTimer);
      firstFrameTimer = 0;
      if (carwash.ready || startFailure) {
        document.removeEventListener("visibilitychange", arm);
      } else if (!document.hidden) {
        firstFrameTimer = setTimeout(function () {
          startFailed("no first frame " + FIRST_FRAME_MS / 1000 + " s after its code and first pictures came");
        }, FIRST_FRAME_MS);
      }
    };
    document.addEventListener("visibilitychange", arm);
    arm();
  }

  function firstFrameCame() {
    clearTimeout(firstFrameTimer);
    // The game's first frame takes the first picture's place in the same refresh: no jump.
    // It is removed only a while later: a browser drops a picture taken away before it heard
    // of its paint from what the page showed when (its largest contentful paint).
    var picture = document.getElementById("first-picture");
    if (picture) {
      picture.style.visibility = "hidden";
      setTimeout(function () { picture.remove(); }, 3000);
    }
    var line = document.getElementById("cannot-start");
    if (line) line.remove();
  }

  function startFailed(why) {
    if (carwash.ready || startFailure) return;
    startFailure = why;
    warn("this build of the game did not start (" + why + ")");
    makeWayForAnotherBuild();
  }

  function triedThisVisit() {
    try {
      return sessionStorage.getItem(TRIED_KEY) !== null;
    } catch (e) {
      return true;
    }
  }

  // Without the mark a reload could come back here for ever: no mark, no reload.
  function markTried() {
    try {
      sessionStorage.setItem(TRIED_KEY, "1");
      return sessionStorage.getItem(TRIED_KEY) === "1";
    } catch (e) {
      return false;
    }
  }

  function workerRegistration() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return Promise.resolve(null);
    return navigator.serviceWorker.getRegistration().catch(function () { return null; });
  }

  // Whether the server answers at all: sw.js is no file of the build's list, so the worker
  // leaves its fetch to the network.
  function serverAnswers() {
    return fetch("sw.js", { cache: "no-store" }).then(function () { return true; }, function () { return false; });
  }

  function makeWayForAnotherBuild() {
    if (triedThisVisit()) {
      serverAnswers().then(function (online) {
        cannotStart(online ? "failed" : "offline", "another build was tried already in this visit");
      });
      return;
    }
    workerRegistration().then(function (registration) {
      if (registration && registration.waiting) letTheWaitingBuildIn(registration);
      else fetchAfreshIfOnline(registration, "no other build is kept");
    });
  }

  function fetchAfreshIfOnline(registration, why) {
    serverAnswers().then(function (online) {
      if (online) fetchAfresh(registration);
      else cannotStart("offline", why + " and the server cannot be reached");
    });
  }

  // The newer build the worker keeps beside this one takes over now, not once every window
  // of this one has closed. The browser lets it in only once the old build's worker is idle,
  // and any fetch of this page wakes that worker again and puts the newer build back to
  // waiting for a while: the page asks once its own fetches and the browser's (its icon)
  // are over. It may be in place already: the browser lets it in as soon as no window holds
  // the old build, as when a tab goes from one page to the next.
  var QUIET_MS = 500;
  var TAKE_OVER_MS = 10000;
  function letTheWaitingBuildIn(registration) {
    if (!markTried()) return cannotStart("failed", "the page cannot keep a mark for this visit");
    warn("the newer build kept for playing offline takes over");
    var next = registration.waiting;
    var settled = false;
    var settle = function (then) {
      if (settled) return;
      settled = true;
      then();
    };
    var watch = function () {
      if (next.state === "activated") settle(function () { location.reload(); });
      else if (next.state === "redundant") settle(function () { fetchAfreshIfOnline(registration, "the newer build went"); });
    };
    next.addEventListener("statechange", watch);
    navigator.serviceWorker.addEventListener("controllerchange", function () {
      settle(function () { location.reload(); });
    });
    watch();
    var loaded = new Promise(function (resolve) {
      if (document.readyState === "complete") resolve();
      else window.addEventListener("load", resolve);
    });
    var firstFiles = Promise.race([firstFrameSettled, new Promise(function (resolve) { setTimeout(resolve, STALL_MS); })]);
    Promise.all([loaded, firstFiles]).then(function () {
      setTimeout(function () {
        next.postMessage("carwash-take-over");
        // Online the server has a build at once; offline the newer build comes in when the
        // browser lets the old worker go, which it does after a while of quiet.
        setTimeout(function () {
          if (settled) return;
          serverAnswers().then(function (online) {
            if (online) settle(function () {
              warn("the newer build did not take over in " + TAKE_OVER_MS / 1000 + " s");
              fetchAfresh(registration);
            });
          });
        }, TAKE_OVER_MS);
      }, QUIET_MS);
    });
  }

  // The worker of this build lets go, so that the page comes from the server as it is now.
  function fetchAfresh(registration) {
    if (!triedThisVisit() && !markTried()) return cannotStart("failed", "the page cannot keep a mark for this visit");
    warn("fetching the game afresh from its server");
    var letGo = registration ? registration.unregister().catch(function () {}) : Promise.resolve();
    letGo.then(function () { location.reload(); });
  }

  function cannotStart(words, why) {
    var text = window.carwashWords ? window.carwashWords.get(CANNOT_START_WORDS[words]) : "";
    warn("the game cannot start here (" + why + "): " + text);
    var line = document.getElementById("cannot-start");
    if (!line) {
      line = document.createElement("div");
      line.id = "cannot-start";
      line.className = "overlay";
      line.setAttribute("role", "status");
      line.appendChild(document.createElement("p"));
      document.body.appendChild(line);
    }
    window.carwashWords.say(line.firstChild, CANNOT_START_WORDS[words]);
  }

  // ---- what is shown over the game -----------------------------------------------------------

  var game = 0;          // the page the game's main made, for its exports; 0 before
  var covers = new Set(); // why the game is covered: "gate", "goodbye", "portrait"

  function cover(why, on) {
    var was = covers.size > 0;
    if (on) covers.add(why);
    else covers.delete(why);
    if (game && (covers.size > 0) !== was) window.Module._carwash_page_cover(game, covers.size > 0 ? 1 : 0);
  }

  // An address of the build's settings, opened in a tab of its own.
  function openAddress(address) {
    var url;
    try {
      url = new URL(address);
    } catch (e) {
      url = null;
    }
    if (!url || (url.protocol !== "https:" && url.protocol !== "http:")) {
      warn("the build's address \"" + address + "\" is not a web address; nothing opened");
      return;
    }
    window.open(url.href, "_blank", "noopener");
  }

  function share(address) {
    if (navigator.share) {
      navigator.share({ title: document.title, url: address }).catch(function () { /* the grown-up chose not to */ });
    } else {
      openAddress(address);
    }
  }

  // What the leaving calls ask of the grown-up (web/page_host.cpp: OpenLink, Share), as the
  // names of the page's words (web/words.js).
  var QUESTIONS = {
    rateUs: "askRate",
    moreGames: "askMoreGames",
    shareApp: "askShare",
    game1_link: "askOtherGame",
    game2_link: "askOtherGame",
    game3_link: "askOtherGame",
    game4_link: "askOtherGame",
  };
  var OPEN_LINK = 1, SHARE = 2, CAR_READY = 3;

  function behindTheGate(question, onPass) {
    if (!window.carwashGate.ask({
      question: question,
      onPass: function () { cover("gate", false); onPass(); },
      onStay: function () { cover("gate", false); },
    })) return;
    cover("gate", true);
  }

  function sayGoodbye() {
    cover("goodbye", true);
    releaseWakeLock();
    window.carwashGate.goodbye(function () { location.reload(); });
  }

  // The host's calls that show something, as the game's main passes them on.
  var host = {
    outward: function (method, answer, address) {
      if (answer === CAR_READY) {
        window.carwashGate.carReady();
        return;
      }
      var question = QUESTIONS[method] || "askElsewhere";
      behindTheGate(question, function () {
        if (answer === SHARE) share(address);
        else openAddress(address);
      });
    },
    exitDialog: function () {
      behindTheGate("askLeave", sayGoodbye);
    },
    sceneEntered: function (screenClass) {
      inWash = screenClass === "Dress_up";
      if (inWash) keepAwake();
      else releaseWakeLock();
    },
    storageKeepsNothing: function () {
      showStorageNotice();
    },
    assetMissing: function (name) {
      if (pack.states.get(name) === "pending")
        warn("the game asked for " + name + " before it arrived");
    },
  };

  // ---- the phone's habits --------------------------------------------------------------------

  // The phone's back button is a step back in the page's history: the page keeps a step of its
  // own on top, and each step back is the game's back key and puts it back, so the page is
  // never left. (Chromium skips steps a page added before anyone touched it, so one more goes
  // on at the first touch.)
  function keepTheBackButton() {
    history.pushState({ carwash: "back" }, "");
    window.addEventListener("popstate", function () {
      history.pushState({ carwash: "back" }, "");
      if (window.carwashGate.showing()) {
        window.carwashGate.stay();
      } else if (covers.size === 0) {
        window.Module._carwash_page_back(game);
      }
    });
  }

  // At the first touch (a browser grants full screen only then): the whole screen, and the
  // screen held on its side where the browser can hold it.
  function fullScreenAtFirstTouch() {
    var first = function () {
      window.removeEventListener("pointerup", first, true);
      history.pushState({ carwash: "back" }, "");
      var lock = function () {
        if (screen.orientation && screen.orientation.lock)
          screen.orientation.lock("landscape").catch(function () { /* not on this device */ });
      };
      var standalone = window.matchMedia && matchMedia("(display-mode: fullscreen), (display-mode: standalone)").matches;
      var root = document.documentElement;
      if (!standalone && !document.fullscreenElement && root.requestFullscreen) {
        root.requestFullscreen({ navigationUI: "hide" }).then(lock, function () { /* refused */ });
      } else {
        lock();
      }
    };
    window.addEventListener("pointerup", first, true);
  }

  // The page never scrolls, zooms, selects or opens a menu under a finger.
  function keepThePageStill() {
    ["contextmenu", "selectstart", "dragstart", "gesturestart", "dblclick"].forEach(function (type) {
      document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
    });
    document.addEventListener("touchmove", function (e) {
      if (!e.target.closest || !e.target.closest("input")) e.preventDefault();
    }, { passive: false });
  }

  // A tablet held upright shows the hint to turn it, and the game waits under it.
  function turnMeWhenUpright() {
    var hint = document.getElementById("turn-me");
    var upright = window.matchMedia("(orientation: portrait)");
    var apply = function () {
      hint.hidden = !upright.matches;
      cover("portrait", upright.matches);
    };
    if (upright.addEventListener) upright.addEventListener("change", apply);
    else upright.addListener(apply);
    apply();
  }

  // The screen stays awake through a wash, where the browser offers it; a hidden page loses
  // its lock, so it is asked for again when the page is shown.
  var inWash = false, wakeLock = null;
  function keepAwake() {
    if (wakeLock || !navigator.wakeLock || document.hidden) return;
    wakeLock = navigator.wakeLock.request("screen");
    wakeLock.then(function (lock) {
      carwash.awake = true;
      lock.addEventListener("release", function () { wakeLock = null; carwash.awake = false; });
      if (!inWash) lock.release();
    }, function () { wakeLock = null; });
  }
  function releaseWakeLock() {
    if (!wakeLock) return;
    var held = wakeLock;
    wakeLock = null;
    held.then(function (lock) { lock.release(); }, function () {});
  }
  document.addEventListener("visibilitychange", function () {
    if (!document.hidden && inWash && covers.size === 0) keepAwake();
  });

  // Shows a note over the game until the next touch or key, which goes on to the game.
  function showUntilTouched(note) {
    note.hidden = false;
    var gone = function () {
      note.hidden = true;
      ["pointerdown", "touchstart", "keydown"].forEach(function (type) {
        window.removeEventListener(type, gone, true);
      });
    };
    ["pointerdown", "touchstart", "keydown"].forEach(function (type) {
      window.addEventListener(type, gone, true);
    });
  }

  // A browser that keeps nothing (storage full, refused, switched off) is said once a visit,
  // where a grown-up sees it: the child plays on regardless.
  var storageNoticeShown = false;
  function showStorageNotice() {
    var notice = document.getElementById("storage-notice");
    if (!notice || storageNoticeShown) return;
    storageNoticeShown = true;
    showUntilTouched(notice);
  }

  // Browsers keep a page silent until its first touch; the hint goes at that touch.
  function showSoundHint() {
    var hint = document.getElementById("sound-hint");
    if (!hint || (navigator.userActivation && navigator.userActivation.hasBeenActive)) return;
    showUntilTouched(hint);
  }

  // ---- the game ------------------------------------------------------------------------------

  var canvas = document.getElementById("canvas");
  // A lost WebGL context is not to be handled by a reload behind the player's back.
  canvas.addEventListener("webglcontextlost", function (e) {
    warn("the browser took the drawing away (WebGL context lost)");
    e.preventDefault();
  }, false);
  keepThePageStill();

  // The frames from the game's main on: one refresh a frame of the browser's, at its time.
  function started(page) {
    game = page;
    Object.defineProperty(carwash, "stats", {
      enumerable: true,
      get: function () { return JSON.parse(window.Module.UTF8ToString(window.Module._carwash_page_stats(game))); },
    });
    keepTheBackButton();
    fullScreenAtFirstTouch();
    turnMeWhenUpright();
    var refresh = function (now) {
      window.Module._carwash_page_refresh(game, now);
      requestAnimationFrame(refresh);
    };
    requestAnimationFrame(refresh);
    // Heard after SDL's own listener (registered in main), so the game's input already holds
    // the tab's new state. A tab hidden while the game waited for the pack is told once the
    // pack is in.
    var visibility = function () { window.Module._carwash_page_visibility(game, document.hidden ? 1 : 0); };
    document.addEventListener("visibilitychange", visibility);
    packSettled.then(function () { if (document.hidden) visibility(); });
  }

  var scriptText = fetchScript(scriptAddress());
  window.Module = {
    canvas: canvas,
    // SDL_image and SDL_mixer decode, as on the desktop; the browser does not.
    noImageDecoding: true,
    noAudioDecoding: true,
    carwashPack: pack,
    carwashHost: host,
    carwashStarted: started,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // The game starts once the script, if any, and the first frame's files are there.
    preRun: [function () {
      var module = window.Module;
      codeArrived();
      module.FS.mkdir("/assets");
      pack.fileSystem = module.FS;
      pack.early.forEach(function (data, name) { module.FS.writeFile("/assets/" + name, data); });
      pack.early.clear();
      module.addRunDependency("carwash-launch");
      Promise.all([scriptText, firstFrameSettled]).then(function (both) {
        module.carwashScript = both[0];
        // Main runs within, and may throw: the wait is armed first.
        awaitFirstFrame();
        module.removeRunDependency("carwash-launch");
      });
    }],
    // The code failed to compile or instantiate, or stopped; only before the first frame is
    // that a build that cannot start.
    onAbort: function (what) { startFailed("its code stopped: " + what); },
    carwashOnReady: function () {
      firstFrameCame();
      showSoundHint();
    },
  };
  // The game's code runs once the first picture is on the screen, or soon regardless: its
  // start is one long task, which would otherwise hold back the picture's first paint even on
  // a fast network. Its files are fetched meanwhile (index.html preloads them).
  var FIRST_PICTURE_WAIT_MS = 1000;
  function firstPictureShown() {
    var picture = document.querySelector("#first-picture img");
    var painted;
    if (picture && window.PerformanceObserver && PerformanceObserver.supportedEntryTypes &&
        PerformanceObserver.supportedEntryTypes.indexOf("largest-contentful-paint") >= 0) {
      // The browser says when the picture reached the screen, not only when it was drawn.
      painted = new Promise(function (resolve) {
        new PerformanceObserver(function (list, observer) {
          observer.disconnect();
          resolve();
        }).observe({ type: "largest-contentful-paint", buffered: true });
      });
    } else {
      var decoded = picture && picture.decode ? picture.decode().catch(function () {}) : Promise.resolve();
      painted = decoded.then(function () {
        return new Promise(function (resolve) { requestAnimationFrame(function () { setTimeout(resolve, 0); }); });
      });
    }
    return Promise.race([painted, new Promise(function (resolve) { setTimeout(resolve, FIRST_PICTURE_WAIT_MS); })]);
  }
  var code = document.createElement("script");
  code.src = "carwash.js";
  code.onerror = function () { startFailed("carwash.js could not be loaded"); };
  // Its last statements name the runtime's run: a file cut short never gets there.
  code.onload = function () {
    if (typeof window.Module.run !== "function") startFailed("carwash.js did not run to its end");
  };
  firstPictureShown().then(function () { document.body.appendChild(code); });
})();
