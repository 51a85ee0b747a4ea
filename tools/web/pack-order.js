#!/usr/bin/env node
// The order a page fetches the asset pack in, and the bundles it comes in, found by playing
// with the Node program.
//
// Launch: played from a pack with nothing in it, the trace names each picture, particle file
// and sound as it is first asked for (asset-missing) and each sound as it is played. What is
// asked for before the first scene asks for the next one is `launch`, each file with the first
// frame that asks for it: the page starts the game once the files of
// frame 0 are in, and steps to no frame before its files are. Only time drives the first
// scene, never the player: it is played once as it is and once poked with taps and the back
// key, and both must ask for the same files in the same frames (a pause only makes a file
// needed later). `waitFrame` is the first scene's change frame.
//
// Scenes: every screen is played, each car and each title language, its settings panel and
// language popup opened, every decoration put on, each way back taken, from a store as a
// first launch leaves it and from one with every car open. A player's finger needs real
// pictures to hit, so these are played from the whole pack, each file the program opens
// written among the trace's lines (asset-opens.js), with a `dump` as a mark before each change
// of scene's frame. What a scene and the layers over it open while it runs, from its build on
// (the request's frame) to the next change, and every picture its tree holds at the mark, are
// its files (`scenes`); the wash's depend on the car, so they are kept by car ("CLASS 3").
// A file that an earlier scene of the same run opened first is named again only when the
// scene shows it (so that the page can decode it ahead for that scene): every way into a scene
// passes the scenes before it, whose files the page has by then. `next` is which scenes
// each one can build (the game's changes of scene and the ways back, its scene graph); a
// change the runs see that the graph lacks stops the build, for the page would not wait for
// that scene's files.
//
// What the runs know of the game (its scene graph, its cars and titles, the keys they set and
// where its buttons stand) the game says itself: NODE_SCRIPTS_JS prints it (carwash-scripts
// game), as it prints each car's wash.
//
// The background music is no file to wait for (`music`): the page starts it when it has come,
// and no page is heard before its first touch anyway.
//
// Bundles: the pack as a few files in first-use order (launch's first frame, the rest of the
// loading screen, the title, car selection, the drive-in, the wash's shared files, each car's
// own, then later music and anything no run opened), each a run of entries "NAME SIZE\n" and SIZE bytes after
// a first line BUNDLE_MAGIC (web/page_pack_format.js, the page's and this tool's one copy), so
// that a page can hand each file on as soon as its bytes have come.
//
// With CODE, the game's code for the page (carwash.wasm), the list says where in it the page
// is near its end (`nearEnd`: the offsets from which about AHEAD_BYTES are left on the wire,
// served as it is and compressed), so that the page can ask for the next bundle while the
// code's last bytes come.
//
//   node pack-order.js NODE_CARWASH_JS NODE_SCRIPTS_JS PACK_DIR NAMES_TXT OUT_DIR [CODE]
'use strict';

const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const { BUNDLE_MAGIC, AHEAD_BYTES } = require('../../web/page_pack_format.js');
// Plays of the Node program at once: the build's own share of the machine.
const PLAYS_AT_ONCE = 4;

// The first scene to its end, and the same with a player poking at it.
const FIRST_SCENE = 'wait 10.5\n';
const FIRST_SCENE_POKED = [
  'frames 20', 'tap 512 384', 'frames 40', 'back', 'frames 40',
  'drag 0.5 100 100 900 600', 'tap 60 700', 'back', 'wait 10.5',
].join('\n') + '\n';

// ---- a tour of the game, as the player's finger ------------------------------------------

// A tap where the game puts a button: design units (origin bottom-left), as the game says.
const tap = ([x, y]) => `tap ${x} ${y}\n`;

