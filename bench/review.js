'use strict';
// Review marks at size, in the running program.
//
//   tests/engine-run node bench/review.js [--pages 300] [--changes 5000] [--threads 500] [--keys 40]
//
// A document of --pages pages of plain paragraphs carrying --changes tracked
// changes (insertions and deletions by two reviewers) and --threads comment
// threads with a reply each is opened. Then, in ms on the page's clock:
//   - the comments pane drawn (Show comments pressed; and the list alone, drawn
//     again by its "Show resolved" box), with every thread in it;
//   - tracked typing: keys typed with tracking on, each timed from its keydown
//     to the end of the page's handling of its input (marking included, the
//     layout that follows it not);
//   - Accept all: the press, from one query to one undo step, and the layout
//     pass that followed it, apart.
// No other program does these alone, so no peer runs beside it. The machine's
// load is printed with the figures, since it is shared.
const os = require('node:os');
const { By } = require('selenium-webdriver');
const { launch, booted } = require('../tests/lib/engine');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? Number(process.argv[at + 1]) : fallback;
}
const PAGES = option('--pages', 300);
const CHANGES = option('--changes', 5000);
const THREADS = option('--threads', 500);
const KEYS = option('--keys', 40);

const WORDS = ('the pages of a document are laid out as the person types and every line finds its place while ' +
  'headers footers and numbers follow along without surprises when a table or a picture comes').split(' ');

const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

// About eight of these paragraphs fill an A4 page at 11 pt. Changes and
// comments are spread evenly over the paragraphs.
function documentParts(pages, changes, threads) {
  const count = pages * 8;
  const perPara = Math.ceil(changes / count);
  const paras = [];
  const records = [];
  const comments = [];
  let made = 0;
  for (let i = 0; i < count; i++) {
    const words = [];
    for (let k = 0; k < 70; k++) words.push(WORDS[(i * 11 + k * 7) % WORDS.length]);
    let html = '';
    for (let k = 0; k < words.length; k++) {
      const slot = k % Math.floor(words.length / (perPara + 1)) === 5 && made < changes;
      if (slot) {
        const id = 'chg' + made;
        const kind = made % 2 ? 'del' : 'ins';
        const author = made % 3 ? 'Reviewer A' : 'Reviewer B';
        records.push({ id, kind, author, at: '2026-03-04T09:15:00.000Z' });
        html += '<' + kind + ' data-change="' + id + '" data-author="' + author + '">' + words[k] + '</' + kind + '> ';
        made += 1;
      } else if (k === 20 && comments.length < threads && i % Math.max(1, Math.floor(count / threads)) === 0) {
        const id = 'cmt' + comments.length;
        comments.push({ id, author: 'Reviewer A', at: '2026-03-04T09:15:00.000Z', text: 'Comment ' + comments.length,
          replies: [{ id: id + 'r', author: 'Reviewer B', at: '2026-03-04T10:00:00.000Z', text: 'A reply.' }], resolved: false });
        html += '<span data-comment="' + id + '">' + words[k] + '</span> ';
      } else {
        html += words[k] + ' ';
      }
    }
    paras.push('<p class="s-body">' + html.trim() + '.</p>');
  }
  return { body: paras.join(''), records, comments };
}

function stats(list) {
  const s = list.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!s.length) return 'no samples';
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return `median ${q(0.5).toFixed(1)}, p95 ${q(0.95).toFixed(1)}, max ${s[s.length - 1].toFixed(1)} (n=${s.length})`;
}

