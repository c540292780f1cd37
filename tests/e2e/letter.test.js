'use strict';
// A two-page letter written in the program as a person writes one, with real keys
// and pointer clicks: a title and headings, a bulleted list and a numbered one of two
// levels, a table typed cell by cell, a picture from a file, a footnote, a header,
// citations from a BibTeX file imported into the library, a French paragraph with
// its spelling put right from the right-click menu, Ctrl+Enter to a second page,
// clicks in the blank parts of both pages, undo and redo. After each stage every
// word is where it was typed (the flow, Find, the word count); the letter is saved,
// the program quit and started on it again, and it is exported to Word and PDF,
// which hold every word in order, read back by the program and by pandoc and
// pdftotext. The screenshots of the main stages go to build/screenshots/letter/.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFile, execFileSync, spawnSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, laidOut, makeHome, clickInFrame, screenshot, answerSave, BINARY, ROOT } = require('../lib/engine');

const has = (tool) => spawnSync('sh', ['-c', 'command -v ' + tool]).status === 0;
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : ['xdotool', 'pandoc', 'pdftotext'].filter((t) => !has(t)).map((t) => t + ' is not installed (tools/deps installs it)')[0] || false;
const SHOTS = path.join(ROOT, 'build', 'screenshots', 'letter');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (args) => new Promise((resolve) => execFile('xdotool', args, { timeout: 20000 }, (e, out) => resolve(String(out || ''))));

const BIB = `@book{hale2019,
  author = {Hale, Margaret},
  title = {Harbours of the Northern Coast},
  publisher = {Tideway Press},
  year = {2019}
}

@article{okafor2021,
  author = {Okafor, Daniel and Lind, Ingrid},
  title = {Tidal Records and Their Keepers},
  journal = {Journal of Coastal History},
  volume = {14},
  pages = {33--58},
  year = {2021}
}
`;

// A 240 by 120 PNG of four colours.
function picture() {
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let x = 0xffffffff;
    for (const b of buf) x = table[(x ^ b) & 255] ^ (x >>> 8);
    return (x ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(body));
    return Buffer.concat([head, body, tail]);
  };
  const w = 240;
  const h = 120;
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const o = y * (w * 3 + 1) + 1 + x * 3;
      raw[o] = x < w / 2 ? 30 : 220;
      raw[o + 1] = y < h / 2 ? 120 : 200;
      raw[o + 2] = 90;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// ---- the program, as a person uses it ------------------------------------------------

const frame = (driver) => driver.findElement(By.id('doc-frame'));

async function inFrame(driver, fn) {
  await driver.switchTo().frame(frame(driver));
  try {
    return await fn();
  } finally {
    await driver.switchTo().defaultContent();
  }
}

const type = (driver, ...keys) => inFrame(driver, () => driver.actions().sendKeys(...keys).perform());
const chord = (driver, mod, key) => inFrame(driver, () => driver.actions().keyDown(mod).sendKeys(key).keyUp(mod).perform());

// A real click on the window's element `css`.
async function click(driver, css) {
  const e = await driver.findElement(By.css(css));
  await driver.actions().move({ origin: e }).click().perform();
}
const tab = (driver, name) => click(driver, `.ribbon-tab[data-tab="${name}"]`);

// The frame's point at the character `k` of the first text holding `s` (its end
// without `k`).
function pointAt(driver, s, k) {
  return driver.executeScript((s, k) => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const walker = doc.createTreeWalker(doc.getElementById('flow'), 4);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const i = n.data.indexOf(s);
      if (i < 0) continue;
      const at = i + (k === undefined || k === null ? s.length : k);
      const r = doc.createRange();
      r.setStart(n, Math.max(0, at - 1));
      r.setEnd(n, Math.max(1, at));
      const b = r.getClientRects()[0];
      return { x: at > 0 ? b.right - 1 : b.left + 1, y: b.top + b.height / 2 };
    }
    return null;
  }, s, k === undefined ? null : k);
}

