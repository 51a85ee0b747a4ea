// The page's scripts share what they offer one another in one namespace, window.carwashPage,
// and each runs once, in the order index.html loads them (page.js in its turn being the parts
// the build joins, in web/CMakeLists.txt's order). A script that takes a name before the one
// that offers it has run gets `undefined`, and fails only when that name is called, perhaps
// minutes into a game. This reads every script and says, for each name one uses, whether a
// script before it offers it; the build stops on any that does not.
//
// What a script may do with the namespace, so that every name it takes and gives can be read:
//   const { a, b } = window.carwashPage;          takes a and b
//   window.carwashPage.a                          takes a (a write inside a function changes it)
//   Object.assign(window.carwashPage, { a, b });  offers a and b, as the script loads
//   window.carwashPage.a = ...;                   offers a, as the script loads
//   window.carwashPage = {};                      makes the namespace (index.html, first)
// Anything else (keeping the namespace whole in a variable, a computed name, a name shared on
// window or on Module beside the namespace) is said too: the check could not follow it.
//
//   node script-order.js --page INDEX_HTML --joined NAME PART... [--then SCRIPT...]
// NAME is the script index.html loads that the build joins from the PARTs; each SCRIPT runs
// after them all (web/main_library.js: the game's calls into the page). Files are named in
// messages from the folder above index.html's. With Debian's acorn on NODE_PATH.
'use strict';

const fs = require('fs');
const path = require('path');
const acorn = require('acorn');

const NAMESPACE = 'carwashPage';
const THE_NAMESPACE = 'window.' + NAMESPACE;

const children = (node) => Object.keys(node).map((key) => node[key])
  .reduce((all, v) => all.concat(Array.isArray(v) ? v : [v]), [])
  .filter((v) => v && typeof v.type === 'string');

const isNamed = (node, name) => node.type === 'Identifier' && node.name === name;

const isTheNamespace = (node) => node.type === 'MemberExpression' && !node.computed &&
  isNamed(node.object, 'window') && isNamed(node.property, NAMESPACE);

const isObjectAssign = (node) => node.type === 'MemberExpression' && !node.computed &&
  isNamed(node.object, 'Object') && isNamed(node.property, 'assign');

const keyName = (property) => {
  if (property.computed) return null;
  if (property.key.type === 'Identifier') return property.key.name;
  if (property.key.type === 'Literal' && typeof property.key.value === 'string') return property.key.value;
  return null;
};

// A function the script calls as it loads, `(() => { ... })()`, runs then; any other runs later.
const runsAsItLoads = (fn, parent, loading) =>
  loading && parent && parent.type === 'CallExpression' && parent.callee === fn;

// What one script does with the namespace, in the order it is written: a list of
// {what: 'make' | 'offer' | 'use' | 'problem', name, at (line), loading}.
const readScript = (text) => {
  const program = acorn.parse(text, { ecmaVersion: 'latest', locations: true, allowHashBang: true });
  const events = [];
  const note = (what, name, node, loading) => {
    events.push({ what, name, at: node.loc.start.line, loading, start: node.start });
  };

  const takeNames = (pattern, node, loading) => {
    pattern.properties.forEach((property) => {
      const name = property.type === 'Property' ? keyName(property) : null;
      if (name === null) note('problem', `takes from ${THE_NAMESPACE} what the check cannot name`, node, loading);
      else note('use', name, property, loading);
    });
  };

  const offerNames = (call, loading) => {
    call.arguments.slice(1).forEach((given) => {
      if (given.type !== 'ObjectExpression') {
        note('problem', `offers in ${THE_NAMESPACE} what the check cannot name (give an object literal)`, given, loading);
        return;
      }
      given.properties.forEach((property) => {
        const name = property.type === 'Property' ? keyName(property) : null;
        if (name === null) note('problem', `offers in ${THE_NAMESPACE} what the check cannot name`, property, loading);
        else if (!loading) note('problem', `offers ${name} only when a function runs, not as it loads`, property, loading);
        else note('offer', name, property, loading);
      });
    });
  };

  // The namespace at `node`, reached through `parent` (and `grand`, its parent).
  const reached = (node, parent, grand, loading) => {
    if (parent.type === 'MemberExpression' && parent.object === node) {
      if (parent.computed) {
        note('problem', `reaches into ${THE_NAMESPACE} by a computed name`, parent, loading);
        return;
      }
      const name = parent.property.name;
      const written = grand && grand.type === 'AssignmentExpression' && grand.left === parent;
      note(written && loading ? 'offer' : 'use', name, parent, loading);
      return;
    }
    if (parent.type === 'VariableDeclarator' && parent.init === node && parent.id.type === 'ObjectPattern') {
      takeNames(parent.id, parent, loading);
      return;
    }
    if (parent.type === 'CallExpression' && isObjectAssign(parent.callee) && parent.arguments[0] === node) {
      offerNames(parent, loading);
      return;
    }
    if (parent.type === 'AssignmentExpression' && parent.left === node && parent.operator === '=') {
      if (parent.right.type === 'ObjectExpression' && parent.right.properties.length === 0 && loading) {
        note('make', '', parent, loading);
      } else {
        note('problem', `sets ${THE_NAMESPACE} to something else than a new empty one, as it loads`, parent, loading);
      }
      return;
    }
    note('problem', `hands ${THE_NAMESPACE} on whole: take what is used by name`, node, loading);
  };

  const visit = (node, parent, grand, loading) => {
    if (isTheNamespace(node)) {
      reached(node, parent, grand, loading);
      return;
    }
    // Shared beside the namespace: window.carwashGate, Module.carwashHost.
    if (node.type === 'MemberExpression' && !node.computed && node.property.type === 'Identifier' &&
        /^carwash[A-Z]/.test(node.property.name)) {
      note('problem', `shares ${node.property.name} beside ${THE_NAMESPACE}: share it in the namespace`, node, loading);
    }
    const isFunction = /Function/.test(node.type);
    const inside = isFunction ? runsAsItLoads(node, parent, loading) : loading;
    children(node).forEach((child) => { visit(child, node, parent, inside); });
  };
  visit(program, null, null, true);
  return events;
};

