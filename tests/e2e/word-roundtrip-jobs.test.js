'use strict';
// Word files of the corpus through the whole program: a conversion job makes
// an .orvd of each, a second job writes that .orvd as Word, and
// tools/docx-roundtrip-check judges the pair as the library's round trip is
// judged (pandoc's text, kept parts byte for byte, xmllint, python3-docx;
// the reviewed exceptions beside orvel-docx/tests/export/roundtrip_test.cpp).
// Here the page is in the road: equations go back as the OMML Word wrote,
// kept on their boxes. Skipped, with the reason, without the program, the
// corpus or the tools.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { BINARY, convertJob } = require('../lib/engine');
const { zip, unzip, zipMissing } = require('../lib/zip.js');

const ROOT = path.join(__dirname, '..', '..');
const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const CHECKER = path.join(ROOT, 'tools', 'docx-roundtrip-check');
const EXCEPTIONS = path.join(ROOT, 'orvel-docx', 'tests', 'export', 'roundtrip-exceptions.tsv');

// A sample of kinds: a long manual with a contents list, comments and kept
// custom XML, embedded fonts, tables with notes, equations, lists of many kinds.
const SAMPLE = ['docx4j__Docx4j_GettingStarted', 'pandoc__comments', 'docx4j__FontEmbedded',
  'oxsdk__TableFntEdnt', 'pandoc__equations', 'tika__testWORD_various'];

const have = (cmd) => spawnSync('sh', ['-c', cmd], { stdio: 'ignore' }).status === 0;
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !fs.existsSync(CORPUS) ? 'no ../shared/corpus here'
    : !have('command -v pandoc') ? 'pandoc is not installed (tools/deps installs it)'
      : !have('command -v xmllint') ? 'xmllint is not installed (tools/deps installs it)'
        : !have('/usr/bin/python3 -c "import docx"') ? 'python3-docx is not installed (tools/deps installs it)' : false;


test('corpus files go to .orvd and back to Word by jobs with their text and kept parts', { skip, timeout: 1800000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-word-jobs-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const pairs = [];
  for (const stem of SAMPLE) {
    const input = path.join(CORPUS, stem + '.docx');
    if (!fs.existsSync(input)) continue;
    const orvd = path.join(dir, stem + '.orvd');
    const back = path.join(dir, stem + '.docx');
    const there = await convertJob(dir, { version: 1, input, output: orvd, from: 'docx', to: 'orvd', overwrite: true });
    assert.equal(there.status, 0, stem + ' to .orvd: ' + JSON.stringify(there.outcome));
    assert.equal(there.outcome && there.outcome.ok, true, stem + ' to .orvd: ' + JSON.stringify(there.outcome));
    const again = await convertJob(dir, { version: 1, input: orvd, output: back, from: 'orvd', to: 'docx', overwrite: true });
    assert.equal(again.status, 0, stem + ' back to Word: ' + JSON.stringify(again.outcome));
    assert.equal(again.outcome && again.outcome.ok, true, stem + ' back to Word: ' + JSON.stringify(again.outcome));
    pairs.push(input, back);
  }
  assert.ok(pairs.length > 0, 'no file of the sample is in the corpus');
  const judged = spawnSync('/usr/bin/python3', [CHECKER, '--exceptions', EXCEPTIONS,
    '--only', 'xml,python-docx,kept,text', ...pairs], { encoding: 'utf8' });
  t.diagnostic(judged.stdout);
  assert.equal(judged.status, 0, judged.stdout + judged.stderr);

  // What the page holds beside the flow goes back too: the headers and
  // footers, the kept custom XML parts, and the document's body font (not
  // the writer's own).
  for (let i = 0; i < pairs.length; i += 2) {
    const [theirs, ours] = [pairs[i], pairs[i + 1]].map((f) => execFileSync('unzip', ['-Z1', f], { encoding: 'utf8' }).split('\n'));
    const stem = path.basename(pairs[i]);
    const furniture = (names) => names.some((n) => /^word\/(header|footer)\d*\.xml$/.test(n));
    assert.equal(furniture(ours), furniture(theirs), stem + ': headers and footers');
    for (const name of theirs.filter((n) => /^customXml\/item\d+\.xml$/.test(n))) assert.ok(ours.includes(name), stem + ': ' + name);
    const [before, after] = [pairs[i], pairs[i + 1]].map((f) => execFileSync('unzip', ['-p', f, 'word/styles.xml'], { encoding: 'utf8' }));
    if (/<w:rPrDefault><w:rPr><w:rFonts/.test(before)) {
      assert.doesNotMatch(after, /<w:rPrDefault><w:rPr><w:rFonts w:ascii="Georgia"/, stem + ": the writer's own body font");
    }
  }
});

// A job names its input's format: Word files under other extensions (a macro
// document, a template) are read as Word, not opened as an empty package.
// Every part of a file's embedded objects and SmartArt diagrams, by digest:
// what a job writes back must hold each one.
function objectParts(file) {
  const names = execFileSync('unzip', ['-Z1', file], { encoding: 'utf8' }).split('\n')
    .filter((n) => n.startsWith('word/embeddings/') || n.startsWith('word/diagrams/'));
  return names.map((n) => require('node:crypto').createHash('sha256')
    .update(execFileSync('unzip', ['-p', file, n], { maxBuffer: 1 << 26 })).digest('hex'));
}

