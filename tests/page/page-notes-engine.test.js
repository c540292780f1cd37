'use strict';
// Footnotes at the foot of their pages, in a real layout engine (the test page
// of tests/fixtures/paginate): every page's notes end inside its text area,
// a reference and its note share a page, and a layout that goes on from an
// edit gives the pages a whole layout gives.
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('../fixtures/paginate/harness.js');

// Letter with 1 in margins: text from 96 to 960 px on each 1056 px page.
const LETTER = { page: { size: 'Letter', margins: [25.4, 25.4, 25.4, 25.4] } };
const PAGE = 1056 + 24;
const TOP = 96;
const BOTTOM = 960;
const LONG = 'a long sentence that runs on and on across the page, ';
const NOTE = 'words of the note that wrap at the foot of the page. ';

let h;
test.before(async () => { h = await H.open(); });
test.after(async () => { if (h) await h.close(); });
const run = (fn, arg) => h.evaluate(fn, arg);

const ref = (id) => `<sup class="footnote-ref" data-note-kind="foot" data-note-id="n${id}" contenteditable="false">*</sup>`;

const mount = (html) => h.mount(html, LETTER);

// What the layout drew: each notes block's page and its top and bottom on the
// page, each reference's page, each page's content bottom.
function seen() {
  return run(([PAGE]) => {
    const s = TestPage.state;
    const top = s.flow.getBoundingClientRect().top;
    const pageOf = (y) => Math.floor(y / PAGE);
    const blocks = Array.from(s.flow.querySelectorAll(':scope > .page-notes')).map((n) => {
      const b = n.getBoundingClientRect();
      const page = pageOf(b.top - top);
      return { page, top: b.top - top - page * PAGE, bottom: b.bottom - top - page * PAGE,
        ids: Array.from(n.querySelectorAll('[data-note-id]'), (p) => p.getAttribute('data-note-id')) };
    });
    const refs = {};
    for (const sup of s.flow.querySelectorAll('sup.footnote-ref')) {
      const b = sup.getBoundingClientRect();
      refs[sup.getAttribute('data-note-id')] = pageOf(b.top - top);
    }
    const content = [];
    for (const c of s.flow.children) {
      if (c.hasAttribute('data-orvelpage-generated') || c.matches('ol.s-footnotes')) continue;
      const b = c.getBoundingClientRect();
      if (!b.height) continue;
      const page = pageOf(b.top - top);
      content.push({ id: c.id, page, bottom: b.bottom - top - page * PAGE });
    }
    return { blocks, refs, content, pages: s.pages };
  }, [PAGE]);
}


// Checks what `seen` gives: every notes block ends inside its page's text
// area and below the page's content, and every note is drawn once, on the
// page of its reference.
function checkNotes(name, v, ids) {
  const drawn = {};
  for (const b of v.blocks) {
    assert.ok(b.bottom <= BOTTOM + 0.5, `${name}: the notes on page ${b.page + 1} end at ${b.bottom}, past ${BOTTOM}`);
    const content = v.content.filter((c) => c.page === b.page).map((c) => c.bottom);
    assert.ok(Math.max(...content) <= b.top + 0.5, `${name}: the content of page ${b.page + 1} runs into its notes`);
    for (const id of b.ids) {
      assert.equal(drawn[id], undefined, `${name}: note ${id} is drawn twice`);
      drawn[id] = b.page;
    }
  }
  for (const id of ids) {
    assert.equal(drawn['n' + id], v.refs['n' + id], `${name}: note ${id} is not drawn on the page of its reference`);
  }
}

// Lays the flow out held (the default) and exact; both must give the same
// pages, and the held pass must not have to be run again exact.
async function bothWays() {
  return run(() => {
    const s = TestPage.state;
    const pass = (exact) => {
      Paginate.exact = exact;
      try {
        const r = TestPage.repaginate();
        const kids = Array.from(s.flow.children);
        const starts = kids.filter((c) => c.matches('.page-gap[data-page-start]')).map((g) => {
          const n = g.nextElementSibling;
          return n.id || n.textContent.slice(0, 30);
        });
        return { again: r.again, pages: r.pages, starts };
      } finally {
        Paginate.exact = false;
      }
    };
    const exact = pass(true);
    const held = pass(false);
    return { exact, held };
  });
}

