'use strict';
// The Word parts a document keeps in its native package: what a Word import
// carries, what the next Word save is handed back, and what a native save
// prunes, with the package's open in between.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');

const host = new JSDOM('<!doctype html><body></body>', { url: 'ruvivudod://localhost/index.html' });
global.window = global;
global.DOMParser = host.window.DOMParser;
global.PageDoc = require('../../page/page-doc.js');
global.Paste = require('../../page/paste.js');
const DocIO = require('../../page/docio.js');
const DocxParts = require('../../page/docx-parts.js');

const b64 = (s) => Buffer.from(s, 'utf8').toString('base64');
const INDEX = 'docx-parts/index.json';

function shape(id, extra) {
  return Object.assign({ id: id, xml: '<w:drawing>' + id + '</w:drawing>', rels: [], media: [] }, extra || {});
}

function indexOf(carried) { return JSON.parse(carried[INDEX]); }

test('the module publishes exactly its five names', () => {
  assert.deepEqual(Object.keys(DocxParts).sort(), ['INDEX', 'fromModel', 'prune', 'shapeIds', 'toPayload']);
  assert.equal(DocxParts.INDEX, INDEX);
});

test('a model that keeps nothing gives three empty values', () => {
  for (const model of [{}, null, 'x', { keptParts: 'no', blocks: [{ kind: 'p' }] }, { keptParts: [{ name: '/abs', data: 'AA==' }] }]) {
    assert.deepEqual(DocxParts.fromModel(model), { carried: {}, carriedAssets: {}, parts: [] });
  }
});

test('kept parts: the index lists the safe ones, in order, with their content types', () => {
  const long = 'customXml/' + 'a'.repeat(289);
  const r = DocxParts.fromModel({
    keptParts: [
      { name: 'customXml/item1.xml', contentType: '', data: b64('<a/>') },
      { name: 'word/people.xml', contentType: 'application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml', data: b64('<p/>') },
      { name: '/word/abs.xml', data: 'AA==' },
      { name: 'word\\back.xml', data: 'AA==' },
      { name: 'word/../../up.xml', data: 'AA==' },
      { name: '..', data: 'AA==' },
      { name: 'word/quote".xml', data: 'AA==' },
      { name: 'word//twice.xml', data: 'AA==' },
      { name: long, data: 'AA==' },
      { name: long + 'b', data: 'AA==' },
      { name: 'word/nodata.xml' },
    ],
    keptRels: [{ from: 'document', id: 'rId9', type: 'http://t/people', target: 'people.xml' }, { from: 'document', id: 5, target: 'x' }],
  });
  assert.equal(long.length, 299);
  const index = indexOf(r.carried);
  assert.deepEqual(Object.keys(index), ['version', 'parts', 'rels'], 'no fragments or charts key without drawings');
  assert.deepEqual(index.parts.map((p) => [p.name, p.path, p.contentType]), [
    ['customXml/item1.xml', 'docx-parts/customXml/item1.xml', 'application/xml'],
    ['word/people.xml', 'docx-parts/word/people.xml', 'application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml'],
    [long, 'docx-parts/' + long, 'application/xml'],
  ]);
  assert.deepEqual(index.rels, [{ from: 'document', id: 'rId9', type: 'http://t/people', target: 'people.xml' }]);
  assert.equal(r.carriedAssets['docx-parts/word/people.xml'], 'data:application/octet-stream;base64,' + b64('<p/>'));
  assert.deepEqual(r.parts, [{ file: INDEX, role: 'docx-parts' }]);
  assert.ok(r.carried[INDEX].endsWith('}\n') && r.carried[INDEX].includes('\n  "version": 1'));
});

