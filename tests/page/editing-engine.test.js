'use strict';
// The editing core in our own program (WebKitGTK through WebKitWebDriver): typing,
// Enter and Backspace by the editor's rules with block identity, undo, Tab in lists,
// Page Down, the shortcut table, a Word clipboard fragment, a click below the text (of
// the document and of any page), a page break before notes, a picture pick, a locked
// form, a table's columns while its cells are typed in, and headers and footers undone
// with the text.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { By, Key } = require('selenium-webdriver');
const path = require('node:path');
const { launch, booted, newDocument, until, clickInFrame, screenshot, BINARY, ROOT } = require('../lib/engine');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';
const CTRL = Key.CONTROL;
const ID_A = '01ARYZ6S41AAAAAAAAAAAAAAAA';
const ID_B = '01ARYZ6S41BBBBBBBBBBBBBBBB';

// Starts the program with a blank document and switches into the document frame.
async function editor(t) {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  return driver;
}

// Replaces the flow's content and puts the caret in the element `selector` at the
// character `offset` of its text.
async function setFlow(driver, html, selector, offset) {
  await driver.executeScript((h, sel, off) => {
    const flow = document.getElementById('flow');
    flow.innerHTML = h;
    flow.focus();
    if (!sel) return;
    const target = flow.querySelector(sel);
    const walker = document.createTreeWalker(target, NodeFilter.SHOW_TEXT);
    let n = walker.nextNode();
    let left = off;
    while (n && left > n.length) { left -= n.length; n = walker.nextNode(); }
    const r = document.createRange();
    if (n) r.setStart(n, left); else r.setStart(target, 0);
    r.collapse(true);
    const s = getSelection();
    s.removeAllRanges();
    s.addRange(r);
  }, html, selector || null, offset || 0);
}

const flowHtml = (driver) => driver.executeScript(() => document.getElementById('flow').innerHTML);
const keys = (driver, ...k) => driver.actions().sendKeys(...k).perform();
const chord = (driver, mod, key) => driver.actions().keyDown(mod).sendKeys(key).keyUp(mod).perform();
const settle = (ms = 150) => new Promise((r) => setTimeout(r, ms));
// Ids minted during the test read as "*"; the fixtures' own ids stay, so that
// a block keeping its identity is seen to keep it.
const withoutIds = (html) => html.replace(/ data-block-id="([0-9A-Z]{26})"/g,
  (whole, id) => (id === ID_A || id === ID_B ? whole : ' data-block-id="*"'));

test('Enter splits with the right style and identity; Backspace joins; each is one undo step', { skip }, async (t) => {
  const driver = await editor(t);
  await setFlow(driver, `<h2 class="s-h2" data-block-id="${ID_A}">Heading</h2>`, 'h2', 4);
  await keys(driver, Key.ENTER);
  await keys(driver, 'X');
  await settle(800); // the burst of typing ends
  assert.equal(withoutIds(await flowHtml(driver)),
    `<h2 class="s-h2" data-block-id="${ID_A}">Head</h2><p class="s-body" data-block-id="*">Xing</p>`);
  await chord(driver, CTRL, 'z');
  assert.equal(withoutIds(await flowHtml(driver)),
    `<h2 class="s-h2" data-block-id="${ID_A}">Head</h2><p class="s-body" data-block-id="*">ing</p>`);
  await chord(driver, CTRL, 'z');
  assert.equal(await flowHtml(driver), `<h2 class="s-h2" data-block-id="${ID_A}">Heading</h2>`);

  await setFlow(driver, `<h2 class="s-h2" data-block-id="${ID_A}">Head</h2><p class="s-body" data-block-id="${ID_B}">body</p>`, 'p', 0);
  await keys(driver, Key.BACK_SPACE);
  assert.equal(await flowHtml(driver), `<h2 class="s-h2" data-block-id="${ID_A}" data-merged-ids="${ID_B}">Headbody</h2>`);
  await keys(driver, '!');
  await settle(800);
  assert.equal(await driver.executeScript(() => document.getElementById('flow').textContent), 'Head!body',
    'the caret was left at the meeting point');
  await chord(driver, CTRL, 'z');
  await chord(driver, CTRL, 'z');
  assert.equal(await flowHtml(driver), `<h2 class="s-h2" data-block-id="${ID_A}">Head</h2><p class="s-body" data-block-id="${ID_B}">body</p>`);
  await chord(driver, CTRL, 'y');
  assert.equal(await flowHtml(driver), `<h2 class="s-h2" data-block-id="${ID_A}" data-merged-ids="${ID_B}">Headbody</h2>`);

  // Delete at the end of a paragraph joins the next one by the same rule; what
  // follows the caret (a picture, text) or a next block that is no paragraph is
  // the engine's to delete.
  const cases = [
    ['at the end of a paragraph', `<p class="s-body" data-block-id="${ID_A}">one</p><p class="s-body" data-block-id="${ID_B}">two</p>`, 3,
      `<p class="s-body" data-block-id="${ID_A}" data-merged-ids="${ID_B}">onetwo</p>`],
    ['at the end of an empty paragraph', `<p class="s-body" data-block-id="${ID_A}"><br></p><p class="s-body" data-block-id="${ID_B}">two</p>`, 0,
      `<p class="s-body" data-block-id="${ID_A}" data-merged-ids="${ID_B}">two</p>`],
    ['before a picture', `<p class="s-body" data-block-id="${ID_A}">one<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></p><p class="s-body" data-block-id="${ID_B}">two</p>`, 3, null],
    ['before a list', `<p class="s-body" data-block-id="${ID_A}">one</p><ul><li>two</li></ul>`, 3, null],
  ];
  for (const [what, html, offset, want] of cases) {
    await setFlow(driver, html, 'p', offset);
    await keys(driver, Key.DELETE);
    const now = await flowHtml(driver);
    if (want) assert.equal(now, want, 'Delete ' + what);
    else assert.ok(!now.includes('data-merged-ids'), 'Delete ' + what + ' records no join: ' + now);
  }
  await chord(driver, CTRL, 'z');
  await settle(100);
});

