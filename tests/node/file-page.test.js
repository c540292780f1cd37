'use strict';
// The File page and the loss notice in the whole page under jsdom, against a
// fake native side: the export note, the side bar and the tabs, the Login
// section, the Markdown roads, and what a Word save says it will leave out.
const test = require('node:test');
const assert = require('node:assert/strict');
const { webcrypto, createHash } = require('node:crypto');
const { loadPage, fakeShell, until, started, toasts } = require('../lib/page-env.js');

const NOW = '2026-12-17T10:00:00+00:00';
const EXPOSE = ['state', 'savingLosses', 'loadState', 'showBackstage', 'describeExport', 'selectTab'];
const plain = (v) => JSON.parse(JSON.stringify(v));

function answers(extra) {
  return Object.assign({
    now_iso: NOW, remember_document: null, convert_job: null, launch_document: null, launch_refusal: null,
    read_recovery: null, clear_recovery: '', recent_documents: [], pdf_available: false,
  }, extra || {});
}

async function boot(extra) {
  const shell = fakeShell(answers(extra));
  const page = loadPage({ shell, expose: EXPOSE });
  await started(page);
  await until(() => page.document.getElementById('zoom-label').textContent === '100%', 15000, 'the zoom set');
  await new Promise((r) => setTimeout(r, 20));
  return { page, shell, core: page.window.__core, $: (id) => page.document.getElementById(id), w: page.window };
}

// Closes the page once what it started has finished (the export note and the
// recent list ask the native side and draw when answered).
async function close(p) {
  await new Promise((r) => setTimeout(r, 50));
  p.page.window.close();
}

// Loads a document of this flow markup, saved at `id` when one is given.
async function load(p, body, extra) {
  const { PageDoc, DocIO } = p.w;
  await p.core.loadState(Object.assign({ manifest: DocIO.defaultManifest('Doc', NOW), html: PageDoc.fromBody(body, { title: 'Doc' }) }, extra || {}));
}

async function exportNote(p) {
  await p.core.describeExport();
  return Array.from(p.$('export-note').children, (line) => [line.querySelector('b').textContent, line.textContent]);
}

test('the export note: PDF ready or not, what Word does not write yet, what this document would lose as Markdown', async (t) => {
  for (const [answer, ending] of [[true, 'Ready.'], [false, 'Needs Chromium, Chrome or Edge installed; without one, use Print.'],
    [new Error('no'), 'Needs Chromium, Chrome or Edge installed; without one, use Print.']]) {
    await t.test('pdf_available ' + String(answer), async () => {
      const p = await boot({ pdf_available: answer });
      const lines = await exportNote(p);
      assert.deepEqual(lines.map((l) => l[0]), ['PDF', 'Word', 'Standalone HTML', 'Markdown']);
      assert.equal(lines[0][1], 'PDF keeps everything you can see, and the page breaks are the ones on screen. ' + ending);
      assert.match(lines[1][1], /and the running header and footer\. It does not yet write: cross-references to heading numbers; embedded fonts\.$/);
      assert.equal(lines[2][1], 'Standalone HTML keeps everything, and opens in any browser with nothing installed.');
      await close(p);
    });
  }
  await t.test('the Markdown losses are this document\'s, and none without a document', async () => {
    const p = await boot();
    await load(p, '<p class="s-body"><span style="color: #ff0000">red</span> and <u>under</u></p>');
    const markdown = (await exportNote(p))[3][1];
    assert.equal(markdown, 'Markdown keeps the structure and the text: headings, lists, tables, links, code, bold, italic and strikethrough. ' +
      'It would drop: Text and highlight colours; Underline, which markdown cannot express; ' +
      'Page numbering, since markdown has no pages to number; Page size, margins and orientation.');
    p.core.state.ready = false;
    assert.equal((await exportNote(p))[3][1],
      'Markdown keeps the structure and the text: headings, lists, tables, links, code, bold, italic and strikethrough.');
    await close(p);
  });
});

