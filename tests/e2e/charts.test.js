'use strict';
// Every chart type drawn in an .orvd document opened by the real program:
// the stored pictures come through the open-time cleaner whole, each is laid
// out at its size with its data drawn, and a hostile title stays text.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch, until, laidOut, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');
const PageCharts = require('../../page/charts.js');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

function attr(v) {
  return String(v).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// A chart block as the model conversion writes one.
function chartBlock(spec, size) {
  const svg = PageCharts.toSvg(spec, size);
  return '<div class="s-chart" data-keep-together="1" contenteditable="false"' +
    (size ? ' data-orvelpage-size="' + size.width + ',' + size.height + '" style="width:' + size.width + 'px"' : '') +
    ' data-chart="' + attr(JSON.stringify(spec)) + '">' + svg + '</div>';
}

test('every chart type draws in an .orvd document', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Charts.orvd');
  const blocks = PageCharts.TYPES.map((type, i) => {
    const spec = PageCharts.sample(type);
    spec.title = PageCharts.TYPE_NAMES[i] + (i === 0 ? ' <script>window.__hit = 1</script>' : '');
    return '<p class="s-body">' + type + '</p>' + chartBlock(spec, i % 3 === 2 ? { width: 420, height: 240 } : undefined);
  });
  writeOrvd(file, 'Charts', '<h1 class="s-title">Charts</h1>' + blocks.join(''));
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    return Boolean(d && d.querySelectorAll('#flow .s-chart svg').length && window.RuvivUdod && window.RuvivUdod.pages && window.RuvivUdod.pages() > 0);
  }, 30000);
  // The charts run over several pages: those past the first are read once the opening layout has laid them.
  await laidOut(driver);
  const drawn = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    return {
      removed: window.RuvivUdod.openedWith(),
      hit: Boolean(d.defaultView.__hit || window.__hit),
      scripts: d.querySelectorAll('#flow script').length,
      charts: Array.from(d.querySelectorAll('#flow .s-chart')).map((box) => {
        const svg = box.querySelector('svg');
        const r = svg.getBoundingClientRect();
        const shapes = Array.from(svg.querySelectorAll('rect, path, circle, polyline'))
          .filter((s) => { const b = s.getBoundingClientRect(); return b.width > 0 && b.height > 0; }).length;
        return { width: Math.round(r.width), height: Math.round(r.height), shapes, title: svg.getAttribute('aria-label') };
      }),
    };
  });
  assert.equal(drawn.removed, '', 'the cleaner removed nothing');
  assert.equal(drawn.hit, false);
  assert.equal(drawn.scripts, 0);
  assert.equal(drawn.charts.length, PageCharts.TYPES.length);
  drawn.charts.forEach((c, i) => {
    const sized = i % 3 === 2;
    // A chart without a size of its own takes the text's width at its shape.
    if (sized) assert.deepEqual([c.width, c.height], [420, 240], PageCharts.TYPES[i]);
    else assert.ok(c.width > 400 && Math.abs(c.height / c.width - 300 / 560) < 0.01, PageCharts.TYPES[i] + ' ' + c.width + 'x' + c.height);
    assert.ok(c.shapes > 3, PageCharts.TYPES[i] + ' draws its data: ' + c.shapes);
  });
  assert.equal(drawn.charts[0].title, 'Bar chart <script>window.__hit = 1</script>');
  // Chart by chart, for a person to look at.
  for (let i = 0; i < PageCharts.TYPES.length; i++) {
    await driver.executeScript((i) => {
      const frame = document.getElementById('doc-frame');
      const scroller = document.getElementById('doc-scroll');
      const target = frame.contentDocument.querySelectorAll('#flow .s-chart')[i];
      const z = frame.getBoundingClientRect().width / frame.offsetWidth;
      scroller.scrollTop += frame.getBoundingClientRect().top + target.getBoundingClientRect().top * z - scroller.getBoundingClientRect().top - 20;
    }, i);
    await new Promise((r) => setTimeout(r, 150));
    await screenshot(driver, path.join(ROOT, 'build', 'screens', 'chart-' + PageCharts.TYPES[i] + '.png'));
  }
});
