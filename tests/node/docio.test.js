'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { JSDOM } = require('jsdom');

const host = new JSDOM('<!doctype html><body></body>', { url: 'ruvivudod://localhost/index.html' });
global.window = global;
global.DOMParser = host.window.DOMParser;
const PageDoc = global.PageDoc = require('../../page/page-doc.js');
global.Paste = require('../../page/paste.js');
const DocIO = require('../../page/docio.js');

// A fake native side: answers commands from a table and records what was sent.
function native(table) {
  const sent = [];
  global.__ORVEL__ = {
    invoke(cmd, args) {
      sent.push([cmd, args]);
      const h = table[cmd];
      if (!h) return Promise.reject('Unknown command ' + cmd);
      try { return Promise.resolve(typeof h === 'function' ? h(args) : h); } catch (e) { return Promise.reject(e); }
    }
  };
  return sent;
}
const NOW = '2026-12-17T10:00:00+00:00';
const png = (bytes) => 'data:image/png;base64,' + Buffer.from(bytes).toString('base64');
const sha = (bytes) => crypto.createHash('sha256').update(Buffer.from(bytes)).digest('hex');

test('the manifest on open: defaults, damage and a foreign format', async (t) => {
  const m = DocIO.readManifest({ page: { size: 'Letter' }, fontEmbedding: { embedSelected: 'no' }, damaged: 'old', extra: { a: 1 } }, null);
  assert.deepEqual(m.page, { size: 'Letter', orientation: 'portrait', margins: [25, 25, 25, 25] });
  assert.deepEqual(m.fontEmbedding, { embedSelected: true });
  assert.deepEqual(m.furniture, { pageNumbers: true, numberFrom: 1, differentFirstPage: false, differentOddEven: false, printBackgrounds: false, parts: {} });
  assert.deepEqual([m.title, m.created, m.damaged, m.extra], ['Untitled document', '', null, { a: 1 }]);
  assert.equal(DocIO.readManifest('nonsense', 'manifest.json is damaged: x').damaged, 'manifest.json is damaged: x');
  const cases = [['  vazovoduzed/page  ', true], [7, true], [undefined, true], ['other/kind', false]];
  for (const [format, opens] of cases) {
    await t.test('format ' + JSON.stringify(format), () => {
      if (opens) DocIO.readManifest({ format });
      else {
        assert.throws(() => DocIO.readManifest({ format }, null, 'Plan.orvd'), { message: 'Plan.orvd is a other/kind file, which Ruze cannot open: opening it here would show part of it as a document, and saving would write over the original.' });
        assert.throws(() => DocIO.readManifest({ format }), { message: /^This file is a other\/kind file, which Ruze cannot open: [^.]*\.$/ });
      }
    });
  }
  const fresh = DocIO.defaultManifest('', NOW);
  assert.deepEqual(Object.keys(fresh), ['format', 'version', 'title', 'author', 'created', 'modified', 'tags', 'fontEmbedding', 'page', 'furniture', 'parts']);
  assert.deepEqual([fresh.title, fresh.created, fresh.modified, fresh.version, fresh.parts], ['Untitled document', NOW, NOW, '1.2.0', [{ file: 'content/document.html', role: 'flow' }]]);
});

