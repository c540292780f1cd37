'use strict';
// The pagination engine and the layout driver in a real layout engine
// (headless Chromium on the test page of tests/fixtures/paginate): page ends,
// cuts and their rejoining, keeps, oversize blocks, breaks, floats, the caret,
// headers, footers and page numbers.
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('../fixtures/paginate/harness.js');

// Letter with 1 in margins: 816 x 1056 px, text from 96 to 960 px, so page
// ends fall on whole pixels.
const LETTER = { page: { size: 'Letter', margins: [25.4, 25.4, 25.4, 25.4] } };
const LIMIT = 960;
const SVG = (w, h) => 'data:image/svg+xml,' + encodeURIComponent(
  `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><rect width="${w}" height="${h}" fill="#9ab"/></svg>`);

let h;
test.before(async () => { h = await H.open(); });
test.after(async () => { if (h) await h.close(); });

const run = (fn, arg) => h.evaluate(fn, arg);
const layout = () => run(() => TestPage.repaginate());

// Mounts a flow, then sizes the block marked data-probe so that its top (or
// bottom) lands `at` px from the top of the flow, and lays out.
async function placeAt(flowHtml, edge, at, manifest) {
  await h.mount(flowHtml, manifest || LETTER);
  return run(([edge, at]) => {
    const flow = TestPage.state.flow;
    const filler = flow.querySelector('[data-filler]');
    const probe = flow.querySelector('[data-probe]');
    const top = flow.getBoundingClientRect().top;
    const now = probe.getBoundingClientRect()[edge] - top;
    filler.style.height = (parseFloat(filler.style.height) + at - now) + 'px';
    const placed = probe.getBoundingClientRect()[edge] - top;
    const r = TestPage.repaginate();
    return { placed, pages: r.pages, again: r.again, cut: probe.hasAttribute('data-orvelpage-cut') };
  }, [edge, at]);
}

test('a block whose bottom is no more than half a pixel past the foot fits', async () => {
  const flow = '<div data-filler style="height:100px;margin:0"></div><div data-probe style="height:50px;margin:0"></div>';
  const fits = await placeAt(flow, 'bottom', LIMIT + 0.5);
  assert.equal(fits.placed, LIMIT + 0.5);
  assert.equal(fits.pages, 1);
  const over = await placeAt(flow, 'bottom', LIMIT + 0.75);
  assert.equal(over.pages, 2);
});

test('a breakable block is cut with more than 24 px of room above the foot, and moved whole with 24', async () => {
  const flow = '<div data-filler style="height:100px;margin:0"></div>' +
    '<p data-probe data-orvelpage-no-widow-control="1" style="margin:0;line-height:22px">' + 'words that wrap over several lines '.repeat(12) + '</p>';
  const at24 = await placeAt(flow, 'top', LIMIT - 24);
  assert.equal(at24.cut, false);
  assert.equal(at24.pages, 2);
  const moved = await run(() => {
    const p = TestPage.state.flow.querySelector('[data-probe]');
    return p.previousElementSibling.classList.contains('page-gap');
  });
  assert.ok(moved, 'the paragraph begins the second page whole');
  const at245 = await placeAt(flow, 'top', LIMIT - 24.5);
  assert.equal(at245.cut, true);
  assert.equal(at245.again, null);
});

// Word keeps two lines of a paragraph at a page's foot and two at the next
// page's head, unless the paragraph turns widow control off: the first line
// alone no longer stays, nor does the last go on alone.
test('a paragraph cut at a page\'s foot keeps two lines on each side, unless it turns widow control off', async () => {
  const para = (own) => '<div data-filler style="height:100px;margin:0"></div>' +
    `<p data-probe ${own ? 'data-orvelpage-no-widow-control="1" ' : ''}style="margin:0;line-height:22px">` +
    Array.from({ length: 6 }, (_, i) => `line${i} line${i}`).join('<br>') + '</p>';
  const cases = [
    // [room above the foot in lines, widow control off, lines left on the page or 0 when moved whole]
    [1.5, false, 0], [1.5, true, 1], [5.5, false, 4], [5.5, true, 5], [3.5, false, 3],
  ];
  for (const [room, own, kept] of cases) {
    for (const exact of [false, true]) {
      await placeAt(para(own), 'top', LIMIT - room * 22);
      const r = await run((exact) => {
        Paginate.exact = exact;
        try {
          const res = TestPage.repaginate();
          const p = TestPage.state.flow.querySelector('[data-probe]');
          const lines = Math.round(p.getBoundingClientRect().height / 22);
          return { again: res.again, moved: p.previousElementSibling.classList.contains('page-gap'), lines, cut: p.hasAttribute('data-orvelpage-cut') };
        } finally {
          Paginate.exact = false;
        }
      }, exact);
      const name = `${room} lines of room${own ? ', widow control off' : ''}${exact ? ', exact' : ''}`;
      if (kept === 0) assert.ok(r.moved && !r.cut, name + ': moved whole');
      else assert.deepEqual([r.cut, r.lines], [true, kept], name);
      assert.equal(r.again, null, name);
    }
  }
});

test('a heading moves to the next page with its paragraph; one that begins its page stays', async () => {
  const para = '<p class="s-body">' + 'text of the paragraph that follows the heading '.repeat(10) + '</p>';
  // Room below the heading for one line of the paragraph only.
  const r = await placeAt('<div data-filler style="height:100px;margin:0"></div><h2 data-probe style="margin:0">Heading</h2>' +
    para, 'bottom', LIMIT - 30);
  assert.equal(r.pages, 2);
  const onPage = await run(() => {
    const hd = TestPage.state.flow.querySelector('h2');
    return { gapBefore: hd.previousElementSibling.classList.contains('page-gap') };
  });
  assert.ok(onPage.gapBefore, 'the heading begins page 2');

  // A heading at the top of a page whose follower cannot fit never moves.
  await h.mount('<h2>Lone heading</h2><img src="' + SVG(400, 1200) + '" style="margin:0">', LETTER);
  const first = await run(() => {
    TestPage.repaginate();
    const hd = TestPage.state.flow.querySelector('h2');
    return !hd.previousElementSibling || !hd.previousElementSibling.classList.contains('page-gap');
  });
  assert.ok(first, 'the heading stays on page 1');
});

// A paragraph of three lines cannot be cut with two on each side, so it
// goes whole; its heading must go with it, though two of its lines would fit
// below the heading. One of four or five lines is cut two and the rest, at
// its hard line breaks, the heading staying.
test('a heading goes with a paragraph too short to cut, and stays above one cut at a hard line break', async () => {
  const flow = (lines) => '<div data-filler style="height:100px;margin:0"></div>' +
    '<h2 data-probe style="margin:0;line-height:30px">Heading</h2><p style="margin:0;line-height:22px">' +
    Array.from({ length: lines }, (_, i) => `line${i} line${i}`).join('<br>') + '</p>';
  for (const [lines, moved, kept] of [[3, true, 3], [4, false, 2], [5, false, 2]]) {
    for (const exact of [false, true]) {
      await placeAt(flow(lines), 'bottom', LIMIT - 2.5 * 22);
      const r = await run((exact) => {
        Paginate.exact = exact;
        try {
          const res = TestPage.repaginate();
          const hd = TestPage.state.flow.querySelector('h2');
          const p = hd.nextElementSibling;
          return {
            again: res.again, pages: res.pages,
            headingMoved: hd.previousElementSibling.classList.contains('page-gap'),
            paraWithHeading: !p.classList.contains('page-gap'),
            lines: Array.from(TestPage.state.flow.querySelectorAll('p')).map((q) => Math.round(q.getBoundingClientRect().height / 22)),
          };
        } finally {
          Paginate.exact = false;
        }
      }, exact);
      const name = `${lines} lines${exact ? ', exact' : ''}`;
      assert.equal(r.pages, 2, name);
      assert.equal(r.headingMoved, moved, name + ': heading on page ' + (moved ? 2 : 1));
      assert.ok(r.paraWithHeading, name + ': the paragraph begins below its heading');
      assert.deepEqual(r.lines, kept === lines ? [lines] : [kept, lines - kept], name + ': lines on each page');
      assert.equal(r.again, null, name);
    }
  }
});

test('a picture taller than a page overflows, and what follows starts on a page boundary counted in every page it spans', async () => {
  await h.mount('<p class="s-body">Before.</p><div class="s-pagebreak" data-page-break="1"></div>' +
    '<img src="' + SVG(400, 2000) + '" style="width:400px;height:2000px;margin:0">' +
    '<p class="s-body" id="after">After the picture.</p>', LETTER);
  const r = await run(() => {
    const res = TestPage.repaginate();
    const s = TestPage.state;
    const after = s.flow.querySelector('#after');
    const top = after.getBoundingClientRect().top - s.flow.getBoundingClientRect().top;
    const startsBySpacer = 1 + s.flow.querySelectorAll(':scope > .page-gap[data-page-start]').length;
    return { pages: res.pages, top, finder: s.pageFinder(after), startsBySpacer, info: s.pageInfo.map((i) => i.label) };
  });
  // Page 2 holds the picture, which spans ceil(2000 / 864) = 3 pages.
  assert.equal(r.pages, 5);
  // A page's first block lands below its text top by at most its spacer's
  // own bottom margin (0.55em here).
  const pageTop = 4 * (1056 + 24) + 96;
  assert.ok(r.top >= pageTop - 0.5 && r.top < pageTop + 9, `begins at ${r.top}, not ${pageTop}`);
  assert.equal(r.finder, 5, 'the paragraph after the picture is numbered on page 5');
  assert.equal(r.startsBySpacer, 2, 'spacers alone would count page 2');
  assert.deepEqual(r.info, ['1', '2', '3', '4', '5']);

  // At the very end the picture adds no empty page after it.
  await h.mount('<img src="' + SVG(400, 2000) + '" style="width:400px;height:2000px;margin:0">', LETTER);
  assert.equal((await layout()).pages, 3);
});

test('an odd-page section break starts its section on an odd page; a closing page break adds none', async () => {
  const pb = '<div class="s-pagebreak" data-page-break="1"></div>';
  const flow = '<p>One</p>' + pb + '<p>Two</p>' + pb + '<p>Three</p>' +
    '<div class="s-sectionbreak" data-page-break="1" data-section="S1" data-break="oddPage"></div><p id="five">Five</p>' + pb;
  await h.mount(flow, Object.assign({ sections: { S1: { break: 'oddPage' } } }, LETTER));
  const r = await run(() => {
    const res = TestPage.repaginate();
    const s = TestPage.state;
    const five = s.flow.querySelector('#five');
    return {
      pages: res.pages,
      startsFive: s.pageStarts.filter((e) => e === five).length,
      fivePage: s.pageFinder(five),
      sectionStart: s.pageInfo.findIndex((i) => i.section === 'S1') + 1,
    };
  });
  assert.equal(r.pages, 5, 'page 4 is left blank');
  assert.equal(r.startsFive, 1);
  assert.equal(r.fivePage, 5);
  assert.equal(r.sectionStart, 5);
});

