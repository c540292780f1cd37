'use strict';
// Picture previews in the running program: the page asks picture_preview for
// every EMF, WMF and TIFF of the shared corpus and shows the answers as
// <img> sources, as the editor does; each answer is a data URL the engine
// draws. ORVEL_SHOT=FILE keeps a screenshot of the sheet to look at.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch, until, invoke, screenshot, ROOT } = require('../lib/engine');

const IMAGES = path.join(ROOT, '..', 'shared', 'corpus', 'images');
const TYPES = { '.emf': 'image/x-emf', '.wmf': 'image/x-wmf', '.tif': 'image/tiff', '.tiff': 'image/tiff' };

test('every corpus metafile and TIFF comes back as a preview the engine draws', async (t) => {
  if (!fs.existsSync(IMAGES)) { t.skip('../shared/corpus is absent'); return; }
  const pictures = fs.readdirSync(IMAGES).sort()
    .filter((name) => TYPES[path.extname(name).toLowerCase()])
    .map((name) => ({ name, type: TYPES[path.extname(name).toLowerCase()],
      data: fs.readFileSync(path.join(IMAGES, name)).toString('base64') }));
  assert.ok(pictures.length >= 10);

  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => document.readyState === 'complete' && !!window.__ORVEL__);

  const answers = [];
  for (const p of pictures) {
    const r = await invoke(driver, 'picture_preview', { original: `data:${p.type};base64,${p.data}`, width: 160 });
    assert.equal(r.ok, true, `${p.name}: ${r.error}`);
    const expected = p.type === 'image/tiff' ? 'data:image/png;base64,' : 'data:image/svg+xml;base64,';
    assert.ok(typeof r.value === 'string' && r.value.startsWith(expected), `${p.name}: ${String(r.value).slice(0, 40)}`);
    answers.push({ name: p.name, url: r.value });
  }
  // A PNG needs no preview, and a picture that is not one gives none.
  const none = await invoke(driver, 'picture_preview', { original: 'data:image/x-emf;base64,AAAA' });
  assert.deepEqual(none, { ok: true, value: null });

  const drawn = await driver.executeAsyncScript((answers, done) => {
    document.body.innerHTML = '';
    document.body.style.cssText = 'margin:0;background:#fff;display:flex;flex-wrap:wrap;gap:6px;padding:6px';
    const loads = answers.map((a) => new Promise((resolve) => {
      const figure = document.createElement('figure');
      figure.style.cssText = 'margin:0;width:160px;font:10px sans-serif;overflow:hidden';
      const img = new Image();
      img.style.cssText = 'width:160px;border:1px solid #ccc';
      img.onload = () => resolve({ name: a.name, width: img.naturalWidth, height: img.naturalHeight });
      img.onerror = () => resolve({ name: a.name, width: 0, height: 0 });
      img.src = a.url;
      figure.append(img, document.createTextNode(a.name));
      document.body.append(figure);
    }));
    Promise.all(loads).then(done);
  }, answers);
  for (const d of drawn) assert.ok(d.width > 0 && d.height > 0, `${d.name} was not drawn`);
  if (process.env.ORVEL_SHOT) await screenshot(driver, process.env.ORVEL_SHOT);
});
