#!/usr/bin/env node
// What the page's wasm holds: every function's bytes and every large table's, put down to the
// library or the part of the game they come from, as gzip sizes (a figure, not a check).
//
//   node tools/web/wasm-table.js --named NAMED.wasm [--served SERVED.wasm] [--build DIR]
//        [--out FILE] --inputs FILE...    the objects and libraries (.o, .a) the page links
//
// NAMED is the page's code linked as it is served but with its functions' names kept
// (--profiling-funcs); SERVED, the served file, gives the total the shares are scaled to. Each
// function is found by its name among the symbols the inputs define (the game's objects by
// their source folder, DIR being the build tree they are in; a library by its file); each table of data of 64 bytes or more, by its
// bytes in the data section. A group's gzip is of its bytes alone, one after another; as
// gzip gains across groups too, the shares scale those so that they sum to the file's gzip.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { option } = require('./options.js');

const args = process.argv.slice(2);
const named = option('--named');
const served = option('--served');
const buildTree = path.resolve(option('--build') || '.');
const out = option('--out');
const lines = [];
const say = (text) => lines.push(text);
const inputsAt = args.indexOf('--inputs');
const inputs = inputsAt >= 0 ? args.slice(inputsAt + 1).filter((f) => !f.startsWith('--')) : [];
if (!named || inputs.length === 0) {
  console.error('usage: wasm-table.js --named NAMED.wasm [--served SERVED.wasm] --inputs FILE...');
  process.exit(2);
}

// ---- reading wasm ---------------------------------------------------------------------------

