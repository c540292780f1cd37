'use strict';
// The ribbon, in the page's own markup and stylesheets, served over loopback
// and opened in headless Chromium (playwright-core), for what needs a real
// layout engine: the fitter's measuring, computed styles at the caret, timing.
const http = require('http');
const fs = require('fs');
const env = require('./ribbon-env.js');
const { pageScript, PAGE_DIR } = require('./page-main.js');

const FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

// The test document's own look, over the editor's document stylesheet: a
// 16 px body at the face's normal line height, flush left, with a justified
// paragraph of class j and a 20 px second-level heading.
const FRAME_CSS = `
#flow { font-family: 'Noto Sans', sans-serif; font-size: 16px; line-height: normal; padding: 40px 60px; outline: none; }
#flow .s-body { text-align: left; }
#flow .s-body.j { text-align: justify; }
#flow .s-h2 { font-size: 20px; }
`;

// The page's own stylesheets, in the order page/index.html links them.
function stylesheetPaths() {
  return Array.from(env.read('page/index.html').matchAll(/<link rel="stylesheet" href="([^"]+)">/g), (m) => m[1]);
}

function stylesheets() {
  return stylesheetPaths().map((href) => `<link rel="stylesheet" href="/${href}">`).join('');
}

function pageHtml() {
  const scripts = env.PAGE_SCRIPTS.map((src) => `<script src="/${src}"></script>`).join('');
  return '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Ribbon</title>' +
    stylesheets() + '</head><body>' + env.bodyHtml() + scripts +
    '<script src="/main.js"></script><script src="/start.js"></script></body></html>';
}

// Wires the ribbon, then mounts a document in the frame when asked to, as
// the frame's mount does: the state and the command layer are given the flow.
const START = `
window.__main.wireRibbon();
window.__mount = function (html) {
  const frame = document.getElementById('doc-frame');
  const doc = frame.contentDocument;
  doc.open();
  doc.write('<!DOCTYPE html><html><head><style>' + PageDoc.documentStylesheet() + ${JSON.stringify(FRAME_CSS)} + '</style></head><body>' +
    '<article class="flow" id="flow" contenteditable="true"></article></body></html>');
  doc.close();
  doc.getElementById('flow').innerHTML = html;
  const m = window.__main;
  m.state.doc = doc;
  m.state.flow = doc.getElementById('flow');
  m.state.ready = true;
  m.state.geom = { width: 794, height: 1123 };
  Commands.init(m.state.flow, doc);
  return true;
};
`;

function serve() {
  const files = {
    '/': ['text/html', () => pageHtml()],
    '/main.js': ['text/javascript', () => env.mainText()],
    '/start.js': ['text/javascript', () => START],
  };
  env.PAGE_SCRIPTS.forEach((src) => { files['/' + src] = ['text/javascript', () => pageScript(src, PAGE_DIR)]; });
  stylesheetPaths().forEach((href) => { files['/' + href] = ['text/css', () => env.read('page/' + href)]; });
  const server = http.createServer((req, res) => {
    const f = files[req.url.split('?')[0]];
    if (!f) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': f[0] + '; charset=utf-8' });
    res.end(f[1]());
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function open(width, height) {
  const { chromium } = require('playwright-core');
  const server = await serve();
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: FLAGS });
  const page = await browser.newPage({ viewport: { width, height: height || 800 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  return {
    page, errors,
    async close() { await browser.close(); server.close(); },
  };
}

function chromiumAvailable() {
  return fs.existsSync(process.env.CHROMIUM || '/usr/bin/chromium');
}

module.exports = { open, chromiumAvailable, pageHtml };
