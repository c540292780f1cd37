'use strict';
// The editor page in a real layout engine on its plain-browser road: the one-
// and two-page views (labels, turning limits, the wheel's distance and quiet
// time, swipes, the facing copy and a click in it, the stored choice), the left
// margin as a selection bar, A4 to Letter undone with the words, and Ctrl+P
// with the frame's print replaced by a recorder.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const os = require('node:os');
const H = require('../fixtures/paginate/harness.js');
const { servePage } = require('../lib/serve-page.js');

const PAGE_BREAK = '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
const FIVE = [1, 2, 3, 4, 5].map((n) => '<p class="s-body">Page ' + n + ' text ' +
  'that runs over several lines so that a line can be picked out of it by the margin. '.repeat(n === 1 ? 4 : 1) + '</p>' +
  (n === 1 ? '<table><tr><td>r1 a</td><td>r1 b</td></tr><tr><td>r2 a</td><td>r2 b</td></tr></table>' : '')).join(PAGE_BREAK);

let server;
let h;

function ready() {
  const f = document.getElementById('doc-frame');
  return document.getElementById('zoom-label').textContent === '100%' && !!f.contentDocument &&
    !!f.contentDocument.getElementById('flow') && !!window.RuvivUdod;
}

test.before(async () => {
  server = await servePage();
  // The five pages, put in the flow as the editor holds them and laid out,
  // in every browser the harness opens.
  h = await H.openEngine(server.url + 'index.html', ready, (browser) => browser.evaluate((flow) => {
    document.getElementById('doc-frame').contentDocument.getElementById('flow').innerHTML = flow;
    window.RuvivUdod.repaginate();
    return window.RuvivUdod.pages();
  }, FIVE));
});
test.after(async () => {
  if (h) await h.close();
  if (server) await server.close();
});

const run = (fn, arg) => h.evaluate(fn, arg);

test('one page and two pages: labels, turning limits, the live frame\'s slot and the facing copy', async () => {
  const got = await run(async () => {
    const $ = (id) => document.getElementById(id);
    const at = () => $('page-view-at').textContent;
    const out = {};
    $('btn-view-pages').click();
    out.one = [at(), $('page-view-prev').disabled, $('page-view-next').disabled, document.documentElement.dataset.pageView,
      $('doc-scroll').classList.contains('page-view-pages'), $('btn-view-pages').getAttribute('aria-pressed')];
    PageView.show(4);
    out.last = [at(), $('page-view-next').disabled, PageView.turn(1)];
    $('btn-view-two').click();
    await new Promise((r) => setTimeout(r, 50));
    PageView.show(3);
    const live = parseFloat($('doc-frame').style.left);
    out.pair = [at(), live > 0, PageView.facing() && !PageView.facing().hidden, $('page-view-prev').disabled];
    PageView.show(4);
    out.lone = [at(), $('page-view-next').disabled, PageView.facing().hidden, PageView.turn(1), PageView.turn(-1), at()];
    out.stored = localStorage.getItem('page.view');
    return out;
  });
  assert.deepEqual(got.one, ['Page 1 of 5', true, false, 'pages', true, 'true']);
  assert.deepEqual(got.last, ['Page 5 of 5', true, false]);
  assert.deepEqual(got.pair, ['Pages 3\u20134 of 5', true, true, false]);
  assert.deepEqual(got.lone, ['Page 5 of 5', true, true, false, true, 'Pages 3\u20134 of 5']);
  assert.equal(got.stored, 'two');
  await h.screenshot(path.join(os.tmpdir(), 'ruvivudod-two-pages.png'));
});

