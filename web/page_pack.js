// The asset pack: fetched into the game's file system in a few bundles in first-use order,
// each file handed on as soon as its bytes have come, and a frame held only for the files of
// the scenes that frame could build. The first bundle comes alone beside the game's code,
// whose arrival is watched so that the next bundle is asked for before the code is in.
//
// Offers: pack (which the game asks whether it may step, and each file's state),
// onItsWay(name), firstFrameSettled and packSettled (promises: launch may run; every bundle is
// in or failed), STALL_MS, watchCode(response) and codeNearlyIn() (for the code's fetch),
// codeRunning(fileSystem) (the code runs: its file system takes the files), showLoadingSign().
'use strict';

(() => {
  const { carwash, warn } = window.carwashPage;
  // What a bundle starts with, and how near its end the next one is asked for, so that the
  // line is never idle while the next request's answer is on its way (web/page_pack_format.js).
  const { BUNDLE_MAGIC, AHEAD_BYTES } = window.carwashPage.packFormat;

  // How long a bundle may go without a byte before it is given up as never arriving.
  const STALL_MS = 20000;
  // The most bytes a file of a bundle may say it has: more is a broken bundle.
  const LARGEST_FILE = 64 * 1024 * 1024;
  // How long the game waits for its files before the page says it is still loading.
  const LOADING_SIGN_MS = 1000;

  // A name of the pack: a plain file name, nothing that reaches out of the pack's folder.
  const isPackName = (name) =>
    typeof name === 'string' && name !== '' && name !== '.' && name !== '..' &&
    name.indexOf('/') < 0 && name.indexOf('\\') < 0;

  // The pack as the build listed it (assets/bundles.json, tools/web/pack-order.js): `launch`,
  // what launch and the loading screen open, each with the first frame that opens it; `scenes`,
  // each scene's files (by car where `byCar` says so); `next`, the scenes each scene can
  // build; `music`, which the game starts when it has come; and `bundles`, the files the pack
  // comes in, in first-use order. The game starts once the files of frame 0 have arrived or
  // failed, and steps to no frame before the files it opens have; the frame of the first
  // scene's change (`waitFrame`) and every frame after wait for the files of each scene that
  // frame could build. A file that failed is missing, as a file the served folder lacks: the
  // game says so when it asks for it.
  const pack = {
    waitFrame: -1,
    firstScene: '',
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
    lastFrame() { return Infinity; },
    // Whether the game may step to `frame` now (its main asks before each frame); a game held
    // is noted for the loading sign.
    letsStep(frame, running, incoming, car) {
      wantAhead(running, incoming, car);
      const may = frame <= pack.lastFrame(running, incoming, car);
      if (may) pack.heldSince = 0;
      else if (!pack.heldSince) pack.heldSince = performance.now();
      return may;
    },
  };

  // Settled once launch (frame 0) may run.
  let firstFrameReady;
  const firstFrameSettled = new Promise((resolve) => { firstFrameReady = resolve; });

  // Not yet of use to the game: on its way, or come and its picture still being decoded.
  const pending = (name) => {
    const state = pack.states.get(name);
    return state === 'pending' || state === 'decoding';
  };

  const onItsWay = (name) => pack.states.get(name) === 'pending';

  const sceneKey = (screenClass, car) => (pack.byCar.indexOf(screenClass) >= 0 ? screenClass + ' ' + car : screenClass);

  const sceneComplete = (key) => {
    if (pack.complete.has(key)) return true;
    const names = pack.scenes.get(key) || [];
    for (let i = 0; i < names.length; ++i) if (pending(names[i])) return false;
    pack.complete.add(key);
    return true;
  };

  // The scenes the next frame could build: those the running one can build and, during a
  // change, the incoming one; with the running one itself, which opens files while it runs.
  const scenesOfTheNextFrame = (running, incoming, car) => {
    const classes = [running].concat(pack.next[running] || []);
    if (incoming) classes.push(incoming);
    return classes.map((c) => sceneKey(c, car));
  };

  const lastFrame = (running, incoming, car) => {
    let last = Infinity;
    for (let i = 0; i < pack.launch.length; ++i) {
      if (pending(pack.launch[i][0])) {
        last = pack.launch[i][1] - 1;
        break;
      }
    }
    const keys = scenesOfTheNextFrame(running, incoming, car);
    const waiting = keys.filter((key) => !sceneComplete(key));
    if (waiting.length > 0) {
      // Only time drives the first scene, up to its change of scene (tools/web/pack-order.js
      // checks that): until then it waits only for its own files.
      const firstSceneAlone = running === pack.firstScene && !incoming && pack.waitFrame > 0;
      last = Math.min(last, firstSceneAlone ? pack.waitFrame - 1 : -1);
    }
    pack.wanted = waiting;
    return last;
  };

  // A file has come or failed.
  const settle = (name, state) => {
    if (!pending(name)) return;
    pack.states.set(name, state);
    if (pack.launch.every((entry) => entry[1] > 0 || !pending(entry[0]))) firstFrameReady();
  };

  // Every file of the pack goes through here as soon as its bytes have come. A picture counts
  // as come once it is decoded too (web/decoded_pictures.js), or left to the game to decode:
  // a screen that shows it then only copies its pixels.
  // The file system takes a copy of its own; the bytes themselves go on to the pictures'
  // decoder.
  const fileArrived = (name, bytes) => {
    if (pack.fileSystem) pack.fileSystem.writeFile('/assets/' + name, bytes);
    else pack.early.set(name, bytes.slice());
    const pictures = window.carwashPage.pictures;
    if (!pictures) return settle(name, 'here');
    pack.states.set(name, 'decoding');
    pictures.arrived(name, bytes);
    pictures.settled(name).then(() => { settle(name, 'here'); });
  };

  // Reads a bundle as it comes, handing on each file once its bytes are in: a run of entries
  // "NAME SIZE\n" and SIZE bytes after the first line BUNDLE_MAGIC. A file it names that the
  // page is not waiting for is passed over; one broken entry ends the bundle.
  class BundleReader {
    constructor() {
      this.head = new Uint8Array(0);    // bytes of the magic or an entry's line, so far
      this.magic = false;
      this.name = '';
      this.body = null;                 // the entry's bytes, while they come
      this.got = 0;
    }

    push(chunk) {
      let at = 0;
      while (at < chunk.length) {
        if (this.body) {
          const n = Math.min(this.body.length - this.got, chunk.length - at);
          this.body.set(chunk.subarray(at, at + n), this.got);
          this.got += n;
          at += n;
          if (this.got === this.body.length) this.whole();
          continue;
        }
        const end = this.magic ? chunk.indexOf(10, at) + 1 : at + BUNDLE_MAGIC.length - this.head.length;
        const take = chunk.subarray(at, end > at ? Math.min(end, chunk.length) : chunk.length);
        const head = new Uint8Array(this.head.length + take.length);
        head.set(this.head);
        head.set(take, this.head.length);
        this.head = head;
        at += take.length;
        if (!this.magic) {
          if (head.length < BUNDLE_MAGIC.length) continue;
          if (String.fromCharCode.apply(null, head) !== BUNDLE_MAGIC) throw new Error('it is no bundle of the pack');
          this.magic = true;
          this.head = new Uint8Array(0);
          continue;
        }
        if (head.length > 300) throw new Error("an entry's line is too long");
        if (head[head.length - 1] !== 10) continue;
        const line = /^([^ ]+) ([0-9]{1,10})\n$/.exec(String.fromCharCode.apply(null, head));
        this.head = new Uint8Array(0);
        if (!line || !isPackName(line[1]) || Number(line[2]) > LARGEST_FILE) throw new Error('an entry is broken');
        this.name = line[1];
        this.body = new Uint8Array(Number(line[2]));
        this.got = 0;
        if (this.body.length === 0) this.whole();
      }
    }

    whole() {
      const body = this.body;
      this.body = null;
      if (onItsWay(this.name)) fileArrived(this.name, body);
    }

    end() {
      if (this.body || this.head.length > 0 || !this.magic) throw new Error('it ends in the middle of an entry');
    }
  }

  // A few names, and how many more: a whole bundle's would fill the console.
  const NAMES_SAID = 5;
  const namesInShort = (names) => {
    const said = names.slice(0, NAMES_SAID).join(', ');
    return names.length > NAMES_SAID ? said + ' and ' + (names.length - NAMES_SAID) + ' more' : said;
  };

  // One bundle, read as it comes; `near` is called once its end is near (or it is over).
  const fetchBundle = (bundle, near) => {
    const controller = typeof AbortController === 'function' ? new AbortController() : null;
    let timer = 0, got = 0, nearCalled = false;
    const nearItsEnd = () => {
      if (nearCalled) return;
      nearCalled = true;
      near();
    };
    const stalled = () => {
      clearTimeout(timer);
      if (controller) timer = setTimeout(() => { controller.abort(); }, STALL_MS);
    };
    const reader = new BundleReader();
    stalled();
    return fetch('assets/' + encodeURIComponent(bundle.file), { signal: controller ? controller.signal : undefined })
      .then((response) => {
        if (!response.ok) throw new Error('status ' + response.status);
        if (!response.body || !response.body.getReader) {
          return response.arrayBuffer().then((data) => {
            reader.push(new Uint8Array(data));
            reader.end();
          });
        }
        const stream = response.body.getReader();
        const more = () => stream.read().then((part) => {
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
        return more();
      })
      .then(() => '', (e) => {
        if (controller) controller.abort();
        return e && e.name === 'AbortError' ? 'nothing came for ' + STALL_MS / 1000 + ' s' : e.message;
      })
      .then((why) => {
        clearTimeout(timer);
        // A file the bundle did not bring is missing.
        const lost = bundle.names.filter(onItsWay);
        lost.forEach((name) => { settle(name, 'failed'); });
        if (lost.length > 0)
          warn('the asset' + (lost.length > 1 ? 's ' : ' ') + namesInShort(lost) + ' did not arrive (' + bundle.file +
               (why ? ': ' + why : ' lacks ' + (lost.length > 1 ? 'them' : 'it')) + '); the game plays without ' +
               (lost.length > 1 ? 'them' : 'it'));
        nearItsEnd();
      });
  };

  // The bundles one after another, the next asked for as the one before nears its end; a
  // bundle holding a file the game waits for goes first. Resolves once all are in or failed.
  const fetchBundles = (bundles) => {
    const left = bundles.slice();
    let running = 0;
    return new Promise((resolve) => {
      const nextBundle = () => {
        const wanted = new Set();
        pack.wanted.forEach((key) => { (pack.scenes.get(key) || []).forEach((n) => { if (pending(n)) wanted.add(n); }); });
        for (let i = 0; i < left.length; ++i)
          if (left[i].names.some((n) => wanted.has(n))) return left.splice(i, 1)[0];
        return left.shift();
      };
      const start = () => {
        if (left.length === 0) {
          if (running === 0) resolve();
          return;
        }
        const bundle = nextBundle();
        running += 1;
        let started = false;
        fetchBundle(bundle, () => {
          if (!started) {
            started = true;
            start();
          }
        }).then(() => {
          running -= 1;
          if (left.length === 0 && running === 0) resolve();
        });
      };
      start();
    });
  };

  const readPackList = () => fetch('assets/bundles.json', { cache: 'no-cache' }).then((response) => {
    if (!response.ok) throw new Error('status ' + response.status);
    return response.json();
  }).then((list) => {
    const array = (value) => (Array.isArray(value) ? value : []);
    const names = (value) => array(value).filter(isPackName);
    const launch = array(list.launch).filter((entry) =>
      Array.isArray(entry) && isPackName(entry[0]) && Number.isInteger(entry[1]) && entry[1] >= 0
    ).sort((a, b) => a[1] - b[1]);
    const bundles = array(list.bundles).filter((b) =>
      b && isPackName(b.file) && Array.isArray(b.names)
    ).map((b) => ({ file: b.file, names: names(b.names), bytes: Number.isFinite(b.bytes) ? b.bytes : Infinity }));
    bundles.forEach((b) => { b.names.forEach((name) => { pack.states.set(name, 'pending'); }); });
    // What no bundle brings is never waited for.
    pack.launch = launch.filter((entry) => pending(entry[0]));
    pack.waitFrame = Number.isInteger(list.waitFrame) && list.waitFrame > 0 ? list.waitFrame : -1;
    pack.firstScene = typeof list.firstScene === 'string' ? list.firstScene : '';
    pack.byCar = names(list.byCar);
    pack.music = names(list.music);
    const scenes = list.scenes && typeof list.scenes === 'object' ? list.scenes : {};
    Object.keys(scenes).forEach((key) => { pack.scenes.set(key, names(scenes[key]).filter(pending)); });
    const next = list.next && typeof list.next === 'object' ? list.next : {};
    Object.keys(next).forEach((key) => { pack.next[key] = names(next[key]); });
    pack.lastFrame = lastFrame;
    // What the first scenes show is decoded as it comes, and nothing else yet.
    wantAhead(pack.firstScene, '', 0);
    if (pack.launch.every((entry) => entry[1] > 0)) firstFrameReady();
    const nearEnd = list.code && list.code.nearEnd;
    if (nearEnd && Number.isFinite(nearEnd.plain) && Number.isFinite(nearEnd.compressed)) codeNearEnd(nearEnd);
    return bundles;
  }).catch((e) => {
    warn('the asset list could not be fetched (' + e.message + '); the game plays without pictures or sounds');
    firstFrameReady();
    return [];
  });

  // The pictures of the scenes the next frames could build are decoded ahead, and taken over
  // by the game between frames; those out of reach are let go of (web/decoded_pictures.js).
  let wantedFor = '';
  const wantAhead = (running, incoming, car) => {
    const pictures = window.carwashPage.pictures;
    const key = running + '|' + incoming + '|' + car;
    if (!pictures || key === wantedFor || pack.scenes.size === 0) return;
    wantedFor = key;
    const names = [];
    scenesOfTheNextFrame(running, incoming, car).forEach((scene) => {
      (pack.scenes.get(scene) || []).forEach((name) => {
        if (names.indexOf(name) < 0) names.push(name);
      });
    });
    pictures.want(names, pack.music);
  };

  // The game's code is watched as it comes (web/page_game.js fetches it): once what is left
  // of it would come in about the time a request takes to be answered, the next bundle is
  // asked for, so that the line does not idle between the two. Where that is comes with the
  // pack's list (`nearEnd`), for the code as it is and compressed: how well its parts
  // compress differs.
  let codeNearEnd;
  const codeEnd = new Promise((resolve) => { codeNearEnd = resolve; });
  let codeArrived, codeNearlyIn;
  const codeReady = new Promise((resolve) => { codeArrived = resolve; });
  const codeNearlyReady = new Promise((resolve) => { codeNearlyIn = resolve; });

  const watchCode = (response) => {
    const compressed = !!response.headers.get('Content-Encoding');
    let got = 0;
    return response.body.pipeThrough(new TransformStream({
      transform(chunk, controller) {
        got += chunk.length;
        controller.enqueue(chunk);
        codeEnd.then((nearEnd) => {
          if (got >= (compressed ? nearEnd.compressed : nearEnd.plain)) codeNearlyIn();
        });
      },
    }));
  };

  // The first bundle (the first frame's files) alone beside the game's code; once both are
  // in, or the code nearly, the rest in first-use order.
  const packSettled = readPackList().then((bundles) => {
    if (bundles.length === 0) return;
    const code = Promise.race([codeReady, codeNearlyReady]);
    return Promise.all([fetchBundle(bundles[0], () => {}), code]).then(() => fetchBundles(bundles.slice(1)));
  }).then(() => {
    carwash.loaded = true;
    carwash.loadedMs = performance.now();
  });

  // The game's code runs, before its main: the files come so far go into its file system,
  // and every later one as it comes.
  const codeRunning = (fileSystem) => {
    codeArrived();
    fileSystem.mkdir('/assets');
    pack.fileSystem = fileSystem;
    pack.early.forEach((data, name) => { fileSystem.writeFile('/assets/' + name, data); });
    pack.early.clear();
  };

  // While the game has waited for its files longer than a moment, a small sign says that
  // the page is still loading.
  const showLoadingSign = () => {
    const sign = document.getElementById('loading');
    if (!sign) return;
    const shown = pack.heldSince > 0 && performance.now() - pack.heldSince > LOADING_SIGN_MS;
    if (sign.hidden === shown) sign.hidden = !shown;
  };

  Object.assign(window.carwashPage, {
    pack, onItsWay, firstFrameSettled, packSettled, STALL_MS, watchCode, codeNearlyIn, codeRunning, showLoadingSign,
  });
})();
