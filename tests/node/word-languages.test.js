'use strict';
// The languages of a Word file's text through the page: the fixture beside
// the Word writer's tests (orvel-docx/tests/export/languages/) read by the
// native reader, made into the page's manifest and flow, read back from the
// mounted flow, written by the native writer and read again. Every run keeps
// its text, East Asian and complex-script language, the document its three
// defaults, and a second trip writes the same w:lang elements. Skipped, with
// the reason, without build/docx-probe or python3.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { modelEnv } = require('../lib/docmodel-env.js');
const { pageTrip } = require('../lib/docmodel-trip.js');
const { zip, unzip, zipMissing } = require('../lib/zip.js');

const ROOT = path.join(__dirname, '..', '..');
const PROBE = path.join(ROOT, 'build', 'docx-probe');
const FIXTURE = path.join(ROOT, 'orvel-docx', 'tests', 'export', 'languages');
const PARTS = ['[Content_Types].xml', '_rels/.rels', 'word/_rels/document.xml.rels', 'word/styles.xml', 'word/document.xml'];

const skip = !fs.existsSync(PROBE) ? 'build/docx-probe is not built'
  : zipMissing;


const read = (file) => JSON.parse(execFileSync(PROBE, ['import', file], { encoding: 'utf8', maxBuffer: 64 << 20 }));

function write(dir, model, file) {
  const json = path.join(dir, path.basename(file) + '.json');
  fs.writeFileSync(json, JSON.stringify(model));
  execFileSync(PROBE, ['write', json, file, '--now', '2026-12-18T02:00:00Z'], { encoding: 'utf8' });
}

// Each run with text: its first word and its three languages.
const languages = (doc) => doc.blocks.flatMap((b) => b.runs || []).filter((r) => r.text)
  .map((r) => [r.text.split(' ')[0], r.lang || '', r.langEastAsia || '', r.langBidi || '']);
const defaults = (doc) => [doc.lang || '', doc.langEastAsia || '', doc.langBidi || ''];
const langElements = (xml) => xml.match(/<w:lang [^>]*\/>/g) || [];

test('a Word file\'s languages come back through the page, the same on a second trip', { skip }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'word-languages-'));
  try {
    const original = path.join(dir, 'original.docx');
    zip(original, PARTS.map((p) => [p, fs.readFileSync(path.join(FIXTURE, p), 'utf8')]));
    const env = modelEnv([]);
    const first = read(original);
    assert.deepEqual(defaults(first), ['en-GB', 'zh-CN', 'ar-SA']);
    assert.deepEqual(languages(first), [
      ['Plain', '', '', ''], ['Bonjour', 'fr-FR', '', ''], ['日本語の文章。', '', 'ja-JP', ''], ['かなの文字。', '', 'ja-JP', ''],
      ['שלום', '', '', 'he-IL'], ['سلام', '', '', 'fa-IR'], ['Drei', 'de-DE', 'ko-KR', 'ur-PK'], ['The', '', '', ''], ['No', '', '', '']]);

    const trip = pageTrip(env, first);
    assert.equal(trip.manifest.wordLang, 'en-GB');
    assert.equal(trip.manifest.wordLangEastAsia, 'zh-CN');
    assert.equal(trip.manifest.wordLangBidi, 'ar-SA');
    const spans = [...trip.flow.querySelectorAll('span[data-orvelpage-lang-east-asia], span[data-orvelpage-lang-bidi]')]
      .map((s) => [s.getAttribute('lang'), s.getAttribute('data-orvelpage-lang-east-asia'), s.getAttribute('data-orvelpage-lang-bidi')]);
    assert.deepEqual(spans, [[null, 'ja-JP', null], [null, 'ja-JP', null], [null, null, 'he-IL'], [null, null, 'fa-IR'], ['de-DE', 'ko-KR', 'ur-PK']]);

    const once = path.join(dir, 'once.docx');
    write(dir, trip.back, once);
    const second = read(once);
    assert.deepEqual(defaults(second), defaults(first));
    assert.deepEqual(languages(second), languages(first));

    const twice = path.join(dir, 'twice.docx');
    write(dir, pageTrip(env, second).back, twice);
    for (const part of ['word/document.xml', 'word/styles.xml']) {
      assert.deepEqual(langElements(unzip(twice, part)), langElements(unzip(once, part)), part);
    }
    assert.deepEqual(langElements(unzip(once, 'word/styles.xml')), ['<w:lang w:val="en-GB" w:eastAsia="zh-CN" w:bidi="ar-SA"/>']);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
