'use strict';
// The interchange model in the real engine (our program through
// WebKitWebDriver): a model written into the flow, its stylesheet and its
// header and footer parts, loaded as the editor loads a document, drawn
// (screenshots of numbered headings, a cropped and turned picture, cell
// borders and diagonals, a header's page number), and read back; lengths,
// natural sizes and text-box heights read from the engine's own layout; and
// a hostile model loaded without running or fetching anything.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { launch, until, screenshot, BINARY, ROOT } = require('../lib/engine');

const ARTIFACTS = path.join(ROOT, 'tests', 'artifacts');
const skip = fs.existsSync(BINARY) ? false : 'the program is not built';
// 80 by 40: a green band on top, red and blue halves, yellow edges.
const PICTURE = 'iVBORw0KGgoAAAANSUhEUgAAAFAAAAAoCAIAAADmAupWAAAAVElEQVR42u3PQQkAIBAAsEtySQxrHEOYxJc/wQKHyGAFFmvEEf1P11FYWFhYWPjR8Mwsk22WERYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhaODaQH+kT6Hz9YAAAAAElFTkSuQmCC';
const level = (fmt, text) => ({ fmt: fmt, text: text });
const HEADINGS = [level('decimal', '%1'), level('decimal', '%1.%2'), level('decimal', '%1.%2.%3'), level('decimal', '%4'), level('decimal', '%5'), level('decimal', '%6')];
const p = (text, more) => Object.assign({ kind: 'p', style: 'Body', runs: Array.isArray(text) ? text : [{ text: text }] }, more || {});

const SHOWN = {
  title: 'Model in the page',
  headingNumbers: HEADINGS,
  looks: [{ style: 'Heading1', sizePt: 16, color: '2F5496', bold: true }, { style: 'Heading2', sizePt: 13, color: '2F5496' }, { style: 'Body', align: 'left' },
    { style: 'Quote', color: 'C00000' }],
  furniture: [{ role: 'header', blocks: [p([{ text: 'Model in the page\tPage ' }, { text: '', field: 'page' }], { tabs: [{ kind: 'right', pos: 9000 }] })] }],
  blocks: [
    p('Introduction', { style: 'Heading1' }), p('Scope', { style: 'Heading2' }), p('Method', { style: 'Heading1' }),
    p('Restarted at five', { style: 'Heading1', numberAt: 5 }), p('After the restart', { style: 'Heading2' }),
    { kind: 'image', mime: 'image/png', data: PICTURE, alt: 'cropped and turned', widthPx: 160, heightPx: 80,
      crop: [10000, 5000, 10000, 15000], turn: { rot: 5400000, flipH: true } },
    { kind: 'image', mime: 'image/png', data: PICTURE, alt: 'whole', widthPx: 160, heightPx: 80 },
    { kind: 'image', mime: 'image/tiff', data: 'SUkqAAgAAAAAAAAA', alt: 'tiff', widthPx: 120, heightPx: 60 },
    { kind: 'table', colWidths: [2400, 2400, 2400], rows: [
      [{ runs: [{ text: 'single red' }], borders: ['single:8:FF0000', 'single:8:FF0000', 'single:8:FF0000', 'single:8:FF0000'] },
        { runs: [{ text: 'double' }], borders: ['double:12:auto', 'nil', 'double:12:auto', 'nil'] },
        { runs: [{ text: 'diagonals' }], borders: ['dotted:8:0070C0', '', 'dashed:8:0070C0', '', 'single:8:00B050', 'dashed:8:C00000'], shade: 'FFF2CC' }],
      [{ runs: [{ text: 'merged across' }], colspan: 2, borders: ['single:4:auto', 'single:4:auto', 'single:4:auto', 'single:4:auto'] },
        { runs: [{ text: 'plain' }] }]] },
    { kind: 'textbox', widthPx: 200, blocks: [p('a box'), p('of two lines'), p('in its style', { style: 'Quote' }),
      { kind: 'list', items: [{ runs: [{ text: 'and an item' }] }] }] },
    { kind: 'list', ordered: true, start: 5, listFormat: 'upperLetter', items: [{ runs: [{ text: 'fifth, by letter' }] }] },
    // Right to left: a paragraph under a style set left stands at the right
    // edge, and a table's columns run from the right.
    p('\u05e9\u05dc\u05d5\u05dd', { rtl: true }),
    { kind: 'table', tableRtl: true, cellMargins: [0, 108, 0, 108], head: [[{ runs: [{ text: 'head' }], head: true }, { runs: [{ text: 'row' }], head: true }]],
      rows: [[{ runs: [{ text: 'first cell' }] }, { runs: [{ text: 'second cell' }] }]] },
    // A Word table has no space of its own below it.
    p('after the Word table'),
  ],
};

