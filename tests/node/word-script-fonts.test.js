'use strict';
// The families of a Word file's complex-script and East Asian text through the
// page: the fixture beside the Word writer's tests
// (orvel-docx/tests/export/script-fonts/) read by the native reader, made into
// the page's manifest and flow, read back from the mounted flow, written by
// the native writer and read again. Every run keeps its two families and its
// hint, the document its two defaults, and a second trip writes the same
// w:rFonts elements. Skipped, with the reason, without build/docx-probe or
// python3.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { modelEnv } = require('../lib/docmodel-env.js');
const { pageTrip } = require('../lib/docmodel-trip.js');

const ROOT = path.join(__dirname, '..', '..');
const PROBE = path.join(ROOT, 'build', 'docx-probe');
const FIXTURE = path.join(ROOT, 'orvel-docx', 'tests', 'export', 'script-fonts');
const PARTS = ['[Content_Types].xml', '_rels/.rels', 'word/_rels/document.xml.rels', 'word/styles.xml', 'word/document.xml'];
const PYTHON = '/usr/bin/python3';

const skip = !fs.existsSync(PROBE) ? 'build/docx-probe is not built'
  : spawnSync(PYTHON, ['-c', 'import zipfile'], { stdio: 'ignore' }).status !== 0 ? 'python3 is not installed' : false;

function zip(file, entries) {
  execFileSync(PYTHON, ['-c', [
    'import json, sys, zipfile',
    'z = zipfile.ZipFile(sys.argv[1], "w")',
    'for name, text in json.loads(sys.stdin.read()): z.writestr(name, text)',
    'z.close()'].join('\n'), file], { input: JSON.stringify(entries) });
}

function unzip(file, name) {
  return execFileSync(PYTHON, ['-c', 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())', file, name],
    { encoding: 'utf8' });
}

const read = (file) => JSON.parse(execFileSync(PROBE, ['import', file], { encoding: 'utf8', maxBuffer: 64 << 20 }));

function write(dir, model, file) {
  const json = path.join(dir, path.basename(file) + '.json');
  fs.writeFileSync(json, JSON.stringify(model));
  execFileSync(PROBE, ['write', json, file, '--now', '2026-12-18T02:00:00Z'], { encoding: 'utf8' });
}

// Each run with text: its first word, its two script families and its hint.
const fonts = (doc) => doc.blocks.flatMap((b) => b.runs || []).filter((r) => r.text)
  .map((r) => [r.text.split(' ')[0], r.fontCs || '', r.fontEastAsia || '', r.fontHint || '']);
const defaults = (doc) => [doc.bodyFontCs || '', doc.bodyFontEastAsia || ''];
const fontElements = (xml) => xml.match(/<w:rFonts [^>]*\/>/g) || [];

test('a Word file\'s script families come back through the page, the same on a second trip', { skip }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'word-script-fonts-'));
  try {
    const original = path.join(dir, 'original.docx');
    zip(original, PARTS.map((p) => [p, fs.readFileSync(path.join(FIXTURE, p), 'utf8')]));
    const env = modelEnv([]);
    const first = read(original);
    assert.deepEqual(defaults(first), ['Traditional Arabic', 'SimSun']);
    assert.deepEqual(fonts(first), [
      ['Plain', '', '', ''], ['Hinted', '', '', 'cs'], ['Lotus', 'B Lotus', '', ''], ['Tahoma', 'Traditional Arabic', '', ''],
      ['Verse', '', 'B Badr', ''], ['Quoted', 'KFGQPC Uthmanic Script HAFS', '', 'cs'], ['Mincho', '', 'MS Mincho', 'eastAsia'],
      ['Nothing', '', '', '']]);

    const trip = pageTrip(env, first);
    assert.equal(trip.manifest.wordFontCs, 'Traditional Arabic');
    assert.equal(trip.manifest.wordFontEastAsia, 'SimSun');
    const spans = [...trip.flow.querySelectorAll('span[data-orvelpage-font-cs], span[data-orvelpage-font-east-asia], span[data-orvelpage-font-hint]')]
      .map((s) => ['data-orvelpage-font-cs', 'data-orvelpage-font-east-asia', 'data-orvelpage-font-hint'].map((a) => s.getAttribute(a)));
    assert.deepEqual(spans, [[null, null, 'cs'], ['B Lotus', null, null], ['Traditional Arabic', null, null], [null, 'B Badr', null],
      ['KFGQPC Uthmanic Script HAFS', null, 'cs'], [null, 'MS Mincho', 'eastAsia']]);

    const once = path.join(dir, 'once.docx');
    write(dir, trip.back, once);
    const second = read(once);
    assert.deepEqual(defaults(second), defaults(first));
    assert.deepEqual(fonts(second), fonts(first));

    const twice = path.join(dir, 'twice.docx');
    write(dir, pageTrip(env, second).back, twice);
    for (const part of ['word/document.xml', 'word/styles.xml']) {
      assert.deepEqual(fontElements(unzip(twice, part)), fontElements(unzip(once, part)), part);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the page keeps a run\'s script families only when they are usable, and escapes them', () => {
  const env = modelEnv([]);
  const model = { title: 't', bodyFontCs: 'B Nazanin', bodyFontEastAsia: 'x\u0001', blocks: [{ kind: 'p', style: 'Body', runs: [
    { text: 'a', fontCs: 'A & "B"', fontHint: 'cs' },
    { text: 'b', fontCs: ' lead', fontEastAsia: 'n'.repeat(101), fontHint: 'ascii' },
    { text: 'c', fontCs: 42, fontEastAsia: 'MS Mincho' }] }] };
  const trip = pageTrip(env, model);
  assert.equal(trip.manifest.wordFontCs, 'B Nazanin');
  assert.equal('wordFontEastAsia' in trip.manifest, false);
  assert.equal(trip.back.bodyFontCs, 'B Nazanin');
  assert.equal(trip.back.bodyFontEastAsia, undefined);
  const runs = trip.back.blocks[0].runs.map((r) => [r.text, r.fontCs, r.fontEastAsia, r.fontHint]);
  assert.deepEqual(runs, [['a', 'A & "B"', undefined, 'cs'], ['b', undefined, undefined, undefined], ['c', undefined, 'MS Mincho', undefined]]);
});
