'use strict';
// PDF from the whole program with Debian's Chromium: a conversion job cuts a
// three-page document to the pages asked for, tagged, with hidden text left
// out, in a shown or a hidden window; a job whose report never comes ends by
// the watchdog; a note's reference prints in the text's colour; a text box
// prints its shape, and a picture past the paper's edge is cut off; Export PDF
// from the File page and Save as "x.pdf" write a PDF while the editor takes
// no input. Skipped, with the reason, without the program, a browser or the
// PDF tools.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { By } = require('selenium-webdriver');
const { launch, until, makeHome, convertJob, answerSave, BINARY } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');
const PageDoc = require('../../page/page-doc.js');

function tool(name) {
  try {
    execFileSync('sh', ['-c', 'command -v ' + name], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

const missing = ['chromium', 'qpdf', 'pdfinfo', 'pdftotext', 'pdftoppm', 'python3'].filter((t) => !tool(t));
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : missing.length ? missing.join(', ') + ' not installed' : false;

// Numbered lines enough for three A4 pages, with hidden words among them.
function threePages() {
  const lines = [];
  for (let i = 1; i <= 66; i++) {
    lines.push('<p class="s-body">Line ' + String(i).padStart(3, '0') + ' of the document.</p>');
    if (i === 40) lines.push('<p class="s-body" data-orvelpage-hidden="">Hidden words stay out.</p>');
  }
  return '<h1 class="s-title">Three pages</h1>' + lines.join('');
}

function pdfText(file, page) {
  const args = ['-layout'];
  if (page) args.push('-f', String(page), '-l', String(page));
  return execFileSync('pdftotext', [...args, file, '-'], { encoding: 'utf8' });
}

function pdfPages(file) {
  return Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
}

// The line numbers a page of a PDF shows.
function linesOn(file, page) {
  return Array.from(pdfText(file, page).matchAll(/Line (\d{3})/g), (m) => Number(m[1]));
}

function jobFor(dir, input, output, extra) {
  return Object.assign({ version: 1, input, output, from: 'orvd', to: 'pdf', overwrite: true }, extra || {});
}

test('a conversion job writes the pages asked for, tagged and without hidden text', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfjob-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'three.orvd');
  writeOrvd(input, 'Three pages', threePages());

  const whole = path.join(dir, 'whole.pdf');
  const all = await convertJob(dir, jobFor(dir, input, whole));
  assert.equal(all.status, 0, JSON.stringify(all.outcome));
  assert.deepEqual(all.outcome, { ok: true, pages: 3, notes: [], error: null, code: null, outputs: [] });
  assert.equal(pdfPages(whole), 3);
  const page2 = linesOn(whole, 2);
  const page3 = linesOn(whole, 3);
  assert.ok(page2.length > 5 && page3.length > 5, 'pages 2 and 3 hold lines: ' + page2 + ' / ' + page3);
  assert.equal(page3[0], page2[page2.length - 1] + 1, 'the pages follow on');

  for (const hidden of [false, true]) {
    await t.test(hidden ? 'in a hidden window' : 'in a shown window', async () => {
      const cut = path.join(dir, 'cut-' + hidden + '.pdf');
      const run = await convertJob(dir, jobFor(dir, input, cut, { hidden_window: hidden, options: { pages: '2-3' } }));
      assert.equal(run.status, 0, JSON.stringify(run.outcome));
      assert.deepEqual(run.outcome, { ok: true, pages: 2, notes: [], error: null, code: null, outputs: [] });
      execFileSync('qpdf', ['--check', cut]);
      assert.match(execFileSync('pdfinfo', [cut], { encoding: 'utf8' }), /^Tagged:\s+yes/m);
      assert.equal(pdfPages(cut), 2);
      assert.deepEqual(linesOn(cut, 1), page2);
      assert.deepEqual(linesOn(cut, 2), page3);
      const text = pdfText(cut);
      assert.doesNotMatch(text, /Hidden words/);
      assert.doesNotMatch(text, /Line 001\b/);
    });
  }

  await t.test('pages outside the document end with "export" and the page count', async () => {
    const run = await convertJob(dir, jobFor(dir, input, path.join(dir, 'none.pdf'), { options: { pages: '9' } }));
    assert.equal(run.status, 1);
    assert.equal(run.outcome.code, 'export');
    assert.equal(run.outcome.error, 'Ruze could not write ' + path.join(dir, 'none.pdf') +
      ': none of the pages asked for is in the document, which has 3 pages');
  });

  await t.test('a report that never comes ends by the watchdog, browsers and all', async () => {
    const run = await convertJob(dir, jobFor(dir, input, path.join(dir, 'dropped.pdf')), ['--test-watchdog', '10']);
    assert.equal(run.status, 1);
    assert.ok(run.ms >= 10000, 'ended after ' + run.ms + ' ms');
    assert.deepEqual(run.outcome, { ok: false, pages: null, notes: [], code: 'failed', outputs: [],
      error: 'Ruze did not finish the conversion within 10 seconds, the time allowed for an input of this size' });
    // Every browser ran in the job's own temporary folder; none outlives it.
    const browsers = () => fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((p) => {
      try {
        return fs.readFileSync('/proc/' + p + '/cmdline', 'utf8').includes(path.join(dir, 'tmp'));
      } catch {
        return false;
      }
    });
    for (let i = 0; i < 100 && browsers().length; i++) await pause(50);
    assert.deepEqual(browsers(), []);
  });
});

// A short numbered line on each of `count` pages; `extra` goes first.
function longPages(count, extra) {
  const lines = [];
  const pageBreak = '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
  for (let i = 1; i <= count; i++) lines.push('<p class="s-body">Line ' + String(i).padStart(4, '0') + ' of the document.</p>' + pageBreak);
  return (extra || '') + lines.join('') + '<p class="s-body" id="far">The far end.</p>';
}

test('a long document prints every page once, in order, in pieces past 400 pages or whole and tagged', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfpieces-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const numbers = (file) => Array.from(pdfText(file).matchAll(/Line (\d{4})/g), (m) => Number(m[1]));
  const cases = [
    // Printed side by side in pieces and joined, untagged.
    { name: 'plain', lines: 410, extra: '', tagged: 'no' },
    // The most pages printed whole, tagged.
    { name: 'at the most printed whole', lines: 399, extra: '', tagged: 'yes' },
    // A link to a place in the document keeps its target in the same file: whole.
    { name: 'linked', lines: 410, extra: '<p class="s-body"><a href="#far">To the far end</a></p>', tagged: 'yes' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const input = path.join(dir, c.name.replace(/ /g, '-') + '.orvd');
      writeOrvd(input, 'Long', longPages(c.lines, c.extra));
      const out = path.join(dir, c.name.replace(/ /g, '-') + '.pdf');
      const run = await convertJob(dir, jobFor(dir, input, out));
      assert.equal(run.status, 0, JSON.stringify(run.outcome));
      execFileSync('qpdf', ['--check', out]);
      const pages = pdfPages(out);
      assert.equal(pages, c.lines + 1);
      assert.equal(run.outcome.pages, pages);
      assert.match(execFileSync('pdfinfo', [out], { encoding: 'utf8' }), new RegExp('^Tagged:\\s+' + c.tagged, 'm'));
      assert.deepEqual(numbers(out), Array.from({ length: c.lines }, (_, i) => i + 1), 'every line once, in order');
      for (let p = 1; p <= c.lines; p += 37) assert.match(pdfText(out, p), new RegExp('Line ' + String(p).padStart(4, '0')), 'page ' + p);
      assert.match(pdfText(out, pages), /The far end\./);
      if (c.name === 'linked') {
        const dests = execFileSync('pdfinfo', ['-dests', out], { encoding: 'utf8' });
        assert.match(dests, new RegExp('^\\s*' + pages + '\\s.*"far"', 'm'), dests);
      }
    });
  }
});

