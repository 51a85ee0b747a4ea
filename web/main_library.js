// What web/main.cpp asks of the page, linked into carwash.js with --js-library: each function
// is declared, with what it does, in main.cpp's extern "C" block. The calls between the game
// and the page are named by the way they go: to_page_* are the game's calls into the page,
// here; to_game_* are the game's exports, which the page's script calls (Module._to_game_*).
// They reach the page's own parts in the page's one namespace, window.carwashPage (pack, host,
// pictures, words, gameScript, gameStarted, gameReady, sound), and window.carwash, which they
// fill in.
//
// A text crosses between the page and the game one way each: carwashText reads the game's C
// string, carwashNewText gives the game a C string of its own, which it frees.
//
// Emscripten takes each entry by its source and names it, so each is written `function`; and
// it runs them as the runtime around them runs ('use strict' holds where it reads this file).
'use strict';

mergeInto(LibraryManager.library, {
  // The game's text at `pointer`, a NUL-ended UTF-8 C string; "" for a null pointer.
  $carwashText: function (pointer) {
    return pointer ? UTF8ToString(pointer) : '';
  },

  // `text` as a C string in the game's memory, malloc'd: the game frees it.
  $carwashNewText__deps: ['$stringToNewUTF8'],
  $carwashNewText: function (text) {
    return stringToNewUTF8(text);
  },

  to_page_parameters__deps: ['$carwashNewText'],
  to_page_parameters: function () {
    const NL = '\n';
    let text = '';
    new URLSearchParams(location.search).forEach((value, name) => {
      text += name.split(NL).join(' ') + NL + value.split(NL).join(' ') + NL;
    });
    return carwashNewText(text);
  },

  to_page_script__deps: ['$carwashNewText'],
  to_page_script: function (length) {
    const text = window.carwashPage.gameScript();
    if (typeof text !== 'string') return 0;
    HEAP32[length >> 2] = lengthBytesUTF8(text);
    return carwashNewText(text);
  },

  to_page_probe_place__deps: ['$carwashText', '$carwashNewText'],
  to_page_probe_place: function (value, why) {
    let url;
    try {
      url = new URL(carwashText(value), location.href);
    } catch (e) {
      HEAP32[why >> 2] = carwashNewText('is no address');
      return 0;
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') {
      HEAP32[why >> 2] = carwashNewText('wants an http or https address');
      return 0;
    }
    const host = url.hostname;
    const loopback = host === 'localhost' || host === '[::1]' || /^127[.][0-9]+[.][0-9]+[.][0-9]+$/.test(host);
    if (url.origin !== location.origin && !loopback) {
      HEAP32[why >> 2] = carwashNewText('goes only to this page\'s own server or to this machine ' +
                                        '(127.0.0.1, [::1] or localhost)');
      return 0;
    }
    return carwashNewText(url.href);
  },

  to_page_pack_lets_step__deps: ['$carwashText'],
  to_page_pack_lets_step: function (frame, running, incoming, car) {
    const pack = window.carwashPage.pack;
    if (!pack) return 1;
    return pack.letsStep(frame, carwashText(running), carwashText(incoming), car) ? 1 : 0;
  },

  to_page_on_its_way__deps: ['$carwashText'],
  to_page_on_its_way: function (name) {
    const pack = window.carwashPage.pack;
    return pack && pack.states.get(carwashText(name)) === 'pending' ? 1 : 0;
  },

  to_page_decoded_size__deps: ['$carwashText'],
  to_page_decoded_size: function (name, width, height) {
    const pictures = window.carwashPage.pictures;
    const size = pictures ? pictures.size(carwashText(name)) : null;
    if (!size) return 0;
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
    return 1;
  },

  to_page_copy_decoded__deps: ['$carwashText'],
  to_page_copy_decoded: function (name, to, from, bytes) {
    return window.carwashPage.pictures.copyPart(carwashText(name), HEAPU8, to, from, bytes) ? 1 : 0;
  },

  to_page_ahead_version: function () {
    const pictures = window.carwashPage.pictures;
    return pictures ? pictures.version() : 0;
  },

  to_page_ahead_list__deps: ['$carwashNewText'],
  to_page_ahead_list: function (sounds) {
    const pictures = window.carwashPage.pictures;
    const names = pictures ? (sounds ? pictures.wantedSounds() : pictures.wanted()) : [];
    return carwashNewText(names.join('\n'));
  },

  to_page_ahead_kept__deps: ['$carwashText'],
  to_page_ahead_kept: function (name) {
    window.carwashPage.pictures.kept(carwashText(name));
  },

  to_page_warn__deps: ['$carwashText'],
  to_page_warn: function (text) {
    console.warn(carwashText(text));
  },

  to_page_log__deps: ['$carwashText'],
  to_page_log: function (text) {
    console.log(carwashText(text));
  },

  to_page_frame: function (frame) {
    window.carwash.frame = frame;
  },

  to_page_ready: function () {
    if (window.carwash.ready) return;
    window.carwash.ready = true;
    window.carwash.firstFrameMs = performance.now();
    window.carwashPage.gameReady();
  },

  to_page_done: function () {
    window.carwash.done = true;
  },

  to_page_trace__deps: ['$carwashText'],
  to_page_trace: function (line, kept) {
    const trace = window.carwash.trace;
    if (kept > 0 && trace.length >= kept) trace.splice(0, Math.max(1, Math.floor(kept / 20)));
    trace.push(carwashText(line));
  },

  to_page_language: function (titleNumber) {
    const words = window.carwashPage.words;
    if (words) words.useTitle(titleNumber);
  },

  to_page_started: function (page) {
    window.carwashPage.gameStarted(page);
  },

  to_page_washing: function (on) {
    window.carwashPage.host.washing(on !== 0);
  },

  to_page_asset_missing__deps: ['$carwashText'],
  to_page_asset_missing: function (name) {
    window.carwashPage.host.assetMissing(carwashText(name));
  },

  to_page_outward__deps: ['$carwashText'],
  to_page_outward: function (question, answer, address) {
    window.carwashPage.host.outward(carwashText(question), answer, carwashText(address));
  },

  to_page_exit_dialog: function () {
    window.carwashPage.host.exitDialog();
  },

  to_page_storage_keeps_nothing: function () {
    window.carwashPage.host.storageKeepsNothing();
  },

  to_page_first_frame_pictures__deps: ['$carwashNewText'],
  to_page_first_frame_pictures: function () {
    const pack = window.carwashPage.pack;
    const launch = (pack && pack.launch) || [];
    return carwashNewText(launch.filter((entry) => entry[1] === 0 && /\.png$/i.test(entry[0]))
      .map((entry) => entry[0]).join('\n'));
  },

  // As SDL's renderer asks for it (a canvas gives every later caller the context it made
  // first): opaque, no antialiasing, a depth buffer, no stencil.
  to_page_make_drawing_context: function () {
    try {
      Module['canvas'].getContext('webgl', { alpha: false, antialias: false, depth: true, stencil: false,
                                            premultipliedAlpha: true, preserveDrawingBuffer: false });
    } catch (e) {
      /* the renderer says so when it asks for it itself */
    }
  },

  to_page_sound_may_open: function () {
    return window.carwashPage.sound.mayOpen() ? 1 : 0;
  },
});