test('Tab and Shift+Tab nest and lift a list item and keep the focus in the document', { skip }, async (t) => {
  const driver = await editor(t);
  await setFlow(driver, '<ul><li>one</li><li>two</li></ul>', 'li:nth-child(2)', 1);
  await keys(driver, Key.TAB);
  assert.equal(await flowHtml(driver), '<ul><li>one<ul><li>two</li></ul></li></ul>');
  await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
  assert.equal(await flowHtml(driver), '<ul><li>one</li><li>two</li></ul>');
  assert.equal(await driver.executeScript(() => document.activeElement.id), 'flow');
  await keys(driver, 'w');
  assert.equal(await driver.executeScript(() => document.querySelector('#flow li:nth-child(2)').textContent), 'twwo');
});

// Enter on the empty item at a list's end ends the list, as in any word processor;
// the engine lifts the item out as a bare \`div\`, a block of no style that the
// editor's Enter never splits, so the paragraphs typed after it are bare too.
test('Enter twice at the end of a list goes on in a body paragraph', { skip }, async (t) => {
  const driver = await editor(t);
  for (const list of ['ul', 'ol']) {
    await setFlow(driver, `<${list}><li>one</li></${list}>`, 'li', 3);
    await keys(driver, Key.ENTER, Key.ENTER, 'After.', Key.ENTER, 'Next.');
    await settle(300);
    assert.equal((await flowHtml(driver)).replace(/ data-block-id="\w+"/g, ''), `<${list}><li>one</li></${list}>` +
      '<p class="s-body">After.</p><p class="s-body">Next.</p>', list);
  }
});