test('odd and even section starts go by the page number, a restarted one included', async () => {
  const pb = '<div class="s-pagebreak" data-page-break="1"></div>';
  const flow = '<p>One</p>' + pb + '<p>Two</p>' + pb + '<p>Three</p>' +
    '<div class="s-sectionbreak" data-page-break="1" data-section="S1" data-break="oddPage"></div><p id="four">Four</p>';
  // [section, document's first number, pages, the section's first page and its number]
  const cases = [
    [{ break: 'oddPage', numbering: { restart: 1 } }, 1, 4, 4, 1],
    [{ break: 'oddPage', numbering: { restart: 2 } }, 1, 5, 5, 2],
    [{ break: 'oddPage' }, 2, 4, 4, 5],
  ];
  for (const [section, from, pages, start, number] of cases) {
    const manifest = Object.assign({ sections: { S1: section } }, LETTER);
    manifest.furniture = { pageNumbers: true, numberFrom: from, parts: {} };
    await h.mount(flow, manifest);
    const r = await run(() => {
      const res = TestPage.repaginate();
      const s = TestPage.state;
      const first = s.pageInfo.find((i) => i.section === 'S1');
      return { pages: res.pages, page: s.pageFinder(s.flow.querySelector('#four')), number: first.number };
    });
    const name = JSON.stringify(section) + ' from ' + from;
    assert.equal(r.pages, pages, name);
    assert.equal(r.page, start, name);
    assert.equal(r.number, number, name);
  }
});

test('a picture floating beside its paragraph that would run past the foot moves with it', async () => {
  const fig = '<p class="s-figure" data-probe><img data-wrap="square" src="' + SVG(160, 300) +
    '" style="float:right;width:160px;height:300px;margin:0 0 0 12px">A short caption line.</p>';
  const r = await placeAt('<div data-filler style="height:100px;margin:0"></div>' + fig, 'top', LIMIT - 120);
  assert.equal(r.pages, 2);
  const moved = await run(() => {
    const p = TestPage.state.flow.querySelector('[data-probe]');
    return p.previousElementSibling.classList.contains('page-gap') && !p.hasAttribute('data-orvelpage-cut');
  });
  assert.ok(moved);
});

const LONG = 'a long sentence that runs on and on across the page, ';

test('fifty passes leave the markup byte-identical and every cut is joined back exactly', async () => {
  const rows = Array.from({ length: 90 }, (_, i) => `<tr><td>r${i}</td><td>${i % 7 ? 'x' : '<table><tbody><tr><td>inner</td></tr><tr><td>inner2</td></tr></tbody></table>'}</td></tr>`).join('');
  const flow = '<p class="s-body" data-block-id="01A">' + LONG.repeat(6) + '<strong>' + LONG.repeat(40) + '</strong></p>' +
    '<table data-block-id="01B"><colgroup><col><col></colgroup><thead><tr><th>H1</th><th>H2</th></tr></thead><tbody>' + rows + '</tbody></table>' +
    // The contents list is drawn from the headings at the end: sixty rows.
    '<nav class="s-contents" data-block-id="01C"><ol></ol></nav>' +
    '<ol start="5" data-block-id="01D">' + Array.from({ length: 50 }, (_, i) => `<li>item ${i} ${LONG}</li>`).join('') + '</ol>' +
    '<p class="s-body" data-block-id="01E"><a href="#a">one</a><a href="#b">two</a> ' + LONG.repeat(30) + '</p>' +
    Array.from({ length: 60 }, (_, i) => `<h2 class="s-h1" data-block-id="01H${i}">Entry ${i}</h2>`).join('');
  await h.mount(flow, LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    // The markup as the first pass settles it: the contents rows and their pages written.
    TestPage.repaginate();
    Paginate.normalise(s.flow);
    const original = s.flow.innerHTML;
    const seen = { strongs: 0, heads: 0, contIds: 0, olStarts: [], pages: 0, cuts: 0, whole: true };
    let after = '';
    seen.reruns = 0;
    for (let i = 0; i < 50; i++) {
      const res = TestPage.repaginate();
      if (res.again) seen.reruns += 1;
      if (i === 0) {
        seen.pages = res.pages;
        seen.cuts = s.flow.querySelectorAll('[data-orvelpage-cut]').length;
        seen.contIds = s.flow.querySelectorAll('[data-orvelpage-cont][data-block-id]').length;
        seen.olStarts = Array.from(s.flow.querySelectorAll(':scope > ol')).map((o) => o.getAttribute('start'));
        seen.tableHeads = Array.from(s.flow.querySelectorAll(':scope > table')).map((t) => t.tHead ? t.tHead.rows.length : 0);
      }
      const copy = s.flow.cloneNode(true);
      seen.whole = seen.whole && Paginate.normalise(copy);
      after = copy.innerHTML;
    }
    seen.whole = seen.whole && Paginate.normalise(s.flow);
    seen.same = s.flow.innerHTML === original;
    seen.afterCopy = after === original;
    seen.strongs = s.flow.querySelectorAll('strong').length;
    seen.links = s.flow.querySelectorAll('a').length;
    seen.heads = s.flow.querySelectorAll('thead').length;
    seen.nested = s.flow.querySelectorAll('table table').length;
    seen.items = s.flow.querySelector('nav.s-contents').querySelectorAll('li').length;
    seen.navLists = s.flow.querySelector('nav.s-contents').querySelectorAll('ol').length;
    return seen;
  });
  assert.ok(r.pages >= 8, `only ${r.pages} pages`);
  assert.ok(r.cuts >= 4, `only ${r.cuts} cuts`);
  assert.equal(r.contIds, 0, 'a continuation carries no block id');
  assert.ok(r.tableHeads.length >= 3 && r.tableHeads.every((n) => n === 1), 'each table piece repeats the header row');
  assert.ok(r.olStarts.length >= 2, 'the ordered list is cut');
  assert.equal(r.olStarts[0], '5');
  assert.ok(Number(r.olStarts[1]) > 5);
  assert.ok(r.whole);
  assert.equal(r.reruns, 0, 'the fast pass places every block where the engine puts it');
  assert.ok(r.same, 'the markup after 50 passes and a normalise is the original');
  assert.ok(r.afterCopy, 'a normalised copy of the paginated flow is the original');
  assert.equal(r.strongs, 1);
  assert.equal(r.links, 2);
  assert.equal(r.heads, 1);
  assert.equal(r.nested, 13);
  assert.equal(r.items, 60);
  assert.equal(r.navLists, 1);
});

// Held spacers and paragraphs cut on paper are guesses the pass checks at its
// end; where the guesses hold, the fast pass must find the pages the exact one
// finds and record the same element as beginning each page, since page
// numbers (fields, section starts) and the layout stamp are read from those.
test('a pass with held spacers records the same pages and page starts as an exact pass', async () => {
  const paras = (n, words) => Array.from({ length: n }, (_, i) => `<p class="s-body">${i} ${LONG.repeat(words + (i % 5))}</p>`).join('');
  const rows = (n) => Array.from({ length: n }, (_, i) => `<tr><td>row ${i}</td><td>${LONG}</td></tr>`).join('');
  const cases = [
    ['paragraphs cut on paper', paras(40, 6)],
    ['a paragraph that spans several pages', paras(2, 3) + `<p class="s-body">${LONG.repeat(120)}</p>` + paras(3, 3)],
    ['tables, lists, headings and pictures', paras(6, 5) + '<h2>Heading</h2>' + paras(4, 4) +
      `<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody>${rows(40)}</tbody></table>` +
      `<ul>${Array.from({ length: 30 }, (_, i) => `<li>item ${i} ${LONG}</li>`).join('')}</ul>` +
      `<p class="s-caption">Caption</p><p><img src="${SVG(400, 500)}" width="400" height="500" alt=""></p>` + paras(12, 5)],
    ['page breaks and an odd-page break', paras(3, 4) + '<div class="s-pagebreak" data-page-break="1"></div>' + paras(14, 6) +
      '<div class="s-sectionbreak" data-page-break="1" data-section="S" data-break="oddPage"></div>' + paras(14, 6)],
  ];
  for (const [name, flow] of cases) {
    await h.mount(flow, LETTER);
    const r = await run(() => {
      const s = TestPage.state;
      const describe = (res) => ({
        ...TestPage.describe(res),
        again: res.again || null,
        // A page left blank before a section that begins on an odd page has
        // no block beginning it.
        blank: Array.from({ length: res.pages - 1 }, (_, i) => i + 2).filter((n) => !res.pageMarks.some((m) => m.page === n)).length,
      });
      const fast = describe(Paginate.repaginate(s.flow, s.geom, {}));
      const exact = describe(Paginate.repaginate(s.flow, s.geom, { exact: true }));
      return { fast, exact };
    });
    assert.equal(r.fast.again, null, name + ': the fast pass held');
    assert.ok(r.exact.pages >= 3, name + ': only ' + r.exact.pages + ' pages');
    assert.equal(r.fast.pages, r.exact.pages, name);
    assert.equal(r.fast.starts.length, r.fast.pages - 1 - r.fast.blank, name + ': one recorded start for every page after the first but a blank one');
    assert.deepEqual(r.fast.starts, r.exact.starts, name);
    assert.deepEqual(r.fast.blockPages, r.exact.blockPages, name);
  }
});

// Where each page's first block begins against its page's text top (page k
// of the flow at k * (1056 + 24) + 96 px), run in the page on the state `s`.
const PAGE_OFFSETS = `(s) => {
  const top = s.flow.getBoundingClientRect().top;
  return Array.from(s.flow.querySelectorAll(':scope > .page-gap[data-page-start]'), (g, i) => ({
    page: i + 2, off: Math.round((g.nextElementSibling.getBoundingClientRect().top - top - ((i + 1) * 1080 + 96)) * 1000) / 1000,
  })).filter((p) => Math.abs(p.off) > 0.5);
}`;

test('every page begins at its text top after an empty paragraph ends a page, or a spent budget leaves one short', async () => {
  // An empty paragraph's margins collapse through it with the margin above
  // it: the spacer after it was sized as if its bottom margin stood below its
  // box too, and the next page began a margin (8 px) high. A layout resumed
  // with a budget that ends a page short took the margin above its spacer
  // from the stand-in for the old spacers, which has none, and the next page
  // began a margin low.
  const paras = (n, words) => Array.from({ length: n }, (_, i) => `<p class="s-body" id="b${i}">${i} ${LONG.repeat(words + (i % 5))}</p>`).join('');
  const cases = [
    // [name, flow, the edited paragraph, the edit, how the layout runs]
    ['an emptied paragraph ending a page, held', paras(50, 10), 'b30', 'empty', 'held'],
    ['an emptied paragraph ending a page, exact', paras(50, 10), 'b30', 'empty', 'exact'],
    ['an emptied paragraph ending a page, resumed', paras(50, 10), 'b30', 'empty', 'resumed'],
    ['lines typed, a budget spent at once', paras(150, 2), 'b75', 'push', 'budget'],
  ];
  for (const [name, flow, id, edit, way] of cases) {
    await h.mount(flow, LETTER);
    const r = await run(([id, edit, way, long, offsets]) => {
      const s = TestPage.state;
      const previous = Paginate.repaginate(s.flow, s.geom, {});
      const el = s.flow.querySelector('#' + id);
      if (edit === 'empty') el.textContent = '';
      else el.firstChild.appendData(long.repeat(25));
      const resume = { from: el, previous, budgetMs: way === 'budget' ? 0.001 : 0 };
      const opts = way === 'resumed' || way === 'budget' ? { resume } : { exact: way === 'exact' };
      const res = Paginate.repaginate(s.flow, s.geom, opts);
      const next = el.nextElementSibling;
      return {
        off: eval(offsets)(s), again: res.again || null, resumed: res.resumed,
        endsPage: edit !== 'empty' || (!!next && next.hasAttribute('data-page-start')),
        short: !!s.flow.querySelector(':scope > [data-orvelpage-short]'),
      };
    }, [id, edit, way, LONG, PAGE_OFFSETS]);
    assert.ok(r.endsPage, `${name}: the empty paragraph ends its page`);
    assert.deepEqual(r.off, [], `${name}: pages that do not begin at their text top`);
    assert.equal(r.again, null, `${name}: run again exact`);
    if (way === 'resumed' || way === 'budget') assert.ok(r.resumed > 1, `${name}: laid out from page ${r.resumed}`);
    if (way === 'budget') assert.ok(r.short, `${name}: no page left short`);
  }
});