test('the wheel turns after 120 of distance and 350 ms of quiet; a swipe needs 32 px', async () => {
  const got = await run(async () => {
    const $ = (id) => document.getElementById(id);
    $('btn-view-pages').click();
    PageView.show(0);
    const wheel = (dy) => $('doc-scroll').dispatchEvent(new WheelEvent('wheel', { deltaY: dy, bubbles: true, cancelable: true }));
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    await wait(400);
    const out = [];
    wheel(100);
    out.push(PageView.shown());
    wheel(20);
    out.push(PageView.shown());
    wheel(200);
    out.push(PageView.shown(), 'quiet');
    // The distance gathered in the quiet time is kept: a little more turns.
    await wait(400);
    wheel(1);
    out.push(PageView.shown());
    // An engine without touch input (WebKitGTK on a desktop) has no Touch to make.
    let touches = false;
    try {
      touches = !!new Touch({ identifier: 0, target: $('doc-scroll'), clientX: 0, clientY: 0 });
    } catch {
      touches = false;
    }
    const swipes = [];
    if (touches) {
      const swipe = (dx, dy) => {
        const t0 = new Touch({ identifier: 1, target: $('doc-scroll'), clientX: 300, clientY: 300 });
        const t1 = new Touch({ identifier: 1, target: $('doc-scroll'), clientX: 300 + dx, clientY: 300 + dy });
        $('doc-scroll').dispatchEvent(new TouchEvent('touchstart', { touches: [t0], changedTouches: [t0] }));
        $('doc-scroll').dispatchEvent(new TouchEvent('touchend', { touches: [], changedTouches: [t1] }));
        return PageView.shown();
      };
      PageView.show(0);
      await wait(400);
      swipes.push(swipe(-31, 0), swipe(-32, 0), swipe(0, -32), swipe(40, 5));
    }
    return { out, touches, swipes };
  });
  assert.deepEqual(got.out, [0, 1, 1, 'quiet', 2]);
  if (got.touches) assert.deepEqual(got.swipes, [0, 1, 2, 1]);
});

test('moving the caret onto the facing page shows it live; a click in the copy puts the caret there', async () => {
  const got = await run(async () => {
    const $ = (id) => document.getElementById(id);
    const d = $('doc-frame').contentDocument;
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    $('btn-view-two').click();
    PageView.show(0);
    await wait(900);
    const facing = PageView.facing();
    const copy = facing.contentDocument;
    const ready = !!Array.from(copy.querySelectorAll('#flow > p')).find((q) => q.textContent.startsWith('Page 2')) && copy.getElementById('flow').getAttribute('contenteditable');
    // Click on page 2's paragraph in the copy.
    const p2 = Array.from(copy.querySelectorAll('#flow > p')).find((q) => q.textContent.startsWith('Page 2'));
    const r = p2.getBoundingClientRect();
    copy.dispatchEvent(new MouseEvent('mousedown', { clientX: r.left + 5, clientY: r.top + 5, button: 0, bubbles: true }));
    p2.dispatchEvent(new MouseEvent('mousedown', { clientX: r.left + 5, clientY: r.top + 5, button: 0, bubbles: true, cancelable: true }));
    await wait(50);
    const sel = d.getSelection();
    const inP2 = !!sel.anchorNode && Array.from(d.querySelectorAll('#flow > p')).find((q) => q.textContent.startsWith('Page 2')).contains(sel.anchorNode);
    return { ready, inP2, shown: PageView.shown(), label: $('page-view-at').textContent };
  });
  assert.deepEqual(got.ready === false || got.ready === 'false', true, 'the copy is never editable');
  assert.equal(got.inP2, true);
  assert.equal(got.shown, 1);
  assert.equal(got.label, 'Pages 1\u20132 of 5');
  await run(() => document.getElementById('btn-view-scroll').click());
});

