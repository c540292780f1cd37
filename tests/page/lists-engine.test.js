'use strict';
// List levels as the program draws them (WebKitGTK through WebKitWebDriver):
// each level's number in its own format and level text, at its own indent,
// in a new document and in a Word file made here with such levels. The
// numbers are read from the screen: the ink of each marker is compared,
// mark by mark, with the ink of the expected text set in the same face.
// Skipped, with the reason, without the program or python3.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch, until, booted, newDocument, steadyScreenshot, makeHome, BINARY } = require('../lib/engine');
const { readPng, marksOf } = require('../lib/ink');
const { zip, zipMissing } = require('../lib/zip');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

// 36 pt, the step from one level's text to the next, and 18 pt, how far a
// marker hangs to the left of its text, in CSS pixels.
const STEP_PX = 48;
const HANG_PX = 24;

// Once no layout has been made for half a second and none waits.
async function settled(driver) {
  let last = -1;
  for (let i = 0; i < 40; i++) {
    const [n, waiting] = await driver.executeScript(() =>
      [window.RuvivUdod.layoutTimesForCheck().length, window.RuvivUdod.layoutPendingForCheck()]);
    if (n === last && !waiting) return;
    last = n;
    await new Promise((r) => setTimeout(r, 500));
  }
}

// In the page: for each item of the flow's lists whose first text is named
// in `items`, its level, where its text begins and the window's box of its
// marker (from its list's left edge to its text); for each probe span (the
// expected number, `data-probe`), its box. Window pixels.
function placesOf(items) {
  const frame = document.getElementById('doc-frame');
  const d = frame.contentDocument;
  d.getSelection().removeAllRanges();
  const f = frame.getBoundingClientRect();
  const z = f.width / frame.offsetWidth;
  const at = (r) => ({ x: f.left + r.left * z, y: f.top + r.top * z, width: r.width * z, height: r.height * z });
  const out = { items: {}, probes: {}, zoom: z };
  for (const li of d.querySelectorAll('#flow li')) {
    const first = li.firstChild;
    if (!first || first.nodeType !== 3 || !items.includes(first.data.trim())) continue;
    let top = li.parentElement;
    while (top.parentElement.closest('ol, ul')) top = top.parentElement.closest('ol, ul');
    const r = d.createRange();
    r.selectNodeContents(first);
    const line = r.getClientRects()[0];
    const left = top.getBoundingClientRect().left;
    out.items[first.data.trim()] = {
      text: (line.left - left) * z,
      // The line's text box less two pixels above and below, where a tight
      // line meets the glyphs of the lines beside it.
      marker: at({ left: left - 2, top: line.top + 2, width: line.left - left + 1, height: line.height - 4 }),
    };
  }
  for (const span of d.querySelectorAll('#flow span[id^="probe-"]')) out.probes[span.textContent] = at(span.getBoundingClientRect());
  return out;
}

// Grey below which a pixel is ink: the faint edges of a glyph drawn at a
// fraction of a pixel count too, so that each glyph is one mark.
const INK = 200;

// The marks of a region, left to right, with the left edge of the first.
function inkOf(image, box) {
  const marks = marksOf(image, box, INK).sort((a, b) => a.left - b.left || a.top - b.top);
  return { left: marks.length ? box.x + marks[0].left : null, shapes: marks.map((m) => [m.right - m.left + 1, m.bottom - m.top + 1]) };
}

// Whether two texts' marks are alike, each mark's width and height within a
// pixel; taken tallest first, as a glyph drawn a fraction of a pixel aside
// may begin a pixel before or after its neighbour.
function sameShapes(a, b) {
  const order = (s) => s.slice().sort((x, y) => y[1] - x[1] || y[0] - x[0]);
  const [p, q] = [order(a), order(b)];
  return p.length === q.length && p.every(([w, h], i) => Math.abs(w - q[i][0]) <= 1 && Math.abs(h - q[i][1]) <= 1);
}