test('the side bar and the tabs: Info first, the tab given back, Open containing folder only for a saved document', async () => {
  const p = await boot({ reveal_in_folder: new Error('The file is no longer there.') });
  const active = () => Array.from(p.page.document.querySelectorAll('.ribbon-tab.active'), (n) => n.getAttribute('data-tab'));
  const section = () => p.page.document.querySelector('.backstage-page.active').getAttribute('data-page');
  const hidden = () => p.$('backstage').classList.contains('hidden');
  p.core.selectTab('insert');
  p.core.showBackstage(true, 'export');
  assert.deepEqual([section(), active(), hidden()], ['export', [], false]);
  p.$('backstage-back').click();
  assert.deepEqual([active(), hidden()], [['insert'], true]);
  p.core.showBackstage(true);
  assert.equal(section(), 'info', 'the page opens on Info again');
  p.core.selectTab('layout');
  assert.deepEqual([active(), hidden()], [['layout'], true]);
  // Never saved: no folder to open. Once the document has a file it can be asked for.
  const reveal = p.page.document.querySelector('.ov-reveal-item');
  p.core.showBackstage(true);
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(reveal.textContent, 'Open containing folder');
  assert.equal(reveal.disabled, true);
  await load(p, '<p>x</p>', { id: 'f1', name: 'x.orvd' });
  p.core.showBackstage(true);
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(reveal.disabled, false);
  reveal.click();
  await until(() => toasts(p.page.document).some((x) => x.text === 'The file is no longer there.'), 2000, 'the failure said');
  assert.deepEqual(p.shell.calls.filter((c) => c.cmd === 'reveal_in_folder').map((c) => c.args), [{ id: 'f1' }]);
  await close(p);
});

// The page's crypto for the sign-in (jsdom has no digest).
function withWebCrypto(window) {
  Object.defineProperty(window, 'crypto', { value: webcrypto, configurable: true });
  Object.defineProperty(window, 'TextEncoder', { value: TextEncoder, configurable: true });
}

async function bootWith(extra) {
  const shell = fakeShell(answers(extra));
  const page = loadPage({ shell, expose: EXPOSE, beforeMain: withWebCrypto });
  await started(page);
  await until(() => page.document.getElementById('zoom-label').textContent === '100%', 15000, 'the zoom set');
  await new Promise((r) => setTimeout(r, 20));
  return { page, shell, core: page.window.__core, $: (id) => page.document.getElementById(id), w: page.window };
}

const NOT_SIGNED_IN = 'Not signed in. Everything here works anyway; an account is for what runs on our side.';

