// The game itself, the last part of the page: it loads carwash.js once the first picture is on
// the screen, and runs the game's frames at the browser's refreshes from its main on. The
// game's calls into the page (web/main_library.js) find what the other parts hold (the pack,
// the host's answers) in window.carwashPage, and what this one does for them.
//
// Offers, for the game's calls: gameScript() (the script's text, once fetched; undefined for
// none), gameStarted(game) (main is done), gameReady() (its first frame is drawn), and
// sound.mayOpen() (whether the game's sound may open now: the audio context is made).
'use strict';

(() => {
  const {
    carwash, warn, firstFrameSettled, packSettled, watchCode, codeNearlyIn, codeRunning, showLoadingSign,
    scriptText, awaitFirstFrame, firstFrameCame, startFailed, keepPhoneHabits, showSoundHint,
  } = window.carwashPage;

  // A 60 Hz screen's frame, and what of it the browser keeps for its own work.
  const FRAME_MS = 1000 / 60;
  const FRAME_MARGIN_MS = 4;

  const canvas = document.getElementById('canvas');
  // A lost WebGL context is not to be handled by a reload behind the player's back.
  canvas.addEventListener('webglcontextlost', (e) => {
    warn('the browser took the drawing away (WebGL context lost)');
    e.preventDefault();
  }, false);

  // The first WebGL context a browser gives makes its drawing ready (its GPU side), and the
  // first drawing with it makes the GPU side ready to draw, each of which in a browser just
  // started takes a tenth of a second or more; the page's thread would wait for them inside
  // the game's start, one long task each. A worker makes a context and draws one triangle with
  // it first, and reads it back, which waits until the GPU side has done all of that; the
  // game's start waits for the worker, with nothing to do meanwhile but wait in its place, or
  // for at most a second.
  const DRAWING_WAIT_MS = 1000;
  const drawOnce = () => {
    try {
      const gl = new OffscreenCanvas(1, 1).getContext('webgl');
      const program = gl.createProgram();
      const shader = (type, text) => {
        const made = gl.createShader(type);
        gl.shaderSource(made, text);
        gl.compileShader(made);
        gl.attachShader(program, made);
      };
      shader(gl.VERTEX_SHADER, 'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }');
      shader(gl.FRAGMENT_SHADER, 'precision mediump float; void main() { gl_FragColor = vec4(1.0); }');
      gl.linkProgram(program);
      gl.useProgram(program);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    } catch (e) {
      /* the game says so when it asks for drawing itself */
    }
    postMessage(0);
    close();
  };
  const drawingReady = new Promise((resolve) => {
    if (typeof OffscreenCanvas !== 'function' || typeof Worker !== 'function' || typeof Blob !== 'function') {
      resolve();
      return;
    }
    try {
      const source = `(${drawOnce.toString()})();\n`;
      const address = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
      const worker = new Worker(address);
      worker.onmessage = worker.onerror = () => {
        URL.revokeObjectURL(address);
        resolve();
      };
    } catch (e) {
      resolve();
    }
    setTimeout(resolve, DRAWING_WAIT_MS);
  });

  // The frames from the game's main on: one refresh a frame of the browser's, at its time.
  const gameStarted = (game) => {
    window.carwashPage.game = game;
    Object.defineProperty(carwash, 'stats', {
      enumerable: true,
      get() { return JSON.parse(window.Module.UTF8ToString(window.Module._to_game_stats(game))); },
    });
    Object.defineProperty(carwash, 'textures', {
      enumerable: true,
      get() { return JSON.parse(window.Module.UTF8ToString(window.Module._to_game_textures(game))); },
    });
    keepPhoneHabits();
    // While the page's thread has nothing to do, the game decodes what the next screens may
    // play; where the browser does not tell such moments, what a refresh leaves of its frame.
    const idleTold = typeof window.requestIdleCallback === 'function';
    const idle = (deadline) => {
      window.Module._to_game_idle(game, deadline.timeRemaining());
      window.requestIdleCallback(idle);
    };
    const refresh = (now) => {
      window.Module._to_game_refresh(game, now);
      if (!idleTold) window.Module._to_game_idle(game, Math.max(0, now + FRAME_MS - FRAME_MARGIN_MS - performance.now()));
      showLoadingSign();
      requestAnimationFrame(refresh);
    };
    // The game starts a part a task, one right after the other, then runs at the refreshes.
    // Each part is posted as a message: timers chained five deep would wait 4 ms each.
    // Listened to once the start is done: heard after SDL's own listener (registered as the
    // start makes the window), so the game's input already holds the tab's new state. A tab
    // hidden while the game waited for the pack is told once the pack is in.
    const visibility = () => { window.Module._to_game_visibility(game, document.hidden ? 1 : 0); };
    const hearVisibility = () => {
      document.addEventListener('visibilitychange', visibility);
      packSettled.then(() => { if (document.hidden) visibility(); });
    };
    const parts = new MessageChannel();
    const startPart = () => {
      const left = window.Module._to_game_start_part(game);
      if (left > 0) {
        parts.port2.postMessage(0);
      } else if (left === 0) {
        hearVisibility();
        requestAnimationFrame(refresh);
        if (idleTold) window.requestIdleCallback(idle);
      }
    };
    parts.port1.onmessage = startPart;
    drawingReady.then(() => { parts.port2.postMessage(0); });
  };

  // The game's code, fetched as the runtime would fetch it (so that the page's early request
  // for it serves), and watched as it comes, for the pack's next bundle (web/page_pack.js).
  const fetchCode = (imports, receive) => {
    fetch('carwash.wasm', { credentials: 'same-origin' }).then((response) => {
      if (!response.ok) throw new Error('status ' + response.status);
      if (!WebAssembly.instantiateStreaming || !response.body || typeof TransformStream !== 'function') {
        return response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
      }
      const watched = new Response(watchCode(response), { headers: { 'Content-Type': 'application/wasm' } });
      return WebAssembly.instantiateStreaming(watched, imports);
    }).then((made) => {
      codeNearlyIn();
      receive(made.instance, made.module);
    }, (e) => {
      // As the runtime says it when it fetches the code itself.
      startFailed('its code stopped: ' + e.message);
    });
    return {};
  };

  // The game's sound needs the browser's audio context, which takes a fresh browser a tenth of
  // a second to make at 4x slower and is silent until the first touch or key anyway: it is
  // made at that touch or key (an event the browser counts as the player's, where it is made
  // playing at once; on any other it is made silent and resumed at the next), and the game
  // opens its sound at the next refresh (web/sound_at_first_touch.h). A browser without sound
  // lets the game open it at once and hear that there is none.
  const Context = window.AudioContext || window.webkitAudioContext;
  let soundContext = null;
  const soundGestures = ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'touchstart', 'touchend'];
  const openSound = () => {
    if (!soundContext) {
      try {
        soundContext = new Context();
      } catch (e) {
        return;
      }
      window.Module.SDL2 = window.Module.SDL2 || {};
      window.Module.SDL2.audioContext = soundContext;
    }
    if (soundContext.state !== 'suspended') {
      soundGestures.forEach((type) => { document.removeEventListener(type, openSound, true); });
      return;
    }
    soundContext.resume().catch(() => { /* asked again at the next touch */ });
  };
  if (Context) soundGestures.forEach((type) => { document.addEventListener(type, openSound, true); });
  const sound = { mayOpen: () => !Context || soundContext !== null };


  // The `script` option's text: there before main runs, which waits for it (preRun).
  let script;
  const gameScript = () => script;

  const gameReady = () => {
    firstFrameCame();
    showSoundHint();
  };

  window.Module = {
    canvas,
    // SDL_image and SDL_mixer decode, as on the desktop; the browser does not.
    noImageDecoding: true,
    noAudioDecoding: true,
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
    instantiateWasm: fetchCode,
    // The game starts once the script, if any, and the first frame's files are there.
    preRun: [() => {
      const module = window.Module;
      codeRunning(module.FS);
      module.addRunDependency('carwash-launch');
      Promise.all([scriptText, firstFrameSettled]).then((both) => {
        script = both[0];
        // Main runs within, and may throw: the wait is armed first.
        awaitFirstFrame();
        module.removeRunDependency('carwash-launch');
      });
    }],
    // The code failed to compile or instantiate, or stopped; only before the first frame is
    // that a build that cannot start.
    onAbort(what) { startFailed('its code stopped: ' + what); },
  };

  // The game's code runs once the first picture is on the screen, or soon regardless: its
  // start is one long task, which would otherwise hold back the picture's first paint even on
  // a fast network. Its files are fetched meanwhile (index.html preloads them).
  const FIRST_PICTURE_WAIT_MS = 1000;
  const firstPictureShown = () => {
    const picture = document.querySelector('#first-picture img');
    let painted;
    if (picture && window.PerformanceObserver && PerformanceObserver.supportedEntryTypes &&
        PerformanceObserver.supportedEntryTypes.indexOf('largest-contentful-paint') >= 0) {
      // The browser says when the picture reached the screen, not only when it was drawn.
      painted = new Promise((resolve) => {
        new PerformanceObserver((list, observer) => {
          observer.disconnect();
          resolve();
        }).observe({ type: 'largest-contentful-paint', buffered: true });
      });
    } else {
      const decoded = picture && picture.decode ? picture.decode().catch(() => {}) : Promise.resolve();
      painted = decoded.then(() => new Promise((resolve) => {
        requestAnimationFrame(() => { setTimeout(resolve, 0); });
      }));
    }
    return Promise.race([painted, new Promise((resolve) => { setTimeout(resolve, FIRST_PICTURE_WAIT_MS); })]);
  };
  const code = document.createElement('script');
  code.src = 'carwash.js';
  code.onerror = () => { startFailed('carwash.js could not be loaded'); };
  // Its last statements name the runtime's run: a file cut short never gets there.
  code.onload = () => {
    if (typeof window.Module.run !== 'function') startFailed('carwash.js did not run to its end');
  };
  firstPictureShown().then(() => {
    document.body.appendChild(code);
  });

  Object.assign(window.carwashPage, { gameScript, gameStarted, gameReady, sound });
})();
