'use strict';
// Typing in the running program: keys typed through the X server while the
// program is still starting land in the document in order, undo in a long
// document puts the caret back where the edit was made, and words typed after a
// page break before a note and after a click below a page's last line are saved
// where they were typed.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, laidOut, newDocument, makeHome, clickInFrame, screenshot, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

// The program (our binary) whose environment names `home` as HOME, or 0.
function programOf(home) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync('/proc/' + entry + '/exe') !== fs.realpathSync(BINARY)) continue;
      const env = fs.readFileSync('/proc/' + entry + '/environ', 'utf8').split('\0');
      if (env.includes('HOME=' + home)) return Number(entry);
    } catch {
      // a process that ended, or one of another user
    }
  }
  return 0;
}

const hasXdotool = spawnSync('sh', ['-c', 'command -v xdotool']).status === 0;
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !hasXdotool ? 'xdotool is not installed (tools/deps installs it)' : false;

const flowText = (driver) => driver.executeScript(() =>
  document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent);

// Runs xdotool with `args`, killed after `ms`: its exit status, what it printed
// and what it wrote to stderr.
function xdotool(args, ms) {
  return new Promise((resolve) => {
    const child = spawn('xdotool', args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let said = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { said += d; });
    const timer = setTimeout(() => child.kill(), ms);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ status: signal || code, out, said: said.trim() });
    });
  });
}

test('keys typed while the program starts land in the new document, every one in order', { skip }, async (t) => {
  const typed = 'Early words, typed at once: 1 2 3.';
  // The keys go to this program's window, found by the process whose HOME is
  // this test's own folder (windows of earlier tests may still be open): as
  // soon as it maps, xdotool gives it the focus and types through XTest, as a
  // keyboard does, while the page is still booting.
  const home = makeHome();
  // A window of the program's that goes away while xdotool walks the windows
  // (start-up makes and drops some) ends that search with an X error: the
  // search is made again until it finds the mapped window, and the keys are
  // typed to that window alone.
  const typistDone = (async () => {
    const end = Date.now() + 30000;
    let said = '';
    while (Date.now() < end) {
      const pid = programOf(home);
      const found = pid ? await xdotool(['search', '--onlyvisible', '--pid', String(pid), '.'], 5000) : null;
      const win = found && found.status === 0 ? found.out.split('\n')[0].trim() : '';
      if (found && found.status !== 0 && found.said) said = found.said;
      if (win) {
        const typist = await xdotool(['windowfocus', '--sync', win, 'type', '--clearmodifiers', '--delay', '25', typed], 30000);
        // Which program had the keyboard when the typing ended, for a failure to tell.
        const focus = spawnSync('xdotool', ['getwindowfocus', 'getwindowpid'], { encoding: 'utf8' });
        return { pid, win, status: typist.status, said: typist.said, focusPid: Number(focus.stdout.trim()) || 0 };
      }
      await new Promise((r) => setTimeout(r, 20));
    }
    return { said };
  })();
  const app = await launch({ home });
  t.after(() => app.quit());
  const typist = await typistDone;
  const { driver } = app;
  await booted(driver);
  // A new document holds a title and a line of help; what was typed went in
  // at the caret, whole and in order.
  const text = await until(driver, (want) => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    return flow.textContent.includes(want) ? flow.textContent : false;
  }, 10000, typed).catch(() => flowText(driver));
  assert.ok(text.includes(typed), JSON.stringify(text) + '; the typist: ' + JSON.stringify(typist || 'found no window') +
    '; the program now: ' + programOf(home));

  // The ribbon, wired after the flow took the keys, is shown and works on
  // what was typed: Bold over the typed words, then another tab.
  assert.equal(await driver.executeScript(() => document.documentElement.classList.contains('ov-starting')), false,
    'the ribbon is shown once boot is done');
  await driver.executeScript((want) => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const walker = doc.createTreeWalker(doc.getElementById('flow'), NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const at = n.data.indexOf(want);
      if (at < 0) continue;
      const range = doc.createRange();
      range.setStart(n, at);
      range.setEnd(n, at + want.length);
      const sel = doc.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
      return;
    }
  }, 'typed at once');
  await driver.findElement(By.id('btn-bold')).click();
  const bold = await until(driver, (want) => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const walker = doc.createTreeWalker(doc.getElementById('flow'), NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.data.includes(want)) return Number(doc.defaultView.getComputedStyle(n.parentElement).fontWeight) >= 600;
    }
    return false;
  }, 5000, 'typed at once').catch(() => false);
  assert.ok(bold, 'Bold from the ribbon made the typed words bold: ' + await driver.executeScript(() =>
    document.getElementById('doc-frame').contentDocument.getElementById('flow').innerHTML));
  await driver.findElement(By.css('.ribbon-tab[data-tab="insert"]')).click();
  assert.equal(await until(driver, () => {
    const panel = document.querySelector('.ribbon-panel[data-tab="insert"]');
    return panel && panel.classList.contains('active');
  }, 5000).catch(() => false), true, 'the Insert tab opens its panel');
});