// From the loading screen to the wash of `car` and back, with every layer of the title and
// car selection opened and each way back taken; `titleNumber` is the language chosen in the
// popup. A first launch's store has every lockable car locked: `unlock` washes the first car,
// which reaches the next, and asks for that one's advert first.
const tourOf = (game, washScript) => {
  const { title, languagePopup, selection, wash } = game.taps;
  const play = tap(title.play) + 'wait 1.5\n';
  const nextPage = tap(selection.next) + 'wait 1\n';
  const previousPage = tap(selection.previous) + 'wait 1\n';
  // A settings panel opened, its sound switched off and on again, and closed.
  const settingsPanel = (panel) => tap(panel.settings) + 'wait 1.5\n' + tap(panel.sound) + 'wait 1.1\n' +
                                   tap(panel.sound) + 'wait 1.1\n' + tap(panel.settings) + 'wait 1.5\n';
  // Every decoration of each drawer (tyres, stickers, paint), one after another: a pick
  // closes the drawer.
  const everyDecoration = () => {
    let s = '';
    for (const category of wash.categories)
      for (const item of wash.drawer) s += tap(category) + tap(item);
    return s + 'wait 1\n';
  };
  // One car from car selection, with its page shown: the drive-in, the wash, every
  // decoration, the wash's settings panel, the drive-off and back to car selection.
  const washCar = (car) => tap(selection.car) + 'wait 14.5\n' + washScript(car) + 'wait 4\n' + everyDecoration() +
                           settingsPanel(wash) + tap(wash.next) + 'wait 11.2\n';
  return (car, titleNumber, { unlock = false, everyPage = false } = {}) => {
    let s = 'wait 11\n' + settingsPanel(title) +
            tap(title.languages) + 'wait 2.2\n' + tap(languagePopup.close) + 'wait 0.5\n' +   // the popup, closed
            tap(title.languages) + 'wait 2.2\n' +                                            // the popup, a language chosen
            tap(languagePopup.languages[titleNumber - 1]) + 'wait 1\n' +
            play + settingsPanel(selection) +
            tap(selection.home) + 'wait 1.5\n' + play +                                      // home, and back again
            'back\nwait 1.5\n' + play;                                                       // the back key, and back again
    if (everyPage) s += nextPage.repeat(game.selectionPages) + previousPage.repeat(game.selectionPages);
    if (unlock) s += washCar(game.cars.first) + nextPage + tap(selection.car) + 'wait 0.5\n';
    s += nextPage.repeat(car - game.cars.first) + washCar(car);
    // The drive-in's way back to the title.
    s += tap(selection.car) + 'wait 3\nback\nwait 1.5\n';
    return s;
  };
};

// The runs: `cars` the cars each drive-in of the run carries, in order.
const runs = (game, washScript) => {
  const tour = tourOf(game, washScript);
  const { first, last, firstLockable, lastLockable } = game.cars;
  // The car a first launch's first wash reaches.
  const second = first + 1;
  const open = ['--set', `${game.keys.progress}=int:${last}`];
  for (let n = firstLockable; n <= lastLockable; ++n) open.push('--set', `${game.keys.unlocks[n]}=bool:true`);
  const all = [{ what: 'a first launch', args: [], script: tour(second, 4, { unlock: true, everyPage: true }),
                 cars: [first, second, first] }];
  for (let car = first; car <= last; ++car)
    all.push({ what: `car ${car}`, args: open, script: tour(car, (car % game.titles) + 1), cars: [car, first] });
  for (let title = 1; title <= game.titles; ++title)
    all.push({ what: `title ${title}`, args: ['--set', `${game.keys.title}=int:${title}`], script: 'wait 11\n', cars: [] });
  return all;
};

// What the runs know of the game, as the game says it (carwash-scripts game): its scene graph,
// with the screens named by their place in its loop (the bundles are named so too), its cars,
// titles, keys and buttons.
const askTheGame = (scriptsProgram) => {
  let game;
  try {
    game = JSON.parse(execFileSync(process.execPath, ['--no-experimental-fetch', scriptsProgram, 'game'],
                                   { encoding: 'utf8', timeout: 60000 }));
  } catch (e) {
    fail(`the game did not say what it is (${path.basename(scriptsProgram)} game): ${e.message}`);
  }
  const loop = game && game.scenes && Array.isArray(game.scenes.loop) ? game.scenes.loop : [];
  if (loop.length !== 5 || loop[0] !== game.scenes.first)
    fail(`the game's loop (${loop.join(', ')}) is not the five screens the bundles are named by, from the first`);
  const [first, title, selection, driveIn, wash] = loop;
  game.screens = { first, title, selection, driveIn, wash };
  return game;
};

