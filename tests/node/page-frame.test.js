'use strict';
// The document frame: the policy every part is mounted under, the mount, and
// the values the frame's styles and panes are built from.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, until } = require('../lib/page-env.js');

const EXPOSE = ['state', 'underPolicy', 'mount', 'chromeCss', 'citePaneLimits', 'bundledFace', 'DOCUMENT_POLICY', 'docAddress'];
const POLICY = "default-src 'none'; img-src data: blob:; style-src 'unsafe-inline'; font-src data:; form-action 'none'; base-uri 'none'";

let page;
test.before(async () => {
  page = loadPage({ expose: EXPOSE });
  await until(() => page.window.__core.state.ready, 15000, 'the first document');
});
test.after(() => page.window.close());

function parse(html) {
  return new page.window.DOMParser().parseFromString(html, 'text/html');
}

test('the document policy is six directives in a fixed order', () => {
  assert.equal(page.window.__core.DOCUMENT_POLICY, POLICY);
});

test('the policy is the head\'s first element whatever the part puts before or around its head', () => {
  const { underPolicy } = page.window.__core;
  const parts = [
    '<p id="flow">no head at all</p>',
    '<script>alert(1)</script><html><head><title>t</title></head><body></body></html>',
    '<!-- <head> --><html><head><meta charset="utf-8"></head><body>x</body></html>',
    '<title><head></title><body>x</body>',
    '<html><body data-x="<head>"><p>x</p></body></html>',
    '<html><head><meta http-equiv="Content-Security-Policy" content="default-src *"></head><body></body></html>',
  ];
  for (const part of parts) {
    const out = underPolicy(part);
    const doc = parse(out);
    const first = doc.head.firstElementChild;
    assert.equal(first.tagName, 'META', part);
    assert.equal(first.getAttribute('http-equiv'), 'Content-Security-Policy', part);
    assert.equal(first.getAttribute('content'), POLICY, part);
    const before = out.slice(0, out.indexOf('Content-Security-Policy'));
    assert.ok(!/<(script|link|style|img|iframe)/i.test(before), 'nothing is read before the policy: ' + part);
  }
  const kept = parse(underPolicy(parts[5]));
  assert.equal(kept.querySelectorAll('meta[http-equiv="Content-Security-Policy"]').length, 2, 'a policy the part brings stays');
});

test('noscript leaves the mounted copy, so text inside it can never become a refresh', () => {
  const { underPolicy } = page.window.__core;
  const part = '<html><head></head><body><article id="flow"><p>kept</p>' +
    '<noscript><p title="</noscript><meta http-equiv=refresh content=0;url=https://example.net/>"></p></noscript>' +
    '</article></body></html>';
  const out = underPolicy(part);
  assert.ok(!/noscript|refresh/i.test(out), out);
  assert.match(out, /<p>kept<\/p>/);
  assert.equal(underPolicy(out), out.replace(/^(.*?<head>)<meta http-equiv="Content-Security-Policy"[^>]*>/, '$1<meta http-equiv="Content-Security-Policy" content="' + POLICY + '"><meta http-equiv="Content-Security-Policy" content="' + POLICY + '">'),
    'a second mounting of the same text only adds its policy again');
});

test('a doctype is kept when the part has one and never added when it has none', () => {
  const { underPolicy } = page.window.__core;
  assert.ok(underPolicy('<!DOCTYPE html><html><body>x</body></html>').startsWith('<!DOCTYPE html><html>'));
  assert.ok(underPolicy('<html><body>x</body></html>').startsWith('<html>'));
});

test('refresh metas and resource hints are taken out; stylesheets and other metas stay', () => {
  const { underPolicy } = page.window.__core;
  const part = '<html><head>' +
    '<meta http-equiv=" ReFresh " content="0;url=https://example.net/">' +
    '<meta http-equiv="refresh" content="5">' +
    '<link rel="Preconnect" href="https://example.net">' +
    '<link rel="icon dns-prefetch" href="//example.net">' +
    '<link rel="prefetch" href="https://example.net/a">' +
    '<link rel="prerender" href="https://example.net/b">' +
    '<link rel="preload" as="font" href="https://example.net/f.woff2">' +
    '<link rel="stylesheet" href="theme.css">' +
    '<meta http-equiv="content-type" content="text/html; charset=utf-8">' +
    '</head><body><meta http-equiv="refresh" content="1"><p>x</p></body></html>';
  const doc = parse(underPolicy(part));
  const metas = Array.from(doc.querySelectorAll('meta[http-equiv]'), (m) => m.getAttribute('http-equiv'));
  assert.deepEqual(metas, ['Content-Security-Policy', 'content-type']);
  const links = Array.from(doc.querySelectorAll('link'), (l) => l.getAttribute('rel'));
  assert.deepEqual(links, ['stylesheet']);
});