test('a fast pass whose page tops are wrong gives way to the exact pass, though every block is where it guessed', async () => {
  // A spacer sized from a wrong guess of where its page's content ends moves
  // every block below it by just what the pass took it to: only the page's
  // top shows it.
  const paras = Array.from({ length: 40 }, (_, i) => `<p class="s-body">${i} ${LONG.repeat(6 + (i % 5))}</p>`).join('');
  await h.mount(paras, LETTER);
  const r = await run((offsets) => {
    const s = TestPage.state;
    const own = PagePass.prototype.spacerTop;
    let wrong = 0;
    PagePass.prototype.spacerTop = function (...a) {
      return own.apply(this, a) + (!this.exact && wrong++ === 2 ? 8 : 0);
    };
    let res;
    try {
      res = Paginate.repaginate(s.flow, s.geom, {});
    } finally {
      PagePass.prototype.spacerTop = own;
    }
    return { again: res.again || null, wrong, off: eval(offsets)(s) };
  }, PAGE_OFFSETS);
  assert.ok(r.wrong > 3, `${r.wrong} page ends`);
  assert.ok(r.again && r.again.pageTop > 0, `the fast pass was kept: ${JSON.stringify(r.again)}`);
  assert.deepEqual(r.off, [], 'pages that do not begin at their text top');
});

test('a layout resumed from an edited block ends with the pages a whole pass gives', async () => {
  const paras = (n, words) => Array.from({ length: n }, (_, i) => `<p class="s-body" id="b${i}">${i} ${LONG.repeat(words + (i % 5))}</p>`).join('');
  // Paragraphs longer than a page, so that every page ends inside one
  // whatever the face's widths.
  const long = Array.from({ length: 12 }, (_, i) => `<p class="s-body" id="b${i}">${i} ${LONG.repeat(80 + (i % 5))}</p>`).join('');
  const headed = paras(50, 10).replace('<p class="s-body" id="b28">', '<h2 id="h">Heading</h2><p class="s-body" id="b28">');
  // A contents list long enough to be cut across pages, before the edit.
  const contents = '<nav class="s-contents" contenteditable="false"><ol>' +
    Array.from({ length: 150 }, (_, i) => `<li>Entry ${i}</li>`).join('') + '</ol></nav>' + paras(50, 10);
  // A list and a table with a header row, each cut across pages, after the edits.
  const parasFrom = (from, n, words) => Array.from({ length: n }, (_, k) => from + k)
    .map((i) => `<p class="s-body" id="b${i}">${i} ${LONG.repeat(words + (i % 5))}</p>`).join('');
  const cutAfter = parasFrom(0, 30, 10) + '<ol>' + Array.from({ length: 90 }, (_, i) => `<li>Item ${i} ${LONG}</li>`).join('') + '</ol>' +
    parasFrom(30, 5, 10) + '<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody>' +
    Array.from({ length: 80 }, (_, i) => `<tr><td>Row ${i}</td><td>${LONG}</td></tr>`).join('') + '</tbody></table>' + parasFrom(35, 5, 10);
  // The same, the edits just after the list: the pass begins on a page that
  // begins with a piece of it.
  const cutBefore = parasFrom(0, 12, 10) + '<ol>' + Array.from({ length: 90 }, (_, i) => `<li>Item ${i} ${LONG}</li>`).join('') + '</ol>' +
    parasFrom(12, 8, 10) + '<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody>' +
    Array.from({ length: 80 }, (_, i) => `<tr><td>Row ${i}</td><td>${LONG}</td></tr>`).join('') + '</tbody></table>' + parasFrom(20, 5, 10);
  // [name, flow, the edit (run in the page on the flow), the budget in ms: 0 for none,
  // an edit made pages before while the first slice has left a page short]; the
  // edits fall past the middle of the document. The slices go on from each page
  // left short, as the layout driver does, until none is left.
  const cases = [
    ['a few words typed mid-document', paras(50, 10), 'words', 0],
    ['many lines typed that push text over every later page', paras(50, 10), 'push', 0],
    ['a paragraph emptied, pulling text up', paras(50, 10), 'empty', 0],
    ['a paragraph added at the top of a page', paras(50, 10), 'split', 0],
    ['lines typed before a heading kept with its paragraph', headed, 'push', 0],
    ['a few words typed pages after a contents list cut across pages', contents, 'words', 0],
    ['a budget spent at once, going on in slices', paras(150, 2), 'push', 0.001],
    ['a budget spent at once in long paragraphs cut at every page', long, 'push', 0.001],
    ['a few words typed pages before a page left short', paras(150, 2), 'push', 0.001, 'words'],
    ['lines typed pages before a page left short, laid out without a budget', paras(150, 2), 'push', 0.001, 'push'],
    ['a paragraph emptied before a page left short in long paragraphs', long, 'push', 0.001, 'empty'],
    ['a few words typed pages before a list and a table cut across pages', cutAfter, 'words', 0],
    ['lines typed that push a cut list and a cut table over pages', cutAfter, 'push', 0],
    ['a paragraph emptied before a cut list and table, going on in slices', cutAfter, 'empty', 0.001],
    ['lines typed before a cut list and table, going on in slices', cutAfter, 'push', 0.001],
    ['a few words typed on a page that begins with the rest of a cut list', cutBefore, 'words', 0],
    ['lines typed after a cut list, going on in slices over a cut table', cutBefore, 'push', 0.001],
    ['lines typed in the rest of a paragraph cut across pages, going on in slices', long, 'rest', 0.001],
    ['an edit named by the spacer before its page, going on in slices', paras(150, 2), 'gap', 0.001],
    ['lines typed pages before a contents list cut across pages', parasFrom(0, 30, 10) + '<nav class="s-contents" contenteditable="false"><ol>' +
      Array.from({ length: 150 }, (_, i) => `<li>Entry ${i}</li>`).join('') + '</ol></nav>' + parasFrom(30, 10, 10), 'push', 0],
  ];
  // The same edits where the first page, odd pages and even pages each
  // reserve another height for their headers and footers: a resumed layout
  // must give every page the geometry of its side. (A slice that ends at a
  // cut gives the cut's head a page of its own, which would turn every old
  // page after it to the other side: there a budget is not kept.)
  const sides = { '': { rest: { top: 110, bottom: 96 }, first: { top: 140, bottom: 96 }, even: { top: 150, bottom: 120 } } };
  for (const c of cases.filter(([, , edit, budgetMs]) => ['words', 'empty', 'split'].includes(edit) || (edit === 'push' && !budgetMs))) {
    cases.push(['odd and even pages reserving apart: ' + c[0], c[1], c[2], c[3], c[4], sides]);
  }
  for (const [name, flow, edit, budgetMs, then, reserve] of cases) {
    await h.mount(flow, LETTER);
    const r = await run(([edit, budgetMs, then, long, reserve]) => {
      const s = TestPage.state;
      const describe = (res) => ({ ...TestPage.describe(res), geoms: res.pageGeoms.map((g) => Math.round(g.top) + '/' + Math.round(g.bottom)) });
      const repaginate = (opts) => Paginate.repaginate(s.flow, s.geom, Object.assign(reserve ? { reserve } : {}, opts));
      // Spacer heights within a twentieth of a pixel: the two ways add up the
      // same lengths in another order (rounding both to a tenth would part
      // 235.249 from 235.251).
      const markup = () => {
        const heights = [];
        // The mark of a page's first block is in the order the layout set it
        // among the block's marks; what counts is that it is where the pages begin.
        const text = TestPage.headMarks() + s.flow.innerHTML.replace(/ data-orvelpage-head=""/g, '').replace(/height: ([\d.]+)px/g, (m, v) => {
          heights.push(Number(v));
          return 'height: ?px';
        });
        return { text, heights };
      };
      const sameMarkup = (a, b) => a.text === b.text && a.heights.every((v, i) => Math.abs(v - b.heights[i]) <= 0.05);
      const previous = repaginate({});
      // Between slices the pages must stand as pages too: each page's first
      // block a page's pitch below the one before (a margin either way aside;
      // two pages' pitch where odd and even pages begin their text apart).
      const tops = (res) => res.startsWith.map((e) => (e.isConnected ? e.getBoundingClientRect().top : NaN));
      const step = reserve ? 2 : 1;
      const pitches = (list) => list.slice(step).map((t, i) => t - list[i]).filter((d) => Number.isFinite(d));
      const pitch = pitches(tops(previous)).sort((a, b) => a - b)[0];
      let worstPitch = 0;
      const notePitch = (res) => {
        for (const d of pitches(tops(res))) worstPitch = Math.max(worstPitch, Math.abs(d - pitch));
      };
      const count = s.flow.querySelectorAll('p[id]').length;
      const target = s.flow.querySelector('#b' + Math.floor(count * 0.6));
      const pushed = s.flow.querySelector('#b' + Math.floor(count * 0.5));
      let from = target;
      if (edit === 'words') target.firstChild.appendData(' a few more words');
      if (edit === 'push') pushed.firstChild.appendData(long.repeat(25));
      if (edit === 'empty') target.textContent = '';
      if (edit === 'split') {
        const p = s.doc.createElement('p');
        p.className = 's-body';
        p.textContent = long.repeat(3);
        target.before(p);
        from = p;
      }
      if (edit === 'push') from = pushed;
      // The rest of a paragraph cut across pages edited, or an edit named by
      // the spacer that begins its page (as undo may name it).
      if (edit === 'rest') {
        const pieces = s.flow.querySelectorAll(':scope > p[data-orvelpage-cont]');
        from = pieces[Math.floor(pieces.length * 0.6)];
        from.lastChild.appendData(long.repeat(3));
      }
      if (edit === 'gap') {
        const gaps = s.flow.querySelectorAll(':scope > [data-page-start]');
        from = gaps[Math.floor(gaps.length * 0.6)];
        let p = from.nextElementSibling;
        while (p.hasAttribute('data-orvelpage-generated')) p = p.nextElementSibling;
        p.lastChild.appendData(long.repeat(8));
      }
      let res = repaginate({ resume: { from, previous, budgetMs } });
      notePitch(res);
      const firstResumed = res.resumed;
      let slices = 1;
      if (then) {
        const early = s.flow.querySelector('#b' + Math.floor(count * 0.3));
        if (then === 'words') early.firstChild.appendData(' a few more words');
        if (then === 'push') early.firstChild.appendData(long.repeat(25));
        if (then === 'empty') early.textContent = '';
        res = repaginate({ resume: { from: early, previous: res, budgetMs: then === 'push' ? 0 : budgetMs } });
      }
      for (let short = s.flow.querySelector(':scope > [data-orvelpage-short]'); short && slices < 200;
        short = s.flow.querySelector(':scope > [data-orvelpage-short]')) {
        const next = short.nextElementSibling;
        res = repaginate({ resume: { from: next, last: next, previous: res, budgetMs, back: 1 } });
        notePitch(res);
        slices += 1;
      }
      const resumed = describe(res);
      const resumedMarkup = markup();
      const whole = describe(repaginate({}));
      return { resumed, whole, firstResumed, slices, same: sameMarkup(resumedMarkup, markup()), worstPitch, pitch };
    }, [edit, budgetMs, then, LONG, reserve]);
    assert.ok(r.firstResumed > 1, name + ': laid out from page ' + r.firstResumed);
    assert.ok(r.whole.pages >= 4, name + ': ' + r.whole.pages + ' pages');
    assert.deepEqual(r.resumed, r.whole, name);
    assert.ok(r.same, name + ': the flow is what a whole pass makes of it');
    if (budgetMs && !then) assert.ok(r.slices >= 2, name + ': ' + r.slices + ' slices');
    if (reserve) assert.deepEqual(r.whole.geoms.slice(0, 3), ['140/96', '150/120', '110/96'], name + ': first, even and odd pages');
    assert.ok(r.worstPitch < 30, name + ': a page begins ' + r.worstPitch.toFixed(1) + ' px off its place after a slice (pages ' + r.pitch.toFixed(1) + ' px apart)');
  }
  assert.deepEqual(await h.pageErrors(), []);
});

