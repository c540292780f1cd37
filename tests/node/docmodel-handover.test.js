'use strict';
// The model as import_docx hands it to the page (each key equal to its
// default left out, with the records' shapes) filled back by the page's
// reader: the very value, keys and order of the full form, for the fixture
// models, a model whose values are given equal to their defaults, and the
// six largest Word files of the corpus. Needs build/docx-probe.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { modelEnv, fixture, ROOT } = require('../lib/docmodel-env.js');

const PROBE = path.join(ROOT, 'build', 'docx-probe');
const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const skip = fs.existsSync(PROBE) ? false : 'build/docx-probe is not built';
const env = skip ? null : modelEnv();

// The two lines docx-probe prints: the full form and the handover.
function forms(file) {
  const out = execFileSync(PROBE, ['handover', file], { encoding: 'utf8', maxBuffer: 512 << 20 });
  const [full, handed] = out.split('\n');
  // As the page's JSON writes it (0.0 is 0), keys in their order.
  return { full: JSON.stringify(JSON.parse(full)), handed: JSON.parse(handed) };
}

function filledText(handed) {
  return env.window.JSON.stringify(env.DocModel.fromHandover(env.window.JSON.parse(JSON.stringify(handed))));
}

// Every key written in the handover, anywhere in it.
function keysOf(v, out) {
  if (Array.isArray(v)) v.forEach((x) => keysOf(x, out));
  else if (v && typeof v === 'object') Object.keys(v).forEach((k) => { out.add(k); keysOf(v[k], out); });
  return out;
}

test('the handover fills back to the full form, values given equal to their defaults left out', { skip }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handover-'));
  try {
    const models = fixture('models.json').map((c) => [c.note, c.model]);
    models.push(['values equal to their defaults beside others', {
      title: '', author: 'Ann', pageNumbers: true, numberFrom: 1,
      page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25], landscape: false },
      blocks: [
        { kind: 'p', style: '', align: '', indentEm: 0, keepNext: false, runs: [
          { text: '', b: false, i: false, sizePt: 0, font: '', color: '' },
          { text: 'bold', b: true, sizePt: 12.5, color: '#ff0000', lang: 'de-DE' },
          { text: 'link', link: 'https://example.org/', u: true }] },
        { kind: 'table', rows: [[{ runs: [{ text: 'a' }], head: true, colspan: 1, rowspan: 1 }, { runs: [], head: false, colspan: 2 }]] },
        { kind: 'ul', items: [{ runs: [{ text: 'one' }], level: 0 }, { runs: [{ text: 'two', i: true }], level: 1 }] },
        { kind: 'columns', count: 2, gapMm: 0, blocks: [{ kind: 'p', runs: [{ text: 'inside' }] }] }],
    }]);
    for (const [note, model] of models) {
      const file = path.join(dir, 'model.json');
      fs.writeFileSync(file, JSON.stringify(model));
      const { full, handed } = forms(file);
      assert.equal(filledText(handed), full, note);
      assert.ok(JSON.stringify(handed.model).length <= full.length, note + ': no longer than the full form');
    }
    // What the last model gave equal to its defaults is not in its handover.
    const { handed } = forms(path.join(dir, 'model.json'));
    const run = handed.model.blocks[0].runs[0];
    assert.deepEqual(Object.keys(run), [], 'a run of defaults is an empty object');
    assert.equal(handed.model.blocks[0].runs[1].b, true);
    assert.equal(handed.model.blocks[0].runs[1].sizePt, 12.5);
    assert.ok(!keysOf(handed.model, new Set()).has('keepNext'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a filled default is a copy of its own, and what is not a handover is refused', { skip }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handover-'));
  try {
    const file = path.join(dir, 'two.json');
    fs.writeFileSync(file, JSON.stringify({ title: 'Two', blocks: [{ kind: 'p', runs: [{ text: 'a' }] }, { kind: 'p', runs: [{ text: 'b' }] }] }));
    const { handed } = forms(file);
    const model = env.DocModel.fromHandover(handed);
    const lists = Object.keys(model.blocks[0]).filter((k) => Array.isArray(model.blocks[0][k]) && k !== 'runs');
    assert.ok(lists.length > 0, 'a block has list keys filled from their defaults');
    for (const k of lists) assert.notEqual(model.blocks[0][k], model.blocks[1][k], k + ' is not shared between blocks');
    for (const bad of [null, 5, {}, { records: {}, root: 'Document', model: {} }, { records: handed.records, root: 'Document', model: [] }]) {
      assert.throws(() => env.DocModel.fromHandover(bad), /did not come in the form the editor reads/);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the six largest Word files of the corpus fill back to their full form', { skip: skip || (fs.existsSync(CORPUS) ? false : '../shared/corpus is not here') }, () => {
  const largest = fs.readdirSync(CORPUS).filter((n) => n.endsWith('.docx'))
    .map((n) => [n, fs.statSync(path.join(CORPUS, n)).size]).sort((a, b) => b[1] - a[1]).slice(0, 6);
  for (const [name] of largest) {
    const { full, handed } = forms(path.join(CORPUS, name));
    assert.equal(filledText(handed), full, name);
  }
});