test('drawings and charts: found once each, in blocks, furniture and sections, with their files', () => {
  const model = {
    blocks: [
      { kind: 'shape', shape: shape('shape1', { media: [{ name: 'image1.png', contentType: 'image/png', data: 'iVBO' }, { name: 'a/b.png', data: 'AA==' }, { name: '..', data: 'AA==' }], rels: [{ id: 'rId1', type: 'http://t/image', target: 'image1.png' }, { id: 'rId2', target: 'http://x', external: true }, { id: 3, target: 'x' }] }) },
      { kind: 'shape', shape: shape('shape1', { xml: '<second/>' }) },
      { kind: 'shape', shape: shape('', {}) },
      { kind: 'shape', shape: shape('a'.repeat(65)) },
      { kind: 'shape', shape: shape('dot.ted') },
      { kind: 'shape', shape: { id: 'empty', xml: '' } },
      { kind: 'columns', blocks: [{ kind: 'textbox', blocks: [{ kind: 'shape', shape: shape('deep') }] }] },
      { kind: 'chart', chartPart: shape('chart1') },
      { kind: 'image', chartPart: shape('chartex1') },
      { kind: 'p', keptParts: [{ kind: 'shape', shape: shape('hidden') }] },
    ],
    furniture: [{ role: 'header', blocks: [{ kind: 'shape', shape: shape('shape9') }] }],
    sections: [{ id: 's', furniture: [{ role: 'footer', blocks: [{ kind: 'image', chartPart: shape('chart2') }] }] }],
  };
  const r = DocxParts.fromModel(model);
  const index = indexOf(r.carried);
  assert.deepEqual(index.parts, []);
  assert.deepEqual(index.fragments.map((f) => f.id), ['shape1', 'deep', 'shape9']);
  assert.deepEqual(index.charts.map((f) => f.id), ['chart1', 'chartex1', 'chart2']);
  const first = index.fragments[0];
  assert.deepEqual(first, {
    id: 'shape1', path: 'docx-parts/shapes/shape1.xml',
    rels: [{ id: 'rId1', type: 'http://t/image', target: 'image1.png' }, { id: 'rId2', type: '', target: 'http://x', external: true }],
    media: [{ name: 'image1.png', path: 'docx-parts/shapes/shape1/image1.png', contentType: 'image/png' }],
  });
  assert.equal(r.carriedAssets['docx-parts/shapes/shape1.xml'], 'data:application/xml;base64,' + b64('<w:drawing>shape1</w:drawing>'));
  assert.equal(r.carriedAssets['docx-parts/charts/chart2.xml'], 'data:application/xml;base64,' + b64('<w:drawing>chart2</w:drawing>'));
  assert.deepEqual(Object.keys(r.carriedAssets).sort(), [
    'docx-parts/charts/chart1.xml', 'docx-parts/charts/chart2.xml', 'docx-parts/charts/chartex1.xml',
    'docx-parts/shapes/deep.xml', 'docx-parts/shapes/shape1.xml', 'docx-parts/shapes/shape1/image1.png', 'docx-parts/shapes/shape9.xml',
  ]);
});

test('embedded objects kept beside the blocks travel with the drawings, and the pictures that show them keep them', () => {
  const object = shape('object1', { xml: '<w:r><w:object/></w:r>', media: [{ name: 'oleObject1.bin', contentType: 'application/vnd.openxmlformats-officedocument.oleObject', data: 'AA==' }] });
  const model = {
    blocks: [{ kind: 'shape', shape: shape('shape1') }],
    keptFragments: [object, shape('shape1', { xml: '<again/>' }), shape('bad id'), { id: 'object2', xml: '' }, 7, shape('object3')],
  };
  const r = DocxParts.fromModel(model);
  assert.deepEqual(indexOf(r.carried).fragments.map((f) => f.id), ['shape1', 'object1', 'object3']);
  const back = DocxParts.toPayload(r.carried, r.carriedAssets);
  assert.deepEqual(back.keptFragments.slice(0, 2).map((f) => [f.id, f.xml]), [['shape1', '<w:drawing>shape1</w:drawing>'], ['object1', '<w:r><w:object/></w:r>']]);
  assert.deepEqual(back.keptFragments[1].media, object.media);
  const dom = new JSDOM('<div id="flow"><p>see <img class="doc-inline-picture" data-orvelpage-object="object1"></p>' +
    '<div class="s-shape" data-orvelpage-shape="shape1" data-orvelpage-object="diagram2"></div></div>');
  const ids = DocxParts.shapeIds(dom.window.document.getElementById('flow'), ['<img data-orvelpage-object="object7">']);
  assert.deepEqual([...ids].sort(), ['diagram2', 'object1', 'object7', 'shape1']);
  const pruned = DocxParts.prune(r.carried, r.carriedAssets, ids);
  assert.deepEqual(indexOf(pruned.carried).fragments.map((f) => f.id), ['shape1', 'object1'], 'an object nothing shows is not kept');
});