test('a first layout run in slices ends with the pages and markup of one pass', async () => {
  const paras = (n, words) => Array.from({ length: n }, (_, i) => `<p class="s-body">${i} ${LONG.repeat(words + (i % 5))}</p>`).join('');
  const long = Array.from({ length: 12 }, (_, i) => `<p class="s-body">${i} ${LONG.repeat(80 + (i % 5))}</p>`).join('');
  const headed = Array.from({ length: 60 }, (_, i) => `<h2>Heading ${i}</h2>` + paras(2, 6 + (i % 7))).join('');
  const cut = paras(20, 10) + '<ol>' + Array.from({ length: 90 }, (_, i) => `<li>Item ${i} ${LONG}</li>`).join('') + '</ol>' +
    '<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody>' +
    Array.from({ length: 80 }, (_, i) => `<tr><td>Row ${i}</td><td>${LONG}</td></tr>`).join('') + '</tbody></table>' + paras(5, 10);
  const breaks = Array.from({ length: 40 }, (_, i) => `<p class="s-body">${i} ${LONG}</p><p data-page-break="1"></p>`).join('');
  const tall = paras(6, 10) + `<img src="${SVG(300, 2300)}" width="300" height="2300">` + paras(20, 10);
  // Many notes over many pages: one or two markers to a paragraph, notes of
  // one to four lines.
  const noted = Array.from({ length: 160 }, (_, i) => `<p class="s-body">${i} ${LONG.repeat(3 + (i % 6))}` +
    `<sup class="footnote-ref" data-note="${i}a">${i}</sup>` +
    (i % 3 === 0 ? `${LONG}<sup class="footnote-ref" data-note="${i}b">${i}</sup>` : '') + '</p>').join('');
  // [name, flow, between slices: 'show' scrolls the frame and puts each
  // slice's spacers in, 'scroll' only scrolls it, and whether the flow's
  // markers draw notes]
  const cases = [
    ['paragraphs', paras(150, 4), ''],
    ['paragraphs cut at every page', long, ''],
    ['headings kept with their paragraphs', headed, ''],
    ['a list and a table cut across pages', cut, ''],
    ['page breaks', breaks, ''],
    ['a picture taller than a page', tall, ''],
    ['paragraphs, the frame scrolled between slices that each put their spacers in', paras(150, 4), 'show'],
    ['paragraphs cut at every page, each slice putting its spacers in', long, 'show'],
    ['paragraphs cut at every page, the frame scrolled between slices', long, 'scroll'],
    ['notes at the foot of many pages', noted, '', true],
    ['notes at the foot of many pages, the frame scrolled between slices', noted, 'scroll', true],
    ['notes at the foot of many pages, the first slice a long one', noted, 'long first', true],
    ['notes at the foot of many pages, each slice putting its spacers in', noted, 'show', true],
    ['paragraphs, even pages under a taller header', paras(150, 4), '', false,
      { '': { rest: { top: 110, bottom: 96 }, first: null, even: { top: 150, bottom: 120 } } }],
  ];
  for (const [name, flow, scroll, notes, reserve] of cases) {
    await h.mount(flow, LETTER);
    const r = await run(([scroll, notes, reserve]) => {
      const s = TestPage.state;
      const notesFor = (block) => Array.from(block.querySelectorAll('.footnote-ref')).map((sup) => {
        const id = sup.getAttribute('data-note');
        const p = s.doc.createElement('p');
        p.className = 'page-note';
        p.textContent = 'Note ' + id + ': ' + 'words of the note that wrap at the foot of the page. '.repeat(1 + (parseInt(id, 10) % 4) * 2);
        return p;
      });
      const opts = Object.assign(notes ? { notesFor } : {}, reserve ? { reserve } : {});
      // Where each notes block stands on its page: on the page that holds
      // its top, ending inside the text area.
      const notesAt = () => {
        const top = s.flow.getBoundingClientRect().top;
        return Array.from(s.flow.querySelectorAll('.page-notes')).map((n) => {
          const b = n.getBoundingClientRect();
          const page = Math.floor((b.top - top) / (1056 + 24));
          return [page, Math.round(b.top - top - page * (1056 + 24)), Math.round(b.bottom - top - page * (1056 + 24))];
        });
      };
      // Each page's geometry by its text top and foot: odd, even and first pages reserve apart.
      const describe = (res) => ({ ...TestPage.describe(res), geoms: res.pageGeoms.map((g) => Math.round(g.top) + '/' + Math.round(g.bottom)),
        again: !!res.again, notes: notesAt() });
      const markup = () => TestPage.headMarks() + s.flow.innerHTML.replace(/ data-orvelpage-head=""/g, '').replace(/height: ([\d.]+)px/g, (m, v) => 'height: ' + Number(v).toFixed(1) + 'px');
      const whole = describe(Paginate.repaginate(s.flow, s.geom, opts));
      const wholeMarkup = markup();
      Paginate.normalise(s.flow);
      const w = s.doc.defaultView;
      const sliced = Paginate.inSlices(s.flow, s.geom, opts);
      let res = null;
      let slices = 0;
      const soFar = [];
      let moved = false;
      while (!res && slices < 500) {
        // The first slice's pages stand on screen; later ones, in the
        // scrolled case, too.
        res = sliced.slice(slices === 0 && scroll === 'long first' ? 25 : 0, slices === 0 || scroll === 'show');
        slices += 1;
        if (!res) soFar.push(sliced.soFar().pages);
        if (scroll === 'show' || scroll === 'scroll') w.scrollTo(0, (slices * 700) % 4000);
        moved = moved || w.scrollY > 0;
      }
      w.scrollTo(0, 0);
      return { whole, sliced: describe(res), slices, soFar, moved, same: markup() === wholeMarkup };
    }, [scroll, !!notes, reserve]);
    if (notes) {
      assert.ok(r.whole.pages > 20 && r.whole.notes.length > 20, `${name}: ${r.whole.pages} pages, ${r.whole.notes.length} notes blocks`);
      assert.ok(r.whole.notes.every(([, top, bottom]) => top >= 96 && bottom <= LIMIT + 1), name + ': notes inside their pages');
    }
    // A frame scrolled between slices may place what was measured before a
    // pixel off where the engine rounds it after (a block at 96 read at 97):
    // the check then finds it and the pass is run again exact, to the same
    // pages.
    if (scroll === 'show' || scroll === 'scroll') r.sliced.again = r.whole.again;
    assert.deepEqual(r.sliced, r.whole, name);
    if (reserve) assert.deepEqual(r.whole.geoms.slice(0, 3), ['110/96', '150/120', '110/96'], name + ': odd and even pages');
    assert.ok(r.same, name + ': the flow is what one pass makes of it');
    assert.ok(r.slices >= 3, name + ': ' + r.slices + ' slices');
    if (scroll === 'show' || scroll === 'scroll') assert.ok(r.moved, name + ': the frame scrolled');
    assert.ok(r.soFar.every((n) => n >= 1 && n <= r.whole.pages), name + ': pages so far ' + r.soFar.join(' '));
  }
  assert.deepEqual(await h.pageErrors(), []);
});

test('a layout resumed in paragraphs cut at every page stops at the first old cut it meets again', async () => {
  // The old cut is found again from the spacer after its head, which begins
  // below the head's space after: read as beginning at the head's bottom,
  // no old cut matched and every page after the edit was laid out anew.
  await h.mount(Array.from({ length: 12 }, (_, i) => `<p class="s-body" id="b${i}">${i} ${LONG.repeat(80 + (i % 5))}</p>`).join(''), LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    const previous = Paginate.repaginate(s.flow, s.geom, {});
    const old = Array.from(s.flow.querySelectorAll(':scope > [data-page-start]'));
    const from = s.flow.querySelector('#b3');
    from.firstChild.replaceData(0, 1, '3');
    const res = Paginate.repaginate(s.flow, s.geom, { resume: { from, previous } });
    return { pages: res.pages, before: previous.pages, old: old.length, kept: old.filter((g) => g.isConnected).length };
  });
  assert.equal(r.pages, r.before);
  assert.ok(r.old >= 12, `${r.old} page starts`);
  assert.ok(r.kept >= r.old - 4, `${r.kept} of ${r.old} old page starts kept`);
});

test('a cut list continues its numbering and its items from where the head stopped', async () => {
  await h.mount('<div data-filler style="height:820px;margin:0"></div><ol start="5">' +
    Array.from({ length: 12 }, (_, i) => `<li>item ${i + 5}</li>`).join('') + '</ol>', LETTER);
  const r = await run(() => {
    TestPage.repaginate();
    const lists = Array.from(TestPage.state.flow.querySelectorAll(':scope > ol'));
    return lists.map((l) => ({ start: l.getAttribute('start'), hang: l.style.getPropertyValue('--hang-start'), n: l.children.length }));
  });
  assert.equal(r.length, 2);
  assert.equal(Number(r[1].start), 5 + r[0].n);
  assert.equal(Number(r[1].hang), 5 + r[0].n);
});

