#!/usr/bin/env node
'use strict';
// The page's joined modules, as the page is served them: every file of a
// folder of page/ in name order inside one strict-mode function scope, each
// after a line naming it. Two folders are joined: page/main/ into "/main.js"
// (the main module, one scope of its own) and page/docmodel/ into
// "/docmodel.js" (the module that publishes `DocModel`, in the wrapper every
// page module has). This is the one place the joining rule is written: the
// build runs this file to make the scripts it embeds, and the tests join the
// modules by requiring it.
//
//   tools/assemble-main.js PAGE_DIR OUT_FILE
//
// OUT_FILE's name says which folder is joined: ".../main.js" joins page/main/,
// ".../docmodel.js" joins page/docmodel/.
const fs = require('node:fs');
const path = require('node:path');

const PAGE_DIR = path.join(__dirname, '..', 'page');

// Each joined module: the text before its first file and after its last.
const JOINED = {
  main: { head: "(function () {\n'use strict';\n", tail: '})();\n' },
  docmodel: {
    head: "(function (root) {\n  'use strict';\n",
    tail: "})(typeof window !== 'undefined' ? window : globalThis);\n",
  },
};
const JOINED_NAMES = Object.keys(JOINED);

// The line before each file's text, naming it; `fileAt` reads it back. No
// line of a joined file may begin the same way.
function markOf(name) { return '// page/' + name + '/'; }
const MARK = markOf('main');

function joined(name) {
  if (!Object.prototype.hasOwnProperty.call(JOINED, name)) throw new Error('no joined module is named ' + name);
  return JOINED[name];
}

// The file names of page/NAME/, in the order they are joined.
function moduleFiles(name, pageDir = PAGE_DIR) {
  joined(name);
  const dir = path.join(pageDir, name);
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true })
    .filter((e) => e.isFile() && e.name.endsWith('.js'))
    .map((e) => e.name)
    .sort();
}

// Joins `files` of page/NAME/ (all of them by default) into one strict scope.
// `before` and `after` are put inside the scope around the files: tests use
// them to stand in for the files left out and to hand inner names out.
function assembleModule(name, pageDir = PAGE_DIR, options = {}) {
  const { head, tail } = joined(name);
  const files = options.files || moduleFiles(name, pageDir);
  if (!files.length) return null;
  const mark = markOf(name);
  let out = head;
  if (options.before) out += options.before.endsWith('\n') ? options.before : options.before + '\n';
  for (const f of files) {
    let text = fs.readFileSync(path.join(pageDir, name, f), 'utf8');
    if (!text.endsWith('\n')) text += '\n';
    out += mark + f + '\n' + text;
  }
  if (options.after) out += options.after.endsWith('\n') ? options.after : options.after + '\n';
  return out + tail;
}

function mainFiles(pageDir = PAGE_DIR) { return moduleFiles('main', pageDir); }
function assembleMain(pageDir = PAGE_DIR, options = {}) { return assembleModule('main', pageDir, options); }

// Where line `line` (from 1) of a joined module came from: { file, line }, or
// null for the wrapper's own lines.
function fileAt(joinedText, line, name = 'main') {
  const mark = markOf(name);
  const lines = joinedText.split('\n');
  for (let i = Math.min(line, lines.length) - 1; i >= 0; i--) {
    if (lines[i].startsWith(mark)) return { file: lines[i].slice(mark.length), line: line - i - 1 };
  }
  return null;
}

// The joined text split back into its files: [{ file, text }] in order.
function splitModule(joinedText, name = 'main') {
  const { head, tail } = joined(name);
  const mark = markOf(name);
  if (!joinedText.startsWith(head) || !joinedText.endsWith(tail)) throw new Error('the joined module lost its wrapper');
  const parts = joinedText.slice(head.length, joinedText.length - tail.length).split('\n' + mark);
  return parts.map((part, i) => {
    const text = i === 0 ? part.slice(mark.length) : part;
    const nl = text.indexOf('\n');
    return { file: text.slice(0, nl), text: text.slice(nl + 1) + (i === parts.length - 1 ? '' : '\n') };
  });
}

function splitMain(joinedText) { return splitModule(joinedText, 'main'); }

// The script a page's <script src> names: the joined text for a joined
// module ("main.js", "docmodel.js"), else the file's own text.
function pageScript(src, pageDir = PAGE_DIR) {
  const name = src.replace(/\.js$/, '');
  if (JOINED_NAMES.includes(name)) return assembleModule(name, pageDir);
  return fs.readFileSync(path.join(pageDir, src), 'utf8');
}

module.exports = {
  assembleMain, assembleModule, mainFiles, moduleFiles, fileAt, splitMain, splitModule, pageScript,
  MARK, markOf, JOINED_NAMES, PAGE_DIR,
};

if (require.main === module) {
  const [pageDir, outFile] = process.argv.slice(2);
  if (!pageDir || !outFile) {
    process.stderr.write('usage: tools/assemble-main.js PAGE_DIR OUT_FILE\n');
    process.exit(2);
  }
  const name = path.basename(outFile, '.js');
  if (!JOINED_NAMES.includes(name)) {
    process.stderr.write('assemble-main: ' + outFile + ' names no joined module (' + JOINED_NAMES.join(', ') + ')\n');
    process.exit(2);
  }
  const text = assembleModule(name, pageDir);
  if (text === null) {
    process.stderr.write('assemble-main: ' + path.join(pageDir, name) + ' holds no .js file\n');
    process.exit(1);
  }
  // Written whole or not at all: a build stopped half way never embeds half a module.
  const tmp = outFile + '.tmp';
  fs.writeFileSync(tmp, text);
  fs.renameSync(tmp, outFile);
}
