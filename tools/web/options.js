// The command line of the page's tools: `option(NAME, FALLBACK)` is the word after NAME (the
// fallback when NAME is not given), `options(NAME)` the word after each NAME given.
'use strict';

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
};
const options = (name) =>
  process.argv.flatMap((arg, i) => (arg === name && i + 1 < process.argv.length ? [process.argv[i + 1]] : []));

module.exports = { option, options };
