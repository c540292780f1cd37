'use strict';
// A loopback HTTP server for the editor page folder, for tests that drive the
// page in a browser on its plain-browser road (no shell object).
//
// /docmodel.js is assembled from page/docmodel/*.js as the build assembles
// it; the files of that folder are not served. Every request is counted, so a
// test can tell whether a document made the page fetch anything.
const fs = require('fs');
const http = require('http');
const path = require('path');
const { assembleModule, JOINED_NAMES } = require('./page-main.js');

const PAGE_DIR = path.resolve(__dirname, '../../page');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.ttf': 'font/ttf',
  '.png': 'image/png',
};

// Starts the server on a free loopback port. `extra` maps paths to
// { type, body } answered besides the page's own files (test documents).
// Resolves with { url, requests, missing, close }; `requests` lists every path
// asked for, `missing` those answered 404.
function servePage(options) {
  const o = options || {};
  const pageDir = o.pageDir || PAGE_DIR;
  const extra = o.extra || {};
  const requests = [];
  const missing = [];
  const joined = new Map(JOINED_NAMES.map((name) => ['/' + name + '.js', assembleModule(name, pageDir)]));
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push(url.pathname + url.search);
    if (Object.prototype.hasOwnProperty.call(extra, url.pathname)) {
      const entry = extra[url.pathname];
      res.writeHead(200, { 'Content-Type': entry.type || 'text/html; charset=utf-8' });
      res.end(entry.body);
      return;
    }
    let rel = decodeURIComponent(url.pathname);
    if (rel === '/') rel = '/index.html';
    if (joined.has(rel)) {
      res.writeHead(200, { 'Content-Type': TYPES['.js'] });
      res.end(joined.get(rel));
      return;
    }
    const file = path.join(pageDir, rel);
    const inJoined = JOINED_NAMES.some((name) => rel.startsWith('/' + name + '/'));
    if (!file.startsWith(pageDir + path.sep) || inJoined || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      missing.push(url.pathname);
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' };
    if (o.policy && path.extname(file) === '.html') headers['Content-Security-Policy'] = o.policy;
    res.writeHead(200, headers);
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: 'http://127.0.0.1:' + port + '/',
        requests,
        missing,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

module.exports = { servePage, PAGE_DIR };

if (require.main === module) {
  servePage({}).then((s) => console.log(s.url));
}
