'use strict';
// The work a conversion job does beside what its output needs, counted
// rather than timed: a job that writes a package lays none of the
// document's text out (the engine laid a mounted document out at its next
// drawing, hidden window or not: seconds for every 20,000 paragraphs, and
// again after the save named the blocks), and large made documents go
// through a whole job with every block kept.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { launch, booted, convertJob, BINARY, ROOT } = require('../lib/engine');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';
const MAKE_DOCX = path.join(ROOT, 'bench', 'make-docx.py');

// Mounts `paragraphs` paragraphs (and `extra` markup after them) as the
// editor does for a job writing `to`, lets the engine draw twice, and says how
// many boxes the flow's first and last paragraphs have and what family the
// first one computes to.
async function mountedAs(driver, to, paragraphs, extra) {
  return driver.executeAsyncScript((to, count, extra, done) => {
    const state = window.EditorContext.state;
    state.converting = to;
    const body = [];
    for (let i = 0; i < count; i++) body.push('<p class="s-body">Paragraph ' + i + ' of the list.</p>');
    body.push(extra, '<p class="s-body">The last paragraph.</p>');
    const html = window.PageDoc.serialise(window.PageDoc.parse(window.PageDoc.blank({ title: 'Job' })), { flow: '\n' + body.join('\n') + '\n' });
    window.RuvivUdod.loadForCheck({ html, format: 'orvd' }).then(() => {
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const first = state.flow.firstElementChild;
        const last = state.flow.lastElementChild;
        done({
          boxes: first.getClientRects().length + last.getClientRects().length,
          family: state.doc.defaultView.getComputedStyle(first).fontFamily,
          blocks: state.flow.querySelectorAll(':scope > p').length,
        });
      }));
    }, (e) => done({ error: String(e && e.stack || e) }));
  }, to, paragraphs, extra || '');
}

// A Word file's job lays the text out only when the writer measures
// something on screen: a text box's height, a drawing's size, a picture
// sized in percent.
const TEXT_BOX = '<div class="s-textbox" style="width:200px"><p class="s-body">In a box.</p></div>';
const DRAWING = '<p class="s-body"><svg viewBox="0 0 10 10"><rect width="10" height="10"></rect></svg></p>';

test('a job that writes a package or a plain Word file lays none of the text out; one that writes a PDF does', { skip, timeout: 240000 }, async (t) => {
  const cases = [
    ['orvd', '', false], ['docx', '', false], ['docx with a text box', TEXT_BOX, true],
    ['docx with a drawing', DRAWING, true], ['pdf', '', true],
  ];
  for (const [name, extra, laid] of cases) {
    await t.test(name, async () => {
      const to = name.split(' ')[0];
      const app = await launch();
      try {
        await booted(app.driver);
        await app.driver.manage().setTimeouts({ script: 60000 });
        const got = await mountedAs(app.driver, to, 2000, extra);
        assert.equal(got.error, undefined, got.error);
        assert.equal(got.blocks, 2001 + (extra === DRAWING ? 1 : 0));
        if (laid) assert.ok(got.boxes >= 2, 'the text is laid out: ' + JSON.stringify(got));
        else assert.equal(got.boxes, 0, 'no box laid out: ' + JSON.stringify(got));
        // The styles still answer: the save names the faces it embeds from them.
        assert.match(got.family, /\S/);
      } finally {
        await app.quit();
      }
    });
  }
});

const have = (cmd) => spawnSync('sh', ['-c', cmd], { stdio: 'ignore' }).status === 0;

test('made Word files go to .orvd by a job with every block kept', { skip: skip || (!have('command -v python3') && 'python3 is not installed'), timeout: 600000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-job-work-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // 20,000 short paragraphs; one paragraph of 20,000 runs, every other one bold.
  for (const [kind, count, check] of [
    ['paragraphs', 20000, (html, n) => (html.match(/<p[ >]/g) || []).length >= n],
    ['bold-runs', 20000, (html, n) => (html.match(/<strong>/g) || []).length >= n / 2],
  ]) {
    await t.test(kind, async () => {
      const input = path.join(dir, kind + '.docx');
      const output = path.join(dir, kind + '.orvd');
      execFileSync('python3', [MAKE_DOCX, input, kind, String(count)]);
      const done = await convertJob(dir, { version: 1, input, output, from: 'docx', to: 'orvd', overwrite: true });
      assert.equal(done.outcome && done.outcome.ok, true, JSON.stringify(done.outcome));
      const html = spawnSync('unzip', ['-p', output, 'content/document.html'], { encoding: 'utf8', maxBuffer: 1 << 28 }).stdout;
      assert.ok(html.includes('Paragraph ' + (count - 1) + ' of the list.') || html.includes('b' + (count - 1) + ' '), 'the last text is kept');
      assert.ok(check(html, count), 'every block or run is kept');
    });
  }
});

// A job to PDF lays the pages out for paper magnified, so that lines keep
// their fractions; magnified for what a flow measures before it is laid out,
// it outgrew the engine's lengths once laid out, every block past them was
// found out of place, and the layout was done again spacer by spacer. A flow
// of page breaks is a few lines before (1,000 page breaks took 5 s, 2,000
// took 31 s); a contents list is one line until the layout fills it.
test('a flow of many page breaks, or of headings under a contents list, is laid out for paper in one pass within the engine\'s lengths', { skip, timeout: 180000 }, async (t) => {
  const breaks = 800;
  const headings = 5000;
  const cases = [
    ['page breaks', '<p class="s-body">p</p>' + '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><p class="s-body">p</p>'.repeat(breaks), breaks + 1, true],
    ['headings', '<nav class="s-contents" contenteditable="false"><ol></ol></nav>' + Array.from({ length: headings }, (_, i) =>
      `<h1 class="s-h1">Heading ${i}</h1><p class="s-body">Text under heading ${i}.</p>`).join(''), null, false],
  ];
  const app = await launch();
  try {
    await booted(app.driver);
    await app.driver.manage().setTimeouts({ script: 120000 });
    for (const [name, body, pages, held] of cases) {
      await t.test(name, async () => {
        const got = await app.driver.executeAsyncScript((body, done) => {
          const state = window.EditorContext.state;
          state.converting = 'pdf';
          const html = window.PageDoc.serialise(window.PageDoc.parse(window.PageDoc.blank({ title: 'Long' })), { flow: '\n' + body + '\n' });
          window.RuvivUdod.loadForCheck({ html, format: 'orvd' }).then(() => {
            const passes = [];
            const whole = window.Paginate.repaginate;
            window.Paginate.repaginate = function (...args) {
              const result = whole.apply(this, args);
              // How far the magnified flow reaches, in the engine's own pixels.
              const zoom = Number(state.doc.documentElement.style.zoom) || 1;
              passes.push({ pages: result.pages, again: Boolean(result.again), reach: zoom * state.flow.getBoundingClientRect().height });
              return result;
            };
            try {
              window.EditorExport.paginatedDocument();
            } finally {
              window.Paginate.repaginate = whole;
            }
            done(passes);
          }, (e) => done({ error: String(e && e.stack || e) }));
        }, body);
        assert.ok(got.length === 1 && got[0].reach <= 2e7, `${name}: ${JSON.stringify(got)}`);
        if (held) assert.equal(got[0].again, false, `${name}: the held pass was found wrong`);
        if (pages) assert.equal(got[0].pages, pages);
        else assert.ok(got[0].pages > 250, `${name}: ${got[0].pages} pages`);
      });
    }
  } finally {
    await app.quit();
  }
});