test('undo in a 300-page document puts the caret back where the edit was and the text as it was', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const words = 'a line of plain words that wraps across the width of the page and on again for a while'.split(' ');
  const body = Array.from({ length: 3000 }, (_, i) =>
    '<p class="s-body">' + Array.from({ length: 70 }, (_, k) => words[(i * 7 + k * 3) % words.length]).join(' ') + ' ' + i + '.</p>').join('');
  const layoutsBefore = await driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
  await newDocument(driver, body);
  const pages = await driver.executeScript(() => window.RuvivUdod.pages());
  assert.ok(pages >= 280, `${pages} pages`);
  // Opening lays the document out once: a second whole pass right after would
  // hold the page for seconds at this length.
  await new Promise((r) => setTimeout(r, 1500));
  const layouts = await driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
  assert.equal(layouts - layoutsBefore, 1, 'one layout for the opened document');

  // The caret in the middle of a paragraph on the middle page.
  const before = await driver.executeScript((page) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const start = flow.querySelectorAll(':scope > .page-gap[data-page-start]')[page - 2];
    let p = start.nextElementSibling;
    if (p.hasAttribute('data-orvelpage-cont')) p = p.nextElementSibling;
    // The first paragraph of the page that holds text (not one the Enters left empty).
    while (p && !(p.firstChild && p.firstChild.nodeType === 3)) p = p.nextElementSibling;
    const r = d.createRange();
    r.setStart(p.firstChild, 20);
    r.collapse(true);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    flow.focus();
    return { caret: Paginate.saveCaret(flow).start, text: flow.textContent.length, id: p.getAttribute('data-block-id') };
  }, Math.ceil(pages / 2));

  await driver.actions().sendKeys('typed').perform();
  // The burst of typing ends after a pause; then one undo takes it back.
  await until(driver, (n) => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.length === n + 5,
    10000, before.text);
  await new Promise((r) => setTimeout(r, 900));
  // The first frame after the undo's key, and the layouts begun by then.
  await driver.executeScript(() => {
    const w = document.getElementById('doc-frame').contentDocument.defaultView;
    const wall = () => performance.timeOrigin + performance.now();
    w.addEventListener('keydown', (e) => {
      if (e.key !== 'z' || !e.ctrlKey || window.__undoFrame) return;
      const down = wall();
      window.__undoFrame = { down };
      requestAnimationFrame(() => {
        window.__undoFrame.layouts = window.RuvivUdod.layoutTimesForCheck().filter((l) => l.start >= down).length;
      });
    }, true);
  });
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  const after = await until(driver, (n) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    if (flow.textContent.length !== n) return false;
    const sel = d.getSelection();
    const anchor = sel.anchorNode && (sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentElement);
    const block = anchor && anchor.closest('[data-block-id]');
    return { caret: Paginate.saveCaret(flow).start, id: block && block.getAttribute('data-block-id') };
  }, 20000, before.text);
  assert.equal(after.caret, before.caret, 'the caret is where the typing began');
  assert.equal(after.id, before.id, 'in the same paragraph');
  // The text put back was painted before the layout after it began, and that
  // layout followed (or found that the paragraph put back moved nothing, as
  // after a word typed).
  const frame = await until(driver, () => {
    const f = window.__undoFrame;
    return f && f.layouts !== undefined && !window.RuvivUdod.layoutPendingForCheck() ? f : false;
  }, 10000);
  assert.equal(frame.layouts, 0, 'no layout before the first frame after the undo');
});

// Typing that adds lines to a block cut across a page moves the cuts of the pages
// after it (as far as the room widow and orphan control left takes it up); undo then puts back only the typed block (the snapshot holds cut
// blocks joined), and the layout after it gives the document and its pages back
// exactly as they were before the typing, the caret where the typing began.
test('undo of typing in a block cut across a page gives back the markup and the pages as they were', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const words = 'a line of plain words that wraps across the width of the page and on again for a while'.split(' ');
  const body = Array.from({ length: 3000 }, (_, i) =>
    '<p class="s-body">' + Array.from({ length: 60 + (i * 37) % 41 }, (_, k) => words[(i * 7 + k * 3) % words.length]).join(' ') + ' ' + i + '.</p>').join('');
  await newDocument(driver, body);
  await laidOut(driver);
  const document_ = () => driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const copy = flow.cloneNode(true);
    Paginate.normalise(copy);
    return copy.innerHTML;
  });
  const before = await pageBreaks(driver);
  const markup = await document_();
  // The caret in the head of the block cut at the foot of the middle page.
  // Paragraphs of uneven length: most pages end inside one.
  const { at } = await caretInCut(driver, ':scope > p[data-orvelpage-cut]', 20);
  const typed = 'and these typed words run on for more than a whole line of the page so the text after them moves down ';
  await driver.actions().sendKeys(typed).perform();
  const count = () => driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
  const settle = async () => {
    let last = -1;
    for (let waited = 0; waited < 60000; waited += 1000) {
      const now = await count();
      if (now === last) return;
      last = now;
      await new Promise((r) => setTimeout(r, 1000));
    }
  };
  await settle();
  const moved = await pageBreaks(driver);
  sameText(moved.text, before.text.slice(0, at) + typed + before.text.slice(at), 'the text is what was typed');
  const page = before.starts.findIndex((s, k) => s !== moved.starts[k]);
  assert.ok(page >= 0, 'the typing moved the start of a page after its own');

  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  await until(driver, (n) => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.length === n,
    20000, before.text.length);
  await settle();
  sameText(await document_(), markup, 'the markup after the undo');
  const after = await pageBreaks(driver);
  assert.equal(after.pages, before.pages, 'pages');
  assert.deepEqual(after.starts, before.starts, 'the text that begins each page');
  const caret = await driver.executeScript(() => Paginate.saveCaret(document.getElementById('doc-frame').contentDocument.getElementById('flow')).start);
  assert.equal(caret, at, 'the caret is where the typing began');
});

