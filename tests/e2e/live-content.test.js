'use strict';
// Derived content in the real program: a contents list follows the headings
// and takes its pages after layout, notes are numbered and a note without a
// marker gets one, references follow their targets and say when one is gone,
// outline buttons jump, and the equation presets are drawn in the math face.
// Screenshots go to tests/artifacts/ to be looked at.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch, until, booted, screenshot, steadyScreenshot, makeHome, BINARY, ROOT } = require('../lib/engine');
const Equations = require('../../page/equations.js');
const { readPng } = require('../lib/ink');
const Accents = require('../lib/accent-marks');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';
const ARTIFACTS = path.join(ROOT, 'tests', 'artifacts');

const filler = Array.from({ length: 40 }, (_, i) => '<p class="s-body">Paragraph ' + i + ' of the text that fills the first page.</p>').join('');
const BODY = '<nav class="s-contents" contenteditable="false"><ol></ol></nav>' +
  '<h2 class="s-h1" data-block-id="HA">Alpha</h2>' +
  '<p class="s-body">Text<sup class="footnote-ref" data-note-id="f1" data-note-kind="foot" contenteditable="false">*</sup> and' +
  '<sup class="footnote-ref" data-note-id="e1" contenteditable="false">*</sup> more' +
  '<sup class="footnote-ref" data-note-id="e2" contenteditable="false">*</sup>, see ' +
  '<span class="doc-field" data-field="xref" data-xref="HB" data-xref-show="text" contenteditable="false">x</span> on page ' +
  '<span class="doc-field" data-field="xref" data-xref="HB" data-xref-show="page" contenteditable="false">?</span>, and ' +
  '<span class="doc-field" data-field="xref" data-xref="HB" data-xref-show="position" contenteditable="false"></span>.</p>' +
  filler + '<h2 class="s-h1" data-block-id="HB">Beta</h2><p class="s-body">Last words.</p>' +
  '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="f1">A footnote.</li></ol>' +
  '<ol class="s-footnotes"><li data-note-id="e1">First endnote.</li><li data-note-id="e2">Second endnote.</li>' +
  '<li data-note-id="o1">A note that came without its marker.</li></ol>';

// What the frame shows now, read in the page.
function look(driver) {
  return driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const text = (sel) => Array.from(flow.querySelectorAll(sel), (e) => e.textContent);
    return {
      rows: Array.from(flow.querySelectorAll('nav.s-contents li'), (li) =>
        [li.querySelector('.toc-text').textContent, li.querySelector('.toc-page').textContent]),
      endnotes: text('sup.footnote-ref:not([data-note-kind])'),
      footnotes: text('sup.footnote-ref[data-note-kind="foot"]'),
      orphans: flow.querySelectorAll('sup[data-note-id="o1"]').length,
      refs: Array.from(flow.querySelectorAll('span[data-field="xref"]'), (s) => [s.textContent, s.hasAttribute('data-xref-broken')]),
      endType: (flow.querySelector('ol.s-footnotes:not([data-note-kind])') || { getAttribute: () => null }).getAttribute('type'),
      toasts: Array.from(document.querySelectorAll('.toast'), (t) => t.textContent).join(' | '),
    };
  });
}

async function relayout(driver, fn, ...args) {
  await driver.executeScript(fn, ...args);
  await driver.executeScript(() => window.RuvivUdod.repaginate());
}

