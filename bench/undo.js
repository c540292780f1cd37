'use strict';
// Snapshot undo on a 300-page document with pictures: ms per commit, undo and redo, and
// the heap after 120 steps. Runs in node with jsdom (no layout: the layout pass after
// an undo is a stand-in), so the figures are the history's own cost plus jsdom's
// serialising and parsing, which the web engine does several times faster.
//
//   node --expose-gc bench/undo.js [pages]
const { makeEditor } = require('../tests/node/helpers/editor.js');
// The history reads tags with the page's markup scanner, a global in the page.
global.PageDoc = require('../page/page-doc.js');
const History = require('../page/history.js');

const PAGES = Number(process.argv[2]) || 300;
const STEPS = 120;
const WORDS = 'the quick brown fox jumps over a lazy dog while seven bright orange kites drift above quiet harbour walls'.split(' ');

function sentence(i, n) {
  const out = [];
  for (let k = 0; k < n; k++) out.push(WORDS[(i * 7 + k * 3) % WORDS.length]);
  return out.join(' ') + '.';
}

// A picture of `bytes` bytes as a data URI (random base64: it does not compress).
function picture(seed, bytes) {
  const buf = Buffer.alloc(bytes);
  let x = seed * 2654435761 >>> 0;
  for (let i = 0; i < bytes; i++) { x = (x * 1103515245 + 12345) >>> 0; buf[i] = x >>> 24; }
  return 'data:image/png;base64,' + buf.toString('base64');
}

function documentOf(pages) {
  const parts = [];
  const pictures = Array.from({ length: 12 }, (_, i) => picture(i + 1, 150 * 1024));
  let id = 0;
  const bid = () => ' data-block-id="' + String(++id).padStart(26, '0') + '"';
  for (let p = 0; p < pages; p++) {
    if (p % 10 === 0) parts.push('<h2 class="s-h2"' + bid() + '>Chapter ' + (p / 10 + 1) + '</h2>');
    for (let k = 0; k < 5; k++) {
      parts.push('<p class="s-body"' + bid() + '>' + sentence(p * 5 + k, 60) + ' <b>' + sentence(k, 6) + '</b> ' + sentence(k + p, 40) + '</p>');
    }
    if (p % 8 === 3) parts.push('<p class="s-figure"' + bid() + '><img alt="figure" src="' + pictures[(p >> 3) % pictures.length] + '"></p>');
  }
  return parts.join('');
}

function stats(samples) {
  const s = samples.slice().sort((a, b) => a - b);
  const mean = s.reduce((a, b) => a + b, 0) / s.length;
  return 'mean ' + mean.toFixed(1) + ' ms, median ' + s[s.length >> 1].toFixed(1) + ' ms, max ' + s[s.length - 1].toFixed(1) + ' ms';
}

function heapMb() {
  if (global.gc) global.gc();
  const m = process.memoryUsage();
  return ((m.heapUsed + m.external) / 1048576).toFixed(0) + ' MB (heap and external strings)';
}

const html = documentOf(PAGES);
const ed = makeEditor();
ed.mount(html);
console.log('document: ' + PAGES + ' pages, ' + ed.flow.children.length + ' blocks, ' +
  (html.length / 1048576).toFixed(1) + ' MB of markup, ' + ed.flow.querySelectorAll('img').length + ' pictures');

// What the engine does for a step: serialise the flow (every commit) and parse it back
// (every undo and redo). Measured apart, a few times: jsdom is far slower at both than
// the web engine, and its figures would hide the history's own.
const serialise = [];
const parse = [];
for (let i = 0; i < 5; i++) {
  let t0 = performance.now();
  const text = ed.flow.innerHTML;
  serialise.push(performance.now() - t0);
  t0 = performance.now();
  ed.flow.innerHTML = text;
  parse.push(performance.now() - t0);
}
console.log('jsdom serialising the flow: ' + stats(serialise));
console.log('jsdom parsing the flow: ' + stats(parse));

// The history itself on that markup: each step changes one paragraph's text, as an
// edit does; the snapshot is the markup the flow serialises to.
let current = ed.flow.innerHTML;
const page = { size: 'A4', orientation: 'portrait' };
const h = History.create({
  read: () => ({ html: current, caret: { start: current.length >> 1, end: current.length >> 1 }, page: JSON.parse(JSON.stringify(page)) }),
  write: (snap) => { current = snap.html; },
});
// After a write the engine parses the markup (measured above) and serialises a flat
// string of it at the next read; the history hands the markup over as joined pieces.
const reparsed = () => { current = Buffer.from(current, 'latin1').toString('latin1'); };
h.reset();
let at = 0;
function editOnce(i) {
  at = current.indexOf('<p class="s-body"', at + 1);
  if (at < 0) at = current.indexOf('<p class="s-body"');
  const close = current.indexOf('</p>', at);
  // A serialiser hands out one flat string; a joined one would make every search in it
  // flatten it again, which is not what the page pays.
  current = Buffer.from(current.slice(0, close) + ' step ' + i + current.slice(close), 'latin1').toString('latin1');
}
console.log('heap before the steps: ' + heapMb());
const commits = [];
for (let i = 0; i < STEPS; i++) {
  const t0 = performance.now();
  h.commit('edit');
  commits.push(performance.now() - t0);
  editOnce(i);
}
const st = h.stats();
console.log('commit (history only): ' + stats(commits));
console.log('after ' + STEPS + ' steps: depth ' + st.depth + ', pooled pictures ' + st.pictures + ' (' +
  (st.pictureBytes / 1048576).toFixed(1) + ' MB), heap ' + heapMb());
const undos = [];
for (let i = 0; i < 60; i++) {
  const t0 = performance.now();
  h.undo();
  undos.push(performance.now() - t0);
  reparsed();
}
console.log('undo (history only, before parsing and layout): ' + stats(undos));
const redos = [];
for (let i = 0; i < 60; i++) {
  const t0 = performance.now();
  h.redo();
  redos.push(performance.now() - t0);
  reparsed();
}
console.log('redo (history only): ' + stats(redos));
console.log('heap after undo and redo: ' + heapMb());
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
console.log('per step with jsdom: commit ~' + (median(commits) + median(serialise)).toFixed(0) + ' ms, undo ~' +
  (median(undos) + median(parse)).toFixed(0) + ' ms (before layout)');