async function clickText(driver, s, k) {
  const at = await pointAt(driver, s, k);
  assert.ok(at, 'the text ' + JSON.stringify(s) + ' is in the document');
  await clickInFrame(driver, at.x, at.y);
  await pause(150);
}

// A click on the last character of the block holding the text `s`.
async function clickEndOf(driver, s) {
  const at = await driver.executeScript((s) => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const block = Array.from(doc.getElementById('flow').children).find((b) => b.textContent.includes(s));
    const r = doc.createRange();
    r.selectNodeContents(block);
    const rects = Array.from(r.getClientRects()).filter((b) => b.width > 0);
    const b = rects[rects.length - 1];
    return { x: b.right - 1, y: b.top + b.height / 2 };
  }, s);
  await clickInFrame(driver, at.x, at.y);
  await pause(150);
}

// A click `below` px under the last line of the page that holds the text `s`.
async function clickBelowPageText(driver, s, below) {
  const at = await driver.executeScript((s) => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const flow = doc.getElementById('flow');
    const pages = Array.from(doc.querySelectorAll('.ruvivudod-page'), (p) => p.getBoundingClientRect());
    const holder = Array.from(flow.children).find((b) => b.textContent.includes(s));
    const top = holder.getBoundingClientRect().top;
    const page = pages.findIndex((p) => p.top <= top && top < p.bottom);
    let bottom = 0;
    for (const b of flow.children) {
      if (b.hasAttribute('data-orvelpage-generated') || b.matches('.s-pagebreak, .s-footnotes')) continue;
      const r = b.getBoundingClientRect();
      if (r.height && r.top >= pages[page].top && r.top < pages[page].bottom) bottom = Math.max(bottom, r.bottom);
    }
    // The blank part ends where the page's notes are drawn, else at its bottom margin.
    let end = pages[page].bottom - 100;
    for (const n of flow.querySelectorAll('[data-orvelpage-generated="notes"]')) {
      const r = n.getBoundingClientRect();
      if (r.height && r.top >= pages[page].top && r.top < pages[page].bottom) end = Math.min(end, r.top);
    }
    return { x: flow.getBoundingClientRect().left + 80, y: bottom, end };
  }, s);
  assert.ok(at.y + below < at.end - 5, 'the page has a blank part below its last line: ' + JSON.stringify(at));
  await clickInFrame(driver, at.x, at.y + below);
  await pause(150);
}

// The program's window, found by this run's own process, for the keys and clicks
// that go through the X server.
async function windowOf(home) {
  const mark = Buffer.from(`HOME=${home}\0`);
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) !== fs.realpathSync(BINARY)) continue;
      if (!fs.readFileSync(`/proc/${pid}/environ`).includes(mark)) continue;
      const win = (await xdotool(['search', '--onlyvisible', '--pid', pid, '.'])).trim().split('\n')[0];
      if (win) return win;
    } catch {
      // gone meanwhile
    }
  }
  return '';
}

// A right-click through the X server at the frame's point (WebDriver's own right
// button leaves its later capitals typed as small letters).
async function rightClickInFrame(driver, home, x, y) {
  const at = await driver.executeScript((x, y) => {
    const scroller = document.getElementById('doc-scroll');
    const f0 = document.getElementById('doc-frame').getBoundingClientRect();
    const view = scroller.getBoundingClientRect();
    scroller.scrollTop += f0.top + y - (view.top + view.height / 2);
    const f = document.getElementById('doc-frame').getBoundingClientRect();
    return { x: Math.round(f.left + x), y: Math.round(f.top + y) };
  }, x, y);
  const win = await windowOf(home);
  assert.ok(win, 'the program\'s window is found');
  await xdotool(['mousemove', '--window', win, String(at.x), String(at.y)]);
  await xdotool(['click', '3']);
}

// Answers the toolkit's Open chooser with a full path.
async function answerOpen(file) {
  await xdotool(['search', '--sync', '--onlyvisible', '--name', '^Open$', 'windowfocus', '--sync', '%1']);
  for (const step of [['key', '--clearmodifiers', 'ctrl+l'], ['type', '--delay', '20', file], ['key', 'Return']]) {
    await pause(250);
    await xdotool(step);
  }
}