test('a long paragraph or word cut in the flow moves its text a few times a pass, not once a page', async () => {
  // A cut in the flow put all the rest of a paragraph into its tail, and the
  // engine laid that out anew at every page: a paragraph of one 2 MB word,
  // which the held pass gets wrong and the exact pass cuts in the flow, took
  // minutes. The rest now goes in chunks that the page being filled takes
  // one by one. Counted: the characters that the exact pass's cuts put into
  // the flow (a cut puts its tail, and its chunks, in after the head). A
  // paragraph with a word of thousands of letters is not cut on paper: far
  // into such a word the engine breaks its lines otherwise than once cut.
  const onPaper = { prose: true, 'one word': false, runs: true };
  const n = 240000;
  const cases = [
    ['prose', `<p class="s-body" style="margin:0">${LONG.repeat(Math.ceil(n / LONG.length)).slice(0, n)}</p>`],
    ['one word', `<p class="s-body" style="margin:0;word-break:break-all">${'xyz'.repeat(n / 3)}</p>`],
    ['runs', `<p class="s-body" style="margin:0">${'<strong>bold</strong> words between the bold runs, '.repeat(n / 48)}</p>`],
  ];
  for (const [name, block] of cases) {
    await h.mount('<p>Before.</p>' + block + '<p>After.</p>', LETTER);
    const r = await run(() => {
      const s = TestPage.state;
      const text = s.flow.textContent;
      const p = s.flow.children[1];
      const box = p.getBoundingClientRect();
      const plain = !!PaginateMeasure.plainLines(p, { top: box.top, bottom: box.bottom }, 0);
      const held = Paginate.repaginate(s.flow, s.geom, {});
      let moved = 0;
      const proto = s.doc.defaultView.Element.prototype;
      const after = proto.after;
      proto.after = function (...nodes) {
        for (const x of nodes) moved += x.textContent.length;
        return after.apply(this, nodes);
      };
      let exact;
      try {
        exact = Paginate.repaginate(s.flow, s.geom, { exact: true });
      } finally {
        proto.after = after;
      }
      const chunksLeft = s.flow.querySelectorAll('[data-orvelpage-chunk]').length;
      const pieces = s.flow.querySelectorAll(':scope > [data-orvelpage-cont]').length;
      const whole = Paginate.normalise(s.flow);
      return { plain, again: held.again || null, held: held.pages, pages: exact.pages, moved, chunksLeft, pieces, whole, same: s.flow.textContent === text, text: text.length };
    });
    assert.ok(r.pages >= 30, `${name}: ${r.pages} pages`);
    assert.equal(r.plain, onPaper[name], `${name}: cut on paper`);
    assert.equal(r.again, null, `${name}: the held pass held`);
    assert.equal(r.pages, r.held, `${name}: the exact pass finds the held pass's pages`);
    assert.equal(r.pieces, r.pages - 1, `${name}: one piece a page`);
    assert.equal(r.chunksLeft, 0, `${name}: every chunk taken by a page`);
    assert.ok(r.whole && r.same, `${name}: joined back to the text it had`);
    // Cut in the flow, the count watches the path the rest takes.
    if (!r.plain) assert.ok(r.moved > 0, `${name}: the rest moved through the counted path`);
    assert.ok(r.moved <= 5 * r.text, `${name}: ${r.moved} characters moved by a pass over ${r.text}`);
  }
});

test('a word longer than the line is cut inside it; otherwise a cut lands between words', async () => {
  await h.mount('<div style="height:820px;margin:0"></div><p class="s-body" style="margin:0">' +
    LONG.repeat(8) + '</p><div style="height:860px;margin:0"></div><p style="margin:0;word-break:break-all">' +
    'x'.repeat(6000) + '</p>', LETTER);
  const r = await run(() => {
    TestPage.repaginate();
    return Array.from(TestPage.state.flow.querySelectorAll('[data-orvelpage-cut]')).map((p) => {
      let tail = p.nextElementSibling;
      while (tail && !tail.hasAttribute('data-orvelpage-cont')) tail = tail.nextElementSibling;
      return { head: p.textContent.slice(-1), tail: tail.textContent.slice(0, 1) };
    });
  });
  assert.ok(r.length >= 2);
  assert.equal(r[0].head, ' ', 'the prose head ends after a space');
  assert.notEqual(r[0].tail, ' ');
  assert.equal(r[1].head + r[1].tail, 'xx', 'the long word is cut inside itself');
});

// Caret cases: the selection survives merging, cutting and spacers.
async function caretCase(flowHtml, place, check) {
  await h.mount(flowHtml, LETTER);
  return run(([place, check]) => {
    const s = TestPage.state;
    TestPage.repaginate();
    const w = s.doc.defaultView;
    new Function('flow', 'sel', 'doc', place)(s.flow, w.getSelection(), s.doc);
    TestPage.repaginate();
    TestPage.repaginate();
    const sel = w.getSelection();
    if (!sel.rangeCount) return 'no selection';
    return new Function('flow', 'sel', 'doc', check)(s.flow, sel, s.doc);
  }, [place, check]);
}

test('the caret keeps its place through layout passes', async () => {
  const filler = '<p class="s-body">' + LONG.repeat(55) + '</p>';
  const cases = [
    ['two empty paragraphs keep the caret in the second',
      filler + '<p class="s-body" id="e1"><br></p><p class="s-body" id="e2"><br></p><p>tail</p>',
      'const p = flow.querySelector("#e2"); sel.collapse(p, 0);',
      'const n = sel.getRangeAt(0).startContainer; return (n.nodeType === 1 ? n : n.parentElement).closest("p").id;',
      'e2'],
    ['a caret at the start of a paragraph stays at its start',
      filler + '<p id="a">First block.</p><p id="b">Second block.</p>',
      'const t = flow.querySelector("#b").firstChild; sel.collapse(t, 0);',
      'const r = sel.getRangeAt(0); const p = (r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement).closest("p"); return p.id + ":" + r.startOffset;',
      'b:0'],
    ['a caret in a new empty paragraph does not jump to the end',
      '<p>one</p><p id="new"><br></p>' + filler + '<p>last words</p>',
      'sel.collapse(flow.querySelector("#new"), 0);',
      'const n = sel.getRangeAt(0).startContainer; return (n.nodeType === 1 ? n : n.parentElement).closest("p").id;',
      'new'],
    ['a caret in a paragraph the pass cuts lands on the same character',
      '<div style="height:820px;margin:0"></div><p class="s-body" id="cut">' + LONG.repeat(10) + 'MARK' + LONG.repeat(10) + '</p>',
      'const w = doc.createTreeWalker(flow, 4); let t; while ((t = w.nextNode())) { const i = t.data.indexOf("MARK"); if (i >= 0) { sel.collapse(t, i + 2); break; } }',
      'const r = sel.getRangeAt(0); const t = r.startContainer; return t.data.slice(r.startOffset - 2, r.startOffset + 2) + (t.parentElement.closest("[data-orvelpage-cont]") ? ":tail" : ":head");',
      'MARK:tail'],
  ];
  for (const [name, flow, place, check, want] of cases) {
    assert.equal(await caretCase(flow, place, check), want, name);
  }
});

test('saved carets resolve by text offsets when their nodes are gone', async () => {
  await h.mount('<p id="a">abc</p><p id="b"><br></p><p id="c"><br></p><p id="d">def</p>', LETTER);
  const r = await run(() => {
    const flow = TestPage.state.flow;
    const sel = TestPage.state.doc.defaultView.getSelection();
    sel.collapse(flow.querySelector('#c'), 0);
    const saved = Paginate.saveCaret(flow);
    sel.collapse(flow.querySelector('#d').firstChild, 0);
    const atD = Paginate.saveCaret(flow);
    Paginate.restoreCaret(flow, saved);
    const inC = sel.anchorNode.id;
    Paginate.restoreCaret(flow, atD);
    return {
      saved: [saved.start, saved.empty, saved.ordinal, saved.startNode],
      atD: [atD.start, atD.startForward],
      inC,
      inD: sel.anchorNode.parentElement.id + ':' + sel.anchorOffset,
      blocks: Paginate.emptyBlocksAt(flow, 3).map((b) => b.id),
      node: Paginate.nodeAt(flow, 3, false).node.data + '|' + Paginate.nodeAt(flow, 3, true).node.data,
    };
  });
  assert.deepEqual(r.saved, [3, true, 1, null]);
  assert.deepEqual(r.atD, [3, true]);
  assert.equal(r.inC, 'c');
  assert.equal(r.inD, 'd:0');
  assert.deepEqual(r.blocks, ['b', 'c']);
  assert.equal(r.node, 'abc|def');
});

const part = (body, css) => `<!DOCTYPE html><html><head><style>${css || ''}</style></head><body>${body}</body></html>`;

test('headers, footers and page numbers follow sections, restarts and roman numerals', async () => {
  const pb = '<div class="s-pagebreak" data-page-break="1"></div>';
  const sb = (id) => `<div class="s-sectionbreak" data-page-break="1" data-section="${id}"></div>`;
  const flow = '<p>1</p>' + pb + '<p>2</p>' + sb('S1') + '<p>i</p>' + pb + '<p>ii</p>' + pb + '<p>iii</p>' + sb('S2') +
    '<p>4</p>' + sb('S3') + '<p>hidden</p>' + pb + '<p>last</p>';
  const manifest = Object.assign({
    sections: {
      S1: { numbering: { restart: 1, format: 'lowerRoman' } },
      S2: {},
      S3: { furniture: { hidden: true } },
    },
    furnitureParts: {
      header: part('<div class="hd">Header <span data-field="date"></span></div>'),
      footer: part('<div>Page <span data-field="page"></span> of <span data-field="pages"></span></div>'),
    },
  }, LETTER);
  await h.mount(flow, manifest);
  const r = await run(() => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const boxes = Array.from(d.querySelectorAll('#ruvivudod-pages > .ruvivudod-page'));
    return {
      feet: boxes.map((b) => (b.querySelector('.pg-foot') || { textContent: '-' }).textContent),
      heads: boxes.map((b) => !!b.querySelector('.pg-head')),
      headText: boxes[0].querySelector('.pg-head').textContent,
      today: new Date().toLocaleDateString(),
      status: d.defaultView.parent.document.getElementById('status-page').textContent,
      ms: d.defaultView.parent.document.getElementById('status-paginate').textContent,
    };
  });
  assert.deepEqual(r.feet, ['Page 1 of 8', 'Page 2 of 8', 'Page i of 8', 'Page ii of 8', 'Page iii of 8', 'Page 4 of 8', '-', '-']);
  assert.deepEqual(r.heads, [true, true, true, true, true, true, false, false]);
  assert.equal(r.headText, 'Header ' + r.today, 'the date field filled');
  assert.equal(r.status, 'Page 1 of 8');
  assert.match(r.ms, /^\d+\.\d ms$/);

  const labels = await run(() => [1, 4, 9, 14, 40, 90, 400, 1994, 0].map((n) => TestPage.formatPageNumber(n, 'upperRoman'))
    .concat([TestPage.formatPageNumber(12, 'lowerRoman'), TestPage.formatPageNumber(12, 'decimal')]));
  assert.deepEqual(labels, ['I', 'IV', 'IX', 'XIV', 'XL', 'XC', 'CD', 'MCMXCIV', 'I', 'xii', '12']);
  // The status bar's word count groups digits as the en-GB formatter does.
  const counts = await run(() => [0, 1, 999, 1000, 12345, 999999, 1234567].map((n) => [TestPage.groupedCount(n), n.toLocaleString('en-GB')]));
  for (const [ours, locale] of counts) assert.equal(ours, locale);
});