// Checks each item's number against its probe and its place against its
// level; every item that differs is named.
async function checkMarkers(driver, expected) {
  await settled(driver);
  const places = await driver.executeScript(placesOf, expected.map((e) => e.item));
  const image = readPng(await steadyScreenshot(driver));
  const wrong = [];
  for (const { item, level, number } of expected) {
    const place = places.items[item];
    if (!place) {
      wrong.push(`"${item}" is not drawn`);
      continue;
    }
    const drawn = inkOf(image, place.marker);
    const wanted = inkOf(image, places.probes[number]);
    if (!sameShapes(drawn.shapes, wanted.shapes)) {
      wrong.push(`"${item}" is not numbered "${number}" (its marks ${JSON.stringify(drawn.shapes)}, the number's ${JSON.stringify(wanted.shapes)})`);
    }
    if (Math.abs(place.text - STEP_PX * (level + 1)) > 1) wrong.push(`the text of "${item}" begins ${Math.round(place.text)} px in`);
    const markerAt = drawn.left - place.marker.x - 2;
    if (Math.abs(markerAt - (STEP_PX * (level + 1) - HANG_PX)) > 3) wrong.push(`the number of "${item}" begins ${Math.round(markerAt)} px in`);
  }
  assert.deepEqual(wrong, []);
}

// A paragraph showing each expected number as text, in the flow's face.
function probes(numbers) {
  return '<p class="s-body">' + numbers.map((n, i) => '<span id="probe-' + i + '">' + n + '</span>').join(' &nbsp; ') + '</p>';
}

test('a new document draws each level of a numbered list in its own format at its own indent', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await newDocument(driver, '<p class="s-body">Before the list.</p>' +
    '<ol><li>One<ol><li>Sub a<ol><li>Deep i</li><li>Deep ii</li></ol></li><li>Sub b</li></ol></li><li>Two</li></ol>' +
    '<ul><li>Dot<ul><li>Ring</li></ul></li></ul>' + probes(['1.', 'a.', 'i.', 'ii.', 'b.', '2.', '\u2022', 'o']));
  await checkMarkers(driver, [
    { item: 'One', level: 0, number: '1.' }, { item: 'Sub a', level: 1, number: 'a.' },
    { item: 'Deep i', level: 2, number: 'i.' }, { item: 'Deep ii', level: 2, number: 'ii.' },
    { item: 'Sub b', level: 1, number: 'b.' }, { item: 'Two', level: 0, number: '2.' },
    { item: 'Dot', level: 0, number: '\u2022' }, { item: 'Ring', level: 1, number: 'o' },
  ]);
});

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const numbered = (num, level, text, ppr = '') => `<w:p><w:pPr><w:numPr><w:ilvl w:val="${level}"/><w:numId w:val="${num}"/></w:numPr>${ppr}</w:pPr>` +
  `<w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
const plain = (text) => `<w:p><w:r><w:t>${text}</w:t></w:r></w:p>`;

// A Word file of the given numbering definitions and body paragraphs, on A4
// with inch margins.
function wordFile(file, numbering, body) {
  const rels = (target, type) => '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships ' +
    'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" ' +
    `Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/${type}" Target="${target}"/></Relationships>`;
  const main = 'application/vnd.openxmlformats-officedocument.wordprocessingml';
  zip(file, [
    ['[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types ' +
      'xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ' +
      'ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
      `<Override PartName="/word/document.xml" ContentType="${main}.document.main+xml"/>` +
      `<Override PartName="/word/numbering.xml" ContentType="${main}.numbering+xml"/></Types>`],
    ['_rels/.rels', rels('word/document.xml', 'officeDocument')],
    ['word/_rels/document.xml.rels', rels('numbering.xml', 'numbering')],
    ['word/numbering.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering ${W}>${numbering}</w:numbering>`],
    ['word/document.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>` + body +
      '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" ' +
      'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>'],
  ]);
}

// The program opened on a Word file made here by `make`, once it says so.
async function openWordFile(t, name, make) {
  const home = makeHome();
  const file = path.join(home, name);
  make(file);
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  await until(app.driver, () => Array.from(document.querySelectorAll('.toast')).some((n) => /^Opened /.test(n.textContent)) || null, 60000);
  return app.driver;
}