async function main() {
  const parts = documentParts(PAGES, CHANGES, THREADS);
  const app = await launch();
  const { driver } = app;
  try {
    await booted(driver);
    await driver.executeScript(() => window.localStorage.setItem('ruvivudod.reviewer-name', 'Bench'));
    const opened = await driver.executeAsyncScript((parts, done) => {
      (async () => {
        const loaded = await DocIO.blank('Review bench');
        loaded.html = PageDoc.serialise(PageDoc.parse(loaded.html), { flow: '\n' + parts.body + '\n' });
        loaded.changes = {};
        for (const r of parts.records) loaded.changes[r.id] = r;
        loaded.comments = parts.comments;
        loaded.manifest.trackChanges = true;
        await window.RuvivUdod.loadForCheck(loaded);
        return window.RuvivUdod.pages();
      })().then(done, (e) => done(String(e)));
    }, parts);
    const counted = await driver.executeScript(() => {
      const d = document.getElementById('doc-frame').contentDocument;
      return [d.querySelectorAll('#flow ins[data-change], #flow del[data-change]').length, d.querySelectorAll('#flow [data-comment]').length];
    });
    console.log(`load ${load()}: ${opened} pages, ${counted[0]} change marks, ${counted[1]} comment wrappers`);

    // The pane: opened with every thread, then the list alone drawn again.
    const pane = await driver.executeScript(() => {
      const t0 = performance.now();
      document.getElementById('btn-comments-pane').click();
      const open = performance.now() - t0;
      const box = document.getElementById('comments-show-resolved');
      const lists = [];
      for (let i = 0; i < 5; i++) {
        const t1 = performance.now();
        box.dispatchEvent(new Event('change'));
        lists.push(performance.now() - t1);
      }
      const shown = document.querySelectorAll('#comments-list .comment-thread').length;
      document.getElementById('btn-comments-pane').click();
      return { open, lists, shown };
    });
    console.log(`load ${load()}: comments pane with ${pane.shown} threads: opened in ${pane.open.toFixed(1)} ms; ` +
      `the list drawn again: ${stats(pane.lists)}`);

    // Typing in the middle of the document, untracked and then tracked.
    await driver.executeScript(() => {
      const d = document.getElementById('doc-frame').contentDocument;
      const flow = d.getElementById('flow');
      const log = [];
      window.__reviewKeys = log;
      d.defaultView.addEventListener('keydown', () => log.push({ down: performance.now(), done: -1 }), true);
      flow.addEventListener('input', () => {
        const rec = log[log.length - 1];
        if (rec && rec.done < 0) rec.done = performance.now();
      });
    });
    const typing = async (tracked) => {
      await driver.executeScript((tracked) => {
        const d = document.getElementById('doc-frame').contentDocument;
        const flow = d.getElementById('flow');
        if (document.getElementById('btn-track').getAttribute('aria-pressed') !== String(tracked)) {
          document.getElementById('btn-track').click();
        }
        const blocks = flow.querySelectorAll(':scope > p');
        const p = blocks[Math.floor(blocks.length / 2) + (tracked ? 1 : 0)];
        const text = p.lastChild;
        flow.focus({ preventScroll: true });
        d.getSelection().collapse(text, Math.floor(text.length / 2));
        window.__reviewKeys.length = 0;
      }, tracked);
      await new Promise((r) => setTimeout(r, 1500));
      await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
      const flow = await driver.findElement(By.id('flow'));
      const letters = 'typing under review ';
      for (let i = 0; i < KEYS; i++) await flow.sendKeys(letters[i % letters.length]);
      await driver.switchTo().defaultContent();
      await new Promise((r) => setTimeout(r, 500));
      return driver.executeScript(() => {
        const keys = window.__reviewKeys.map((k) => k.done - k.down);
        const d = document.getElementById('doc-frame').contentDocument;
        const mine = Array.from(d.querySelectorAll('#flow ins[data-author="Bench"]'));
        return { keys, marks: mine.length, text: mine.map((n) => n.textContent).join('') };
      });
    };
    const plain = await typing(false);
    console.log(`load ${load()}: untracked typing at ${opened} pages, keydown to the end of its input handling: ${stats(plain.keys)}`);
    const typed = await typing(true);
    console.log(`load ${load()}: tracked typing at ${opened} pages, keydown to the end of its input handling: ${stats(typed.keys)}; ` +
      `${typed.marks} mark(s) holding ${JSON.stringify(typed.text)}`);

    // Accept all.
    const accepted = await driver.executeScript(() => {
      const layoutsBefore = window.RuvivUdod.layoutTimesForCheck().length;
      const t0 = performance.now();
      document.getElementById('btn-change-accept-all').click();
      const total = performance.now() - t0;
      const layouts = window.RuvivUdod.layoutTimesForCheck().slice(layoutsBefore);
      const d = document.getElementById('doc-frame').contentDocument;
      return { total, layouts, left: d.querySelectorAll('#flow ins[data-change], #flow del[data-change]').length,
        said: Array.from(document.querySelectorAll('#toast-container .toast'), (n) => n.textContent).pop() };
    });
    const layout = accepted.layouts.reduce((a, b) => a + (b.end - b.start), 0);
    console.log(`load ${load()}: Accept all: ${accepted.total.toFixed(1)} ms for the press, of which the layout pass ` +
      `${layout.toFixed(1)} ms (${accepted.layouts.length} pass(es)); ${accepted.left} marks left; said ${JSON.stringify(accepted.said)}`);
  } finally {
    await app.quit();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