test('embedded objects and SmartArt go to .orvd and back to Word by jobs with their parts', { skip, timeout: 900000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-word-objects-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const pairs = [];
  for (const stem of ['oxsdk__equation-1', 'poi__EmbeddedDocument', 'pandoc__diagram']) {
    const input = path.join(CORPUS, stem + '.docx');
    const orvd = path.join(dir, stem + '.orvd');
    const back = path.join(dir, stem + '.docx');
    for (const job of [{ input, output: orvd, from: 'docx', to: 'orvd' }, { input: orvd, output: back, from: 'orvd', to: 'docx' }]) {
      const done = await convertJob(dir, Object.assign({ version: 1, overwrite: true }, job));
      assert.equal(done.outcome && done.outcome.ok, true, stem + ': ' + JSON.stringify(done.outcome));
    }
    const wanted = objectParts(input);
    const got = new Set(objectParts(back));
    assert.ok(wanted.length > 0, stem);
    assert.deepEqual(wanted.filter((h) => !got.has(h)), [], stem + ': every embedding and diagram part comes back');
    pairs.push(input, back);
  }
  const ole = execFileSync('unzip', ['-p', pairs[1], 'word/document.xml'], { encoding: 'utf8' }).split('<o:OLEObject ').length - 1;
  assert.equal(ole, 136, 'each Equation Editor object is an object again');
  const judged = spawnSync('/usr/bin/python3', [CHECKER, '--exceptions', EXCEPTIONS,
    '--only', 'xml,python-docx,kept,text', ...pairs], { encoding: 'utf8' });
  assert.equal(judged.status, 0, judged.stdout + judged.stderr);
});

// Each section's header and footer references, in order: "h:TYPE f:TYPE"
// for each reference a section's properties make.
function sectionReferences(file) {
  const xml = execFileSync('unzip', ['-p', file, 'word/document.xml'], { encoding: 'utf8', maxBuffer: 1 << 28 });
  return (xml.match(/<w:sectPr[ >][\s\S]*?<\/w:sectPr>/g) || []).map((s) =>
    (s.match(/<w:(header|footer)Reference [^>]*w:type="(\w+)"/g) || [])
      .map((r) => r.replace(/<w:(header|footer)Reference [^>]*w:type="(\w+)"/, (m, k, t) => k[0] + ':' + t)).sort().join(' '));
}

// How deep each table of the body stands, in document order.
function tableDepths(file) {
  const xml = execFileSync('unzip', ['-p', file, 'word/document.xml'], { encoding: 'utf8', maxBuffer: 1 << 28 });
  let depth = 0;
  const out = [];
  for (const m of xml.matchAll(/<(\/?)w:tbl(?=[ >])/g)) {
    if (m[1]) depth--;
    else out.push(++depth);
  }
  return out;
}

test('sections keep their header and footer references, header table cells the space around their paragraph, and tables nested in nested cells stay tables, by jobs', { skip, timeout: 900000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-word-sections-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const back = {};
  for (const stem of ['oxsdk__complex2005_12rtm', 'tika__testInstrLink', 'poi__PageSpecificHeadFoot']) {
    const input = path.join(CORPUS, stem + '.docx');
    const orvd = path.join(dir, stem + '.orvd');
    back[stem] = path.join(dir, stem + '.docx');
    for (const job of [{ input, output: orvd, from: 'docx', to: 'orvd' }, { input: orvd, output: back[stem], from: 'orvd', to: 'docx' }]) {
      const done = await convertJob(dir, Object.assign({ version: 1, overwrite: true }, job));
      assert.equal(done.outcome && done.outcome.ok, true, stem + ': ' + JSON.stringify(done.outcome));
    }
  }
  // The second section names its own footer and inherits the first's
  // header (an empty part, which comes back as one).
  const refs = sectionReferences(back.oxsdk__complex2005_12rtm);
  assert.equal(refs.length, 2);
  assert.match(refs[0], /f:default/);
  assert.equal(refs[1], 'f:default');
  const footers = execFileSync('unzip', ['-Z1', back.oxsdk__complex2005_12rtm], { encoding: 'utf8' })
    .split('\n').filter((n) => /^word\/footer\d+\.xml$/.test(n));
  assert.equal(footers.length, 2, 'each section its footer');
  assert.deepEqual(tableDepths(back.tika__testInstrLink), tableDepths(path.join(CORPUS, 'tika__testInstrLink.docx')));
  // The header's table cells are set in the header style, 10 points after
  // each paragraph (from the style it is based on): through the .orvd each
  // cell's paragraph keeps that space, not the table text's none.
  const header = execFileSync('unzip', ['-p', back.poi__PageSpecificHeadFoot, 'word/header1.xml'], { encoding: 'utf8' });
  const cells = (header.match(/<w:tc>[\s\S]*?<\/w:tc>/g) || []).filter((c) => /<w:t[ >]/.test(c));
  assert.ok(cells.length >= 2, 'the header is a table with text in its cells');
  for (const c of cells) assert.match(c, /<w:spacing w:before="0" w:after="200"\/>/, c);
});