// The page breaks as the flow shows them: the page count, and the start of the
// text that begins each page, marked when it is the rest of a cut paragraph;
// and the page layer drawn behind them (boxes, headers, footers, fitted places).
function pageBreaks(driver) {
  return driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const starts = Array.from(flow.querySelectorAll(':scope > [data-page-start]'), (s) => {
      const next = s.nextElementSibling;
      return next ? (next.hasAttribute('data-orvelpage-cont') ? '+' : ' ') + next.textContent.slice(0, 30) : '(end)';
    });
    const layer = d.getElementById('ruvivudod-pages');
    return { pages: window.RuvivUdod.pages(), starts, text: flow.textContent, layer: layer ? layer.innerHTML : '' };
  });
}

// Puts the caret `offset` characters into the middle one of the flow's
// children that match `selector` (the heads or the rests of blocks cut across
// pages) and focuses the flow; answers the flow's text, the caret's place in
// it and the count of layouts so far.
function caretInCut(driver, selector, offset) {
  return driver.executeScript((selector, offset) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const found = flow.querySelectorAll(selector);
    const block = found[Math.floor(found.length / 2)];
    const r = d.createRange();
    r.setStart(block.firstChild, offset);
    r.collapse(true);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    flow.focus();
    return { text: flow.textContent, at: Paginate.saveCaret(flow).start, layouts: window.RuvivUdod.layoutTimesForCheck().length };
  }, selector, offset);
}

// Compares two long texts, showing only where they part.
function sameText(actual, expected, what) {
  if (actual === expected) return;
  let i = 0;
  while (i < actual.length && actual[i] === expected[i]) i += 1;
  const near = (s) => JSON.stringify(s.slice(Math.max(0, i - 40), i + 40));
  assert.fail(`${what}: they part at ${i} of ${expected.length}: ${near(actual)} against ${near(expected)}`);
}

test('keys, Enter, a join across a page end and undo while a long layout goes on in slices give the pages a whole layout gives', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const words = 'some words of a long document that wrap across the page and run on for a while'.split(' ');
  const body = Array.from({ length: 1200 }, (_, i) =>
    '<p class="s-body">' + Array.from({ length: 60 + (i % 4) * 9 }, (_, k) => words[(i * 5 + k * 3) % words.length]).join(' ') + ' ' + i + '.</p>').join('');
  await newDocument(driver, body);
  const pages = await driver.executeScript(() => window.RuvivUdod.pages());
  assert.ok(pages >= 100, `${pages} pages`);
  await new Promise((r) => setTimeout(r, 1000));

  // Each key notes whether a page was left short by a layout cut into slices
  // (the rest of that layout still to come) when it reached the page.
  const caretAtPageStart = (page, offset) => driver.executeScript((page, offset) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    let p = flow.querySelectorAll(':scope > [data-page-start]')[page - 2].nextElementSibling;
    if (p.hasAttribute('data-orvelpage-cont')) p = p.nextElementSibling;
    // The first paragraph of the page that holds text (not one the Enters left empty).
    while (p && !(p.firstChild && p.firstChild.nodeType === 3)) p = p.nextElementSibling;
    const r = d.createRange();
    r.setStart(p.firstChild, offset);
    r.collapse(true);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    flow.focus();
    if (!window.__shortAtKey) {
      window.__shortAtKey = [];
      d.defaultView.addEventListener('keydown', () => {
        window.__shortAtKey.push(Boolean(flow.querySelector('[data-orvelpage-short]')));
      }, true);
    }
    return Paginate.saveCaret(flow).start;
  }, page, offset);
  const before = await pageBreaks(driver);
  const at = await caretAtPageStart(5, 20);

  // Six Enters move every later page down (more than the line or two of room
  // widow and orphan control leaves on a page): the layout after them runs
  // to the end of the document, a slice at a time.
  await driver.actions().sendKeys(Key.ENTER, Key.ENTER, Key.ENTER, Key.ENTER, Key.ENTER, Key.ENTER).perform();
  await until(driver, () => Boolean(document.getElementById('doc-frame').contentDocument
    .querySelector('#flow > [data-orvelpage-short]')), 10000);
  await driver.actions().sendKeys('slice').perform();
  // After a pause that ends the burst of typing, Backspace at the start of a
  // page joins its first paragraph to the last one of the page before; then a
  // word, taken back by undo after another pause.
  await new Promise((r) => setTimeout(r, 900));
  await caretAtPageStart(Math.floor(pages / 2), 0);
  await driver.actions().sendKeys(Key.BACK_SPACE, 'join').perform();
  await new Promise((r) => setTimeout(r, 1000));
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();

  // The layouts settle: no page left short, and none for a second.
  const count = () => driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
  let last = -1;
  for (let waited = 0; waited < 60000; waited += 1000) {
    const now = await count();
    const short = await driver.executeScript(() => Boolean(document.getElementById('doc-frame').contentDocument
      .querySelector('#flow > [data-orvelpage-short]')));
    if (!short && now === last) break;
    last = now;
    await new Promise((r) => setTimeout(r, 1000));
  }
  const shortAtKey = await driver.executeScript(() => window.__shortAtKey);
  assert.ok(shortAtKey.some(Boolean), 'a key reached the page while a layout was left to go on: ' + JSON.stringify(shortAtKey));

  const sliced = await pageBreaks(driver);
  sameText(sliced.text, before.text.slice(0, at) + 'slice' + before.text.slice(at), 'the text is what was typed');
  await driver.executeScript(() => window.RuvivUdod.repaginate());
  const whole = await pageBreaks(driver);
  sameText(whole.text, sliced.text, 'a whole layout changes no text');
  assert.equal(sliced.pages, whole.pages, 'pages');
  assert.deepEqual(sliced.starts, whole.starts, 'the text that begins each page');
  sameText(sliced.layer, whole.layer, 'the pages drawn after the slices and after a whole layout');
  // Widow and orphan control leaves pages a line or two short, so the pages
  // after the Enters move where that room runs out, not at a page known here.
  const moved = sliced.starts.filter((s, k) => k > 4 && s !== before.starts[k]).length;
  assert.ok(sliced.pages > before.pages || moved > 0, 'the Enters moved the pages after their own');
});

