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

// Mounts `paragraphs` paragraphs as the editor does for a job writing `to`,
// lets the engine draw twice, and says how many boxes the flow's first and
// last paragraphs have and what family the first one computes to.
async function mountedAs(driver, to, paragraphs) {
  return driver.executeAsyncScript((to, count, done) => {
    const state = window.EditorContext.state;
    state.converting = to;
    const body = [];
    for (let i = 0; i < count; i++) body.push('<p class="s-body">Paragraph ' + i + ' of the list.</p>');
    const html = window.PageDoc.serialise(window.PageDoc.parse(window.PageDoc.blank({ title: 'Job' })), { flow: '\n' + body.join('\n') + '\n' });
    window.RuvivUdod.loadForCheck({ html, format: 'orvd' }).then(() => {
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const first = state.flow.firstElementChild;
        const last = state.flow.lastElementChild;
        done({
          boxes: first.getClientRects().length + last.getClientRects().length,
          family: state.doc.defaultView.getComputedStyle(first).fontFamily,
          blocks: state.flow.children.length,
        });
      }));
    }, (e) => done({ error: String(e && e.stack || e) }));
  }, to, paragraphs);
}

test('a job that writes a package lays none of the text out; one that writes a PDF does', { skip, timeout: 120000 }, async (t) => {
  for (const [to, laid] of [['orvd', false], ['pdf', true]]) {
    await t.test(to, async () => {
      const app = await launch();
      try {
        await booted(app.driver);
        await app.driver.manage().setTimeouts({ script: 60000 });
        const got = await mountedAs(app.driver, to, 2000);
        assert.equal(got.error, undefined, got.error);
        assert.equal(got.blocks, 2000);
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
// their fractions; magnified for what a flow of page breaks measures before
// it is laid out (a few lines), it outgrew the engine's lengths once laid
// out, every block past them was found out of place, and the layout was done
// again spacer by spacer: 1,000 page breaks took 5 s, 2,000 took 31 s.
test('a flow of many page breaks is laid out for paper in one held pass', { skip, timeout: 120000 }, async () => {
  const app = await launch();
  try {
    await booted(app.driver);
    await app.driver.manage().setTimeouts({ script: 60000 });
    const breaks = 800;
    const got = await app.driver.executeAsyncScript((breaks, done) => {
      const state = window.EditorContext.state;
      state.converting = 'pdf';
      const body = '<p class="s-body">p</p>' + '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div><p class="s-body">p</p>'.repeat(breaks);
      const html = window.PageDoc.serialise(window.PageDoc.parse(window.PageDoc.blank({ title: 'Breaks' })), { flow: '\n' + body + '\n' });
      window.RuvivUdod.loadForCheck({ html, format: 'orvd' }).then(() => {
        const passes = [];
        const whole = window.Paginate.repaginate;
        window.Paginate.repaginate = function (...args) {
          const result = whole.apply(this, args);
          passes.push({ pages: result.pages, again: Boolean(result.again) });
          return result;
        };
        try {
          window.EditorExport.paginatedDocument();
        } finally {
          window.Paginate.repaginate = whole;
        }
        done(passes);
      }, (e) => done({ error: String(e && e.stack || e) }));
    }, breaks);
    assert.deepEqual(got, [{ pages: breaks + 1, again: false }]);
  } finally {
    await app.quit();
  }
});