test('the walk stops at 64 levels', () => {
  let deep = { kind: 'shape', shape: shape('below') };
  for (let i = 0; i < 40; i++) deep = { kind: 'columns', blocks: [deep] };
  assert.deepEqual(DocxParts.fromModel({ blocks: [deep] }).carriedAssets, {});
  let near = { kind: 'shape', shape: shape('near') };
  for (let i = 0; i < 30; i++) near = { kind: 'columns', blocks: [near] };
  assert.deepEqual(Object.keys(DocxParts.fromModel({ blocks: [near] }).carriedAssets), ['docx-parts/shapes/near.xml']);
});

test('the payload reads back what was carried, byte for byte, and leaves out what is missing', () => {
  const model = {
    keptParts: [{ name: 'word/people.xml', contentType: 'application/x-people', data: b64('<p/>') }, { name: 'customXml/item1.xml', data: b64('<i/>') }, { name: 'docProps/custom.xml', data: b64('<c/>') }],
    keptRels: [
      { from: 'document', id: 'r1', type: 't', target: 'people.xml' },
      { from: 'document', id: 'r2', type: 't', target: '../customXml/item1.xml' },
      { from: 'package', id: 'r3', type: 't', target: 'docProps/custom.xml' },
      { from: 'package', id: 'r4', type: 't', target: '../../docProps/custom.xml' },
      { from: 'document', id: 'r5', type: 't', target: '/word/./people.xml' },
      { from: 'glossary', id: 'r6', type: 't', target: 'people.xml' },
      { from: 'document', id: 'r7', type: 't', target: 'gone.xml' },
    ],
    blocks: [{ kind: 'shape', shape: shape('shape1', { media: [{ name: 'image1.png', contentType: 'image/png', data: 'iVBO' }], rels: [{ id: 'rId1', type: 'http://t/image', target: 'image1.png' }, { id: 'rId2', type: 'h', target: 'http://x', external: true }] }) },
      { kind: 'chart', chartPart: shape('chart1', { xml: '<c:chartSpace>é</c:chartSpace>' }) }],
  };
  const r = DocxParts.fromModel(model);
  const back = DocxParts.toPayload(r.carried, r.carriedAssets);
  assert.deepEqual(back.keptParts, [
    { name: 'word/people.xml', contentType: 'application/x-people', data: b64('<p/>') },
    { name: 'customXml/item1.xml', contentType: 'application/xml', data: b64('<i/>') },
    { name: 'docProps/custom.xml', contentType: 'application/xml', data: b64('<c/>') },
  ]);
  assert.deepEqual(back.keptRels.map((x) => x.id), ['r1', 'r2', 'r3', 'r4', 'r5'], 'a step up at the root is passed over; other sources drop');
  assert.deepEqual(back.keptFragments, [{ id: 'shape1', xml: '<w:drawing>shape1</w:drawing>', rels: [{ id: 'rId1', type: 'http://t/image', target: 'image1.png', external: false }, { id: 'rId2', type: 'h', target: 'http://x', external: true }], media: [{ name: 'image1.png', contentType: 'image/png', data: 'iVBO' }] }]);
  assert.deepEqual(back.keptCharts.map((c) => c.xml), ['<c:chartSpace>é</c:chartSpace>']);

  // A missing picture is left out; a drawing whose XML is missing goes.
  const assets = Object.assign({}, r.carriedAssets);
  delete assets['docx-parts/shapes/shape1/image1.png'];
  delete assets['docx-parts/charts/chart1.xml'];
  delete assets['docx-parts/word/people.xml'];
  const thin = DocxParts.toPayload(r.carried, assets);
  assert.deepEqual(thin.keptFragments[0].media, []);
  assert.deepEqual(thin.keptCharts, []);
  assert.deepEqual(thin.keptParts.map((p) => p.name), ['customXml/item1.xml', 'docProps/custom.xml']);
  assert.deepEqual(thin.keptRels.map((x) => x.id), ['r2', 'r3', 'r4'], 'relationships of a part left out go with it');
});