test('the Login section signs in through the browser with a PKCE challenge, names the person and signs out', async () => {
  let begun = null;
  let signedIn = false;
  let named = true;
  const p = await bootWith({
    begin_sign_in: (args) => { begun = args; return 40123; },
    await_sign_in: () => ({ code: 'code-42', error: '', state: begun.state }),
    account_exchange: () => { signedIn = true; return null; },
    account_whoami: () => (signedIn ? { status: 200, body: '{"name":"Ada Lovelace","username":"ada"}' } : Promise.reject('Nobody is signed in on this machine.')),
    account_sign_out: () => { signedIn = false; return null; },
    name_in_documents_get: () => named,
    name_in_documents_set: (args) => { named = args.on; return null; },
    name_in_documents_preview: () => (!named ? null : signedIn ? 'Ada Lovelace' : 'login-person'),
  });
  p.core.showBackstage(true, 'account');
  await until(() => p.$('account-summary').textContent === NOT_SIGNED_IN, 2000, 'the signed-out summary');
  const note = () => p.page.document.querySelector('.name-in-documents-note').textContent;
  await until(() => note() === 'Documents you save record the name login-person.', 2000, 'the switch drawn');

  p.$('btn-sign-in').click();
  await until(() => toasts(p.page.document).some((x) => x.text === 'Signed in'), 5000, 'the sign-in');
  await until(() => p.$('account-summary').textContent === 'Signed in as Ada Lovelace.', 2000, 'the name shown');
  assert.deepEqual([p.$('btn-sign-in').hidden, p.$('btn-sign-out').hidden, p.$('btn-account-refresh').hidden], [true, false, false]);
  await until(() => note() === 'Documents you save record the name Ada Lovelace.', 2000, 'the switch refreshed');
  // The state and verifier come from the random source, and the service gets
  // the verifier's SHA-256 as the challenge.
  const exchange = p.shell.calls.find((c) => c.cmd === 'account_exchange').args;
  assert.match(begun.state, /^[A-Za-z0-9_-]{43}$/);
  assert.match(exchange.verifier, /^[A-Za-z0-9_-]{43}$/);
  assert.notEqual(begun.state, exchange.verifier);
  assert.equal(begun.challenge, createHash('sha256').update(exchange.verifier).digest('base64url'));
  assert.equal(begun.app, 'page');
  assert.equal(exchange.code, 'code-42');
  assert.deepEqual(plain(await p.w.Account.entitlements()), { signedIn: true, name: 'Ada Lovelace', username: 'ada' });

  // The switch is the suite's: turning it off is stored and said.
  const box = p.page.document.getElementById('name-in-documents');
  box.checked = false;
  box.dispatchEvent(new p.w.Event('change'));
  await until(() => note() === 'Documents you save record no name.', 2000, 'the switch off');
  assert.deepEqual(p.shell.calls.filter((c) => c.cmd === 'name_in_documents_set').map((c) => c.args), [{ on: false }]);

  p.$('btn-sign-out').click();
  await until(() => toasts(p.page.document).some((x) => x.text === 'Signed out on this machine'), 2000, 'the sign-out');
  await until(() => p.$('account-summary').textContent === NOT_SIGNED_IN, 2000, 'signed out');
  assert.deepEqual(plain(await p.w.Account.entitlements()), { signedIn: false });
  await close(p);
});

test('the Login section says why signing in failed, and when the service ended the sign-in', async () => {
  const refusal = 'Signing in is not set up in this build.';
  let whoami = { status: 200, body: '{"name":"","username":"ada"}' };
  const p = await bootWith({
    begin_sign_in: new Error(refusal),
    account_whoami: () => whoami,
    name_in_documents_get: true,
    name_in_documents_preview: null,
  });
  p.core.showBackstage(true, 'account');
  p.$('btn-sign-in').click();
  await until(() => toasts(p.page.document).some((x) => x.text === refusal && x.kind === 'error'), 2000, 'the refusal said');
  await until(() => p.$('account-summary').textContent === NOT_SIGNED_IN, 2000, 'still signed out');

  // Signed in as far as the page knows; the service then stops knowing the device.
  p.w.localStorage.setItem('ruvivudod.account', JSON.stringify({ signedIn: true, name: '', username: 'ada' }));
  p.core.showBackstage(true, 'account');
  await until(() => p.$('account-summary').textContent === 'Signed in as ada.', 2000, 'the user name when there is no name');
  whoami = { status: 401, body: '' };
  p.$('btn-account-refresh').click();
  await until(() => p.$('account-summary').textContent.startsWith('The account service no longer recognises this device, so the sign-in has ended. You have been signed out on this machine.'), 2000, 'the ended sign-in said');
  assert.equal(p.$('btn-sign-in').hidden, false);
  await close(p);
});