test('every page\'s notes end inside its text area and each is drawn once, on its reference\'s page', async () => {
  // Paragraphs of 2 to 14 sentences with none to three references, at their
  // ends or inside them, to notes of one to nine sentences.
  const cases = [
    ['references at the ends of paragraphs', (i) => [2 + ((i * 11) % 13), 'end']],
    ['references inside paragraphs', (i) => [3 + ((i * 5) % 11), 'inside']],
  ];
  for (const [name, shape] of cases) {
    const notes = {};
    let id = 1;
    let html = '';
    for (let i = 0; i < 60; i++) {
      const [words, where] = shape(i);
      const k = (i * 7) % 4 === 0 ? 0 : i % 3;
      const refs = [];
      for (let j = 0; j < k; j++, id++) {
        notes[id] = 1 + ((id * 5) % 9);
        refs.push(ref(id));
      }
      const text = LONG.repeat(words);
      html += `<p class="s-body" id="p${i}">` + (where === 'end' ? text + refs.join(' and ')
        : text.slice(0, 90) + refs.join(' and ') + text.slice(90)) + '</p>';
    }
    html += '<ol class="s-footnotes" data-note-kind="foot">';
    for (const [n, len] of Object.entries(notes)) html += `<li data-note-id="n${n}">Note ${n}: ${NOTE.repeat(len)}</li>`;
    await mount(html + '</ol>');
    const ways = await bothWays();
    assert.equal(ways.held.again, null, `${name}: the held pass was run again exact: ${JSON.stringify(ways.held.again)}`);
    assert.deepEqual(ways.held.starts, ways.exact.starts, name);
    const v = await seen();
    assert.ok(v.pages >= 10, `${name}: ${v.pages} pages`);
    checkNotes(name, v, Object.keys(notes));
    // The notes sit on the foot of their page.
    for (const b of v.blocks) assert.ok(b.bottom > BOTTOM - 2, `${name}: the notes on page ${b.page + 1} end at ${b.bottom}`);
  }
});

test('notes under a block that just fits above them stay inside the page, with no room left for a fill', async () => {
  // A filler pushes a paragraph with a reference down a quarter pixel at a
  // time past the height where it and its note just fit: the fill under it
  // shrinks to nothing, and the block's bottom margin must still stand
  // between it and the notes, not collapse through the empty fill.
  const html = '<div id="filler" style="height:500px;margin:0"></div>' +
    `<p class="s-body" id="probe" style="margin:0 0 9px">${LONG.repeat(2)}${ref(1)}</p>` +
    `<p class="s-body" id="after">${LONG.repeat(3)}</p>` +
    `<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">Note 1: ${NOTE.repeat(3)}</li></ol>`;
  await mount(html);
  const fit = await run(([BOTTOM, TOP]) => {
    const s = TestPage.state;
    TestPage.repaginate();
    const notes = s.flow.querySelector('.page-notes').getBoundingClientRect().height;
    const probe = s.flow.querySelector('#probe').getBoundingClientRect().height;
    // The filler height at which the paragraph, its margin and its notes
    // fill the text area exactly.
    return BOTTOM - TOP - probe - 9 - notes;
  }, [BOTTOM, TOP]);
  for (let dy = -3; dy <= 1.5; dy += 0.25) {
    for (const exact of [false, true]) {
      await run(([hgt, exact]) => {
        TestPage.state.flow.querySelector('#filler').style.height = hgt + 'px';
        Paginate.exact = exact;
        try { TestPage.repaginate(); } finally { Paginate.exact = false; }
      }, [fit + dy, exact]);
      checkNotes(`${exact ? 'exact' : 'held'}, ${dy} px`, await seen(), [1]);
    }
  }
});

test('a paragraph of uneven lines cut under the notes of an earlier block ends above them', async () => {
  // Its lines are 20 px high but for one of 44 px (a word set taller, as a
  // fallback font can set a line), so where a line ends cannot be read from
  // its glyphs and the average pitch: the tall line, read as fitting, may
  // end under the notes' top. A filler moves the tall line across the foot
  // of the page two pixels at a time.
  const words = (n) => LONG.repeat(n);
  const html = '<div id="filler" style="height:300px;margin:0"></div>' +
    `<p class="s-body" id="cited" style="margin:0">${words(2)}${ref(1)}</p>` +
    `<p class="s-body" id="uneven" style="margin:0;line-height:20px">${words(9)}` +
    `<span style="line-height:44px">${words(1)}</span>${words(9)}</p>` +
    `<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">Note 1: ${NOTE.repeat(2)}</li></ol>`;
  await mount(html);
  for (let filler = 600; filler <= 640; filler += 2) {
    for (const exact of [false, true]) {
      await run(([hgt, exact]) => {
        TestPage.state.flow.querySelector('#filler').style.height = hgt + 'px';
        Paginate.exact = exact;
        try { TestPage.repaginate(); } finally { Paginate.exact = false; }
      }, [filler, exact]);
      checkNotes(`${exact ? 'exact' : 'held'}, a filler of ${filler} px`, await seen(), [1]);
    }
  }
});