test('the payload from a hand-written index: every malformed entry is left out', () => {
  const xml = 'data:application/xml;base64,' + b64('<x/>');
  const cases = [
    ['no index', {}, {}, 0],
    ['an index that does not parse', { [INDEX]: '{' }, {}, 0],
    ['an index that is not an object', { [INDEX]: '[1]' }, {}, 0],
    ['a drawing under the charts folder', { [INDEX]: JSON.stringify({ fragments: [{ id: 's', path: 'docx-parts/charts/s.xml' }] }) }, { 'docx-parts/charts/s.xml': xml }, 0],
    ['a drawing whose XML is not UTF-8', { [INDEX]: JSON.stringify({ fragments: [{ id: 's', path: 'docx-parts/shapes/s.xml' }] }) }, { 'docx-parts/shapes/s.xml': 'data:,' + Buffer.from([0xff, 0xfe]).toString('base64') }, 0],
    ['a drawing whose XML is not base64', { [INDEX]: JSON.stringify({ fragments: [{ id: 's', path: 'docx-parts/shapes/s.xml' }] }) }, { 'docx-parts/shapes/s.xml': 'data:,<x/>' }, 0],
    ['a drawing whose XML is empty', { [INDEX]: JSON.stringify({ fragments: [{ id: 's', path: 'docx-parts/shapes/s.xml' }] }) }, { 'docx-parts/shapes/s.xml': 'data:,' }, 0],
    ['a good drawing', { [INDEX]: JSON.stringify({ fragments: [{ id: 's', path: 'docx-parts/shapes/s.xml', rels: [{ id: 'r', target: 't', external: 'true' }] }] }) }, { 'docx-parts/shapes/s.xml': xml }, 1],
  ];
  for (const [name, carried, assets, drawings] of cases) {
    const p = DocxParts.toPayload(carried, assets);
    assert.equal(p.keptFragments.length, drawings, name);
    if (drawings) assert.equal(p.keptFragments[0].rels[0].external, false, 'external only when exactly true');
  }
});

test('shapeIds reads the flow and the header and footer markup', () => {
  const dom = new JSDOM('<div id="flow"><div class="s-shape" data-orvelpage-shape="shape1"></div><div class="s-chart" data-orvelpage-chart="chart1"></div>' +
    '<img data-orvelpage-chart="chartex1"><div data-orvelpage-shape="notashape"></div></div>');
  const flow = dom.window.document.getElementById('flow');
  const ids = DocxParts.shapeIds(flow, ['<div class="s-shape" data-orvelpage-shape="shape9">', '<p xdata-orvelpage-shape="no">', 5, '<i data-orvelpage-shape="bad id">']);
  assert.deepEqual([...ids].sort(), ['chart1', 'chartex1', 'shape1', 'shape9']);
  assert.deepEqual([...DocxParts.shapeIds(null, { header: '<b data-orvelpage-shape="h1">' })], ['h1']);
});

