'use strict';
// The languages of a Word file's text through the whole program: conversion
// jobs take the fixture beside the Word writer's tests
// (orvel-docx/tests/export/languages/) to an .orvd, whose flow marks each
// run's languages and whose manifest keeps the document's, then back to
// Word, and that file through both jobs again: the w:lang elements written
// are the same both times. Skipped, with the reason, without the program or
// python3.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { BINARY, convertJob } = require('../lib/engine');
const { zip, unzip, zipMissing } = require('../lib/zip.js');

const ROOT = path.join(__dirname, '..', '..');
const FIXTURE = path.join(ROOT, 'orvel-docx', 'tests', 'export', 'languages');
const PARTS = ['[Content_Types].xml', '_rels/.rels', 'word/_rels/document.xml.rels', 'word/styles.xml', 'word/document.xml'];

const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : zipMissing;



const langElements = (xml) => xml.match(/<w:lang [^>]*\/>/g) || [];

// A Word file through an .orvd and back; gives the .orvd and the Word file.
async function trip(dir, input, stem) {
  const orvd = path.join(dir, stem + '.orvd');
  const back = path.join(dir, stem + '.docx');
  const there = (await convertJob(dir, { version: 1, input, output: orvd, from: 'docx', to: 'orvd', overwrite: true })).outcome;
  assert.equal(there && there.ok, true, stem + ' to .orvd: ' + JSON.stringify(there));
  const again = (await convertJob(dir, { version: 1, input: orvd, output: back, from: 'orvd', to: 'docx', overwrite: true })).outcome;
  assert.equal(again && again.ok, true, stem + ' back to Word: ' + JSON.stringify(again));
  return { orvd, back };
}

test('a Word file\'s languages go through an .orvd and back, the same on a second trip', { skip, timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-word-languages-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const original = path.join(dir, 'original.docx');
  zip(original, PARTS.map((p) => [p, fs.readFileSync(path.join(FIXTURE, p), 'utf8')]));

  const first = await trip(dir, original, 'first');
  const manifest = JSON.parse(unzip(first.orvd, 'manifest.json'));
  assert.deepEqual([manifest.lang, manifest.wordLang, manifest.wordLangEastAsia, manifest.wordLangBidi], ['en-GB', 'en-GB', 'zh-CN', 'ar-SA']);
  const html = unzip(first.orvd, 'content/document.html');
  for (const span of ['lang="fr-FR"', 'data-orvelpage-lang-east-asia="ja-JP"', 'data-orvelpage-lang-bidi="he-IL"', 'data-orvelpage-lang-bidi="fa-IR"',
    'lang="de-DE" data-orvelpage-lang-east-asia="ko-KR" data-orvelpage-lang-bidi="ur-PK"']) {
    assert.ok(html.includes(span), span);
  }
  assert.deepEqual(langElements(unzip(first.back, 'word/styles.xml')), ['<w:lang w:val="en-GB" w:eastAsia="zh-CN" w:bidi="ar-SA"/>']);
  const body = langElements(unzip(first.back, 'word/document.xml'));
  assert.deepEqual(body, ['<w:lang w:val="fr-FR"/>', '<w:lang w:eastAsia="ja-JP"/>', '<w:lang w:eastAsia="ja-JP"/>', '<w:lang w:bidi="he-IL"/>',
    '<w:lang w:bidi="fa-IR"/>', '<w:lang w:val="de-DE" w:eastAsia="ko-KR" w:bidi="ur-PK"/>']);

  const second = await trip(dir, first.back, 'second');
  for (const part of ['word/styles.xml', 'word/document.xml']) {
    assert.deepEqual(langElements(unzip(second.back, part)), langElements(unzip(first.back, part)), part);
  }
});
