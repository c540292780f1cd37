'use strict';
// The equation presets in headless Chromium, the engine that prints PDFs,
// drawn with the page's math face and the frame's math rules, as the printed
// pages carry them. The screenshot goes to tests/artifacts/ to be looked at
// beside the one the program's own engine draws (tests/e2e/live-content).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const Equations = require('../../page/equations.js');
const { readPng } = require('../lib/ink');
const Accents = require('../lib/accent-marks');

const CHROMIUM = '/usr/bin/chromium';
const ROOT = path.resolve(__dirname, '../..');
const ARTIFACTS = path.join(ROOT, 'tests', 'artifacts');
let chromium = null;
try {
  chromium = require('playwright-core').chromium;
} catch {
  chromium = null;
}
const skip = !chromium || !fs.existsSync(CHROMIUM) ? 'headless Chromium is not installed' : false;

// The frame's rules for equations, as the page writes them.
function frameMathRules() {
  const src = fs.readFileSync(path.join(ROOT, 'page', 'editor', 'core', 'frame.js'), 'utf8');
  return src.split('\n').filter((l) => /\.flow (math|mstyle)/.test(l))
    .map((l) => l.trim().replace(/^'/, '').replace(/',$/, '').replace(/' \+ MATH_FAMILY \+ '/, 'Latin Modern Math'));
}

test('the presets draw in the math face in Chromium too', { skip, timeout: 60000 }, async () => {
  const rules = frameMathRules();
  assert.equal(rules.length, 2);
  const font = fs.readFileSync(path.join(ROOT, 'page', 'fonts', 'LatinModernMath-Regular.otf')).toString('base64');
  const css = '@font-face{font-family:"Latin Modern Math";src:url("data:font/otf;base64,' + font + '") format("opentype")}' +
    rules.join('') + 'body{font:16px serif;background:#fff}.row{display:flex;gap:2em;align-items:center}';
  const body = Equations.PRESETS.map((p) => '<div class="row"><span>' + p.name + '</span><div class="s-equation">' +
    Equations.render(p.source).mathml + '</div></div>').join('') + '<p>Bold: ' + Equations.render('\\mathbf{v} = v', { display: false }).mathml + '</p>' +
    Accents.samplesHtml(Equations);
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu'] });
  try {
    const page = await browser.newPage({ viewport: { width: 900, height: 1600 } });
    await page.setContent('<!DOCTYPE html><html><head><style>' + css + '</style></head><body><div class="flow">' + body + '</div></body></html>');
    await page.evaluate(() => document.fonts.load('16px "Latin Modern Math"', '∑'));
    const sizes = await page.evaluate(() => Array.from(document.querySelectorAll('.s-equation math'), (m) => {
      const r = m.getBoundingClientRect();
      return [Math.round(r.width), Math.round(r.height), getComputedStyle(m).fontFamily];
    }));
    const bold = await page.evaluate(() => getComputedStyle(document.querySelector('mstyle mi')).fontWeight);
    assert.equal(Number(bold) >= 700 || bold === 'bold', true, 'a bold row is bold: ' + bold);
    assert.equal(sizes.length, Equations.PRESETS.length);
    for (const [w, h, family] of sizes) {
      assert.ok(w > 5 && h > 5);
      assert.match(family, /Latin Modern Math/);
    }
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    const shot = await page.screenshot({ path: path.join(ARTIFACTS, 'equation-presets-chromium.png'), fullPage: true });
    const boxes = await page.evaluate(new Function(Accents.SAMPLE_BOXES));
    Accents.checkMarks(Accents.paintedMarks(readPng(shot), boxes), 'Chromium');
  } finally {
    await browser.close();
  }
});