test('contents, notes, references and the outline follow the document', { skip, timeout: 120000 }, async () => {
  const app = await launch();
  const d = app.driver;
  try {
    await booted(d);
    await d.executeScript((body) => { window.RuvivUdod.newDocumentForCheck(body); }, BODY);
    await until(d, () => {
      const f = document.getElementById('doc-frame').contentDocument;
      const page = f && f.querySelector('nav.s-contents li:nth-child(2) .toc-page');
      return page && page.textContent;
    }, 20000);
    let now = await look(d);
    assert.deepEqual(now.rows.map((r) => r[0]), ['Alpha', 'Beta']);
    assert.equal(now.rows[0][1], '1');
    assert.ok(Number(now.rows[1][1]) >= 2, 'Beta is on a later page: ' + now.rows[1][1]);
    assert.deepEqual(now.footnotes, ['1']);
    assert.deepEqual(now.endnotes.slice(0, 2), ['i', 'ii']);
    assert.equal(now.endType, 'i');
    // The note that came without a marker gets one, once, and the person is told.
    assert.equal(now.orphans, 1);
    assert.match(now.toasts, /A note in this file had no marker in the text/);
    assert.deepEqual(now.refs, [['Beta', false], [now.rows[1][1], false], ['below', false]]);
    await screenshot(d, path.join(ARTIFACTS, 'live-content.png'));

    // Text typed into a plain paragraph (no edit of anything derived) that
    // pushes Beta a page on: its row and the reference to its page follow.
    const before = Number(now.rows[1][1]);
    await relayout(d, () => {
      const p = document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow p.s-body')[2];
      p.firstChild.data += ' more words'.repeat(600);
    });
    now = await look(d);
    assert.ok(Number(now.rows[1][1]) > before, 'Beta moved on from page ' + before + ': ' + now.rows[1][1]);
    assert.equal(now.refs[1][0], now.rows[1][1]);

    // A typed heading joins the contents, and gets its page after layout.
    await relayout(d, () => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const h = flow.ownerDocument.createElement('h2');
      h.className = 's-h1';
      h.textContent = 'Gamma';
      flow.insertBefore(h, flow.querySelector('ol.s-footnotes'));
    });
    now = await look(d);
    assert.deepEqual(now.rows.map((r) => r[0]), ['Alpha', 'Beta', 'Gamma']);
    assert.ok(now.rows[2][1] !== '', 'Gamma has its page');

    // Deleting the one footnote turns the endnotes into 1, 2, 3.
    await relayout(d, () => {
      document.getElementById('doc-frame').contentDocument.querySelector('sup[data-note-kind="foot"]').remove();
    });
    now = await look(d);
    assert.deepEqual(now.endnotes, ['1', '2', '3']);
    assert.equal(now.endType, null);
    assert.equal(now.orphans, 1);

    // The outline's buttons jump to their heading.
    const picked = await d.executeScript(() => {
      const buttons = Array.from(document.querySelectorAll('#outline-list button'));
      const beta = buttons.find((b) => b.textContent === 'Beta');
      if (!beta) return 'no button: ' + buttons.map((b) => b.textContent).join(',');
      beta.click();
      const f = document.getElementById('doc-frame').contentDocument;
      const sel = f.getSelection();
      const at = sel.anchorNode && (sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentNode);
      return at ? at.closest('h2') && at.closest('h2').textContent : 'no caret';
    });
    assert.equal(picked, 'Beta');

    // A deleted target: the reference keeps its text and is marked; an empty one says so.
    await relayout(d, () => {
      const f = document.getElementById('doc-frame').contentDocument;
      f.querySelector('[data-block-id="HB"]').remove();
      const empty = f.createElement('span');
      empty.setAttribute('data-field', 'xref');
      empty.setAttribute('data-xref', 'HB');
      empty.setAttribute('data-xref-show', 'label');
      f.querySelector('#flow p').appendChild(empty);
    });
    now = await look(d);
    assert.deepEqual(now.refs.map((r) => r[1]), [true, true, true, true]);
    assert.equal(now.refs[0][0], 'Beta');
    assert.equal(now.refs[3][0], '[missing reference]');
  } finally {
    await app.quit();
  }
});