// The bottom (in PDF points from the top) of the lowest "Line" word of each page.
function lineBottoms(file) {
  const html = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' });
  return html.split('<page ').slice(1).map((page) => Math.max(0, ...Array.from(
    page.matchAll(/<word xMin="[\d.]+" yMin="[\d.]+" xMax="[\d.]+" yMax="([\d.]+)">Line<\/word>/g), (m) => Number(m[1]))));
}

// The engine lays a line of 19.8 px out as 19 px tall while the printing
// browser draws it 19.8 px tall: laid out so, each A4 page took 49 lines
// and printed the last two of them over its bottom margin. Laid out for
// paper, a page takes the 47 lines that fit under its margin.
// The names of the places the links of each page lead to, by page (from 1).
function linkPlaces(file) {
  const json = JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=pages', '--json-key=qpdf', file], { encoding: 'utf8' }));
  const objects = json.qpdf[1];
  const value = (ref) => (objects['obj:' + ref] || {}).value;
  return json.pages.map((page) => {
    const annots = value(page.object)['/Annots'];
    const list = typeof annots === 'string' ? value(annots) : annots || [];
    return list.map((ref) => value(ref)).filter((a) => a['/Subtype'] === '/Link').map((a) => a['/Dest'] || a['/A']);
  });
}

