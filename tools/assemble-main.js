#!/usr/bin/env node
'use strict';
// The page's main module, as the page is served it: every file of page/main/ in
// name order inside one strict-mode function scope, each after a line naming
// it. This is the one place the joining rule is written: the build runs this
// file to make the "/main.js" it embeds, and the tests join the module by
// requiring it.
//
//   tools/assemble-main.js PAGE_DIR OUT_FILE
const fs = require('node:fs');
const path = require('node:path');

const PAGE_DIR = path.join(__dirname, '..', 'page');

// The line before each file's text, naming it; `fileAt` reads it back. No
// line of a file of page/main/ may begin the same way.
const MARK = '// page/main/';

// The file names of page/main/, in the order they are joined.
function mainFiles(pageDir = PAGE_DIR) {
  const dir = path.join(pageDir, 'main');
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true })
    .filter((e) => e.isFile() && e.name.endsWith('.js'))
    .map((e) => e.name)
    .sort();
}

// Joins `files` of page/main/ (all of them by default) into one strict scope.
// `before` and `after` are put inside the scope around the files: tests use
// them to stand in for the files left out and to hand inner names out.
function assembleMain(pageDir = PAGE_DIR, options = {}) {
  const files = options.files || mainFiles(pageDir);
  if (!files.length) return null;
  let out = "(function () {\n'use strict';\n";
  if (options.before) out += options.before.endsWith('\n') ? options.before : options.before + '\n';
  for (const f of files) {
    let text = fs.readFileSync(path.join(pageDir, 'main', f), 'utf8');
    if (!text.endsWith('\n')) text += '\n';
    out += MARK + f + '\n' + text;
  }
  if (options.after) out += options.after.endsWith('\n') ? options.after : options.after + '\n';
  return out + '})();\n';
}

// Where line `line` (from 1) of a joined module came from: { file, line }, or
// null for the wrapper's own lines.
function fileAt(joined, line) {
  const lines = joined.split('\n');
  for (let i = Math.min(line, lines.length) - 1; i >= 0; i--) {
    if (lines[i].startsWith(MARK)) return { file: lines[i].slice(MARK.length), line: line - i - 1 };
  }
  return null;
}

// The joined text split back into its files: [{ file, text }] in order.
function splitMain(joined) {
  const head = "(function () {\n'use strict';\n";
  const tail = '})();\n';
  if (!joined.startsWith(head) || !joined.endsWith(tail)) throw new Error('the joined module lost its wrapper');
  const parts = joined.slice(head.length, joined.length - tail.length).split('\n' + MARK);
  return parts.map((part, i) => {
    const text = i === 0 ? part.slice(MARK.length) : part;
    const nl = text.indexOf('\n');
    return { file: text.slice(0, nl), text: text.slice(nl + 1) + (i === parts.length - 1 ? '' : '\n') };
  });
}

module.exports = { assembleMain, mainFiles, fileAt, splitMain, MARK, PAGE_DIR };

if (require.main === module) {
  const [pageDir, outFile] = process.argv.slice(2);
  if (!pageDir || !outFile) {
    process.stderr.write('usage: tools/assemble-main.js PAGE_DIR OUT_FILE\n');
    process.exit(2);
  }
  const text = assembleMain(pageDir);
  if (text === null) {
    process.stderr.write('assemble-main: ' + path.join(pageDir, 'main') + ' holds no .js file\n');
    process.exit(1);
  }
  // Written whole or not at all: a build stopped half way never embeds half a module.
  const tmp = outFile + '.tmp';
  fs.writeFileSync(tmp, text);
  fs.renameSync(tmp, outFile);
}