test('both import buttons read a Markdown file into the same document, titled by its heading past a byte order mark', async () => {
  const files = { m1: { id: 'm1', name: 'Notes.md' }, m2: { id: 'm2', name: 'Notes.md' } };
  const queue = ['m1', 'm2'];
  const p = await boot({
    pick_file: () => files[queue.shift()],
    read_text_file: () => '\uFEFF# Plan\r\n\r\n- **one**\r\n- two\r\n\r\n| a | b |\r\n|---|--:|\r\n| 1 | 2 |\r\n',
  });
  const flowNow = () => p.core.state.flow.innerHTML.replace(/ data-block-id="[^"]*"/g, '');
  p.$('btn-import-md').click();
  await until(() => toasts(p.page.document).some((x) => x.text === 'Imported Notes.md, 3 blocks'), 5000, 'the Markdown import');
  const first = flowNow();
  assert.equal(p.core.state.manifest.title, 'Plan');
  assert.equal(p.core.state.path, '', 'a new, unsaved document');
  assert.match(first, /<strong>one<\/strong>/);
  assert.match(first, /<table/);
  p.$('btn-import').click();
  await until(() => toasts(p.page.document).some((x) => x.text === 'Imported Notes.md.'), 5000, 'the HTML or text import');
  assert.equal(flowNow(), first);
  assert.equal(p.core.state.manifest.title, 'Plan');
  const asked = p.shell.calls.filter((c) => c.cmd === 'pick_file').map((c) => c.args.extensions);
  assert.deepEqual(asked, [['md', 'markdown', 'mdown', 'txt'], ['html', 'htm', 'txt', 'md']]);
  await close(p);
});

test('a nested list read flat is said after the import', async () => {
  const p = await boot({
    pick_file: () => ({ id: 'n1', name: 'Nested.md' }),
    read_text_file: () => '- a\n  - b\n- c\n',
  });
  p.$('btn-import-md').click();
  await until(() => toasts(p.page.document).some((x) => x.text === 'Imported Nested.md, 1 blocks. ' +
    'Nested list items were read as items of one level, since the markdown import reads lists flat.'), 5000, 'the note');
  await close(p);
});

test('the Markdown export writes the document and says so; a failure is said as it came', async () => {
  let refuse = false;
  const p = await boot({
    pick_save: (a) => ({ id: 'o1', name: a.defaultName }),
    write_text_file: () => { if (refuse) throw new Error('cannot write /o.md: disk full'); return 'ok'; },
  });
  await load(p, '<h1 class="s-title">Doc</h1><p class="s-body">A <a href="https://e.org/x_(y)">link</a> and <code>a`b</code>.</p>');
  p.$('btn-export-md').click();
  await until(() => toasts(p.page.document).some((x) => x.text === 'Saved Doc.md'), 5000, 'the export');
  const written = p.shell.calls.filter((c) => c.cmd === 'write_text_file').map((c) => c.args);
  assert.deepEqual(written, [{ id: 'o1', text: '# Doc\n\nA [link](https://e.org/x_%28y%29) and ``a`b``.\n' }]);
  refuse = true;
  p.$('btn-export-md').click();
  await until(() => toasts(p.page.document).some((x) => x.text === 'cannot write /o.md: disk full' && x.kind === 'error'), 5000, 'the failure');
  await close(p);
});

// ---- what a save in another format leaves out -------------------------------------

const BAR = JSON.stringify({ type: 'bar', title: 'Sales', columns: ['Month', 'Sales'], rows: [['a', '1'], ['b', '2']] });
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// The registry's scans answer what the test says; its sentences are its own.
function stubRegistry(w, lost) {
  w.OrvelFormats.findInDocument = (scopes, app, target) => (target === 'docx' ? lost() : []);
  w.OrvelFormats.notChecked = () => [];
  w.OrvelFormats.otherContent = () => [];
}