test('a first page with its own empty header and odd and even pages from numberFrom', async () => {
  const pb = '<div class="s-pagebreak" data-page-break="1"></div>';
  await h.mount('<p>a</p>' + pb + '<p>b</p>' + pb + '<p>c</p>', Object.assign({
    furniture: { differentFirstPage: true, differentOddEven: true, numberFrom: 2 },
    furnitureParts: {
      header: part('<div style="height:90px">Odd</div>'),
      headerFirst: part(''),
      headerEven: part('<div>Even</div>'),
    },
  }, LETTER));
  const r = await run(() => {
    TestPage.repaginate();
    const boxes = Array.from(TestPage.state.doc.querySelectorAll('#ruvivudod-pages > .ruvivudod-page'));
    return {
      heads: boxes.map((b) => (b.querySelector('.pg-head') || { textContent: '-' }).textContent),
      reserve: TestPage.furnitureReserve(null, null),
      first: TestPage.state.pageGeoms[0].top,
      rest: TestPage.state.pageGeoms[1].top,
    };
  });
  assert.deepEqual(r.heads, ['-', 'Odd', 'Even']);
  assert.equal(r.reserve[''].first.top, 0.001);
  assert.ok(Math.abs(r.first - 96) < 1e-6, 'an empty first-page header reserves nothing');
  assert.equal(r.rest, 98, 'a 90 px header is drawn 2 px from the edge and the text begins 98 px down');
});

test('each page reserves the room of the header it prints: odd and even pages, and each section\'s', async () => {
  // A 90 px header needs more room than the margin leaves and the text begins
  // at 98 px; a 20 px one fits and it begins at 96. Numbered from 1, the
  // first page is odd.
  const pb = '<div class="s-pagebreak" data-page-break="1"></div>';
  const sb = (id) => `<div class="s-sectionbreak" data-page-break="1" data-section="${id}"></div>`;
  const tall = (text) => part(`<div style="height:90px">${text}</div>`);
  const short = (text) => part(`<div style="height:20px">${text}</div>`);
  const cases = [
    ['the even header the taller', '<p>a</p>' + pb + '<p>b</p>' + H.prose(40), {
      furniture: { differentOddEven: true },
      furnitureParts: { header: short('Odd'), headerEven: tall('Even') },
    }, (i) => (i % 2 ? ['Even', 98] : ['Odd', 96])],
    ['a tall first-page header over short odd and tall even ones', '<p>a</p>' + pb + '<p>b</p>' + H.prose(40), {
      furniture: { differentOddEven: true, differentFirstPage: true },
      furnitureParts: { header: short('Odd'), headerEven: tall('Even'), headerFirst: tall('First') },
    }, (i) => (i === 0 ? ['First', 98] : i % 2 ? ['Even', 98] : ['Odd', 96])],
    ['a section on the same paper with a shorter header', '<p>a</p>' + pb + '<p>b</p>' + sb('S1') + H.prose(30), {
      sections: { S1: {} },
      furnitureParts: { header: tall('Doc') },
      sectionFurnitureParts: { S1: { header: short('Own') } },
    }, (i) => (i < 2 ? ['Doc', 98] : ['Own', 96])],
  ];
  for (const [name, flow, manifest, expect] of cases) {
    await h.mount(flow, Object.assign(manifest, LETTER));
    const r = await run(() => {
      TestPage.repaginate();
      const s = TestPage.state;
      const boxes = Array.from(s.doc.querySelectorAll('#ruvivudod-pages > .ruvivudod-page'));
      // The top of the first block that begins on each page, from its page box.
      const tops = boxes.map((b) => {
        const page = b.getBoundingClientRect();
        const first = Array.from(s.flow.children).find((c) => !c.hasAttribute('data-orvelpage-generated') &&
          c.getBoundingClientRect().top >= page.top && c.getBoundingClientRect().top < page.bottom);
        return first ? Math.round(first.getBoundingClientRect().top - page.top) : null;
      });
      return {
        pages: s.pages,
        heads: boxes.map((b) => (b.querySelector('.pg-head') || { textContent: '-' }).textContent),
        tops,
        geoms: s.pageGeoms.map((g) => Math.round(g.top)),
      };
    });
    assert.ok(r.pages >= 4, `${name}: ${r.pages} pages`);
    r.tops.forEach((top, i) => {
      const [head, textTop] = expect(i);
      assert.equal(r.heads[i], head, `${name}: page ${i + 1}`);
      assert.equal(r.geoms[i], textTop, `${name}: page ${i + 1}: its geometry's text top`);
      assert.equal(top, textTop, `${name}: page ${i + 1}: its text top`);
    });
  }
  assert.deepEqual(await h.pageErrors(), []);
});

test('headers slide toward the edge only as far as they must', async () => {
  const cases = [[16, null, 96], [64, 24, 96], [90, 2, 98]];
  for (const [height, slid, textTop] of cases) {
    await h.mount('<p>text</p>', Object.assign({
      page: { size: 'A4' },
      furnitureParts: { header: part(`<div style="height:${height}px"></div>`) },
    }));
    const r = await run(() => {
      TestPage.repaginate();
      const s = TestPage.state;
      const head = s.doc.querySelector('.pg-head');
      const page = head.parentElement.getBoundingClientRect().top;
      return { at: head.getBoundingClientRect().top - page, slid: s.headTops[0], top: s.pageGeoms[0].top };
    });
    if (slid === null) {
      assert.ok(Math.abs(r.at - 39.37) < 0.05, `${height}: at ${r.at}`);
      assert.equal(r.slid, null);
      assert.ok(Math.abs(r.top - 94.49) < 0.01);
    } else {
      assert.equal(r.slid, slid, `${height}`);
      assert.ok(Math.abs(r.at - slid) < 0.05);
      assert.equal(Math.round(r.top), textTop === 96 ? 94 : textTop, `${height}: text top ${r.top}`);
    }
  }
});

// A Word page says how far from the edge its header and footer stand; a
// header taller than its margin leaves room stays there and the text begins
// under it, where one slid to 2 px from the paper's edge.
test('a Word page\'s header and footer stand at its distances, and a tall header moves the text down', async () => {
  const cases = [[16, 48, 94.49], [120, 48, 168]];
  for (const [height, at, textTop] of cases) {
    await h.mount('<p>text</p>', Object.assign({
      page: { size: 'A4', headerMm: 12.7, footerMm: 10 },
      furnitureParts: { header: part(`<div style="height:${height}px"></div>`), footer: part('<div style="height:10px"></div>') },
    }));
    const r = await run(() => {
      TestPage.repaginate();
      const s = TestPage.state;
      const head = s.doc.querySelector('.pg-head');
      const foot = s.doc.querySelector('.pg-foot');
      const page = head.parentElement.getBoundingClientRect();
      return { at: head.getBoundingClientRect().top - page.top, foot: page.bottom - foot.getBoundingClientRect().bottom, top: s.pageGeoms[0].top };
    });
    assert.ok(Math.abs(r.at - at) < 0.05, `${height}: the header at ${r.at}`);
    assert.ok(Math.abs(r.foot - 37.8) < 0.05, `${height}: the footer at ${r.foot}`);
    assert.ok(Math.abs(r.top - textTop) < 0.51, `${height}: the text at ${r.top}`);
  }
});

test('typing in a long document moves text across pages after the pause', async () => {
  await h.mount('<p class="s-body" id="p0">' + LONG.repeat(20) + '</p>' + H.prose(30), LETTER);
  const r = await run(async (more) => {
    const s = TestPage.state;
    TestPage.repaginate();
    const before = s.pages;
    const p = s.flow.querySelector('#p0');
    p.firstChild.appendData(more);
    p.dispatchEvent(new s.doc.defaultView.InputEvent('input', { bubbles: true }));
    // The layout waits for typing to pause: 90 ms, or 600 ms after a slow
    // layout, which a loaded machine can make of any layout.
    for (let waited = 0; waited < 5000 && s.pages === before; waited += 50) {
      await new Promise((res) => setTimeout(res, 50));
    }
    return { before, after: s.pages };
  }, LONG.repeat(60));
  assert.ok(r.after > r.before, `${r.before} -> ${r.after}`);
  assert.deepEqual(await h.pageErrors(), []);
});

test('a first layout that writes the pages into a contents list leaves the pages a second layout keeps', async () => {
  // Headings of many lengths: a row near a line's end wraps once its page
  // number is in, and moves the rest of the list and all that follows.
  const words = 'word other thing some more text here and there again long ';
  const heads = Array.from({ length: 150 }, (_, i) =>
    `<h2 class="s-h1">${i} ${words.repeat(1 + (i % 12)).slice(0, 40 + (i * 7) % 160)}</h2><p class="s-body">${LONG.repeat(2)}</p>`).join('');
  await h.mount('<p class="s-body">' + LONG + '</p><nav class="s-contents"><ol></ol></nav>' + heads, LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    const seen = () => {
      const top = s.flow.getBoundingClientRect().top;
      return Array.from(s.flow.children, (c) => c.className + ' ' + Math.round(c.getBoundingClientRect().top - top));
    };
    const first = TestPage.repaginate();
    const opened = seen();
    const again = TestPage.repaginate();
    return { opened, laidOut: seen(), pages: [first.pages, again.pages] };
  });
  assert.ok(r.pages[0] > 20, `${r.pages[0]} pages`);
  assert.deepEqual(r.opened, r.laidOut);
  assert.deepEqual(await h.pageErrors(), []);
});

test('notes are drawn at the foot of the page that refers to them and change no text offset', async () => {
  const ref = (id) => `<sup class="footnote-ref" data-note="${id}">${id}</sup>`;
  await h.mount('<p class="s-body" id="first">' + LONG.repeat(10) + ref('1') + '</p>' +
    '<p class="s-body">' + LONG.repeat(40) + '</p><p class="s-body" id="moved">' + LONG.repeat(12) + ref('2') + '</p>' +
    '<p class="s-body" id="last">' + LONG.repeat(25) + '</p>', LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    const notesFor = (block) => Array.from(block.querySelectorAll('.footnote-ref')).map((sup) => {
      const p = s.doc.createElement('p');
      p.className = 'page-note';
      p.textContent = 'Note ' + sup.getAttribute('data-note') + ': ' + 'a note long enough to wrap onto a second line of its own at the foot. '.repeat(2);
      return p;
    });
    const last = s.flow.querySelector('#last').firstChild;
    const before = Paginate.offsetOf(s.flow, last, 5);
    const res = Paginate.repaginate(s.flow, s.geom, { notesFor });
    const top = s.flow.getBoundingClientRect().top;
    const notes = Array.from(s.flow.querySelectorAll('.page-notes')).map((n) => {
      const b = n.getBoundingClientRect();
      const page = Math.floor((b.top - top) / (1056 + 24));
      return { page, bottom: b.bottom - top - page * (1056 + 24), text: n.textContent.slice(0, 6) };
    });
    const pageOf = (el) => Math.floor((el.getBoundingClientRect().top - top) / (1056 + 24));
    return {
      pages: res.pages, notes, again: res.again,
      firstPage: pageOf(s.flow.querySelector('#first')),
      movedPage: pageOf(s.flow.querySelector('sup[data-note="2"]')),
      offset: [before, Paginate.offsetOf(s.flow, last, 5)],
    };
  });
  assert.equal(r.notes.length, 2);
  assert.equal(r.notes[0].text, 'Note 1');
  assert.equal(r.notes[0].page, r.firstPage);
  assert.equal(r.notes[1].page, r.movedPage, 'note 2 is drawn on the page of its marker');
  for (const n of r.notes.slice(0, 1)) assert.ok(Math.abs(n.bottom - LIMIT) < 2, `a note block ends at ${n.bottom}`);
  assert.deepEqual(r.offset, [r.offset[0], r.offset[0]]);
});

