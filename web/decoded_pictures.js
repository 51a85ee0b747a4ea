// Pictures decoded before the game asks for them. Picture files of the pack go to a worker
// (web/picture_decoder.js) as they come, which keeps them, and their pixels wait here until
// the game takes them (web/pictures_ahead.cpp, web/main.cpp), so that building a screen copies
// pixels instead of decoding on the page's only thread. A file the worker cannot read, or a
// browser without workers, leaves the game to decode it itself: slower, never different.
//
// What is decoded follows what the page says the next screens may show (`want`): those
// pictures are decoded as their files come, or, come before, as soon as they are wanted (the
// worker holds their files: the page's thread copies nothing for it then); the game takes
// them over between frames, and the pixels of pictures out of reach are let go. Until the page
// says, every picture is decoded as it comes and kept until the game takes it.
//
// Offers pictures (window.carwashPage.pictures):
//   arrived(name, bytes)  a file of the pack came; its bytes are the worker's from then on
//   settled(name)         a promise, settled once the file needs no more decoding for now
//   want(names, music)    the files the next screens may open; `music` names what is played as
//                         music, never decoded whole ahead
//   wanted(), wantedSounds(), version()   the pictures and effects wanted now, and a number
//                         that changes whenever the game should look at them again (a wanted
//                         picture decoded, a wanted effect come, the list changed)
//   kept(name)            the game holds the picture now
//   size(name), copyPart(name, heap, at, from, bytes)   a decoded picture's size, and `bytes`
//                         of its pixels from byte `from`, copied into `heap` at `at`; the
//                         pixels are let go once their last byte is copied
//   taken                 how many pictures the game has taken from here so far
'use strict';

(() => {
  const decoded = new Map();   // name -> { width, height, rgba }
  const decoding = new Map();  // name -> { promise, resolve }
  const held = new Set();      // files the worker holds
  const unreadable = new Set(); // files the worker cannot read: the game decodes them
  const kept = new Set();      // held by the game: not decoded again while wanted
  let wanted = null;           // null until the page says; then a list of names
  let wantedSet = new Set();
  let sounds = [];
  let version = 0;
  let worker = null;
  try {
    if (typeof Worker === 'function' && typeof DecompressionStream === 'function')
      worker = new Worker('picture_decoder.js');
  } catch (e) {
    worker = null;
  }

  const isPicture = (name) => /\.png$/i.test(name);
  const isWanted = (name) => wanted === null || wantedSet.has(name);

  const finish = (name) => {
    const d = decoding.get(name);
    decoding.delete(name);
    if (d) d.resolve();
  };

  const stopDecoding = (why) => {
    console.warn(`carwash: the picture decoder stopped (${why}); the game decodes its pictures itself`);
    worker = null;
    held.clear();
    [...decoding.keys()].forEach(finish);
  };

  if (worker) {
    worker.onmessage = (event) => {
      const { name, width, height, rgba, failed } = event.data;
      if (failed) {
        unreadable.add(name);
        console.warn(`carwash: ${name} is decoded by the game itself (${failed})`);
      } else if (decoding.has(name) && isWanted(name) && !kept.has(name)) {
        decoded.set(name, { width, height, rgba: new Uint8Array(rgba) });
        if (wanted !== null) ++version;
      }
      finish(name);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      stopDecoding(event.message);
    };
  }

  const post = (message, transfer) => {
    try {
      worker.postMessage(message, transfer);
      return true;
    } catch (e) {
      stopDecoding(e.message);
      return false;
    }
  };

  // Asks the worker to decode a file it holds; a name, not bytes, crosses to it.
  const decode = (name) => {
    if (!worker || !held.has(name) || unreadable.has(name) || decoding.has(name) || decoded.has(name)) return;
    let resolve;
    const promise = new Promise((r) => { resolve = r; });
    decoding.set(name, { promise, resolve });
    post({ decode: name });
  };

  const pictures = {
    taken: 0,
    arrived(name, bytes) {
      if (!isPicture(name)) {
        // A wanted effect can be decoded now.
        if (sounds.includes(name)) ++version;
        return;
      }
      if (!worker || !bytes) return;
      // Handed over, not copied: only a view of a buffer of its own can be.
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes : bytes.slice();
      if (!post({ hold: name, bytes: whole.buffer }, [whole.buffer])) return;
      held.add(name);
      if (isWanted(name) && !kept.has(name)) decode(name);
    },
    settled(name) {
      const d = decoding.get(name);
      return d ? d.promise : Promise.resolve();
    },
    want(names, music) {
      sounds = names.filter((name) => /\.mp3$/i.test(name) && !(music || []).includes(name));
      wanted = names.filter(isPicture);
      wantedSet = new Set(wanted);
      ++version;
      for (const name of [...decoded.keys()])
        if (!wantedSet.has(name)) decoded.delete(name);
      for (const name of [...kept])
        if (!wantedSet.has(name)) kept.delete(name);
      for (const name of wanted)
        if (!kept.has(name)) decode(name);
    },
    wanted() {
      return wanted || [];
    },
    wantedSounds() {
      return sounds;
    },
    version() {
      return version;
    },
    kept(name) {
      kept.add(name);
      decoded.delete(name);
    },
    size(name) {
      const p = decoded.get(name);
      return p ? [p.width, p.height] : null;
    },
    // The game keeps what it copies: once it has the last byte, the page need not.
    copyPart(name, heap, at, from, bytes) {
      const p = decoded.get(name);
      if (!p || from < 0 || bytes < 0 || from + bytes > p.rgba.length) return false;
      heap.set(p.rgba.subarray(from, from + bytes), at);
      if (from + bytes === p.rgba.length) {
        decoded.delete(name);
        ++this.taken;
      }
      return true;
    },
  };
  Object.assign(window.carwashPage, { pictures });
})();
