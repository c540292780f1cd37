'use strict';
// The page's interchange model in jsdom, for node tests: the page modules the
// model works with (the id minter, the document part, the layout, the
// equation, chart and wrap modules, the export payload, the sanitiser and the
// format vocabulary) loaded in the page's own order, and DocModel joined as
// the build joins it, with the inner names a test asks for handed out.
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { docModelWith, PAGE_DIR } = require('./page-main.js');
const { scriptList, INDEX } = require('./page-env.js');

const ROOT = path.join(__dirname, '..', '..');
const NEIGHBOURS = new Set(['text.js', 'shell/ulid.js', 'shell/block-ids.js', 'page-doc.js', 'equations.js', 'charts.js', 'wrap.js',
  'doc-sanitise.js', 'docx-payload.js', 'shell/formats.js', 'formats-page.js']);

// A window with the model loaded. `names` are inner names of DocModel to
// hand out; `without` lists page globals to leave out (a missing neighbour).
function modelEnv(names, options) {
  const o = options || {};
  const dom = new JSDOM('<!DOCTYPE html><html><head></head><body></body></html>', {
    url: 'http://127.0.0.1/', runScripts: 'outside-only', pretendToBeVisual: true,
  });
  const win = dom.window;
  // jsdom has no text codecs of its own; the web engine has them.
  win.TextEncoder = TextEncoder;
  win.TextDecoder = TextDecoder;
  const without = new Set(o.without || []);
  let model = null;
  for (const src of scriptList(INDEX)) {
    if (src === 'docmodel.js') {
      model = docModelWith(win, names || []);
      continue;
    }
    if (!NEIGHBOURS.has(src) && !/^paginate(-[a-z-]+)?\.js$/.test(src)) continue;
    win.eval(fs.readFileSync(path.join(PAGE_DIR, src), 'utf8') + '\n//# sourceURL=' + src);
  }
  for (const name of without) delete win[name];
  const parse = (html) => new win.DOMParser().parseFromString(String(html), 'text/html');
  // A flow container holding the markup, in a document of its own.
  const flowOf = (html) => {
    const doc = parse('<!DOCTYPE html><html><body><div id="flow" class="flow">' + html + '</div></body></html>');
    return doc.getElementById('flow');
  };
  return { window: win, DocModel: model.DocModel, inner: model.inner, parse, flowOf };
}

// A value made in the window as a plain value of this realm, to compare.
function plain(v) { return v === undefined ? v : JSON.parse(JSON.stringify(v)); }

function fixture(name) {
  return JSON.parse(fs.readFileSync(path.join(ROOT, 'tests', 'fixtures', 'docmodel', name), 'utf8'));
}

module.exports = { modelEnv, fixture, plain, ROOT };
