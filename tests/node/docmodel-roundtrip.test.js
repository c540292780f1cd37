'use strict';
// Round trips of whole models through the page (model -> manifest, flow,
// stylesheet and header and footer parts -> mounted, cleaned and merged ->
// model again, completed by the export payload -> the native side): each
// hand-made model of one feature and each written Document of the table of
// cases comes back equal key by key, but for the written losses beside the
// fixtures, each with its reason.
const test = require('node:test');
const assert = require('node:assert/strict');
const { modelEnv, fixture, plain } = require('../lib/docmodel-env.js');
const fs = require('node:fs');
const { pageTrip, native, differences, lossOf, TOOL } = require('../lib/docmodel-trip.js');

const env = modelEnv([]);
const losses = fixture('losses.json');
const used = new Set();

function trips() {
  const out = fixture('models.json').map((m) => [m.note, m.model]);
  for (const row of fixture('cases.json')) {
    if (row.record === 'Document' && 'written' in row && !/\d{16}/.test(row.written)) out.push([row.note, JSON.parse(row.written)]);
  }
  return out;
}

// Without the native tool the models are not given with their defaults
// written, so only the page's part of each trip is checked.
const NATIVE = fs.existsSync(TOOL) ? '' : 'build/docmodel-roundtrip is not built: the models are not compared';

for (const [note, model] of trips()) {
  test('round trip: ' + note, (t) => {
    // The page takes the model as import_docx gives it: written by the native side.
    const before = native(model) || model;
    const trip = pageTrip(env, before);
    assert.deepEqual(plain(trip.cleaned.part.removed), [], 'the sanitiser takes nothing out of the document part');
    for (const [role, c] of Object.entries(trip.cleaned.furniture)) assert.deepEqual(plain(c.removed), [], 'nothing out of the ' + role + ' part');
    if (NATIVE) {
      t.skip(NATIVE);
      return;
    }
    const after = native(trip.back);
    const unexplained = [];
    for (const d of differences(before, after)) {
      const loss = lossOf(losses, note, d);
      if (loss) used.add(loss);
      else unexplained.push(d);
    }
    assert.deepEqual(unexplained, []);
  });
}

test('every written loss is met by some round trip', { skip: NATIVE || false }, () => {
  assert.deepEqual(losses.filter((l) => !used.has(l)).map((l) => l.model + ' ' + l.path), []);
});

test('a cross-reference and the block it names come back with the same new page id', () => {
  const model = fixture('models.json').find((m) => m.note === 'content controls').model;
  const back = pageTrip(env, model).back;
  const xref = back.blocks.flatMap((b) => b.runs || []).find((r) => r.xref);
  const target = back.blocks.find((b) => b.id);
  assert.match(target.id, /^[0-9A-HJKMNP-TV-Z]{26}$/);
  assert.equal(xref.xref, target.id);
  assert.notEqual(pageTrip(env, model).back.blocks.find((b) => b.id).id, target.id, 'each writing mints fresh ids');
});

test('a caption numbered by chapter shows the numbers Word gave it, in its fields, with no label of the editor', () => {
  const model = fixture('models.json').find((m) => m.note.startsWith('captions counted by the editor')).model;
  const trip = pageTrip(env, model);
  const captions = [...trip.flowHtml.matchAll(/<p class="s-caption"[^>]*>(.*?)<\/p>/g)].map((m) => m[1]);
  assert.equal(captions.length, 2);
  assert.match(captions[0], /data-field="caption-label"/);
  assert.doesNotMatch(captions[1], /caption-label/);
  assert.equal(captions[1].replace(/<[^>]*>/g, '').replace(/&#39;|&apos;/g, "'"), 'Figure 1\u20112: The flagpole\'s parts');
  assert.deepEqual(trip.back.blocks[2].runs.filter((r) => r.fldCode).map((r) => [r.text, r.fldCode]),
    [['1', 'STYLEREF 1 \\s'], ['2', 'SEQ Figure \\* ARABIC \\s 1']]);
});
