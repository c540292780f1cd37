'use strict';
// The ribbon in a real layout engine (headless Chromium on a page of the
// ribbon's markup and the page's own stylesheets):
// the fitter sheds and restores controls as the window narrows and widens,
// every id stays unique at every width, menus are placed and closed, and the
// state at the caret reads computed styles as the person sees them.
// Screenshots land in tests/artifacts/ for a person to look at.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const browser = require('../lib/ribbon-browser.js');

const SHOTS = path.join(__dirname, '..', 'artifacts');
const skip = !browser.chromiumAvailable() && 'Chromium is not installed (tools/deps installs it)';

async function layoutFacts(page) {
  return page.evaluate(() => {
    const ids = Array.from(document.querySelectorAll('[id]')).map((n) => n.id);
    const home = document.querySelector('.ribbon-panel[data-tab="home"]');
    return {
      ids,
      repeated: ids.filter((id, i) => ids.indexOf(id) !== i),
      // The open panel's; a closed one is fitted as it opens.
      overflowing: Array.from(document.querySelectorAll('.ribbon-panel.active'))
        .filter((p) => p.scrollWidth > p.clientWidth + 1).map((p) => p.getAttribute('data-tab')),
      // The Home panel's: the page's other panels hold more controls and shed
      // at their own widths.
      shed: Array.from(home.querySelectorAll('.more-shed > [id]')).map((n) => n.id),
      homeOrder: Array.from(home.querySelectorAll('[id]')).map((n) => n.id),
      shownMores: Array.from(home.querySelectorAll('details.group-more')).map((d) => !d.hidden),
      styleMoreShown: !document.getElementById('style-more').hidden,
    };
  });
}