test('a part without a flow opens with its whole body in a new editable flow', async () => {
  const { mount, state } = page.window.__core;
  const doc = await mount('<html><head><title>Plain</title></head><body><h2>Hello</h2><p>there</p></body></html>');
  assert.equal(doc, state.doc);
  const flow = doc.getElementById('flow');
  assert.equal(flow.tagName, 'ARTICLE');
  assert.equal(flow.className, 'flow');
  assert.equal(flow.innerHTML, '<h2>Hello</h2><p>there</p>');
  assert.equal(flow.getAttribute('contenteditable'), 'true');
  assert.equal(state.flow, flow);
  const layer = doc.body.firstElementChild;
  assert.equal(layer.id, 'ruvivudod-pages');
  assert.equal(layer.getAttribute('data-orvelpage-generated'), 'pages');
  const chrome = doc.getElementById('ruvivudod-chrome');
  assert.equal(chrome.getAttribute('data-orvelpage-generated'), 'chrome');
  assert.equal(doc.head.firstElementChild.getAttribute('http-equiv'), 'Content-Security-Policy');
});

test('the editing styles name the page layer by its one id', () => {
  const { chromeCss, state } = page.window.__core;
  const css = chromeCss(state.geom);
  assert.ok(css.includes('#ruvivudod-pages{position:absolute'));
  assert.ok(css.includes('#ruvivudod-pages[data-print-backgrounds="off"] .pg-background{display:none}'));
  assert.ok(!css.includes('orvelpage-pages'));
  assert.ok(css.includes('.flow{position:relative;z-index:1;outline:none;margin:0;width:' + Math.round(state.geom.contentWidth * 1000) / 1000 + 'px'));
});

test('the cite pane\'s limits follow the window width', () => {
  const { citePaneLimits } = page.window.__core;
  assert.deepEqual({ ...citePaneLimits(1000) }, { min: 300, max: 400, initial: 320 });
  assert.deepEqual({ ...citePaneLimits(2000) }, { min: 300, max: 600, initial: 470 });
  assert.deepEqual({ ...citePaneLimits(600) }, { min: 300, max: 300, initial: 320 });
});

test('without its fonts served the page embeds no bundled face', async () => {
  const { bundledFace } = page.window.__core;
  assert.equal(await bundledFace('Noto Sans', 400, false), null);
  assert.equal(await bundledFace('Arial', 700, false), null);
  assert.equal(page.window.__core.state.doc.getElementById('ruvivudod-bundled-fonts'), null);
});

test('the #doc= road takes only addresses of the page\'s own origin', () => {
  const { docAddress } = page.window.__core;
  const at = (href) => {
    const url = new URL(href);
    return { hash: url.hash, href: url.href, origin: url.origin, protocol: url.protocol };
  };
  const cases = [
    ['http://127.0.0.1:8/index.html', null],
    ['http://127.0.0.1:8/index.html#doc=%2Fdocs%2Fa.html', { url: 'http://127.0.0.1:8/docs/a.html' }],
    ['http://127.0.0.1:8/index.html#doc=sub%2Fb.html', { url: 'http://127.0.0.1:8/sub/b.html' }],
    ['http://127.0.0.1:8/index.html#doc=http%3A%2F%2F127.0.0.1%3A9%2Fa.html', 'error'],
    ['http://127.0.0.1:8/index.html#doc=%2F%2Fevil.example%2Fa', 'error'],
    ['http://127.0.0.1:8/index.html#doc=data%3Atext%2Fhtml%2Cx', 'error'],
    ['http://127.0.0.1:8/index.html#doc=%E0%A4%A', 'error'],
    ['file:///opt/page/index.html#doc=%2Ftmp%2Fa.html', { url: 'file:///tmp/a.html' }],
    ['file:///opt/page/index.html#doc=https%3A%2F%2Fexample.net%2F', 'error'],
  ];
  for (const [href, expected] of cases) {
    const got = docAddress(at(href));
    if (expected === 'error') assert.ok(got && got.error && !got.url, href);
    else assert.deepEqual(got ? { ...got } : got, expected, href);
  }
});