// A Word file of three lists: one whose levels are Word's usual "1.", "a.",
// "i.", one whose levels read "I.", "I.1." and "(a)", and one whose second
// level is legal ("%1.%2" in decimal under an upper Roman first level) and
// starts at 2, and whose third is ordinal ("1st").
function levelsDocx(file) {
  const lvl = (i, fmt, text, more = '') => `<w:lvl w:ilvl="${i}"><w:start w:val="${/start/.test(more) ? 2 : 1}"/>${/legal/.test(more) ? '<w:isLgl/>' : ''}` +
    `<w:numFmt w:val="${fmt}"/><w:lvlText w:val="${text}"/>` +
    `<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="${720 * (i + 1)}" w:hanging="360"/></w:pPr></w:lvl>`;
  const p = numbered;
  wordFile(file,
    `<w:abstractNum w:abstractNumId="0">${lvl(0, 'decimal', '%1.')}${lvl(1, 'lowerLetter', '%2.')}${lvl(2, 'lowerRoman', '%3.')}</w:abstractNum>` +
      `<w:abstractNum w:abstractNumId="1">${lvl(0, 'upperRoman', '%1.')}${lvl(1, 'decimal', '%1.%2.')}${lvl(2, 'lowerLetter', '(%3)')}</w:abstractNum>` +
      `<w:abstractNum w:abstractNumId="2">${lvl(0, 'upperRoman', '%1.')}${lvl(1, 'upperLetter', '%1.%2', 'legal start')}${lvl(2, 'ordinal', '%3')}</w:abstractNum>` +
      '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>' +
      '<w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>',
    plain('Before the lists.') + p(1, 0, 'One') + p(1, 1, 'Sub a') + p(1, 2, 'Deep i') + p(1, 2, 'Deep ii') + p(1, 1, 'Sub b') +
      p(1, 0, 'Two') + plain('Between the lists.') + p(2, 0, 'Part') + p(2, 1, 'Section') + p(2, 2, 'Point') + p(2, 2, 'Point b') +
      plain('After them.') + p(3, 0, 'Clause') + p(3, 1, 'Article') + p(3, 2, 'Nth') + p(3, 2, 'Nth b') + p(3, 1, 'Article b') +
      plain('PROBES'));
}

test('a Word file\'s list levels are drawn in their formats and level texts at their indents', { skip: skip || zipMissing }, async (t) => {
  const driver = await openWordFile(t, 'levels.docx', levelsDocx);
  // The numbers to compare with, written where the file wrote "PROBES".
  await driver.executeScript((html) => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const p = Array.from(flow.querySelectorAll('p')).find((e) => e.textContent === 'PROBES');
    p.outerHTML = html;
  }, probes(['1.', 'a.', 'i.', 'ii.', 'b.', '2.', 'I.', 'I.1.', '(a)', '(b)', '1.2', '1st', '2nd', '1.3']));
  await checkMarkers(driver, [
    { item: 'One', level: 0, number: '1.' }, { item: 'Sub a', level: 1, number: 'a.' },
    { item: 'Deep i', level: 2, number: 'i.' }, { item: 'Deep ii', level: 2, number: 'ii.' },
    { item: 'Sub b', level: 1, number: 'b.' }, { item: 'Two', level: 0, number: '2.' },
    { item: 'Part', level: 0, number: 'I.' }, { item: 'Section', level: 1, number: 'I.1.' },
    { item: 'Point', level: 2, number: '(a)' }, { item: 'Point b', level: 2, number: '(b)' },
    { item: 'Clause', level: 0, number: 'I.' }, { item: 'Article', level: 1, number: '1.2' },
    { item: 'Nth', level: 2, number: '1st' }, { item: 'Nth b', level: 2, number: '2nd' }, { item: 'Article b', level: 1, number: '1.3' },
  ]);
});

// A Word file of one-level lists at Word's usual indent (text at 0.5 in, the
// number hanging 0.25 in) whose markers are wider than the hang: followed by
// Word's usual tab, the same with a tab stop of the paragraph's own at 1.4
// in, followed by a space, and by nothing; then markers narrower than the
// hang, followed by a space and by nothing.
function markerGapsDocx(file) {
  const level = (id, suff, text = 'Section %1.01') => `<w:abstractNum w:abstractNumId="${id}"><w:lvl w:ilvl="0"><w:start w:val="1"/>` +
    `<w:numFmt w:val="decimal"/>${suff ? `<w:suff w:val="${suff}"/>` : ''}<w:lvlText w:val="${text}"/><w:lvlJc w:val="left"/>` +
    `<w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId="${id + 1}"><w:abstractNumId w:val="${id}"/></w:num>`;
  wordFile(file, level(0, '') + level(1, 'space') + level(2, 'nothing') + level(3, 'space', '%1.') + level(4, 'nothing', '%1.'),
    plain('Before the lists.') + numbered(1, 0, 'Wide') +
      numbered(1, 0, 'Stopped', '<w:tabs><w:tab w:val="left" w:pos="2016"/></w:tabs>') +
      plain('Between them.') + numbered(2, 0, 'Spaced') + plain('And then.') + numbered(3, 0, 'Joined') +
      plain('Short ones.') + numbered(4, 0, 'Near') + plain('Last.') + numbered(5, 0, 'Close'));
}