test('the fitter sheds controls into their Mores as the window narrows and brings them back', { skip }, async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  const s = await browser.open(1360, 520);
  try {
    await s.page.evaluate(() => window.__mount('<p class="s-body">Hello <b>bold</b> world</p>'));
    const wide = await layoutFacts(s.page);
    assert.deepEqual(wide.shed, []);
    assert.deepEqual(wide.shownMores, [false, false, false], 'a More with nothing shed is hidden');
    let last = 0;
    for (const width of [1360, 1000, 720]) {
      await s.page.setViewportSize({ width, height: 520 });
      await s.page.waitForTimeout(120);
      await s.page.screenshot({ path: path.join(SHOTS, `ribbon-${width}.png`) });
      const f = await layoutFacts(s.page);
      assert.deepEqual(f.repeated, [], `ids repeated at ${width}`);
      assert.deepEqual([...f.ids].sort(), [...wide.ids].sort(), `the same ids at ${width}`);
      assert.deepEqual(f.overflowing, [], `panels overflowing at ${width}`);
      assert.ok(f.styleMoreShown, 'the Styles More is permanent');
      assert.ok(f.shed.length >= last, 'narrower never sheds less');
      last = f.shed.length;
    }
    const narrow = await layoutFacts(s.page);
    // Each other tab opens fitted at this width, its ids still once each.
    for (const tab of ['insert', 'layout', 'references', 'review', 'view']) {
      await s.page.click(`.ribbon-tab[data-tab="${tab}"]`);
      const f = await layoutFacts(s.page);
      assert.deepEqual(f.overflowing, [], `the ${tab} panel overflows as it opens at 720`);
      assert.deepEqual(f.repeated, [], `ids repeated with ${tab} open`);
    }
    await s.page.click('.ribbon-tab[data-tab="home"]');
    assert.ok(narrow.shed.includes('btn-format-painter') && narrow.shed.includes('btn-subscript'), 'the first to leave left');
    assert.ok(!narrow.shed.includes('btn-paste-plain') && !narrow.shed.includes('paste-split'), 'Clipboard keeps its floor of two');
    assert.ok(narrow.shownMores.some(Boolean));
    // A shed control still works from its More.
    const italicShed = narrow.shed.includes('btn-italic');
    if (italicShed) {
      await s.page.evaluate(() => { window.__log.length = 0; document.getElementById('btn-italic').click(); });
      assert.deepEqual(await s.page.evaluate(() => window.__log.filter((e) => e[0] === 'commit').map((e) => e[1])), ['italic']);
    }
    await s.page.setViewportSize({ width: 1360, height: 520 });
    await s.page.waitForTimeout(120);
    const back = await layoutFacts(s.page);
    assert.deepEqual(back.shed, []);
    assert.deepEqual(back.homeOrder, wide.homeOrder, 'every control is back in its place');
    assert.deepEqual(back.shownMores, [false, false, false]);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a More opens placed on screen; a palette inside it closes first on Escape; tabs switch', { skip }, async () => {
  const s = await browser.open(720, 520);
  try {
    await s.page.evaluate(() => window.__mount('<p class="s-body">text</p>'));
    await s.page.evaluate(() => document.getElementById('btn-strike').closest('.ribbon-group')
      .querySelector('details.group-more > summary').click());
    await s.page.click('#text-colour-menu > summary');
    await s.page.waitForTimeout(50);
    await s.page.screenshot({ path: path.join(SHOTS, 'ribbon-720-palette.png') });
    const placed = await s.page.evaluate(() => {
      const r = document.getElementById('text-colour-swatches').getBoundingClientRect();
      return r.left >= 8 && r.right <= window.innerWidth - 8 + 0.5 && r.top >= 8;
    });
    assert.ok(placed, 'the palette lies inside the window');
    const open = () => s.page.evaluate(() => Array.from(document.querySelectorAll('.ribbon details[open]')).map((d) => d.id || d.className));
    assert.deepEqual(await open(), ['group-more', 'text-colour-menu']);
    await s.page.keyboard.press('Escape');
    assert.deepEqual(await open(), ['group-more']);
    assert.equal(await s.page.evaluate(() => document.activeElement.parentElement.id), 'text-colour-menu');
    await s.page.keyboard.press('Escape');
    assert.deepEqual(await open(), []);
    await s.page.click('.ribbon-tab[data-tab="view"]');
    const visible = await s.page.evaluate(() => Array.from(document.querySelectorAll('.ribbon-panel'))
      .filter((p) => getComputedStyle(p).visibility === 'visible').map((p) => p.getAttribute('data-tab')));
    assert.deepEqual(visible, ['view']);
    await s.page.screenshot({ path: path.join(SHOTS, 'ribbon-720-view.png') });
    await s.page.keyboard.press('Control+F1');
    await s.page.screenshot({ path: path.join(SHOTS, 'ribbon-720-collapsed.png') });
    assert.equal(await s.page.evaluate(() => document.getElementById('ribbon-content').getBoundingClientRect().height), 0);
    await s.page.click('.ribbon-tab[data-tab="home"]');
    await s.page.screenshot({ path: path.join(SHOTS, 'ribbon-720-dropped.png') });
    const dropped = await s.page.evaluate(() => {
      const panel = document.querySelector('.ribbon-panel[data-tab="home"]');
      return panel.scrollWidth <= panel.clientWidth + 1 && document.getElementById('ribbon-content').getBoundingClientRect().height > 50;
    });
    assert.ok(dropped, 'the dropped panel is laid out and fitted');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the state at the caret reads computed styles as drawn', { skip }, async () => {
  const s = await browser.open(1360, 520);
  try {
    await s.page.evaluate(() => window.__mount(
      '<p class="s-body" id="p14" style="font-size:14px">fourteen</p>' +
      '<p class="s-body" id="p16">sixteen <b id="b">bold</b></p>' +
      '<p class="s-body" id="lh" style="line-height:1.16">spaced</p>' +
      '<p class="s-body j" id="just">justified</p>' +
      '<h2 class="s-h2" id="h">Heading</h2>' +
      '<p class="s-body" id="cal" style="font-family:Calibri">calibri</p>' +
      '<p class="s-body" id="ser" style="font-family:serif">serif</p>' +
      '<ul id="list"><li>item</li></ul>' +
      '<p class="s-body" id="pic"><img id="img" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" width="20" height="20"></p>'));
    const at = (id, offset = 1, selectImage = false) => s.page.evaluate(([id, offset, selectImage]) => {
      const m = window.__main;
      const doc = m.state.doc;
      const node = doc.getElementById(id);
      const r = doc.createRange();
      if (selectImage) { r.setStart(node.parentNode, 0); r.setEnd(node.parentNode, 1); } else { r.setStart(node.firstChild, offset); r.collapse(true); }
      const sel = doc.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
      m.syncRibbonState();
      const box = (b) => ({ value: document.getElementById(b).value, label: document.getElementById(b).options[0].textContent });
      const on = (b) => document.getElementById(b).classList.contains('active');
      return {
        size: box('font-size'), font: box('font-family'), fontTitle: document.getElementById('font-family').title,
        lines: box('line-height'), first: box('first-line'), space: box('space-after'),
        justify: on('btn-align-justify'), left: on('btn-align-left'), bold: on('btn-bold'),
        keepNext: document.getElementById('chk-keep-with-next').checked, style: document.getElementById('status-style').textContent,
        h2: on('btn-style-h2'), picture: !document.querySelector('.ribbon-tab[data-tab="ctx-image"]').classList.contains('hidden'),
      };
    }, [id, offset, selectImage]);
    await s.page.evaluate(() => { window.__main.state.doc.defaultView.focus(); });
    let r = await at('p14');
    assert.deepEqual(r.size, { value: '', label: '10.5' });
    r = await at('p16');
    assert.deepEqual(r.size, { value: '12', label: 'pt' });
    assert.deepEqual(r.font, { value: "'Noto Sans', 'Segoe UI', sans-serif", label: 'Font' });
    assert.deepEqual(r.lines, { value: '', label: '1.2' }, 'normal line height reads 1.2, beyond 1.15 by the tolerance');
    assert.deepEqual(r.first, { value: '0', label: 'Line 1' });
    assert.deepEqual(r.space, { value: '0.55', label: 'Space' });
    assert.equal(r.left, true);
    assert.equal(r.style, 'Body');
    r = await at('b');
    assert.equal(r.bold, true);
    r = await at('lh');
    assert.deepEqual(r.lines, { value: '1.15', label: 'Lines' });
    r = await at('just');
    assert.equal(r.justify, true);
    assert.equal(r.left, false);
    r = await at('h');
    assert.equal(r.keepNext, true, 'a heading keeps with the next by rule');
    assert.equal(r.h2, true);
    assert.equal(r.style, 'Heading 2');
    r = await at('list');
    assert.deepEqual([r.lines.label, r.first.label, r.space.label], ['Lines', 'Line 1', 'Space']);
    await s.page.evaluate(() => { window.__invoke = async () => ['Noto Sans', 'DejaVu Serif']; return window.__main.loadInstalledFonts(); });
    r = await at('cal');
    assert.deepEqual(r.font, { value: '', label: 'Calibri' });
    assert.equal(r.fontTitle, 'Font family: Calibri is not installed on this computer, so the text is shown in another font');
    r = await at('ser');
    assert.equal(r.fontTitle, 'Font family', 'a generic family is never missing');
    // Marks over a selection: all of it must carry the mark, decorations of
    // ancestors included, whether the engine is asked or the probe answers.
    const marks = await s.page.evaluate(() => {
      const m = window.__main;
      const doc = m.state.doc;
      const flow = m.state.flow;
      flow.insertAdjacentHTML('beforeend', '<p id="m1"><b>all bold</b><b><i>still</i> bold</b></p>' +
        '<p id="m2"><b>bold</b> plain</p><p id="m3"><u>under <span>lined</span></u></p>' +
        '<p id="m4"><i>slanted</i><span data-orvelpage-hidden="1">hidden</span><i>too</i></p>');
      const over = (id) => {
        const r = doc.createRange();
        r.selectNodeContents(doc.getElementById(id));
        doc.getSelection().removeAllRanges();
        doc.getSelection().addRange(r);
        m.syncRibbonState();
        return ['btn-bold', 'btn-italic', 'btn-underline'].map((b) => document.getElementById(b).classList.contains('active'));
      };
      return [over('m1'), over('m2'), over('m3'), over('m4')];
    });
    assert.deepEqual(marks, [[true, false, false], [false, false, false], [false, false, true], [false, true, false]]);
    r = await at('img', 0, true);
    assert.equal(r.picture, true);
    assert.equal(r.bold, false, 'a picked picture shows no marks');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});
