#!/usr/bin/env node
'use strict';
// ESLint over the repository's JavaScript (eslint.config.js says which files
// and with which rules), and over the page's main module as it is served: the
// files of page/main/ joined by tools/assemble-main.js, so a name one file
// reads and no file declares fails here. Messages about the joined module name
// the file of page/main/ and its line. Exits 1 when anything is reported.
const fs = require('node:fs');
const path = require('node:path');
const { ESLint } = require('eslint');
const { assembleMain, fileAt, splitMain } = require('./assemble-main.js');

const ROOT = path.join(__dirname, '..');

// The joined module's messages, moved to the files they came from.
function byFile(result, joined) {
  const files = new Map();
  for (const m of result.messages) {
    const at = m.line ? fileAt(joined, m.line) : null;
    const file = at ? path.join(ROOT, 'page', 'main', at.file) : result.filePath;
    const moved = { ...m, line: at ? at.line : m.line, endLine: undefined, fix: undefined, suggestions: undefined };
    if (!files.has(file)) files.set(file, []);
    files.get(file).push(moved);
  }
  return Array.from(files, ([filePath, messages]) => ({
    filePath,
    messages,
    suppressedMessages: [],
    errorCount: messages.filter((m) => m.severity === 2).length,
    warningCount: messages.filter((m) => m.severity === 1).length,
    fatalErrorCount: messages.filter((m) => m.fatal).length,
    fixableErrorCount: 0,
    fixableWarningCount: 0,
    usedDeprecatedRules: [],
  }));
}

// Writes a fixed joined module back into the files of page/main/ it came from.
function writeBack(fixed) {
  for (const { file, text } of splitMain(fixed)) fs.writeFileSync(path.join(ROOT, 'page', 'main', file), text);
}

async function main() {
  const fix = process.argv.includes('--fix');
  const eslint = new ESLint({ cwd: ROOT, fix });
  const results = await eslint.lintFiles(['.']);
  if (fix) await ESLint.outputFixes(results);
  let joined = assembleMain();
  let main = await eslint.lintText(joined, { filePath: path.join(ROOT, 'page', 'main.js') });
  if (fix && main[0].output) {
    writeBack(main[0].output);
    joined = assembleMain();
    main = await eslint.lintText(joined, { filePath: path.join(ROOT, 'page', 'main.js') });
  }
  const all = results.concat(byFile(main[0], joined));
  const formatter = await eslint.loadFormatter('stylish');
  const text = await formatter.format(all);
  if (text) process.stdout.write(text);
  const errors = all.reduce((n, r) => n + r.errorCount + r.warningCount, 0);
  if (!errors) process.stdout.write('lint: ' + results.length + ' JavaScript files and the joined main module are clean\n');
  return errors ? 1 : 0;
}

main().then((code) => { process.exitCode = code; }, (err) => {
  process.stderr.write(String(err && err.stack ? err.stack : err) + '\n');
  process.exitCode = 2;
});
