'use strict';
// A Word file's pages print as they were laid out: through a conversion job
// to PDF, no printed line of a Persian text set in faces this machine lacks
// lies below the foot margin, and no page's overflow becomes a sheet of its
// own.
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

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';
const TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.';

// Prose, and a verse with its marks, as a Persian book sets them.
const PROSE = 'اگر در احوال گذشتگان صالح خود، از زمان پیامبر گرفته تا زمان معاصر تأمل کنیم وجه مشترکی را میان آن‌ها ' +
  'می‌بینیم که آن خواندن قرآن، به خصوص در نمازهای شب است. و کاری که تمامی آن‌ها بر آن اجماع و توافق‌نظر داشتند. ';
const VERSE = '﴿لَوۡ أَنزَلۡنَا هَٰذَا ٱلۡقُرۡءَانَ عَلَىٰ جَبَلٖ لَّرَأَيۡتَهُۥ خَٰشِعٗا مُّتَصَدِّعٗا مِّنۡ خَشۡيَةِ ٱللَّهِ﴾ ';

// Paragraphs of right-to-left text at 14 pt in faces no machine here has,
// on a small page (14 × 21 cm) at an exact line spacing, the document's
// own face Times New Roman.
function persianDocx(file, count) {
  const run = (font, text) => '<w:r><w:rPr><w:rFonts w:ascii="' + font + '" w:hAnsi="' + font + '" w:cs="' + font + '"/>' +
    '<w:rtl/><w:sz w:val="28"/><w:szCs w:val="28"/></w:rPr><w:t xml:space="preserve">' + text + '</w:t></w:r>';
  const paras = [];
  for (let i = 0; i < count; i++) {
    const text = i % 3 === 1 ? run('KFGQPC Uthmanic Script HAFS', VERSE.repeat(1 + (i % 4))) : run('IRNazli', PROSE.repeat(1 + (i % 5)));
    paras.push('<w:p><w:pPr><w:bidi/><w:spacing w:after="0" w:line="322" w:lineRule="exact"/><w:jc w:val="both"/></w:pPr>' + text + '</w:p>');
  }
  const sectPr = '<w:sectPr><w:pgSz w:w="7938" w:h="11907"/><w:pgMar w:top="567" w:right="851" w:bottom="851" ' +
    'w:left="851" w:header="454" w:footer="0" w:gutter="0"/></w:sectPr>';
  zip(file, [
    ['[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="' + TYPE + 'document.main+xml"/>' +
      '<Override PartName="/word/styles.xml" ContentType="' + TYPE + 'styles+xml"/></Types>'],
    ['_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="word/document.xml"/></Relationships>'],
    ['word/document.xml', '<w:document ' + W + '><w:body>' + paras.join('') + sectPr + '</w:body></w:document>'],
    ['word/_rels/document.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rIdS" Type="' + REL + 'styles" Target="styles.xml"/></Relationships>'],
    ['word/styles.xml', '<w:styles ' + W + '><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" ' +
      'w:hAnsi="Times New Roman" w:cs="Times New Roman"/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>'],
  ]);
}

// Each page's height and the middles of its words' boxes (pt from the top).
function wordMiddles(pdf) {
  const html = execFileSync('pdftotext', ['-bbox', pdf, '-'], { encoding: 'utf8' });
  return html.split('<page ').slice(1).map((p) => ({
    height: Number(/height="([\d.]+)"/.exec(p)[1]),
    words: Array.from(p.matchAll(/yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)"/g), (m) => (Number(m[1]) + Number(m[2])) / 2),
  }));
}

test('Persian text in faces this machine lacks prints inside each page it was laid out on', { skip, timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-print-fit-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'persian.docx');
  const output = path.join(dir, 'persian.pdf');
  persianDocx(input, 60);
  const r = await convertJob(dir, { version: 1, input, output, from: 'docx', to: 'pdf', overwrite: true });
  assert.equal(r.outcome && r.outcome.ok, true, JSON.stringify(r.outcome));
  const pages = wordMiddles(output);
  assert.ok(pages.length >= 4, 'the text fills several pages: ' + pages.length);
  const foot = 851 / 20;   // the bottom margin, pt
  const below = pages.map((p, i) => [i + 1, Math.max(0, ...p.words.filter((y) => y > p.height - foot))]).filter(([, y]) => y > 0);
  assert.deepEqual(below, [], 'pages with text below the foot margin ([page, lowest word])');
  const thin = pages.slice(0, -1).map((p, i) => [i + 1, p.words.length]).filter(([, n]) => n < 40);
  assert.deepEqual(thin, [], 'pages before the last holding a few words only ([page, words])');
});