// A block whose last word went to a second line only because it ran on into
// the next text (no space between): Enter between them leaves the head short
// enough for one line, and it is drawn on one, as a fresh layout of the same
// text draws it. The engine, left alone, keeps the old break.
test('Enter that leaves a block short enough for fewer lines draws it on fewer', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const cases = [
    { what: 'a body paragraph', html: '<p class="s-body" id="split">x</p><p class="s-body">after</p>', block: '#split' },
    { what: 'a fourth-level heading, which the engine splits', html: '<h4 id="split">x</h4><p class="s-body">after</p>', block: '#split' },
  ];
  for (const c of cases) {
    await newDocument(driver, c.html);
    // The most words that fit one line with a short word after them; then a
    // long word joined to that short one, so the pair goes to line two.
    const setUp = await driver.executeScript((sel) => {
      const d = document.getElementById('doc-frame').contentDocument;
      const block = d.querySelector(sel);
      const lines = () => {
        const r = d.createRange();
        r.selectNodeContents(block);
        return new Set(Array.from(r.getClientRects(), (x) => Math.round(x.top))).size;
      };
      const words = 'some plain words of a line that runs across the page'.split(' ');
      let head = 'ab';
      for (let i = 0; i < 200; i++) {
        const next = words[i % words.length] + ' ' + head;
        block.textContent = next;
        if (lines() > 1) break;
        head = next;
      }
      block.textContent = head + 'Joinedtogetherwithnospace and more';
      const before = lines();
      const r = d.createRange();
      r.setStart(block.firstChild, head.length);
      r.collapse(true);
      d.getSelection().removeAllRanges();
      d.getSelection().addRange(r);
      d.getElementById('flow').focus();
      return { before, head };
    }, c.block);
    assert.equal(setUp.before, 2, c.what + ': the joined words wrap to a second line');
    await driver.actions().sendKeys(Key.ENTER).perform();
    const after = await until(driver, (sel, head) => {
      const d = document.getElementById('doc-frame').contentDocument;
      const block = d.querySelector(sel);
      if (!block || block.textContent !== head) return false;
      const r = d.createRange();
      r.selectNodeContents(block);
      const drawn = new Set(Array.from(r.getClientRects(), (x) => Math.round(x.top))).size;
      const fresh = block.cloneNode(true);
      fresh.removeAttribute('id');
      block.after(fresh);
      r.selectNodeContents(fresh);
      const laid = new Set(Array.from(r.getClientRects(), (x) => Math.round(x.top))).size;
      fresh.remove();
      return { drawn, laid };
    }, 10000, c.block, setUp.head);
    assert.deepEqual(after, { drawn: 1, laid: 1 }, c.what + ': the head of the split');
  }
});

// Undo of a deletion that moved the headings a page: the contents list and the
// references to pages show the pages they showed before it, as a whole layout
// shows them, and the list is the same node (undo kept it rather than put the
// snapshot's in and laid the document out again from it).
test('undo gives the contents list and page references back their pages', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const fill = (from) => Array.from({ length: 40 }, (_, i) =>
    '<p class="s-body">Paragraph ' + (from + i) + ' of the words that fill the pages between the headings.</p>').join('');
  const body = '<nav class="s-contents" contenteditable="false"><ol></ol></nav>' +
    '<p class="s-body">See page <span class="doc-field" data-field="xref" data-xref="HC" data-xref-show="page" contenteditable="false">?</span>.</p>' +
    fill(0) + '<h2 class="s-h1" data-block-id="HA">Alpha</h2>' + fill(40) + '<h2 class="s-h1" data-block-id="HB">Beta</h2>' +
    fill(80) + '<h2 class="s-h1" data-block-id="HC">Gamma</h2><p class="s-body">The end.</p>';
  await newDocument(driver, body);
  const pages = () => driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    return Array.from(flow.querySelectorAll('.toc-page, span[data-field="xref"]'), (s) => s.textContent).join(' ');
  });
  await new Promise((r) => setTimeout(r, 1000));
  const before = await pages();
  // Thirty paragraphs before the first heading selected and deleted: one step.
  await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    window.__contents = flow.querySelector('nav.s-contents');
    const ps = Array.from(flow.querySelectorAll(':scope > p.s-body')).filter((p) => /^Paragraph /.test(p.textContent));
    const r = d.createRange();
    r.setStart(ps[1].firstChild, 0);
    r.setEnd(ps[30].firstChild, ps[30].firstChild.length);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    flow.focus();
  });
  await driver.actions().sendKeys(Key.BACK_SPACE).perform();
  const moved = await until(driver, (was) => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const now = Array.from(flow.querySelectorAll('.toc-page, span[data-field="xref"]'), (s) => s.textContent).join(' ');
    return now !== was ? now : false;
  }, 10000, before);
  await new Promise((r) => setTimeout(r, 900));
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  const after = await until(driver, (was) => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const now = Array.from(flow.querySelectorAll('.toc-page, span[data-field="xref"]'), (s) => s.textContent).join(' ');
    return /Paragraph 30 /.test(flow.textContent) && now === was ? now : false;
  }, 10000, before).catch(() => pages());
  assert.equal(after, before, `the pages after undo (the deletion showed ${moved})`);
  assert.ok(await driver.executeScript(() => window.__contents.isConnected), 'the contents list kept its node');
  await driver.executeScript(() => window.RuvivUdod.repaginate());
  assert.equal(await pages(), before, 'a whole layout shows the same pages');
});