// Every problem with the scripts [{name, text}] in the order they run, each "FILE:LINE: what".
const checkScripts = (scripts) => {
  const problems = [];
  const offeredBy = new Map();   // name -> {script (index), at, start}
  let madeBy = -1;
  const read = scripts.map((script) => {
    try {
      return readScript(script.text);
    } catch (e) {
      problems.push(`${script.name}: does not parse: ${e.message}`);
      return [];
    }
  });

  read.forEach((events, index) => {
    const name = scripts[index].name;
    const say = (event, what) => { problems.push(`${name}:${event.at}: ${what}`); };
    events.filter((e) => e.what === 'make').forEach((e) => {
      if (madeBy >= 0) say(e, `makes ${THE_NAMESPACE} anew, throwing away what ${scripts[madeBy].name} and those after it offer`);
      else madeBy = index;
    });
    const noNamespace = madeBy < 0 || madeBy > index;
    events.filter((e) => e.what === 'problem').forEach((e) => { say(e, e.name); });
    const first = events.find((e) => e.what === 'offer' || e.what === 'use');
    if (first && noNamespace) say(first, `reaches ${THE_NAMESPACE} before any script makes it`);
    events.filter((e) => e.what === 'offer').forEach((e) => {
      const earlier = offeredBy.get(e.name);
      if (earlier) say(e, `offers ${e.name}, which ${scripts[earlier.script].name}:${earlier.at} offers already`);
      else offeredBy.set(e.name, { script: index, at: e.at, start: e.start });
    });
  });

  // Only once every offer is known: a name taken too early may be offered by a later script.
  read.forEach((events, index) => {
    const name = scripts[index].name;
    events.filter((e) => e.what === 'use').forEach((e) => {
      const offer = offeredBy.get(e.name);
      const where = `${name}:${e.at}: uses ${e.name}`;
      if (!offer) {
        problems.push(`${where}, which no script of the page offers in ${THE_NAMESPACE}`);
      } else if (offer.script > index) {
        problems.push(`${where}, which only ${scripts[offer.script].name} offers, and that runs after it`);
      } else if (offer.script === index && e.loading && e.start < offer.start) {
        problems.push(`${where} as it loads, before it offers ${e.name} itself (line ${offer.at})`);
      }
    });
  });
  return problems;
};

// The scripts index.html runs, in order, its own inline ones among them, with the joined one
// as its parts.
const pageScripts = (indexFile, joined, parts, then) => {
  const folder = path.dirname(indexFile);
  const root = path.dirname(path.resolve(folder));
  const named = (file) => path.relative(root, path.resolve(file));
  const readFile = (file) => ({ name: named(file), text: fs.readFileSync(file, 'utf8') });
  // Comments are blanked, their lines kept, so that a script said in one is not run.
  const html = fs.readFileSync(indexFile, 'utf8').replace(/<!--[\s\S]*?-->/g, (c) => c.replace(/[^\n]/g, ' '));
  const scripts = [];
  let joinedSeen = false;
  const tag = /<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi;
  for (let m = tag.exec(html); m; m = tag.exec(html)) {
    const src = /\bsrc\s*=\s*["']([^"']*)["']/i.exec(m[1]);
    if (!src) {
      const line = html.slice(0, m.index).split('\n').length;
      // Its lines counted from the page's, so that a message points into index.html.
      scripts.push({ name: named(indexFile), text: '\n'.repeat(line - 1) + m[2] });
    } else if (src[1] === joined) {
      joinedSeen = true;
      parts.forEach((part) => { scripts.push(readFile(part)); });
    } else {
      scripts.push(readFile(path.join(folder, src[1])));
    }
  }
  if (!joinedSeen) throw new Error(`${named(indexFile)} never loads ${joined}`);
  then.forEach((file) => { scripts.push(readFile(file)); });
  return scripts;
};

if (require.main === module) {
  const args = process.argv.slice(2);
  const option = (name) => args.indexOf(name);
  const page = args[option('--page') + 1];
  const joined = args[option('--joined') + 1];
  const thenAt = option('--then');
  const parts = args.slice(option('--joined') + 2, thenAt < 0 ? args.length : thenAt);
  const then = thenAt < 0 ? [] : args.slice(thenAt + 1);
  if (option('--page') < 0 || option('--joined') < 0 || !page || !joined || parts.length === 0) {
    console.error('usage: node script-order.js --page INDEX_HTML --joined NAME PART... [--then SCRIPT...]');
    process.exit(2);
  }
  let problems;
  try {
    problems = checkScripts(pageScripts(page, joined, parts, then));
  } catch (e) {
    console.error('script-order: ' + e.message);
    process.exit(1);
  }
  problems.forEach((p) => { console.error(p); });
  if (problems.length > 0) {
    console.error(`script-order: the page's scripts do not run in an order that gives each what it uses ` +
                  `(web/CMakeLists.txt lists the parts of ${joined}; index.html loads the rest)`);
    process.exit(1);
  }
}

module.exports = { checkScripts, pageScripts };