test('a note too tall for any page stays with its reference and runs on past the page, and what follows starts a page', async () => {
  const html = `<p class="s-body" id="first">${LONG.repeat(6)}</p>` +
    `<p class="s-body" id="tall">${LONG.repeat(3)}${ref(1)} ${LONG.repeat(3)}</p>` +
    `<p class="s-body" id="next">${LONG.repeat(4)}${ref(2)}</p>` +
    '<ol class="s-footnotes" data-note-kind="foot">' +
    `<li data-note-id="n1">Note 1: ${NOTE.repeat(200)}</li><li data-note-id="n2">Note 2: ${NOTE}</li></ol>`;
  await mount(html);
  const r = await run(([PAGE]) => {
    const s = TestPage.state;
    const res = TestPage.repaginate();
    const again = TestPage.repaginate();
    const top = s.flow.getBoundingClientRect().top;
    const at = (el) => {
      const b = el.getBoundingClientRect();
      return { top: b.top - top, bottom: b.bottom - top };
    };
    const notes = Array.from(s.flow.querySelectorAll('.page-notes'), at);
    const next = Array.from(s.flow.children).filter((c) => c.id === 'next' || (c.previousElementSibling &&
      c.previousElementSibling.id === 'next' && c.hasAttribute('data-orvelpage-cont')));
    return {
      pages: res.pages, again: again.pages, notes, PAGE,
      ref: at(s.flow.querySelector('sup[data-note-id="n1"]')), next: at(next[0]),
    };
  }, [PAGE]);
  assert.equal(r.again, r.pages, 'a second layout gives as many pages');
  const page = (y) => Math.floor(y / PAGE);
  const tall = r.notes.find((n) => n.bottom - n.top > BOTTOM - TOP);
  assert.ok(tall, JSON.stringify(r.notes));
  assert.equal(page(tall.top), page(r.ref.top), 'the tall note begins on its reference\'s page');
  // What follows begins on a page after the note's end, at its text top.
  assert.ok(r.next.top > tall.bottom, `the next paragraph at ${r.next.top}, the note ending at ${tall.bottom}`);
  const onPage = r.next.top - page(r.next.top) * PAGE;
  assert.ok(onPage >= TOP - 0.5 && onPage < TOP + 20, `the next paragraph begins ${onPage} px down its page`);
  assert.ok(r.pages >= page(r.next.top) + 1, `${r.pages} pages`);
});