class Reader {
  constructor(bytes, at = 0, end = bytes.length) {
    this.bytes = bytes;
    this.at = at;
    this.end = end;
  }
  u8() { return this.bytes[this.at++]; }
  u32() {
    let result = 0, shift = 0, byte;
    do {
      byte = this.bytes[this.at++];
      result += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    return result;
  }
  // A signed LEB128 of at most 32 bits, as i32.const holds.
  s32() {
    let result = 0, shift = 0, byte;
    do {
      byte = this.bytes[this.at++];
      result |= (byte & 0x7f) << shift;
      shift += 7;
    } while (byte & 0x80);
    return shift < 32 && byte & 0x40 ? result | (-1 << shift) : result;
  }
  name() {
    const length = this.u32();
    const text = this.bytes.toString('utf8', this.at, this.at + length);
    this.at += length;
    return text;
  }
  take(length) {
    const part = this.bytes.subarray(this.at, this.at + length);
    this.at += length;
    return part;
  }
}

// The sections of a module: by id, and the custom ones by name.
const sectionsOf = (bytes) => {
  if (bytes.readUInt32LE(0) !== 0x6d736100) throw new Error('not a wasm module');
  const r = new Reader(bytes, 8);
  const sections = [];
  while (r.at < bytes.length) {
    const id = r.u8();
    const size = r.u32();
    const start = r.at;
    let name = '';
    if (id === 0) name = r.name();
    sections.push({ id, name, start: r.at, end: start + size, size: r.at - start + (start + size - r.at) });
    r.at = start + size;
  }
  return sections;
};

const IMPORT_FUNCTION = 0;
const importedFunctions = (bytes, section) => {
  if (!section) return 0;
  const r = new Reader(bytes, section.start, section.end);
  let functions = 0;
  for (let n = r.u32(); n > 0; --n) {
    r.name();
    r.name();
    const kind = r.u8();
    if (kind === IMPORT_FUNCTION) {
      r.u32();
      ++functions;
    } else if (kind === 1) {  // a table: its type, then limits
      r.u8();
      if (r.u8() & 1) r.u32();
      r.u32();
    } else if (kind === 2) {  // a memory: limits
      if (r.u8() & 1) r.u32();
      r.u32();
    } else {  // a global: type, mutability
      r.u8();
      r.u8();
    }
  }
  return functions;
};

// An active segment's offset: its init expression, i32.const N end, as the linker writes it.
const segmentsOf = (bytes, section) => {
  if (!section) return [];
  const r = new Reader(bytes, section.start, section.end);
  const segments = [];
  for (let n = r.u32(); n > 0; --n) {
    const flags = r.u32();
    let offset = null;
    if (flags === 2) r.u32();
    if (flags !== 1) {
      const op = r.u8();
      if (op === 0x41) offset = r.s32();
      else r.u32();
      r.u8();  // end
    }
    const size = r.u32();
    segments.push({ offset, bytes: r.take(size) });
  }
  return segments;
};

// The final module: each function's body with its name, its data, and the sizes of all else.
const readModule = (file) => {
  const bytes = fs.readFileSync(file);
  const sections = sectionsOf(bytes);
  const byId = (id) => sections.find((s) => s.id === id);
  const names = new Map();
  const nameSection = sections.find((s) => s.id === 0 && s.name === 'name');
  if (nameSection) {
    const r = new Reader(bytes, nameSection.start, nameSection.end);
    while (r.at < nameSection.end) {
      const kind = r.u8();
      const size = r.u32();
      const end = r.at + size;
      if (kind === 1) {
        for (let n = r.u32(); n > 0; --n) {
          const index = r.u32();
          names.set(index, r.name());
        }
      }
      r.at = end;
    }
  }
  const first = importedFunctions(bytes, byId(2));
  const code = byId(10);
  const functions = [];
  if (code) {
    const r = new Reader(bytes, code.start, code.end);
    for (let n = r.u32(), i = 0; i < n; ++i) {
      const size = r.u32();
      functions.push({ name: names.get(first + i) || '', body: r.take(size) });
    }
  }
  const data = segmentsOf(bytes, byId(11));
  return { bytes, sections, functions, data, named: names.size > 0 };
};

// ---- what the inputs define -----------------------------------------------------------------

// The members of an ar archive: [name, bytes], with the long names of GNU's table.
const membersOf = (file) => {
  const bytes = fs.readFileSync(file);
  if (bytes.toString('latin1', 0, 8) !== '!<arch>\n') return [[path.basename(file), bytes]];
  const members = [];
  let longNames = '';
  for (let at = 8; at + 60 <= bytes.length;) {
    const rawName = bytes.toString('latin1', at, at + 16).trimEnd();
    const size = Number(bytes.toString('latin1', at + 48, at + 58).trim());
    const body = bytes.subarray(at + 60, at + 60 + size);
    at += 60 + size + (size % 2);
    if (rawName === '/' || rawName === '/SYM64/') continue;
    if (rawName === '//') {
      longNames = body.toString('latin1');
      continue;
    }
    let name = rawName;
    if (/^\/[0-9]+$/.test(rawName)) {
      const from = Number(rawName.slice(1));
      name = longNames.slice(from, longNames.indexOf('\n', from));
    }
    members.push([name.replace(/\/$/, ''), body]);
  }
  return members;
};

const SYMBOL_FUNCTION = 0, SYMBOL_DATA = 1;
const FLAG_WEAK = 0x1, FLAG_LOCAL = 0x2, FLAG_UNDEFINED = 0x10, FLAG_EXPLICIT_NAME = 0x40;
const SYMBOL_TABLE = 8;

// The functions an object defines (by their linker names) and its data symbols' bytes.
const symbolsOf = (bytes) => {
  const sections = sectionsOf(bytes);
  const linking = sections.find((s) => s.id === 0 && s.name === 'linking');
  const segments = segmentsOf(bytes, sections.find((s) => s.id === 11));
  const functions = [], data = [];
  if (!linking) return { functions, data };
  const r = new Reader(bytes, linking.start, linking.end);
  r.u32();  // version
  while (r.at < linking.end) {
    const kind = r.u8();
    const size = r.u32();
    const end = r.at + size;
    if (kind === SYMBOL_TABLE) {
      for (let n = r.u32(); n > 0; --n) {
        const type = r.u8();
        const flags = r.u32();
        const defined = !(flags & FLAG_UNDEFINED);
        if (type === SYMBOL_DATA) {
          const name = r.name();
          if (!defined) continue;
          const segment = r.u32(), offset = r.u32(), length = r.u32();
          const s = segments[segment];
          if (s && length > 0) data.push({ name, bytes: s.bytes.subarray(offset, offset + length) });
        } else if (type === 3) {  // a section
          r.u32();
        } else {
          r.u32();
          const name = defined || flags & FLAG_EXPLICIT_NAME ? r.name() : '';
          if (type === SYMBOL_FUNCTION && defined) functions.push({ name, flags });
        }
      }
    }
    r.at = end;
  }
  return { functions, data };
};

// A C++ name as the final module's name section writes it.
const demangled = (names) => {
  const mangled = names.filter((n) => n.startsWith('_Z'));
  const plain = new Map(names.map((n) => [n, n]));
  if (mangled.length === 0) return plain;
  const tools = ['llvm-cxxfilt', 'llvm-cxxfilt-14', 'c++filt'];
  for (const tool of tools) {
    try {
      const out = execFileSync(tool, [], { input: mangled.join('\n') + '\n', maxBuffer: 1 << 28 })
        .toString().split('\n');
      mangled.forEach((n, i) => plain.set(n, out[i]));
      return plain;
    } catch (e) { /* the next one */ }
  }
  console.error('wasm-table: no demangler (llvm-cxxfilt): C++ functions are named as the linker names them');
  return plain;
};

// Where an input belongs: a library by its file, the game's code by the folder of its source.
const originOf = (file, member) => {
  const base = path.basename(file);
  if (base.endsWith('.a') && !/^libcarwash_/.test(base)) return { library: base.replace(/^lib/, '').replace(/\.a$/, ''), member };
  // CMake keeps an object at FOLDER/CMakeFiles/TARGET.dir/SOURCE.o, FOLDER being the folder of
  // the CMakeLists.txt that made the target.
  const m = /^(.*)\/CMakeFiles\/[^/]+\.dir\/(.*)\.o$/.exec(file);
  if (!m) return { library: 'the game', part: path.dirname(path.relative(buildTree, file)), member: base };
  const folder = path.relative(buildTree, m[1]);
  const source = (folder ? folder + '/' : '') + m[2];
  return { library: 'the game', part: path.dirname(source), member: source };
};

const definitions = new Map();  // function name -> [{ origin, flags }]
const tables = [];              // { origin, bytes }
const mangledNames = new Set();
const objects = [];
for (const file of inputs) {
  if (!fs.existsSync(file)) {
    console.error(`wasm-table: ${file} is not there`);
    process.exit(2);
  }
  const absolute = path.resolve(file);
  const parts = file.endsWith('.a') && !/\/CMakeFiles\//.test(file) ? membersOf(absolute) : [[path.basename(file), fs.readFileSync(absolute)]];
  for (const [member, bytes] of parts) {
    if (bytes.length < 8 || bytes.readUInt32LE(0) !== 0x6d736100) continue;
    const origin = originOf(absolute, member);
    const symbols = symbolsOf(bytes);
    symbols.functions.forEach((f) => mangledNames.add(f.name));
    objects.push({ origin, symbols });
  }
}
const plain = demangled([...mangledNames]);
for (const { origin, symbols } of objects) {
  for (const f of symbols.functions) {
    const name = plain.get(f.name) || f.name;
    if (!definitions.has(name)) definitions.set(name, []);
    definitions.get(name).push({ origin, flags: f.flags });
  }
  // Tables large enough to be found by their bytes alone; a run of one byte could be anywhere.
  for (const d of symbols.data)
    if (d.bytes.length >= 64 && d.bytes.some((b) => b !== d.bytes[0])) tables.push({ origin, bytes: d.bytes });
}

// ---- putting each function and table down to where it came from ----------------------------

const wasm = readModule(named);
if (!wasm.named) {
  console.error(`wasm-table: ${named} keeps no function names (link it with --profiling-funcs)`);
  process.exit(2);
}

// What the optimizer made of a name: a split-off part of a function, or a second one of a name.
const baseName = (name) => name.replace(/^(byn-split-outlined-[A-Z]\$|byn-split-inlineable-[A-Z]\$)+/, '').replace(/\.[0-9]+$/, '');
const GLUE = /^(legalstub\$|legalfunc\$|dynCall_|invoke_|__wasm_|stackSave$|stackRestore$|stackAlloc$|emscripten_stack_)/;
// By the name alone, for what no input defines under it.
const GUESSES = [
  [/^std::|^__cxa|^__cxx|^operator (new|delete)/, 'c++'],
  [/^SDL_|^GLES2_|^SW_|^Emscripten_/, 'SDL2'],
  [/^IMG_|^stbi/, 'SDL2_image'],
  [/^Mix_|^drmp3/, 'SDL2_mixer'],
  [/^pugi::/, 'pugixml'],
];

const originOfFunction = (name) => {
  const base = baseName(name);
  const found = definitions.get(base) || definitions.get(name);
  if (found) {
    // A strong definition wins; among weak ones (inline functions, templates), a library's.
    const strong = found.find((d) => !(d.flags & FLAG_WEAK) && !(d.flags & FLAG_LOCAL)) ||
      found.find((d) => !(d.flags & FLAG_WEAK));
    const chosen = strong || found.find((d) => d.origin.library !== 'the game') || found[0];
    if (chosen.origin.library === 'the game' && /^std::/.test(base) && !strong)
      return { ...chosen.origin, library: 'the game', template: true };
    return chosen.origin;
  }
  if (GLUE.test(base) || GLUE.test(name)) return { library: 'emscripten glue', member: '(made by the linker)' };
  for (const [pattern, library] of GUESSES) if (pattern.test(base)) return { library, member: '(by its name)' };
  return { library: 'unknown', member: '(no input defines it)' };
};

// Each group's code and data, in the order they stand in the file.
const groups = new Map();
const groupOf = (key, label) => {
  if (!groups.has(key)) groups.set(key, { label, code: [], data: [] });
  return groups.get(key);
};

const libraryLabel = (origin) => {
  if (origin.library === 'the game') return origin.template ? "C++ standard library's templates, made in our code" : "the game's own code";
  return LIBRARY_NAMES[origin.library] || origin.library;
};
const LIBRARY_NAMES = {
  SDL2: 'SDL2', SDL2_image: 'SDL2_image (stb_image)', SDL2_mixer: 'SDL2_mixer (dr_mp3)',
  pugixml: 'pugixml', 'c++': 'C++ standard library (libc++)', 'c++abi': 'C++ runtime (libc++abi)',
  c: 'C library (musl)', dlmalloc: 'malloc (dlmalloc)', compiler_rt: 'compiler runtime',
  GL: "Emscripten's WebGL bridge", html5: "Emscripten's HTML5 events", al: "Emscripten's OpenAL",
  stubs: 'C library (musl)', noexit: 'C library (musl)', sockets: 'C library (musl)',
  'emscripten glue': "Emscripten's glue (made at link)", unknown: 'not found in any input',
};

const byLibrary = new Map(), byPart = new Map(), byMember = new Map();
const add = (map, key, kind, bytes) => {
  if (!map.has(key)) map.set(key, { code: [], data: [] });
  map.get(key)[kind].push(bytes);
};
const place = (origin, kind, bytes) => {
  add(byLibrary, libraryLabel(origin), kind, bytes);
  if (origin.library === 'the game') add(byPart, origin.part, kind, bytes);
  add(byMember, origin.library === 'the game' ? origin.member : `${origin.library}: ${origin.member}`, kind, bytes);
};

for (const f of wasm.functions) place(originOfFunction(f.name), 'code', f.body);

// Tables: found by their bytes in memory as the data section lays it out (the optimizer drops
// runs of zeros from its segments), each place taken once.
const segments = wasm.data.filter((s) => s.offset !== null);
const low = Math.min(...segments.map((s) => s.offset)), high = Math.max(...segments.map((s) => s.offset + s.bytes.length));
const memory = Buffer.alloc(Math.max(0, high - low));
const inSegment = new Uint8Array(memory.length);
for (const s of segments) {
  s.bytes.copy(memory, s.offset - low);
  inSegment.fill(1, s.offset - low, s.offset - low + s.bytes.length);
}
const dataBytes = Buffer.concat(wasm.data.map((s) => s.bytes));
const taken = new Uint8Array(memory.length);
tables.sort((a, b) => b.bytes.length - a.bytes.length);
for (const t of tables) {
  let at = memory.indexOf(t.bytes);
  while (at >= 0 && taken[at]) at = memory.indexOf(t.bytes, at + 1);
  if (at < 0) continue;
  taken.fill(1, at, at + t.bytes.length);
  // What the file holds of it: the table less the zeros the optimizer left out.
  const held = [];
  for (let i = at; i < at + t.bytes.length; ++i) if (inSegment[i]) held.push(memory[i]);
  place(t.origin, 'data', Buffer.from(held));
}
const rest = [];
for (let i = 0; i < memory.length; ++i) if (inSegment[i] && !taken[i]) rest.push(memory[i]);
add(byLibrary, 'strings and small data (every library)', 'data', Buffer.from(rest));
const codeAndData = new Set([10, 11]);
const other = wasm.sections.filter((s) => !codeAndData.has(s.id) && !(s.id === 0 && s.name === 'name'))
  .map((s) => wasm.bytes.subarray(s.start, s.end));
add(byLibrary, 'the rest (types, imports, exports, tables)', 'code', Buffer.concat(other));

// ---- the tables -----------------------------------------------------------------------------

const gzip = (buffers) => (buffers.length ? zlib.gzipSync(Buffer.concat(buffers), { level: 9 }).length : 0);
const total = (buffers) => buffers.reduce((n, b) => n + b.length, 0);
const servedBytes = fs.readFileSync(served || named);
const wholeGzip = served ? gzip([servedBytes]) : gzip(wasm.functions.map((f) => f.body).concat(wasm.data.map((d) => d.bytes), other));
const kb = (n) => (n / 1024).toFixed(1).padStart(7);

const rowsOf = (map) => {
  const rows = [...map.entries()].map(([label, g]) => ({
    label, codeRaw: total(g.code), dataRaw: total(g.data), gzip: gzip(g.code.concat(g.data)),
  }));
  return rows.sort((a, b) => b.gzip - a.gzip);
};

const print = (title, rows, scale) => {
  say(title);
  say(`${'  '.padEnd(58)}    code KB    data KB    gzip KB    share`);
  let sums = { code: 0, data: 0, gzip: 0, share: 0 };
  for (const r of rows) {
    const share = r.gzip * scale;
    sums = { code: sums.code + r.codeRaw, data: sums.data + r.dataRaw, gzip: sums.gzip + r.gzip, share: sums.share + share };
    say(`  ${r.label.slice(0, 56).padEnd(56)} ${kb(r.codeRaw)}    ${kb(r.dataRaw)}    ${kb(r.gzip)}  ${kb(share)}`);
  }
  say(`  ${'in all'.padEnd(56)} ${kb(sums.code)}    ${kb(sums.data)}    ${kb(sums.gzip)}  ${kb(sums.share)}`);
};

const libraries = rowsOf(byLibrary);
const sumAlone = libraries.reduce((n, r) => n + r.gzip, 0);
const scale = wholeGzip / sumAlone;
say(`${path.basename(served || named)}: ${kb(servedBytes.length).trim()} KB, ${kb(wholeGzip).trim()} KB gzip; ` +
            `${wasm.functions.length} functions, ${kb(dataBytes.length).trim()} KB of data`);
say('(gzip KB: each group alone; share: of the whole file\'s gzip, the groups scaled to sum to it)');
print('by library', libraries, scale);
print("the game's own code, by the folder of its source", rowsOf(byPart), scale);
print('the largest pieces (objects of the game and members of the libraries)', rowsOf(byMember).slice(0, 25), scale);
const unknown = wasm.functions.filter((f) => originOfFunction(f.name).library === 'unknown');
if (unknown.length)
  say(`not found in any input: ${unknown.length} functions, e.g. ${unknown.slice(0, 5).map((f) => f.name).join(', ')}`);

if (out) fs.writeFileSync(out, lines.join('\n') + '\n');
else console.log(lines.join('\n'));