test('a link in a document on two papers lands on its page in the other paper\'s run', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfplaces-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'two.orvd');
  writeOrvd(input, 'Two papers', '<p class="s-body" id="near"><a href="#far">To the far end</a></p>' +
    '<div class="s-sectionbreak" data-page-break="1" data-section="L"></div>' +
    '<p class="s-body" id="far">The far end. <a href="#near">Back</a> <a href="#gone">Gone</a></p>',
  { page: { size: 'A4' }, sections: { L: { page: { size: 'A4', orientation: 'landscape' } } } });
  const out = path.join(dir, 'two.pdf');
  const run = await convertJob(dir, jobFor(dir, input, out));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  execFileSync('qpdf', ['--check', out]);
  assert.equal(pdfPages(out), 2);
  assert.match(execFileSync('pdfinfo', ['-f', '2', '-l', '2', out], { encoding: 'utf8' }), /Page\s+2 size:\s+841\.\d+ x 59[45]/, 'page 2 is landscape');
  const dests = execFileSync('pdfinfo', ['-dests', out], { encoding: 'utf8' });
  assert.match(dests, /^\s*2\s.*"far"/m, dests);
  assert.match(dests, /^\s*1\s.*"near"/m, dests);
  // A link to a place no run holds leads nowhere rather than to an address.
  assert.deepEqual(linkPlaces(out), [['/far'], ['/near']]);
});

test('lines of a fractional height fill each printed page as far as its bottom margin and no further', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdflines-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'lines.orvd');
  const lines = [];
  for (let i = 1; i <= 120; i++) {
    lines.push('<p class="s-body" style="margin-top:0;margin-bottom:0;line-height:19.8px">Line ' + String(i).padStart(3, '0') + '</p>');
  }
  writeOrvd(input, 'Lines', lines.join(''), null, PageDoc.documentStylesheet({ size: 'A4', margins: [25, 25, 25, 25] }));
  const output = path.join(dir, 'lines.pdf');
  const run = await convertJob(dir, jobFor(dir, input, output));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  assert.equal(linesOn(output, 1).length, 47);
  // A4 with margins of 25 mm: the text ends 70.87 pt above the foot of 841.89 pt.
  const bottoms = lineBottoms(output);
  assert.ok(bottoms.length >= 3, bottoms.join(' '));
  for (const [i, b] of bottoms.entries()) assert.ok(b <= 841.89 - 70.87 + 0.5, 'page ' + (i + 1) + ' ends at ' + b + ' pt');
});

// The flow's bottom padding printed under the last page's text: a last page
// filled to its margin, with a space after its last paragraph, sent that
// paragraph to a sheet of its own.
test('a last page filled to its bottom margin prints on one sheet', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdflast-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'last.orvd');
  // A4 with margins of 25 mm holds 933.5 px of text: 27 lines of 20 px with
  // 15 px after each end at 930 px, 15 px after it past the margin.
  const lines = [];
  for (let i = 1; i <= 54; i++) {
    lines.push('<p class="s-body" style="margin:0 0 15px;line-height:20px">Line ' + String(i).padStart(3, '0') + '</p>');
  }
  writeOrvd(input, 'Last', lines.join(''), null, PageDoc.documentStylesheet({ size: 'A4', margins: [25, 25, 25, 25] }));
  const output = path.join(dir, 'last.pdf');
  const run = await convertJob(dir, jobFor(dir, input, output));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  assert.equal(pdfPages(output), 2);
  assert.deepEqual([linesOn(output, 1).length, linesOn(output, 2).length], [27, 27]);
});

