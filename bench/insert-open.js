'use strict';
// What opening a document costs the Insert tab's stored content, in the
// program's own engine: redrawing 100 charts that are already drawn by the
// current routine and have their pictures (nothing to replace, no picture to
// make), and refreshing 500 live dates. For scale, the same 100 charts
// without their pictures (each gets one made) are timed too.
//
//   tests/engine-run node bench/insert-open.js
//
// Figures are the median of 5 runs, in milliseconds. No peer does this work,
// so none is measured beside it.
const { launch, until } = require('../tests/lib/engine');

const CHARTS = 100;
const DATES = 500;
const RUNS = 5;

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const app = await launch();
  try {
    const { driver } = app;
    await until(driver, () => window.RuvivUdod && window.RuvivUdod.bootedForCheck && window.RuvivUdod.bootedForCheck(), 30000);
    const body = [];
    for (let i = 0; i < DATES; i++) {
      body.push('<p class="s-body">Written on <span class="doc-field" data-field="date" data-field-locale="' +
        (i % 2 ? 'en-GB' : '') + '">1 January 2000</span>.</p>');
    }
    await driver.executeAsyncScript((html, done) => { window.RuvivUdod.newDocumentForCheck(html).then(() => done(true)); }, body.join(''));
    // The charts as the current routine draws them, each with a picture.
    await driver.executeScript((n) => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const types = PageCharts.TYPES;
      for (let i = 0; i < n; i++) {
        const spec = PageCharts.normalise(PageCharts.sample(types[i % types.length]));
        spec.title = 'Chart ' + i;
        const box = flow.ownerDocument.createElement('div');
        box.className = 's-chart';
        box.setAttribute('contenteditable', 'false');
        box.setAttribute('data-keep-together', '1');
        box.setAttribute('data-chart', JSON.stringify(spec));
        box.setAttribute('data-png', 'iVBORw0KGgo=');
        box.innerHTML = PageCharts.toSvg(spec, PageCharts.sizeOf(box));
        flow.appendChild(box);
      }
      // Pictures made are counted by the picture loads they start.
      window.__pictures = 0;
      const Plain = window.Image;
      window.Image = class extends Plain { constructor(...a) { super(...a); window.__pictures += 1; } };
    }, CHARTS);
    const time = (script) => driver.executeAsyncScript(script);
    const unchanged = [];
    const dates = [];
    let made = 0;
    let replaced = 0;
    for (let r = 0; r < RUNS; r++) {
      const out = await time((done) => {
        const t0 = performance.now();
        window.RuvivUdod.redrawCharts().then((n) => done([performance.now() - t0, n, window.__pictures]));
      });
      unchanged.push(out[0]);
      replaced += out[1];
      made = out[2];
      // As opened a day after the save: every date rewritten; then again, with
      // every date already right.
      dates.push(await time((done) => {
        const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
        flow.querySelectorAll('[data-field="date"]').forEach((f) => { f.textContent = '1 January 2000'; });
        const t0 = performance.now();
        const n = window.Commands.refreshFields();
        const t1 = performance.now();
        window.Commands.refreshFields();
        done(n === 500 ? [t1 - t0, performance.now() - t1] : [-1, -1]);
      }));
    }
    const fresh = await time((done) => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      flow.querySelectorAll('.s-chart').forEach((b) => b.removeAttribute('data-png'));
      const t0 = performance.now();
      window.RuvivUdod.redrawCharts().then(() => done([performance.now() - t0, window.__pictures]));
    });
    const load = require('node:os').loadavg()[0].toFixed(1);
    console.log(`machine load (1 min): ${load}`);
    console.log(`redrawCharts, ${CHARTS} unchanged charts with pictures: ${median(unchanged).toFixed(1)} ms ` +
      `(${(median(unchanged) / CHARTS).toFixed(2)} ms a chart; drawings replaced ${replaced}, pictures made ${made})`);
    console.log(`refreshFields, ${DATES} live dates: ${median(dates.map((d) => d[0])).toFixed(1)} ms rewriting each ` +
      `(a day later), ${median(dates.map((d) => d[1])).toFixed(1)} ms when they already show today`);
    console.log(`redrawCharts, the same ${CHARTS} charts without pictures: ${fresh[0].toFixed(0)} ms ` +
      `(${(fresh[0] / CHARTS).toFixed(1)} ms a chart, pictures made ${fresh[1] - made})`);
  } finally {
    await app.quit();
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