test('notes measured once for the pass give the pages that notes measured on each page give', async () => {
  // Many notes to a page, of one to four lines, and one holding a block of
  // its own (its margins can reach past it, so lists with it are measured).
  let html = '';
  for (let i = 1; i <= 40; i++) {
    html += '<p class="s-body">' + LONG.repeat(2 + (i % 5)) + `<sup class="footnote-ref" data-note="${i}">${i}</sup></p>`;
  }
  await h.mount(html, LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    const notesFor = (block) => Array.from(block.querySelectorAll('.footnote-ref')).map((sup) => {
      const n = Number(sup.getAttribute('data-note'));
      const p = s.doc.createElement('p');
      p.className = 'page-note';
      p.textContent = 'Note ' + n + ': ' + 'words of the note that wrap at the foot of the page. '.repeat(1 + (n % 7));
      if (n === 17) p.innerHTML += '<span style="display:block;margin:9px 0 13px">a block in a note</span>';
      return p;
    });
    const layoutOnce = () => {
      const watch = new MutationObserver(() => {});
      watch.observe(s.flow, { childList: true });
      const res = Paginate.repaginate(s.flow, s.geom, { notesFor });
      let drawn = 0;
      for (const m of watch.takeRecords()) for (const a of m.addedNodes) if (a.classList && a.classList.contains('page-notes')) drawn += 1;
      watch.disconnect();
      const kids = Array.from(s.flow.children);
      return {
        pages: res.pages, drawn,
        starts: res.startsWith.map((el) => kids.indexOf(el)),
        generated: kids.filter((c) => c.hasAttribute('data-orvelpage-generated'))
          .map((c) => c.className + ' ' + c.textContent.slice(0, 8)),
        heights: kids.filter((c) => c.hasAttribute('data-orvelpage-generated')).map((c) => parseFloat(c.style.height) || 0),
      };
    };
    const learnt = layoutOnce();
    const real = PagePass.prototype.learnNotes;
    PagePass.prototype.learnNotes = function () {};
    try {
      return { learnt, measured: layoutOnce() };
    } finally {
      PagePass.prototype.learnNotes = real;
    }
  });
  assert.ok(r.measured.pages > 3, `${r.measured.pages} pages`);
  assert.deepEqual(r.learnt.starts, r.measured.starts);
  assert.deepEqual(r.learnt.generated, r.measured.generated);
  // Heights within a twentieth of a pixel: the notes' lines (0.8em at 1.35)
  // are fractions of a pixel, which the engine lays out in 64ths, and the
  // learnt heights add the same lengths in another order.
  assert.deepEqual(r.learnt.heights.map((v, i) => Math.abs(v - r.measured.heights[i]) <= 0.05), r.measured.heights.map(() => true),
    `learnt ${r.learnt.heights} against ${r.measured.heights}`);
  // Measured on each page, every note-bearing block puts a notes block in the
  // flow to be measured; learnt, only the three of the first measurement, the
  // blocks drawn, and the lists holding the note with a block of its own.
  assert.ok(r.learnt.drawn < r.measured.drawn / 2, `${r.learnt.drawn} notes blocks put in, against ${r.measured.drawn}`);
});

test('a landscape section gets pages of its own, centred on screen and marked for print', async () => {
  const flow = '<p id="a">Portrait</p><div class="s-sectionbreak" data-page-break="1" data-section="L"></div>' +
    '<p id="b">Landscape</p><div class="s-sectionbreak" data-page-break="1" data-section="P"></div><p id="c">Portrait again</p>';
  await h.mount(flow, { page: { size: 'A4' }, sections: { L: { page: { size: 'A4', orientation: 'landscape' } }, P: {} } });
  const r = await run(() => {
    TestPage.repaginate();
    const s = TestPage.state;
    const f = s.flow;
    const breaks = f.querySelectorAll('.s-sectionbreak');
    const gapBeforeB = f.querySelector('#b').previousElementSibling;
    const boxes = Array.from(s.doc.querySelectorAll('#ruvivudod-pages > .ruvivudod-page')).map((b) => b.getAttribute('style'));
    return {
      pages: s.pages,
      sections: s.pageSections,
      widths: s.pageGeoms.map((g) => Math.round(g.width)),
      frame: Math.round(s.sectionLayout.frameWidth),
      marks: [f.querySelector('#a'), breaks[0], f.querySelector('#b'), breaks[1], f.querySelector('#c')].map((e) => e.getAttribute('data-orvelpage-sect')),
      gapMark: gapBeforeB.classList.contains('page-gap') ? gapBeforeB.getAttribute('data-orvelpage-sect') : null,
      boxes,
      flowWidth: s.doc.getElementById('ruvivudod-section-flow').textContent,
      print: TestPage.sectionPrintCss(),
    };
  });
  assert.equal(r.pages, 3);
  assert.deepEqual(r.sections, ['', 'L', '']);
  assert.deepEqual(r.widths, [794, 1123, 794]);
  assert.equal(r.frame, 1123);
  assert.deepEqual(r.marks, ['', '', 'L', 'L', '']);
  assert.equal(r.gapMark, 'L', 'the spacer that starts the landscape page belongs to it');
  assert.match(r.boxes[0], /left:164\.4/);
  assert.match(r.boxes[1], /width:1122\.5/);
  assert.match(r.flowWidth, /width:/);
  assert.match(r.print, /@page ruvivudod-L\{size:1122\.5\d*px 793\.7\d*px;margin:0\}/);

  const odd = await run(() => {
    TestPage.state.manifest.sections = { 'a b"c': { page: { size: 'A5' } } };
    return TestPage.sectionPrintCss();
  });
  assert.match(odd, /@page ruvivudod-a_b_c\{/);
  assert.match(odd, /\[data-orvelpage-sect="a bc"\]/);
});

test('column blocks and sidebars are cut where the page ends and joined back whole', async () => {
  const paras = (n, w) => Array.from({ length: n }, (_, i) => `<p>Column text ${i} ${LONG.repeat(w)}</p>`).join('');
  const columns = '<div class="s-columns" data-columns="2" id="cols">' + paras(16, 3) + '</div>';
  const sidebar = '<div class="s-columns" data-sidebar="left" id="side"><div class="s-side"><p>Strip note</p></div>' +
    paras(3, 4) + '<p id="long">' + LONG.repeat(30) + '</p></div>';
  await h.mount('<div style="height:600px;margin:0"></div>' + columns + '<div style="height:10px;margin:0"></div>' + sidebar, LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    const original = s.flow.innerHTML;
    const res = TestPage.repaginate();
    const cols = s.flow.querySelector('#cols');
    const sideTail = Array.from(s.flow.querySelectorAll('.s-columns[data-sidebar][data-orvelpage-cont]'));
    const out = {
      pages: res.pages,
      colCut: cols.hasAttribute('data-orvelpage-cut'),
      colfill: cols.hasAttribute('data-orvelpage-colfill'),
      colTail: !!s.flow.querySelector('.s-columns[data-columns][data-orvelpage-cont]'),
      sideCut: s.flow.querySelector('#side').hasAttribute('data-orvelpage-cut'),
      tailStrips: sideTail.map((t) => !!t.querySelector(':scope > .s-side')),
    };
    out.whole = Paginate.normalise(s.flow);
    out.same = s.flow.innerHTML === original;
    return out;
  });
  assert.ok(r.colCut && r.colfill && r.colTail, JSON.stringify(r));
  assert.ok(r.sideCut, 'the sidebar is cut');
  assert.ok(r.tailStrips.length >= 1);
  assert.equal(r.tailStrips[0], false, 'a strip that fits stays with the head');
  assert.ok(r.whole && r.same);
});

// A slow layout (over 150 ms) makes the next wait 600 ms; otherwise the wait
// is three times the dearest of the last four layouts, and never under 90 ms.
test('after a slow layout the next one waits for a longer pause in typing', async () => {
  await h.mount('<p id="p">text</p>', LETTER);
  const r = await run(async () => {
    const s = TestPage.state;
    // The pause each layout asks of the timer, and how long until it ran:
    // polled, as a loaded machine may run any timer late, though never early.
    const asked = [];
    const timer = window.setTimeout;
    window.setTimeout = function (fn, ms, ...rest) {
      if (fn && fn.name === 'runScheduledLayout') asked.push(ms);
      return timer.call(window, fn, ms, ...rest);
    };
    const ranAfter = async (mark) => {
      const start = performance.now();
      while (s.lastLayoutMs === mark && performance.now() - start < 15000) {
        await new Promise((res) => timer.call(window, res, 10));
      }
      return { ran: s.lastLayoutMs !== mark, after: performance.now() - start };
    };
    try {
      s.lastLayoutMs = 200;
      TestPage.scheduleRepaginate();
      const slow = await ranAfter(200);
      // The pass itself quick; the whole layout as the engine took it, which
      // a loaded machine can make slow too.
      const whole = TestPage.lastLayoutCost();
      const dearest = Math.max(5, ...TestPage.layoutCosts().slice(-4));
      s.lastLayoutMs = 5;
      TestPage.scheduleRepaginate();
      s.lastLayoutMs = 6;
      const quick = await ranAfter(6);
      return { asked, slow, quick, whole, dearest };
    } finally {
      window.setTimeout = timer;
    }
  });
  assert.deepEqual(r.asked, [600, r.dearest > 150 ? 600 : Math.max(90, Math.round(3 * r.dearest))],
    `a long pause after the slow layout, then one that follows the dearest recent layout's ${r.dearest} ms`);
  assert.ok(r.slow.ran && r.quick.ran, 'both layouts ran');
  assert.ok(r.slow.after >= 590, `no layout before the long pause (it ran after ${r.slow.after} ms)`);
});

test('a header that grows with the page number corrects the layout once, and never more than twice', async () => {
  const pb = '<div class="s-pagebreak" data-page-break="1"></div>';
  const flow = Array.from({ length: 12 }, (_, i) => `<p>Page ${i + 1}</p>`).join(pb);
  await h.mount(flow, Object.assign({
    furnitureParts: {
      header: part('<div style="width:1ch;word-break:break-all;font:16px/60px monospace"><span data-field="page"></span></div>'),
    },
  }, LETTER));
  const r = await run(() => {
    const s = TestPage.state;
    let passes = 0;
    const real = Paginate.repaginate;
    Paginate.repaginate = (...a) => { passes += 1; return real(...a); };
    try {
      TestPage.repaginate();
    } finally {
      Paginate.repaginate = real;
    }
    return { passes, tops: [s.pageGeoms[0].top, s.pageGeoms[9].top], short: s.shortfalls.length, pages: s.pages };
  });
  assert.equal(r.pages, 12);
  assert.equal(r.passes, 2, 'one corrective relayout');
  assert.deepEqual(r.tops, [128, 128]);
  assert.equal(r.short, 0, 'the corrected reserve leaves room for the two-line headers');
});

test('a long table is cut into pieces that each fit on their page', async () => {
  // Rows of one to four lines, as a report's table has; the pieces must not
  // come out taller than the text area, whatever the rows' heights.
  const rows = Array.from({ length: 124 }, (_, i) =>
    `<tr><td>Row ${i}</td><td>${'cell text that wraps '.repeat(1 + (i * 7) % 13)}</td></tr>`).join('');
  await h.mount('<p>Before the table.</p><table style="width:100%"><thead><tr><th>Name</th><th>Value</th></tr></thead><tbody>' +
    rows + '</tbody></table><p>After the table.</p>', LETTER);
  const r = await run(() => {
    const res = TestPage.repaginate();
    const f = TestPage.state.flow;
    const top = f.getBoundingClientRect().top;
    const pieces = Array.from(f.querySelectorAll(':scope > table')).map((t) => {
      const b = t.getBoundingClientRect();
      const page = Math.floor((b.top - top) / (1056 + 24));
      return { top: b.top - top - page * (1056 + 24), bottom: b.bottom - top - page * (1056 + 24), rows: t.rows.length };
    });
    return { pages: res.pages, pieces };
  });
  assert.ok(r.pieces.length >= 4, `${r.pieces.length} pieces over ${r.pages} pages`);
  for (const p of r.pieces) {
    assert.ok(p.top >= 96 - 0.5 && p.bottom <= LIMIT + 0.5, `a piece of ${p.rows} rows runs from ${p.top} to ${p.bottom} on its page`);
  }
});

