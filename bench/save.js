// Ten consecutive saves of a 100-page document with 100 one-megabyte pictures: the
// page side of a save (picture extraction, digests, the size check), with the native
// command answered at once. Prints the time of each save and how many pictures were
// digested in all.
'use strict';
const crypto = require('node:crypto');
const path = require('node:path');

global.window = global;
global.PageDoc = require(path.join(__dirname, '../page/page-doc.js'));
const DocIO = require(path.join(__dirname, '../page/docio.js'));

let sent = 0;
global.__ORVEL__ = {
  invoke(cmd, args) {
    if (cmd === 'now_iso') return Promise.resolve(new Date().toISOString().replace('Z', '+00:00'));
    if (cmd === 'save_document') { sent = Object.keys(args.assets).length; return Promise.resolve('/tmp/x.orvd'); }
    return Promise.reject('Unknown command ' + cmd);
  }
};

const PICTURES = 100;
const PAGES = 100;
const pictures = [];
for (let i = 0; i < PICTURES; i++) pictures.push('data:image/png;base64,' + crypto.randomBytes(1024 * 1024).toString('base64'));

const para = '<p class="s-body">' + 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. '.repeat(6) + '</p>\n';
let flow = '\n<h1 class="s-title">Bench</h1>\n';
for (let p = 0; p < PAGES; p++) {
  flow += '<h2 class="s-h1">Page ' + (p + 1) + '</h2>\n' + para.repeat(7);
  flow += '<p class="s-figure"><img src="' + pictures[p % PICTURES] + '" alt="Picture ' + p + '"></p>\n';
}
// The markup reaches a save as one flat string (the engine's serialiser writes it);
// built here by concatenation, it is flattened once before the clock starts.
const part = Buffer.from(PageDoc.fromBody(flow, { title: 'Bench' })).toString();
const manifest = DocIO.defaultManifest('Bench', '');

(async () => {
  console.log('document: ' + PAGES + ' pages, ' + PICTURES + ' pictures of 1 MiB, part ' + (part.length / 1048576).toFixed(1) + ' MiB of text');
  const times = [];
  for (let i = 0; i < 10; i++) {
    const t0 = process.hrtime.bigint();
    const c0 = process.cpuUsage();
    await DocIO.save({ path: 'f0', manifest, html: part, furniture: DocIO.defaultFurniture(manifest), sectionFurniture: {} });
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    const c = process.cpuUsage(c0);
    times.push(ms);
    console.log('save ' + (i + 1) + ': ' + ms.toFixed(0) + ' ms wall, ' + ((c.user + c.system) / 1000).toFixed(0) + ' ms processor (' + sent + ' assets sent)');
  }
  console.log('pictures digested in all: ' + DocIO.digestCount() + ' (of ' + PICTURES + ' distinct)');
  console.log('slowest save: ' + Math.max(...times).toFixed(0) + ' ms wall; load average ' + require('node:os').loadavg()[0].toFixed(1));
})();