test('opening a package', async () => {
  const pic = png('picture');
  const name = 'assets/' + sha('picture') + '.png';
  native({
    open_document: (args) => ({
      manifest: { title: 'Minutes', furniture: { header: 'Minutes', parts: {} }, parts: ['data/citations.json'] },
      parts: {
        'a/x.HTM': '<html><body><div id="flow"><img src="../' + name + '"><p style="background:url(../' + name + ')">t</p></div></body></html>',
        'b.html': '<p>not me</p>',
        'data/citations.json': '{"uses":"assets/' + sha('kept') + '.bin"}',
        'data/comments.json': 'not json',
        'data/changes.json': '{"changes":[{"id":"c1","kind":"ins"},{"kind":"no id"}]}'
      },
      assets: { [name]: pic, ['assets/' + sha('kept') + '.bin']: 'data:application/octet-stream;base64,a2VwdA==', 'assets/unused.png': pic },
      id: args.id, name: 'x.orvd'
    })
  });
  const l = await DocIO.open('f1', false);
  assert.ok(l.html.includes('<img src="' + pic + '">'));
  assert.ok(l.html.includes('url("' + pic + '")'));
  assert.ok(l.furniture.header.includes('<span class="left">Minutes</span>'));
  assert.ok(l.furniture.footer.includes('data-field="page"'), 'page numbers on and no footer part: an empty footer with the number');
  assert.deepEqual(Object.keys(l.carried).sort(), ['b.html', 'data/citations.json', 'data/comments.json']);
  assert.deepEqual(Object.keys(l.carriedAssets), ['assets/' + sha('kept') + '.bin']);
  assert.deepEqual(l.changes, { c1: { id: 'c1', kind: 'ins' } });
  assert.deepEqual(l.comments, []);
  assert.equal(l.name, 'x.orvd');
  native({ open_document: { manifest: { title: 'Empty', furniture: { pageNumbers: false } }, parts: {}, assets: {} } });
  const e = await DocIO.open('f2', false);
  assert.ok(e.html.includes('<title>Empty</title>') && PageDoc.parse(e.html).hasRegions);
  assert.deepEqual(e.furniture, {});
  native({ open_document: () => { throw 'too large: The file unpacks to 600 MB (the limit is 512 MB).'; } });
  await assert.rejects(DocIO.open('f3', false), (err) => err === 'too large: The file unpacks to 600 MB (the limit is 512 MB).');
});

function request(extra) {
  return Object.assign({
    path: 'f9',
    manifest: DocIO.defaultManifest('Doc', ''),
    html: PageDoc.blank({ title: 'Doc' }),
    furniture: {},
    sectionFurniture: {}
  }, extra);
}