// ---- what the letter holds --------------------------------------------------------

// The author's blocks as they read: "|" a page break, "[picture]" a picture's
// paragraph; a list's items ("- "), a table's rows (cells by " | ") and the notes
// ("[note] ") one a line.
function blocks(driver) {
  return driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const text = (e) => e.textContent.replace(/\u00a0/g, ' ');
    const out = [];
    for (const b of flow.children) {
      if (b.hasAttribute('data-orvelpage-generated')) continue;
      if (b.matches('.s-pagebreak')) out.push('|');
      else if (b.matches('.s-footnotes')) b.querySelectorAll('li').forEach((li) => out.push('[note] ' + text(li).trim()));
      else if (b.matches('ul, ol')) b.querySelectorAll('li').forEach((li) => out.push('- ' + Array.from(li.childNodes).filter((n) => !/^(OL|UL)$/.test(n.nodeName)).map(text).join('')));
      else if (b.matches('table')) b.querySelectorAll('tr').forEach((tr) => out.push(Array.from(tr.cells, text).join(' | ')));
      else if (b.querySelector('img') && !text(b).trim()) out.push('[picture]');
      else if (text(b).trim() || b.querySelector('img')) out.push((b.querySelector('img') ? '[picture]' : '') + text(b));
    }
    return out;
  });
}

// Waits until the flow's blocks read `want`; fails with what they read.
async function reads(driver, want, what) {
  let got = [];
  for (let i = 0; i < 40; i++) {
    got = await blocks(driver);
    if (JSON.stringify(got) === JSON.stringify(want)) return;
    await pause(100);
  }
  assert.deepEqual(got, want, what);
}

// The count in the status bar once it has caught up with the text: the layout
// after the typing done (it counts, or asks for a count after a short pause),
// and two readings half a second apart the same.
async function wordCount(driver) {
  const read = () => driver.executeScript(() => Number(document.getElementById('status-words').textContent.replace(/\D/g, '')));
  await laidOut(driver);
  let last = await read();
  for (let i = 0; i < 20; i++) {
    await pause(500);
    const now = await read();
    if (now === last) return now;
    last = now;
  }
  return last;
}

// Find (Ctrl+F) for `word`: what the dialog says and the text it selected.
async function find(driver, word) {
  await chord(driver, Key.CONTROL, 'f');
  await until(driver, () => !document.getElementById('modal-find').classList.contains('hidden'));
  const box = await driver.findElement(By.id('find-what'));
  await box.clear();
  await box.sendKeys(word);
  await click(driver, '#find-next');
  const said = await until(driver, () => document.getElementById('find-status').textContent || null);
  const selected = await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getSelection().toString());
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await until(driver, () => document.getElementById('modal-find').classList.contains('hidden'));
  return { said, selected };
}

// The words of a text, in order: runs of letters, and of digits (a note's number
// reads "loft1" in the flow and "loft[1]" in pandoc's text).
const words = (s) => s.match(/\p{L}+|\p{N}+/gu) || [];

// Whether the words of `want` come in `have` in the same order (other words may
// stand between them: bullets, numbers, page numbers); the first missing one.
function missingWord(have, want) {
  const got = words(have);
  let i = 0;
  for (const [k, w] of words(want).entries()) {
    while (i < got.length && got[i] !== w) i++;
    if (i === got.length) return { word: w, at: k, after: words(want).slice(Math.max(0, k - 5), k).join(' ') };
    i++;
  }
  return null;
}

// The words of the blocks as `blocks` reads them, without its marks.
const prose = (lines) => lines.map((l) => l.replace(/^(- |\[note\] |\[picture\])/, '')).join('\n');

// How many words the lines hold, spaces between them.
const spaced = (lines) => prose(lines).split(/\s+/).filter(Boolean).length;

const shot = (driver, name) => screenshot(driver, path.join(SHOTS, name + '.png'));

// ---- the letter ---------------------------------------------------------------------

