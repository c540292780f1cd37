'use strict';
// The files workflow, recovery copies and the close guard of the editor, run in
// a jsdom page against a fake native side.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { JSDOM } = require('jsdom');
const { scriptList, until, INDEX } = require('../lib/page-env.js');
const NodePageDoc = require('../../page/page-doc.js');
const { pageScript, PAGE_DIR } = require('../lib/page-main.js');
const { loadEditor } = require('../lib/editor-env.js');

// A page script as the page is served it (a joined module joined).
const read = (p) => pageScript(p.replace(/^page\//, ''), PAGE_DIR);
// The page modules, in the page's own order.
const MODULES = scriptList(INDEX).filter((src) => !src.startsWith('editor/'));
// The files group and every group below it, loaded for real with the undo
// history of the typing group; the doubles stand for what needs the engine: the
// frame's mount (the engine loads the part) and a layout pass.
function editorOptions(win, toasts) {
  const ctx = () => win.EditorContext;
  const state = () => ctx().state;
  return {
    groups: ['files', 'typing'],
    context: {
      AUTOSAVE_PAUSE: 200,
      toast(m, kind) { toasts.push([m, kind || '']); },
      readStored: () => null,
      scheduleLayout() {},
    },
    answers: { highlightTab() {} },
    doubles: {
      EditorFrame: {
        // The engine loads the part; the pictures held out of it go back on
        // their stand-ins, as the frame's mount puts them back.
        mount(html, held) {
          const d = new win.DOMParser().parseFromString(html, 'text/html');
          for (const img of d.querySelectorAll('img[src^="data:image/png;orvel-picture-"]')) {
            const n = Number(/-(\d+)$/.exec(img.getAttribute('src'))[1]);
            if (held && n < held.length) img.setAttribute('src', held[n]);
          }
          state().doc = d;
          state().flow = d.getElementById('flow');
          if (!state().flow) {
            // As the frame does: a part that is not the editor's own has its body as the flow.
            const flow = d.createElement('article');
            flow.id = 'flow';
            while (d.body.firstChild) flow.appendChild(d.body.firstChild);
            d.body.appendChild(flow);
            state().flow = flow;
          }
          return Promise.resolve(d);
        },
      },
      EditorLayout: { repaginate() {} },
      EditorPageSetup: { printDocument() {} },
    },
  };
}

const RECOVER_MARKUP = '<div id="modal-recover" class="modal hidden"><p id="recover-detail"></p>' +
  '<button id="recover-discard">Discard</button><button id="recover-open">Recover</button></div><span id="status-saved"></span>';

function page(handlers) {
  const dom = new JSDOM('<!doctype html><body>' + RECOVER_MARKUP + '</body>', { runScripts: 'outside-only', pretendToBeVisual: true, url: 'ruvivudod://localhost/' });
  const w = dom.window;
  Object.defineProperty(w, 'crypto', { value: crypto.webcrypto, configurable: true });
  w.TextEncoder = TextEncoder;
  const sent = [];
  // The file chooser answers with the next of the test's picks (none: cancelled).
  const picks = [];
  const chooser = () => picks.shift() || null;
  const answers = { pick_file: chooser, pick_save: chooser, ...handlers };
  w.__ORVEL__ = {
    takesTyping() {},
    invoke(cmd, args) {
      sent.push([cmd, Object.assign({}, args)]);
      const h = answers[cmd];
      if (h === undefined) return Promise.reject('Unknown command ' + cmd);
      return new Promise((res, rej) => {
        try { Promise.resolve(typeof h === 'function' ? h(args, sent) : h).then(res, rej); } catch (e) { rej(e); }
      });
    }
  };
  for (const src of MODULES) w.eval(read(src) + '\n//# sourceURL=' + src);
  const toasts = [];
  const { ctx, E } = loadEditor(w, editorOptions(w, toasts));
  ctx.state.fmt = w.OrvelFormats.track('page', 'orvd');
  const own = { state: ctx.state, toasts, picks, fileNames: ctx.fileNames, setFileWatch: (bar) => { ctx.fileWatch = bar; } };
  w.__t = new Proxy({}, { get: (_, key) => (key in own ? own[key] : E[key]) });
  return { w, t: w.__t, sent, calls: (cmd) => sent.filter((s) => s[0] === cmd).map((s) => s[1]) };
}

const NOW = '2026-12-17T10:00:00+00:00';
const png = (s) => 'data:image/png;base64,' + Buffer.from(s).toString('base64');
const sha = (s) => crypto.createHash('sha256').update(Buffer.from(s)).digest('hex');
const tick = (ms = 0) => new Promise((r) => setTimeout(r, ms));
// Values made in the page's realm, compared as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));

function typeInto(t, html) {
  t.state.flow.insertAdjacentHTML('beforeend', html);
  t.markDirty(true);
}

test('new document, type, save as .orvd, reopen: the flow comes back', async () => {
  let stored = null;
  const p = page({
    now_iso: NOW,
    remember_document: null,
    clear_recovery: null,
    write_recovery: 'x',
    save_document: (a) => { stored = a; return '/tmp/a.orvd'; },
    open_document: (a) => ({ manifest: stored.manifest, parts: stored.parts, assets: stored.assets, id: a.id, name: 'a.orvd' }),
    read_recovery: null
  });
  const { t } = p;
  const { DocIO, PageDoc } = p.w;
  await t.newDocument();
  assert.deepEqual(plain(t.toasts.pop()), ['New document', '']);
  typeInto(t, '<p class="s-body">Typed <strong>words</strong><img src="' + png('pic') + '"></p>');
  t.picks.push({ id: 'f1', name: 'a.orvd' });
  assert.equal(await t.save(true), true);
  assert.deepEqual(plain(t.toasts.pop()), ['Saved a.orvd', 'success']);
  assert.deepEqual([t.state.path, t.state.dirty, t.state.docName], ['f1', false, 'a.orvd']);
  assert.ok(stored.parts['content/document.html'].includes('<img src="../assets/' + sha('pic') + '.png">'));
  assert.deepEqual(p.calls('clear_recovery').map((a) => a.id), ['f1', '']);
  const before = t.state.flow.innerHTML;
  await t.loadState({ format: 'orvd', manifest: DocIO.defaultManifest('Other', ''), html: PageDoc.blank({ title: 'Other' }) });
  assert.equal(await t.openPath('f1'), true);
  assert.equal(t.state.flow.innerHTML, before);
  assert.deepEqual(plain(t.toasts.pop()), ['Opened a.orvd', '']);
  assert.equal(t.state.openedWithRemovals, '', 'our own document opens unchanged');
});

test('two saves finish in the order asked, also when the first fails', async () => {
  const order = [];
  let release;
  let n = 0;
  const p = page({
    now_iso: NOW, remember_document: null, clear_recovery: null,
    save_document: () => {
      n++;
      order.push('start ' + n);
      if (n === 1) return new Promise((res, rej) => { release = () => { order.push('fail 1'); rej('cannot write /x: disk full'); }; });
      order.push('done ' + n);
      return 'ok';
    }
  });
  const { t } = p;
  const { DocIO, PageDoc } = p.w;
  await t.loadState({ id: 'f1', name: 'x.orvd', manifest: DocIO.defaultManifest('X', ''), html: PageDoc.blank({ title: 'X' }) });
  typeInto(t, '<p>1</p>');
  const first = t.save(false);
  const second = t.save(false);
  // The first save is written once its fonts are prepared; the second waits for it.
  await until(() => order.length, 2000, 'the first save');
  await tick(10);
  assert.deepEqual(order, ['start 1']);
  release();
  assert.deepEqual([await first, await second], [false, true]);
  assert.deepEqual(order, ['start 1', 'fail 1', 'start 2', 'done 2']);
  assert.ok(t.toasts.some((x) => x[0] === 'Save failed: cannot write /x: disk full' && x[1] === 'error'));
});

test('typing during a save: still modified, a copy under the new file, "Save again to include it"', async () => {
  const p = page({
    now_iso: NOW, remember_document: null, clear_recovery: null, write_recovery: 'copy',
    save_document: () => { typeInto(p.t, '<p>late</p>'); return 'ok'; }
  });
  const { t } = p;
  await t.newDocument();
  typeInto(t, '<p><img src="' + png('q') + '"></p>');
  t.picks.push({ id: 'f7', name: 'b.orvd' });
  assert.equal(await t.save(false), false);
  assert.equal(t.toasts.pop()[0], 'Saved b.orvd, but not what you typed while it was saving. Save again to include it.');
  assert.deepEqual([t.state.dirty, t.state.path, t.state.recovered], [true, 'f7', true]);
  const w = p.calls('write_recovery');
  assert.equal(w[w.length - 1].id, 'f7');
  assert.deepEqual(p.calls('clear_recovery').map((a) => a.id), [''], 'the unsaved copy goes once the new one is written');
});

test('Save as .md writes a Markdown copy and keeps the document what and where it was', async () => {
  const p = page({ now_iso: NOW, remember_document: null, write_text_file: 'ok' });
  const { DocIO, PageDoc } = p.w;
  await p.t.loadState({ id: 'f1', name: 'x.orvd', manifest: DocIO.defaultManifest('X', ''),
    html: PageDoc.fromBody('<h1 class="s-title">X</h1><p class="s-body">Some <strong>bold</strong> text</p>', { title: 'X' }) });
  typeInto(p.t, '<ul><li>one</li></ul>');
  p.t.toasts.length = 0;
  p.t.picks.push({ id: 'p1', name: 'X.md' });
  assert.equal(await p.t.save(true), false);
  assert.deepEqual(plain(p.t.toasts), [['Saved X.md', 'success']]);
  assert.deepEqual(p.calls('write_text_file'), [{ id: 'p1', text: '# X\n\nSome **bold** text\n\n- one\n' }]);
  assert.deepEqual([p.t.state.path, p.t.state.dirty, p.t.state.docName], ['f1', true, 'x.orvd']);
});

test('Save as Word sends the document and says what the file could not hold; a refused write keeps the document', async (t) => {
  const refusal = 'the Word file was not written, and the original is untouched: word/document.xml ends with an element still open';
  const cases = [
    ['written', { path: '/d/X.docx', notes: ['1 picture was left out of the Word file.'] },
      [['Saved X.docx. 1 picture was left out of the Word file.', 'success']], ['p1', false, 'X.docx']],
    ['refused', () => Promise.reject(refusal), [['Save failed: ' + refusal, 'error']], ['f1', true, 'x.orvd']],
  ];
  for (const [what, reply, toasts, after] of cases) {
    await t.test(what, async () => {
      const p = page({ now_iso: NOW, remember_document: null, clear_recovery: null, export_docx: reply });
      const { DocIO, PageDoc } = p.w;
      await p.t.loadState({ id: 'f1', name: 'x.orvd', manifest: DocIO.defaultManifest('X', ''), html: PageDoc.blank({ title: 'X' }) });
      typeInto(p.t, '<p>Typed words</p>');
      p.t.toasts.length = 0;
      p.t.picks.push({ id: 'p1', name: 'X.docx' });
      await p.t.save(true);
      assert.deepEqual(plain(p.t.toasts), toasts);
      const sent = p.calls('export_docx');
      assert.equal(sent.length, 1);
      assert.equal(sent[0].id, 'p1');
      assert.ok(JSON.stringify(sent[0].doc.blocks).includes('Typed words'));
      assert.deepEqual(plain(sent[0].doc.changes), []);
      assert.deepEqual([p.t.state.path, p.t.state.dirty, p.t.state.docName], after);
      assert.deepEqual(p.calls('save_document'), []);
    });
  }
});

test('Save as Word sends what the document holds beside its flow: body font and size, style looks, headers, kept settings', async () => {
  const p = page({ now_iso: NOW, remember_document: null, clear_recovery: null, export_docx: { path: '/d/X.docx', notes: [] } });
  const { DocIO, PageDoc } = p.w;
  const manifest = Object.assign(DocIO.defaultManifest('X', ''), { widowDefault: 'off', sectionDirection: { kept: 'docGrid=type:lines,linePitch:312' } });
  const html = PageDoc.serialise(PageDoc.parse(PageDoc.blank({ title: 'X', bodyFont: "'Times New Roman', 'Noto Sans', sans-serif", bodySize: '12pt' })),
    { documentCss: '\n.flow > .s-body { margin: 0pt 0 6pt; line-height: 1.5; }\n' });
  await p.t.loadState({ id: 'f1', name: 'x.orvd', manifest, html,
    furniture: DocIO.furnitureFromText('Running head', '', false) });
  typeInto(p.t, '<p class="s-body">Typed words</p>');
  p.t.picks.push({ id: 'p1', name: 'X.docx' });
  await p.t.save(true);
  const [sent] = p.calls('export_docx');
  assert.ok(sent, 'export_docx was called');
  const doc = plain(sent.doc);
  assert.deepEqual([doc.bodyFont, doc.bodySizePt], ['Times New Roman', 12]);
  assert.deepEqual(doc.looks.find((l) => l.style === 'Body'), { style: 'Body', beforePt: 0, afterPt: 6, lineHeight: '1.5' });
  assert.match(JSON.stringify(doc.furniture), /Running head/);
  assert.equal(doc.widowDefault, 'off');
  assert.deepEqual(doc.sectionDirection, { kept: 'docGrid=type:lines,linePitch:312' });
});

test('the open file is watched for outside changes, and a save over it asks the bar first', async () => {
  const p = page({ now_iso: NOW, remember_document: null, clear_recovery: null, file_watch: null, file_unwatch: null,
    save_document: () => 'ok' });
  const { t, w } = p;
  const { DocIO, PageDoc } = w;
  let ask = true;
  const bar = w.OrvelFileWatch.install({ invoke: (cmd, args) => w.DocIO.invoke(cmd, args) });
  const asked = [];
  t.setFileWatch({ track: (id) => bar.track(id), beforeSave: (id) => { asked.push(id); return Promise.resolve(ask); } });
  await t.loadState({ id: 'f1', name: 'a.orvd', manifest: DocIO.defaultManifest('A', ''), html: PageDoc.blank({ title: 'A' }) });
  await t.loadState({ id: 'f2', name: 'b.orvd', manifest: DocIO.defaultManifest('B', ''), html: PageDoc.blank({ title: 'B' }) });
  await tick();
  assert.deepEqual(p.sent.filter((s) => /^file_/.test(s[0])), [['file_watch', { id: 'f1' }], ['file_unwatch', { id: 'f1' }],
    ['file_watch', { id: 'f2' }]]);
  typeInto(t, '<p>1</p>');
  ask = false;
  assert.equal(await t.save(false), false, 'the person kept the outside change');
  assert.deepEqual(p.calls('save_document'), []);
  ask = true;
  assert.equal(await t.save(false), true);
  assert.equal(p.calls('save_document').length, 1);
  assert.deepEqual(asked, ['f2', 'f2']);
});

test('recovery copies: written after the pause, pictures sent and digested once', async () => {
  const p = page({ now_iso: NOW, write_recovery: 'copy' });
  const { t } = p;
  const { DocIO, PageDoc } = p.w;
  await t.loadState({ id: 'f1', name: 'x.orvd', manifest: DocIO.defaultManifest('X', ''), html: PageDoc.fromBody('<p><img src="' + png('one') + '"></p>', { title: 'X' }) });
  const digests = DocIO.digestCount();
  typeInto(t, '<p>a</p>');
  await tick(10);
  typeInto(t, '<p>b</p>');
  await tick(10);
  assert.equal(p.calls('write_recovery').length, 0, 'changes less than the pause apart write nothing');
  await tick(400);
  const [first] = p.calls('write_recovery');
  const name = 'assets/' + sha('one') + '.png';
  assert.ok(first.html.includes('src="../' + name + '"'));
  assert.ok(!first.html.includes('data:image'));
  assert.deepEqual(Object.keys(first.assets), [name]);
  assert.equal(first.manifest.workingFormat, 'orvd');
  assert.deepEqual(Object.keys(first.manifest.workingState), ['sectionFurniture', 'comments', 'changes', 'carried', 'carriedAssets', 'carriedAssetNames']);
  await t.writeRecoveryNow();
  const second = p.calls('write_recovery').pop();
  assert.deepEqual(plain(second.assets), {}, 'an unchanged picture is not sent again');
  assert.equal(DocIO.digestCount() - digests, 1);
  t.state.flow.querySelector('img').setAttribute('src', png('two'));
  await t.writeRecoveryNow();
  const third = p.calls('write_recovery').pop();
  assert.deepEqual(Object.keys(third.assets), ['assets/' + sha('two') + '.png'], 'a changed picture is named from its new data');
});

// The copy is made over a few tasks: a save that ends meanwhile (it cleared the
// copies), or another document opened meanwhile, leaves no copy behind.
test('recovery: a copy overtaken by a save or by another document is not written', async (t) => {
  const cases = [
    ['saved meanwhile', (tt) => { tt.markDirty(false); }],
    ['another document opened meanwhile', (tt, w) => tt.loadState({ id: 'f2', name: 'y.orvd', manifest: w.DocIO.defaultManifest('Y', ''), html: w.PageDoc.blank({ title: 'Y' }) })],
  ];
  for (const [what, meanwhile] of cases) {
    await t.test(what, async () => {
      const p = page({ now_iso: NOW, write_recovery: 'copy', remember_document: null, clear_recovery: null });
      const { DocIO, PageDoc } = p.w;
      await p.t.loadState({ id: 'f1', name: 'x.orvd', manifest: DocIO.defaultManifest('X', ''), html: PageDoc.fromBody('<p>Old</p>', { title: 'X' }) });
      typeInto(p.t, '<p>typed</p>');
      const writing = p.t.writeRecoveryNow();
      await meanwhile(p.t, p.w);
      await writing;
      assert.deepEqual(p.calls('write_recovery'), []);
      await p.t.writeRecoveryNow();
      assert.equal(p.calls('write_recovery').length, 1, 'a copy begun afterwards is written');
    });
  }
});

test('recovery: "missing pictures" sends every picture again; a failure is said once and cleared by a copy or a save', async () => {
  let refuse = true;
  const p = page({
    now_iso: NOW,
    write_recovery: (a) => {
      if (refuse && Object.keys(a.assets).length === 0) { refuse = false; throw 'missing pictures: assets/x'; }
      return 'ok';
    }
  });
  const { t } = p;
  const { DocIO, PageDoc } = p.w;
  await t.loadState({ id: '', manifest: DocIO.defaultManifest('X', ''), html: PageDoc.fromBody('<p><img src="' + png('m') + '"></p>', { title: 'X' }) });
  await t.writeRecoveryNow();
  await t.writeRecoveryNow();
  const w = p.calls('write_recovery');
  assert.deepEqual(w.map((a) => Object.keys(a.assets).length), [1, 0, 1]);
  const status = p.w.document.getElementById('status-saved');
  const said = 'Unsaved changes to this document could not be kept in a recovery copy (cannot write the copy: no space), so save them to keep them.';
  const errors = () => plain(t.toasts.filter((x) => x[1] === 'error').map((x) => x[0]));
  const invoke = p.w.__ORVEL__.invoke;
  const refusing = () => Promise.reject('cannot write the copy: no space');
  p.w.__ORVEL__.invoke = refusing;
  await t.writeRecoveryNow();
  await t.writeRecoveryNow();
  assert.equal(status.title, 'Recovery copy could not be written: cannot write the copy: no space');
  assert.deepEqual(errors(), [said], 'said once, however often it fails');
  // A copy that succeeds clears it; the next failure is said again.
  p.w.__ORVEL__.invoke = invoke;
  await t.writeRecoveryNow();
  assert.equal(status.hasAttribute('title'), false);
  p.w.__ORVEL__.invoke = refusing;
  await t.writeRecoveryNow();
  assert.deepEqual(errors(), [said, said]);
  // So does a save that writes everything.
  p.w.__ORVEL__.invoke = (cmd, args) => (cmd === 'save_document' ? Promise.resolve('ok') : invoke(cmd, args));
  t.picks.push({ id: 'f9', name: 'kept.orvd' });
  assert.equal(await t.save(true), true);
  assert.equal(status.hasAttribute('title'), false);
});

test('offering a copy: the text, Escape does not dismiss it, Recover loads it changed', async () => {
  const name = 'assets/' + sha('r') + '.png';
  const copy = {
    id: 'f-old', at: '2026-12-17T09:00:00Z', assets: [name, 'assets/' + 'b'.repeat(64) + '.png', 'assets/' + 'c'.repeat(64) + '.png'],
    assetData: { [name]: png('r') },
    manifest: { title: 'Plan', workingFormat: 'nonsense', workingState: { comments: [{ id: 'c' }] } },
    html: NodePageDoc.fromBody('<p>recovered <img src="../' + name + '"></p>', { title: 'Plan' }),
    furniture: {}
  };
  const p = page({ now_iso: NOW, read_recovery: copy, clear_recovery: null, write_recovery: 'x', remember_document: null });
  const { t, w } = p;
  await t.newDocument();
  const offered = t.offerRecovery('');
  await tick(0);
  const box = w.document.getElementById('modal-recover');
  assert.equal(box.classList.contains('hidden'), false);
  assert.match(w.document.getElementById('recover-detail').textContent,
    /^Ruze has a copy of Plan from .+ that was never saved\. 2 pictures in it could not be restored and will show as missing\. Recover it, or discard it and open the file as it is on disk\.$/);
  w.document.dispatchEvent(new w.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  box.classList.add('hidden'); // what the page's general Escape handler does
  await tick(0);
  assert.equal(box.classList.contains('hidden'), false, 'the question stays until a button answers it');
  w.document.getElementById('recover-open').click();
  assert.equal(await offered, true);
  assert.ok(t.state.flow.innerHTML.includes('recovered <img src="' + png('r') + '">'));
  assert.deepEqual([t.state.path, t.state.dirty, t.state.fmt.get(), plain(t.state.comments)], ['', true, 'orvd', [{ id: 'c' }]]);
  assert.deepEqual(plain(t.toasts.pop()), ['Recovered unsaved changes', 'success']);
  assert.equal(t.state.manifest.workingState, undefined);
});

test('Discard in the offer clears the copy; no copy offers nothing', async () => {
  const p = page({ now_iso: NOW, read_recovery: { id: '', at: '2026-12-17T09:00:00Z', manifest: {}, html: '', furniture: {} }, clear_recovery: null, remember_document: null });
  const { t, w } = p;
  await t.newDocument();
  const offered = t.offerRecovery('f3');
  await tick(0);
  assert.match(w.document.getElementById('recover-detail').textContent, /^Ruze has a copy of a document from /);
  w.document.getElementById('recover-discard').click();
  assert.equal(await offered, false);
  assert.deepEqual(p.calls('clear_recovery').map((a) => a.id), ['f3']);
  const q = page({ now_iso: NOW, read_recovery: null, remember_document: null });
  await q.t.newDocument();
  assert.equal(await q.t.offerRecovery(''), false);
  assert.equal(q.w.document.getElementById('modal-recover').classList.contains('hidden'), true);
});

test('Don\'t save before an open: the old copy goes only when the new document is on screen', async () => {
  const p = page({ now_iso: NOW, remember_document: null, clear_recovery: null, write_recovery: 'x', read_recovery: null,
    open_document: (a) => { if (a.id === 'bad') throw 'not a document: bad.orvd'; return { manifest: {}, parts: { 'content/document.html': p.w.PageDoc.blank({ title: 'New' }) }, assets: {}, id: a.id, name: 'n.orvd' }; } });
  const { t, w } = p;
  const { DocIO, PageDoc } = p.w;
  w.OrvelCloseGuard.ask = () => Promise.resolve('discard');
  await t.loadState({ id: 'f-old', name: 'old.orvd', manifest: DocIO.defaultManifest('Old', ''), html: PageDoc.blank({ title: 'Old' }) });
  typeInto(t, '<p>unsaved</p>');
  assert.equal(await t.replaceGuard('opening another document', () => t.openPath('bad')), true);
  assert.deepEqual(p.calls('clear_recovery'), []);
  assert.deepEqual([t.state.path, t.state.dirty], ['f-old', true]);
  assert.ok(t.toasts.some((x) => x[0] === 'not a document: bad.orvd'), 'a native refusal is said as it came');
  // A failure raised in the page names the file, and never as "TypeError: ...".
  const parse = PageDoc.parse;
  PageDoc.parse = () => { throw new w.TypeError('parts is not iterable'); };
  t.fileNames.broken = 'Broken.orvd';
  assert.equal(await t.replaceGuard('opening another document', () => t.openPath('broken')), true);
  PageDoc.parse = parse;
  assert.deepEqual(plain(t.toasts[t.toasts.length - 1]), ['Broken.orvd could not be opened: parts is not iterable', 'error']);
  assert.deepEqual([t.state.path, t.state.dirty], ['f-old', true]);
  await tick(400);
  assert.ok(p.calls('write_recovery').length >= 1, 'a write is scheduled again for the old document');
  await t.replaceGuard('opening another document', () => t.openPath('good'));
  assert.deepEqual(p.calls('clear_recovery').map((a) => a.id), ['f-old']);
  assert.equal(t.state.path, 'good');
  w.OrvelCloseGuard.ask = () => Promise.resolve('cancel');
  typeInto(t, '<p>x</p>');
  let opened = false;
  assert.equal(await t.replaceGuard('starting a new document', () => { opened = true; }), false);
  assert.equal(opened, false);
});

test('a hostile document opens clean and says what was taken out', async () => {
  const p = page({ now_iso: NOW, remember_document: null });
  const { t } = p;
  const { DocIO, PageDoc } = p.w;
  const hostile = PageDoc.fromBody('<p class="s-body" onclick="alert(1)">a</p><script>alert(2)</script><iframe src="https://e.example"></iframe>' +
    '<p style="background:url(https://e.example/t.png)">b</p><svg><use href="#x"></use></svg>', { title: 'H' });
  await t.loadState({ id: 'h', name: 'h.orvd', manifest: DocIO.defaultManifest('H', ''), html: hostile,
    furniture: { footer: '<div class="furniture"><span class="left" onmouseover="x()">f</span></div>' } });
  assert.equal(t.state.openedWithRemovals, 'This file had markup that RuvivUdod does not write, and it was taken out when it was opened: ' +
    '<iframe>, <script>, <use>, attribute onclick, style background, attribute onmouseover. The file on disk is unchanged until you save.');
  assert.equal(t.toasts.pop()[0], t.state.openedWithRemovals);
  const flow = t.state.flow.innerHTML;
  assert.ok(!/onclick|<script|<iframe|e\.example|<use/.test(flow));
  assert.ok(!t.state.furniture.footer.includes('onmouseover'));
});

test('a document whose block ids were repaired on open stays modified', async () => {
  const p = page({ now_iso: NOW, remember_document: null, write_recovery: 'x' });
  const { t } = p;
  const { DocIO, PageDoc } = p.w;
  await t.loadState({ id: 'f', manifest: DocIO.defaultManifest('T', ''), html: PageDoc.blank({ title: 'T' }) });
  assert.equal(t.state.dirty, false);
  // Two blocks that share an identifier: the second is given its own.
  const shared = PageDoc.blank({ title: 'T' }).replace(/(<article[^>]*id="flow"[^>]*>)[\s\S]*?(<\/article>)/,
    '$1<p class="s-body" data-block-id="B1">one</p><p class="s-body" data-block-id="B1">two</p>$2');
  assert.match(shared, /data-block-id="B1">two/);
  await t.loadState({ id: 'g', manifest: DocIO.defaultManifest('T', ''), html: shared });
  assert.equal(t.state.dirty, true);
  assert.deepEqual(plain(t.toasts.filter((x) => /^Repaired/.test(x[0])).map((x) => x[1])), ['info']);
});

test('a document part without the editor\'s flow is saved with one holding its text', async () => {
  const p = page({ now_iso: NOW, remember_document: null, read_recovery: null });
  const { t } = p;
  const { DocIO, PageDoc } = p.w;
  await t.loadState({ format: 'orvd', manifest: DocIO.defaultManifest('Foreign', ''),
    html: '<!DOCTYPE html><html><head><title>Foreign</title></head><body><p>Foreign words.</p></body></html>' });
  assert.ok(t.state.flow.textContent.includes('Foreign words.'));
  const part = PageDoc.parse(t.documentHtml());
  assert.ok(part.regions.flow && part.flow.includes('Foreign words.'), part.html);
});

test('what a save writes: cuts merged, generated markup out, hidden text out of exports', async () => {
  const p = page({ now_iso: NOW, remember_document: null });
  const { t } = p;
  const { DocIO, PageDoc } = p.w;
  await t.loadState({ id: 'f', manifest: DocIO.defaultManifest('T', ''), html: PageDoc.fromBody('<p>a</p><p data-orvelpage-hidden="1">h</p>', { title: 'T' }) });
  t.state.flow.insertAdjacentHTML('afterbegin', '<div data-orvelpage-generated="gap">g</div>');
  const saved = PageDoc.parse(t.documentHtml()).flow;
  assert.ok(!saved.includes('data-orvelpage-generated') && saved.includes('h</p>'));
  assert.ok(!PageDoc.parse(t.documentHtml(true)).flow.includes('>h<'));
  // Pictures are written as the flow holds them, a source changed just before
  // included, though the copy written never carries their data.
  t.state.flow.innerHTML = '<p>x<img alt="a" src="' + png('one') + '" style="width: 2cm;"></p>' +
    '<p><img src="' + png('two') + '"><svg><image href="' + png('svg') + '"></image></svg><img src="' + png('one') + '"></p>' +
    '<p><img src="data:image/svg+xml;utf8,&lt;svg xmlns=&quot;http://www.w3.org/2000/svg&quot;&gt;&lt;text&gt;A &amp;amp; B&lt;/text&gt;&lt;/svg&gt;"></p>';
  assert.equal(PageDoc.parse(t.documentHtml()).flow, t.state.flow.innerHTML);
  t.state.flow.querySelectorAll('img')[1].setAttribute('src', png('three'));
  assert.equal(PageDoc.parse(t.documentHtml()).flow, t.state.flow.innerHTML);
  assert.ok(t.documentHtml().includes(png('three')) && !t.documentHtml().includes(png('two')));
  // A flow that layout could not join back into one is written nowhere.
  const realPaginate = p.w.Paginate;
  p.w.Paginate = { normalise: () => false, NOT_WHOLE: realPaginate.NOT_WHOLE };
  assert.throws(() => t.documentHtml(),
    (e) => e === 'The pages could not be joined back into one flow, so nothing was written. Try again after the next layout.');
  p.w.Paginate = realPaginate;
  t.state.parsed = PageDoc.parse('<p>no flow</p>');
  assert.throws(() => t.documentHtml(), { message: 'the text of this document could not be placed in its file, so nothing was written' });
  assert.equal(t.withoutHiddenHtml('<!DOCTYPE html><html><head></head><body><p data-orvelpage-hidden="">x</p>y</body></html>'), '<!DOCTYPE html><html><head></head><body>y</body></html>');
});

test('the close guard', async (t) => {
  function shellWith() {
    const events = [];
    const win = {
      handler: null,
      onCloseRequested(h) { this.handler = h; return Promise.resolve(() => {}); },
      destroy() { events.push('destroy'); }
    };
    return { events, win, shell: { window: { getCurrent: () => win } } };
  }
  const close = async (win) => {
    let stopped = false;
    await win.handler({ preventDefault() { stopped = true; } });
    return stopped;
  };
  const OrvelCloseGuard = require('../../page/shell/close-guard.js');
  const cases = [
    ['a clean window closes without a question', { dirty: () => false, answer: 'save' }, { stopped: false, events: [] }],
    ['Don\'t save: discard then destroy, even when discard throws', { dirty: () => true, answer: 'discard', discard: () => { throw new Error('x'); } }, { stopped: true, events: ['ask', 'destroy'] }],
    ['Save that fails keeps the window and discards nothing', { dirty: () => true, answer: 'save', save: () => Promise.resolve(false) }, { stopped: true, events: ['ask', 'save'] }],
    ['Save that works closes', { dirty: () => true, answer: 'save', save: () => Promise.resolve(true) }, { stopped: true, events: ['ask', 'save', 'destroy'] }],
    ['Cancel keeps the window', { dirty: () => true, answer: 'cancel' }, { stopped: true, events: ['ask'] }],
    ['unsure whether changed: asks as if it were', { dirty: () => { throw new Error('?'); }, answer: 'cancel' }, { stopped: true, events: ['ask'] }]
  ];
  for (const [name, o, want] of cases) {
    await t.test(name, async () => {
      const s = shellWith();
      OrvelCloseGuard.install({
        isDirty: o.dirty,
        ask: () => { s.events.push('ask'); return Promise.resolve(o.answer); },
        save: () => { s.events.push('save'); return o.save ? o.save() : Promise.resolve(true); },
        discard: o.discard || (() => { s.events.push('discard'); })
      }, s.shell);
      const stopped = await close(s.win);
      assert.deepEqual({ stopped, events: s.events }, want);
      if (s.events.includes('destroy')) {
        assert.equal(await close(s.win), false, 'a second close request is not asked again');
      }
    });
  }
  assert.equal(OrvelCloseGuard.install({ isDirty: () => true }, {}), null, 'no window interface, no guard');
  const { window } = new JSDOM('<!doctype html><body></body>');
  const asked = OrvelCloseGuard.ask('document', 'opening another document', window.document);
  const dlg = window.document.querySelector('.ov-close-guard');
  assert.equal(dlg.querySelector('p').textContent, 'This document has changes that are not saved. Save them before opening another document?');
  assert.deepEqual([...dlg.querySelectorAll('button')].map((b) => [b.textContent, b.className]),
    [['Save', 'ov-close-guard-save'], ["Don't save", 'ov-close-guard-discard'], ['Cancel', 'ov-close-guard-cancel']]);
  dlg.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape' }));
  assert.equal(await asked, 'cancel');
  assert.equal(window.document.querySelector('.ov-close-guard'), null);
  const plain = OrvelCloseGuard.ask('document', undefined, window.document);
  assert.match(window.document.querySelector('.ov-close-guard p').textContent, /Save them before closing\?$/);
  window.document.querySelector('.ov-close-guard-discard').click();
  assert.equal(await plain, 'discard');
});

test('the File page lists recent.json\'s documents and opens one by its key', async () => {
  let rows = [{ key: 'r00000000000000aa', title: 'Plan <b>', name: 'plan.orvd' }, { key: 'r00000000000000bb', title: '', name: 'x.orvd' }];
  const p = page({
    now_iso: NOW, remember_document: null, read_recovery: null,
    recent_documents: () => rows,
    open_recent: (a) => {
      if (a.key !== 'r00000000000000aa') throw a.key + ' is not in the recent list';
      return { id: 'f-plan', name: 'plan.orvd' };
    },
    open_document: (a) => ({ manifest: { title: 'Plan' }, parts: { 'content/document.html': p.w.PageDoc.blank({ title: 'Plan' }) }, assets: {}, id: a.id }),
  });
  const { t, w } = p;
  w.document.body.insertAdjacentHTML('beforeend', '<div id="backstage" class="hidden"><nav class="backstage-nav"></nav><div id="recent-list"></div></div>');
  const list = w.document.getElementById('recent-list');
  const shown = () => Array.from(list.children).map((n) => [n.className, n.firstChild.textContent, n.querySelector('span') ? n.querySelector('span').textContent : '']);
  t.showBackstage(true);
  await tick(0);
  assert.deepEqual(shown(), [['recent-item', 'Plan <b>', 'plan.orvd'], ['recent-item', 'Untitled', 'x.orvd']]);
  // A stale row says why in one sentence; a listed one opens, named by the reply.
  list.children[1].click();
  await tick(0);
  assert.deepEqual(plain(t.toasts.pop()), ['r00000000000000bb is not in the recent list', 'error']);
  list.children[0].click();
  for (let i = 0; i < 100 && t.state.path !== 'f-plan'; i++) await tick(10);
  assert.equal(t.state.path, 'f-plan');
  assert.equal(t.fileNames['f-plan'], 'plan.orvd');
  assert.deepEqual(p.calls('remember_document').slice(-1), [{ id: 'f-plan', title: 'Plan' }]);
  // Drawn again while the page is up: an empty list says so.
  rows = [];
  t.showBackstage(true);
  await tick(0);
  assert.deepEqual(shown(), [['outline-empty', 'Nothing yet.', '']]);
});