// A long document: the copy holds the spread's pages and their neighbours
// only, the facing page standing exactly where it stands live, and a click on
// it reaches the same paragraph of the live flow past the pages left out.
test('the facing copy of a long document holds only the pages around the spread, in their places', async () => {
  const forty = Array.from({ length: 40 }, (_, i) => '<p class="s-body">Leaf ' + (i + 1) + ' ' +
    'words that fill a line or two of the page so that each page holds a paragraph. '.repeat(3) + '</p>').join(PAGE_BREAK);
  const got = await run(async (flowHtml) => {
    const $ = (id) => document.getElementById(id);
    const d = $('doc-frame').contentDocument;
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    const before = d.getElementById('flow').innerHTML;
    d.getElementById('flow').innerHTML = flowHtml;
    window.RuvivUdod.repaginate();
    const leaf = (doc, n) => Array.from(doc.querySelectorAll('#flow > p')).find((q) => q.textContent.startsWith('Leaf ' + n + ' '));
    // The caret on leaf 21: the view follows it to the spread of 21 and 22.
    const r = d.createRange();
    r.setStart(leaf(d, 21).firstChild, 2);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    $('btn-view-two').click();
    await wait(900);
    const copy = PageView.facing().contentDocument;
    const copied = Array.from(copy.querySelectorAll('#flow > p'), (q) => Number(q.textContent.split(' ')[1]));
    const live22 = leaf(d, 22).getBoundingClientRect();
    const copy22 = leaf(copy, 22).getBoundingClientRect();
    copy.dispatchEvent(new MouseEvent('mousedown', { clientX: copy22.left + 5, clientY: copy22.top + 5, button: 0, bubbles: true }));
    await wait(50);
    const sel = d.getSelection();
    const out = {
      pages: window.RuvivUdod.pages(),
      copied,
      dy: Math.abs(live22.top - copy22.top),
      dx: Math.abs(live22.left - copy22.left),
      caretIn22: !!sel.anchorNode && leaf(d, 22).contains(sel.anchorNode),
      shown: PageView.shown(),
      label: $('page-view-at').textContent,
    };
    // A turn to the next spread finds its facing page in the copy already.
    PageView.turn(1);
    out.turned = !!leaf(PageView.facing().contentDocument, 24);
    $('btn-view-scroll').click();
    d.getElementById('flow').innerHTML = before;
    window.RuvivUdod.repaginate();
    return out;
  }, forty);
  assert.equal(got.pages, 40);
  assert.deepEqual(got.copied, [19, 20, 21, 22, 23, 24], 'the spread of leaves 21 and 22, and the two pages either side');
  assert.ok(got.dy < 0.5 && got.dx < 0.5, 'the facing page stands where it stands live: ' + got.dx + ', ' + got.dy);
  assert.equal(got.caretIn22, true, 'the click reached the same paragraph live');
  assert.equal(got.shown, 21);
  assert.equal(got.label, 'Pages 21\u201322 of 40');
  assert.equal(got.turned, true);
});

test('the left margin selects a line, a row, a paragraph and a page; not within the slack, nor by touch', async () => {
  const got = await run(async () => {
    const $ = (id) => document.getElementById(id);
    $('btn-view-scroll').click();
    const d = $('doc-frame').contentDocument;
    const sel = d.getSelection();
    const page = d.querySelector('.ruvivudod-page').getBoundingClientRect();
    const flow = d.getElementById('flow').getBoundingClientRect();
    const textLeft = flow.left;
    const press = (x, y, o) => {
      const opts = Object.assign({ clientX: x, clientY: y, button: 0, bubbles: true, cancelable: true, detail: 1 }, o || {});
      d.documentElement.dispatchEvent(new PointerEvent('pointerdown', Object.assign({ pointerType: (o && o.pointerType) || 'mouse' }, opts)));
      const target = d.elementFromPoint(x, y) || d.body;
      const e = new MouseEvent('mousedown', opts);
      target.dispatchEvent(e);
      target.dispatchEvent(new MouseEvent('mouseup', opts));
      return e.defaultPrevented;
    };
    const p1 = Array.from(d.querySelectorAll('#flow > p')).find((q) => q.textContent.startsWith('Page 1'));
    const lines = Array.from((() => { const r = d.createRange(); r.selectNodeContents(p1); return r.getClientRects(); })());
    const line2 = lines.find((l) => l.top > lines[0].bottom - 1);
    const out = {};
    sel.removeAllRanges();
    press(textLeft - 1, line2.top + 5);
    out.slack = sel.isCollapsed;
    press(textLeft - 10, line2.top + 5, { pointerType: 'touch' });
    out.touch = sel.isCollapsed;
    press(textLeft - 10, line2.top + 5);
    out.line = sel.toString();
    const row = d.querySelector('#flow table tr').getBoundingClientRect();
    press(textLeft - 10, row.top + row.height / 2);
    out.row = sel.toString().replace(/\s+/g, ' ').trim();
    press(textLeft - 10, line2.top + 5, { detail: 2 });
    out.paragraph = sel.toString().trim() === p1.textContent.trim();
    press(textLeft - 10, line2.top + 5, { detail: 3 });
    out.page = [sel.toString().startsWith('Page 1'), sel.toString().includes('r2 b'), !sel.toString().includes('Page 2')];
    // Shift: from a caret in the third line, extend to the second line's start.
    const line3 = lines.find((l) => l.top > line2.bottom - 1);
    const c = d.caretRangeFromPoint(line3.left + 30, line3.top + 5);
    sel.removeAllRanges();
    sel.addRange(c);
    press(textLeft - 10, line2.top + 5, { shiftKey: true });
    out.shift = sel.toString().length > 0 && sel.focusNode && sel.anchorOffset === c.startOffset;
    out.pageLeft = page.left;
    return out;
  });
  assert.equal(got.slack, true, '1 px left of the text is not the margin: only a caret');
  assert.equal(got.touch, true, 'a touch press is not a margin press: only a caret');
  assert.ok(got.line.length > 20 && got.line.length < 120, 'one visual line: ' + JSON.stringify(got.line));
  assert.equal(got.row, 'r1 a r1 b');
  assert.equal(got.paragraph, true);
  assert.deepEqual(got.page, [true, true, true]);
  assert.equal(got.shift, true);
});

