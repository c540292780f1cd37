'use strict';
// The Insert tab in the program itself (WebKitGTK through WebDriver): every
// control once, each one undo step that one Undo takes back; Ctrl+Enter at
// the start, middle and end of a paragraph; the symbol menu's recent row; the
// Date box twice; the columns, section, link, anchor, chart and equation
// dialogs; a fresh footnote closed three ways; a gallery of three files chosen
// in the native chooser. Screenshots land in tests/artifacts/ to look at.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFile, spawnSync } = require('node:child_process');
const { Key } = require('selenium-webdriver');
const { launch, until, booted, newDocument, screenshot, BINARY, ROOT } = require('../lib/engine');

const SHOTS = path.join(ROOT, 'tests', 'artifacts');
const xdotool = spawnSync('sh', ['-c', 'command -v xdotool']).status === 0;
const skip = !fs.existsSync(BINARY) && 'the program is not built';
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// A 24 by 24 PNG of one colour.
function solidPng([r, g, b]) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(24, 0);
  ihdr.writeUInt32BE(24, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array(24).fill([r, g, b]).flat())]);
  const raw = Buffer.concat(Array(24).fill(row));
  return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

const BODY = '<p class="s-body">Alpha beta gamma</p><p class="s-body">Methods and data</p><p class="s-body" id="methods-and-data">Delta</p>';

async function fresh(driver, body) {
  await newDocument(driver, body || BODY);
  await until(driver, () => window.RuvivUdod.undoDepthForCheck() === 0 && !!document.getElementById('doc-frame').contentDocument.getElementById('flow'));
  await pause(200);
}

// The flow as the author wrote it: what layout put in left out.
function authored(driver) {
  return driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow').cloneNode(true);
    flow.querySelectorAll('[data-orvelpage-generated]').forEach((n) => n.remove());
    flow.querySelectorAll('[data-orvelpage-head]').forEach((n) => n.removeAttribute('data-orvelpage-head'));
    return flow.innerHTML;
  });
}

// Puts the caret (or a selection of `length` characters) `offset` characters
// into the first occurrence of `word`.
function caretIn(driver, word, offset, length) {
  return driver.executeScript((word, offset, length) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const w = d.createTreeWalker(flow, NodeFilter.SHOW_TEXT);
    for (let n = w.nextNode(); n; n = w.nextNode()) {
      const at = n.data.indexOf(word);
      if (at < 0) continue;
      d.defaultView.focus();
      flow.focus();
      const r = d.createRange();
      r.setStart(n, at + offset);
      r.setEnd(n, at + offset + (length || 0));
      d.getSelection().removeAllRanges();
      d.getSelection().addRange(r);
      return true;
    }
    return false;
  }, word, offset, length || 0);
}

function click(driver, id) {
  return driver.executeScript((id) => {
    const b = document.getElementById(id);
    if (id === 'btn-undo') b.disabled = false;
    b.click();
    return true;
  }, id);
}

function fill(driver, values) {
  return driver.executeScript((values) => {
    for (const [id, v] of Object.entries(values)) {
      const n = document.getElementById(id);
      if (typeof v === 'boolean') n.checked = v;
      else n.value = v;
      n.dispatchEvent(new Event(n.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));
    }
  }, values);
}

const depth = (driver) => driver.executeScript(() => window.RuvivUdod.undoDepthForCheck());
const count = (driver, sel) => driver.executeScript((sel) => document.getElementById('doc-frame').contentDocument.getElementById('flow').querySelectorAll(sel).length, sel);
const shown = (driver, id) => driver.executeScript((id) => !document.getElementById(id).classList.contains('hidden'), id);

// One control's insertion: one more undo step, the thing in the flow, and one
// Undo giving the flow back as it was.
async function oneStep(driver, name, act, selector) {
  await caretIn(driver, 'beta', 2);
  const before = await authored(driver);
  const steps = await depth(driver);
  const had = await count(driver, selector);
  await act();
  await until(driver, (sel, had) => document.getElementById('doc-frame').contentDocument.getElementById('flow')
    .querySelectorAll(sel).length > had, 10000, selector, had).catch(() => {});
  assert.ok(await count(driver, selector) > had, name + ': ' + selector + ' inserted');
  assert.equal(await depth(driver), steps + 1, name + ': one undo step');
  await click(driver, 'btn-undo');
  await pause(150);
  assert.equal(await authored(driver), before, name + ': one Undo takes it back');
}

