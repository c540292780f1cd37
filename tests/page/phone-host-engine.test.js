'use strict';
// The hooks a phone host drives, in a real layout engine on the page's
// plain-browser road: the page loaded as a phone host loads it (OrvelMobile
// defined first) hears when the editor has settled, turns the reading view on
// and off through __orvelSetView and reads and sets the zoom; the same page
// loaded on its own has none of them.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const H = require('../fixtures/paginate/harness.js');
const { servePage, PAGE_DIR } = require('../lib/serve-page.js');

// What a phone host sets before the editor loads, and the events it listens to.
const HOST = '<script>window.OrvelMobile = { phone: true }; window.heard = [];' +
  '["orvel-phone-settled", "orvel-phone-view"].forEach((name) => window.addEventListener(name, (e) => ' +
  'window.heard.push(name + (e.detail ? ":" + e.detail.view : ""))));</script>';
const INDEX = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');

let server;

function ready() {
  const f = document.getElementById('doc-frame');
  return document.getElementById('zoom-label').textContent === '100%' && !!f.contentDocument &&
    !!f.contentDocument.getElementById('flow') && !!window.RuvivUdod;
}

test.before(async () => {
  server = await servePage({ extra: { '/phone.html': { body: INDEX.replace('<head>', '<head>' + HOST) } } });
});
test.after(async () => {
  if (server) await server.close();
});

test('a phone host hears the editor settle, switches the reading view and drives the zoom', async () => {
  const h = await H.openEngine(server.url + 'phone.html', ready);
  try {
    const got = await h.evaluate(async () => {
      const wait = (ms) => new Promise((r) => setTimeout(r, ms));
      for (let i = 0; i < 100 && !window.heard.includes('orvel-phone-settled'); i++) await wait(50);
      const flow = () => document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const html = document.documentElement;
      const look = () => [window.OrvelMobile.view, html.classList.contains('phone-view'), flow().getAttribute('contenteditable')];
      const out = { settled: window.heard.slice() };
      flow().focus();
      window.__orvelSetView(true);
      out.on = look().concat([flow().ownerDocument.activeElement === flow()]);
      window.__orvelSetView(false);
      out.off = look();
      // A page the host made read-only stays so out of the view.
      html.classList.add('phone-readonly');
      window.__orvelSetView(false);
      out.readonly = look();
      html.classList.remove('phone-readonly');
      window.__orvelSetView(false);
      out.heard = window.heard.slice();
      const zoom = window.OrvelMobile.zoom;
      out.zoom = [zoom.get()];
      zoom.set(1.5);
      out.zoom.push(zoom.get(), document.getElementById('zoom-label').textContent);
      const paper = zoom.paper();
      out.paper = [paper.width > 500, paper.height > paper.width];
      return out;
    });
    assert.deepEqual(got.settled, ['orvel-phone-settled']);
    assert.deepEqual(got.on, [true, true, 'false', false]);
    assert.deepEqual(got.off, [false, false, 'true']);
    assert.deepEqual(got.readonly, [false, false, 'false']);
    assert.deepEqual(got.heard, ['orvel-phone-settled', 'orvel-phone-view:true', 'orvel-phone-view:false',
      'orvel-phone-view:false', 'orvel-phone-view:false']);
    assert.deepEqual(got.zoom, [1, 1.5, '150%']);
    assert.deepEqual(got.paper, [true, true]);
    // The reading view as a person sees it, once it has painted.
    await h.evaluate(async () => {
      window.OrvelMobile.zoom.set(1);
      window.__orvelSetView(true);
      await new Promise((r) => setTimeout(r, 500));
    });
    await h.screenshot(path.join(os.tmpdir(), 'ruvivudod-phone-view.png'));
  } finally {
    await h.close();
  }
});

test('on the desktop there is no phone host and none of its hooks', async () => {
  const h = await H.openEngine(server.url + 'index.html', ready);
  try {
    const got = await h.evaluate(() => [typeof window.OrvelMobile, typeof window.__orvelSetView,
      document.documentElement.classList.contains('phone-view'),
      document.getElementById('doc-frame').contentDocument.getElementById('flow').getAttribute('contenteditable')]);
    assert.deepEqual(got, ['undefined', 'undefined', false, 'true']);
  } finally {
    await h.close();
  }
});