// A list of figures as Word writes one: each line a caption's words, a right
// tab stop with a dot leader, and a reference to the caption's page. An edit
// that moves the figure to another page has the number written again after
// the layout; its tab is drawn for the new number at once (before, it kept
// the old number's width until the next layout, and that layout, finding a
// block before the edit changed, laid out the whole document).
test('a page number written after the layout stands at its tab stop, and the next layout goes on from the edit', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const line = (i) => '<p class="s-body">Paragraph ' + i + ' of the words that fill the pages before the figure.</p>';
  const body = '<p class="s-body" data-orvelpage-tabs="right:8640:dot">Figure 1: The picture' +
    '<span class="doc-tab">\t</span><span class="doc-field" data-field="xref" data-xref="F1" data-xref-show="page" contenteditable="false">?</span></p>' +
    Array.from({ length: 420 }, (_, i) => line(i)).join('') +
    '<p class="s-caption" data-block-id="F1">Figure 1: The picture</p><p class="s-body">The end.</p>';
  await newDocument(driver, body);
  // The reference's number, and how far its right edge is from the stop
  // (8640 twips, 576 px from the left of the text column).
  const reference = () => driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const ref = flow.querySelector('span[data-field="xref"]');
    const p = ref.closest('p');
    const left = p.getBoundingClientRect().left - (parseFloat(getComputedStyle(p).marginLeft) || 0);
    return { page: ref.textContent, off: Math.round((ref.getBoundingClientRect().right - left - 576) * 10) / 10 };
  });
  await until(driver, () => /^\d+$/.test(document.getElementById('doc-frame').contentDocument
    .querySelector('span[data-field="xref"]').textContent), 10000);
  await new Promise((r) => setTimeout(r, 1000));
  const before = await reference();
  assert.ok(Number(before.page) >= 10 && Math.abs(before.off) <= 1.5, 'the number at its stop: ' + JSON.stringify(before));
  // The layouts' results from here on: where each began.
  await driver.executeScript(() => {
    window.__resumed = [];
    const lay = window.Paginate.repaginate;
    window.Paginate.repaginate = function () {
      const r = lay.apply(this, arguments);
      window.__resumed.push(r.resumed || 0);
      return r;
    };
  });
  // A hundred and eighty paragraphs from the third page on deleted: the figure moves up
  // pages, and its number loses a digit.
  await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const ps = Array.from(flow.querySelectorAll(':scope > p.s-body')).filter((p) => /^Paragraph /.test(p.textContent));
    const r = d.createRange();
    r.setStart(ps[60].firstChild, 0);
    r.setEnd(ps[240].firstChild, 0);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    flow.focus();
  });
  await driver.actions().sendKeys(Key.BACK_SPACE).perform();
  const settle = async () => {
    let last = -1;
    for (let waited = 0; waited < 20000; waited += 700) {
      const now = await driver.executeScript(() => window.__resumed.length);
      if (now === last && now > 0) return;
      last = now;
      await new Promise((r) => setTimeout(r, 700));
    }
  };
  await settle();
  const after = await reference();
  assert.ok(Number(after.page) < 10, 'the figure moved up: ' + JSON.stringify(after));
  assert.ok(Math.abs(after.off) <= 1.5, 'the new number at its stop: ' + JSON.stringify(after));
  // Enter on the fifth page: its layout begins near it, not at the top.
  await driver.executeScript(() => {
    window.__resumed.length = 0;
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const p = flow.querySelectorAll(':scope > [data-page-start]')[3].nextElementSibling;
    const r = d.createRange();
    r.setStart(p.firstChild, 4);
    r.collapse(true);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
  });
  await driver.actions().sendKeys(Key.ENTER).perform();
  await settle();
  const resumed = await driver.executeScript(() => window.__resumed);
  assert.ok(resumed.length && resumed.every((page) => page >= 2), 'every layout after Enter began past the first page: ' + JSON.stringify(resumed));
});