test('a job reads a Word macro document and a template as Word', { skip, timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-word-kinds-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const cases = [['poi__SimpleMacro.docm', 'This is a macro word processing document'],
    ['oxsdk__EquityLetter.Dotx', '[Type the sender name]']];
  for (const [name, words] of cases) {
    const input = path.join(CORPUS, name);
    if (!fs.existsSync(input)) continue;
    const orvd = path.join(dir, name + '.orvd');
    const done = await convertJob(dir, { version: 1, input, output: orvd, from: 'docx', to: 'orvd', overwrite: true });
    assert.equal(done.outcome && done.outcome.ok, true, name + ': ' + JSON.stringify(done.outcome));
    const html = spawnSync('unzip', ['-p', orvd, 'content/document.html'], { encoding: 'utf8' }).stdout;
    assert.ok(html.includes(words), name + ' keeps its text');
  }
});

// A package needs no pages: the job lays none out, so its package carries no
// page index (one made from no layout would say every page breaks elsewhere
// the first time the package is opened).
test('a Word to .orvd job lays out no pages and writes no page index', { skip, timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-word-nolayout-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(CORPUS, 'docx4j__Docx4j_GettingStarted.docx');
  const orvd = path.join(dir, 'out.orvd');
  const done = await convertJob(dir, { version: 1, input, output: orvd, from: 'docx', to: 'orvd', overwrite: true });
  assert.equal(done.outcome && done.outcome.ok, true, JSON.stringify(done.outcome));
  const manifest = JSON.parse(spawnSync('unzip', ['-p', orvd, 'manifest.json'], { encoding: 'utf8' }).stdout);
  assert.ok(manifest.layout && typeof manifest.layout === 'object', 'the layout record is written');
  assert.equal(manifest.layout.pages, undefined, 'no page index: ' + JSON.stringify(manifest.layout.pages));
  const html = spawnSync('unzip', ['-p', orvd, 'content/document.html'], { encoding: 'utf8' }).stdout;
  assert.ok(html.includes('docx4j'), 'the text is kept');
  assert.ok(!html.includes('data-orvelpage-cont'), 'no block was cut for a page');
});

test('a chart in a footnote goes to .orvd and back to Word by jobs with its part as it was', { skip: skip || zipMissing, timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-note-chart-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const decl = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>';
  const w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
  const rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';
  const rels = (list) => decl + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    list.map(([id, type, target]) => '<Relationship Id="' + id + '" Type="' + rel + type + '" Target="' + target + '"/>').join('') + '</Relationships>';
  const chart = decl + '<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Rainfall</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea><c:barChart><c:barDir val="col"/><c:ser><c:cat><c:strRef><c:strCache><c:pt idx="0"><c:v>May</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache><c:pt idx="0"><c:v>4</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>';
  const drawing = '<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="2857500" cy="1905000"/><wp:docPr id="1" name="Chart 1"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rId7"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>';
  const input = path.join(dir, 'note-chart.docx');
  zip(input, [
    ['[Content_Types].xml', decl + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/><Override PartName="/word/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/></Types>'],
    ['_rels/.rels', rels([['rId1', 'officeDocument', 'word/document.xml']])],
    ['word/_rels/document.xml.rels', rels([['rId3', 'footnotes', 'footnotes.xml']])],
    ['word/document.xml', decl + '<w:document ' + w + '><w:body><w:p><w:r><w:t>Rain in May</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p></w:body></w:document>'],
    ['word/footnotes.xml', decl + '<w:footnotes ' + w + '><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> See </w:t></w:r>' + drawing + '</w:p></w:footnote></w:footnotes>'],
    ['word/_rels/footnotes.xml.rels', rels([['rId7', 'chart', 'charts/chart1.xml']])],
    ['word/charts/chart1.xml', chart],
  ]);
  const orvd = path.join(dir, 'note-chart.orvd');
  const back = path.join(dir, 'back.docx');
  const there = await convertJob(dir, { version: 1, input, output: orvd, from: 'docx', to: 'orvd', overwrite: true });
  assert.equal(there.outcome && there.outcome.ok, true, JSON.stringify(there.outcome));
  const again = await convertJob(dir, { version: 1, input: orvd, output: back, from: 'orvd', to: 'docx', overwrite: true });
  assert.equal(again.outcome && again.outcome.ok, true, JSON.stringify(again.outcome));
  assert.deepEqual(again.outcome.notes, [], 'nothing is said lost');
  assert.match(unzip(back, 'word/footnotes.xml'), /<c:chart [^>]*r:id="/);
  assert.match(unzip(back, 'word/_rels/footnotes.xml.rels'), /Target="charts\/chart1\.xml"/);
  assert.equal(unzip(back, 'word/charts/chart1.xml'), chart);
});