const TITLE = 'Letter to the Harbour Trust';
const FIRST = 'I write to ask for your help with the old tide records of our town. Three boxes of logbooks were kept in the chapel loft';
const NOTE_TEXT = 'The loft stayed dry until the storm of 1987.';
const NOTE = '[note] ' + NOTE_TEXT;
const AFTER_NOTE = '. They hold the heights of every tide for fifty years.';
const FRENCH = 'Nous vous remercions de votre aide et nous esperons vous voir bientot au port.';

test('a two-page letter written, saved, reopened and exported keeps every word where it was typed', { skip, timeout: 150000 }, async () => {
  const home = makeHome();
  const bib = path.join(home, 'letter.bib');
  const png = path.join(home, 'harbour.png');
  const orvd = path.join(home, 'Letter.orvd');
  const docx = path.join(home, 'Letter.docx');
  const pdf = path.join(home, 'Letter.pdf');
  fs.writeFileSync(bib, BIB);
  fs.writeFileSync(png, picture());
  fs.mkdirSync(SHOTS, { recursive: true });

  let want = [];
  let app = await launch({ home });
  try {
    const { driver } = app;
    await booted(driver);
    await until(driver, () => window.RuvivUdod.pages() > 0);

    // The title and the first paragraph over the new document's own lines, a
    // footnote from References, and the sentence after it; a slip undone and redone.
    await type(driver, Key.HOME);
    await chord(driver, Key.SHIFT, Key.END);
    await type(driver, TITLE, Key.ARROW_DOWN, Key.HOME);
    await chord(driver, Key.SHIFT, Key.END);
    await type(driver, 'Dear members of the Trust,', Key.ENTER, FIRST);
    await tab(driver, 'references');
    await click(driver, '#btn-reference-footnote');
    await until(driver, () => document.activeElement && document.activeElement.id === 'note-text');
    await driver.actions().sendKeys(NOTE_TEXT).perform();
    await click(driver, '#note-ok');
    await type(driver, AFTER_NOTE);
    want = [TITLE, 'Dear members of the Trust,', FIRST + '1' + AFTER_NOTE, NOTE];
    await reads(driver, want, 'the first paragraph with its note');
    const count1 = await wordCount(driver);
    await type(driver, ' Slip of the pen.');
    await pause(900);
    await chord(driver, Key.CONTROL, 'z');
    await reads(driver, want, 'undo takes the slip back');
    await chord(driver, Key.CONTROL, 'y');
    await reads(driver, [...want.slice(0, 2), FIRST + '1' + AFTER_NOTE + ' Slip of the pen.', NOTE], 'redo puts it back');
    await chord(driver, Key.CONTROL, 'z');
    await reads(driver, want, 'and undo again');
    assert.equal(await wordCount(driver), count1, 'the count after undo');
    await shot(driver, '1-first-paragraph');

    // A heading, a bulleted list ended by Enter on its empty item, a heading of the
    // second level and a numbered list whose second level reads a., b.
    await type(driver, Key.ENTER);
    await tab(driver, 'home');
    await click(driver, '#btn-style-h1');
    await type(driver, 'What the boxes hold', Key.ENTER, 'The records are of three kinds:', Key.ENTER);
    await click(driver, '#btn-bullets');
    await type(driver, 'Logbooks of the tides from 1850 to 1901', Key.ENTER, 'Charts drawn by the harbour master', Key.ENTER,
      'Letters between the keepers', Key.ENTER, Key.ENTER, 'All of them need care.', Key.ENTER);
    await click(driver, '#btn-style-h2');
    await type(driver, 'What we ask of the Trust', Key.ENTER);
    await click(driver, '#btn-numbering');
    await type(driver, 'Copies of the charts', Key.ENTER, Key.TAB, 'the inner harbour', Key.ENTER, 'the outer moorings', Key.ENTER);
    await inFrame(driver, () => driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform());
    await type(driver, 'Time in the reading room', Key.ENTER, Key.ENTER, 'We would be glad of either.');
    const lists = ['What the boxes hold', 'The records are of three kinds:', '- Logbooks of the tides from 1850 to 1901',
      '- Charts drawn by the harbour master', '- Letters between the keepers', 'All of them need care.', 'What we ask of the Trust',
      '- Copies of the charts', '- the inner harbour', '- the outer moorings', '- Time in the reading room', 'We would be glad of either.'];
    want = [...want.slice(0, 3), ...lists, NOTE];
    await reads(driver, want, 'the headings and lists');
    const markers = await driver.executeScript(() => {
      const doc = document.getElementById('doc-frame').contentDocument;
      return Array.from(doc.querySelectorAll('#flow ol:not(.s-footnotes) li'), (li) => doc.defaultView.getComputedStyle(li, '::before').content);
    });
    assert.deepEqual(markers.map((m) => /lower-alpha/.test(m)), [false, true, true, false], 'the second level is lettered: ' + markers);
    assert.equal(await wordCount(driver), count1 + spaced(lists), 'the count after the lists: one more for each word');
    await shot(driver, '2-lists');

    // A table of two columns and three rows, typed into cell by cell with Tab; a click
    // in the page's blank part below it to go on writing.
    await type(driver, Key.ENTER);
    await tab(driver, 'insert');
    await click(driver, '#btn-insert-table');
    await until(driver, () => document.activeElement && document.activeElement.id === 'table-rows');
    await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys('3', Key.TAB)
      .keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys('2').perform();
    await click(driver, '#table-ok');
    await pause(300);
    await type(driver, 'Year', Key.TAB, 'Boxes', Key.TAB, '1850', Key.TAB, 'twelve', Key.TAB, '1901', Key.TAB, 'seven');
    await clickBelowPageText(driver, 'seven', 40);
    await type(driver, 'Here is the loft as it was drawn:', Key.ENTER, 'Earlier work on such records is described by Hale');
    const table = ['Year | Boxes', '1850 | twelve', '1901 | seven'];
    want = [...want.slice(0, -1), ...table, 'Here is the loft as it was drawn:', 'Earlier work on such records is described by Hale', NOTE];
    await reads(driver, want, 'the table and the words after it');

    // The picture from a file, put after the paragraph that announces it.
    await clickText(driver, 'drawn:');
    await click(driver, '#btn-insert-image');
    await answerOpen(png);
    await until(driver, () => Boolean(document.getElementById('doc-frame').contentDocument.querySelector('#flow img')), 20000);
    want = [...want.slice(0, -2), '[picture]', ...want.slice(-2)];
    await reads(driver, want, 'the picture after the paragraph that announces it');

    // Citations: the BibTeX file imported into the library from the Cite pane, a
    // work cited at the end of a sentence, words typed after it, a second work,
    // drawn again by its style, and the full stop after it.
    await clickText(driver, 'by Hale');
    await tab(driver, 'references');
    await click(driver, '#btn-cite-insert');
    await until(driver, () => /Local library loaded: 0 works\./.test(document.getElementById('cite-status').textContent), 20000);
    await click(driver, '#btn-cite-import');
    await answerOpen(bib);
    await until(driver, () => document.getElementById('cite-status').textContent === '2 works added.', 20000);
    for (const [search, after] of [['Hale', ' and by Okafor and Lind'], ['Okafor', '.']]) {
      const box = await driver.findElement(By.id('cite-search'));
      await box.clear();
      await driver.actions().move({ origin: box }).click().sendKeys(search).perform();
      const cite = await until(driver, () => {
        const found = Array.from(document.querySelectorAll('#cite-list button')).filter((b) => b.textContent === 'Cite');
        return found.length === 1 ? found[0] : null;
      });
      await driver.actions().move({ origin: cite }).click().perform();
      await until(driver, (s) => new RegExp('^Inserted \\(' + s).test(document.getElementById('cite-status').textContent), 20000, search);
      await pause(1200); // the citations are drawn in their style
      await type(driver, after);
    }
    const cited = 'Earlier work on such records is described by Hale (Hale, 2019) and by Okafor and Lind (Okafor & Lind, 2021).';
    want = [...want.slice(0, -2), cited, NOTE];
    await reads(driver, want, 'the words typed after each citation');
    await shot(driver, '3-table-picture-citations');
    // Closed with its button, the pane leaves the keys on the ribbon: a click at the
    // end of the sentence gives them back to the document.
    await click(driver, '#cite-close');
    await clickEndOf(driver, 'Earlier work');

    // Ctrl+Enter to a second page, its heading, and a French paragraph.
    await chord(driver, Key.CONTROL, Key.ENTER);
    await type(driver, 'A word for our friends in Rouen');
    await tab(driver, 'home');
    await click(driver, '#btn-style-h1');
    await type(driver, Key.END, Key.ENTER, FRENCH);
    want = [...want.slice(0, -1), '|', 'A word for our friends in Rouen', FRENCH, NOTE];
    await reads(driver, want, 'the second page');
    await laidOut(driver);
    assert.equal(await driver.executeScript(() => window.RuvivUdod.pages()), 2, 'two pages');

    // French from the language box; the keys go on in the document. The French
    // dictionary underlines the two words written without their accents, and the
    // right-click menu puts one right; undo and redo take that back and forth.
    await tab(driver, 'review');
    await driver.findElement(By.css('#doc-language option[value="fr"]')).click();
    await type(driver, Key.END, ' Merci.');
    const french = FRENCH + ' Merci.';
    want[want.length - 2] = french;
    await reads(driver, want, 'typed after the language box');
    assert.equal(await driver.executeScript(() => document.getElementById('doc-language').value), 'fr', 'French stays chosen');
    const misspelt = await until(driver, () => {
      const doc = document.getElementById('doc-frame').contentDocument;
      const marks = doc.defaultView.CSS.highlights.get('ruvivudod-misspelt');
      const found = marks ? Array.from(marks, (r) => r.toString()) : [];
      return found.includes('bientot') ? found : null;
    }, 20000);
    assert.ok(misspelt.includes('esperons'), JSON.stringify(misspelt));
    for (const w of ['Nous', 'remercions', 'votre', 'aide', 'Merci']) assert.ok(!misspelt.includes(w), w + ' is French');
    const at = await pointAt(driver, 'bientot', 3);
    await rightClickInFrame(driver, home, at.x, at.y);
    const fix = await until(driver, () => Array.from(document.querySelectorAll('.ov-context-menu [role="menuitem"], .ov-context-menu button'))
      .find((e) => e.textContent.trim() === 'bientôt') || null, 10000);
    await shot(driver, '4-french-menu');
    await driver.actions().move({ origin: fix }).click().perform();
    const corrected = french.replace('bientot', 'bientôt');
    want[want.length - 2] = corrected;
    await reads(driver, want, 'the word put right from the menu');
    await pause(900);
    await chord(driver, Key.CONTROL, 'z');
    want[want.length - 2] = french;
    await reads(driver, want, 'undo of the correction');
    await chord(driver, Key.CONTROL, 'y');
    want[want.length - 2] = corrected;
    await reads(driver, want, 'redo of the correction');

    // The running header, typed into the Layout tab's box.
    await tab(driver, 'layout');
    const header = await driver.findElement(By.id('header-text'));
    await driver.actions().move({ origin: header }).click().sendKeys('Harbour Trust letter').perform();
    await until(driver, () => Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#ruvivudod-pages *'))
      .filter((e) => !e.children.length && e.textContent === 'Harbour Trust letter').length === 2, 10000);

    // Clicks in the blank part of each page, below its last line: the words go on
    // at the end of that line, after the citation on page 1.
    await clickBelowPageText(driver, 'Rouen', 120);
    await type(driver, ' Au revoir.', Key.ENTER, 'With kind regards,', Key.ENTER, 'Ada Pennick');
    await clickBelowPageText(driver, 'Earlier work', 20);
    await type(driver, ' More news will follow.');
    want = [...want.slice(0, -5), cited + ' More news will follow.', '|', 'A word for our friends in Rouen', corrected + ' Au revoir.',
      'With kind regards,', 'Ada Pennick', NOTE];
    await reads(driver, want, 'the words typed after clicks below the pages\' last lines');
    // Find finds each word as often as it was typed, from the caret on.
    for (const word of ['Pennick', 'follow', 'twelve', 'bientôt', 'harbour']) {
      const found = await find(driver, word);
      const times = prose(want).toLowerCase().split(word.toLowerCase()).length - 1;
      assert.match(found.said, new RegExp('^Match \\d+ of ' + times + '\\.$'), word);
      assert.equal(found.selected.toLowerCase(), word.toLowerCase(), word);
    }
    const count = await wordCount(driver);
    await shot(driver, '5-written');

    // Saved as a Ruze document from File, Save as.
    await tab(driver, 'file');
    await click(driver, '#btn-save-as');
    await answerSave(orvd);
    await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 20000);
    app.count = count;
  } finally {
    await app.quit();
  }
  const count = app.count;

  // Opened again: the same blocks, the same count, no word of pages breaking elsewhere;
  // exported to Word and to PDF from File, Export.
  app = await launch({ home, args: [orvd] });
  try {
    const { driver } = app;
    await until(driver, () => window.RuvivUdod && window.RuvivUdod.pages && window.RuvivUdod.pages() === 2 &&
      !window.RuvivUdod.layoutPendingForCheck(), 30000);
    await reads(driver, want, 'the letter opened again');
    assert.equal(await wordCount(driver), count, 'the count opened again');
    const toasts = await driver.executeScript(() => Array.from(document.querySelectorAll('.toast'), (n) => n.textContent));
    assert.ok(!toasts.some((s) => /break in different places|could not|error/i.test(s)), JSON.stringify(toasts));
    await shot(driver, '6-reopened');
    for (const [button, file] of [['#btn-export-docx', docx], ['#btn-export-pdf', pdf]]) {
      await tab(driver, 'file');
      await click(driver, '.backstage-item[data-page="export"]');
      await click(driver, button);
      await answerSave(file);
      await until(driver, (f) => !document.querySelector('.toast.error') &&
        Array.from(document.querySelectorAll('.toast')).some((n) => n.textContent === 'Saved ' + f), 60000, path.basename(file))
        .catch(() => null);
      for (let i = 0; i < 100 && !(fs.existsSync(file) && fs.statSync(file).size > 0); i++) await pause(200);
      assert.ok(fs.existsSync(file), path.basename(file) + ' was written');
    }
  } finally {
    await app.quit();
  }

  // Every word in order: the flow's blocks, the header first on each page; the notes
  // at the end of the text in Word and at the foot of page 1 in the PDF.
  const body = prose(want.slice(0, -1));
  const plain = execFileSync('pandoc', ['-s', '-t', 'plain', '--wrap=none', docx], { encoding: 'utf8' });
  assert.equal(missingWord(plain, prose(want)), null, 'the Word file read by pandoc:\n' + plain);
  const pages = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).split('\f');
  const [one, two] = body.split('\n|\n');
  assert.equal(missingWord(pages[0], 'Harbour Trust letter\n' + one + '\n' + NOTE_TEXT), null, 'page 1 of the PDF:\n' + pages[0]);
  assert.equal(missingWord(pages[1], 'Harbour Trust letter\n' + two), null, 'page 2 of the PDF:\n' + pages[1]);

  // The Word file opened in the program.
  app = await launch({ home, args: [docx] });
  try {
    const { driver } = app;
    await until(driver, () => window.RuvivUdod && window.RuvivUdod.pages && window.RuvivUdod.pages() === 2 &&
      !window.RuvivUdod.layoutPendingForCheck(), 30000);
    const text = prose(await blocks(driver));
    assert.equal(missingWord(text, prose(want)), null, 'the Word file opened in the program:\n' + text);
    assert.equal(await wordCount(driver), count, 'the count of the Word file');
    await shot(driver, '7-word-file');
  } finally {
    await app.quit();
  }
});