// Without compositing the engine rounds each letter's advance to whole
// pixels at the size it lays the text out in, so magnified 16 times for
// paper a line of Cambria's stand-in still came out 0.3 % short of the
// printing browser's: a near-full line there held one word more, and pages
// of such paragraphs printed a line or two over their bottom margin.
test('paragraphs wrapped in a Word font print within each page\'s bottom margin', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfwrap-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'wrap.orvd');
  const words = ['analysis', 'of', 'the', 'regulatory', 'environment', 'continues', 'with', 'several', 'measures', 'a',
    'quantitative', 'review', 'impact', 'costs', 'under', 'likely', 'scenarios', 'in', 'organization', 'transition'];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  const paras = [];
  for (let i = 0; i < 160; i++) {
    const n = 30 + (next() % 40);
    const text = Array.from({ length: n }, () => words[next() % words.length]).join(' ');
    paras.push('<p class="s-body" style="font-family:Cambria;font-size:11pt;line-height:1.08;margin:0 0 10pt">Line ' + text + '.</p>');
  }
  writeOrvd(input, 'Wrap', paras.join(''), null, PageDoc.documentStylesheet({ size: 'A4', margins: [25.4, 25.4, 25.4, 25.4] }));
  const output = path.join(dir, 'wrap.pdf');
  const run = await convertJob(dir, jobFor(dir, input, output));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  const html = execFileSync('pdftotext', ['-bbox', output, '-'], { encoding: 'utf8' });
  // A4 with margins of 1 in: the text ends 72 pt above the foot of 841.89 pt
  // (the page number stands below, from 799 pt); a line's letters end within
  // its line.
  const foot = 841.89 - 72;
  const bottoms = html.split('<page ').slice(1).map((page) => Math.max(0, ...Array.from(
    page.matchAll(/<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">/g), (m) => (Number(m[1]) < foot + 20 ? Number(m[2]) : 0))));
  assert.ok(bottoms.length >= 5, bottoms.join(' '));
  const over = bottoms.map((b, i) => [i + 1, b]).filter(([, b]) => b > foot + 0.5);
  assert.deepEqual(over, [], 'pages whose text passes the bottom margin');
});

// A page's spacer printed with the flow's margin under every block (0.55em),
// so each page after the first began 6 pt under its top margin and its
// last line ran into the bottom margin.
test('the text of every printed page begins at its top margin', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdftops-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'tops.orvd');
  const lines = [];
  for (let i = 1; i <= 120; i++) {
    lines.push('<p class="s-body" style="margin-top:0;margin-bottom:0;line-height:20px">Line ' + String(i).padStart(3, '0') + '</p>');
  }
  writeOrvd(input, 'Tops', lines.join(''), null, PageDoc.documentStylesheet({ size: 'A4', margins: [25, 25, 25, 25] }));
  const output = path.join(dir, 'tops.pdf');
  const run = await convertJob(dir, jobFor(dir, input, output));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  const html = execFileSync('pdftotext', ['-bbox', output, '-'], { encoding: 'utf8' });
  const tops = html.split('<page ').slice(1).map((page) => Math.min(...Array.from(
    page.matchAll(/<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>Line<\/word>/g), (m) => Number(m[1]))));
  assert.ok(tops.length >= 3, tops.join(' '));
  // The top margin is 25 mm (70.87 pt); a 15 pt line's letters begin within 2 pt of its top.
  for (const [i, top] of tops.entries()) assert.ok(top >= 70.87 - 0.5 && top < 70.87 + 2, 'page ' + (i + 1) + ' begins at ' + top + ' pt');
});

// A raised note reference made its line taller in the printing browser (by
// 2.5 px in a 22.5 px line) and less in the engine that laid the page out,
// so a page of them ran over its foot and its notes went to the next sheet.
test('a line with a raised reference or a lowered index is no taller than the others', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfsup-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'raised.orvd');
  const lines = [];
  for (let i = 1; i <= 30; i++) {
    const mark = i % 3 === 1 ? '<sup>2</sup>' : i % 3 === 2 ? '<sub>i</sub>' : '';
    lines.push('<p class="s-body" style="margin-top:0;margin-bottom:0;line-height:20px">Line ' + String(i).padStart(3, '0') + mark + '</p>');
  }
  writeOrvd(input, 'Raised', lines.join(''), null, PageDoc.documentStylesheet({ size: 'A4', margins: [25, 25, 25, 25] }));
  const output = path.join(dir, 'raised.pdf');
  const run = await convertJob(dir, jobFor(dir, input, output));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  const html = execFileSync('pdftotext', ['-bbox', output, '-'], { encoding: 'utf8' });
  const tops = Array.from(html.matchAll(/<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>Line<\/word>/g), (m) => Number(m[1]));
  assert.equal(tops.length, 30);
  for (let i = 1; i < tops.length; i++) assert.ok(Math.abs(tops[i] - tops[i - 1] - 15) < 0.3, 'line ' + (i + 1) + ' is ' + (tops[i] - tops[i - 1]) + ' pt below the one before');
});