test('saving: assets named once by their bytes, the manifest as written', async () => {
  const sent = native({ now_iso: NOW, save_document: '/x.orvd' });
  const pic = png('same bytes');
  const upper = 'data:IMAGE/PNG;base64,' + Buffer.from('same bytes').toString('base64');
  const woff = 'data:font/woff2;base64,' + Buffer.from('font').toString('base64');
  const woffOld = 'data:application/font-woff2;base64,' + Buffer.from('font').toString('base64');
  const old = DocIO.defaultManifest('Doc', '');
  old.version = '1.1.0';
  old.furniture.header = 'Old header';
  old.parts = [{ file: 'content/document.html', role: 'flow' }, { file: 'data/citations.json', role: 'citations' }, 'docx-parts/gone.json'];
  old.sections = { S1: { break: 'nextPage', furniture: { hidden: true } }, 'bad id': { break: 'nextPage' }, S2: { break: 'continuous', furniture: { parts: { header: 'old/path.html' } } } };
  const html = PageDoc.fromBody('<p><img src="' + pic + '"><img src="' + upper + '"></p><style>@font-face{src:url(' + woff + ')}</style>', { title: 'Doc' });
  const written = await DocIO.save(request({
    manifest: old, html,
    furniture: { footer: PageDoc.blankFurniture({ title: 'Footer' }), header: '<p><img src="' + pic + '"><i style="src:url(\'' + woffOld + '\')"></i></p>' },
    sectionFurniture: { S1: { footer: '<p>s1</p>' }, 'bad id': { header: '<p>lost?</p>' } },
    carried: { 'data/citations.json': '{}', 'content/document.html': 'never over what was built' },
    carriedAssets: { ['assets/' + sha('same bytes') + '.png']: 'data:image/png;base64,b3RoZXI=', 'assets/kept.bin': 'data:,k' },
    changes: {}, comments: [{ id: 't1' }],
    fontRecords: [{ family: 'A' }]
  }));
  const [cmd, args] = sent.find((s) => s[0] === 'save_document');
  assert.equal(cmd, 'save_document');
  assert.equal(args.mime, 'application/vnd.vazovoduzed.page');
  const names = Object.keys(args.assets).sort();
  assert.deepEqual(names, ['assets/' + sha('font') + '.woff2', 'assets/' + sha('same bytes') + '.bin', 'assets/' + sha('same bytes') + '.png', 'assets/kept.bin'].sort());
  assert.equal(args.assets['assets/' + sha('same bytes') + '.png'], pic, 'what this save built wins over what was carried');
  assert.ok(args.parts['content/document.html'].includes('src="../assets/' + sha('same bytes') + '.png"'));
  assert.ok(args.parts['content/document.html'].includes('url("../assets/' + sha('font') + '.woff2")'));
  assert.ok(args.parts['content/header.html'].includes('../assets/' + sha('same bytes') + '.png'));
  assert.equal(args.parts['content/sections/S1/footer.html'], '<p>s1</p>');
  assert.ok(!Object.keys(args.parts).some((k) => k.includes('bad id')));
  assert.equal(args.parts['data/comments.json'], JSON.stringify({ version: 1, threads: [{ id: 't1' }] }, null, 2) + '\n');
  assert.ok(!('data/changes.json' in args.parts));
  const m = args.manifest;
  assert.deepEqual([m.version, m.created, m.modified, m.furniture.header], ['1.2.0', NOW, NOW, undefined]);
  assert.deepEqual(m.furniture.parts, { header: 'content/header.html', footer: 'content/footer.html' });
  assert.deepEqual(m.sections.S1, { break: 'nextPage', furniture: { hidden: true, parts: { footer: 'content/sections/S1/footer.html' } } });
  assert.deepEqual(m.sections.S2, { break: 'continuous' });
  assert.deepEqual(m.layout, { fonts: [{ family: 'A' }] });
  assert.deepEqual(m.parts, [
    { file: 'content/document.html', role: 'flow' },
    { file: 'content/header.html', role: 'header' },
    { file: 'content/footer.html', role: 'footer' },
    { file: 'data/comments.json', role: 'comments' },
    { file: 'content/sections/S1/footer.html', role: 'section-furniture', section: 'S1', furniture: 'footer' },
    { file: 'data/citations.json', role: 'citations' }
  ]);
  assert.equal(written, m);
});

test('versions never go down', () => {
  assert.equal(DocIO.laterVersion('1.10.0', '1.2.0'), '1.10.0');
  assert.equal(DocIO.laterVersion('1.1.0', '1.2.0'), '1.2.0');
  assert.equal(DocIO.laterVersion('1.2', '1.2.0'), '1.2');
  assert.equal(DocIO.laterVersion('x.3', '1.2.0'), '1.2.0');
});

test('size verdicts and sizes for people', async () => {
  const MiB = 1048576;
  assert.deepEqual([DocIO.sizeText(100), DocIO.sizeText(512 * MiB), DocIO.sizeText(8 * 1024 * MiB), DocIO.sizeText(1.5 * 1024 * MiB)], ['1 KB', '512 MB', '8.0 GB', '1.5 GB']);
  assert.equal(DocIO.utf8Bytes('aé€😀'), 1 + 2 + 3 + 4);
  const saved = Object.assign({}, DocIO.limits);
  try {
    // Limits scaled down so the texts can be checked with small parts.
    DocIO.limits.open = 600; DocIO.limits.part = 1000; DocIO.limits.package = 2000;
    const m = { title: 'x' };
    assert.equal(DocIO.sizeCheck(m, { a: 'x'.repeat(100) }, {}).level, 'ok');
    const ask = DocIO.sizeCheck(m, { a: 'x'.repeat(700) }, {});
    assert.equal(ask.level, 'ask');
    assert.match(ask.text, /^The document would be 1 KB when unpacked\. A file up to 1 KB opens straight away; a larger one asks "Open anyway" first/);
    const big = DocIO.sizeCheck(m, { 'content/document.html': 'x'.repeat(1500) }, {});
    assert.deepEqual([big.level, big.biggest.name], ['refuse', 'content/document.html']);
    assert.equal(big.text, 'The part content/document.html would be 2 KB when unpacked, and a part can be at most 1 KB.');
    const pics = DocIO.sizeCheck(m, {}, { p1: 'data:;base64,' + 'A'.repeat(1304), p2: 'data:;base64,' + 'A'.repeat(1304) });
    assert.equal(pics.level, 'refuse');
    assert.match(pics.text, /^The document would be 2 KB when unpacked, and the most Ruze can open is 2 KB\.$/);
    native({ now_iso: NOW, save_document: 'x' });
    let asked = null;
    const declined = await DocIO.save(request({ html: 'x'.repeat(400), confirmBig: (v) => { asked = v; return false; } }));
    assert.equal(declined, false);
    assert.equal(asked.level, 'ask');
    const sent = native({ now_iso: NOW, save_document: 'x' });
    await assert.rejects(DocIO.save(request({ html: 'x'.repeat(3000) })), (e) => e.tooLarge === true &&
      / A document this large could not be opened again, so nothing was written and the file on disk is unchanged\. Split it into several documents, or remove material from it, and save again\.$/.test(e.message));
    assert.ok(!sent.some((s) => s[0] === 'save_document'));
  } finally {
    Object.assign(DocIO.limits, saved);
  }
});

