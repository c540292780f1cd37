'use strict';
// Prints what a whole layout of the editor (the layout driver: reserve,
// derived content, the pass, page numbers, the page layer) costs over
// generated documents with and without derived content, and where the time
// goes. Runs the driver on the test page of tests/fixtures/paginate, in
// WebKitGTK when it is installed (else headless Chromium; PAGINATE_ENGINE
// chooses), on A4 with 25 mm margins.
//
//   tests/engine-run node bench/derived-layout.js [--headings|--derived|--table] [sizes...]
//
// --headings: n headings, each with a paragraph under it, once with a
//   contents list at the top and once without (sizes: headings; 500, 1000,
//   2000 by default).
// --derived: a document of n blocks (a heading every 8, one block in ten a
//   table, one in twenty a picture), once with a contents list, a footnote
//   in every fifth paragraph and a cross-reference in every tenth, once
//   without them (sizes: blocks; 2000 and 5000 by default: 2000 is about
//   300 pages).
// --table: a two-column table of n rows (2000, 4000, 8000 by default).
//
// The frame carries the editor's document stylesheet over the test page's.
// "layout ms" is one whole layout of the document as it is after the first
// (the first also lays the freshly mounted document out, and a contents list
// gets its page numbers); "first ms" is that first one. The columns after it
// are the time inside the pass (`Paginate.repaginate`), inside derived
// content before the pass (`Live.structure`) and after it (`Live.pages`), the
// passes one layout made and the positions the pass read
// (`getBoundingClientRect` calls inside it, a count that does not depend on
// the machine's load); "rerun" is 1 when the pass's held guesses were wrong
// and it ran again exact.
const H = require('../tests/fixtures/paginate/harness.js');
const { documentOf } = require('./paginate.js');

const { words } = require('./bench-writers.js');

const CONTENTS = '<nav class="s-contents" contenteditable="false" data-block-id="toc"><ol></ol></nav>';

function headingsDocumentOf(n, withContents) {
  const out = [withContents ? CONTENTS : ''];
  for (let i = 0; i < n; i++) {
    const level = 1 + (i % 3);
    out.push(`<h${level} class="s-h${level}" data-block-id="h${i}">Heading ${i + 1} ${words(i, 3)}</h${level}>`);
    out.push(`<p class="s-body">${words(i, 20 + ((i * 37) % 41))}.</p>`);
  }
  return out.join('');
}

// The mixed document of bench/paginate.js with a heading every eighth block,
// and with derived content: a contents list, footnotes and cross-references.
function derivedDocumentOf(n, withDerived) {
  const base = documentOf(n, true);
  const blocks = base.split(/(?=<p class="s-body">|<table>|<p class="s-figure">)/);
  const out = [withDerived ? CONTENTS : ''];
  const notes = [];
  let headings = 0;
  blocks.forEach((b, i) => {
    if (i % 8 === 0) {
      out.push(`<h2 class="s-h2" data-block-id="h${headings}">Part ${headings + 1} ${words(i, 3)}</h2>`);
      headings += 1;
    }
    if (withDerived && b.startsWith('<p class="s-body">')) {
      if (i % 5 === 1) {
        const id = 'n' + notes.length;
        notes.push(`<li data-note-id="${id}">A note on block ${i}: ${words(i, 12)}.</li>`);
        b = b.replace(/\.<\/p>$/, `<sup class="footnote-ref" data-note-id="${id}" data-note-kind="foot" contenteditable="false">*</sup>.</p>`);
      } else if (i % 10 === 3 && headings > 2) {
        const t = `h${(i * 7) % headings}`;
        b = b.replace(/\.<\/p>$/, ` (see <span class="doc-field" data-field="xref" data-xref="${t}" data-xref-show="page" contenteditable="false">?</span>).</p>`);
      }
    }
    out.push(b);
  });
  if (notes.length) out.push('<ol class="s-footnotes" data-note-kind="foot">' + notes.join('') + '</ol>');
  return out.join('');
}

function tableDocumentOf(rows) {
  const out = ['<p class="s-body">A long table follows.</p><table><thead><tr><th>Item</th><th>Amount</th></tr></thead><tbody>'];
  for (let r = 0; r < rows; r++) out.push(`<tr><td>item ${r} ${words(r, 2)}</td><td>${(r * 37) % 997}</td></tr>`);
  out.push('</tbody></table><p class="s-body">After the table.</p>');
  return out.join('');
}

