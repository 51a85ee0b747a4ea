#!/usr/bin/env node
// Serves a folder over HTTP on this machine's loopback address only: the page for a person to
// open (make serve-web) and for the tests. Files only, under the folder, no listings.
//
//   node tools/web/serve.js DIR [PORT]     (PORT 0 or none: a free one; the address is printed)
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.mp3': 'audio/mpeg',
  '.plist': 'application/xml',
  '.txt': 'text/plain; charset=utf-8',
  '.script': 'text/plain; charset=utf-8',
};

// Starts serving `dir`; resolves to the server, whose address() names the port. `host` is a
// loopback address unless the caller says otherwise. For tests: `extra` maps paths to contents
// served besides the folder's files, and `hidden` lists paths answered as missing.
function serve(dir, port = 0, host = '127.0.0.1', { extra = {}, hidden = [] } = {}) {
  const root = fs.realpathSync(dir);
  const server = http.createServer((req, res) => {
    let file;
    try {
      const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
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
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') return res.end();
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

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