test('in a long document the block typed in is its own editing host, and every key that leaves it gives the flow back', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const words = 'plain words of a long document that run across the page'.split(' ');
  const body = Array.from({ length: 900 }, (_, i) =>
    '<p class="s-body">' + Array.from({ length: 40 }, (_, k) => words[(i * 3 + k) % words.length]).join(' ') + ' ' + i + '.</p>').join('');
  await newDocument(driver, body);
  await new Promise((r) => setTimeout(r, 1000));
  // Puts the caret `offset` characters into the `n`th paragraph by the selection
  // alone (as a search does), and answers the caret as the flow counts it.
  const caretIn = (n, offset) => driver.executeScript((n, offset) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const p = flow.querySelectorAll(':scope > p.s-body')[n];
    const r = d.createRange();
    r.setStart(p.firstChild, offset);
    r.collapse(true);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    return Paginate.saveCaret(flow).start;
  }, n, offset);
  const look = () => driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const sel = d.getSelection();
    const a = sel.anchorNode && (sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentElement);
    let block = a;
    while (block && block.parentElement !== flow) block = block.parentElement;
    return { text: flow.textContent, caret: Paginate.saveCaret(flow).start, ownHost: d.activeElement === block && block !== null,
      flowHost: d.activeElement === flow, paragraphs: flow.querySelectorAll(':scope > p.s-body:not([data-orvelpage-cont])').length };
  });
  const start = await look();
  await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').focus());
  let at = await caretIn(450, 12);
  let want = start.text;
  const typedAt = (s) => { want = want.slice(0, at) + s + want.slice(at); at += s.length; };

  // Characters, Backspace and arrows inside the block keep it the host.
  await driver.actions().sendKeys('abc', Key.BACK_SPACE, Key.ARROW_LEFT, 'X', Key.ARROW_RIGHT, 'd').perform();
  typedAt('aXbd');
  let now = await look();
  sameText(now.text, want, 'typed inside the block');
  assert.equal(now.caret, at, 'the caret after the typed text');
  assert.ok(now.ownHost, 'the block typed in holds the focus as its own host');

  // Enter splits the block and hands the host on to the new paragraph, typing
  // goes on there, and Backspace at its start joins it back into the host above.
  await driver.actions().sendKeys(Key.ENTER).perform();
  now = await look();
  assert.equal(now.paragraphs, start.paragraphs + 1, 'Enter made a paragraph');
  assert.ok(now.ownHost, 'the new paragraph is the host as soon as Enter made it');
  assert.equal(now.caret, at, 'the caret at the start of the new paragraph');
  // Left at its start and Right at the end of the paragraph above take the host
  // along.
  const hostText = () => driver.executeScript(() => document.getElementById('doc-frame').contentDocument.activeElement.textContent);
  const newText = await hostText();
  await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
  now = await look();
  assert.ok(now.ownHost, 'Left at the start of the host made the paragraph above the host');
  assert.equal(now.caret, at, 'the caret at the end of the paragraph above');
  assert.ok((await hostText()).endsWith('bd'), 'the paragraph above holds the focus');
  await driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
  now = await look();
  assert.ok(now.ownHost, 'Right at the end of the host gave the host back to the new paragraph');
  assert.equal(await hostText(), newText, 'the new paragraph holds the focus');
  await driver.actions().sendKeys('new').perform();
  now = await look();
  sameText(now.text, want.slice(0, at) + 'new' + want.slice(at), 'typed in the new paragraph');
  assert.equal(now.caret, at + 3, 'the caret after the text typed in the new paragraph');
  assert.ok(now.ownHost, 'the new paragraph is the host');
  const newIsNext = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const p = d.activeElement;
    return p.textContent.startsWith('new') && p.previousElementSibling.textContent.endsWith('bd');
  });
  assert.ok(newIsNext, 'the focus is on the paragraph after the split, which starts with the new text');
  await driver.actions().sendKeys(Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE).perform();
  now = await look();
  assert.equal(now.paragraphs, start.paragraphs, 'Backspace at the start joined the paragraphs');
  assert.ok(now.ownHost, 'the joined paragraph is the host as soon as Backspace joined it');
  await driver.actions().sendKeys('e').perform();
  typedAt('e');
  now = await look();
  sameText(now.text, want, 'after the split and the join');
  assert.equal(now.caret, at, 'the caret after the join and the letter typed there');

  // A caret put elsewhere by the selection alone: typing lands there.
  at = await caretIn(300, 5);
  await driver.actions().sendKeys('far').perform();
  typedAt('far');
  now = await look();
  sameText(now.text, want, 'typed where the selection was put');

  // A selection made with Shift and the arrows, typed over.
  await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ARROW_LEFT, Key.ARROW_LEFT).keyUp(Key.SHIFT).sendKeys('R').perform();
  want = want.slice(0, at - 2) + 'R' + want.slice(at);
  at -= 1;
  now = await look();
  sameText(now.text, want, 'the selection typed over');

  // Backspace as the first key at the start of a paragraph the selection alone
  // put the caret in: the paragraph becomes the host before the join, and the
  // paragraph joined into holds it. The paragraph and the one before it are
  // whole on one page (at the start of the rest of a paragraph cut across a
  // page end, Backspace takes a character of the paragraph instead).
  const joinAt = await driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const ps = Array.from(flow.querySelectorAll(':scope > p.s-body'));
    const whole = (p) => !p.hasAttribute('data-orvelpage-cut') && !p.hasAttribute('data-orvelpage-cont');
    for (let n = 301; n < ps.length; n++) {
      if (whole(ps[n]) && whole(ps[n - 1]) && ps[n].previousElementSibling === ps[n - 1]) return n;
    }
    return -1;
  });
  assert.ok(joinAt > 0, 'two whole paragraphs side by side after the 300th');
  at = await caretIn(joinAt, 0);
  await driver.actions().sendKeys(Key.BACK_SPACE).perform();
  now = await look();
  assert.equal(now.paragraphs, start.paragraphs - 1, 'Backspace at the start joined the paragraph to the one above');
  assert.ok(now.ownHost, 'the joined paragraph is the host after a join that was the first key');
  assert.equal(now.caret, at, 'the caret where the paragraphs met');
  sameText(now.text, want, 'after the join');

  // Delete at the end of a paragraph joins the next one to it by the editor's
  // rules: the paragraph keeps its id and records the joined one's, and stays the
  // host (left to the engine, the next paragraph's id went with its element and
  // the flow was the host again).
  const deleteAt = await driver.executeScript((from) => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const ps = Array.from(flow.querySelectorAll(':scope > p.s-body'));
    const whole = (p) => !p.hasAttribute('data-orvelpage-cut') && !p.hasAttribute('data-orvelpage-cont');
    for (let n = from; n + 1 < ps.length; n++) {
      if (whole(ps[n]) && whole(ps[n + 1]) && ps[n].nextElementSibling === ps[n + 1]) {
        ps[n].setAttribute('data-block-id', 'kept-one');
        ps[n + 1].setAttribute('data-block-id', 'joined-one');
        return n;
      }
    }
    return -1;
  }, joinAt + 5);
  assert.ok(deleteAt > 0, 'two whole paragraphs side by side after the join');
  const endOf = await driver.executeScript((n) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const p = d.getElementById('flow').querySelectorAll(':scope > p.s-body')[n];
    const r = d.createRange();
    r.setStart(p.lastChild, p.lastChild.length);
    r.collapse(true);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    return Paginate.saveCaret(d.getElementById('flow')).start;
  }, deleteAt);
  at = endOf;
  await driver.actions().sendKeys('z', Key.DELETE).perform();
  typedAt('z');
  now = await look();
  assert.equal(now.paragraphs, start.paragraphs - 2, 'Delete at the end joined the next paragraph');
  assert.ok(now.ownHost, 'the joined paragraph is the host after Delete joined it');
  assert.equal(now.caret, at, 'the caret where the paragraphs met');
  sameText(now.text, want, 'after the join by Delete');
  const ids = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const p = d.activeElement;
    return { id: p.getAttribute('data-block-id'), merged: p.getAttribute('data-merged-ids'), left: Boolean(d.querySelector('[data-block-id="joined-one"]')) };
  });
  assert.deepEqual(ids, { id: 'kept-one', merged: 'joined-one', left: false }, 'the paragraph kept its id and took the joined one\'s');
  // Undo and redo keep a block the host: the one the caret is put back in.
  await new Promise((r) => setTimeout(r, 900));
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  now = await look();
  assert.equal(now.paragraphs, start.paragraphs - 1, 'undo took the join back');
  assert.ok(now.ownHost, 'after the undo the block holding the caret is the host');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('y').keyUp(Key.CONTROL).perform();
  now = await look();
  assert.equal(now.paragraphs, start.paragraphs - 2, 'redo joined them again');
  assert.ok(now.ownHost, 'after the redo the block holding the caret is the host');
  assert.equal(now.caret, at, 'the caret where the paragraphs met, after the redo');
  sameText(now.text, want, 'after the redo');

  // A press of the pointer in another paragraph, after a pause that ends the
  // burst of typing: the flow is the host again and the typing lands at the press.
  await new Promise((r) => setTimeout(r, 900));
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  const other = (await driver.findElements(By.css('#flow > p.s-body')))[302];
  await driver.actions().move({ origin: other, x: 0, y: 0 }).click().perform();
  await driver.switchTo().defaultContent();
  now = await look();
  assert.ok(now.flowHost, 'a press gives the flow back as the host');
  at = now.caret;
  // Enter as the first key after the press: the new paragraph is the host at
  // once, and Backspace joins it back. (The layout after the pause may have cut
  // a paragraph across a page end: the count is the one at the press.)
  const pressed = now.paragraphs;
  await driver.actions().sendKeys(Key.ENTER).perform();
  now = await look();
  assert.equal(now.paragraphs, pressed + 1, 'Enter after the press made a paragraph');
  assert.ok(now.ownHost, 'the new paragraph is the host after an Enter that was the first key');
  assert.equal(now.caret, at, 'the caret at the start of the new paragraph');
  await driver.actions().sendKeys(Key.BACK_SPACE).perform();
  now = await look();
  assert.equal(now.paragraphs, pressed, 'Backspace joined the paragraph made by Enter');
  assert.ok(now.ownHost, 'the joined paragraph is the host');
  assert.equal(now.caret, at, 'the caret back at the press');
  await driver.actions().sendKeys('pressed').perform();
  typedAt('pressed');
  now = await look();
  sameText(now.text, want, 'typed at the press');

  // Undo takes the last word back; the document's markup carries no trace of
  // the host.
  await new Promise((r) => setTimeout(r, 900));
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  want = want.slice(0, at - 7) + want.slice(at);
  await until(driver, (n) => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.length === n,
    10000, want.length).catch(() => null);
  now = await look();
  const after = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    return { depth: window.RuvivUdod.historyDepthForCheck(), focus: d.activeElement && d.activeElement.nodeName };
  });
  sameText(now.text, want, 'after the undo (' + JSON.stringify(after) + ')');
  const marked = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    return d.getElementById('flow').innerHTML.includes('data-orvelpage-typing');
  });
  assert.equal(marked, false, 'no mark in the flow\'s markup');

});