// One whole layout after the first, timed by parts, in the page.
async function measure(h, html) {
  await h.mount(html, { page: { size: 'A4' } });
  return h.evaluate(() => {
    // The editor's own document stylesheet (lists, contents rows, tables), as
    // the program lays a document out with it.
    const sheet = TestPage.state.doc.createElement('style');
    sheet.textContent = PageDoc.documentStylesheet({});
    TestPage.state.doc.head.appendChild(sheet);
    const timed = (obj, name, acc) => {
      const f = obj[name];
      obj[name] = function (...a) {
        const t = performance.now();
        acc.calls += 1;
        try {
          return f.apply(this, a);
        } finally {
          acc.ms += performance.now() - t;
        }
      };
      return () => { obj[name] = f; };
    };
    const d = TestPage.state.doc;
    const proto = d.defaultView.Element.prototype;
    const rect = proto.getBoundingClientRect;
    let reads = 0;
    let inPass = false;
    proto.getBoundingClientRect = function () {
      if (inPass) reads += 1;
      return rect.call(this);
    };
    const pass = { ms: 0, calls: 0 };
    const structure = { ms: 0, calls: 0 };
    const pages = { ms: 0, calls: 0 };
    const repag = Paginate.repaginate;
    Paginate.repaginate = function (...a) {
      const t = performance.now();
      pass.calls += 1;
      inPass = true;
      try {
        return repag.apply(this, a);
      } finally {
        inPass = false;
        pass.ms += performance.now() - t;
      }
    };
    const restore = [timed(Live, 'structure', structure), timed(Live, 'pages', pages)];
    const t0 = performance.now();
    const first = TestPage.repaginate();
    const firstMs = performance.now() - t0;
    for (const acc of [pass, structure, pages]) {
      acc.ms = 0;
      acc.calls = 0;
    }
    reads = 0;
    const t1 = performance.now();
    const r = TestPage.repaginate();
    const ms = performance.now() - t1;
    for (const f of restore) f();
    Paginate.repaginate = repag;
    proto.getBoundingClientRect = rect;
    return { pages: r.pages, firstPages: first.pages, firstMs, ms, pass, structure, livePages: pages, reads, again: r.again ? 1 : 0 };
  });
}

function row(kind, n, r) {
  console.log(`${kind.padEnd(18)} ${String(n).padStart(6)} ${String(r.pages).padStart(6)} ${r.firstMs.toFixed(0).padStart(9)} ` +
    `${r.ms.toFixed(0).padStart(10)} ${r.pass.ms.toFixed(0).padStart(8)} ${r.structure.ms.toFixed(0).padStart(10)} ` +
    `${r.livePages.ms.toFixed(0).padStart(9)} ${String(r.pass.calls).padStart(7)} ${String(r.reads).padStart(7)} ${String(r.again).padStart(6)}`);
}

async function main() {
  const args = process.argv.slice(2);
  const sizes = args.map(Number).filter((n) => n > 0);
  const which = args.includes('--derived') ? 'derived' : args.includes('--table') ? 'table' : args.includes('--headings') ? 'headings' : 'all';
  const h = await H.open();
  const agent = await h.evaluate(() => navigator.userAgent);
  const version = h.engine === 'webkit'
    ? 'WebKitGTK (MiniBrowser, ' + (agent.match(/AppleWebKit\/[\d.]+/) || [''])[0] + ')'
    : 'headless ' + (agent.match(/Chrom(e|ium)\/[\d.]+/) || [''])[0];
  console.log(`Whole layouts in ${version}, A4 portrait, 25 mm margins`);
  console.log('kind                    n  pages  first ms  layout ms  pass ms  before ms  after ms  passes   reads  rerun');
  try {
    if (which === 'all' || which === 'headings') {
      for (const n of (which === 'headings' && sizes.length ? sizes : [500, 1000, 2000])) {
        row('headings', n, await measure(h, headingsDocumentOf(n, false)));
        row('headings+contents', n, await measure(h, headingsDocumentOf(n, true)));
      }
    }
    if (which === 'all' || which === 'derived') {
      for (const n of (which === 'derived' && sizes.length ? sizes : [2000, 5000])) {
        row('mixed', n, await measure(h, derivedDocumentOf(n, false)));
        row('mixed+derived', n, await measure(h, derivedDocumentOf(n, true)));
      }
    }
    if (which === 'all' || which === 'table') {
      for (const n of (which === 'table' && sizes.length ? sizes : [2000, 4000, 8000])) {
        row('table rows', n, await measure(h, tableDocumentOf(n)));
      }
    }
  } finally {
    await h.close();
  }
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { headingsDocumentOf, derivedDocumentOf, tableDocumentOf };