test('savingLosses: nothing for a native save; import notes once and only over the opened Word file; keys that change with the document', async () => {
  const p = await boot();
  let lost = [];
  stubRegistry(p.w, () => lost);
  await load(p, '<p class="s-body">Text</p><div class="s-chart" data-chart=\'' + BAR + '\' data-png="' + PNG +
    '" data-orvelpage-chart="chart1" data-orvelpage-chart-changed="1"></div>', { id: 'f1', name: 'a.docx', format: 'docx',
    importNotes: ['comments in the margin were not kept', 'A text box became text.'] });
  const s = p.core.state;
  assert.deepEqual(plain(p.core.savingLosses('orvd', false)), { sentences: [], keys: [], losses: [] }, 'a native save says nothing');
  const first = plain(p.core.savingLosses('docx', true));
  assert.deepEqual(first.sentences.slice(0, 2), ['Comments in the margin were not kept.', 'A text box became text.']);
  assert.deepEqual(first.keys, ['import-notes', 'charts:1:0:1::1m']);
  assert.equal(first.sentences[2], 'The chart \u201cSales\u201d came from Word and was changed here, so the Word file gets a new chart made from its table where Word\'s chart was, without Word\'s formatting and workbook.');
  assert.equal(first.sentences[3], '1 chart goes to Word as a chart made from its table, without a workbook: Word shows it and can change its look, but cannot edit the numbers.');
  assert.deepEqual(first.losses.map((l) => l.label), first.sentences);
  // An export is not a save over the opened file: no import notes.
  assert.ok(!p.core.savingLosses('docx', false).keys.includes('import-notes'));
  // Accepted, the same notice says nothing more; a chart changed again is said again.
  first.keys.forEach((k) => s.lossAcknowledged.add(k));
  assert.deepEqual(plain(p.core.savingLosses('docx', true).sentences), []);
  s.flow.querySelector('.s-chart').setAttribute('data-orvelpage-chart-changed', '2');
  assert.deepEqual(plain(p.core.savingLosses('docx', true).keys), ['charts:1:0:1::2m']);
  // A writer gap is said with its count; another count is another key.
  lost = [{ id: 'list-restart', label: 'Restarting a list', state: 'writer-gap', reason: 'Word files lose it.', count: 2 }];
  const gap = plain(p.core.savingLosses('docx', true));
  assert.deepEqual(gap.keys, ['list-restart:2', 'charts:1:0:1::2m']);
  assert.equal(gap.sentences[0], 'Restarting a list (2): Word files lose it, so it would be left out.');
  gap.keys.forEach((k) => s.lossAcknowledged.add(k));
  lost = [Object.assign({}, lost[0], { count: 3 })];
  assert.deepEqual(plain(p.core.savingLosses('docx', true).keys), ['list-restart:3']);
  // Every load empties what was acknowledged.
  await load(p, '<p>x</p>', { id: 'f2', name: 'b.docx', format: 'docx', importNotes: ['one'] });
  assert.deepEqual(plain(p.core.savingLosses('docx', true).sentences), ['One.', 'Restarting a list (3): Word files lose it, so it would be left out.']);
  await close(p);
});

test('savingLosses: charts pictured or without a picture, a cut title, pictures left out', async () => {
  const p = await boot();
  stubRegistry(p.w, () => []);
  const long = 'T'.repeat(300);
  const chart = (spec, png) => '<div class="s-chart" data-chart=\'' + JSON.stringify(spec) + '\'' + (png ? ' data-png="' + PNG + '"' : '') + '></div>';
  await load(p, [
    chart({ type: 'bar', title: long, columns: ['c', 's'], rows: [['a', '1']] }, true),
    chart({ type: 'bar', columns: ['c', 's'], rows: [] }, true),
    chart({ type: 'pie', columns: ['c', 's'], rows: [['a', '0']] }, true),
    chart({ type: 'bar', columns: ['c', 's'], rows: [['a', '1']] }, false),
    '<p class="s-body"><img src="https://example.org/x.png" alt="remote"></p>',
  ].join(''));
  const notice = plain(p.core.savingLosses('docx', false));
  assert.deepEqual(notice.sentences, [
    'The chart \u201c' + 'T'.repeat(60) + '\u2026\u201d has a title, series name or category longer than 255 characters, which the Word file gets cut to 255.',
    '1 chart goes to Word as a chart made from its table, without a workbook: Word shows it and can change its look, but cannot edit the numbers.',
    '2 charts will be pictures in the Word file: the table and the chart type stay in RuvivUdod, and Word cannot edit them.',
    '1 chart has no picture to give Word and will be a line with its name.',
    'Picture 1 (remote) will not be in the Word file: its source is a web address, which is not read into the file (https://example.org/x.png). It is before the first heading.',
  ]);
  assert.deepEqual(notice.keys, ['charts:1:2:4:0:', 'pictures:1:its source is a web address, which is not read into the file:https://example.org/x.png']);
  await close(p);
});
