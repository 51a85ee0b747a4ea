#!/usr/bin/env node
// The order a page fetches the asset pack in (assets/pack.json), found by playing: the Node
// program plays the first scene from a pack with nothing in it, so that its trace names each
// picture and particle file as it is first asked for (asset-missing) and each sound as it is
// first played. What is asked for before the first scene asks for the next one is `launch`,
// each file with the first frame that asks for it: the page starts the game once the files of
// frame 0 are in, and steps to no frame before its files are. Only time drives the first
// scene, never the player: it is played once as it is and once poked with taps and the back
// key, and both must ask for the same files in the same frames (a pause only makes a file
// needed later). `waitFrame` is the first change's frame: before it the page waits for every
// other file, which it fetches meanwhile (`rest`) in the order the pack's list of names keeps
// (one screen after another), with whatever the list does not name last. The background
// music is no file to wait for (`music`): the page starts it when it has come, and no page is
// heard before its first touch anyway; it is fetched right after the first frame's files.
//
//   node pack-order.js NODE_CARWASH_JS PACK_DIR NAMES_TXT OUT_JSON
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The first scene to its end, and the same with a player poking at it.
const FIRST_SCENE = 'wait 10.5\n';
const FIRST_SCENE_POKED = [
  'frames 20', 'tap 512 384', 'frames 40', 'back', 'frames 40',
  'drag 0.5 100 100 900 600', 'tap 60 700', 'back', 'wait 10.5',
].join('\n') + '\n';

function fail(message) {
  console.error(`pack-order: ${message}`);
  process.exit(1);
}

// The pack's files, as web/copy-assets.cmake copies them.
function packFiles(dir) {
  return fs.readdirSync(dir).filter((name) => /\.(png|mp3|plist)$/.test(name) &&
                                              name !== 'contact_sheet.png' &&
                                              fs.statSync(path.join(dir, name)).isFile());
}

function namesInOrder(namesTxt) {
  return fs.readFileSync(namesTxt, 'utf8').split('\n').map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#'));
}

// The trace of the first scene, played from an empty pack.
function firstSceneTrace(program, script) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-pack-order-'));
  try {
    const empty = path.join(work, 'empty-pack');
    fs.mkdirSync(empty);
    const out = execFileSync(process.execPath,
                             ['--no-experimental-fetch', program, '--headless', '--script', '-',
                              '--trace', '-', '--assets', empty, '--store', path.join(work, 's.sqlite'),
                              '--lang', 'en', '--probe-url', 'http://127.0.0.1:9/'],
                             { input: script, encoding: 'utf8', maxBuffer: 64 << 20,
                               stdio: ['pipe', 'pipe', 'pipe'], timeout: 120000 });
    return out.split('\n').filter(Boolean);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// The first scene's change frame, and what it asks for before it: [name, frame] in order.
function askedBeforeTheChange(trace) {
  const frameOf = (line) => Math.round(parseFloat(line) * 60);
  const change = trace.find((l) => l.split(' ')[1] === 'scene' && l.split(' ')[2] === 'replace');
  if (!change) fail('the first scene never asked for the next one');
  const waitFrame = frameOf(change);
  const asked = [];
  for (const line of trace) {
    if (frameOf(line) >= waitFrame) break;
    const [, kind, what, file] = line.split(' ');
    if (kind === 'asset-missing') asked.push([what, frameOf(line)]);
    if (kind === 'audio' && (what === 'music' || what === 'effect') &&
        !asked.some(([name]) => name === file)) asked.push([file, frameOf(line)]);
  }
  const music = trace.filter((l) => l.split(' ')[1] === 'audio' && l.split(' ')[2] === 'music')
    .map((l) => l.split(' ')[3]);
  return { waitFrame, asked, music: [...new Set(music)] };
}

function main() {
  const [program, packDir, namesTxt, outFile] = process.argv.slice(2);
  if (!outFile) fail('usage: pack-order.js NODE_CARWASH_JS PACK_DIR NAMES_TXT OUT_JSON');
  const played = {};
  for (const [how, script] of [['as it is', FIRST_SCENE], ['poked', FIRST_SCENE_POKED]]) {
    try {
      played[how] = askedBeforeTheChange(firstSceneTrace(program, script));
    } catch (e) {
      fail(`the Node program did not play the first scene: ${e.message}`);
    }
  }
  const { waitFrame, asked, music: playedMusic } = played['as it is'];
  if (JSON.stringify(played.poked) !== JSON.stringify(played['as it is']))
    fail('the first scene asks for other files, or in other frames, when a player pokes it: ' +
         'the page cannot know ahead what it needs');

  const files = new Set(packFiles(packDir));
  const launch = [], music = [];
  const add = (name, frame) => {
    if (files.has(name) && !launch.some(([n]) => n === name)) launch.push([name, frame]);
  };
  for (const [name, frame] of asked) {
    if (playedMusic.includes(name)) {
      if (files.has(name) && !music.includes(name)) music.push(name);
      continue;
    }
    add(name, frame);
    // A particle file's picture is asked for only once the file is read.
    if (name.endsWith('.plist') && files.has(name)) {
      const texture = /<key>textureFileName<\/key>\s*<string>([^<]+)<\/string>/
        .exec(fs.readFileSync(path.join(packDir, name), 'utf8'));
      if (texture) add(texture[1], frame);
    }
  }
  if (launch.length === 0) fail('the first scene asked for no file of the pack');
  const listed = namesInOrder(namesTxt).filter((n) => files.has(n));
  const rest = [...new Set([...listed, ...[...files].sort()])]
    .filter((n) => !launch.some(([name]) => name === n) && !music.includes(n));
  const lines = (items) => items.map((item) => '  ' + JSON.stringify(item)).join(',\n');
  fs.writeFileSync(outFile, `{\n "waitFrame": ${waitFrame},\n "launch": [\n${lines(launch)}\n ],\n` +
                            ` "music": [\n${lines(music)}\n ],\n "rest": [\n${lines(rest)}\n ]\n}\n`);
  const first = launch.filter(([, frame]) => frame === 0).length;
  console.log(`pack-order: ${first} files before the first frame, ${launch.length - first} more ` +
              `for the first scene, ${music.length} music, ${rest.length} before frame ${waitFrame}`);
}

main();
