#!/usr/bin/env node
'use strict';
// The page's scripts as the page is served them. One folder of page/ is a
// joined module: page/docmodel/, every file in name order inside the wrapper
// every page module has, each after a line naming it, served as
// "/docmodel.js" (the module that publishes `DocModel`). Every other script,
// the editor's files under page/editor/ among them, is a page module of its
// own. This is the one place the joining rule is written: the build runs this
// file to make the scripts it embeds, and the tests join the modules by
// requiring it.
//
//   tools/assemble-main.js PAGE_DIR OUT_FILE
//
// OUT_FILE's name says what is joined: ".../docmodel.js" joins page/docmodel/;
// ".../page.js" joins every script the page's markup lists, in its order, and
// writes the served markup, index.html, beside it.
const fs = require('node:fs');
const path = require('node:path');

const PAGE_DIR = path.join(__dirname, '..', 'page');

// Each joined module: the text before its first file and after its last.
const JOINED = {
  docmodel: {
    head: "(function (root) {\n  'use strict';\n",
    tail: "})(typeof window !== 'undefined' ? window : globalThis);\n",
  },
};
const JOINED_NAMES = Object.keys(JOINED);

// The line before each file's text, naming it; `fileAt` reads it back. No
// line of a joined file may begin the same way.
function markOf(name) { return '// page/' + name + '/'; }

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


// Where line `line` (from 1) of a joined module came from: { file, line }, or
// null for the wrapper's own lines.
function fileAt(joinedText, line, name = 'docmodel') {
  const mark = markOf(name);
  const lines = joinedText.split('\n');
  for (let i = Math.min(line, lines.length) - 1; i >= 0; i--) {
    if (lines[i].startsWith(mark)) return { file: lines[i].slice(mark.length), line: line - i - 1 };
  }
  return null;
}

// The joined text split back into its files: [{ file, text }] in order.
function splitModule(joinedText, name = 'docmodel') {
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

// The script a page's <script src> names: the joined text for a joined
// module ("docmodel.js"), else the file's own text.
function pageScript(src, pageDir = PAGE_DIR) {
  const name = src.replace(/\.js$/, '');
  if (JOINED_NAMES.includes(name)) return assembleModule(name, pageDir);
  return fs.readFileSync(path.join(pageDir, src), 'utf8');
}

// ---------------------------------------------------------------- the served page

// The page as it is served: "page.js" holds every script of the markup's list
// in order (a joined module as joined above), each after a line "// page/SRC"
// naming the file it came from, and the list is replaced by "start.js", which
// loads page.js once the window has painted the page's chrome (the markup
// preloads it meanwhile). One request and one parse instead of one per file;
// the scripts run in the same order and the same global scope as before (every
// page script keeps its names inside its own function scope), and an error's
// line in page.js still leads to its file through `pageFileAt`.
const SCRIPT_TAG = /<script src="([^"]+)"><\/script>\n?/g;
const PAGE_SCRIPT = 'page.js';
const START_SCRIPT = 'start.js';
const PAGE_MARK = '// page/';

function pageScripts(html) {
  return Array.from(html.matchAll(SCRIPT_TAG), (m) => m[1]);
}

// { html, script } for page/index.html of `pageDir`.
function assemblePage(pageDir = PAGE_DIR) {
  const html = fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8');
  const list = pageScripts(html);
  if (!list.length) throw new Error('page/index.html loads no script');
  if (list.includes(PAGE_SCRIPT)) throw new Error('page/index.html already loads ' + PAGE_SCRIPT);
  let script = '';
  for (const src of list) {
    let text = pageScript(src, pageDir);
    if (!text.endsWith('\n')) text += '\n';
    const lines = text.split('\n');
    // A line of the file that looked like a mark would lead `pageFileAt` astray;
    // the joined modules' own marks name their files more closely still.
    const own = JOINED_NAMES.includes(src.replace(/\.js$/, '')) ? markOf(src.replace(/\.js$/, '')) : null;
    const bad = lines.findIndex((l) => l.startsWith(PAGE_MARK) && !(own && l.startsWith(own)));
    if (bad >= 0) throw new Error('page/' + src + ' line ' + (bad + 1) + ' begins with "' + PAGE_MARK + '", which marks a file in ' + PAGE_SCRIPT);
    script += PAGE_MARK + src + '\n' + text;
  }
  let first = true;
  const served = html.replace(SCRIPT_TAG, () => {
    if (!first) return '';
    first = false;
    return '<script src="' + START_SCRIPT + '" data-script="' + PAGE_SCRIPT + '"></script>\n';
  }).replace('</head>', '<link rel="preload" href="' + PAGE_SCRIPT + '" as="script">\n</head>');
  return { html: served, script };
}

// Where line `line` (from 1) of page.js came from: { file, line } with `file`
// relative to page/ ("paste.js", "editor/core/edit.js"), or null.
function pageFileAt(script, line) {
  const lines = script.split('\n');
  for (let i = Math.min(line, lines.length) - 1; i >= 0; i--) {
    if (lines[i].startsWith(PAGE_MARK)) return { file: lines[i].slice(PAGE_MARK.length), line: line - i - 1 };
  }
  return null;
}

// Writes `text` whole or not at all: a build stopped half way never embeds half a file.
function writeWhole(file, text) {
  const tmp = file + '.tmp';
  fs.writeFileSync(tmp, text);
  fs.renameSync(tmp, file);
}

module.exports = {
  assembleModule, moduleFiles, fileAt, splitModule, pageScript,
  assemblePage, pageFileAt, pageScripts, markOf, JOINED_NAMES, PAGE_DIR, PAGE_SCRIPT,
};

if (require.main === module) {
  const [pageDir, outFile] = process.argv.slice(2);
  if (!pageDir || !outFile) {
    process.stderr.write('usage: tools/assemble-main.js PAGE_DIR OUT_FILE\n');
    process.exit(2);
  }
  const name = path.basename(outFile, '.js');
  if (path.basename(outFile) === PAGE_SCRIPT) {
    // The served page: page.js and, beside it, the markup that loads it.
    const { html, script } = assemblePage(pageDir);
    writeWhole(outFile, script);
    writeWhole(path.join(path.dirname(outFile), 'index.html'), html);
    process.exit(0);
  }
  if (!JOINED_NAMES.includes(name)) {
    process.stderr.write('assemble-main: ' + outFile + ' names no joined module (' + JOINED_NAMES.join(', ') + ')\n');
    process.exit(2);
  }
  const text = assembleModule(name, pageDir);
  if (text === null) {
    process.stderr.write('assemble-main: ' + path.join(pageDir, name) + ' holds no .js file\n');
    process.exit(1);
  }
  writeWhole(outFile, text);
}
