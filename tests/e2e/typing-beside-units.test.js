'use strict';
// Typing beside the inline parts of a paragraph that are not typed text (a
// citation, a live date, a cross-reference, a note marker), with real keys in
// the program: what is typed at either edge of one, or a line break made there,
// is the paragraph's own text beside it and one undo step, and End and Home
// keep to the paragraph. Then the whole road:
// a citation from the Cite pane at a paragraph's end, words typed after it, a
// second citation after them, the document saved and opened again.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, startWith, newDocument, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const BIB = path.join(ROOT, '..', 'shared', 'corpus', 'bibtex', 'biblatex-examples.bib');
const PROBE = path.join(ROOT, 'build', 'cite-probe');
const SHOTS = path.join(ROOT, 'build', 'screenshots', 'typing-beside-units');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';
const skipRoad = skip || (!fs.existsSync(PROBE) ? 'the citation probe is not built'
  : !fs.existsSync(BIB) ? 'the shared corpus is not here' : false);

const CITE = '<span class="doc-field" data-field="cite" data-cite="k1">(A, 2020)</span>';
const XREF = '<span class="doc-field" data-field="xref" data-xref="x" data-xref-show="label" contenteditable="false">Figure 1</span>';
const settle = (ms = 200) => new Promise((r) => setTimeout(r, ms));