test('the shortcut table: marks, styles, undo and redo', { skip }, async (t) => {
  const driver = await editor(t);
  await setFlow(driver, '<p class="s-body">make this bold</p>', 'p', 5);
  await driver.executeScript(() => {
    const t = document.querySelector('#flow p').firstChild;
    const r = document.createRange();
    r.setStart(t, 5);
    r.setEnd(t, 9);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await chord(driver, CTRL, 'b');
  const bold = await driver.executeScript(() => {
    const t = document.querySelector('#flow p');
    return [...t.querySelectorAll('*')].some((e) => e.textContent === 'this' && Number(getComputedStyle(e).fontWeight) >= 600);
  });
  assert.equal(bold, true);
  await chord(driver, CTRL, '2');
  assert.equal(await driver.executeScript(() => document.querySelector('#flow').firstElementChild.outerHTML.slice(0, 19)), '<h2 class="s-h2">ma');
  await chord(driver, CTRL, '0');
  assert.equal(await driver.executeScript(() => document.querySelector('#flow').firstElementChild.className), 's-body');
  await chord(driver, CTRL, 'z');
  await chord(driver, CTRL, 'z');
  await chord(driver, CTRL, 'z');
  assert.equal(await flowHtml(driver), '<p class="s-body">make this bold</p>');
  await driver.actions().keyDown(CTRL).keyDown(Key.SHIFT).sendKeys('z').keyUp(Key.SHIFT).keyUp(CTRL).perform();
  assert.notEqual(await flowHtml(driver), '<p class="s-body">make this bold</p>', 'Ctrl+Shift+Z redoes');
});

test('Page Down moves the caret one screen, not to the end', { skip }, async (t) => {
  const driver = await editor(t);
  const many = Array.from({ length: 300 }, (_, i) => `<p class="s-body">Paragraph ${i} of a long document.</p>`).join('');
  await setFlow(driver, many, 'p', 0);
  await driver.switchTo().defaultContent();
  await driver.executeScript(() => window.RuvivUdod.repaginate());
  await settle(300);
  const before = await driver.executeScript(() => document.getElementById('doc-scroll').scrollTop);
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await keys(driver, Key.PAGE_DOWN);
  const where = await driver.executeScript(() => {
    const n = getSelection().anchorNode;
    const p = n.nodeType === 3 ? n.parentElement : n;
    return [...document.querySelectorAll('#flow p')].indexOf(p.closest('p'));
  });
  assert.ok(where > 3 && where < 290, 'caret went to paragraph ' + where);
  await driver.switchTo().defaultContent();
  const after = await driver.executeScript(() => document.getElementById('doc-scroll').scrollTop);
  assert.ok(after > before, 'the view scrolled');
});

test('a Word clipboard fragment is pasted as the editor\'s own paragraphs', { skip }, async (t) => {
  const driver = await editor(t);
  await setFlow(driver, '<p class="s-body">Start</p>', 'p', 5);
  const word = '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word">' +
    '<head><style>p.MsoNormal{margin:0}</style></head><body lang=EN-GB><!--StartFragment-->' +
    '<p class=MsoNormal style="mso-margin-top-alt:auto"><b><span style="font-family:Calibri;mso-bidi-font-family:Arial">First para</span></b><o:p></o:p></p>' +
    '<p class=MsoNormal onclick="alert(1)"><span style="color:red">Second para</span><o:p></o:p></p><!--EndFragment--></body></html>';
  await driver.executeScript((html) => {
    const dt = new DataTransfer();
    dt.setData('text/html', html);
    dt.setData('text/plain', 'First para\r\n\r\nSecond para');
    document.getElementById('flow').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, word);
  await settle(300);
  const html = await flowHtml(driver);
  assert.ok(!/mso|MsoNormal|o:p|onclick/.test(html), html);
  assert.match(html, /<span style="font-family:Calibri">First para<\/span>/, 'the font is kept as the editor\'s own mark');
  const texts = await driver.executeScript(() => [...document.querySelectorAll('#flow > *')].map((e) => e.className + ':' + e.textContent));
  assert.ok(texts.some((x) => x.endsWith('First para')), JSON.stringify(texts));
  assert.ok(texts.some((x) => x.endsWith('Second para')), JSON.stringify(texts));
  await chord(driver, CTRL, 'z');
  assert.equal(await flowHtml(driver), '<p class="s-body">Start</p>');
});

test('a click below the text gives the caret a place, making room after a chart', { skip }, async (t) => {
  const driver = await editor(t);
  await setFlow(driver, '<p class="s-body">Text</p><div class="s-chart" contenteditable="false" style="height:80px;background:#eee">chart</div>', null);
  const chart = await driver.findElement(By.css('#flow .s-chart'));
  await driver.actions().move({ origin: chart, x: 0, y: 200 }).click().perform();
  await settle(200);
  assert.equal(await flowHtml(driver), '<p class="s-body">Text</p><div class="s-chart" contenteditable="false" style="height:80px;background:#eee">chart</div><p class="s-body"><br></p>');
  await keys(driver, 'after');
  assert.equal(await driver.executeScript(() => document.querySelector('#flow').lastElementChild.textContent), 'after');
  // a single press on the chart picks it whole
  await driver.actions().move({ origin: chart }).click().perform();
  const picked = await driver.executeScript(() => {
    const r = getSelection().getRangeAt(0);
    return r.startContainer.childNodes[r.startOffset] === document.querySelector('#flow .s-chart');
  });
  assert.equal(picked, true);
});

const SHOTS = path.join(ROOT, 'build', 'screens');
const BREAK = '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
const CHART = (h) => `<div class="s-chart" contenteditable="false" style="height:${h}px;background:#eee">chart</div>`;

// Makes `html` a new document laid out into pages and switches into its frame.
async function pagedDocument(driver, html) {
  await driver.switchTo().defaultContent();
  await newDocument(driver, html);
  await until(driver, () => window.RuvivUdod.pages() > 0 && !window.RuvivUdod.layoutPendingForCheck());
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
}

// The author's blocks as short texts: "|" a page break, "#" a chart, else the text.
const blocks = (driver) => driver.executeScript(() => Array.from(document.getElementById('flow').children)
  .filter((e) => !e.hasAttribute('data-orvelpage-generated'))
  .map((e) => (e.matches('.s-pagebreak') ? '|' : e.matches('.s-chart') ? '#' : e.textContent)));

// The page (from 1) on which the caret is drawn.
const caretPage = (driver) => driver.executeScript(() => {
  const s = getSelection();
  const r = document.createRange();
  r.setStart(s.anchorNode, s.anchorOffset);
  const box = r.getClientRects()[0] || (s.anchorNode.nodeType === 1 ? s.anchorNode : s.anchorNode.parentElement).getBoundingClientRect();
  const pages = Array.from(document.querySelectorAll('.ruvivudod-page'), (p) => p.getBoundingClientRect().top);
  return pages.filter((top) => top <= box.top).length;
});

// A point of the frame `below` px under the `n`th block that `selector` finds, 40 px
// right of its left edge; with `at` "margin", in the page's right margin at that
// height; with "gap", in the gap under the block's page.
const pointBelow = (driver, [selector, n], below, at) => driver.executeScript((selector, n, below, at) => {
  const b = document.querySelectorAll(selector)[n].getBoundingClientRect();
  const pages = Array.from(document.querySelectorAll('.ruvivudod-page'), (p) => p.getBoundingClientRect());
  const page = pages.findIndex((p) => p.top <= b.top && b.top < p.bottom);
  if (at === 'gap') return { x: b.left + 40, y: (pages[page].bottom + pages[page + 1].top) / 2 };
  if (at === 'margin') return { x: pages[page].right - 30, y: b.bottom + below };
  return { x: b.left + 40, y: b.bottom + below };
}, selector, n, below, at || null);

async function clickBelow(driver, selector, below, at) {
  const p = await pointBelow(driver, selector, below, at);
  await driver.switchTo().defaultContent();
  await clickInFrame(driver, p.x, p.y);
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await settle(200);
}

test('a click below the last line of any page puts the caret at the end of that line, or in an empty paragraph there', { skip }, async (t) => {
  const driver = await editor(t);
  // Three short paragraphs, Ctrl+Enter, a line on page 2: page 1 ends with the break.
  await pagedDocument(driver, '<p class="s-body">First line.</p><p class="s-body">Second line.</p><p class="s-body">Third line.</p>');
  await driver.executeScript(() => {
    const r = document.createRange();
    r.selectNodeContents(document.querySelectorAll('#flow p')[2]);
    r.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await chord(driver, CTRL, Key.ENTER);
  await keys(driver, 'Page two.');
  await until(driver, () => window.parent.RuvivUdod.pages() === 2 && !window.parent.RuvivUdod.layoutPendingForCheck());
  // In the page's blank part (the flow itself), in its right margin (the page
  // box), and in the gap under the page: each lands at the end of "Third line.".
  let typed = '';
  for (const [at, letter] of [[null, 'W'], ['margin', 'X'], ['gap', 'Y']]) {
    await clickBelow(driver, ['#flow p', 2], 200, at);
    await keys(driver, letter);
    typed += letter;
    const where = `after a click ${at ? 'in the ' + at : 'below the text'}`;
    assert.deepEqual(await blocks(driver), ['First line.', 'Second line.', 'Third line.' + typed, '|', 'Page two.'], where);
    assert.equal(await caretPage(driver), 1, where);
  }
  await driver.switchTo().defaultContent();
  await screenshot(driver, path.join(SHOTS, 'click-below-page-break.png'));
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));

  // A page that ends where a chart too tall for its room moved on, a page
  // whose last block cannot be typed in, and a page that holds only a break.
  const cases = [
    { html: '<p class="s-body">Alpha.</p><p class="s-body">Beta.</p>' + CHART(880) + '<p class="s-body">Omega.</p>',
      below: ['#flow p', 1], want: ['Alpha.', 'Beta.W', '#', 'Omega.'], page: 1 },
    { html: '<p class="s-body">Alpha.</p>' + CHART(120) + BREAK + '<p class="s-body">Omega.</p>', below: ['#flow .s-chart', 0],
      want: ['Alpha.', '#', 'W', '|', 'Omega.'], page: 1 },
    { html: '<p class="s-body">Alpha.</p>' + BREAK + BREAK + '<p class="s-body">Omega.</p>', below: ['#flow .s-pagebreak', 1],
      want: ['Alpha.', '|', 'W', '|', 'Omega.'], page: 2 },
  ];
  for (const c of cases) {
    await pagedDocument(driver, c.html);
    await clickBelow(driver, c.below, 150);
    await keys(driver, 'W');
    if (c.page) assert.equal(await caretPage(driver), c.page, c.html);
    await settle(800);
    assert.deepEqual(await blocks(driver), c.want, c.html);
  }
});

// A picture's paragraph is no line to type on: what is written there goes with the
// picture (a Word file makes it the picture's caption). A click below a picture
// that ends a page, or the text, gives the caret an empty paragraph after it, as
// after a chart.
const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const FIGURE = `<p class="s-figure"><img src="${PIXEL}" width="240" height="120" alt=""></p>`;
test('a click below a picture that ends a page gives the caret a paragraph after the picture', { skip }, async (t) => {
  const driver = await editor(t);
  for (const [html, want] of [
    ['<p class="s-body">Alpha.</p>' + FIGURE, ['Alpha.', '', 'W']],
    ['<p class="s-body">Alpha.</p>' + FIGURE + BREAK + '<p class="s-body">Omega.</p>', ['Alpha.', '', 'W', '|', 'Omega.']],
  ]) {
    await pagedDocument(driver, html);
    await clickBelow(driver, ['#flow .s-figure', 0], 150);
    await keys(driver, 'W');
    await settle(800);
    assert.deepEqual(await blocks(driver), want, html);
    assert.equal(await driver.executeScript(() => document.querySelector('#flow .s-figure').textContent), '', 'the picture\'s paragraph holds no text');
  }
});

// A paragraph that ends with a note marker, at the end of the document: the notes
// stored after the text follow it.
const NOTED = '<p class="s-body">Title line.</p><p class="s-body">A claim.<sup class="footnote-ref" data-note-id="n1" ' +
  'data-note-kind="foot" contenteditable="false">1</sup></p>';
const FOOTNOTES = '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">The source.</li></ol>';
const ENDNOTES = '<ol class="s-footnotes"><li data-note-id="n1">The source.</li></ol>';

test('a page break at the end of a paragraph with a note marker before the notes takes the typing on the new page', { skip }, async (t) => {
  const driver = await editor(t);
  const roads = [
    ['Ctrl+Enter', FOOTNOTES, () => chord(driver, CTRL, Key.ENTER)],
    ['Insert, Break, Page break', FOOTNOTES, async () => {
      await driver.switchTo().defaultContent();
      await driver.findElement(By.css('.ribbon-tab[data-tab="insert"]')).click();
      await driver.findElement(By.css('#insert-break > summary')).click();
      await driver.findElement(By.id('btn-page-break')).click();
      await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    }],
    ['Ctrl+Enter before endnotes', ENDNOTES, () => chord(driver, CTRL, Key.ENTER)],
  ];
  for (const [road, notes, breakPage] of roads) {
    await pagedDocument(driver, NOTED + notes);
    await driver.executeScript(() => {
      const r = document.createRange();
      r.selectNodeContents(document.querySelectorAll('#flow p')[1]);
      r.collapse(false);
      document.getElementById('flow').focus();
      getSelection().removeAllRanges();
      getSelection().addRange(r);
    });
    await breakPage();
    await keys(driver, 'Typed words');
    await settle(800);
    assert.deepEqual(await blocks(driver), ['Title line.', 'A claim.1', '|', 'Typed words', 'The source.'], road);
    assert.equal(await caretPage(driver), 2, road);
    await driver.switchTo().defaultContent();
    const view = await driver.executeScript(() => {
      const frame = document.getElementById('doc-frame').getBoundingClientRect();
      const scroller = document.getElementById('doc-scroll').getBoundingClientRect();
      const page2 = document.getElementById('doc-frame').contentDocument.querySelectorAll('.ruvivudod-page')[1].getBoundingClientRect();
      return { page2Top: frame.top + page2.top, viewBottom: scroller.bottom };
    });
    assert.ok(view.page2Top < view.viewBottom, `${road}: the view shows page 2 (${JSON.stringify(view)})`);
    if (road === 'Insert, Break, Page break') await screenshot(driver, path.join(SHOTS, 'page-break-before-notes.png'));
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  }
});

test('a click on a picture picks it', { skip }, async (t) => {
  const driver = await editor(t);
  const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
  await setFlow(driver, `<p class="s-body">before</p><p class="s-figure"><img alt="dot" width="60" height="60" src="${png}"></p>`, null);
  await driver.findElement(By.css('#flow img')).click();
  const picked = await driver.executeScript(() => {
    const r = getSelection().getRangeAt(0);
    const f = r.cloneContents();
    return f.childNodes.length === 1 && f.firstChild.nodeName === 'IMG';
  });
  assert.equal(picked, true);
});

test('a locked form refuses typing outside its fields and shows its bar', { skip }, async (t) => {
  const driver = await editor(t);
  await setFlow(driver, '<p class="s-body">Name: <span data-orvelpage-sdt-pr="&lt;w:text/&gt;">here</span></p>', 'p', 2);
  await driver.switchTo().defaultContent();
  await driver.executeScript(() => window.RuvivUdod.lockForCheck({ edit: 'forms', enforced: true, kept: [] }));
  assert.equal(await driver.executeScript(() => document.getElementById('form-lock').hidden), false);
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.executeScript(() => document.getElementById('flow').focus());
  await keys(driver, 'zz', Key.ENTER);
  assert.equal(await driver.executeScript(() => document.getElementById('flow').textContent), 'Name: here');
  await keys(driver, Key.TAB);
  await keys(driver, 'Ann');
  assert.equal(await driver.executeScript(() => document.getElementById('flow').textContent), 'Name: Ann');
});

test('a table\'s columns keep their widths, equal across the text, while its cells are typed in', { skip }, async (t) => {
  const driver = await editor(t);
  const cells = (n) => Array.from({ length: n }, () => '<td><br></td>').join('');
  await setFlow(driver, `<p class="s-body">Before</p><table><tbody><tr>${cells(3)}</tr><tr>${cells(3)}</tr></tbody></table>`, 'td', 0);
  const widths = () => driver.executeScript(() => Array.from(document.querySelectorAll('#flow tr:first-child td'),
    (td) => Math.round(td.getBoundingClientRect().width * 10) / 10));
  const before = await widths();
  assert.ok(Math.max(...before) - Math.min(...before) <= 1, 'equal columns: ' + before);
  await keys(driver, 'Date of the meeting with the committee');
  await keys(driver, Key.TAB, '7');
  await settle(300);
  assert.deepEqual(await widths(), before);
  assert.match(await driver.executeScript(() => document.querySelector('#flow td').textContent), /^Date of the meeting/);
});

test('the running header and footer are in the undo history with the text', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const seen = () => driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const head = d.querySelector('#ruvivudod-pages .pg-head');
    return { box: document.getElementById('header-text').value, page: head ? head.textContent.trim() : '',
      body: d.getElementById('flow').textContent, undo: !document.getElementById('btn-undo').disabled };
  });
  const inDocument = async (fn) => {
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    try {
      await fn();
    } finally {
      await driver.switchTo().defaultContent();
    }
  };
  const body = (await seen()).body;
  await driver.findElement(By.css('.ribbon-tab[data-tab="layout"]')).click();
  await driver.findElement(By.id('header-text')).click();
  await keys(driver, 'Dear reader');
  await settle(800);
  assert.deepEqual(await seen(), { box: 'Dear reader', page: 'Dear reader', body, undo: true });

  // Back in the text, Ctrl+Z takes the header back and Ctrl+Y puts it again.
  await inDocument(async () => {
    await driver.findElement(By.css('#flow p')).click();
    await chord(driver, CTRL, 'z');
  });
  await settle(300);
  assert.deepEqual(await seen(), { box: '', page: '', body, undo: false });
  await inDocument(() => chord(driver, CTRL, 'y'));
  await settle(300);
  assert.deepEqual(await seen(), { box: 'Dear reader', page: 'Dear reader', body, undo: true });

  // Typed words and the header's edit are steps of their own, undone in turn.
  await inDocument(() => keys(driver, Key.END, ' text'));
  await settle(800);
  await inDocument(() => chord(driver, CTRL, 'z'));
  await settle(300);
  assert.deepEqual(await seen(), { box: 'Dear reader', page: 'Dear reader', body, undo: true });
  await inDocument(() => chord(driver, CTRL, 'z'));
  await settle(300);
  assert.deepEqual(await seen(), { box: '', page: '', body, undo: false });

  // A footer set in the markup dialog is one step too.
  await driver.executeScript(() => {
    document.getElementById('btn-edit-footer').click(); // in the group's More menu at this width
    document.getElementById('furniture-body').value = '<div class="furniture"><p>Written footer</p></div>';
  });
  await driver.findElement(By.id('furniture-ok')).click();
  const foot = () => driver.executeScript(() => {
    const f = document.getElementById('doc-frame').contentDocument.querySelector('#ruvivudod-pages .pg-foot');
    return f ? f.textContent.trim() : '';
  });
  await until(driver, () => /Written footer/.test(document.getElementById('doc-frame').contentDocument.querySelector('#ruvivudod-pages').textContent), 5000);
  await inDocument(async () => {
    await driver.findElement(By.css('#flow p')).click();
    await chord(driver, CTRL, 'z');
  });
  await settle(300);
  assert.doesNotMatch(await foot(), /Written footer/);
});

