// The program for Node beside a game in a window on the player's own store. Under Node every
// SQLite lock succeeds, so it cannot see the window's copy: run on the same store it once
// removed the window's log and shared memory, and the window's later writes never reached the
// file. Now the README's command keeps its progress in memory, and --store naming a file that a
// copy has open is refused: the window's later writes are in the file, which stays whole.
//
//   node node_store_test.js NATIVE_CARWASH NODE_CARWASH_JS CARWASH_SCRIPTS_JS DEMO_SCRIPT
'use strict';

const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert');

const [nativeProgram, nodeProgram, scriptsProgram, demoScript] = process.argv.slice(2).map((p) => path.resolve(p));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What a store file holds, read with a connection of its own: its rows as {key: value} and
// SQLite's integrity check; null while there is no file or no table yet.
const storeOf = (file) => {
  const read = spawnSync('python3', ['-c', `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
rows = {key: value for key, value in db.execute('SELECT key, value FROM kv')}
print(json.dumps({'rows': rows, 'integrity': db.execute('PRAGMA integrity_check').fetchone()[0]}))
`, file], { encoding: 'utf8' });
  return read.status === 0 ? JSON.parse(read.stdout) : null;
};

const waitFor = async (what, seconds, holds) => {
  const deadline = Date.now() + seconds * 1000;
  while (Date.now() < deadline) {
    if (holds()) return;
    await sleep(200);
  }
  assert.fail(`${what}: not within ${seconds} s`);
};