test('a word longer than its line breaks at the margin instead of running off the page', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdflong-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'long.orvd');
  writeOrvd(input, 'Long', '<p class="s-body">See ' + 'abcdefghij'.repeat(30) + ' there.</p>', null,
    PageDoc.documentStylesheet({ size: 'A4', margins: [25, 25, 25, 25] }));
  const output = path.join(dir, 'long.pdf');
  const run = await convertJob(dir, jobFor(dir, input, output));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  const html = execFileSync('pdftotext', ['-bbox', output, '-'], { encoding: 'utf8' });
  const rights = Array.from(html.matchAll(/<word xMin="[\d.]+" yMin="[\d.]+" xMax="([\d.]+)"/g), (m) => Number(m[1]));
  assert.ok(rights.length >= 3, 'the word is on several lines: ' + rights.length + ' words');
  // A4 is 595.28 pt wide and its right margin 25 mm (70.87 pt).
  for (const x of rights) assert.ok(x <= 595.28 - 70.87 + 0.5, 'a word ends at ' + x + ' pt');
});

// The engine kerned every font where Word sets letters at their own widths
// unless a run asks: a line of Calibri came out half a percent shorter than
// Word's and took a word more. A rule under a paragraph (a Word paragraph's
// bottom border) stood a line's height off its text, pushing every line
// under a bordered title 10 pt down the page.
test('letters are unkerned and a rule under a paragraph is drawn close under its text', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfkern-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'kern.orvd');
  const pair = '<p class="s-body" style="font-family:Arial;font-size:12pt;line-height:1;margin:0 0 15pt">';
  writeOrvd(input, 'Kern', pair + 'AVAVAVAVAV</p><hr>' + pair + 'Below</p>', null,
    PageDoc.documentStylesheet({ size: 'A4', margins: [25, 25, 25, 25] }));
  const output = path.join(dir, 'kern.pdf');
  const run = await convertJob(dir, jobFor(dir, input, output));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  const html = execFileSync('pdftotext', ['-bbox', output, '-'], { encoding: 'utf8' });
  const box = (word) => {
    const m = new RegExp('<word xMin="([\\d.]+)" yMin="([\\d.]+)" xMax="([\\d.]+)" yMax="([\\d.]+)">' + word + '<').exec(html);
    assert.ok(m, word + ' is printed');
    return { x0: Number(m[1]), y0: Number(m[2]), x1: Number(m[3]), y1: Number(m[4]) };
  };
  // Ten letters of 1366 units in 2048 at 12 pt, as Arial and Liberation Sans have them.
  const av = box('AVAVAVAVAV');
  assert.ok(Math.abs(av.x1 - av.x0 - 80.04) < 0.3, 'AVAVAVAVAV is ' + (av.x1 - av.x0) + ' pt wide');
  // The line's 12 pt, its 15 pt after, the rule and its 4 pt: 31 pt and
  // a little from one line's top to the next's.
  const pitch = box('Below').y0 - av.y0;
  assert.ok(pitch > 30 && pitch < 33, 'the line under the rule is ' + pitch + ' pt below the one above it');
});

