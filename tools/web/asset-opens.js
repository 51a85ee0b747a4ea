// Loaded into the Node program (node -r asset-opens.js carwash.js ...) by pack-order.js: each
// file it opens from the folder CARWASH_OPENS_DIR is written to stdout as "#open NAME", in line
// with the trace when that goes to stdout too ('--trace -'), so that a reader sees which
// trace lines each open came between.
'use strict';

const fs = require('fs');
const path = require('path');

const dir = process.env.CARWASH_OPENS_DIR ? path.resolve(process.env.CARWASH_OPENS_DIR) + path.sep : '';
const openSync = fs.openSync;
fs.openSync = function (file, ...rest) {
  if (dir && typeof file === 'string' && path.resolve(file).startsWith(dir))
    fs.writeSync(1, `#open ${path.resolve(file).slice(dir.length)}\n`);
  return openSync.call(this, file, ...rest);
};
