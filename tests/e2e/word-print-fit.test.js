'use strict';
// A Word file's pages print as they were laid out, through a conversion job
// to PDF: no printed line of a Persian text set in faces this machine lacks
// lies below the foot margin, no page's overflow becomes a sheet of its own,
// the header stands at one place on every sheet of a long document, and
// the window breaks a document's pages where its PDF does.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { BINARY, convertJob, launch, until, laidOut, makeHome } = require('../lib/engine');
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

// A Word package of `body` (the body's children, its section last) with the
// document's face Times New Roman, and a header part "rIdH" of `header` when given.
function docx(file, body, header) {
  const parts = [['word/document.xml', 'document.main+xml', '<w:document ' + W + ' xmlns:r="' + REL.slice(0, -1) + '"><w:body>' + body + '</w:body></w:document>'],
    ['word/styles.xml', 'styles+xml', '<w:styles ' + W + '><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" ' +
      'w:hAnsi="Times New Roman" w:cs="Times New Roman"/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>']];
  if (header) parts.push(['word/header1.xml', 'header+xml', '<w:hdr ' + W + '><w:p><w:r><w:t>' + header + '</w:t></w:r></w:p></w:hdr>']);
  zip(file, [
    ['[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      parts.map(([name, type]) => '<Override PartName="/' + name + '" ContentType="' + TYPE + type + '"/>').join('') + '</Types>'],
    ['_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="word/document.xml"/></Relationships>'],
    ['word/_rels/document.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rIdS" Type="' + REL + 'styles" Target="styles.xml"/>' +
      (header ? '<Relationship Id="rIdH" Type="' + REL + 'header" Target="header1.xml"/>' : '') + '</Relationships>'],
    ...parts.map(([name, , xml]) => [name, xml]),
  ]);
}

// Paragraphs of right-to-left text at 14 pt in faces no machine here has, on
// a small page (14 × 21 cm) at an exact line spacing.
function persianDocx(file, count) {
  const run = (font, text) => '<w:r><w:rPr><w:rFonts w:ascii="' + font + '" w:hAnsi="' + font + '" w:cs="' + font + '"/>' +
    '<w:rtl/><w:sz w:val="28"/><w:szCs w:val="28"/></w:rPr><w:t xml:space="preserve">' + text + '</w:t></w:r>';
  const paras = [];
  for (let i = 0; i < count; i++) {
    const text = i % 3 === 1 ? run('KFGQPC Uthmanic Script HAFS', VERSE.repeat(1 + (i % 4))) : run('IRNazli', PROSE.repeat(1 + (i % 5)));
    paras.push('<w:p><w:pPr><w:bidi/><w:spacing w:after="0" w:line="322" w:lineRule="exact"/><w:jc w:val="both"/></w:pPr>' + text + '</w:p>');
  }
  docx(file, paras.join('') + '<w:sectPr><w:pgSz w:w="7938" w:h="11907"/><w:pgMar w:top="567" w:right="851" w:bottom="851" ' +
    'w:left="851" w:header="454" w:footer="0" w:gutter="0"/></w:sectPr>');
}

// Each page's height and the middles of its words' boxes (pt from the top),
// and the top of its first word.
function wordMiddles(pdf) {
  const html = execFileSync('pdftotext', ['-bbox', pdf, '-'], { encoding: 'utf8' });
  return html.split('<page ').slice(1).map((p) => {
    const boxes = Array.from(p.matchAll(/yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)"/g), (m) => [Number(m[1]), Number(m[2])]);
    return { height: Number(/height="([\d.]+)"/.exec(p)[1]), words: boxes.map(([a, b]) => (a + b) / 2), top: boxes.length ? boxes[0][0] : null };
  });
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

test('the header stands at the same place on every sheet of a long A4 document', { skip, timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-print-fit-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'long.docx');
  const output = path.join(dir, 'long.pdf');
  const pages = 60;
  const body = Array.from({ length: pages }, (_, i) => '<w:p><w:r><w:t>Page body ' + (i + 1) + '</w:t></w:r>' +
    (i < pages - 1 ? '<w:r><w:br w:type="page"/></w:r>' : '') + '</w:p>').join('');
  docx(input, body + '<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/><w:pgSz w:w="11906" w:h="16838"/>' +
    '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>', 'Running head');
  const r = await convertJob(dir, { version: 1, input, output, from: 'docx', to: 'pdf', overwrite: true });
  assert.equal(r.outcome && r.outcome.ok, true, JSON.stringify(r.outcome));
  const tops = wordMiddles(output).map((p) => p.top);
  assert.equal(tops.length, pages);
  const moved = tops.map((y, i) => [i + 1, Math.round((y - tops[0]) * 10) / 10]).filter(([, d]) => Math.abs(d) > 0.5);
  assert.deepEqual(moved, [], 'sheets whose header moved from the first sheet\'s place ([sheet, pt])');
});

// Numbered paragraphs, their number followed by a tab to a stop of their own
// and a word by one to a default stop, and prose in between, justified, on
// lines of exactly 12 pt (whole pixels on screen).
function numberedProse(file) {
  const words = 'governance of the network is a horizontal process of interaction between many parties, each with its own interests and roles; ';
  const numbered = (i) => i % 5 === 0;
  const paras = Array.from({ length: 120 }, (_, i) => '<w:p><w:pPr>' +
    (numbered(i) ? '<w:tabs><w:tab w:val="left" w:pos="567"/></w:tabs>' : '') + '<w:spacing w:after="' + (i % 3 === 0 ? 120 : 0) +
    '" w:line="240" w:lineRule="exact"/><w:jc w:val="both"/></w:pPr><w:r><w:t xml:space="preserve">' +
    (numbered(i) ? (i + 1) + '.\tNote:\t' : '') + words.repeat(1 + (i % 4)) + '</w:t></w:r></w:p>');
  docx(file, paras.join('') + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1797" w:bottom="1440" ' +
    'w:left="1797" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>');
}

// The first words of each sheet of a PDF.
function sheetStarts(pdf) {
  return execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).split('\f').slice(0, -1)
    .map((page) => page.replace(/\s+/g, ' ').trim().slice(0, 30).trim());
}

// The paper is laid out magnified and the screen is not: lengths the
// layout reads or rounds at one magnification (a tab's width, the default
// stops' spacing) broke the window's pages elsewhere than the PDF's.
test('the window breaks the pages where the PDF of the same file does', { skip, timeout: 600000 }, async (t) => {
  const home = makeHome();
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const input = path.join(home, 'numbered.docx');
  const output = path.join(home, 'numbered.pdf');
  numberedProse(input);
  const r = await convertJob(home, { version: 1, input, output, from: 'docx', to: 'pdf', overwrite: true });
  assert.equal(r.outcome && r.outcome.ok, true, JSON.stringify(r.outcome));
  const printed = sheetStarts(output);
  assert.ok(printed.length >= 5, 'the text fills several pages: ' + printed.length);
  const app = await launch({ home, args: [input] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => {
    const frame = document.getElementById('doc-frame');
    const flow = frame && frame.contentDocument && frame.contentDocument.getElementById('flow');
    return Boolean(flow && /interaction between many parties/.test(flow.textContent));
  }, 60000);
  await laidOut(driver, 60000);
  // Each page's first words: the text of the flow from the first character
  // that stands on the page.
  const shown = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const boxes = Array.from(d.querySelectorAll('#ruvivudod-pages > .ruvivudod-page'), (b) => b.getBoundingClientRect());
    const nodes = [];
    const walker = d.createTreeWalker(d.getElementById('flow'), NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
    const textFrom = (k, i) => nodes.slice(k).map((n, j) => (j ? ' ' : '') + n.data.slice(j ? 0 : i)).join('').slice(0, 80);
    const r = d.createRange();
    const starts = [];
    for (let k = 0; k < nodes.length && starts.length < boxes.length; k++) {
      const n = nodes[k];
      for (let i = 0; i < n.data.length && starts.length < boxes.length; i++) {
        if (!n.data[i].trim()) continue;
        r.setStart(n, i);
        r.setEnd(n, i + 1);
        const box = r.getClientRects()[0];
        if (box && box.top >= boxes[starts.length].top) starts.push(textFrom(k, i).replace(/\s+/g, ' ').slice(0, 30).trim());
      }
    }
    return { pages: window.RuvivUdod.pages(), starts };
  });
  assert.equal(shown.pages, printed.length, 'pages in the window and in the PDF');
  assert.deepEqual(shown.starts.map((s) => s.trim()), printed, 'each page begins with the same words');
});
