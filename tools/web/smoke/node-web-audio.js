// Node has no Web Audio, and SDL 2.26 built without threads has no audio driver but the
// browser's one (its dummy driver needs an audio thread). For a Node run of the smoke program
// this plays the browser's part, and only that: an AudioContext whose script processor asks
// for a buffer of samples on a timer, at the pace of its sample rate, as a browser does, plus
// the `document` and `navigator` that SDL's and Emscripten's audio code look at. Everything
// between the request for samples and the decoded MP3 is the real library code. (A pre-js: it
// runs inside the program's own script, so it is strict in a function of its own.)
(() => {
  'use strict';

  if (typeof AudioContext === 'undefined' && typeof process === 'object') {
    globalThis.AudioContext = class {
      constructor() {
        this.sampleRate = 44100;
        this.state = 'running';
        this.destination = {};
      }
      resume() { this.state = 'running'; return Promise.resolve(); }
      close() { this.state = 'closed'; return Promise.resolve(); }
      createScriptProcessor(frames, inputs, outputs) {
        const channels = Array.from({ length: outputs }, () => new Float32Array(frames));
        const outputBuffer = {
          numberOfChannels: outputs,
          length: frames,
          sampleRate: this.sampleRate,
          getChannelData: (c) => channels[c],
        };
        const periodMs = (frames / this.sampleRate) * 1000;
        let timer = null;
        const node = {
          onaudioprocess: null,
          connect() {
            timer = setInterval(() => {
              if (node.onaudioprocess) node.onaudioprocess({ outputBuffer });
            }, periodMs);
          },
          disconnect() { clearInterval(timer); },
        };
        return node;
      }
    };
    if (typeof document === 'undefined') {
      globalThis.document = {
        addEventListener() {},
        removeEventListener() {},
        getElementById() { return null; },
      };
    }
    if (typeof navigator === 'undefined') globalThis.navigator = {};
  }
})();