test('prune takes out what is no longer shown, and never changes its inputs', () => {
  const model = {
    keptParts: [{ name: 'word/people.xml', data: b64('<p/>') }],
    blocks: [
      { kind: 'shape', shape: shape('shape1', { media: [{ name: 'image1.png', data: 'iVBO' }] }) },
      { kind: 'shape', shape: shape('shape2') },
      { kind: 'chart', chartPart: shape('chart1') },
    ],
  };
  const r = DocxParts.fromModel(model);
  const carried = Object.assign({ 'data/citations.json': '{}' }, r.carried);
  const assets = Object.assign({ 'assets/x.png': 'data:,AA' }, r.carriedAssets);
  const before = JSON.stringify([carried, assets]);

  const all = DocxParts.prune(carried, assets, new Set(['shape1', 'shape2', 'chart1']));
  assert.equal(all.carried, carried);
  assert.equal(all.carriedAssets, assets);

  const none = DocxParts.prune(carried, assets, []);
  const index = indexOf(none.carried);
  assert.deepEqual(Object.keys(index), ['version', 'parts', 'rels']);
  assert.deepEqual(Object.keys(none.carriedAssets).sort(), ['assets/x.png', 'docx-parts/word/people.xml']);
  assert.equal(none.carried['data/citations.json'], '{}');

  const some = DocxParts.prune(carried, assets, ['shape2']);
  assert.deepEqual(indexOf(some.carried).fragments.map((f) => f.id), ['shape2']);
  assert.equal(indexOf(some.carried).charts, undefined);
  assert.ok(!('docx-parts/shapes/shape1/image1.png' in some.carriedAssets));
  assert.ok('docx-parts/shapes/shape2.xml' in some.carriedAssets);
  assert.equal(JSON.stringify([carried, assets]), before, 'the maps given are untouched');

  for (const bad of [{}, { [INDEX]: 'nope' }, { [INDEX]: JSON.stringify({ version: 1, parts: [] }) }]) {
    const out = DocxParts.prune(bad, assets, []);
    assert.equal(out.carried, bad);
    assert.equal(out.carriedAssets, assets);
  }
});

test('opening a package carries kept Word files by the index, not by a text search', async () => {
  const index = { version: 1, parts: [{ name: 'word/a.xml', path: 'docx-parts/word/a.xml', contentType: 'application/xml' }], rels: [],
    fragments: [{ id: 's1', path: 'docx-parts/shapes/s1.xml', rels: [], media: [{ name: 'image1.svg', path: 'docx-parts/shapes/s1/image1.svg', contentType: 'image/svg+xml' }] }] };
  global.__ORVEL__ = {
    invoke(cmd) {
      if (cmd === 'open_document') {
        return Promise.resolve({
          manifest: { title: 'Kept' },
          parts: { 'content/document.html': '<p>x</p>', [INDEX]: JSON.stringify(index, null, 2) + '\n' },
          assets: {
            'docx-parts/word/a.xml': 'data:application/xml;base64,' + b64('<a/>'),
            'docx-parts/word/a.xm': 'data:,AA',
            'docx-parts/shapes/s1.xml': 'data:application/xml;base64,' + b64('<s/>'),
            'docx-parts/shapes/s1/image1.svg': 'data:image/svg+xml;base64,' + b64('<svg/>'),
            'docx-parts/unnamed.bin': 'data:,AA',
          },
        });
      }
      return Promise.resolve(null);
    },
  };
  const opened = await DocIO.open('f1', false);
  assert.deepEqual(Object.keys(opened.carriedAssets).sort(), ['docx-parts/shapes/s1.xml', 'docx-parts/shapes/s1/image1.svg', 'docx-parts/word/a.xml']);
  const back = DocxParts.toPayload(opened.carried, opened.carriedAssets);
  assert.equal(back.keptFragments[0].media[0].data, b64('<svg/>'));
  assert.equal(back.keptParts[0].data, b64('<a/>'));
});
