'use strict';
// Page numbers of a Word file as the program prints them: each section's own
// format and restart (front matter in roman, the body in decimal from 1, an
// annex in letters, a part in capitals from IV, a Persian part in abjad
// letters), through a conversion job to PDF, and again after the file went
// to .orvd and back to Word; and a header line of a running title, tabs and
// the page number: the title on one line where it fits beside the number (a
// narrow book page), a right-to-left paragraph's title at the right with its
// number at the left.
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

const TITLE = 'The keys to reading and keeping at it';

// A book page 14 cm wide whose header is the title in 13 pt, two tabs and
// the PAGE field, in a paragraph of `pPr`.
function headerDocx(file, pPr) {
  const run = (inner) => '<w:r><w:rPr><w:sz w:val="26"/></w:rPr>' + inner + '</w:r>';
  const header = '<w:hdr ' + W + '><w:p><w:pPr>' + pPr + '</w:pPr>' + run('<w:t>' + TITLE + '</w:t>') +
    run('<w:tab/>') + run('<w:tab/>') + run('<w:fldChar w:fldCharType="begin"/>') +
    run('<w:instrText xml:space="preserve"> PAGE </w:instrText>') + run('<w:fldChar w:fldCharType="separate"/>') +
    run('<w:t>1</w:t>') + run('<w:fldChar w:fldCharType="end"/>') + '</w:p></w:hdr>';
  const body = '<w:p><w:r><w:t>Body text.</w:t></w:r></w:p><w:sectPr><w:headerReference w:type="default" r:id="rIdH"/>' +
    '<w:pgSz w:w="7938" w:h="11907"/><w:pgMar w:top="1134" w:right="851" w:bottom="851" w:left="851" ' +
    'w:header="454" w:footer="0" w:gutter="0"/></w:sectPr>';
  zip(file, [
    ['[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="' + TYPE + 'document.main+xml"/>' +
      '<Override PartName="/word/header1.xml" ContentType="' + TYPE + 'header+xml"/></Types>'],
    ['_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="word/document.xml"/></Relationships>'],
    ['word/document.xml', '<w:document ' + W + '><w:body>' + body + '</w:body></w:document>'],
    ['word/_rels/document.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rIdH" Type="' + REL + 'header" Target="header1.xml"/></Relationships>'],
    ['word/header1.xml', header],
  ]);
}

// The words of a PDF's first page with their boxes.
function words(pdf) {
  const html = execFileSync('pdftotext', ['-f', '1', '-l', '1', '-bbox', pdf, '-'], { encoding: 'utf8' });
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<\/word>/g)]
    .map((m) => ({ x0: Number(m[1]), y: Number(m[2]), x1: Number(m[3]), text: m[4] }));
}

test('a header line keeps its title on one line, and a right-to-left one begins at the right', { skip, timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-header-lines-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const cases = [
    { name: 'left to right', pPr: '<w:tabs><w:tab w:val="right" w:pos="6236"/></w:tabs>', rtl: false },
    { name: 'right to left', pPr: '<w:bidi/><w:tabs><w:tab w:val="right" w:pos="6236"/></w:tabs>', rtl: true },
  ];
  for (const c of cases) {
    const input = path.join(dir, c.rtl ? 'rtl.docx' : 'ltr.docx');
    headerDocx(input, c.pPr);
    const output = input.replace(/\.docx$/, '.pdf');
    const r = await convertJob(dir, { version: 1, input, output, from: 'docx', to: 'pdf', overwrite: true });
    assert.equal(r.outcome && r.outcome.ok, true, c.name + ': ' + JSON.stringify(r.outcome));
    const all = words(output);
    const title = all.filter((w) => TITLE.split(' ').includes(w.text));
    const number = all.find((w) => w.text === '1');
    assert.equal(title.length, TITLE.split(' ').length, c.name + ': ' + JSON.stringify(all));
    assert.ok(number, c.name + ': no page number in ' + JSON.stringify(all));
    const rows = new Set(title.map((w) => Math.round(w.y)));
    assert.equal(rows.size, 1, c.name + ': the title runs on ' + rows.size + ' lines');
    const left = Math.min(...title.map((w) => w.x0));
    const right = Math.max(...title.map((w) => w.x1));
    if (c.rtl) assert.ok(number.x1 < left, c.name + ': the number (' + number.x1 + ') is not left of the title (' + left + ')');
    else assert.ok(number.x0 > right, c.name + ': the number (' + number.x0 + ') is not right of the title (' + right + ')');
  }
});