// Typing in the rest of a paragraph cut across a page end makes that rest the
// host. The layout after the pause puts the paragraph together and cuts it
// again, and the element typed in goes with it: the keys after it still reach
// the editor (they reached the body, where undo and Enter did nothing).
test('keys typed after a layout moved the block typed in still reach the editor', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const words = 'some words of a long document that wrap across the page and run on for a while'.split(' ');
  const body = Array.from({ length: 400 }, (_, i) =>
    '<p class="s-body">' + Array.from({ length: 60 + (i % 4) * 9 }, (_, k) => words[(i * 5 + k * 3) % words.length]).join(' ') + ' ' + i + '.</p>').join('');
  await newDocument(driver, body);
  await laidOut(driver);
  const start = await caretInCut(driver, ':scope > [data-orvelpage-cont]', 5);
  const look = () => driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    return { text: flow.textContent, editor: flow.contains(d.activeElement) };
  });
  const typed = (s) => start.text.slice(0, start.at) + s + start.text.slice(start.at);
  await driver.actions().sendKeys('rest').perform();
  await until(driver, (n) => window.RuvivUdod.layoutTimesForCheck().length > n && !window.RuvivUdod.layoutPendingForCheck(),
    10000, start.layouts);
  await new Promise((r) => setTimeout(r, 700));
  let now = await look();
  sameText(now.text, typed('rest'), 'typed in the rest of a cut paragraph');
  assert.ok(now.editor, 'the focus is in the flow after the layout');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  await until(driver, (n) => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.length === n,
    10000, start.text.length).catch(() => null);
  now = await look();
  sameText(now.text, start.text, 'undo after the layout took the typing back');
  await driver.actions().sendKeys('on').perform();
  now = await look();
  sameText(now.text, typed('on'), 'typing goes on where undo put the caret');
});

