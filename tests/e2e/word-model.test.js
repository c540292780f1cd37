'use strict';
// The interchange model in the running program: a bad `doc` from the page gets
// its exact reason and leaves the file alone, a good one is written, and a document's kept Word parts
// saved into a real .orvd package come back with the same kept lists.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, until, invoke, makeHome, ROOT } = require('../lib/engine');

const MODULES = ['page/text.js', 'page/page-doc.js', 'page/shell/formats.js', 'page/formats-page.js', 'page/doc-sanitise.js', 'page/paste.js',
  'page/docio.js', 'page/docx-parts.js'];

async function start(t, file) {
  const home = makeHome();
  const target = path.join(home, file);
  fs.writeFileSync(target, 'the file as it was');
  const app = await launch({ home, args: [target] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => document.readyState === 'complete' && !!window.__ORVEL__);
  for (const m of MODULES) await driver.executeScript(fs.readFileSync(path.join(ROOT, m), 'utf8') + '\nreturn true;');
  const launched = await invoke(driver, 'launch_document', {});
  assert.equal(launched.ok, true, launched.error);
  return { driver, target, id: launched.value.id };
}

test('export_docx reads its doc whole, refuses a bad one with its reason touching nothing, and writes a good one', async (t) => {
  const { driver, target, id } = await start(t, 'Report.docx');
  const bad = await invoke(driver, 'export_docx', { id, doc: { blocks: 5, title: 5 } });
  assert.deepEqual(bad, { ok: false, error: 'invalid args `doc` for command `export_docx`: invalid type: integer `5`, expected a sequence' });
  const missing = await invoke(driver, 'export_docx', { id, doc: { blocks: [{ style: 'Body' }] } });
  assert.equal(missing.error, 'invalid args `doc` for command `export_docx`: missing field `kind`');
  // The reader refuses what is no Word file, in its own words.
  const imported = await invoke(driver, 'import_docx', { id });
  assert.equal(imported.error, 'not a .docx: the file is too short');
  assert.equal(fs.readFileSync(target, 'utf8'), 'the file as it was');
  const good = await invoke(driver, 'export_docx', { id, doc: { title: 'Report', blocks: [{ kind: 'p', runs: [{ text: 'Hello' }] }] } });
  assert.deepEqual(good, { ok: true, value: { path: target, notes: [] } });
  assert.equal(fs.readFileSync(target).subarray(0, 2).toString(), 'PK');
  // What was written reads back.
  const back = await invoke(driver, 'import_docx', { id });
  assert.equal(back.ok, true, back.error);
  assert.equal(back.value.root, 'Document');
  assert.match(JSON.stringify(back.value.model), /Hello/);
});

test('kept Word parts saved as .orvd reopen with the same kept lists', async (t) => {
  const { driver, target, id } = await start(t, 'Kept.orvd');
  const result = await driver.executeAsyncScript((id, done) => {
    function b64(s) { return btoa(String.fromCharCode.apply(null, new TextEncoder().encode(s))); }
    const model = {
      keptParts: [
        { name: 'customXml/item1.xml', contentType: 'application/xml', data: b64('<b:Sources xmlns:b="x"/>') },
        { name: 'word/people.xml', contentType: 'application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml', data: b64('<w15:people/>') },
        { name: 'docProps/custom.xml', contentType: '', data: b64('<Properties/>') },
      ],
      keptRels: [
        { from: 'document', id: 'rId20', type: 'http://schemas.microsoft.com/office/2011/relationships/people', target: 'people.xml' },
        { from: 'package', id: 'rId9', type: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties', target: 'docProps/custom.xml' },
      ],
      blocks: [
        { kind: 'shape', shape: { id: 'shape1', xml: '<w:drawing>é</w:drawing>', rels: [{ id: 'rId1', type: 'http://t/image', target: 'image1.svg' }],
          media: [{ name: 'image1.svg', contentType: 'image/svg+xml', data: b64('<svg xmlns="http://www.w3.org/2000/svg"/>') }] } },
        { kind: 'chart', chartPart: { id: 'chart1', xml: '<c:chartSpace/>', rels: [], media: [{ name: 'style1.xml', contentType: 'application/xml', data: b64('<cs:chartStyle/>') }] } },
      ],
    };
    const kept = DocxParts.fromModel(model);
    const before = DocxParts.toPayload(kept.carried, kept.carriedAssets);
    const manifest = DocIO.defaultManifest('Kept', '');
    manifest.parts = manifest.parts.concat(kept.parts);
    const html = PageDoc.fromBody('<p class="s-body"><span class="s-shape" data-orvelpage-shape="shape1"></span></p>', { title: 'Kept' });
    DocIO.save({ path: id, manifest: manifest, html: html, furniture: DocIO.defaultFurniture(manifest), sectionFurniture: {},
      carried: kept.carried, carriedAssets: kept.carriedAssets })
      .then(() => { return DocIO.open(id, false); })
      .then((back) => {
        done({ ok: true, before: JSON.stringify(before), after: JSON.stringify(DocxParts.toPayload(back.carried, back.carriedAssets)),
          parts: Object.keys(back.carried), assets: Object.keys(back.carriedAssets).sort() });
      }, (e) => { done({ ok: false, error: String(e) }); });
  }, id);
  assert.equal(result.ok, true, result.error);
  assert.equal(result.after, result.before);
  const payload = JSON.parse(result.after);
  assert.deepEqual(payload.keptParts.map((p) => p.name), ['customXml/item1.xml', 'word/people.xml', 'docProps/custom.xml']);
  assert.equal(payload.keptFragments[0].media[0].name, 'image1.svg', 'a kept SVG comes back as bytes');
  assert.equal(payload.keptRels.length, 2);
  assert.deepEqual(result.parts, ['docx-parts/index.json']);
  const names = execFileSync('python3', ['-c', 'import sys, zipfile; print("\\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))', target], { encoding: 'utf8' });
  assert.ok(names.includes('docx-parts/shapes/shape1/image1.svg'));
  assert.ok(names.includes('docx-parts/charts/chart1/style1.xml'));
});
