'use strict';
// Page numbers of a Word file as the program prints them: each section's own
// format and restart (front matter in roman, the body in decimal from 1, an
// annex in letters, a part in capitals from IV, a Persian part in abjad
// letters), through a conversion job to PDF, and again after the file went
// to .orvd and back to Word.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { BINARY, convertJob } = require('../lib/engine');
const { zip, zipMissing } = require('../lib/zip');

const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : zipMissing || (spawnSync('sh', ['-c', 'command -v pdftotext'], { stdio: 'ignore' }).status !== 0
    ? 'pdftotext is not installed (tools/deps installs it)' : false);

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' +
  'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';
const TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.';

// Two pages per section; every section shows the one footer, "Page" and the
// PAGE field. The last section's properties close the body.
function numberedDocx(file, sections) {
  const para = (text) => '<w:p><w:r><w:t>' + text + '</w:t></w:r></w:p>';
  const sectPr = (numbering) => '<w:sectPr><w:footerReference w:type="default" r:id="rIdF"/>' +
    '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" ' +
    'w:header="720" w:footer="720" w:gutter="0"/>' + numbering + '</w:sectPr>';
  const body = sections.map(([title, numbering], i) => para(title + ' one') +
    '<w:p><w:r><w:br w:type="page"/></w:r></w:p>' + para(title + ' two') +
    (i === sections.length - 1 ? sectPr(numbering) : '<w:p><w:pPr>' + sectPr(numbering) + '</w:pPr></w:p>')).join('');
  const field = (type) => '<w:r><w:fldChar w:fldCharType="' + type + '"/></w:r>';
  const footer = '<w:ftr ' + W + '><w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t xml:space="preserve">Page </w:t></w:r>' +
    field('begin') + '<w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r>' + field('separate') +
    '<w:r><w:t>1</w:t></w:r>' + field('end') + '</w:p></w:ftr>';
  zip(file, [
    ['[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="' + TYPE + 'document.main+xml"/>' +
      '<Override PartName="/word/footer1.xml" ContentType="' + TYPE + 'footer+xml"/></Types>'],
    ['_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="word/document.xml"/></Relationships>'],
    ['word/document.xml', '<w:document ' + W + '><w:body>' + body + '</w:body></w:document>'],
    ['word/_rels/document.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rIdF" Type="' + REL + 'footer" Target="footer1.xml"/></Relationships>'],
    ['word/footer1.xml', footer],
  ]);
}

// The last line of each page of a PDF: its footer.
function footers(pdf) {
  const pages = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).split('\f');
  // pdftotext marks Arabic letters with bidi embedding controls.
  return pages.map((p) => p.replace(/[\u202A-\u202E]/g, '').split('\n').map((l) => l.trim()).filter(Boolean).pop()).filter(Boolean);
}

test('each section prints its own page-number format and restart, before and after a round trip', { skip, timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-page-numbers-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'numbers.docx');
  numberedDocx(input, [
    ['Front', '<w:pgNumType w:fmt="lowerRoman" w:start="1"/>'],
    ['Body', '<w:pgNumType w:start="1"/>'],
    ['Plain', ''],
    ['Annex', '<w:pgNumType w:fmt="upperLetter"/>'],
    ['Last', '<w:pgNumType w:fmt="upperRoman" w:start="4"/>'],
    ['Persian', '<w:pgNumType w:fmt="arabicAbjad" w:start="2"/>'],
  ]);
  // As Word and LibreOffice print them: a section without numbering counts
  // on in decimal, one with a format and no start counts on in its format.
  // Persian front matter counts in abjad letters: 2 and 3 are \u0628 and \u062C.
  const want = ['i', 'ii', '1', '2', '3', '4', 'E', 'F', 'IV', 'V', '\u0628', '\u062C'].map((n) => 'Page ' + n);
  const job = async (from, to, inFile, outFile) => {
    const r = await convertJob(dir, { version: 1, input: inFile, output: outFile, from, to, overwrite: true });
    assert.equal(r.outcome && r.outcome.ok, true, from + ' to ' + to + ': ' + JSON.stringify(r.outcome));
    return outFile;
  };
  assert.deepEqual(footers(await job('docx', 'pdf', input, path.join(dir, 'direct.pdf'))), want, 'from Word');
  const orvd = await job('docx', 'orvd', input, path.join(dir, 'numbers.orvd'));
  assert.deepEqual(footers(await job('orvd', 'pdf', orvd, path.join(dir, 'orvd.pdf'))), want, 'from .orvd');
  const back = await job('orvd', 'docx', orvd, path.join(dir, 'back.docx'));
  assert.deepEqual(footers(await job('docx', 'pdf', back, path.join(dir, 'back.pdf'))), want, 'from the Word file saved');
});