test('the text after a wide Word list marker starts where Word puts it: the next stop, or after a space or nothing', { skip: skip || zipMissing }, async (t) => {
  const driver = await openWordFile(t, 'gaps.docx', markerGapsDocx);
  await settled(driver);
  const names = ['Wide', 'Stopped', 'Spaced', 'Joined', 'Near', 'Close'];
  const places = await driver.executeScript(placesOf, names);
  const image = readPng(await steadyScreenshot(driver));
  const z = places.zoom;
  const got = {};
  for (const name of names) {
    const place = places.items[name];
    assert.ok(place, `"${name}" is drawn`);
    const marks = marksOf(image, place.marker, INK);
    assert.ok(marks.length, `"${name}" has a marker`);
    // CSS pixels from the list's left edge: where the marker's ink ends, where the text begins.
    got[name] = { inkEnd: Math.round((Math.max(...marks.map((m) => m.right)) - 1) / z), text: Math.round(place.text / z) };
  }
  const wrong = [];
  // Default stops every 0.5 in (48 px): past the marker's end, the first of them.
  const wide = got.Wide;
  if (wide.inkEnd <= 48 || wide.text !== Math.ceil((wide.inkEnd + 1) / 48) * 48) wrong.push('wide marker: ' + JSON.stringify(wide));
  // The paragraph's own stop at 1.4 in (134.4 px) comes before the next default one.
  if (Math.abs(got.Stopped.text - 134) > 1) wrong.push('own stop: ' + JSON.stringify(got.Stopped));
  // A space: a few pixels after the marker; nothing: the text right after it.
  const gap = got.Spaced.text - got.Spaced.inkEnd;
  if (gap < 3 || gap > 8) wrong.push('space: ' + JSON.stringify(got.Spaced));
  if (got.Joined.text - got.Joined.inkEnd > 2) wrong.push('nothing: ' + JSON.stringify(got.Joined));
  // A marker narrower than its hang: the text follows it all the same,
  // inside the hang (which ends 48 px in), not at the hang's end.
  const near = got.Near.text - got.Near.inkEnd;
  if (near < 3 || near > 8 || got.Near.text > 44) wrong.push('short, space: ' + JSON.stringify(got.Near));
  if (got.Close.text - got.Close.inkEnd > 2 || got.Close.text > 40) wrong.push('short, nothing: ' + JSON.stringify(got.Close));
  assert.deepEqual(wrong, []);
});

test('an item that hangs nothing sets its later lines where its number stands, its first line\'s text at the next stop', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const words = 'Later lines of this item wrap round under its number as Word sets them, '.repeat(4);
  await newDocument(driver, '<ol data-orvelpage-hang="0" style="--hang:0pt"><li id="flush" data-orvelpage-level="0">' + words + '</li></ol>' +
    '<ol><li id="hung" data-orvelpage-level="0">' + words + '</li></ol>');
  await settled(driver);
  const got = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const z = d.getElementById('flow').getBoundingClientRect().width / d.getElementById('flow').offsetWidth;
    const lines = (id) => {
      const li = d.getElementById(id);
      const r = d.createRange();
      r.selectNodeContents(li.firstChild);
      const left = li.getBoundingClientRect().left + parseFloat(getComputedStyle(li).paddingLeft) * z;
      const tops = new Map();
      for (const q of r.getClientRects()) if (!tops.has(Math.round(q.top))) tops.set(Math.round(q.top), q.left);
      return Array.from(tops.values()).map((x) => Math.round((x - left) / z));
    };
    return { flush: lines('flush'), hung: lines('hung') };
  });
  assert.ok(got.flush.length >= 3 && got.hung.length >= 3, JSON.stringify(got));
  // Hanging nothing: the later lines at the item's left, where its number
  // is; the first line's text at the first default stop (48 px) past it.
  assert.deepEqual(got.flush.slice(1).map((x) => Math.abs(x) <= 1), got.flush.slice(1).map(() => true), JSON.stringify(got));
  assert.equal(got.flush[0], 48, JSON.stringify(got));
  // Hanging 18 pt: every line at the item's left, the number in the hang.
  assert.ok(got.hung.every((x) => Math.abs(x) <= 1), JSON.stringify(got));
});