test('a layout resumed from an edit in a document with notes gives the pages a whole layout gives', async () => {
  // Forty paragraphs, most with a reference inside them to a note of one to
  // five sentences; the edits fall past the middle.
  let html = '';
  let notes = '';
  for (let i = 0; i < 40; i++) {
    const text = `${i} ` + LONG.repeat(4 + (i % 5));
    html += `<p class="s-body" id="b${i}">` + (i % 4 === 3 ? text : text.slice(0, 120) + ref(i) + text.slice(120)) + '</p>';
    if (i % 4 !== 3) notes += `<li data-note-id="n${i}">Note ${i}: ${NOTE.repeat(1 + (i % 5))}</li>`;
  }
  html += '<ol class="s-footnotes" data-note-kind="foot">' + notes + '</ol>';
  // [name, the edit, the budget in ms: 0 for none]
  const cases = [
    ['a few words typed in a paragraph with a reference', 'words', 0],
    ['a few words typed in a paragraph without one', 'plain', 0],
    ['many lines typed that push text and notes over every later page', 'push', 0],
    ['a paragraph with a reference emptied of the rest of its text', 'empty', 0],
    ['a note added', 'note', 0],
    ['a budget spent at once, going on in slices', 'push', 0.001],
  ];
  for (const [name, edit, budgetMs] of cases) {
    await mount(html);
    const r = await run(([edit, budgetMs, long]) => {
      const s = TestPage.state;
      const notesFor = (b) => Live.footnotesIn(s.flow, s.doc, b);
      const describe = (res) => {
        const page = Paginate.pageFinder(s.flow, res);
        return {
          ...TestPage.describe(res),
          notes: Array.from(s.flow.querySelectorAll('.page-notes'), (n) => page(n.previousElementSibling) + ':' +
            Array.from(n.children, (c) => c.getAttribute('data-note-id')).join(',')),
        };
      };
      const markup = () => s.flow.innerHTML.replace(/height: ([\d.]+)px/g, (m, v) => 'height: ' + Number(v).toFixed(1) + 'px');
      let previous = Paginate.repaginate(s.flow, s.geom, { notesFor });
      const old = new Set(s.flow.querySelectorAll('.page-gap[data-page-start]'));
      const target = s.flow.querySelector('#b25');
      if (edit === 'words') s.flow.querySelector('#b24').lastChild.appendData(' a few more words');
      if (edit === 'plain') s.flow.querySelector('#b23').lastChild.appendData(' a few more words');
      if (edit === 'push') target.lastChild.appendData(long.repeat(25));
      if (edit === 'empty') target.lastChild.remove();
      if (edit === 'note') {
        target.lastChild.before(s.doc.createTextNode(' more '));
        const sup = s.flow.querySelector('sup[data-note-id="n25"]').cloneNode(true);
        sup.setAttribute('data-note-id', 'n99');
        target.lastChild.before(sup);
        const li = s.doc.createElement('li');
        li.setAttribute('data-note-id', 'n99');
        li.textContent = 'Note 99: an added note of a few words.';
        s.flow.querySelector('ol.s-footnotes').appendChild(li);
      }
      const from = edit === 'words' ? s.flow.querySelector('#b24') : edit === 'plain' ? s.flow.querySelector('#b23') : target;
      let res = Paginate.repaginate(s.flow, s.geom, { notesFor, resume: { from, previous, budgetMs } });
      const firstResumed = res.resumed;
      let slices = 1;
      while (res.more && slices < 100) {
        previous = res;
        res = Paginate.repaginate(s.flow, s.geom, { notesFor, resume: { from: res.more, previous, budgetMs, back: 1 } });
        slices += 1;
      }
      const kept = Array.from(s.flow.querySelectorAll('.page-gap[data-page-start]')).filter((g) => old.has(g)).length;
      const resumed = describe(res);
      const resumedMarkup = markup();
      const whole = describe(Paginate.repaginate(s.flow, s.geom, { notesFor }));
      return { resumed, whole, firstResumed, slices, kept, same: resumedMarkup === markup() };
    }, [edit, budgetMs, LONG]);
    assert.ok(r.firstResumed > 1, name + ': laid out from page ' + r.firstResumed);
    assert.ok(r.whole.pages >= 6, name + ': ' + r.whole.pages + ' pages');
    assert.deepEqual(r.resumed, r.whole, name);
    assert.ok(r.same, name + ': the flow is what a whole pass makes of it');
    if (budgetMs) assert.ok(r.slices >= 2, name + ': ' + r.slices + ' slices');
    // A small edit stops where the pages come back to the old ones, whose
    // page ends stay in the flow.
    if (edit === 'words' || edit === 'plain') assert.ok(r.kept > 0, name + ': every page laid out again');
  }
  assert.deepEqual(await h.pageErrors(), []);
});

test('notes drawn taller than they were laid out, as a printing browser may draw them, do not move the page\'s end', async () => {
  let html = '';
  for (let i = 0; i < 14; i++) html += `<p class="s-body" id="p${i}">` + LONG.repeat(4) + ref(i + 1) + '</p>';
  html += '<ol class="s-footnotes" data-note-kind="foot">';
  for (let i = 1; i <= 14; i++) html += `<li data-note-id="n${i}">Note ${i}: ${NOTE.repeat(2)}</li>`;
  await mount(html + '</ol>');
  const moved = await run(() => {
    const s = TestPage.state;
    TestPage.repaginate();
    const top = s.flow.getBoundingClientRect().top;
    const notes = s.flow.querySelector(':scope > .page-notes');
    const next = notes.nextElementSibling;
    const before = next.getBoundingClientRect().bottom - top;
    // The printer's note numbers sit higher, so each note is a little taller.
    for (const n of notes.querySelectorAll('[data-note-id]')) n.style.paddingBottom = '6px';
    const after = next.getBoundingClientRect().bottom - top;
    return { spacer: next.matches('.page-gap[data-page-start]'), before, after };
  });
  assert.ok(moved.spacer, 'the notes are followed by the next page\'s spacer');
  assert.equal(moved.after, moved.before, 'the next page begins where it did');
});