// The paragraph `#a` as the test reads it: its child nodes, text as text
// (no-break spaces as spaces) and the unit by its kind and text.
function paragraph(driver) {
  return driver.executeScript(() => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const p = doc.getElementById('a');
    const out = [];
    for (const n of p.childNodes) {
      if (n.nodeType === 3) {
        if (n.length) out.push(n.data.replace(/\u00a0/g, ' '));
      } else if (n.matches('[data-field], sup.footnote-ref')) {
        const kind = n.getAttribute('data-field') || 'note';
        out.push('[' + kind + (kind === 'note' ? '' : ':' + n.innerHTML.replace(/\u00a0/g, ' ')) + ']');
      } else {
        out.push('<' + n.nodeName.toLowerCase() + '>' + n.textContent.replace(/\u00a0/g, ' '));
      }
    }
    // Neighbouring texts read as one.
    return out.reduce((all, x) => {
      if (all.length && !/^[[<]/.test(x) && !/^[[<]/.test(all[all.length - 1])) all[all.length - 1] += x;
      else all.push(x);
      return all;
    }, []);
  });
}

// A real click on the paragraph `#a` (to the right of its short line) and then
// `key`, if any. The wait keeps two clicks in a row from being a double click.
async function caretBy(driver, key) {
  await settle(600);
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  try {
    await driver.actions().move({ origin: await driver.findElement(By.id('a')) }).click().perform();
    if (key) await driver.actions().sendKeys(key).perform();
  } finally {
    await driver.switchTo().defaultContent();
  }
}

async function type(driver, ...keys) {
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  try {
    await driver.actions().sendKeys(...keys).perform();
  } finally {
    await driver.switchTo().defaultContent();
  }
}

async function chord(driver, mod, key) {
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  try {
    await driver.actions().keyDown(mod).sendKeys(key).keyUp(mod).perform();
  } finally {
    await driver.switchTo().defaultContent();
  }
}

const press = (driver, id) => driver.executeScript((i) => { document.getElementById(i).click(); }, id);

// The units at a paragraph's end, each made by its own road where the ribbon has one.
const UNITS = [
  { name: 'a citation', html: `<p class="s-body" id="a">Text ${CITE}</p>`, unit: '[cite:(A, 2020)]' },
  { name: 'a cross-reference', html: `<p class="s-body" id="a">Text ${XREF}</p>`, unit: '[xref:Figure 1]' },
  {
    name: 'a live date from Insert', html: '<p class="s-body" id="a">Date:</p>', unit: /^\[date:\w+ \d+, \d{4}\]$/,
    async make(driver) {
      await caretBy(driver, Key.END);
      await driver.executeScript(() => {
        const box = document.getElementById('insert-date');
        box.value = 'live';
        box.dispatchEvent(new Event('change', { bubbles: true }));
      });
    },
  },
  {
    name: 'a footnote from References', html: '<p class="s-body" id="a">Text</p>', unit: '[note]',
    async make(driver) {
      await caretBy(driver, Key.END);
      await press(driver, 'btn-reference-footnote');
      await until(driver, () => !document.getElementById('modal-note').classList.contains('hidden'));
      await driver.executeScript(() => { document.getElementById('note-text').value = 'The note.'; });
      await press(driver, 'note-ok');
    },
  },
];

test('text and a line break typed after a field or a note marker at a paragraph\'s end are the paragraph\'s own', { skip, timeout: 180000 }, async (t) => {
  const { driver } = await startWith(t, '<p class="s-body">x</p>');
  for (const u of UNITS) {
    await newDocument(driver, u.html + '<p class="s-body">Next one.</p>');
    await until(driver, () => window.RuvivUdod.pages() > 0);
    if (u.make) await u.make(driver);
    await settle(300);
    const made = await paragraph(driver);
    const unit = made[made.length - 1];
    if (u.unit instanceof RegExp) assert.match(unit, u.unit, u.name + ': ' + JSON.stringify(made));
    else assert.equal(unit, u.unit, u.name + ': ' + JSON.stringify(made));
    const depth = await driver.executeScript(() => window.RuvivUdod.undoDepthForCheck());

    // Placed by the End key and by a click past the line's end.
    await caretBy(driver, Key.END);
    await type(driver, ' after');
    assert.deepEqual(await paragraph(driver), [...made, ' after'], u.name + ', after End');
    // An ordinary space once a word follows it, so the line may break there.
    assert.equal(await driver.executeScript(() => document.getElementById('doc-frame').contentDocument
      .getElementById('a').lastChild.data.charCodeAt(0)), 32, u.name);
    await settle(900);
    await chord(driver, Key.CONTROL, 'z');
    assert.deepEqual(await paragraph(driver), made, u.name + ': one undo takes the typing back');
    assert.equal(await driver.executeScript(() => window.RuvivUdod.undoDepthForCheck()), depth, u.name);

    await caretBy(driver);
    await type(driver, 'z');
    assert.deepEqual(await paragraph(driver), [...made, 'z'], u.name + ', after a click');
    await type(driver, Key.BACK_SPACE);

    await caretBy(driver, Key.END);
    await chord(driver, Key.SHIFT, Key.ENTER);
    await type(driver, 'line');
    const broken = await paragraph(driver);
    assert.deepEqual(broken.slice(0, made.length), made, u.name + ': the unit is whole after a line break ' + JSON.stringify(broken));
    assert.deepEqual(broken.slice(made.length).filter((x) => x !== '<br>'), ['line'], u.name + ' ' + JSON.stringify(broken));
  }
});

// A citation is drawn again once its style has rendered it (the pane inserts one with
// the library's form of its text, "and" where APA writes "&"): a caret after it, at
// the paragraph's end, stays after it, put there by End or as the pane leaves it.
test('words typed after a citation that was drawn again with new text land after it', { skip }, async (t) => {
  const { driver } = await startWith(t, '<p class="s-body">x</p>');
  const cite = '<span class="doc-field" data-field="cite" data-cite="k1">(Okafor and Lind, 2021)</span>';
  for (const how of ['End', 'the pane\'s caret']) {
    await newDocument(driver, `<p class="s-body" id="a">By Okafor ${cite}</p><p class="s-body">Next one.</p>`);
    await until(driver, () => window.RuvivUdod.pages() > 0);
    if (how === 'End') {
      await caretBy(driver, Key.END);
    } else {
      await driver.executeScript(() => {
        const doc = document.getElementById('doc-frame').contentDocument;
        const p = doc.getElementById('a');
        p.appendChild(doc.createTextNode(''));
        const r = doc.createRange();
        r.setStartAfter(p.querySelector('[data-field]'));
        doc.getElementById('flow').focus();
        doc.getSelection().removeAllRanges();
        doc.getSelection().addRange(r);
      });
    }
    await driver.executeScript(() => {
      const doc = document.getElementById('doc-frame').contentDocument;
      const flow = doc.getElementById('flow');
      Live.applyCitations(flow, doc, Live.citationGroups(flow).fields,
        { noteStyle: false, citations: ['(Okafor & Lind, 2021)'], bibliography: [] }, 'apa');
    });
    await type(driver, '. Thanks');
    assert.deepEqual(await paragraph(driver), ['By Okafor ', '[cite:(Okafor &amp; Lind, 2021)]', '. Thanks'], how);
  }
});

test('text typed at a citation\'s start, just after one inside a line, or Enter after one stays out of it', { skip, timeout: 120000 }, async (t) => {
  const { driver } = await startWith(t, `<p class="s-body" id="a">${CITE} opens it</p><p class="s-body">Next one.</p>`);
  await caretBy(driver, Key.HOME);
  await type(driver, 'See ');
  assert.deepEqual(await paragraph(driver), ['See ', '[cite:(A, 2020)]', ' opens it']);

  // Home before a note marker that opens a paragraph stays in it (the engine's
  // went to the start of the paragraph above).
  await newDocument(driver, '<p class="s-body">Above.</p><p class="s-body" id="a"><sup class="footnote-ref" data-note-id="n1" ' +
    'contenteditable="false">*</sup> opens it</p><ol class="s-footnotes"><li data-note-id="n1">Note.</li></ol>');
  await until(driver, () => window.RuvivUdod.pages() > 0);
  await caretBy(driver, Key.HOME);
  await type(driver, 'So');
  assert.deepEqual(await paragraph(driver), ['So', '[note]', ' opens it']);

  await newDocument(driver, `<p class="s-body" id="a">Text ${CITE} goes on</p><p class="s-body">Next one.</p>`);
  await until(driver, () => window.RuvivUdod.pages() > 0);
  await caretBy(driver, Key.END);
  await type(driver, ...Array(' goes on'.length).fill(Key.ARROW_LEFT), '!');
  assert.deepEqual(await paragraph(driver), ['Text ', '[cite:(A, 2020)]', '! goes on']);

  // Inside the citation's own text the typing is the field's, as before.
  await type(driver, Key.ARROW_LEFT, Key.ARROW_LEFT, 'q');
  assert.deepEqual(await paragraph(driver), ['Text ', '[cite:(A, 2020q)]', '! goes on']);

  // Enter after a citation that ends a list item, or a table cell: the next item
  // holds no copy of the citation; the cell's new line is outside it.
  for (const [html, after, next] of [
    [`<ul><li id="a">Item ${CITE}</li></ul>`, ['Item ', '[cite:(A, 2020)]'], 'x'],
    [`<table><tbody><tr><td id="a">Cell ${CITE}</td><td>b</td></tr></tbody></table>`, ['Cell ', '[cite:(A, 2020)]', '<br>', 'x'], 'b'],
  ]) {
    await newDocument(driver, html + '<p class="s-body">Next one.</p>');
    await until(driver, () => window.RuvivUdod.pages() > 0);
    await caretBy(driver, Key.END);
    await type(driver, Key.ENTER, 'x');
    assert.deepEqual(await paragraph(driver), after, html);
    assert.equal(await driver.executeScript(() => document.getElementById('doc-frame').contentDocument
      .querySelectorAll('#flow [data-field="cite"]').length), 1, html);
    assert.equal(await driver.executeScript(() => document.getElementById('doc-frame').contentDocument
      .getElementById('a').nextElementSibling.innerHTML), next, html);
  }

  // While changes are tracked the words after a citation are marked inserted, beside it.
  await newDocument(driver, `<p class="s-body" id="a">Text ${CITE}</p><p class="s-body">Next one.</p>`);
  await until(driver, () => window.RuvivUdod.pages() > 0);
  await press(driver, 'btn-track');
  await caretBy(driver, Key.END);
  await type(driver, ' more');
  await settle(300);
  assert.deepEqual(await paragraph(driver), ['Text ', '[cite:(A, 2020)]', '<ins> more']);
});

function homeEnv(home) {
  return { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, '.local/share'), XDG_STATE_HOME: path.join(home, '.local/state') };
}