function booted(driver) {
  return until(driver, () => {
    const frame = document.getElementById('doc-frame');
    return frame.contentDocument && frame.contentDocument.getElementById('flow') && window.RuvivUdod && window.DocModel;
  }, 20000);
}

// Loads a model as a Word import would: manifest, flow, stylesheet, parts.
async function loadModel(driver, model) {
  const r = await driver.executeAsyncScript((m, done) => {
    const M = window.DocModel;
    const manifest = M.toManifest(m, '2026-01-01T00:00:00Z');
    const look = M.bodyLook(m);
    const blank = PageDoc.blank({ title: manifest.title, page: manifest.page, bodyFont: look.bodyFont, bodySize: look.bodySize, bodyLeading: look.bodyLeading });
    const html = PageDoc.serialise(PageDoc.parse(blank), { documentCss: '\n' + M.styleCss(m) + '\n', flow: '\n' + M.toFlow(m) + '\n' });
    window.RuvivUdod.loadForCheck({ html: html, manifest: manifest, furniture: M.furnitureFromModel(m), sectionFurniture: M.sectionFurnitureFromModel(m), format: 'orvd' })
      .then(() => done(true), (e) => done(String(e && e.stack || e)));
  }, model);
  assert.equal(r, true);
  await until(driver, () => {
    const doc = document.getElementById('doc-frame').contentDocument;
    return doc && doc.querySelector('#flow .s-h1') && Array.from(doc.images).every((i) => i.complete);
  }, 20000);
  await new Promise((res) => setTimeout(res, 1500));
}

