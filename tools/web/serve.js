#!/usr/bin/env node
// Serves a folder over HTTP on this machine's loopback address only: the page for a person to
// open (make serve-web) and for the tests. Files only, under the folder, no listings; what
// compresses (code, text) goes gzipped to a browser that takes it, as a static host sends it.
//
//   node tools/web/serve.js DIR [PORT]     (PORT 0 or none: a free one; the address is printed)
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.mp3': 'audio/mpeg',
  '.plist': 'application/xml',
  '.txt': 'text/plain; charset=utf-8',
  '.script': 'text/plain; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
};
// Pictures and sounds are compressed already.
const COMPRESSED = new Set(['.html', '.js', '.css', '.wasm', '.plist', '.txt', '.json',
                            '.webmanifest', '.svg']);

// Starts serving `dir`; resolves to the server, whose address() names the port. `host` is a
// loopback address unless the caller says otherwise. For tests: `extra` maps paths to contents
// served besides the folder's files, `hidden` lists paths answered as missing, and `delays`
// maps paths to the milliseconds their answer waits.
const serve = (dir, port = 0, host = '127.0.0.1', { extra = {}, hidden = [], delays = {} } = {}) => {
  const root = fs.realpathSync(dir);
  // Gzipped files by path, each made once (a file that changes has another size or time).
  const gzipped = new Map();
  const gzip = (file, st, done) => {
    const key = `${st.size} ${st.mtimeMs}`;
    const kept = gzipped.get(file);
    if (kept && kept.key === key) return done(null, kept.data);
    fs.readFile(file, (err, data) => {
      if (err) return done(err);
      zlib.gzip(data, { level: 9 }, (zerr, packed) => {
        if (zerr) return done(zerr);
        gzipped.set(file, { key, data: packed });
        done(null, packed);
      });
    });
  };
  const server = http.createServer((req, res) => {
    const pathname = (() => {
      try {
        return decodeURIComponent(new URL(req.url, 'http://x').pathname);
      } catch (e) {
        return null;
      }
    })();
    const delay = pathname !== null ? delays[pathname] : undefined;
    if (delay) setTimeout(() => answer(req, res, pathname), delay);
    else answer(req, res, pathname);
  });
  const answer = (req, res, pathname) => {
    let file;
    try {
      if (pathname === null) throw new Error('not a path');
      if (hidden.includes(pathname)) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      if (pathname in extra) {
        res.writeHead(200, { 'Content-Type': TYPES[path.extname(pathname)] || 'text/plain',
                             'Cache-Control': 'no-cache' }).end(extra[pathname]);
        return;
      }
      file = path.join(root, pathname.endsWith('/') ? pathname + 'index.html' : pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    // Nothing outside the folder, whatever the request says.
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      const type = TYPES[path.extname(file)] || 'application/octet-stream';
      const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding' };
      if (COMPRESSED.has(path.extname(file)) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        return gzip(file, st, (gzerr, data) => {
          if (gzerr) return res.writeHead(500).end();
          res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': data.length });
          res.end(req.method === 'HEAD' ? undefined : data);
        });
      }
      res.writeHead(200, { ...headers, 'Content-Length': st.size });
      if (req.method === 'HEAD') return res.end();
      fs.createReadStream(file).pipe(res);
    });
  };
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
};

module.exports = { serve };

if (require.main === module) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: serve.js DIR [PORT]');
    process.exit(2);
  }
  serve(dir, Number(port || 0)).then((server) => {
    console.log(`Serving ${dir} at http://127.0.0.1:${server.address().port}/  (Ctrl-C stops)`);
  }, (e) => {
    console.error(`serve.js: ${e.message}`);
    process.exit(1);
  });
}
