'use strict';
// The page's file gateway and sanitiser in the real engine, against the real
// native package commands: a document saved as .orvd through DocIO comes back
// with the same flow, its pictures stored once by their digests, and a hostile
// part mounted after cleaning neither runs nor fetches anything.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, until, invoke, makeHome, ROOT } = require('../lib/engine');

const MODULES = ['page/text.js', 'page/page-doc.js', 'page/shell/formats.js', 'page/formats-page.js', 'page/doc-sanitise.js', 'page/paste.js', 'page/docio.js'];

async function withModules(driver) {
  for (const m of MODULES) {
    const src = fs.readFileSync(path.join(ROOT, m), 'utf8');
    await driver.executeScript(src + '\nreturn true;');
  }
}

function entries(file) {
  const out = execFileSync('python3', ['-c', 'import sys, zipfile; print("\\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))', file], { encoding: 'utf8' });
  return out.trim().split('\n');
}

test('a document saved as .orvd through the gateway opens with the same flow', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Round trip.orvd');
  fs.writeFileSync(file, '');
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => document.readyState === 'complete' && !!window.__ORVEL__);
  await withModules(driver);
  const launched = await invoke(driver, 'launch_document', {});
  assert.equal(launched.ok, true);
  const id = launched.value.id;
  const result = await driver.executeAsyncScript((id, done) => {
    const pic = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
    const flow = '\n<h1 class="s-title">Round trip</h1>\n<p class="s-body">Typed <strong>text</strong> &amp; a picture:</p>\n' +
      '<p class="s-figure"><img src="' + pic + '" alt="dot"></p>\n<p class="s-body"><img class="doc-inline-picture" src="' + pic + '"></p>\n';
    const html = PageDoc.fromBody(flow.slice(1, -1), { title: 'Round trip' });
    const manifest = DocIO.defaultManifest('Round trip', '');
    DocIO.save({ path: id, manifest: manifest, html: html, furniture: DocIO.defaultFurniture(manifest), sectionFurniture: {} })
      .then((written) => { return DocIO.open(id, false).then((back) => { return { written: written, back: back, flow: flow }; }); })
      .then((r) => {
        done({ ok: true, flowBack: PageDoc.parse(r.back.html).flow, flow: r.flow, title: r.back.manifest.title, created: r.written.created,
          modified: r.back.manifest.modified, footer: !!r.back.furniture.footer, damaged: r.back.manifest.damaged, name: r.back.name });
      }, (e) => { done({ ok: false, error: String(e) }); });
  }, id);
  if (!result.ok && /not available yet/.test(result.error)) {
    t.skip('the native package commands are not in this build yet: ' + result.error);
    return;
  }
  assert.equal(result.ok, true, result.error);
  assert.equal(result.flowBack, result.flow);
  assert.equal(result.title, 'Round trip');
  assert.match(result.created, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00$/);
  assert.equal(result.modified, result.created);
  assert.equal(result.footer, true);
  assert.equal(result.damaged, null);
  assert.equal(result.name, 'Round trip.orvd');
  const names = entries(file);
  assert.deepEqual(names.filter((n) => n.startsWith('assets/')).length, 1, 'the same picture twice is one asset');
  assert.ok(names.includes('content/document.html') && names.includes('content/footer.html') && names.includes('manifest.json'));
});

test('a hostile part, cleaned, mounted in a frame of the real engine: nothing runs, nothing is fetched', async (t) => {
  let hits = 0;
  const server = http.createServer((req, res) => { hits++; res.end(''); });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  t.after(() => server.close());
  const origin = 'http://127.0.0.1:' + server.address().port;
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => document.readyState === 'complete' && !!window.__ORVEL__);
  await withModules(driver);
  const r = await driver.executeAsyncScript((origin, done) => {
    const vectors = [
      '<img src="x" onerror="parent.__ran=1">',
      '<svg onload="parent.__ran=1"><image href="' + origin + '/svg-image"></image></svg>',
      '<p style="background:url(' + origin + '/bg.png)">b</p>',
      '<p style="background-image:image-set(\'' + origin + '/set.png\' 1x)">s</p>',
      '<img src="data:image/png;base64,AA" srcset="' + origin + '/srcset.png 2x">',
      '<iframe src="' + origin + '/frame"></iframe>',
      '<object data="' + origin + '/object"></object>',
      '<a href="javascript:parent.__ran=1" id="jl">x</a>',
      '<div class="s-chart"><svg><use href="' + origin + '/use#x"></use><script>parent.__ran=1</script></svg></div>',
      '<video poster="' + origin + '/poster.png"></video>',
      '<table background="' + origin + '/table.png"><tr><td>t</td></tr></table>'
    ];
    const part = PageDoc.fromBody(vectors.join('\n'), { title: 'Hostile' })
      .replace('</style>', '@import url(' + origin + '/import.css); @font-face { font-family: X; src: url(' + origin + '/font.woff2) } .q { background: url(' + origin + '/rule.png) }</style>')
      .replace('<head>', '<head><link rel="stylesheet" href="' + origin + '/link.css"><meta http-equiv="refresh" content="0;url=' + origin + '/refresh">');
    const clean = DocSanitise.clean(part, OrvelFormats.vocabulary('page'));
    const frame = document.createElement('iframe');
    window.__ran = 0;
    frame.srcdoc = clean.html;
    frame.onload = function () {
      const a = frame.contentDocument.getElementById('jl');
      if (a) a.click();
      setTimeout(() => { done({ ran: window.__ran, removed: clean.removed.length, sentence: DocSanitise.sentence(clean.removed) }); }, 1000);
    };
    document.body.appendChild(frame);
  }, origin);
  assert.equal(r.ran, 0);
  assert.ok(r.removed > 5, r.sentence);
  assert.equal(hits, 0, 'the cleaned part fetched nothing');
});