// An X server of the test's own: its display number comes back on a pipe.
const startXvfb = () => new Promise((resolve, reject) => {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let number = '';
  xvfb.stdio[3].on('data', (d) => {
    number += d.toString();
    if (number.includes('\n')) resolve({ xvfb, display: `:${number.trim()}` });
  });
  xvfb.on('error', reject);
  xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it said its display`)));
});

const exited = (child) => new Promise((resolve) => {
  if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode);
  else child.on('exit', (code) => resolve(code));
});

// The README's command for Node, with `args` after it, on the player's store of `env`.
const runNodeProgram = (args, env, cwd) => spawnSync(
  process.execPath, ['--no-experimental-fetch', nodeProgram, '--headless', '--script', demoScript,
                     '--trace', '-', ...args],
  { cwd, env, encoding: 'utf8', maxBuffer: 64 << 20, timeout: 300000 });

// From the title: Play, car 2's page, car 2 (reached, locked: the advert unlocks it), then car 2
// washed and driven off, which reaches car 3.
const windowScript = () => {
  const wash = spawnSync(process.execPath, ['--no-experimental-fetch', scriptsProgram, 'wash', '2'],
                         { encoding: 'utf8' });
  assert.strictEqual(wash.status, 0, wash.stderr);
  return 'wait 20\n' +                                  // on the title: the Node program runs
         'tap 564 247\nwait 1.5\ntap 930 406\nwait 1\n' + // Play; the next page holds car 2
         'tap 512 384\nwait 2\n' +                       // the advert; its reward unlocks car 2
         'tap 512 384\nwait 14.5\n' + wash.stdout +       // the drive-in and the wash
         'wait 4\ntap 512 630\nwait 11.2\n';               // Next: the drive-off, car 3 reached
};

// Without Xvfb (make test installs it) the window tests skip, as the display tests do.
const haveXvfb = spawnSync('sh', ['-c', 'command -v Xvfb']).status === 0;
let display = null;
let xvfb = null;
test.before(async () => {
  if (haveXvfb) ({ xvfb, display } = await startXvfb());
});
test.after(() => {
  if (xvfb) xvfb.kill();
});

const cases = [
  { what: 'the README\'s command', args: () => [], status: 0, says: 'progress is kept in memory' },
  { what: 'with --store naming the window\'s store', args: (store) => ['--store', store], status: 1,
    says: 'is not opened: SQLite\'s -wal file beside it says that another copy of the game has it open' },
];

for (const c of cases) {
  test(`the program for Node beside a window on the player's store (${c.what}) leaves the window's writes in a whole file`,
       { skip: !haveXvfb && 'no Xvfb to start' }, async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-node-store-'));
    const env = { ...process.env, HOME: path.join(work, 'home'), XDG_DATA_HOME: path.join(work, 'data'),
                  DISPLAY: display, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'x11',
                  // The X libraries keep what they allocate until the process ends.
                  ASAN_OPTIONS: 'detect_leaks=0' };
    fs.mkdirSync(env.HOME);
    const store = path.join(env.XDG_DATA_HOME, 'carwash', 'store.sqlite');
    const script = path.join(work, 'window.script');
    fs.writeFileSync(script, windowScript());
    const window = spawn(nativeProgram, ['--script', script, '--set', 'car_level=int:2',
                                         '--probe-url', 'http://127.0.0.1:9/'],
                         { cwd: work, env, stdio: ['ignore', 'ignore', 'pipe'] });
    let windowSaid = '';
    window.stderr.on('data', (d) => { windowSaid += d.toString(); });
    try {
      // The window's first launch is in the file: it has the store open.
      await waitFor('the window\'s first launch in its store', 60, () => {
        const s = storeOf(store);
        return !!(s && s.rows.temp === 1 && 'carselection7' in s.rows);
      });
      // Held still while the Node program runs, so that what it writes next comes after.
      window.kill('SIGSTOP');
      const node = runNodeProgram(c.args(store), env, work);
      window.kill('SIGCONT');
      assert.strictEqual(node.status, c.status, node.stderr);
      assert.ok(node.stderr.includes(c.says), node.stderr);
      if (c.status === 0) assert.ok(node.stdout.includes(' scene entered Dress_up'), 'the demo played');
      assert.ok(fs.existsSync(`${store}-wal`) && fs.existsSync(`${store}-shm`),
                'the window\'s log and shared memory are still beside its store');

      await waitFor('car 2 unlocked and car 3 reached by the window', 180, () => {
        const s = storeOf(store);
        return !!(s && s.rows.carselection2 === 1 && s.rows.car_level === 3);
      });
      window.kill('SIGTERM');
      assert.strictEqual(await exited(window), 0, windowSaid);
      const kept = storeOf(store);
      assert.strictEqual(kept.integrity, 'ok');
      assert.strictEqual(kept.rows.carselection2, 1);
      assert.strictEqual(kept.rows.car_level, 3);
    } finally {
      window.kill('SIGKILL');
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
}

test('the README\'s command keeps nothing on the disk, and --help says where it keeps its store', () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-node-store-'));
  try {
    const env = { ...process.env, HOME: path.join(work, 'home'), XDG_DATA_HOME: path.join(work, 'data') };
    const node = runNodeProgram([], env, work);
    assert.strictEqual(node.status, 0, node.stderr);
    assert.ok(node.stderr.includes('progress is kept in memory for this run'), node.stderr);
    // The demo's shots land in the current folder; nothing else does.
    assert.deepStrictEqual(fs.readdirSync(work).filter((f) => !f.endsWith('.png')), [],
                           'no data folder, and no store anywhere');
    const help = spawnSync(process.execPath, ['--no-experimental-fetch', nodeProgram, '--help'], { encoding: 'utf8' });
    assert.strictEqual(help.status, 0);
    assert.ok(help.stdout.includes('--store PATH      the key-value store (default: none, progress is kept in memory);\n' +
                                   '                    a file with a -wal or -shm beside it is refused'), help.stdout);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});

// Beside another connection's open write, --store is refused, and the write is kept whole
// once it commits. (The program for Node once wrote beside it and left a damaged file.)
test('the program for Node with --store beside an open write leaves the file whole', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-node-store-'));
  try {
    const store = path.join(work, 'store.sqlite');
    const made = spawnSync(nativeProgram, ['--headless', '--script', '-', '--store', store,
                                           '--probe-url', 'http://127.0.0.1:9/'],
                           { input: 'wait 0.1\n', encoding: 'utf8', env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
    assert.strictEqual(made.status, 0, made.stderr);
    const writer = spawn('python3', ['-c', `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute('BEGIN IMMEDIATE')
db.execute("UPDATE kv SET value = 5 WHERE key = 'car_level'")
print('open', flush=True)
sys.stdin.readline()
db.execute('COMMIT')
`, store], { stdio: ['pipe', 'pipe', 'inherit'] });
    await new Promise((resolve) => writer.stdout.once('data', resolve));
    const node = runNodeProgram(['--store', store], process.env, work);
    writer.stdin.end('\n');
    assert.strictEqual(await exited(writer), 0);
    assert.strictEqual(node.status, 1, node.stderr);
    assert.ok(node.stderr.includes('is not opened: SQLite\'s -wal file beside it'), node.stderr);
    const kept = storeOf(store);
    assert.strictEqual(kept.integrity, 'ok');
    assert.strictEqual(kept.rows.car_level, 5);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