// The network sockets a job's processes opened or the addresses they
// connected to, as strace wrote them down: local sockets (AF_UNIX) are the
// programs' own channels and netlink asks the kernel (the program's own
// network monitor); a socket() that failed opened nothing.
function networkCalls(trace) {
  // A call that another process interrupted is written in two lines: joined again.
  const pending = new Map();
  const calls = [];
  for (const line of trace.split('\n')) {
    const pid = line.split(' ')[0];
    if (line.endsWith('<unfinished ...>')) { pending.set(pid, line.slice(0, -'<unfinished ...>'.length)); continue; }
    const resumed = /^\S+\s+<\.\.\. \w+ resumed>(.*)$/.exec(line);
    if (resumed) { calls.push((pending.get(pid) || '') + resumed[1]); pending.delete(pid); } else calls.push(line);
  }
  return calls.filter((line) => {
    if (/\bsocket\(AF_(?!UNIX|NETLINK)/.test(line)) return !/= -1 /.test(line);
    return /\bconnect\(/.test(line) && !/sa_family=AF_(UNIX|NETLINK)/.test(line);
  });
}

test('a Word to PDF job opens no network socket in any of its processes', { skip: skip || (!tool('strace') && 'strace not installed') }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfnet-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'three.orvd');
  writeOrvd(input, 'Three pages', threePages());
  const word = path.join(dir, 'three.docx');
  const made = await convertJob(dir, { version: 1, input, output: word, from: 'orvd', to: 'docx', overwrite: true });
  assert.equal(made.status, 0, JSON.stringify(made.outcome));

  const trace = path.join(dir, 'trace.txt');
  const output = path.join(dir, 'three.pdf');
  const run = await convertJob(dir, { version: 1, input: word, output, from: 'docx', to: 'pdf', overwrite: true }, [],
    ['strace', '-f', '-qq', '-e', 'trace=connect,socket', '-o', trace]);
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  assert.equal(pdfPages(output), 3);
  assert.deepEqual(networkCalls(fs.readFileSync(trace, 'utf8')), []);
});

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The pixels of a PDF's first page, drawn at 150 dpi: { width, height, rgb(x, y) }.
function pagePixels(file) {
  const ppm = execFileSync('pdftoppm', ['-r', '150', '-f', '1', '-l', '1', file], { maxBuffer: 64 << 20 });
  const head = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 40));
  const [width, height] = [Number(head[1]), Number(head[2])];
  const at = head[0].length;
  return { width, height, rgb: (x, y) => Array.from(ppm.subarray(at + (y * width + x) * 3, at + (y * width + x) * 3 + 3)) };
}

test('a footnote\'s reference is printed in the colour of its text, not the document\'s accent', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfnote-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const input = path.join(dir, 'note.orvd');
  const theme = PageDoc.documentStylesheet({ size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] });
  writeOrvd(input, 'Note', '<p class="s-body">A sentence with a note.<sup class="footnote-ref" data-note-id="n1" ' +
    'data-note-kind="foot" contenteditable="false">*</sup></p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">The note itself.</li></ol>', {}, theme);
  const output = path.join(dir, 'note.pdf');
  const run = await convertJob(dir, jobFor(dir, input, output));
  assert.equal(run.status, 0, JSON.stringify(run.outcome));
  assert.match(pdfText(output), /a note\.\s*1\b/, 'the reference is printed');
  assert.match(pdfText(output), /The note itself\./);
  const page = pagePixels(output);
  let coloured = 0;
  for (let y = 0; y < page.height; y++) {
    for (let x = 0; x < page.width; x++) {
      const [r, g, b] = page.rgb(x, y);
      if (r - g > 60 && r - b > 40) coloured += 1;
    }
  }
  assert.equal(coloured, 0, coloured + ' pixels of the page are drawn in a red');
});


// Where a word of the page's first line stands in a PDF, in points.
function wordBox(file, word) {
  const html = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', file, '-'], { encoding: 'utf8' });
  const m = new RegExp('xMin="([\\d.]+)" yMin="([\\d.]+)" xMax="([\\d.]+)" yMax="([\\d.]+)">' + word + '<').exec(html);
  return m ? m.slice(1).map(Number) : null;
}

test('a Word text box prints the shape under its text, and a picture past the paper\'s edge is cut off, not shrinking the page', { skip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-pdfedge-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const theme = PageDoc.documentStylesheet({ size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] });
  const red = 'data:image/svg+xml;base64,' + Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100" ' +
    'preserveAspectRatio="none"><path d="M0 0H200V100H0Z" fill="#ff0000"/></svg>').toString('base64');
  const box = '<div class="s-textbox" style="width:200px;background:url(' + red + ') 0 0 / 100% 100% no-repeat;-webkit-print-color-adjust:exact;' +
    'print-color-adjust:exact;border:none;box-sizing:border-box;padding:0px;height:100px"><p class="s-body">Boxed</p></div>';
  const wide = '<p class="s-figure"><img alt="" data-wrap="front" style="width:1500px;aspect-ratio:1500 / 20;position:absolute;z-index:1;left:0px;top:0px;margin:0px" ' +
    'src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="></p>';
  const pdfs = {};
  for (const [name, flow] of [['plain', '<p class="s-body">Measure this line</p>' + box], ['wide', wide + '<p class="s-body">Measure this line</p>' + box]]) {
    const input = path.join(dir, name + '.orvd');
    writeOrvd(input, name, flow, {}, theme);
    pdfs[name] = path.join(dir, name + '.pdf');
    const run = await convertJob(dir, jobFor(dir, input, pdfs[name]));
    assert.equal(run.status, 0, JSON.stringify(run.outcome));
  }
  const page = pagePixels(pdfs.plain);
  let reds = 0;
  for (let y = 0; y < page.height; y += 2) {
    for (let x = 0; x < page.width; x += 2) {
      const [r, g, b] = page.rgb(x, y);
      if (r > 200 && g < 60 && b < 60) reds += 1;
    }
  }
  assert.ok(reds > 1000, 'the text box\'s shape is printed (' + reds + ' red samples)');
  const plain = wordBox(pdfs.plain, 'Measure');
  const cut = wordBox(pdfs.wide, 'Measure');
  assert.ok(plain && cut, 'the line is printed in both');
  assert.ok(Math.abs((plain[2] - plain[0]) - (cut[2] - cut[0])) < 0.5, 'the wide picture leaves the text its size: ' + plain + ' / ' + cut);
});

