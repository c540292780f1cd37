// What the benchmarks write and run in, shared by them: the words their
// generated text is made of, a paragraph of the flow, a long sentence, a ZIP
// written as another program would, and a program's own home (a fresh one
// per run, and the environment that points the program at it).
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const WORDS = ('the pages of a document are laid out as the person types and every line finds its place while ' +
  'headers footers and numbers follow along without surprises when a table or a picture comes').split(' ');

// `n` words of WORDS, the same for the same `i`.
function words(i, n) {
  const w = [];
  for (let k = 0; k < n; k++) w.push(WORDS[(i * 11 + k * 7) % WORDS.length]);
  return w.join(' ');
}

// A body paragraph of 20 to 60 words.
function paragraph(i) {
  return '<p class="s-body">' + words(i, 20 + ((i * 37) % 41)) + '.</p>';
}

// A sentence of 95 words of `list`, the same for the same `seed`, as the
// long documents of the opening and start-up benchmarks have them.
function sentence(seed, list) {
  const out = [];
  for (let i = 0; i < 95; i++) out.push(list[(seed * 7 + i * 13) % list.length]);
  const text = out.join(' ');
  return text[0].toUpperCase() + text.slice(1) + '.';
}

// Writes `parts` ({entry name: text}) into the ZIP file `file` with Python's
// zipfile (deflate), as another writer would.
function writeZip(file, parts) {
  const spec = file + '.json';
  fs.writeFileSync(spec, JSON.stringify(parts));
  try {
    execFileSync('python3', ['-c', `
import json, sys, zipfile
parts = json.load(open(sys.argv[1]))
with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:
    for k, v in parts.items(): z.writestr(k, v)
`, spec, file], { stdio: 'inherit' });
  } finally {
    fs.rmSync(spec, { force: true });
  }
}

// A fresh home in the system's temporary folder, with the folders the
// program writes to; `prefix` names the benchmark.
function freshHome(prefix) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), prefix || 'ruvivudod-bench-'));
  for (const d of ['.local/share', '.local/state', '.config', '.cache']) fs.mkdirSync(path.join(home, d), { recursive: true });
  return home;
}

// The environment of a program run in `home`, drawn through X.
function homeEnv(home) {
  return {
    ...process.env, HOME: home, GDK_BACKEND: 'x11',
    XDG_DATA_HOME: path.join(home, '.local/share'), XDG_STATE_HOME: path.join(home, '.local/state'),
    XDG_CONFIG_HOME: path.join(home, '.config'), XDG_CACHE_HOME: path.join(home, '.cache'),
  };
}

module.exports = { WORDS, words, paragraph, sentence, writeZip, freshHome, homeEnv };