// A package with one paragraph to cite at the end of, so Ctrl+S has a file to write to.
function writePackage(file) {
  writeOrvd(file, 'Letter', '<p class="s-body" id="a">Aristotle wrote on poetics</p>' +
    '<p class="s-body">Another paragraph.</p>');
}

async function citeFromPane(driver, search) {
  const box = await driver.findElement(By.id('cite-search'));
  await box.clear();
  await box.sendKeys(search);
  const cite = await until(driver, () =>
    Array.from(document.querySelectorAll('#cite-list button')).find((x) => x.textContent === 'Cite') || null);
  await cite.click();
}

const citeCount = (driver) => driver.executeScript(() =>
  document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow [data-field="cite"]').length);

test('words typed after a citation from the pane survive the next citation, a save and a reopening', { skip: skipRoad, timeout: 240000 }, async () => {
  const home = makeHome();
  execFileSync(PROBE, ['import', BIB], { env: homeEnv(home) });
  const file = path.join(home, 'letter.orvd');
  writePackage(file);
  fs.mkdirSync(SHOTS, { recursive: true });

  let app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await booted(driver);
    await caretBy(driver, Key.END);
    await press(driver, 'btn-cite-insert');
    await until(driver, () => /Local library loaded: \d+ works\./.test(document.getElementById('cite-status').textContent), 20000);
    await citeFromPane(driver, 'poetics');
    await until(driver, () => /^Inserted /.test(document.getElementById('cite-status').textContent), 20000);
    const first = await paragraph(driver);
    assert.match(first[1], /^\[cite:\(Aristotle, \d{4}\)\]$/, JSON.stringify(first));
    assert.equal(first.length, 2, JSON.stringify(first));

    // The pane gave the caret back after the citation: the words go after it.
    await type(driver, ' and more words');
    await settle(900);
    assert.deepEqual(await paragraph(driver), [...first, ' and more words']);
    await screenshot(driver, path.join(SHOTS, '1-typed.png'));

    await citeFromPane(driver, 'knuth');
    await until(driver, () => /^Inserted /.test(document.getElementById('cite-status').textContent) &&
      !/Aristotle/.test(document.getElementById('cite-status').textContent), 20000).catch(() => {});
    await settle(1500);  // the citations are rendered again
    assert.equal(await citeCount(driver), 2, 'the second citation is in the document');
    const both = await paragraph(driver);
    assert.deepEqual(both.slice(0, 3), [...first, ' and more words '], JSON.stringify(both));
    assert.match(both[3], /^\[cite:\(Knuth, [^()]+\)\]$/, JSON.stringify(both));
    await screenshot(driver, path.join(SHOTS, '2-second-citation.png'));

    // The save's own notice says the file is written (the native side answers
    // once it is on disk); a clean title alone may be read before the save began.
    assert.equal(await driver.executeScript(() => document.getElementById('status-saved').textContent), 'Unsaved');
    await chord(driver, Key.CONTROL, 's');
    const notice = await until(driver, () => Array.from(document.querySelectorAll('.toast'), (n) => n.textContent)
      .find((t) => /^(Saved|Not saved)/.test(t) || document.querySelector('.toast.error')) || null, 60000);
    assert.equal(notice, 'Saved letter.orvd');
    assert.equal(await driver.executeScript(() => document.getElementById('status-saved').textContent), 'Saved');
    app.saved = both;
  } finally {
    await app.quit();
  }
  const saved = app.saved;
  app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await booted(driver);
    await until(driver, () => window.RuvivUdod.pages() > 0);
    assert.deepEqual(await paragraph(driver), saved, 'the words are after the citation, as plain text, when the file is opened again');
    await screenshot(driver, path.join(SHOTS, '3-reopened.png'));
  } finally {
    await app.quit();
  }
});