test('a model drawn in the editor, and read back from the live flow', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await loadModel(driver, SHOWN);
  await screenshot(driver, path.join(ARTIFACTS, 'docmodel-page.png'));
  await driver.executeScript(() => {
    const doc = document.getElementById('doc-frame').contentDocument;
    doc.querySelector('#flow table').scrollIntoView();
  });
  await new Promise((res) => setTimeout(res, 500));
  await screenshot(driver, path.join(ARTIFACTS, 'docmodel-tables.png'));
  const seen = await driver.executeScript(() => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const flow = doc.getElementById('flow');
    const unshown = Array.from(doc.querySelectorAll('img')).map((i) => i.getAttribute('src') || '')
      .filter((s) => /^data:image\/(x-emf|x-wmf|tiff|vnd\.ms-photo)/i.test(s));
    const turned = flow.querySelector('img[data-orvelpage-crop]');
    const box = { width: turned.offsetWidth, height: turned.offsetHeight };
    const pageNumbers = Array.from(doc.querySelectorAll('[data-orvelpage-generated] [data-field="page"]')).map((s) => s.textContent.trim());
    Paginate.normalise(flow);
    const model = window.DocModel.fromFlow(flow, {});
    const cell = model.blocks.find((b) => b.kind === 'table').rows[0];
    return {
      unshown: unshown,
      box: [Math.round(box.width), Math.round(box.height)],
      clip: getComputedStyle(turned).clipPath,
      pageNumbers: pageNumbers,
      headings: model.blocks.filter((b) => /^Heading/.test(b.style)).map((b) => [b.style, b.numberAt === undefined ? null : b.numberAt]),
      picture: model.blocks.filter((b) => b.kind === 'image').map((b) => [b.mime, b.crop || null, b.turn || null, Math.round(b.widthPx), Math.round(b.heightPx)]),
      borders: cell.map((c) => c.borders),
      textbox: model.blocks.find((b) => b.kind === 'textbox').heightPx,
      boxed: [getComputedStyle(flow.querySelector('.s-textbox > .s-quote')).color,
        getComputedStyle(flow.querySelector('.s-textbox > ul')).marginTop],
      marker: getComputedStyle(flow.querySelector('ol > li'), '::before').content,
      rtl: (() => {
        const para = flow.querySelector('p[dir="rtl"]');
        const r = doc.createRange();
        r.selectNodeContents(para);
        const cells = Array.from(flow.querySelectorAll('table[data-orvelpage-table-rtl] td')).map((c) => c.getBoundingClientRect().left);
        const align = getComputedStyle(flow.querySelector('table[data-orvelpage-table-rtl] td')).verticalAlign;
        const th = getComputedStyle(flow.querySelector('table[data-orvelpage-table-rtl] th'));
        const table = flow.querySelector('table[data-orvelpage-table-rtl]');
        const below = Math.round(table.nextElementSibling.getBoundingClientRect().top - table.getBoundingClientRect().bottom);
        return { gap: Math.round(para.getBoundingClientRect().right - r.getBoundingClientRect().right), cells: cells, align: align, below: below,
          head: [th.fontWeight, th.backgroundColor, th.paddingTop, th.paddingLeft] };
      })(),
    };
  });
  assert.deepEqual(seen.unshown, [], 'no picture element holds a picture the engine stalls on');
  assert.deepEqual(seen.box, [160, 80], 'the layout box stays the upright box');
  assert.equal(seen.clip, 'inset(5% 10% 15%)');
  assert.ok(seen.pageNumbers.length >= 1 && seen.pageNumbers[0] === '1', 'the header shows the page number: ' + seen.pageNumbers.join(','));
  assert.deepEqual(seen.headings, [['Heading1', null], ['Heading2', null], ['Heading1', null], ['Heading1', 5], ['Heading2', null]]);
  assert.deepEqual(seen.picture, [['image/png', [10000, 5000, 10000, 15000], { rot: 5400000, flipH: true }, 160, 80], ['image/png', null, null, 160, 80],
    ['image/tiff', null, null, 120, 60]]);
  assert.deepEqual(seen.borders, [['single:8:FF0000', 'single:8:FF0000', 'single:8:FF0000', 'single:8:FF0000'], ['double:12:auto', 'nil', 'double:12:auto', 'nil'],
    ['dotted:8:0070C0', '', 'dashed:8:0070C0', '', 'single:8:00B050', 'dashed:8:C00000']]);
  assert.match(seen.marker, /upper-alpha/, 'a list numbered by capital letters draws them: ' + seen.marker);
  assert.ok(seen.textbox > 20, 'a text box is as high as it is laid out: ' + seen.textbox);
  assert.deepEqual(seen.boxed, ['rgb(192, 0, 0)', '0px'], 'a paragraph in a text box takes its style\'s look, a list there no margin of the engine\'s');
  assert.ok(seen.rtl.gap <= 1, 'a right-to-left paragraph ends at the right edge: ' + seen.rtl.gap + ' px short of it');
  assert.ok(seen.rtl.cells[0] > seen.rtl.cells[1], 'a right-to-left table begins at the right: ' + seen.rtl.cells.join(', '));
  assert.equal(seen.rtl.below, 0, 'the paragraph after a Word table follows its last row at once');
  assert.equal(seen.rtl.align, 'top', 'a cell\'s text stands at its top unless the cell says otherwise, as in Word');
  assert.deepEqual(seen.rtl.head, ['400', 'rgba(0, 0, 0, 0)', '0px', '7.2px'], 'a Word table\'s header row looks like its other rows, in Word\'s cell room');
});