// Records, in the page, when the editor turns inert and back and when
// each notice appears, so the order can be checked afterwards.
function watchInert(driver) {
  return driver.executeScript(() => {
    window.__seen = [];
    if (window.__watch) window.__watch.disconnect();
    const editor = document.getElementById('editor');
    const toasts = document.getElementById('toast-container');
    // One observer, so its records come in the order things happened.
    window.__watch = new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'attributes' && r.target === editor) window.__seen.push(editor.hasAttribute('inert') ? 'inert' : 'live');
        if (r.type === 'childList' && r.target === toasts) for (const n of r.addedNodes) window.__seen.push('toast:' + n.textContent);
      }
    });
    window.__watch.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['inert'] });
  });
}

// What was seen once the export said how it ended (or after two minutes).
async function said(driver) {
  const end = Date.now() + 120000;
  while (Date.now() < end) {
    const seen = await driver.executeScript(() => window.__seen);
    if (seen.some((s) => /^toast:(Saved |.*(error|failed|not))/.test(s)) && seen.includes('live')) return seen;
    await pause(100);
  }
  return driver.executeScript(() => window.__seen);
}

test('Export PDF from the File page and Save as "x.pdf" write a PDF with the editor held meanwhile', { skip: skip || (!tool('xdotool') && 'xdotool not installed') }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Notes.orvd');
  writeOrvd(file, 'Notes', '<h1 class="s-title">Notes</h1><p class="s-body">Exported words.</p>');
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    return !!flow && /Exported words/.test(flow.textContent) && document.getElementById('status-saved').textContent === 'Saved';
  }, 30000);

  await t.test('File, Export, PDF', async () => {
    const target = path.join(home, 'exported.pdf');
    await watchInert(driver);
    await driver.findElement(By.css('.ribbon-tab[data-tab="file"]')).click();
    await driver.findElement(By.css('.backstage-item[data-page="export"]')).click();
    await driver.findElement(By.id('btn-export-pdf')).click();
    await answerSave(target);
    const seen = await said(driver);
    assert.deepEqual(seen, ['toast:Rendering the PDF ...', 'inert', 'toast:Saved exported.pdf', 'live']);
    execFileSync('qpdf', ['--check', target]);
    assert.match(pdfText(target), /Exported words\./);
    assert.match(execFileSync('pdfinfo', [target], { encoding: 'utf8' }), /^Title:\s+Notes$/m);
  });

  await t.test('Save as with a name ending in .pdf writes a copy and keeps the document', async () => {
    const target = path.join(home, 'copy.pdf');
    await watchInert(driver);
    await driver.findElement(By.css('.ribbon-tab[data-tab="file"]')).click();
    await driver.findElement(By.id('btn-save-as')).click();
    await answerSave(target);
    const seen = await said(driver);
    assert.deepEqual(seen, ['toast:Rendering the PDF ...', 'inert', 'toast:Saved copy.pdf', 'live']);
    execFileSync('qpdf', ['--check', target]);
    assert.match(pdfText(target), /Exported words\./);
    assert.equal(await driver.executeScript(() => document.getElementById('status-saved').textContent), 'Saved',
      'the document is still the package it was');
    assert.equal(await driver.executeScript(() => !!document.querySelector('#editor[inert]')), false);
  });
});