test('asset names: the type as written picks the extension; a page without a digest refuses', async () => {
  assert.equal(await DocIO.assetName('data:image/svg+xml,%3Csvg%3E%C3%A9'), 'assets/' + sha('<svg>é') + '.svg');
  assert.equal(await DocIO.assetName('data:,hello'), 'assets/' + sha('hello') + '.bin');
  const before = DocIO.digestCount();
  const u = png('digest once');
  await DocIO.assetName(u);
  await DocIO.assetName(u);
  await DocIO.externaliseAssets('<img src="' + u + '">');
  const v = png('two callers at once');
  await Promise.all([DocIO.assetName(v), DocIO.assetName(v)]);
  assert.equal(DocIO.digestCount() - before, 2);
  const subtle = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  Object.defineProperty(globalThis, 'crypto', { value: {}, configurable: true });
  try {
    await assert.rejects(DocIO.assetName(png('fresh')), (e) => e.code === 'NO_DIGEST' && e.message === 'no crypto.subtle here, so an asset cannot be named by its bytes');
  } finally {
    Object.defineProperty(globalThis, 'crypto', subtle);
  }
});

test('a picture given as percent-encoded text goes into the package as Base64, named by the same bytes', async () => {
  const svg = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg">é</svg>');
  const out = await DocIO.externaliseAssets('<p><img src="' + svg + '"></p>');
  const names = Object.keys(out.assets);
  assert.equal(names.length, 1);
  assert.equal(names[0], 'assets/' + sha('<svg xmlns="http://www.w3.org/2000/svg">é</svg>') + '.svg');
  const url = out.assets[names[0]];
  assert.match(url, /^data:image\/svg\+xml;base64,/);
  assert.equal(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64').toString(), '<svg xmlns="http://www.w3.org/2000/svg">é</svg>');
  assert.ok(out.html.includes('../' + names[0]));
});

test('new documents and imports', async () => {
  native({
    now_iso: NOW,
    read_text_file: (a) => ({ t1: 'a\n\nb\n\n\nc', t2: 'a\r\n\r\nb', h1: '<title>Page</title><p>x</p><script>s</script><img src="http://e/x.png"><a href="javascript:x">j</a>'})[a.id]
  });
  const b = await DocIO.blank('');
  assert.deepEqual([b.path, b.manifest.title, Object.keys(b.furniture)], ['', 'Untitled document', ['footer']]);
  const t1 = await DocIO.importFile('t1', 'notes.txt');
  assert.equal(PageDoc.parse(t1.html).flow, '\n<p class="s-body">a</p>\n<p class="s-body">b</p>\n<p class="s-body">c</p>\n');
  assert.equal(t1.manifest.title, 'notes');
  const t2 = await DocIO.importFile('t2', 'crlf.txt');
  assert.equal((PageDoc.parse(t2.html).flow.match(/<p /g) || []).length, 1);
  const h = await DocIO.importFile('h1', 'page.HTM');
  assert.equal(h.manifest.title, 'Page');
  assert.deepEqual(h.imported, { remoteImages: 1, localImages: 0, refused: 1, unsafeLinks: 1 });
  assert.equal(DocIO.importNotice('page.htm', h.imported), 'Imported page.htm. Left out: 1 picture on another server, 1 part a document cannot hold, such as a script or a form, 1 link that would have run code.');
  assert.equal(DocIO.importNotice('a', { localImages: 2 }), 'Imported a. Left out: 2 pictures stored beside the file.');
  assert.equal(DocIO.importNotice('a', {}), 'Imported a.');
  assert.deepEqual(Object.keys(DocIO.furnitureFromText('  ', '', false)), []);
  assert.deepEqual(Object.keys(DocIO.furnitureFromText(' H ', '', true)), ['header', 'footer']);
});

test('a part is read by address only from the page\'s own origin', async () => {
  global.location = new URL('ruvivudod://localhost/index.html');
  const asked = [];
  global.fetch = (u) => { asked.push(u); return Promise.resolve({ ok: true, status: 200, text: () => Promise.resolve(PageDoc.blank({ title: 'Own' })) }); };
  try {
    await assert.rejects(DocIO.openUrl('https://evil.example/doc.html'), /is not part of this program/);
    await assert.rejects(DocIO.openUrl('file:///etc/passwd'), /is not part of this program/);
    const l = await DocIO.openUrl('docs/My%20Doc.html');
    assert.deepEqual(asked, ['ruvivudod://localhost/docs/My%20Doc.html']);
    assert.equal(l.manifest.title, 'Own');
    global.fetch = () => Promise.resolve({ ok: false, status: 404, text: () => Promise.resolve('') });
    await assert.rejects(DocIO.openUrl('gone.html'), { message: 'gone.html returned 404' });
  } finally {
    delete global.location;
    delete global.fetch;
  }
});

test('section ids that cannot name a part are renamed with their marks and parts', () => {
  const loaded = {
    manifest: { sections: { ok_1: { break: 'nextPage' }, 'a/../b': { break: 'oddPage', furniture: { parts: { header: 'x' } } } }, parts: [{ file: 'f', section: 'a/../b' }] },
    sectionFurniture: { 'a/../b': { header: '<p>h</p>' } },
    html: PageDoc.fromBody('<div class="s-pagebreak s-sectionbreak" data-page-break="1" data-section="a/../b"></div><p>x</p>')
  };
  const renamed = DocIO.renameUnsafeSections(loaded);
  const nid = renamed['a/../b'];
  assert.match(nid, /^[A-Za-z0-9_-]+$/);
  assert.deepEqual(Object.keys(loaded.manifest.sections), ['ok_1', nid]);
  assert.equal(loaded.manifest.sections[nid].break, 'oddPage');
  assert.deepEqual(loaded.sectionFurniture, { [nid]: { header: '<p>h</p>' } });
  assert.equal(loaded.manifest.parts[0].section, nid);
  assert.ok(PageDoc.parse(loaded.html).flow.includes('data-section="' + nid + '"'));
  const clean = { manifest: { sections: { A: {} } }, html: 'x' };
  assert.deepEqual(DocIO.renameUnsafeSections(clean), {});
  assert.equal(clean.html, 'x');
});

test('without the desktop shell the gateway answers for itself', async () => {
  delete global.__ORVEL__;
  assert.equal(await DocIO.invoke('launch_document'), null);
  assert.deepEqual(await DocIO.invoke('pick_files'), []);
  assert.equal(await DocIO.invoke('write_recovery', {}), '');
  await assert.rejects(DocIO.invoke('save_document'), (e) => e === 'Files need the desktop app; this is a browser.');
  await assert.rejects(DocIO.invoke('frobnicate'), (e) => e === 'Unknown command frobnicate');
});