test('lengths, natural sizes and image tags as the engine reads them', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const got = await driver.executeAsyncScript((picture, done) => {
    const M = window.DocModel;
    const host = document.createElement('div');
    host.style.cssText = 'font-size:16px;position:absolute;left:-9999px;top:0';
    host.innerHTML = '<p style="line-height:1.5em;text-indent:2em">x</p><img src="data:image/png;base64,' + picture + '">' +
      '<div class="s-textbox" style="width:100px"><p>one two three four five six seven</p></div>';
    document.body.appendChild(host);
    const html = '<IMG alt=">" src="a.png" data-x=\'q"r\' src="second"><img src=b.png/x alt=c><img\tsrc = "c" bare =d title=a"b>';
    const parsed = Array.from(new DOMParser().parseFromString(html, 'text/html').querySelectorAll('img'),
      (el) => Object.fromEntries(Array.from(el.attributes, (a) => [a.name, a.value])));
    const read = M.imgTags(html).map((tag) => Object.fromEntries(Object.entries(tag.attrs).map(([k, v]) => [k, v.value])));
    host.querySelector('img').decode().then(() => {
      const model = M.fromFlow(host, {});
      host.remove();
      done({ p: [model.blocks[0].lineHeight, model.blocks[0].firstLinePt], img: [model.blocks[1].widthPx, model.blocks[1].heightPx],
        textbox: model.blocks[2].heightPx, parsed: parsed, read: read });
    });
  }, PICTURE);
  assert.deepEqual(got.p, ['18pt', 24], '"1.5em" at 16 px reads 18pt');
  assert.deepEqual(got.img, [80, 40], 'a picture without a size of its own has its natural size');
  assert.ok(got.textbox >= 30, 'a text box of wrapped lines is as high as its lines: ' + got.textbox);
  assert.deepEqual(got.read, got.parsed, 'image tags read as the engine reads them');

  // Word text in a size other than its style's: each line is as tall as the
  // runs' own line, not that and the offset of the style's strut (a 10-point
  // body under 14-point text, a 12-point body under 11-point items and an
  // indented 11-point paragraph, whose indent stays in the body's ems). Line
  // boxes here are whole pixels.
  const pitch = await driver.executeScript(() => {
    const M = window.DocModel;
    const words = 'one two three four five six seven eight nine ten eleven twelve '.repeat(4);
    const lines = (styleSize, block) => {
      const host = document.createElement('div');
      host.style.cssText = 'font:' + styleSize + 'pt/1.15 "Liberation Serif";--body-size:' + styleSize + 'pt;width:240px;position:absolute;left:-9999px;top:0';
      host.innerHTML = M.toFlow({ blocks: [block] });
      document.body.appendChild(host);
      const el = host.querySelector('p, li');
      const r = document.createRange();
      r.selectNodeContents(el);
      const count = new Set(Array.from(r.getClientRects(), (b) => Math.round(b.top))).size;
      const height = el.getBoundingClientRect().height * 0.75;
      const sizes = M.fromFlow(host, {}).blocks.map((b) => (b.runs || b.items[0].runs).map((x) => x.sizePt));
      const indent = parseFloat(getComputedStyle(el).marginLeft) * 0.75;
      host.remove();
      return [count, height, sizes, indent];
    };
    return [lines(10, { kind: 'p', style: 'Body', lineHeight: '16.1pt', runs: [{ text: words, sizePt: 14, font: 'DejaVu Sans' }] }),
      lines(12, { kind: 'list', items: [{ runs: [{ text: words, sizePt: 11, font: 'DejaVu Sans' }] }] }),
      lines(12, { kind: 'p', style: 'Body', indentEm: 1.5, runs: [{ text: words, sizePt: 11, font: 'DejaVu Sans' }] })];
  });
  assert.ok(Math.abs(pitch[2][3] - 18) < 0.1, 'an indent of 1.5 ems of a 12-point body is 18 pt: ' + pitch[2][3]);
  for (const [[count, height, sizes], line, size] of [[pitch[0], 16.1, 14], [pitch[1], 12.65, 11], [pitch[2], 12.65, 11]]) {
    assert.ok(count > 3, 'the text wraps: ' + count);
    assert.ok(Math.abs(height / count - line) < 0.76, 'lines ' + line + ' pt apart: ' + (height / count).toFixed(2));
    assert.deepEqual(sizes, [[size]], 'read back, the runs keep their own sizes and no other');
  }
});

