// The desktop program built for Node plays the project's own scripts exactly as the native
// program does: the same trace, byte for byte, and screenshots within one level a channel.
//
//   node node_matches_native.js NATIVE_CARWASH NODE_CARWASH_JS ASSETS SCRIPT...
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert');
const png = require('../../tools/web/png.js');

const [nativeProgram, nodeProgram, assets, ...scripts] = process.argv.slice(2);
if (!fs.existsSync(nativeProgram)) {
  console.error(`${nativeProgram} is not there: build the native program first (make test builds it), ` +
                'or name one with make web-test NATIVE_CARWASH=PATH');
  process.exit(1);
}

// Runs one program on a script in a fresh folder; returns the folder.
const play = (command, args, script, dir) => {
  fs.mkdirSync(path.join(dir, 'shots'), { recursive: true });
  execFileSync(command, [...args, '--headless', '--script', script, '--trace',
                         path.join(dir, 'trace.txt'), '--store', path.join(dir, 'store.sqlite'),
                         '--shots', path.join(dir, 'shots'), '--assets', assets, '--lang', 'en',
                         '--probe-url', 'http://127.0.0.1:9/'],
               { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'], timeout: 600000 });
  return dir;
};

for (const script of scripts) {
  test(`the Node program plays ${path.basename(script)} as the native one does`, () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-node-'));
    try {
      const native = play(nativeProgram, [], script, path.join(work, 'native'));
      const node = play(process.execPath, ['--no-experimental-fetch', nodeProgram], script,
                        path.join(work, 'node'));
      const nativeTrace = fs.readFileSync(path.join(native, 'trace.txt'), 'utf8');
      const nodeTrace = fs.readFileSync(path.join(node, 'trace.txt'), 'utf8');
      assert.ok(nativeTrace.length > 0, 'the native program wrote a trace');
      if (nodeTrace !== nativeTrace) {
        const a = nativeTrace.split('\n'), b = nodeTrace.split('\n');
        const i = a.findIndex((line, k) => line !== b[k]);
        assert.fail(`traces part at line ${i + 1}:\n  native: ${a[i]}\n  node:   ${b[i]}`);
      }
      const shots = fs.readdirSync(path.join(native, 'shots')).sort();
      assert.deepStrictEqual(fs.readdirSync(path.join(node, 'shots')).sort(), shots);
      for (const shot of shots) {
        const d = png.compare(png.read(path.join(native, 'shots', shot)),
                              png.read(path.join(node, 'shots', shot)));
        assert.ok(d.sameSize && d.largest <= 1,
                  `${shot}: a channel differs by ${d.largest} levels (at most 1 allowed)`);
      }
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
}
