#!/usr/bin/env node
'use strict';
// ESLint over the repository's JavaScript (eslint.config.js says which files
// and with which rules), and over the page's joined module as it is served:
// the files of page/docmodel/ joined by tools/assemble-main.js, so a name one
// file reads and no file declares fails here. Messages about a joined module name the file it came from and its
// line. Exits 1 when anything is reported.
const fs = require('node:fs');
const path = require('node:path');
const { ESLint } = require('eslint');
const { assembleModule, fileAt, splitModule, JOINED_NAMES } = require('./assemble-main.js');

const ROOT = path.join(__dirname, '..');

// A joined module's messages, moved to the files they came from.
function byFile(result, joined, name) {
  const files = new Map();
  for (const m of result.messages) {
    const at = m.line ? fileAt(joined, m.line, name) : null;
    const file = at ? path.join(ROOT, 'page', name, at.file) : result.filePath;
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

// Writes a fixed joined module back into the files it came from.
function writeBack(fixed, name) {
  for (const { file, text } of splitModule(fixed, name)) fs.writeFileSync(path.join(ROOT, 'page', name, file), text);
}

// One joined module linted as it is served.
async function lintJoined(eslint, name, fix) {
  const filePath = path.join(ROOT, 'page', name + '.js');
  let joined = assembleModule(name);
  if (joined === null) return [];
  let result = await eslint.lintText(joined, { filePath });
  if (fix && result[0].output) {
    writeBack(result[0].output, name);
    joined = assembleModule(name);
    result = await eslint.lintText(joined, { filePath });
  }
  return byFile(result[0], joined, name);
}

async function main() {
  const fix = process.argv.includes('--fix');
  const eslint = new ESLint({ cwd: ROOT, fix });
  const results = await eslint.lintFiles(['.']);
  if (fix) await ESLint.outputFixes(results);
  let all = results;
  for (const name of JOINED_NAMES) all = all.concat(await lintJoined(eslint, name, fix));
  const formatter = await eslint.loadFormatter('stylish');
  const text = await formatter.format(all);
  if (text) process.stdout.write(text);
  const errors = all.reduce((n, r) => n + r.errorCount + r.warningCount, 0);
  if (!errors) process.stdout.write('lint: ' + results.length + ' JavaScript files and the joined modules (' + JOINED_NAMES.join(', ') + ') are clean\n');
  return errors ? 1 : 0;
}

main().then((code) => { process.exitCode = code; }, (err) => {
  process.stderr.write(String(err && err.stack ? err.stack : err) + '\n');
  process.exitCode = 2;
});