test('a long table, list or contents list is cut with each row moved a few times a pass, not once a page', async () => {
  // Each row a cut moves is laid out anew by the engine with all that follows:
  // moved once a page, a table of 8,000 rows took over a minute a layout. A
  // pass joins the pieces back and cuts them again: twice, with a third for a
  // cut checked in the flow. Contents rows carry page numbers of their own.
  const n = 600;
  const words = (i) => 'words of a row '.repeat(1 + (i % 3));
  const cases = [
    ['table', '<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody>' +
      Array.from({ length: n }, (_, i) => `<tr><td>Row ${i}</td><td>${words(i)}</td></tr>`).join('') + '</tbody></table>', 'TR'],
    ['list', '<ol>' + Array.from({ length: n }, (_, i) => `<li>Item ${i} ${words(i)}</li>`).join('') + '</ol>', 'LI'],
    ['contents', '<nav class="s-contents" contenteditable="false"><ol>' + Array.from({ length: n }, (_, i) =>
      `<li class="toc-h1"><span class="toc-text">Entry ${i}</span><span class="toc-page">${i}</span></li>`).join('') + '</ol></nav>', 'LI'],
  ];
  for (const [name, block, tag] of cases) {
    await h.mount('<p>Before.</p>' + block + '<p>After.</p>', LETTER);
    const r = await run((tag) => {
      const s = TestPage.state;
      const first = Paginate.repaginate(s.flow, s.geom, {});
      // Rows taken out of the flow's elements (a cut fills its continuation
      // before it is put in the flow, so what comes in shows as one node).
      let moved = 0;
      const obs = new MutationObserver((list) => {
        for (const m of list) for (const a of m.removedNodes) if (a.nodeName === tag) moved += 1;
      });
      obs.observe(s.flow, { childList: true, subtree: true });
      const res = Paginate.repaginate(s.flow, s.geom, {});
      obs.takeRecords().forEach((m) => { for (const a of m.removedNodes) if (a.nodeName === tag) moved += 1; });
      obs.disconnect();
      const pieces = s.flow.querySelectorAll(':scope > [data-orvelpage-cont]').length;
      return { pages: res.pages, firstPages: first.pages, moved, pieces, again: res.again || null };
    }, tag);
    assert.ok(r.pieces >= 10, `${name}: cut into ${r.pieces + 1} pieces over ${r.pages} pages`);
    assert.equal(r.pages, r.firstPages, name);
    assert.equal(r.again, null, name + ': the pass held its guesses');
    assert.ok(r.moved <= 3 * n, `${name}: ${r.moved} rows moved by a pass over ${n} rows`);
  }
});

test('notes in a document with sections of its own write the section sheet once a pass, not once a page', async () => {
  // Each write of that sheet has the engine style and lay out the whole flow
  // again: seconds in a long document when it happened for every page with notes.
  const ref = (id) => `<sup class="footnote-ref" data-note="${id}">${id}</sup>`;
  const body = Array.from({ length: 6 }, (_, i) => '<p class="s-body">' + LONG.repeat(40) + ref(String(i + 1)) + '</p>').join('');
  await h.mount('<p>Portrait</p><div class="s-sectionbreak" data-page-break="1" data-section="L"></div>' + body,
    { page: { size: 'A4' }, sections: { L: { page: { size: 'A4', orientation: 'landscape' } } } });
  const r = await run(() => {
    TestPage.repaginate();
    const s = TestPage.state;
    const notesFor = (block) => Array.from(block.querySelectorAll('.footnote-ref')).map((sup) => {
      const p = s.doc.createElement('p');
      p.className = 'page-note';
      p.textContent = 'Note ' + sup.getAttribute('data-note');
      return p;
    });
    const sheet = s.doc.getElementById('ruvivudod-section-insets');
    const watch = new MutationObserver(() => {});
    watch.observe(sheet, { childList: true, characterData: true, subtree: true });
    const res = Paginate.repaginate(s.flow, s.geom, { notesFor, insets: s.sectionLayout.insets });
    const writes = watch.takeRecords().length;
    watch.disconnect();
    return { pages: res.pages, notes: s.flow.querySelectorAll('.page-notes').length, writes, inset: s.flow.querySelector('.page-notes').hasAttribute('data-orvelpage-inset') };
  });
  assert.ok(r.notes >= 3, `${r.notes} notes blocks over ${r.pages} pages`);
  assert.ok(r.inset, 'a notes block is set in at its section\'s width');
  assert.ok(r.writes <= 3, `the sheet was written ${r.writes} times`);
});

test('a table row taller than a page is cut inside at a line, each piece fits its text area and joins back whole', async () => {
  const paras = (n, tag) => Array.from({ length: n }, (_, i) => `<p style="margin:0 0 6px">${tag} ${i} ${LONG.repeat(3)}</p>`).join('');
  const cases = [
    // One row, one cell of paragraphs: the report's tall table.
    { name: 'one cell of paragraphs', table: '<table style="width:100%"><tbody><tr><td>' + paras(60, 'para') + '</td></tr></tbody></table>' },
    // Text set straight in one cell, paragraphs in the other; a wrapper
    // split by the cut joins again.
    { name: 'text right in a cell', table: '<table style="width:100%"><tbody><tr><td>' + LONG.repeat(70) + '<em>' + LONG.repeat(50) +
      '</em></td><td>' + paras(30, 'side') + '</td></tr></tbody></table>' },
    // A header row and a tall row between two short ones.
    { name: 'a tall row among others', table: '<table style="width:100%"><thead><tr><th>Head</th></tr></thead><tbody><tr><td>first</td></tr><tr><td>' +
      paras(70, 'middle') + '</td></tr><tr><td>last</td></tr></tbody></table>' },
  ];
  for (const c of cases) {
    await h.mount('<p>Before the table.</p>' + c.table + '<p>After the table.</p>', LETTER);
    const r = await run(() => {
      const s = TestPage.state;
      const original = s.flow.innerHTML;
      const res = TestPage.repaginate();
      const f = s.flow;
      const top = f.getBoundingClientRect().top;
      const pieces = Array.from(f.querySelectorAll(':scope > table')).map((t) => {
        const b = t.getBoundingClientRect();
        const page = Math.floor((b.top - top + 1) / (1056 + 24));
        return { top: b.top - top - page * (1056 + 24), bottom: b.bottom - top - page * (1056 + 24), page };
      });
      const headers = Array.from(f.querySelectorAll(':scope > table')).map((t) => (t.tHead ? t.tHead.rows.length : 0));
      const whole = Paginate.normalise(f);
      return { pages: res.pages, pieces, headers, whole, same: f.innerHTML === original, rows: f.querySelectorAll('tr').length };
    });
    assert.ok(r.pieces.length >= 2, `${c.name}: ${r.pieces.length} pieces over ${r.pages} pages`);
    for (const p of r.pieces) {
      assert.ok(p.top >= 96 - 0.5 && p.bottom <= LIMIT + 0.5, `${c.name}: a piece on page ${p.page} runs from ${p.top} to ${p.bottom}`);
    }
    assert.equal(new Set(r.pieces.map((p) => p.page)).size, r.pieces.length, `${c.name}: one piece a page`);
    if (c.name === 'a tall row among others') assert.ok(r.headers.every((n) => n === 1), 'each piece repeats the header row');
    assert.ok(r.whole, c.name);
    assert.ok(r.same, `${c.name}: the markup joined back is the original`);
  }
});

test('a cell merged down across a page cut keeps the columns of the rows below it and joins back whole', async () => {
  // Week cells merged down over six rows each, as a schedule has them: the
  // rows after a cut must keep their cells in their own columns.
  const weeks = Array.from({ length: 6 }, (_, w) => Array.from({ length: 6 }, (_, i) =>
    '<tr>' + (i === 0 ? `<td rowspan="6" style="width:60px">Week ${w}</td>` : '') +
    `<td data-col="1">day ${i}</td><td data-col="2">${'topic words that wrap '.repeat(4)}</td></tr>`).join('')).join('');
  await h.mount('<table data-block-id="01T" style="width:100%"><colgroup><col style="width:15%"><col style="width:20%"><col></colgroup>' +
    '<tbody>' + weeks + '</tbody></table>', LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    TestPage.repaginate();
    Paginate.normalise(s.flow);
    const original = s.flow.innerHTML;
    const res = TestPage.repaginate();
    const pieces = Array.from(s.flow.querySelectorAll(':scope > table'));
    const lefts = pieces.map((t) => Array.from(t.querySelectorAll('[data-col="1"]')).map((c) => Math.round(c.getBoundingClientRect().left)));
    const spans = pieces.map((t) => t.rows[0].cells.length);
    const whole = Paginate.normalise(s.flow);
    return { pages: res.pages, pieces: pieces.length, lefts, spans, whole, same: s.flow.innerHTML === original };
  });
  assert.ok(r.pages >= 2 && r.pieces >= 2, `${r.pieces} pieces over ${r.pages} pages`);
  const all = r.lefts.flat();
  assert.ok(all.every((x) => x === all[0]), 'every day cell stands in the second column: ' + JSON.stringify(r.lefts));
  assert.ok(r.whole);
  assert.ok(r.same, 'rejoined, the table is the one laid out');
});

test('every page after the first begins at its text top, as it prints: no space before or after carried over a page end', async () => {
  // A page's first block after a cut paragraph or a heading moved on sat
  // lower by the spacer's own margin, the cut paragraph's space after and a
  // heading's space before, none of which print.
  const body = Array.from({ length: 24 }, (_, i) =>
    `<h2 style="margin:40px 0 12px">Heading ${i}</h2><p class="s-body" style="margin:0 0 20px">${LONG.repeat(4 + (i % 3))}</p>`).join('');
  await h.mount(body, LETTER);
  const r = await run(() => {
    const res = TestPage.repaginate();
    const flow = TestPage.state.flow;
    const top = flow.getBoundingClientRect().top;
    const heads = Array.from(flow.querySelectorAll(':scope > .page-gap[data-page-start]'), (g) => ({
      tag: g.nextElementSibling.tagName, top: g.nextElementSibling.getBoundingClientRect().top - top,
    }));
    return { pages: res.pages, heads };
  });
  assert.ok(r.pages >= 4 && r.heads.length === r.pages - 1, `${r.pages} pages, ${r.heads.length} page starts`);
  assert.ok(r.heads.some((hd) => hd.tag === 'H2'), 'a heading begins a page');
  r.heads.forEach((hd, i) => {
    const pageTop = (i + 1) * (1056 + 24) + 96;
    assert.ok(Math.abs(hd.top - pageTop) <= 0.5, `page ${i + 2} begins with a ${hd.tag} at ${hd.top}, not ${pageTop}`);
  });
});
