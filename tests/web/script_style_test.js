#!/usr/bin/env node
// The project's JavaScript keeps one style: strict mode, `const` and `let`, arrow functions
// (`function` only for a method, a stand-in for a platform's method, or an Emscripten library
// entry, which must be one), single quotes unless the text holds one. What the browser runs
// (web/) is also ES2017, as far as every browser with WebAssembly goes: no `?.`, no `??`, no
// class fields.
//
//   node script_style_test.js FILE...    (with Debian's acorn on NODE_PATH)
'use strict';

const fs = require('fs');
const path = require('path');
const acorn = require('acorn');

// web/ itself, not tests/web/ or tools/web/.
const runsInTheBrowser = (file) => {
  const folder = path.dirname(path.resolve(file));
  return path.basename(folder) === 'web' && !['tests', 'tools'].includes(path.basename(path.dirname(folder)));
};

// The build fills in sw.js's list of files: a placeholder stands in for it here.
const source = (file) => fs.readFileSync(file, 'utf8').replace(/@[A-Z_]+@/g, (m) => (m.endsWith('FILES@') ? '[]' : m));

const children = (node) => Object.values(node).flatMap((v) => (Array.isArray(v) ? v : [v]))
  .filter((v) => v && typeof v.type === 'string');

// Whether `fn`'s own body uses `this` or `arguments`: a method, which no arrow can be.
const usesItsThis = (fn) => {
  const visit = (node) => {
    if (node !== fn && (node.type === 'FunctionExpression' || node.type === 'FunctionDeclaration')) return false;
    if (node.type === 'ThisExpression' || (node.type === 'Identifier' && node.name === 'arguments')) return true;
    return children(node).some(visit);
  };
  return visit(fn);
};

const isStrict = (program) => {
  const first = program.body[0];
  if (first && first.directive === 'use strict') return true;
  // A script put inside another (an Emscripten pre-js) is strict in a function of its own.
  const call = first && program.body.length === 1 && first.expression;
  const body = call && call.type === 'CallExpression' && call.callee.body;
  return !!(body && body.body && body.body[0] && body.body[0].directive === 'use strict');
};

const problems = [];
for (const file of process.argv.slice(2)) {
  const text = source(file);
  const say = (at, what) => problems.push(`${file}:${acorn.getLineInfo(text, at).line}: ${what}`);
  let program;
  try {
    program = acorn.parse(text, { ecmaVersion: runsInTheBrowser(file) ? 2017 : 'latest', allowHashBang: true,
                                  locations: true });
  } catch (e) {
    problems.push(`${file}: ${runsInTheBrowser(file) ? 'not ES2017' : 'does not parse'}: ${e.message}`);
    continue;
  }
  if (!isStrict(program)) say(0, 'no \'use strict\' first');
  const visit = (node, parent) => {
    if (node.type === 'VariableDeclaration' && node.kind === 'var') say(node.start, '`var`: use `const` or `let`');
    if (node.type === 'FunctionDeclaration' && !node.generator && !usesItsThis(node))
      say(node.start, `function ${node.id.name}: use an arrow function`);
    if (node.type === 'FunctionExpression' && !node.generator && !usesItsThis(node)) {
      const method = parent.type === 'Property' || parent.type === 'MethodDefinition' ||
                     (parent.type === 'AssignmentExpression' && parent.left.type === 'MemberExpression');
      if (!method) say(node.start, '`function`: use an arrow function');
    }
    for (const child of children(node)) visit(child, node);
  };
  visit(program, null);
  for (const token of acorn.tokenizer(text, { ecmaVersion: 'latest', allowHashBang: true })) {
    if (token.type.label === 'string' && text[token.start] === '"' && !token.value.includes('\''))
      say(token.start, `"${token.value.slice(0, 30)}": single quotes`);
  }
}
for (const p of problems) console.log(p);
console.log(problems.length ? `${problems.length} lines off the project's JavaScript style`
                            : `${process.argv.length - 2} files in the project's JavaScript style`);
process.exit(problems.length ? 1 : 0);