test('the block after a page\'s first paragraph joined to the page before begins that page at once, and so after undo', { skip }, async (t) => {
  const driver = await editor(t);
  const lines = Array.from({ length: 90 }, (_, i) => `<p class="s-body">Line ${i + 1}.</p>`).join('');
  await pagedDocument(driver, lines);
  // In one task, so that no layout runs between the key and what is read: the
  // block after page 2's first paragraph made a heading (a top margin of its
  // own), the caret at the start of that paragraph, Backspace, then undo.
  const r = await driver.executeScript(() => {
    const flow = document.getElementById('flow');
    const spacer = flow.querySelector(':scope > .page-gap[data-page-start]');
    const head = spacer.nextElementSibling;
    const heading = document.createElement('h2');
    heading.className = 's-h2';
    heading.textContent = 'Heading';
    head.nextElementSibling.replaceWith(heading);
    const top = (el) => getComputedStyle(el).marginTop;
    // Whether the marked blocks are those right after a page-starting spacer.
    const heads = () => Array.from(flow.children).every((c) => c.hasAttribute('data-orvelpage-head') ===
      Boolean(c.previousElementSibling && c.previousElementSibling.matches('.page-gap[data-page-start]')));
    const texts = () => Array.from(flow.children).filter((c) => !c.hasAttribute('data-orvelpage-generated')).map((c) => c.textContent);
    const out = { headText: head.textContent, midPage: top(heading), headsBefore: heads(), textsBefore: texts() };
    const r = document.createRange();
    r.setStart(head.firstChild, 0);
    r.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    flow.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true, cancelable: true }));
    out.joined = !head.isConnected && heading.previousElementSibling === spacer;
    out.pageTop = top(heading);
    out.headsJoined = heads();
    window.parent.EditorContext.history.undo();
    const first = flow.querySelector(':scope > .page-gap[data-page-start]').nextElementSibling;
    out.textsBack = texts();
    out.headsBack = heads();
    out.firstTop = top(first);
    return out;
  });
  assert.ok(r.headsBefore, 'each page\'s first block is marked, and no other');
  assert.notEqual(r.midPage, '0px', 'a heading in the middle of a page has its space before');
  assert.ok(r.joined, 'Backspace joined the first paragraph of page 2 to page 1');
  assert.equal(r.pageTop, '0px', 'the heading now beginning page 2 has no space before, before any layout');
  assert.ok(r.headsJoined);
  assert.deepEqual(r.textsBack, r.textsBefore, 'undo gives the paragraphs back');
  assert.ok(r.headsBack, 'after undo, each page\'s first block is marked, and no other');
  assert.equal(r.firstTop, '0px');
});