test('a long document with notes on every page lays the flow out a few times a pass, not once a page', async () => {
  // Each position read after the flow changed makes the engine lay the whole
  // flow out again. A paragraph that refers to no note is cut above the
  // page's notes without changing the flow, and the notes blocks' heights are
  // read together: a pass over 40 pages with notes forced a layout or two on
  // every page.
  const paras = Array.from({ length: 320 }, (_, i) =>
    `<p class="s-body">${i} ${LONG.repeat(3 + (i % 4))}${i % 4 === 0 ? ref(i) : ''}</p>`).join('');
  const notes = Array.from({ length: 80 }, (_, k) => `<li data-note-id="n${4 * k}">Note ${k}: ${NOTE.repeat(1 + (k % 2))}</li>`).join('');
  await mount(paras + `<ol class="s-footnotes" data-note-kind="foot">${notes}</ol>`);
  const r = await run(() => {
    const s = TestPage.state;
    const w = s.doc.defaultView;
    TestPage.repaginate();
    // A read that finds the flow changed since the last read forces a layout.
    const obs = new w.MutationObserver(() => {});
    obs.observe(s.flow, { childList: true, subtree: true, attributes: true, characterData: true });
    let forced = 0;
    const note = () => { if (obs.takeRecords().length) forced += 1; };
    const proto = w.Element.prototype;
    const rect = proto.getBoundingClientRect;
    const style = w.getComputedStyle;
    proto.getBoundingClientRect = function () { note(); return rect.call(this); };
    w.getComputedStyle = function (...a) { note(); return style.apply(this, a); };
    let res;
    try {
      res = TestPage.repaginate();
    } finally {
      proto.getBoundingClientRect = rect;
      w.getComputedStyle = style;
      obs.disconnect();
    }
    return { pages: res.pages, forced, again: res.again };
  });
  assert.ok(r.pages >= 30, `${r.pages} pages`);
  assert.equal(r.again, null);
  assert.ok(r.forced <= r.pages / 2, `${r.forced} layouts forced in a pass over ${r.pages} pages`);
});

// Where each page's first block begins, against the page's text top (page k
// of the flow at k * PAGE + TOP), after a pass held or exact: [{page, off}].
function pageStarts(exact) {
  return run(([exact, PAGE, TOP]) => {
    const s = TestPage.state;
    Paginate.exact = exact;
    let r;
    try {
      r = TestPage.repaginate();
    } finally {
      Paginate.exact = false;
    }
    const top = s.flow.getBoundingClientRect().top;
    const starts = Array.from(s.flow.querySelectorAll(':scope > .page-gap[data-page-start]'), (g, i) => {
      const y = g.nextElementSibling.getBoundingClientRect().top - top;
      return { page: i + 2, off: y - ((i + 1) * PAGE + TOP), first: g.nextElementSibling.id };
    });
    return { pages: r.pages, again: r.again, starts };
  }, [exact, PAGE, TOP]);
}

test('every page of a document with notes begins its text at the page\'s text top, held or exact', async () => {
  // The last note's bottom margin collapses through its notes block and
  // reached past the page's foot, and the next page's spacer began under it:
  // every page after one with notes began 1.75 px low, and over many pages
  // the held pass's starts drifted from the exact pass's.
  const notes = {};
  let id = 1;
  let html = '';
  for (let i = 0; i < 180; i++) {
    const refs = [];
    for (let j = 0; j < i % 3; j++, id++) {
      notes[id] = 1 + ((id * 5) % 7);
      refs.push(ref(id));
    }
    html += `<p class="s-body" id="p${i}">${LONG.repeat(2 + ((i * 11) % 13))}${refs.join(' and ')}</p>`;
  }
  html += '<ol class="s-footnotes" data-note-kind="foot">';
  for (const [n, len] of Object.entries(notes)) html += `<li data-note-id="n${n}">Note ${n}: ${NOTE.repeat(len)}</li>`;
  await mount(html + '</ol>');
  const exact = await pageStarts(true);
  const held = await pageStarts(false);
  assert.ok(exact.pages >= 30, `${exact.pages} pages`);
  for (const [name, r] of [['exact', exact], ['held', held]]) {
    const off = r.starts.filter((s) => Math.abs(s.off) > 0.5);
    assert.deepEqual(off, [], `${name}: pages that do not begin at their text top`);
  }
  assert.equal(held.again, null, `the held pass was run again exact: ${JSON.stringify(held.again)}`);
  assert.deepEqual(held.starts.map((s) => s.first), exact.starts.map((s) => s.first));
  checkNotes('long', await seen(), Object.keys(notes));
});