test('the Insert tab in the program', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await driver.manage().window().setRect({ width: 1360, height: 860 });
  await booted(driver);
  await driver.executeScript(() => document.querySelector('.ribbon-tab[data-tab="insert"]').click());
  await fresh(driver);

  await t.test('every control inserts as one undo step, which one Undo takes back', async () => {
    const direct = [
      ['btn-columns-two', '.s-columns[data-columns="2"]'], ['btn-columns-three', '.s-columns[data-columns="3"]'],
      ['btn-columns-left', '.s-columns[data-sidebar="left"]'], ['btn-columns-right', '.s-columns[data-sidebar="right"]'],
      ['btn-insert-rule', 'hr'], ['btn-line-break', 'p > br'], ['btn-section-break', '.s-sectionbreak[data-section]'],
      ['btn-page-break', '.s-pagebreak:not(.s-sectionbreak)'], ['btn-insert-card', '.s-card'], ['btn-insert-textbox', '.s-textbox'],
      ['btn-insert-badge', '.doc-badge'], ['btn-insert-accordion', 'details.s-accordion'], ['btn-insert-code', 'pre.s-code'],
      ['btn-symbol-0', 'p'],
    ];
    for (const [id, selector] of direct) {
      if (id === 'btn-symbol-0') {
        await caretIn(driver, 'beta', 2);
        const steps = await depth(driver);
        await click(driver, id);
        assert.equal(await depth(driver), steps + 1, 'symbol: one step');
        assert.match(await authored(driver), /be€ta/);
        await click(driver, 'btn-undo');
        await pause(150);
        assert.doesNotMatch(await authored(driver), /€/);
        continue;
      }
      await oneStep(driver, id, () => click(driver, id), selector);
    }
    const dialogs = [
      ['table', async () => { await click(driver, 'btn-insert-table'); await fill(driver, { 'table-rows': '2', 'table-cols': '2' }); await click(driver, 'table-ok'); }, 'table'],
      ['custom columns', async () => { await click(driver, 'btn-columns-custom'); await fill(driver, { 'columns-count': '4', 'columns-gap': '8' }); await click(driver, 'columns-ok'); }, '.s-columns[data-columns="4"][style*="8mm"]'],
      ['chart', async () => { await click(driver, 'btn-chart-bar'); await click(driver, 'chart-ok'); }, '.s-chart[data-png]'],
      ['more charts', async () => { await click(driver, 'btn-chart-more'); await click(driver, 'chart-ok'); }, '.s-chart[data-chart*="stacked-column"]'],
      ['equation', async () => { await click(driver, 'btn-insert-equation'); await fill(driver, { 'equation-tex': 'x^{2}' }); await click(driver, 'equation-ok'); }, '.s-equation math'],
      ['button', async () => { await click(driver, 'btn-insert-button'); await fill(driver, { 'link-href': 'https://example.org', 'link-text': '' }); await click(driver, 'link-ok'); }, 'a.doc-button'],
      ['link', async () => { await click(driver, 'btn-insert-link'); await fill(driver, { 'link-href': 'mailto:a@example.org', 'link-text': 'write' }); await click(driver, 'link-ok'); }, 'a[href="mailto:a@example.org"]'],
      ['anchor', async () => { await click(driver, 'btn-insert-anchor'); await fill(driver, { 'anchor-name': 'Results' }); await click(driver, 'anchor-ok'); }, 'a.doc-anchor#results'],
      ['live date', () => fill(driver, { 'insert-date': 'live' }), '.doc-field[data-field="date"]'],
    ];
    for (const [name, act, selector] of dialogs) await oneStep(driver, name, act, selector);
  });

  await t.test('the Date box twice gives two dates; the Text box tab follows a new text box', async () => {
    await caretIn(driver, 'gamma', 5);
    const steps = await depth(driver);
    await fill(driver, { 'insert-date': 'fixed' });
    await fill(driver, { 'insert-date': 'fixed' });
    const year = String(new Date().getFullYear());
    const text = await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.querySelector('#flow p').textContent);
    assert.equal(text.split(year).length - 1, 2, text);
    assert.equal(await depth(driver), steps + 2);
    assert.equal(await driver.executeScript(() => document.getElementById('insert-date').value), '');
    await click(driver, 'btn-insert-textbox');
    await pause(200);
    assert.equal(await driver.executeScript(() => document.querySelector('.ribbon-tab[data-context="textbox"]').classList.contains('hidden')), false);
    await fill(driver, { 'insert-date': 'live' });
    await caretIn(driver, 'Methods', 7);
    for (const id of ['btn-insert-badge', 'btn-insert-card', 'btn-insert-accordion', 'btn-insert-code']) {
      await caretIn(driver, 'Methods', 7);
      await click(driver, id);
    }
    await caretIn(driver, 'Delta', 5);
    await click(driver, 'btn-columns-left');
    await click(driver, 'btn-insert-table');
    await fill(driver, { 'table-rows': '3', 'table-cols': '3' });
    await click(driver, 'table-ok');
    await pause(800);
    await screenshot(driver, path.join(SHOTS, 'insert-blocks.png'));
    await fresh(driver);
  });

  await t.test('Ctrl+Enter puts a page break where the caret is; Undo takes it back', async () => {
    const frame = await driver.findElement({ id: 'doc-frame' });
    const cases = [
      ['start', 0, /^<div class="s-pagebreak"[^>]*><\/div><p class="s-body">Alpha beta gamma<\/p>/],
      ['middle', 6, /^<p class="s-body">Alpha <\/p><div class="s-pagebreak"[^>]*><\/div><p class="s-body">beta gamma<\/p>/],
      ['end', 16, /^<p class="s-body">Alpha beta gamma<\/p><div class="s-pagebreak"[^>]*><\/div><p class="s-body">Methods/],
    ];
    for (const [where, offset, want] of cases) {
      const before = await authored(driver);
      await caretIn(driver, 'Alpha', offset);
      await driver.switchTo().frame(frame);
      await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
      await driver.switchTo().defaultContent();
      await pause(200);
      assert.match((await authored(driver)).replace(/ data-block-id="[^"]*"/g, '').trim(), want, where);
      await driver.switchTo().frame(frame);
      await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
      await driver.switchTo().defaultContent();
      await pause(200);
      assert.equal(await authored(driver), before, where + ': undone');
    }
  });

  await t.test('the symbol menu keeps twelve recent symbols; a stored list that is not JSON shows none', async () => {
    await caretIn(driver, 'gamma', 5);
    const symbols = await driver.executeScript(() => Array.from(document.querySelectorAll('#symbol-menu .symbol-grid:last-child .symbol-tile'), (b) => b.textContent).slice(0, 13));
    for (const sym of symbols) {
      await driver.executeScript((sym) => {
        document.getElementById('symbol-more').open = true;
        Array.from(document.querySelectorAll('#symbol-menu [id^="btn-symbol-"]:not([id^="btn-symbol-recent"])')).find((b) => b.textContent === sym).click();
      }, sym);
    }
    const recent = () => driver.executeScript(() => Array.from(document.querySelectorAll('[id^="btn-symbol-recent-"]'), (b) => b.textContent));
    assert.deepEqual(await recent(), symbols.slice(1).reverse());
    assert.equal(await driver.executeScript(() => document.getElementById('symbol-more').open), false);
    await driver.executeScript(() => { document.getElementById('symbol-more').open = true; });
    await pause(200);
    await screenshot(driver, path.join(SHOTS, 'insert-symbol-menu.png'));
    await driver.executeScript(() => { document.getElementById('symbol-more').open = false; });
    const stored = await driver.executeScript(() => JSON.parse(localStorage.getItem('ruvivudod.symbols.recent')));
    assert.deepEqual(stored, symbols.slice(1).reverse());
    await driver.executeScript(() => { localStorage.setItem('ruvivudod.symbols.recent', '{not json'); });
    await driver.navigate().refresh();
    await booted(driver);
    assert.deepEqual(await recent(), []);
    assert.equal(await driver.executeScript(() => document.querySelector('#symbol-menu .symbol-heading').textContent), 'Currency');
    await driver.executeScript(() => document.querySelector('.ribbon-tab[data-tab="insert"]').click());
    await fresh(driver);
  });

  await t.test('the columns dialog: "One" removes a column block, and on none changes nothing in one step', async () => {
    await click(driver, 'btn-columns-two');
    await caretIn(driver, 'Delta', 1);
    await click(driver, 'btn-columns-custom');
    assert.equal(await driver.executeScript(() => document.getElementById('columns-scope').textContent),
      'Puts the selected paragraphs in columns, or starts columns at the cursor.');
    await fill(driver, { 'columns-count': '1' });
    const steps = await depth(driver);
    const before = await authored(driver);
    await click(driver, 'columns-ok');
    assert.equal(await depth(driver), steps + 1);
    assert.equal(await authored(driver), before);
    await driver.executeScript(() => {
      const d = document.getElementById('doc-frame').contentDocument;
      const p = d.querySelector('#flow .s-columns p');
      d.getSelection().collapse(p, 0);
    });
    await click(driver, 'btn-columns-custom');
    assert.equal(await driver.executeScript(() => document.getElementById('columns-count').value), '2');
    await screenshot(driver, path.join(SHOTS, 'insert-columns-dialog.png'));
    await fill(driver, { 'columns-count': '1' });
    await click(driver, 'columns-ok');
    assert.equal(await count(driver, '.s-columns'), 0);
    assert.ok(await count(driver, 'p') >= 4, 'its paragraph stays');
    // The step before changed nothing, so the history holds this one in it: one
    // Undo brings the column block back.
    await click(driver, 'btn-undo');
    await pause(150);
    assert.equal(await count(driver, '.s-columns'), 1);
    await fresh(driver);
  });

  await t.test('the section dialog keeps keys it does not own; the save drops a removed break\'s settings', async () => {
    await caretIn(driver, 'Methods', 0);
    await click(driver, 'btn-section-break');
    const id = await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.querySelector('.s-sectionbreak').getAttribute('data-section'));
    await driver.executeScript((id) => {
      const m = window.RuvivUdod.manifestForCheck();
      m.sections[id].page = { size: 'A5' };
      window.RuvivUdod.setManifestForCheck({ sections: m.sections });
      document.getElementById('doc-frame').contentDocument.querySelector('.s-sectionbreak').click();
    }, id);
    assert.ok(await shown(driver, 'modal-section'));
    await fill(driver, { 'section-numbering': 'restart', 'section-restart': '5', 'section-format': 'upperRoman', 'section-hide-furniture': true });
    await click(driver, 'section-ok');
    let m = await driver.executeScript(() => window.RuvivUdod.manifestForCheck());
    assert.deepEqual(m.sections[id], { break: 'nextPage', page: { size: 'A5' }, numbering: { restart: 5, format: 'upperRoman' }, furniture: { hidden: true } });
    await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.querySelector('.s-sectionbreak').click());
    await click(driver, 'section-remove');
    assert.equal(await count(driver, '.s-sectionbreak'), 0);
    await click(driver, 'btn-undo');
    await pause(150);
    assert.equal(await count(driver, '.s-sectionbreak'), 1, 'Undo brings the break back');
    await driver.executeScript(() => window.RuvivUdod.pruneSectionsForCheck());
    m = await driver.executeScript(() => window.RuvivUdod.manifestForCheck());
    assert.ok(m.sections[id], 'its settings with it');
    await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.querySelector('.s-sectionbreak').click());
    await click(driver, 'section-remove');
    await driver.executeScript(() => window.RuvivUdod.pruneSectionsForCheck());
    m = await driver.executeScript(() => window.RuvivUdod.manifestForCheck());
    assert.equal(m.sections, undefined);
    await fresh(driver);
  });

  await t.test('the link dialog refuses other schemes with a sentence and stays open; the anchor preview', async () => {
    for (const [href, ok] of [['javascript:alert(1)', false], ['data:text/html,x', false], ['file:///etc/passwd', false],
      ['https://example.org', true], ['tel:+441234', true], ['#top', true]]) {
      await caretIn(driver, 'beta', 0, 4);
      await click(driver, 'btn-insert-link');
      await fill(driver, { 'link-href': href, 'link-text': '' });
      await click(driver, 'link-ok');
      assert.equal(await shown(driver, 'modal-link'), !ok, href);
      if (!ok) {
        assert.match(await driver.executeScript(() => document.getElementById('link-error').textContent), /^A link can go to a web address/);
        await screenshot(driver, path.join(SHOTS, 'insert-link-refused.png'));
        await driver.executeScript(() => document.querySelector('#modal-link [data-close]').click());
        assert.equal(await count(driver, 'a[href^="javascript"], a[href^="data"], a[href^="file"]'), 0);
      } else {
        assert.equal(await count(driver, `a[href="${href}"]`), 1, href);
      }
    }
    await caretIn(driver, 'Methods and data', 0, 16);
    await click(driver, 'btn-insert-anchor');
    assert.equal(await driver.executeScript(() => document.getElementById('anchor-preview').textContent), '#methods-and-data-2');
    await click(driver, 'anchor-ok');
    assert.equal(await count(driver, 'a.doc-anchor#methods-and-data-2'), 1);
    await fresh(driver);
  });

  await t.test('the chart dialog: a sample per type, scatter, notes, OK and × off, a picture twice the size', async () => {
    for (const type of ['bar', 'line', 'pie', 'area', 'column']) {
      await click(driver, `btn-chart-${type}`);
      assert.equal(await driver.executeScript(() => document.getElementById('chart-type').value), type);
      await driver.executeScript(() => document.querySelector('#modal-chart [data-close]').click());
    }
    await click(driver, 'btn-chart-pie');
    await screenshot(driver, path.join(SHOTS, 'insert-chart-dialog.png'));
    const note = () => driver.executeScript(() => document.getElementById('chart-note').textContent);
    assert.equal(await note(), 'A pie shows only the first series.');
    await fill(driver, { 'chart-type': 'scatter' });
    assert.equal(await driver.executeScript(() => document.querySelector('#chart-grid thead input').value), 'X');
    await driver.executeScript(() => {
      document.querySelectorAll('#chart-grid tbody tr .chart-remove').forEach((b, i) => { if (i > 0) b.click(); });
    });
    await driver.executeScript(() => {
      while (document.querySelectorAll('#chart-grid tbody tr').length > 1) document.querySelector('#chart-grid tbody tr .chart-remove').click();
      document.querySelector('#chart-grid thead .chart-remove').click();
    });
    const removers = await driver.executeScript(() => Array.from(document.querySelectorAll('#chart-grid .chart-remove'), (b) => b.disabled));
    assert.deepEqual(removers, [true, true], 'the last series and row cannot go');
    await driver.executeScript(() => {
      const input = document.querySelector('#chart-grid tbody input:nth-child(1)');
      input.value = 'first';
      input.dispatchEvent(new Event('input'));
    });
    assert.equal(await driver.executeScript(() => document.getElementById('chart-ok').disabled), true);
    assert.match(await driver.executeScript(() => document.getElementById('chart-preview').textContent), /No numbers to draw yet/);
    await driver.executeScript(() => document.querySelector('#modal-chart [data-close]').click());
    await caretIn(driver, 'Delta', 5);
    await click(driver, 'btn-chart-column');
    await click(driver, 'chart-ok');
    const size = await until(driver, () => {
      const box = document.getElementById('doc-frame').contentDocument.querySelector('.s-chart[data-png]');
      if (!box) return null;
      const bytes = atob(box.getAttribute('data-png').slice(0, 40));
      const word = (at) => ((bytes.charCodeAt(at) << 24) | (bytes.charCodeAt(at + 1) << 16) | (bytes.charCodeAt(at + 2) << 8) | bytes.charCodeAt(at + 3)) >>> 0;
      return [bytes.slice(1, 4), word(16), word(20)];
    });
    assert.deepEqual(size, ['PNG', 1120, 600]);
    await screenshot(driver, path.join(SHOTS, 'insert-chart-in-document.png'));
    // A double click opens it again as its own table.
    await driver.executeScript(() => {
      const box = document.getElementById('doc-frame').contentDocument.querySelector('.s-chart');
      box.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true }));
    });
    assert.deepEqual(await driver.executeScript(() => [document.getElementById('chart-heading').textContent, document.getElementById('chart-ok').textContent]), ['Edit chart', 'Save']);
    await driver.executeScript(() => document.querySelector('#modal-chart [data-close]').click());
    const replaced = await driver.executeAsyncScript((done) => { window.RuvivUdod.redrawCharts().then(done, (e) => done(String(e))); });
    assert.equal(replaced, 0, 'a chart drawn now and with its picture is not drawn again');
    await fresh(driver);
  });

  await t.test('a Word file\'s pictures of inline drawings: at most 600 wide, painted at twice that; charts left out', async () => {
    await fresh(driver, '<p class="s-body">Drawing <svg viewBox="0 0 1200 400" width="1200" height="400" style="opacity: 0.5">' +
      '<rect width="1200" height="400" fill="#2f6fb3"/></svg></p><p class="s-body"><svg viewBox="0 0 100 50"><circle cx="25" cy="25" r="20"/></svg></p>');
    await click(driver, 'btn-chart-column');
    await click(driver, 'chart-ok');
    await until(driver, () => !!document.getElementById('doc-frame').contentDocument.querySelector('.s-chart[data-png]'));
    const found = await driver.executeAsyncScript((done) => {
      window.RuvivUdod.drawingPicturesForCheck().then((list) => done(list.map((p) => {
        const bytes = atob(p.data.slice(0, 40));
        const word = (at) => ((bytes.charCodeAt(at) << 24) | (bytes.charCodeAt(at + 1) << 16) | (bytes.charCodeAt(at + 2) << 8) | bytes.charCodeAt(at + 3)) >>> 0;
        return [p.widthPx, p.heightPx, word(16), word(20)];
      })), (e) => done(String(e)));
    });
    assert.equal(found.length, 2, 'the chart is not among them: ' + JSON.stringify(found));
    assert.deepEqual(found[0], [600, 200, 1200, 400]);
    assert.equal(found[1][2], found[1][0] * 2);
    await fresh(driver);
  });

  await t.test('the equation palette puts a fraction after an x with a space, its a selected', async () => {
    await click(driver, 'btn-insert-equation');
    await fill(driver, { 'equation-tex': 'x' });
    const r = await driver.executeScript(() => {
      const tex = document.getElementById('equation-tex');
      tex.setSelectionRange(1, 1);
      document.querySelector('#equation-palette [aria-label="Fraction"]').click();
      return [tex.value, tex.value.slice(tex.selectionStart, tex.selectionEnd), tex.selectionStart];
    });
    assert.deepEqual(r, ['x \\frac{a}{b}', 'a', 8]);
    await pause(100);
    await screenshot(driver, path.join(SHOTS, 'insert-equation-dialog.png'));
    await driver.executeScript(() => document.querySelector('#modal-equation [data-close]').click());
  });

  await t.test('a fresh footnote closed by Cancel, × or Escape leaves nothing, and an unmodified document unmodified', async () => {
    const saved = () => driver.executeScript(() => document.getElementById('status-saved').textContent);
    const before = await authored(driver);
    const status = await saved();
    for (const how of ['cancel', 'close', 'escape']) {
      await caretIn(driver, 'beta', 4);
      await driver.executeScript(() => window.RuvivUdod.insertNoteForCheck('foot'));
      assert.ok(await shown(driver, 'modal-note'), how);
      assert.equal(await count(driver, 'sup.footnote-ref'), 1, how);
      if (how === 'cancel') await driver.executeScript(() => document.querySelector('#modal-note .modal-footer [data-close]').click());
      if (how === 'close') await driver.executeScript(() => document.querySelector('#modal-note .modal-close').click());
      if (how === 'escape') await driver.actions().sendKeys(Key.ESCAPE).perform();
      await until(driver, () => document.getElementById('modal-note').classList.contains('hidden'));
      await pause(200);
      assert.equal(await count(driver, 'sup.footnote-ref'), 0, how);
      assert.equal(await authored(driver), before, how);
      assert.equal(await saved(), status, how + ': the saved state as it was');
    }
    await caretIn(driver, 'beta', 4);
    await driver.executeScript(() => window.RuvivUdod.insertNoteForCheck('foot'));
    await fill(driver, { 'note-text': 'A kept note.' });
    await click(driver, 'note-ok');
    await pause(200);
    assert.equal(await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.querySelector('ol.s-footnotes li').textContent), 'A kept note.');
    await fresh(driver);
  });

  await t.test('a gallery of three files chosen in the native chooser, in order, one undo step; then one picture', { skip: !xdotool && 'xdotool is not installed' }, async () => {
    // The chooser opens in the home folder, which shows only these pictures.
    const dir = app.home;
    // Three small PNGs of different colours, named in the order the chooser lists them.
    const pixels = { 'a-red.png': [200, 40, 40], 'b-green.png': [40, 160, 60], 'c-blue.png': [40, 80, 200] };
    for (const [name, rgb] of Object.entries(pixels)) fs.writeFileSync(path.join(dir, name), solidPng(rgb));
    await caretIn(driver, 'gamma', 5);
    const steps = await depth(driver);
    await click(driver, 'btn-insert-gallery');
    const run = (args) => new Promise((resolve) => execFile('xdotool', args, { timeout: 20000 }, () => resolve()));
    await run(['search', '--sync', '--onlyvisible', '--name', '^Open$', 'windowfocus', '--sync', '%1']);
    await pause(800);
    await run(['key', '--clearmodifiers', 'ctrl+a']);
    await pause(300);
    await run(['key', 'Return']);
    const srcs = await until(driver, () => {
      const g = document.getElementById('doc-frame').contentDocument.querySelector('.s-gallery');
      // Each is drawn, and the editor holds its data.
      const imgs = g ? Array.from(g.querySelectorAll('img')) : [];
      return imgs.length && imgs.every((i) => i.complete && i.naturalWidth > 0) ? imgs.map((i) => PictureSources.source(i)) : null;
    }, 20000);
    const expected = Object.values(pixels).map((rgb) => 'data:image/png;base64,' + solidPng(rgb).toString('base64'));
    assert.deepEqual(srcs, expected);
    assert.equal(await depth(driver), steps + 1);
    await screenshot(driver, path.join(SHOTS, 'insert-gallery.png'));
    await click(driver, 'btn-undo');
    await pause(150);
    assert.equal(await count(driver, '.s-gallery'), 0);
    // One picture, chosen by its place: no description, one step.
    await caretIn(driver, 'gamma', 5);
    await click(driver, 'btn-insert-image');
    await run(['search', '--sync', '--onlyvisible', '--name', '^Open$', 'windowfocus', '--sync', '%1']);
    await pause(600);
    await run(['key', '--clearmodifiers', 'ctrl+l']);
    await pause(300);
    await run(['type', '--delay', '20', path.join(dir, 'b-green.png')]);
    await pause(300);
    await run(['key', 'Return']);
    const picture = await until(driver, () => {
      const img = document.getElementById('doc-frame').contentDocument.querySelector('#flow p.s-figure > img');
      return img && img.complete && img.naturalWidth > 0 ? [PictureSources.source(img), img.hasAttribute('alt')] : null;
    }, 20000);
    assert.deepEqual(picture, [expected[1], false]);
    assert.equal(await depth(driver), steps + 1);
  });
});