test('a hostile model loads without running or fetching anything', { skip }, async (t) => {
  const requests = [];
  const server = http.createServer((req, res) => { requests.push(req.url); res.end(''); });
  await new Promise((res) => server.listen(0, '127.0.0.1', res));
  const o = 'http://127.0.0.1:' + server.address().port;
  const app = await launch();
  t.after(async () => { await app.quit(); await new Promise((res) => server.close(res)); });
  const { driver } = app;
  await booted(driver);
  const evil = '"\'><img src="' + o + '/img" onerror="parent.__ran=1"><script>parent.__ran=2</script><style>@import "' + o + '/css";</style>';
  const run = { text: 'x' + evil, link: 'javascript:parent.__ran=3', font: "x'; background:url(" + o + '/font)', color: '000000;background:url(' + o + '/c)' };
  const model = {
    title: evil, author: evil, header: evil,
    looks: [{ style: 'Heading1', font: evil, color: evil, kept: evil }],
    headingNumbers: [1, 2, 3, 4, 5, 6].map(() => ({ fmt: evil, text: evil })),
    furniture: [{ role: 'header', blocks: [p(evil), { kind: 'image', mime: 'image/png', data: evil, alt: evil, widthPx: 10 }] }],
    blocks: [p('Hostile', { style: 'Heading1', align: evil, id: evil, kept: evil }), p([run, { text: 'c', cite: evil, citeLocators: { x: { locator: evil } } }]),
      { kind: 'image', mime: 'image/svg+xml', data: 'PHN2ZyBvbmxvYWQ9InBhcmVudC5fX3Jhbj00Ij48L3N2Zz4=', alt: evil, preview: 'data:text/html,' + evil },
      { kind: 'image', mime: 'text/html"><script>', data: evil, alt: evil },
      { kind: 'shape', shape: { id: 's1', svg: o + '/shape.svg' } },
      { kind: 'list', items: [{ runs: [run], kept: evil }], bulletMime: 'image/png', bulletData: evil, levelBullets: [evil] },
      { kind: 'table', rows: [[{ runs: [run], align: evil, shade: evil, borders: [evil, evil, evil, evil, evil, evil] }]], borderColor: evil, tableCaption: evil }],
  };
  await loadModel(driver, model);
  await new Promise((res) => setTimeout(res, 1000));
  await screenshot(driver, path.join(ARTIFACTS, 'docmodel-hostile.png'));
  const after = await driver.executeScript(() => ({
    ran: window.__ran === undefined ? null : String(window.__ran),
    scripts: document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow script, #flow [onerror]').length,
  }));
  assert.deepEqual(after, { ran: null, scripts: 0 });
  assert.deepEqual(requests, [], 'requests made by the document');
});

// Word files of the corpus whose model the native side gives (once its Word
// reader is in the build): each goes through the page as a Word import and a
// Word save take it, and its blocks come back with their kinds and texts.
const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const CORPUS_FILES = ['docx2python__invalid_tag_name.docx', 'docx4j__NumberingImplicitNumId.docx', 'docx4j__hyperlinks-internal.docx'];

test('corpus Word files come back through the page as their model', { skip }, async (t) => {
  if (!fs.existsSync(CORPUS)) {
    t.skip('../shared/corpus is absent');
    return;
  }
  for (const name of CORPUS_FILES) {
    const app = await launch({ args: [path.join(CORPUS, name)] });
    try {
      const { driver } = app;
      await until(driver, () => document.readyState === 'complete' && Boolean(window.__ORVEL__ && window.DocModel), 20000);
      const r = await driver.executeAsyncScript((done) => {
        const invoke = (cmd, args) => window.__ORVEL__.invoke(cmd, args);
        invoke('launch_document', {}).then((doc) => invoke('import_docx', { id: doc.id })).then((handed) => {
          const M = window.DocModel;
          const model = M.fromHandover(handed);
          const host = document.createElement('div');
          host.innerHTML = M.toFlow(model);
          const back = M.fromFlow(host, M.toManifest(model, ''));
          const words = (blocks) => blocks.map((b) => b.kind + ':' + (b.runs || []).map((run) => run.text || '').join('').trim());
          done({ ok: true, before: words(model.blocks || []), after: words(back.blocks) });
        }, (e) => done({ ok: false, error: String(e) }));
      });
      if (!r.ok && /not available/.test(r.error)) {
        t.skip('the Word reader is not in this build yet: ' + r.error);
        return;
      }
      assert.equal(r.ok, true, name + ': ' + r.error);
      assert.deepEqual(r.after, r.before, name);
    } finally {
      await app.quit();
    }
  }
});