test('the equation presets are drawn in the math face', { skip, timeout: 120000 }, async () => {
  const app = await launch();
  const d = app.driver;
  try {
    await booted(d);
    // The accents first, so that they are in view for the screenshot.
    const body = Accents.samplesHtml(Equations) + Equations.PRESETS.map((p) => '<p class="s-body">' + p.name +
      '</p><div class="s-equation" contenteditable="false" data-tex="' +
      p.source.replace(/&/g, '&amp;').replace(/"/g, '&quot;') + '">' + Equations.render(p.source).mathml + '</div>').join('') +
      '<p class="s-body">In text: ' + Equations.PRESETS.slice(0, 4).map((p) => '<span class="s-math" contenteditable="false">' +
      Equations.render(p.source, { display: false }).mathml + '</span>').join(' and ') + '.</p>';
    // Opened whole before its caret is taken away: the new document's last
    // steps, after its layout, focus the flow and put the caret at its start,
    // beside the first sample.
    const opened = await d.executeAsyncScript((b, done) => {
      window.RuvivUdod.newDocumentForCheck(b).then(() => done(true), (e) => done(String(e)));
    }, body);
    assert.equal(opened, true);
    await until(d, () => {
      const f = document.getElementById('doc-frame').contentDocument;
      return f && f.querySelectorAll('math').length >= 15 && f.fonts && f.fonts.check('16px "Latin Modern Math"', '∑');
    }, 20000);
    const sizes = await d.executeAsyncScript((done) => {
      const f = document.getElementById('doc-frame').contentDocument;
      f.fonts.load('16px "Latin Modern Math"', '∑').then(() => {
        done(Array.from(f.querySelectorAll('.s-equation math'), (m) => {
          const r = m.getBoundingClientRect();
          return [Math.round(r.width), Math.round(r.height), getComputedStyle(m).fontFamily];
        }));
      });
    });
    assert.equal(sizes.length, Equations.PRESETS.length);
    for (const [w, h, family] of sizes) {
      assert.ok(w > 5 && h > 5, 'drawn with a size: ' + w + 'x' + h);
      assert.match(family, /Latin Modern Math/);
    }
    // Where the marks were painted: the samples' boxes in the window's
    // pixels (the frame may be drawn zoomed), read against a screenshot.
    const seen = await d.executeScript(`
      const frame = document.getElementById('doc-frame');
      const scroller = document.getElementById('doc-scroll');
      if (scroller) scroller.scrollTop = 0;
      // No caret beside the first sample.
      frame.contentDocument.getSelection().removeAllRanges();
      const f = frame.getBoundingClientRect();
      const zoom = (f.height / frame.offsetHeight || 1) * (window.devicePixelRatio || 1);
      const boxes = (function () { const document = frame.contentDocument; ${Accents.SAMPLE_BOXES} })();
      return { boxes, zoom, offset: [f.x * (window.devicePixelRatio || 1), f.y * (window.devicePixelRatio || 1)] };`);
    const shot = await steadyScreenshot(d);
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    fs.writeFileSync(path.join(ARTIFACTS, 'equation-accents-webkit.png'), shot);
    const painted = Accents.paintedMarks(readPng(shot), seen.boxes, seen.zoom, seen.offset);
    fs.writeFileSync(path.join(ARTIFACTS, 'equation-presets-webkit.json'), JSON.stringify({ sizes, painted }));
    Accents.checkMarks(painted, 'WebKitGTK');
    // The presets in view for the screenshot to be looked at.
    await d.executeScript(() => {
      const frame = document.getElementById('doc-frame');
      const first = frame.contentDocument.querySelector('.s-equation');
      const zoom = frame.getBoundingClientRect().height / frame.offsetHeight || 1;
      document.getElementById('doc-scroll').scrollTop += first.getBoundingClientRect().top * zoom - 40;
    });
    await new Promise((r) => setTimeout(r, 300));
    await screenshot(d, path.join(ARTIFACTS, 'equation-presets-webkit.png'));
  } finally {
    await app.quit();
  }
});

// A document that shows no equation does not read the math face at mount; an
// equation that comes later is drawn in it all the same, whether it came
// through the dialog or another way (here typed-in markup, as a paste or an
// undo would bring it).
const EQUATION_ARRIVALS = [
  ['the equation dialog', () => {
    document.getElementById('btn-insert-equation').click();
    const tex = document.getElementById('equation-tex');
    tex.value = '\\sum_{i=1}^{n} i';
    tex.dispatchEvent(new Event('input'));
    document.getElementById('equation-ok').click();
  }],
  ['markup put in the flow', () => {
    const f = document.getElementById('doc-frame').contentDocument;
    f.getElementById('flow').focus();
    f.execCommand('insertHTML', false, '<span class="s-math" contenteditable="false"><math><munderover>' +
      '<mo>∑</mo><mi>i</mi><mi>n</mi></munderover></math></span>');
  }],
];

for (const [how, bring] of EQUATION_ARRIVALS) {
  test('the math face comes with the first equation of a document that had none: ' + how, { skip, timeout: 120000 }, async () => {
    const app = await launch();
    const d = app.driver;
    const face = () => {
      const f = document.getElementById('doc-frame').contentDocument;
      const found = Array.from(f.fonts).find((x) => /Latin Modern Math/.test(x.family));
      return found ? found.status : 'absent';
    };
    try {
      await booted(d);
      assert.equal(await d.executeScript(face), 'absent', 'a blank document reads no math face at mount');
      await d.executeScript(bring);
      const drawn = await until(d, () => {
        const f = document.getElementById('doc-frame').contentDocument;
        const m = f.querySelector('#flow math');
        const loaded = Array.from(f.fonts).some((x) => /Latin Modern Math/.test(x.family) && x.status === 'loaded');
        return m && loaded ? getComputedStyle(m).fontFamily : null;
      }, 5000);
      assert.match(drawn, /Latin Modern Math/);
    } finally {
      await app.quit();
    }
  });
}

// A Word file with equations opened at launch: its first layout already
// measures them in the math face. Laid out first in a fallback, the equations
// changed height when the face came, and every page below them (its notes at
// the foot) stayed misplaced until a second whole layout seconds later. The
// other faces (the Word stand-ins, bold and italic) may come after the first
// layout, more so on a loaded machine, and lay the pages out again as they
// should: only the equations' own face and heights are compared.
const EQUATIONS_DOCX = path.join(ROOT, '..', 'shared', 'corpus', 'docx', 'pandoc__equations.docx');

test('a Word file with equations is first laid out in the math face', {
  skip: skip || (!fs.existsSync(EQUATIONS_DOCX) && '../shared/corpus is absent'), timeout: 120000,
}, async () => {
  const home = makeHome();
  const file = path.join(home, 'equations.docx');
  fs.copyFileSync(EQUATIONS_DOCX, file);
  const app = await launch({ home, args: [file] });
  const d = app.driver;
  const seen = () => {
    const f = document.getElementById('doc-frame').contentDocument;
    const flow = f && f.getElementById('flow');
    if (!flow || !flow.querySelector('math') || !window.RuvivUdod.layoutTimesForCheck().length) return null;
    return {
      face: Array.from(f.fonts).some((x) => /Latin Modern Math/.test(x.family) && x.status === 'loaded'),
      heights: Array.from(flow.querySelectorAll('math'), (m) => Math.round(m.getBoundingClientRect().height)),
    };
  };
  try {
    const first = await until(d, seen, 60000);
    assert.ok(first.face, 'the math face is in the document at its first layout');
    // Settled: no layout waiting and every face asked for at the mount in.
    await until(d, () => !window.RuvivUdod.layoutPendingForCheck() || null, 30000);
    assert.deepEqual(await d.executeScript(seen), first);
  } finally {
    await app.quit();
  }
});