test('A4 to Letter, typing, then Ctrl+Z twice: the words, then the paper with them', async () => {
  const got = await run(async () => {
    const $ = (id) => document.getElementById(id);
    const d = $('doc-frame').contentDocument;
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    const width = () => Math.round(d.querySelector('.ruvivudod-page').getBoundingClientRect().width);
    const before = [width(), $('page-size').value];
    const p1 = Array.from(d.querySelectorAll('#flow > p')).find((q) => q.textContent.startsWith('Page 1'));
    d.getElementById('flow').focus();
    $('page-size').value = 'Letter';
    $('page-size').dispatchEvent(new Event('change'));
    await wait(100);
    const letter = [width(), $('page-size').value];
    p1.firstChild.data = 'Changed ';
    p1.dispatchEvent(new InputEvent('input', { bubbles: true }));
    await wait(50);
    const z = new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true, cancelable: true });
    d.getElementById('flow').dispatchEvent(z);
    await wait(200);
    const once = [width(), p1.isConnected ? null : 'replaced'];
    d.getElementById('flow').dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true, cancelable: true }));
    await wait(200);
    return { before, letter, once, after: [width(), $('page-size').value], text: Array.from(d.querySelectorAll('#flow > p')).find((q) => q.textContent.startsWith('Page 1')).textContent.slice(0, 6) };
  });
  assert.deepEqual(got.before, [794, 'A4']);
  assert.deepEqual(got.letter, [816, 'Letter']);
  assert.equal(got.once[0], 816, 'the first undo takes back the typing, on Letter');
  assert.deepEqual(got.after, [794, 'A4']);
  assert.equal(got.text, 'Page 1');
});

test('Ctrl+P opens the frame\'s print with no gap between pages, then the screen layout comes back', async () => {
  const got = await run(async () => {
    const $ = (id) => document.getElementById(id);
    const d = $('doc-frame').contentDocument;
    const w = d.defaultView;
    const seen = [];
    w.print = () => seen.push(d.querySelector('.ruvivudod-page:nth-child(2)').style.top);
    d.getElementById('flow').dispatchEvent(new KeyboardEvent('keydown', { key: 'p', ctrlKey: true, bubbles: true, cancelable: true }));
    await new Promise((r) => setTimeout(r, 900));
    return { seen, after: d.querySelector('.ruvivudod-page:nth-child(2)').style.top };
  });
  assert.equal(got.seen.length, 1, 'the print dialog opened once');
  assert.equal(parseFloat(got.after) - parseFloat(got.seen[0]), 24, 'the 24 px screen gap is back after');
});
