'use strict';
// PDF from the whole program with Debian's Chromium: a conversion job cuts a
// three-page document to the pages asked for, tagged, with hidden text left
// out, in a shown or a hidden window; a job whose report never comes ends by
// the watchdog; a note's reference prints in the text's colour; Export PDF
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
