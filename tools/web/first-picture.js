#!/usr/bin/env node
// The page's first picture: the game's own frame 0 (the loading screen as launch draws it),
// which the page shows the moment it arrives, long before the game's code and pack have come.
// The Node program plays a script of one `shot` from the pack and saves that frame; it goes
// out as a JPEG (cjpeg, from Debian's libjpeg-turbo-progs), a few tens of KB where the frame's
// PNG is several hundred, for on a slow network it is what the page waits on to show anything.
//
//   node first-picture.js NODE_CARWASH_JS PACK_DIR CJPEG OUT_JPG
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const png = require('./png.js');

// A full-screen picture that shows for a second or two, and stretched: the quality a glance
// needs, not a close look.
const QUALITY = 70;

const fail = (message) => {
  console.error(`first-picture: ${message}`);
  process.exit(1);
};

// Frame 0 as the game draws it: its loading screen, in the program's own language.
const frameZero = (program, packDir, work) => {
  execFileSync(process.execPath,
               ['--no-experimental-fetch', program, '--headless', '--script', '-',
                '--shots', work, '--assets', packDir, '--store', path.join(work, 's.sqlite'),
                '--lang', 'en', '--probe-url', 'http://127.0.0.1:9/'],
               { input: 'shot first\n', stdio: ['pipe', 'ignore', 'pipe'], timeout: 120000 });
  return png.read(path.join(work, 'first.png'));
};

// cjpeg reads no PNG: the frame goes to it as a plain PPM.
const toPpm = ({ width, height, rgba }) => {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`, 'latin1');
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    rgb[i] = rgba[j];
    rgb[i + 1] = rgba[j + 1];
    rgb[i + 2] = rgba[j + 2];
  }
  return Buffer.concat([header, rgb]);
};

const main = () => {
  const [program, packDir, cjpeg, outFile] = process.argv.slice(2);
  if (!outFile) fail('usage: first-picture.js NODE_CARWASH_JS PACK_DIR CJPEG OUT_JPG');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-first-picture-'));
  try {
    let frame;
    try {
      frame = frameZero(program, packDir, work);
    } catch (e) {
      fail(`the Node program did not save its frame 0: ${e.stderr ? e.stderr.toString().trim() : e.message}`);
    }
    // Progressive: on a slow network the whole picture shows coarse at once, then sharpens.
    const jpeg = execFileSync(cjpeg, ['-quality', String(QUALITY), '-optimize', '-progressive'],
                              { input: toPpm(frame), maxBuffer: 16 << 20 });
    fs.writeFileSync(outFile, jpeg);
    console.log(`first-picture: ${frame.width}x${frame.height}, ${(jpeg.length / 1024).toFixed(0)} KB`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
};

main();