// ---- playing -----------------------------------------------------------------------------

const fail = (message) => {
  console.error(`pack-order: ${message}`);
  process.exit(1);
};

// The pack's files, as the page's build has them.
const packFiles = (dir) => {
  return fs.readdirSync(dir).filter((name) => /\.(png|mp3|plist)$/.test(name) &&
                                              name !== 'contact_sheet.png' &&
                                              fs.statSync(path.join(dir, name)).isFile());
};

const namesInOrder = (namesTxt) => {
  return fs.readFileSync(namesTxt, 'utf8').split('\n').map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#'));
};

// The Node program's trace of `script`, from the pack `pack` (an empty one by default): with
// `opens`, each file it opens from the pack comes as a line "#open NAME" among the trace's.
const play = (program, script, { args = [], pack = null, opens = false } = {}) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-pack-order-'));
  const assets = pack || path.join(work, 'empty-pack');
  if (!pack) fs.mkdirSync(assets);
  const node = ['--no-experimental-fetch'];
  if (opens) node.push('--require', path.join(__dirname, 'asset-opens.js'));
  const child = spawn(process.execPath,
                      [...node, program, '--headless', '--script', '-', '--trace', '-',
                       '--assets', assets, '--store', path.join(work, 's.sqlite'), '--shots', work,
                       '--lang', 'en', '--probe-url', 'http://127.0.0.1:9/', ...args],
                      { stdio: ['pipe', 'pipe', 'pipe'], timeout: 300000,
                        env: { ...process.env, CARWASH_OPENS_DIR: opens ? assets : '' } });
  const out = [], err = [];
  child.stdout.on('data', (d) => out.push(d));
  child.stderr.on('data', (d) => err.push(d));
  child.stdin.end(script);
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('close', (code, signal) => {
      fs.rmSync(work, { recursive: true, force: true });
      if (code !== 0) {
        const said = Buffer.concat(err).toString('utf8').trim().split('\n').slice(-3).join(' / ');
        reject(new Error(`exit ${signal || code}: ${said}`));
        return;
      }
      resolve(Buffer.concat(out).toString('utf8').split('\n').filter(Boolean));
    });
  });
};

// Each of `items` through `fn`, `at once` of them at a time, in their order.
const eachAtOnce = async (items, atOnce, fn) => {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await fn(items[i]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(atOnce, items.length) }, worker));
  return results;
};

const frameOf = (line) => Math.round(parseFloat(line) * 60);
const fields = (line) => line.split(' ');
const isOpen = (line) => line.startsWith('#open ');

// What a trace line asks of the pack: a file, or null.
const askedFile = (line) => {
  if (isOpen(line)) return line.slice('#open '.length);
  const [, kind, what, file] = fields(line);
  if (kind === 'asset-missing') return what;
  if (kind === 'audio' && (what === 'music' || what === 'effect')) return file;
  return null;
};

const musicOf = (trace) => trace.filter((l) => fields(l)[1] === 'audio' && fields(l)[2] === 'music').map((l) => fields(l)[3]);

// The first scene's change frame, and what it asks for before it: [name, frame] in order.
const askedBeforeTheChange = (trace) => {
  const change = trace.find((l) => fields(l)[1] === 'scene' && fields(l)[2] === 'replace');
  if (!change) fail('the first scene never asked for the next one');
  const waitFrame = frameOf(change);
  const asked = [];
  for (const line of trace) {
    if (frameOf(line) >= waitFrame) break;
    const file = askedFile(line);
    if (file && !asked.some(([name]) => name === file)) asked.push([file, frameOf(line)]);
  }
  return { waitFrame, asked, music: [...new Set(musicOf(trace))] };
};