test('words typed after a page break before a note, and after a click below a page\'s last line, are saved where they were typed', { skip }, async () => {
  const home = makeHome();
  const file = path.join(home, 'Letter.orvd');
  writeOrvd(file, 'Letter', '<p class="s-body">First line.</p><p class="s-body">Second line.</p>' +
    '<p class="s-body">Third line.<sup class="footnote-ref" data-note-id="n1" data-note-kind="foot" contenteditable="false">1</sup></p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">The source.</li></ol>');
  const shots = path.join(ROOT, 'build', 'screens');
  const frame = (driver) => driver.findElement(By.id('doc-frame'));
  const blocks = (driver) => driver.executeScript(() => Array.from(document.getElementById('doc-frame').contentDocument
    .getElementById('flow').children).filter((e) => !e.hasAttribute('data-orvelpage-generated'))
    .map((e) => (e.matches('.s-pagebreak') ? '|' : e.textContent.replace(/\u00a0/g, ' '))));
  const opened = async (driver) => {
    await until(driver, () => {
      const d = document.getElementById('doc-frame').contentDocument;
      return Boolean(d && d.querySelector('#flow sup') && window.RuvivUdod && window.RuvivUdod.pages &&
        window.RuvivUdod.pages() > 0 && !window.RuvivUdod.layoutPendingForCheck());
    }, 30000);
  };
  const want = ['First line.', 'Second line.', 'Third line.1 More words.', '|', 'Page two words.', 'The source.'];

  let app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await opened(driver);
    // Ctrl+Enter at the end of the paragraph holding the note marker, then words.
    await driver.switchTo().frame(frame(driver));
    await driver.executeScript(() => {
      const r = document.createRange();
      r.selectNodeContents(document.querySelectorAll('#flow p')[2]);
      r.collapse(false);
      document.getElementById('flow').focus();
      getSelection().removeAllRanges();
      getSelection().addRange(r);
    });
    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
    await driver.actions().sendKeys('Page two words.').perform();
    await until(driver, () => window.parent.RuvivUdod.pages() === 2 && !window.parent.RuvivUdod.layoutPendingForCheck(), 10000);
    // A click in page 1's blank part, below its last line, then more words.
    const below = await driver.executeScript(() => {
      const b = document.querySelectorAll('#flow p')[2].getBoundingClientRect();
      return { x: b.left + 60, y: b.bottom + 250 };
    });
    await driver.switchTo().defaultContent();
    await clickInFrame(driver, below.x, below.y);
    await driver.switchTo().frame(frame(driver));
    await driver.actions().sendKeys(' More words.').perform();
    await driver.switchTo().defaultContent();
    assert.deepEqual(await blocks(driver), want, 'as typed');
    await screenshot(driver, path.join(shots, 'typed-after-break-and-click.png'));
    await driver.switchTo().frame(frame(driver));
    await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
    await driver.switchTo().defaultContent();
    await until(driver, () => document.getElementById('status-saved').textContent !== 'Unsaved' &&
      !document.querySelector('.toast.error'), 20000);
  } finally {
    await app.quit();
  }

  app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await opened(driver);
    assert.deepEqual(await blocks(driver), want, 'as reopened');
    const pageOf = await driver.executeScript(() => {
      const d = document.getElementById('doc-frame').contentDocument;
      const pages = Array.from(d.querySelectorAll('.ruvivudod-page'), (p) => p.getBoundingClientRect().top);
      const on = (e) => pages.filter((top) => top <= e.getBoundingClientRect().top).length;
      const ps = d.querySelectorAll('#flow > p:not([data-orvelpage-generated])');
      return [on(ps[2]), on(ps[3])];
    });
    assert.deepEqual(pageOf, [1, 2], 'the words after the break begin page 2');
    await screenshot(driver, path.join(shots, 'typed-after-break-and-click-reopened.png'));
  } finally {
    await app.quit();
  }
});