test('a join after a layout undoes exactly, with a change no step recorded and the caret where it was', { skip }, async (t) => {
  const driver = await editor(t);
  const words = 'the pages of a document are laid out as the person types and every line finds its place'.split(' ');
  const para = (i) => Array.from({ length: 70 }, (_, k) => words[(i * 5 + k) % words.length]).join(' ') + '.';
  await pagedDocument(driver, Array.from({ length: 24 }, (_, i) => `<p class="s-body">${para(i)}</p>`).join(''));
  // The author's blocks as texts, a block cut across pages joined again.
  const texts = () => driver.executeScript(() => {
    const out = [];
    for (const c of document.getElementById('flow').children) {
      if (c.hasAttribute('data-orvelpage-generated')) continue;
      if (c.hasAttribute('data-orvelpage-cont') && out.length) out[out.length - 1] += c.textContent;
      else out.push(c.textContent);
    }
    return out;
  });
  const caret = () => driver.executeScript(() => window.parent.Paginate.saveCaret(document.getElementById('flow')).start);
  const laid = () => until(driver, () => !window.parent.RuvivUdod.layoutPendingForCheck());
  // Laid out, and the history's work after the step done (its settled state
  // taken, the flow read again for the next step).
  const quiet = () => until(driver, () => !window.parent.RuvivUdod.layoutPendingForCheck() &&
    window.parent.RuvivUdod.historyQuietForCheck());
  // The caret in the middle of a block cut across a page's end, or else of the
  // last block of the first page.
  await driver.executeScript(() => {
    const gap = document.querySelector('#flow > .page-gap[data-page-start]');
    const cut = document.querySelector('#flow > [data-orvelpage-cut]') || gap.previousElementSibling;
    const r = document.createRange();
    r.setStart(cut.firstChild, Math.floor(cut.firstChild.length / 2));
    r.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await keys(driver, Key.ENTER);
  await quiet();
  // The second block changed by a script, which no step records: the join
  // after it takes the document as it is now.
  await driver.executeScript(() => {
    const second = document.querySelectorAll('#flow > p')[1];
    second.firstChild.data = 'Changed where no step saw it.';
  });
  await laid();
  const split = await texts();
  const before = await caret();
  await keys(driver, Key.BACK_SPACE);
  await laid();
  assert.equal((await texts()).length, split.length - 1, 'Backspace joined the two halves');
  await chord(driver, CTRL, 'z');
  await laid();
  assert.deepEqual(await texts(), split, 'undo gives back the document as it was before the join');
  assert.equal(await caret(), before, 'the caret is back where it was');
  // Once more, the undo's own state read after its layout: the join and its
  // undo give the same document again.
  await quiet();
  await keys(driver, Key.BACK_SPACE);
  await laid();
  await chord(driver, CTRL, 'z');
  await laid();
  assert.deepEqual(await texts(), split);
  assert.equal(await caret(), before);
});

test('in a long document Enter, the joins and their undos leave the later pages where they stand until the layout, which then lays out as a whole one', { skip }, async (t) => {
  const driver = await editor(t);
  const words = 'the pages of a document are laid out as the person types and every line finds its place'.split(' ');
  const para = (i) => Array.from({ length: 12 + (i * 7) % 30 }, (_, k) => words[(i * 5 + k) % words.length]).join(' ') + '.';
  await pagedDocument(driver, Array.from({ length: 240 }, (_, i) => `<p class="s-body">${para(i)}</p>`).join(''));
  const texts = () => driver.executeScript(() => Array.from(document.getElementById('flow').children)
    .filter((c) => !c.hasAttribute('data-orvelpage-generated')).map((c) => c.textContent));
  const caret = () => driver.executeScript(() => window.parent.Paginate.saveCaret(document.getElementById('flow')).start);
  const laid = () => until(driver, () => !window.parent.RuvivUdod.layoutPendingForCheck());
  // One key in one task, so that no layout runs between it and what is read:
  // the caret put at `where` ('middle', 'start' or 'end') of the fourth block
  // of page 3, the key sent; where a block on page 6 and the block after the
  // edit stood before and after.
  const press = (key, where) => driver.executeScript((key, where) => {
    const flow = document.getElementById('flow');
    const starts = flow.querySelectorAll(':scope > .page-gap[data-page-start]');
    let block = starts[1].nextElementSibling;
    for (let i = 0; i < 3; i++) block = block.nextElementSibling;
    const far = starts[4].nextElementSibling.nextElementSibling;
    const text = block.firstChild;
    const r = document.createRange();
    r.setStart(text, where === 'start' ? 0 : where === 'end' ? text.length : Math.floor(text.length / 2));
    r.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    const near = block.nextElementSibling.nextElementSibling;
    const tops = () => [far.getBoundingClientRect().top, near.getBoundingClientRect().top];
    const before = tops();
    const caretBefore = window.parent.Paginate.saveCaret(flow).start;
    const target = document.activeElement && flow.contains(document.activeElement) ? document.activeElement : flow;
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    const after = tops();
    return { far: after[0] - before[0], near: after[1] - before[1], caretBefore };
  }, key, where);
  // The markup a whole layout gives, against the one the layouts after the key gave.
  const wholeAgain = () => driver.executeScript(() => {
    const flow = document.getElementById('flow');
    const laidOut = flow.innerHTML;
    window.parent.RuvivUdod.repaginate();
    return { same: flow.innerHTML === laidOut };
  });
  const original = await texts();
  let typedAt = null;
  const steps = [['Enter', 'middle', 1], ['Backspace', 'start', -1], ['Delete', 'end', -1]];
  for (const [key, where, sign] of steps) {
    const moved = await press(key, where);
    if (typedAt === null) typedAt = moved.caretBefore;
    assert.equal(moved.far, 0, `${key}: page 6 stands where it stood before the layout`);
    assert.ok(sign * moved.near > 1, `${key}: the block after the edit on its own page moved (${moved.near} px)`);
    await laid();
    assert.ok((await wholeAgain()).same, `${key}: the layout after it is the one a whole layout gives`);
  }
  const edited = await texts();
  assert.equal(edited.length, original.length - 1, 'one paragraph made, two joins');
  // Each undo in one task too, the same block of page 6 read before and after it.
  const undo = () => driver.executeScript(() => {
    const flow = document.getElementById('flow');
    const far = flow.querySelectorAll(':scope > .page-gap[data-page-start]')[4].nextElementSibling.nextElementSibling;
    const top = far.getBoundingClientRect().top;
    window.parent.EditorContext.history.undo();
    return far.getBoundingClientRect().top - top;
  });
  for (let i = 0; i < steps.length; i++) {
    assert.equal(await undo(), 0, `undo ${i + 1}: page 6 stands where it stood before the layout`);
    await laid();
    assert.ok((await wholeAgain()).same, `undo ${i + 1}: the layout after it is the one a whole layout gives`);
  }
  assert.deepEqual(await texts(), original, 'three undos give the document back');
  assert.equal(await caret(), typedAt, 'the caret is back where Enter was typed');
});

test('an undo snapshot holds none of the marks a layout sets before it measures, and all the rest', { skip }, async (t) => {
  const driver = await editor(t);
  // What a pass sets on a document with boxes, a line grid and lists: joined
  // boxes and their gap, each line's grid height (on blocks, items and cell
  // paragraphs) and each marker's room.
  const html = await driver.executeScript(() => {
    const flow = document.getElementById('flow');
    flow.innerHTML =
      '<p class="s-body" data-orvelpage-box="b" data-orvelpage-box-join="down" data-orvelpage-grid-lines="41.6" style="margin:0">One</p>' +
      '<p class="s-body" data-orvelpage-box="b" data-orvelpage-box-join="up" data-orvelpage-box-gap="16">Two</p>' +
      '<ol><li style="--marker-room:24px;color:red" data-orvelpage-grid-lines="20.8">Item</li><li style="--marker-room: 30px">Next</li></ol>' +
      '<table><tbody><tr><td><p data-orvelpage-grid-lines="20.8" data-orvelpage-kept="snapToGrid=0">Cell</p></td></tr></tbody></table>';
    return window.parent.EditorUndo.historySnapshot().html;
  });
  assert.doesNotMatch(html, /box-join|box-gap|grid-lines|marker-room/);
  assert.equal(html,
    '<p class="s-body" data-orvelpage-box="b" style="margin:0">One</p><p class="s-body" data-orvelpage-box="b">Two</p>' +
    '<ol><li style="color: red;">Item</li><li>Next</li></ol>' +
    '<table><tbody><tr><td><p data-orvelpage-kept="snapToGrid=0">Cell</p></td></tr></tbody></table>');
});