// The frames a script command runs (the runner's table), and how one is cut after `n` of
// them, where it can be.
const commandFrames = (line) => {
  const [command, ...args] = line.replace(/#.*/, '').trim().split(/\s+/);
  switch (command) {
    case '': case 'host-scale': case 'shot': case 'dump': return 0;
    case 'wait': return Math.round(60 * Number(args[0]));
    case 'frames': return Number(args[0]);
    case 'tap': return 2;
    case 'drag': return 2 + Math.max(1, Math.round(60 * Number(args[0])));
    default: return 1;
  }
};
const cutCommand = (line, n, what) => {
  const [command, ...args] = line.trim().split(/\s+/);
  const all = commandFrames(line);
  if (command === 'wait' || command === 'frames') return [`frames ${n}`, `frames ${all - n}`];
  if (command === 'tap' && n === 1) return [`down ${args.join(' ')}`, `up ${args.join(' ')}`];
  fail(`playing ${what}, a change of scene comes in the middle of "${line}": give it a command of its own`);
};

// `script` with a `dump` after each of `frames` frames (in order): its node lines mark where
// the frame after it starts among the trace's lines.
const withMarks = (script, frames, what) => {
  const out = [];
  let done = 0, next = 0;
  const lines = script.split('\n');
  for (let i = 0; i < lines.length; ++i) {
    let line = lines[i];
    while (next < frames.length && done + commandFrames(line) > frames[next]) {
      const n = frames[next] - done;
      if (n > 0) {
        const [before, after] = cutCommand(line, n, what);
        out.push(before);
        done += n;
        line = after;
      }
      out.push('dump');
      ++next;
    }
    while (next < frames.length && done + commandFrames(line) === frames[next] && commandFrames(line) > 0) {
      out.push(line);
      done += commandFrames(line);
      line = '';
      out.push('dump');
      ++next;
    }
    out.push(line);
    done += commandFrames(line);
  }
  return out.join('\n');
};

// Each file a run asks for, with the scene it belongs to: the scene the game is in, which is
// the incoming one from its request's frame on (its build comes before the `replace` line of
// that frame). The run is played once for its changes of scene and again with a mark before
// each, from the whole pack, as a player's finger needs real pictures to hit. Every change
// must be one of the game's scene graph. The wash's files are kept by car ("CLASS CAR"): the
// car is the one the run's drive-in carries.
const filesByScene = async (program, packDir, run, game) => {
  const { driveIn, wash } = game.screens;
  const first = await play(program, run.script, { args: run.args, pack: packDir });
  const changes = first.filter((l) => fields(l)[1] === 'scene' && fields(l)[2] === 'replace')
    .map((l) => ({ frame: frameOf(l), scene: fields(l)[3], line: l }));
  // A mark before each change's frame, and one after it where the next change leaves room:
  // that one shows the new scene just built, whole.
  const marks = [];
  const frames = run.script.split('\n').reduce((n, line) => n + commandFrames(line), 0);
  changes.forEach((c, i) => {
    marks.push({ frame: c.frame - 1, built: false });
    const room = i + 1 < changes.length ? c.frame < changes[i + 1].frame - 1 : c.frame < frames;
    if (room) marks.push({ frame: c.frame, built: true });
  });
  const marked = await play(program, withMarks(run.script, marks.map((m) => m.frame), run.what),
                      { args: run.args, pack: packDir, opens: true });
  const found = [];
  let scene = game.scenes.first, car = 0, drives = 0, changed = 0, marksSeen = 0, inDump = false, dumped = '';
  const keyOf = () => (scene === wash ? `${scene} ${car}` : scene);
  for (const line of marked) {
    const isNode = !isOpen(line) && fields(line)[1] === 'node';
    const builtMark = isNode && !inDump && marks[marksSeen] && marks[marksSeen].built;
    if (isNode && !inDump) ++marksSeen;
    if (builtMark) dumped = keyOf();
    if (isNode && !inDump && !builtMark) {
      // Each mark shows a scene whole, the one about to make way or the one just built: every
      // picture it holds is one of its files, even those an earlier scene opened first.
      dumped = keyOf();
      const change = changes[changed++];
      if (!change) fail(`playing ${run.what}, a mark came that no change of scene asked for`);
      if (!(game.scenes.next[scene] || []).includes(change.scene))
        fail(`playing ${run.what}, ${scene} built ${change.scene} (${change.line}), which the game's scene graph lacks`);
      if (change.scene === driveIn) {
        car = run.cars[drives++];
        if (!car) fail(`playing ${run.what}, a drive-in came that the run did not expect`);
      }
      scene = change.scene;
    }
    inDump = isNode;
    if (isNode) {
      const [, , , type, name] = fields(line);
      if (['Sprite', 'ImageButton', 'Particles'].includes(type)) found.push([dumped, name]);
      continue;
    }
    const file = askedFile(line);
    if (file) found.push([keyOf(), file]);
  }
  if (changed !== changes.length || marksSeen !== marks.length)
    fail(`playing ${run.what}, the marked run changed scenes otherwise`);
  const again = marked.filter((l) => !isOpen(l) && fields(l)[1] === 'scene' && fields(l)[2] === 'replace');
  if (JSON.stringify(again) !== JSON.stringify(changes.map((c) => c.line)))
    fail(`playing ${run.what}, the marked run changed scenes in other frames`);
  return { found, music: musicOf(marked.filter((l) => !isOpen(l))) };
};

// A particle file's picture is asked for only once the file is read.
const withTheirPictures = (names, packDir, files) => {
  const all = [];
  for (const name of names) {
    all.push(name);
    if (!name.endsWith('.plist') || !files.has(name)) continue;
    const texture = /<key>textureFileName<\/key>\s*<string>([^<]+)<\/string>/
      .exec(fs.readFileSync(path.join(packDir, name), 'utf8'));
    if (texture && files.has(texture[1])) all.push(texture[1]);
  }
  return all;
};

// ---- bundles -----------------------------------------------------------------------------

const writeBundle = (file, names, packDir) => {
  const parts = [Buffer.from(BUNDLE_MAGIC)];
  for (const name of names) {
    const data = fs.readFileSync(path.join(packDir, name));
    parts.push(Buffer.from(`${name} ${data.length}\n`), data);
  }
  fs.writeFileSync(file, Buffer.concat(parts));
};

// Where in the code about AHEAD_BYTES are left on the wire: as it is, and compressed as a
// static server compresses it (how well its parts compress differs, so counting what has come
// tells nothing of what is left without this).
const codeNearItsEnd = (file) => {
  const data = fs.readFileSync(file);
  const packed = (n) => zlib.gzipSync(data.subarray(0, n), { level: 6 }).length;
  const whole = packed(data.length);
  let low = 0, high = data.length;
  while (high - low > 4096) {
    const mid = (low + high) >> 1;
    if (whole - packed(mid) > AHEAD_BYTES) low = mid;
    else high = mid;
  }
  return { file: path.basename(file), bytes: data.length,
           nearEnd: { plain: Math.max(0, data.length - AHEAD_BYTES), compressed: high } };
};

const main = async () => {
  const [program, scriptsProgram, packDir, namesTxt, outDir, code] = process.argv.slice(2);
  if (!outDir) fail('usage: pack-order.js NODE_CARWASH_JS NODE_SCRIPTS_JS PACK_DIR NAMES_TXT OUT_DIR [CODE]');
  const files = new Set(packFiles(packDir));
  const game = askTheGame(scriptsProgram);
  const { title, selection, driveIn, wash } = game.screens;

  // Launch and the loading screen.
  const played = {};
  for (const [how, script] of [['as it is', FIRST_SCENE], ['poked', FIRST_SCENE_POKED]]) {
    try {
      played[how] = askedBeforeTheChange(await play(program, script));
    } catch (e) {
      fail(`the Node program did not play the first scene: ${e.message}`);
    }
  }
  const { waitFrame, asked, music: firstMusic } = played['as it is'];
  if (JSON.stringify(played.poked) !== JSON.stringify(played['as it is']))
    fail('the first scene asks for other files, or in other frames, when a player pokes it: ' +
         'the page cannot know ahead what it needs');
  const music = new Set();
  const launch = [];
  for (const [name, frame] of asked) {
    if (firstMusic.includes(name)) {
      if (files.has(name)) music.add(name);
      continue;
    }
    for (const n of withTheirPictures([name], packDir, files))
      if (files.has(n) && !launch.some(([known]) => known === n)) launch.push([n, frame]);
  }
  if (launch.length === 0) fail('the first scene asked for no file of the pack');
  const inLaunch = new Set(launch.map(([name]) => name));

  // Every scene.
  const washScript = (car) => execFileSync(process.execPath, ['--no-experimental-fetch', scriptsProgram, 'wash', String(car)],
                                           { encoding: 'utf8', timeout: 60000 });
  const scenes = new Map();
  const tours = runs(game, washScript);
  const playedTours = await eachAtOnce(tours, PLAYS_AT_ONCE, async (run) => {
    try {
      return await filesByScene(program, packDir, run, game);
    } catch (e) {
      fail(`the Node program did not play ${run.what}: ${e.message}`);
    }
  });
  for (const played of playedTours) played.music.forEach((name) => { if (files.has(name)) music.add(name); });
  for (const [i, played] of playedTours.entries()) {
    for (const [scene, asked] of played.found) {
      for (const name of withTheirPictures([asked], packDir, files)) {
        if (!files.has(name) || music.has(name)) continue;
        if (scene === game.scenes.first && !inLaunch.has(name))
          fail(`playing ${tours[i].what}, the first scene asked for ${name}, which launch does not know`);
        if (!scenes.has(scene)) scenes.set(scene, new Set());
        scenes.get(scene).add(name);
      }
    }
  }

  // The bundles, in first-use order: each file in the first that needs it.
  const placed = new Set();
  const bundles = [];
  const bundle = (label, names) => {
    const fresh = [...new Set(names)].filter((n) => files.has(n) && !placed.has(n));
    if (fresh.length === 0) return;
    fresh.forEach((n) => placed.add(n));
    const bytes = fresh.reduce((n, name) => n + fs.statSync(path.join(packDir, name)).size, 0);
    bundles.push({ file: `${bundles.length + 1}-${label}.pack`, names: fresh, bytes });
  };
  const sceneFiles = (scene) => [...(scenes.get(scene) || [])];
  bundle('launch', launch.filter(([, frame]) => frame === 0).map(([name]) => name));
  bundle('loading', launch.map(([name]) => name).concat(firstMusic.filter((n) => music.has(n))));
  bundle('title', sceneFiles(title));
  bundle('selection', sceneFiles(selection));
  bundle('drive-in', sceneFiles(driveIn));
  // What the washes of two cars or more share, then each car's own.
  const washes = [];
  for (let car = game.cars.first; car <= game.cars.last; ++car) washes.push(sceneFiles(`${wash} ${car}`));
  const count = new Map();
  washes.forEach((names) => names.forEach((n) => count.set(n, (count.get(n) || 0) + 1)));
  bundle('wash', [...count.keys()].filter((n) => count.get(n) > 1));
  washes.forEach((names, i) => bundle(`wash-car-${game.cars.first + i}`, names));
  // The music of later scenes, and whatever no run asked for, in the order the pack's list
  // of names keeps (one screen after another).
  bundle('music', [...music]);
  const listed = namesInOrder(namesTxt).filter((n) => files.has(n));
  bundle('rest', [...new Set([...listed, ...[...files].sort()])]);

  fs.mkdirSync(outDir, { recursive: true });
  for (const b of bundles) writeBundle(path.join(outDir, b.file), b.names, packDir);
  const sorted = {};
  for (const key of [...scenes.keys()].sort()) sorted[key] = [...scenes.get(key)];
  const list = {
    waitFrame, firstScene: game.scenes.first, launch, music: [...music], next: game.scenes.next, byCar: [wash],
    scenes: sorted, bundles,
  };
  if (code) list.code = codeNearItsEnd(code);
  fs.writeFileSync(path.join(outDir, 'bundles.json'), JSON.stringify(list, null, 1) + '\n');
  console.log(`pack-order: ${launch.filter(([, f]) => f === 0).length} files before the first frame, ` +
              `${files.size} in ${bundles.length} bundles: ` +
              bundles.map((b) => `${b.file} ${b.names.length} (${(b.bytes / 1024).toFixed(0)} KB)`).join(', '));
};

main().catch((e) => fail(e.message));
