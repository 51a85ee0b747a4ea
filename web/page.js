// The page around the game. It fetches the asset pack into the game's file system in a few
// bundles in first-use order, each file handed on as soon as its bytes have come, and holds a
// frame only for the files of the scenes that frame could build. It loads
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

  // How long a bundle may go without a byte before it is given up as never arriving, and how
  // near its end the next one is asked for, so that the line is never idle while the next
  // request's answer is on its way (a slow phone network's round trip is about this much).
  var STALL_MS = 20000;
  var AHEAD_BYTES = 128 * 1024;
  // The most bytes a file of a bundle may say it has: more is a broken bundle.
  var LARGEST_FILE = 64 * 1024 * 1024;
  var BUNDLE_MAGIC = "carwash-bundle 1\n";
  // How long the game waits for its files before the page says it is still loading.
  var LOADING_SIGN_MS = 1000;

  function warn(text) {
    console.warn("carwash: " + text);
  }

  // ---- the asset pack ------------------------------------------------------------------------

  // A name of the pack: a plain file name, nothing that reaches out of the pack's folder.
  function isPackName(name) {
    return typeof name === "string" && name !== "" && name !== "." && name !== ".." &&
           name.indexOf("/") < 0 && name.indexOf("\\") < 0;
  }

  // The pack as the build listed it (assets/bundles.json, tools/web/pack-order.js): `launch`,
  // what launch and the loading screen open, each with the first frame that opens it; `scenes`,
  // each scene's files (by car where `byCar` says so); `next`, the scenes each scene can
  // build; `music`, which the game starts when it has come; and `bundles`, the files the pack
  // comes in, in first-use order. The game starts once the files of frame 0 have arrived or
  // failed, and steps to no frame before the files it opens have; the frame of the first
  // scene's change (`waitFrame`) and every frame after wait for the files of each scene that
  // frame could build. A file that failed is missing, as a file the served folder lacks: the
  // game says so when it asks for it.
  var pack = {
    waitFrame: -1,
    firstScene: "",
    states: new Map(),      // name -> "pending", "decoding" (come, its picture not yet decoded), "here" or "failed"
    early: new Map(),       // files that came before the game's file system was there
    fileSystem: null,
    launch: [],             // [name, first frame], by frame
    scenes: new Map(),      // scene (CLASS or "CLASS CAR") -> its files
    next: {},               // CLASS -> the classes it can build
    byCar: [],
    music: [],              // what the game plays as music
    complete: new Set(),    // scenes whose files have all come or failed
    wanted: [],             // the scenes the game waits for, as last asked
    heldSince: 0,           // when the game began to wait for its files, 0 while it does not
    // The last frame the game may step to now, with `running` the scene it is in, `incoming`
    // the one coming in during a change ("" otherwise) and `car` the car being played.
    lastFrame: function () { return Infinity; },
    letsStep: letsStep,
  };

  // Settled once launch (frame 0) may run.
  var firstFrameReady;
  var firstFrameSettled = new Promise(function (resolve) { firstFrameReady = resolve; });

  // Not yet of use to the game: on its way, or come and its picture still being decoded.
  function pending(name) {
    var state = pack.states.get(name);
    return state === "pending" || state === "decoding";
  }

  function onItsWay(name) {
    return pack.states.get(name) === "pending";
  }

  function sceneKey(screenClass, car) {
    return pack.byCar.indexOf(screenClass) >= 0 ? screenClass + " " + car : screenClass;
  }

  function sceneComplete(key) {
    if (pack.complete.has(key)) return true;
    var names = pack.scenes.get(key) || [];
    for (var i = 0; i < names.length; ++i) if (pending(names[i])) return false;
    pack.complete.add(key);
    return true;
  }

  // The scenes the next frame could build: those the running one can build and, during a
  // change, the incoming one; with the running one itself, which opens files while it runs.
  function scenesOfTheNextFrame(running, incoming, car) {
    var classes = [running].concat(pack.next[running] || []);
    if (incoming) classes.push(incoming);
    return classes.map(function (c) { return sceneKey(c, car); });
  }

  function lastFrame(running, incoming, car) {
    var last = Infinity;
    for (var i = 0; i < pack.launch.length; ++i) {
      if (pending(pack.launch[i][0])) {
        last = pack.launch[i][1] - 1;
        break;
      }
    }
    var keys = scenesOfTheNextFrame(running, incoming, car);
    var waiting = keys.filter(function (key) { return !sceneComplete(key); });
    if (waiting.length > 0) {
      // Only time drives the first scene, up to its change of scene (tools/web/pack-order.js
      // checks that): until then it waits only for its own files.
      var firstSceneAlone = running === pack.firstScene && !incoming && pack.waitFrame > 0;
      last = Math.min(last, firstSceneAlone ? pack.waitFrame - 1 : -1);
    }
    pack.wanted = waiting;
    return last;
  }

  // Whether the game may step to `frame` now (its main asks before each frame); a game held
  // is noted for the loading sign.
  function letsStep(frame, running, incoming, car) {
    wantAhead(running, incoming, car);
    var may = frame <= pack.lastFrame(running, incoming, car);
    if (may) pack.heldSince = 0;
    else if (!pack.heldSince) pack.heldSince = performance.now();
    return may;
  }

  // A file has come or failed.
  function settle(name, state) {
    if (!pending(name)) return;
    pack.states.set(name, state);
    if (pack.launch.every(function (entry) { return entry[1] > 0 || !pending(entry[0]); })) firstFrameReady();
  }

  // Every file of the pack goes through here as soon as its bytes have come. A picture counts
  // as come once it is decoded too (web/decoded_pictures.js), or left to the game to decode:
  // a screen that shows it then only copies its pixels.
  function fileArrived(name, bytes) {
    if (pack.fileSystem) pack.fileSystem.writeFile("/assets/" + name, bytes);
    else pack.early.set(name, bytes);
    var pictures = window.carwashPictures;
    if (!pictures) return settle(name, "here");
    pack.states.set(name, "decoding");
    pictures.arrived(name, bytes);
    pictures.settled(name).then(function () { settle(name, "here"); });
  }

  // Reads a bundle as it comes, handing on each file once its bytes are in: a run of entries
  // "NAME SIZE\n" and SIZE bytes after the first line BUNDLE_MAGIC. A file it names that the
  // page is not waiting for is passed over; one broken entry ends the bundle.
  function BundleReader() {
    this.head = new Uint8Array(0);    // bytes of the magic or an entry's line, so far
    this.magic = false;
    this.name = "";
    this.body = null;                 // the entry's bytes, while they come
    this.got = 0;
  }
  BundleReader.prototype.push = function (chunk) {
    var at = 0;
    while (at < chunk.length) {
      if (this.body) {
        var n = Math.min(this.body.length - this.got, chunk.length - at);
        this.body.set(chunk.subarray(at, at + n), this.got);
        this.got += n;
        at += n;
        if (this.got === this.body.length) this.whole();
        continue;
      }
      var end = this.magic ? chunk.indexOf(10, at) + 1 : at + BUNDLE_MAGIC.length - this.head.length;
      var take = chunk.subarray(at, end > at ? Math.min(end, chunk.length) : chunk.length);
      var head = new Uint8Array(this.head.length + take.length);
      head.set(this.head);
      head.set(take, this.head.length);
      this.head = head;
      at += take.length;
      if (!this.magic) {
        if (head.length < BUNDLE_MAGIC.length) continue;
        if (String.fromCharCode.apply(null, head) !== BUNDLE_MAGIC) throw new Error("it is no bundle of the pack");
        this.magic = true;
        this.head = new Uint8Array(0);
        continue;
      }
      if (head.length > 300) throw new Error("an entry's line is too long");
      if (head[head.length - 1] !== 10) continue;
      var line = /^([^ ]+) ([0-9]{1,10})\n$/.exec(String.fromCharCode.apply(null, head));
      this.head = new Uint8Array(0);
      if (!line || !isPackName(line[1]) || Number(line[2]) > LARGEST_FILE) throw new Error("an entry is broken");
      this.name = line[1];
      this.body = new Uint8Array(Number(line[2]));
      this.got = 0;
      if (this.body.length === 0) this.whole();
    }
  };
  BundleReader.prototype.whole = function () {
    var body = this.body;
    this.body = null;
    if (onItsWay(this.name)) fileArrived(this.name, body);
  };
  BundleReader.prototype.end = function () {
    if (this.body || this.head.length > 0 || !this.magic) throw new Error("it ends in the middle of an entry");
  };

  // A few names, and how many more: a whole bundle's would fill the console.
  var NAMES_SAID = 5;
  function namesInShort(names) {
    var said = names.slice(0, NAMES_SAID).join(", ");
    return names.length > NAMES_SAID ? said + " and " + (names.length - NAMES_SAID) + " more" : said;
  }

  // One bundle, read as it comes; `near` is called once its end is near (or it is over).
  function fetchBundle(bundle, near) {
    var controller = typeof AbortController === "function" ? new AbortController() : null;
    var timer = 0, got = 0, nearCalled = false;
    var nearItsEnd = function () {
      if (nearCalled) return;
      nearCalled = true;
      near();
    };
    var stalled = function () {
      clearTimeout(timer);
      if (controller) timer = setTimeout(function () { controller.abort(); }, STALL_MS);
    };
    var reader = new BundleReader();
    stalled();
    return fetch("assets/" + encodeURIComponent(bundle.file), { signal: controller ? controller.signal : undefined })
      .then(function (response) {
        if (!response.ok) throw new Error("status " + response.status);
        if (!response.body || !response.body.getReader) {
          return response.arrayBuffer().then(function (data) {
            reader.push(new Uint8Array(data));
            reader.end();
          });
        }
        var stream = response.body.getReader();
        var more = function () {
          return stream.read().then(function (part) {
            if (part.done) {
              reader.end();
              return;
            }
            stalled();
            got += part.value.length;
            reader.push(part.value);
            if (bundle.bytes - got < AHEAD_BYTES) nearItsEnd();
            return more();
          });
        };
        return more();
      })
      .then(function () { return ""; }, function (e) {
        if (controller) controller.abort();
        return e && e.name === "AbortError" ? "nothing came for " + STALL_MS / 1000 + " s" : e.message;
      })
      .then(function (why) {
        clearTimeout(timer);
        // A file the bundle did not bring is missing.
        var lost = bundle.names.filter(onItsWay);
        lost.forEach(function (name) { settle(name, "failed"); });
        if (lost.length > 0)
          warn("the asset" + (lost.length > 1 ? "s " : " ") + namesInShort(lost) + " did not arrive (" + bundle.file +
               (why ? ": " + why : " lacks " + (lost.length > 1 ? "them" : "it")) + "); the game plays without " +
               (lost.length > 1 ? "them" : "it"));
        nearItsEnd();
      });
  }

  // The bundles one after another, the next asked for as the one before nears its end; a
  // bundle holding a file the game waits for goes first. Resolves once all are in or failed.
  function fetchBundles(bundles) {
    var left = bundles.slice();
    var running = 0;
    return new Promise(function (resolve) {
      var nextBundle = function () {
        var wanted = new Set();
        pack.wanted.forEach(function (key) { (pack.scenes.get(key) || []).forEach(function (n) { if (pending(n)) wanted.add(n); }); });
        for (var i = 0; i < left.length; ++i)
          if (left[i].names.some(function (n) { return wanted.has(n); })) return left.splice(i, 1)[0];
        return left.shift();
      };
      var start = function () {
        if (left.length === 0) {
          if (running === 0) resolve();
          return;
        }
        var bundle = nextBundle();
        running += 1;
        var started = false;
        fetchBundle(bundle, function () {
          if (!started) {
            started = true;
            start();
          }
        }).then(function () {
          running -= 1;
          if (left.length === 0 && running === 0) resolve();
        });
      };
      start();
    });
  }

  function readPackList() {
    return fetch("assets/bundles.json", { cache: "no-cache" }).then(function (response) {
      if (!response.ok) throw new Error("status " + response.status);
      return response.json();
    }).then(function (list) {
      var array = function (value) { return Array.isArray(value) ? value : []; };
      var names = function (value) { return array(value).filter(isPackName); };
      var launch = array(list.launch).filter(function (entry) {
        return Array.isArray(entry) && isPackName(entry[0]) && Number.isInteger(entry[1]) && entry[1] >= 0;
      }).sort(function (a, b) { return a[1] - b[1]; });
      var bundles = array(list.bundles).filter(function (b) {
        return b && isPackName(b.file) && Array.isArray(b.names);
      }).map(function (b) {
        return { file: b.file, names: names(b.names), bytes: Number.isFinite(b.bytes) ? b.bytes : Infinity };
      });
      bundles.forEach(function (b) { b.names.forEach(function (name) { pack.states.set(name, "pending"); }); });
      // What no bundle brings is never waited for.
      pack.launch = launch.filter(function (entry) { return pending(entry[0]); });
      pack.waitFrame = Number.isInteger(list.waitFrame) && list.waitFrame > 0 ? list.waitFrame : -1;
      pack.firstScene = typeof list.firstScene === "string" ? list.firstScene : "";
      pack.byCar = names(list.byCar);
      pack.music = names(list.music);
      var scenes = list.scenes && typeof list.scenes === "object" ? list.scenes : {};
      Object.keys(scenes).forEach(function (key) { pack.scenes.set(key, names(scenes[key]).filter(pending)); });
      var next = list.next && typeof list.next === "object" ? list.next : {};
      Object.keys(next).forEach(function (key) { pack.next[key] = names(next[key]); });
      pack.lastFrame = lastFrame;
      // What the first scenes show is decoded as it comes, and nothing else yet.
      wantAhead(pack.firstScene, "", 0);
      if (pack.launch.every(function (entry) { return entry[1] > 0; })) firstFrameReady();
      var nearEnd = list.code && list.code.nearEnd;
      if (nearEnd && Number.isFinite(nearEnd.plain) && Number.isFinite(nearEnd.compressed)) codeNearEnd(nearEnd);
      return bundles;
    }).catch(function (e) {
      warn("the asset list could not be fetched (" + e.message + "); the game plays without pictures or sounds");
      firstFrameReady();
      return [];
    });
  }

  // The first bundle (the first frame's files) alone beside the game's code; once both are
  // in, or the code nearly, the rest in first-use order.
  var codeArrived, codeNearlyIn;
  var codeReady = new Promise(function (resolve) { codeArrived = resolve; });
  var codeNearlyReady = new Promise(function (resolve) { codeNearlyIn = resolve; });
  var packSettled = readPackList().then(function (bundles) {
    if (bundles.length === 0) return;
    var code = Promise.race([codeReady, codeNearlyReady]);
    return Promise.all([fetchBundle(bundles[0], function () {}), code]).then(function () {
      return fetchBundles(bundles.slice(1));
    });
  }).then(function () {
    carwash.loaded = true;
    carwash.loadedMs = performance.now();
    keepForOffline();
  });

  // The pictures of the scenes the next frames could build are decoded ahead, and taken over
  // by the game between frames; those out of reach are let go of (web/decoded_pictures.js).
  var wantedFor = "";
  function wantAhead(running, incoming, car) {
    var pictures = window.carwashPictures;
    var key = running + "|" + incoming + "|" + car;
    if (!pictures || key === wantedFor || pack.scenes.size === 0) return;
    wantedFor = key;
    var names = [];
    scenesOfTheNextFrame(running, incoming, car).forEach(function (scene) {
      (pack.scenes.get(scene) || []).forEach(function (name) {
        if (names.indexOf(name) < 0) names.push(name);
      });
    });
    pictures.want(names, function (name) {
      if (pack.states.get(name) !== "here" || !pack.fileSystem) return null;
      try {
        return pack.fileSystem.readFile("/assets/" + name);
      } catch (e) {
        return null;
      }
    }, pack.music);
  }

  // The game's code, fetched as the runtime would fetch it (so that the page's early request
  // for it serves), and watched as it comes: once what is left of it would come in about the
  // time a request takes to be answered, the next bundle is asked for, so that the line does
  // not idle between the two. Where that is comes with the pack's list (`nearEnd`), for the
  // code as it is and compressed: how well its parts compress differs.
  var codeNearEnd;
  var codeEnd = new Promise(function (resolve) { codeNearEnd = resolve; });
  function watchCode(response) {
    var compressed = !!response.headers.get("Content-Encoding");
    var got = 0;
    return response.body.pipeThrough(new TransformStream({
      transform: function (chunk, controller) {
        got += chunk.length;
        controller.enqueue(chunk);
        codeEnd.then(function (nearEnd) {
          if (got >= (compressed ? nearEnd.compressed : nearEnd.plain)) codeNearlyIn();
        });
      },
    }));
  }

  function fetchCode(imports, receive) {
    fetch("carwash.wasm", { credentials: "same-origin" }).then(function (response) {
      if (!response.ok) throw new Error("status " + response.status);
      if (!WebAssembly.instantiateStreaming || !response.body || typeof TransformStream !== "function") {
        return response.arrayBuffer().then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
      }
      var watched = new Response(watchCode(response), { headers: { "Content-Type": "application/wasm" } });
      return WebAssembly.instantiateStreaming(watched, imports);
    }).then(function (made) {
      codeNearlyIn();
      receive(made.instance, made.module);
    }, function (e) {
      // As the runtime says it when it fetches the code itself.
      startFailed("its code stopped: " + e.message);
    });
    return {};
  }

  // While the game has waited for its files longer than a moment, a small sign says that
  // the page is still loading.
  function showLoadingSign() {
    var sign = document.getElementById("loading");
    if (!sign) return;
    var shown = pack.heldSince > 0 && performance.now() - pack.heldSince > LOADING_SIGN_MS;
    if (sign.hidden === shown) sign.hidden = !shown;
  }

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

  // The answers of web/page_host.h's PageAnswer that the page shows.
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

  // The host's calls that show something, as the game's main passes them on. A leaving call's
  // question is the name of one of the page's words (web/words.js), chosen by
  // web/page_host.cpp.
  var host = {
    outward: function (question, answer, address) {
      if (answer === CAR_READY) {
        window.carwashGate.carReady();
        return;
      }
      behindTheGate(question || "askElsewhere", function () {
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
      if (onItsWay(name)) warn("the game asked for " + name + " before it arrived");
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
    Object.defineProperty(carwash, "textures", {
      enumerable: true,
      get: function () { return JSON.parse(window.Module.UTF8ToString(window.Module._carwash_page_textures(game))); },
    });
    keepTheBackButton();
    fullScreenAtFirstTouch();
    turnMeWhenUpright();
    var refresh = function (now) {
      window.Module._carwash_page_refresh(game, now);
      showLoadingSign();
      requestAnimationFrame(refresh);
    };
    // The game starts a part a task, one right after the other, then runs at the refreshes.
    var startPart = function () {
      var left = window.Module._carwash_page_start_part(game);
      if (left > 0) setTimeout(startPart, 0);
      else if (left === 0) requestAnimationFrame(refresh);
    };
    setTimeout(startPart, 0);
    // Heard after SDL's own listener (registered in main), so the game's input already holds
    // the tab's new state. A tab hidden while the game waited for the pack is told once the
    // pack is in.
    var visibility = function () { window.Module._carwash_page_visibility(game, document.hidden ? 1 : 0); };
    document.addEventListener("visibilitychange", visibility);
    packSettled.then(function () { if (document.hidden) visibility(); });
  }

  // The game's drawing and sound need the browser's WebGL and audio contexts, which take a slow
  // tablet a tenth of a second each to make: made here, each in a task of its own while the
  // code is on its way, they are not part of the game's start, which finds them made.
  // The WebGL context is asked for as SDL's renderer asks for it (a canvas gives every later
  // caller the context it made first): opaque, no antialiasing, a depth buffer, no stencil.
  function makeDrawingAhead() {
    setTimeout(function () {
      try {
        canvas.getContext("webgl", { alpha: false, antialias: false, depth: true, stencil: false,
                                     premultipliedAlpha: true, preserveDrawingBuffer: false });
      } catch (e) {
        /* the game says so when it asks for it itself */
      }
    }, 0);
  }

  // The browser lets the sound play from the first touch or key on.
  function makeSoundAhead() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    setTimeout(function () {
      if (window.Module.SDL2 && window.Module.SDL2.audioContext) return;
      var context;
      try {
        context = new Context();
      } catch (e) {
        return;
      }
      window.Module.SDL2 = window.Module.SDL2 || {};
      window.Module.SDL2.audioContext = context;
      var gestures = ["keydown", "mousedown", "touchstart", "pointerdown"];
      var resume = function () {
        if (context.state !== "suspended") {
          gestures.forEach(function (type) { document.removeEventListener(type, resume, true); });
          return;
        }
        context.resume().catch(function () { /* asked again at the next touch */ });
      };
      gestures.forEach(function (type) { document.addEventListener(type, resume, true); });
    }, 0);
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
    instantiateWasm: fetchCode,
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
  // The drawing and sound contexts too wait for the picture: each is a task of its own, but a
  // long one on a slow tablet.
  firstPictureShown().then(function () {
    makeDrawingAhead();
    makeSoundAhead();
    document.body.appendChild(code);
  });
})();
