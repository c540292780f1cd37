'use strict';
// The page's start: one road to the first document, the stored preferences,
// and what happens when the start fails.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, fakeShell, until, started, toasts } = require('../lib/page-env.js');

const FILE_ID = 'f' + '0123456789abcdef'.repeat(2);
const PART = '<!DOCTYPE html><html><head><title>Report</title></head><body><article class="flow" id="flow"><h1 class="s-h1">Report</h1><p>Body</p></article></body></html>';

const baseAnswers = () => ({
  now_iso: '2026-12-17T10:00:00+00:00',
  remember_document: null,
  convert_job: null,
  launch_document: null,
  launch_refusal: null,
  read_recovery: null,
  clear_recovery: '',
  convert_done: new Error('this is not a conversion'),
  open_document: { name: 'Report.orvd', manifest: { title: 'Report' }, parts: { 'content/document.html': PART } },
});

// Every start asks for the installed font families first (not waited for). The Cite
// pane asks for the style list as it is made, the account panel's switch for
// the name in documents as it is drawn, and the title bar whether and how it
// draws the caption; those run beside the start and are left out of the order
// here.
// A model as import_docx hands it over, with nothing left out to fill.
const handover = (model) => ({ records: { Document: { keys: Object.keys(model), defaults: {}, kids: {} } }, root: 'Document', model });
const BESIDE = new Set(['cite_styles', 'name_in_documents_get', 'name_in_documents_preview']);
const ownCalls = (shell) => shell.calls.filter((c) => !BESIDE.has(c.cmd) && !c.cmd.startsWith('titlebar_'));
const commands = (shell) => ownCalls(shell).map((c) => c.cmd);

async function settled(page) {
  await started(page);
  await until(() => page.document.getElementById('zoom-label').textContent === '100%', 15000, 'the zoom set');
  await new Promise((r) => setTimeout(r, 20));
}

test('without the native side the page starts with a new document and offers no recovery', async () => {
  const page = loadPage({ expose: ['state'] });
  await settled(page);
  const flow = page.window.__core.state.flow;
  assert.equal(flow.querySelector('h1.s-title').textContent, 'Untitled document');
  assert.equal(flow.querySelector('p.s-body').textContent, 'Start writing.');
  assert.equal(flow.getAttribute('contenteditable'), 'true');
  assert.deepEqual(toasts(page.document), [{ text: 'New document', kind: '' }]);
  assert.equal(page.document.title, 'Untitled document — Ruze');
  assert.equal(page.document.getElementById('modal-recover').classList.contains('hidden'), true);
  assert.deepEqual(page.errors, []);
  page.window.close();
});

test('a launch document is opened by its id, watched for outside changes, and nothing else is asked for', async () => {
  const shell = fakeShell(Object.assign(baseAnswers(), { launch_document: { id: FILE_ID, name: 'Report.orvd' }, file_watch: null }));
  const page = loadPage({ shell, expose: ['state'] });
  await settled(page);
  await until(() => commands(shell).includes('set_spell_checking'), 15000, 'the spelling set up after the document takes typing');
  assert.deepEqual(commands(shell), ['convert_job', 'launch_document', 'list_system_fonts', 'open_document', 'file_watch',
    'remember_document', 'claim_document', 'read_recovery', 'recent_documents', 'set_spell_checking']);
  assert.deepEqual(ownCalls(shell)[3].args, { id: FILE_ID, large: false });
  assert.deepEqual(ownCalls(shell)[4].args, { id: FILE_ID });
  assert.deepEqual(ownCalls(shell)[6].args, { id: FILE_ID });
  const core = page.window.__core;
  assert.equal(core.fileNames[FILE_ID], 'Report.orvd');
  assert.equal(core.state.docName, 'Report.orvd');
  assert.equal(core.state.flow.querySelector('h1').textContent, 'Report');
  page.window.close();
});

test('a #doc= address of the page\'s own origin wins over the launch document', async () => {
  const shell = fakeShell(Object.assign(baseAnswers(), { launch_document: { id: FILE_ID, name: 'Report.orvd' } }));
  const page = loadPage({
    shell,
    url: 'http://127.0.0.1:8123/index.html#doc=' + encodeURIComponent('/docs/notes.html'),
    fetch: (url) => (url === 'http://127.0.0.1:8123/docs/notes.html' ? { status: 200, body: PART.replace('Report', 'Notes') } : null),
    expose: ['state'],
  });
  await settled(page);
  assert.deepEqual(page.fetched.filter((u) => !u.includes('/fonts/')), ['http://127.0.0.1:8123/docs/notes.html']);
  assert.ok(!commands(shell).includes('open_document'));
  assert.equal(page.window.__core.state.manifest.title, 'Notes');
  page.window.close();
});

test('a #doc= address elsewhere is never fetched: its error is said and a new document made', async () => {
  for (const address of ['https://example.net/a.html', '//example.net/a.html', 'file:///etc/passwd']) {
    const page = loadPage({ url: 'http://127.0.0.1:8123/index.html#doc=' + encodeURIComponent(address), expose: ['state'] });
    await settled(page);
    assert.deepEqual(page.fetched.filter((u) => !u.includes('/fonts/')), [], address);
    const notes = toasts(page.document);
    assert.equal(notes[0].kind, 'error', address);
    assert.match(notes[0].text, /not on this page's own site/);
    assert.equal(notes[1].text, 'New document');
    page.window.close();
  }
});

test('a refused command-line file: a new document, then the refusal as an error, then the recovery offer', async () => {
  const refusal = 'notes.txt was not opened: Ruze opens .orvd documents and Word .docx files';
  const shell = fakeShell(Object.assign(baseAnswers(), { launch_refusal: refusal }));
  const page = loadPage({ shell, expose: ['state'] });
  await settled(page);
  await until(() => commands(shell).includes('read_recovery'), 15000, 'the recovery offer');
  // The new document takes typing before the controls are wired and the
  // spelling is set up; the recovery copy is asked for once they are.
  assert.deepEqual(commands(shell), ['convert_job', 'launch_document', 'launch_refusal', 'now_iso', 'claim_document',
    'set_spell_checking', 'list_system_fonts', 'read_recovery']);
  assert.deepEqual(ownCalls(shell)[7].args, { id: '' }, 'the recovery copy asked for is the new document\'s');
  assert.deepEqual(toasts(page.document), [{ text: 'New document', kind: '' }, { text: refusal, kind: 'error' }]);
  page.window.close();
});

test('a recovery copy of an unsaved document is offered and answered before the start ends', async () => {
  const shell = fakeShell(Object.assign(baseAnswers(), { read_recovery: { html: PART } }));
  const page = loadPage({ shell, expose: ['state'] });
  const dialog = page.document.getElementById('modal-recover');
  await until(() => !dialog.classList.contains('hidden'), 15000, 'the recovery offer');
  assert.deepEqual(commands(shell), ['convert_job', 'launch_document', 'launch_refusal', 'now_iso', 'claim_document',
    'set_spell_checking', 'list_system_fonts', 'read_recovery']);
  page.document.getElementById('recover-discard').click();
  await settled(page);
  assert.ok(dialog.classList.contains('hidden'));
  assert.ok(commands(shell).includes('clear_recovery'));
  page.window.close();
});

test('a conversion job goes to the conversion driver and nothing of the page\'s own is opened', async () => {
  const ran = [];
  const shell = fakeShell(Object.assign(baseAnswers(), { convert_job: { input: { id: FILE_ID, name: 'in.orvd' } } }));
  const page = loadPage({
    shell,
    expose: ['state'],
    beforeMain: (w) => {
      w.PageConvert = { run: (job, api) => { ran.push([job, Object.keys(api).sort()]); return Promise.resolve(); } };
    },
  });
  await until(() => ran.length === 1, 15000, 'the conversion driver');
  await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(ran[0][1], ['fileNames', 'invoke', 'openPath', 'redrawCharts', 'savingLosses', 'state', 'writeDocx', 'writeOrvd', 'writePdf']);
  assert.deepEqual(commands(shell), ['convert_job', 'list_system_fonts']);
  assert.equal(page.window.__core.state.ready, false);
  assert.equal(page.document.getElementById('doc-frame').style.transform, '');
  page.window.close();
});

test('a start that fails in a conversion reports the failure to the conversion', async () => {
  const shell = fakeShell(Object.assign(baseAnswers(), { convert_job: { input: {} }, convert_done: null }));
  const page = loadPage({
    shell,
    expose: ['state'],
    beforeMain: (w) => {
      w.PageConvert = { run: () => Promise.reject(new Error('the input is damaged')) };
    },
  });
  await until(() => commands(shell).includes('convert_done'), 15000, 'convert_done');
  await new Promise((r) => setTimeout(r, 50));
  const outcome = shell.calls.find((c) => c.cmd === 'convert_done').args.outcome;
  assert.deepEqual(outcome, { ok: false, code: 'failed', error: 'Ruze could not start: the input is damaged', notes: [] });
  assert.equal(page.window.__core.state.ready, false);
  assert.deepEqual(toasts(page.document), []);
  page.window.close();
});

test('a start that fails outside a conversion says what failed and leaves a new blank document', async () => {
  // A step before the new document is made falls back to one; a control wired
  // after it takes typing leaves it as it is.
  const cases = [
    ['before the document', (w) => { w.OrvelFileWatch.install = () => { throw new Error('no watcher'); }; },
      'Ruze did not start cleanly: installing the changed-on-disk bar failed (no watcher). A new blank document is open.', true],
    ['after it', (w) => { w.Icons.apply = () => { throw new Error('no icon set'); }; },
      'Ruze did not start cleanly: drawing the icons failed (no icon set).', false],
  ];
  for (const [when, breakIt, said, wired] of cases) {
    const page = loadPage({ shell: fakeShell(baseAnswers()), expose: ['state'], beforeMain: breakIt });
    await until(() => toasts(page.document).length === 2, 15000, 'the fallback document and the notice');
    const notes = toasts(page.document);
    assert.equal(notes[0].text, 'New document', when);
    assert.equal(notes[1].kind, 'error', when);
    assert.equal(notes[1].text, said, when);
    assert.equal(page.window.__core.state.flow.querySelector('h1.s-title').textContent, 'Untitled document', when);
    assert.equal(page.document.documentElement.classList.contains('ov-starting'), false, when + ': the window\'s controls show');
    // Controls not reached before the failure are wired then; a wiring step
    // that failed is not run twice.
    if (wired) await until(() => page.window.__core.state.controlsWired, 5000, when + ': the controls wired');
    else assert.equal(page.window.__core.state.controlsWired, false, when);
    page.window.close();
  }
});

test('a start that fails with a document already on screen keeps it and claims no new one', async () => {
  const page = loadPage({
    expose: ['state'],
    beforeMain: (w) => {
      // The view fails once the first document is in (the zoom asks it last).
      w.PageView.afterZoom = () => {
        if (w.__core.state.ready) throw new Error('no view');
      };
    },
  });
  await until(() => toasts(page.document).some((n) => n.kind === 'error'), 15000, 'the failure notice');
  await new Promise((r) => setTimeout(r, 50));
  const errors = toasts(page.document).filter((n) => n.kind === 'error');
  assert.equal(errors.length, 1);
  assert.match(errors[0].text, /^Ruze did not start cleanly: .* failed \(no view\)\.$/);
  assert.equal(page.window.__core.state.ready, true);
  assert.equal(page.window.__core.state.flow.querySelector('h1.s-title').textContent, 'Untitled document');
  page.window.close();
});

test('a launched file that cannot be opened leaves a working new document and says why once', async () => {
  const cases = [
    { name: 'a Word file the native reader refuses', launch: { id: FILE_ID, name: 'Report.docx' },
      answers: { import_docx: new Error('Word documents are not available yet in this build.') },
      said: 'Ruze could not open Report.docx: Word documents are not available yet in this build.' },
    { name: 'a file gone since the launch', launch: { id: FILE_ID, name: 'Gone.orvd' },
      answers: { open_document: new Error('cannot open Gone.orvd: No such file or directory') },
      said: 'cannot open Gone.orvd: No such file or directory' },
    { name: 'a package of another program', launch: { id: FILE_ID, name: 'Other.orvd' },
      answers: { open_document: { name: 'Other.orvd', manifest: { format: 'lexi/doc' }, parts: {} } },
      said: 'Other.orvd is a lexi/doc file, which Ruze cannot open: opening it here would show part of it as a document, and saving would write over the original.' },
  ];
  for (const c of cases) {
    const answers = Object.assign(baseAnswers(), { launch_document: c.launch, file_watch: null }, c.answers);
    const page = loadPage({ shell: fakeShell(answers), expose: ['state'] });
    await settled(page);
    const notes = toasts(page.document);
    const errors = notes.filter((n) => n.kind === 'error');
    assert.equal(errors.length, 1, c.name + ': ' + JSON.stringify(notes));
    assert.equal(errors[0].text, c.said, c.name);
    // Said over the new document, once it is there.
    assert.deepEqual(notes.map((n) => n.text), ['New document', c.said], c.name);
    const core = page.window.__core;
    assert.equal(core.state.flow.getAttribute('contenteditable'), 'true', c.name);
    assert.equal(core.state.path, '', c.name);
    assert.equal(page.document.title, 'Untitled document — Ruze', c.name);
    page.window.close();
  }
});

test('an open cancelled from the Opening card leaves the document on screen, while reading or before the layout', async () => {
  const OTHER = 'f' + 'fedcba9876543210'.repeat(2);
  let release = null;
  const slowRead = { name: 'Other.orvd', manifest: { title: 'Other' }, parts: { 'content/document.html': PART.replace(/Report/g, 'Other') } };
  const answers = Object.assign(baseAnswers(), {
    launch_document: { id: FILE_ID, name: 'Report.orvd' },
    file_watch: null,
    open_document: (a) => (a.id === FILE_ID ? baseAnswers().open_document : new Promise((resolve) => { release = () => resolve(slowRead); })),
  });
  const page = loadPage({ shell: fakeShell(answers), expose: ['state', 'openPath', 'fileNames'] });
  await settled(page);
  const core = page.window.__core;
  core.fileNames[OTHER] = 'Other.orvd';
  const shown = () => ({ path: core.state.path, heading: core.state.flow.querySelector('h1').textContent, ready: core.state.ready });
  const before = shown();
  const cancel = () => page.document.querySelector('#opening .opening-cancel').click();

  // While the file is read: the read's late answer is dropped.
  const whileReading = core.openPath(OTHER);
  await until(() => release && page.document.querySelector('#opening .opening-cancel'), 2000, 'the Opening card');
  cancel();
  assert.equal(await whileReading, false);
  release();
  await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(shown(), before);
  assert.equal(page.document.getElementById('opening'), null);

  // Once the file is read, as its pages are about to be laid out.
  release = null;
  const watch = new page.window.MutationObserver(() => {
    const text = page.document.querySelector('#opening .opening-text');
    if (text && text.textContent.startsWith('Laying out')) cancel();
  });
  watch.observe(page.document.body, { subtree: true, childList: true, characterData: true });
  const beforeLayout = core.openPath(OTHER);
  await until(() => release, 2000, 'the read');
  release();
  assert.equal(await beforeLayout, false);
  watch.disconnect();
  assert.deepEqual(shown(), before);
  const said = toasts(page.document).map((n) => n.text).filter((text) => text.includes('Other'));
  assert.deepEqual(said, ['Opening Other.orvd was cancelled', 'Opening Other.orvd was cancelled']);
  page.window.close();
});

test('a Word file whose open is cancelled while it is read leaves the document on screen', async () => {
  const OTHER = 'e' + 'fedcba9876543210'.repeat(2);
  let release = null;
  const model = { title: 'Other', blocks: [{ kind: 'p', style: 'Body', runs: [{ text: 'Other' }] }] };
  const answers = Object.assign(baseAnswers(), {
    launch_document: { id: FILE_ID, name: 'Report.orvd' },
    file_watch: null,
    import_docx: () => new Promise((resolve) => { release = () => resolve(handover(model)); }),
  });
  const page = loadPage({ shell: fakeShell(answers), expose: ['state', 'openPath', 'fileNames'] });
  await settled(page);
  const core = page.window.__core;
  core.fileNames[OTHER] = 'Other.docx';
  const shown = () => ({ path: core.state.path, heading: core.state.flow.querySelector('h1').textContent, ready: core.state.ready });
  const before = shown();
  const opening = core.openPath(OTHER);
  await until(() => release && page.document.querySelector('#opening .opening-cancel'), 2000, 'the Opening card');
  page.document.querySelector('#opening .opening-cancel').click();
  assert.equal(await opening, false);
  release();
  await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(shown(), before);
  assert.equal(page.document.getElementById('opening'), null);

  // Once the file is read, as its pages are about to be laid out.
  release = null;
  const watch = new page.window.MutationObserver(() => {
    const text = page.document.querySelector('#opening .opening-text');
    if (text && text.textContent.startsWith('Laying out')) page.document.querySelector('#opening .opening-cancel').click();
  });
  watch.observe(page.document.body, { subtree: true, childList: true, characterData: true });
  const beforeLayout = core.openPath(OTHER);
  await until(() => release, 2000, 'the read');
  release();
  assert.equal(await beforeLayout, false);
  watch.disconnect();
  assert.deepEqual(shown(), before);
  const said = toasts(page.document).map((n) => n.text).filter((text) => text.includes('Other'));
  assert.deepEqual(said, ['Opening Other.docx was cancelled', 'Opening Other.docx was cancelled']);
  page.window.close();
});

test('stored preferences: a dark theme and the ribbon at the bottom', async () => {
  const page = loadPage({ storage: { 'ruvivudod.theme': 'dark', 'ruvivudod.ribbonPosition': 'bottom' }, expose: ['state', 'toggleTheme'] });
  await settled(page);
  const root = page.document.documentElement;
  const button = page.document.getElementById('btn-theme');
  assert.equal(root.getAttribute('data-theme'), 'dark');
  assert.equal(button.querySelector('span').textContent, 'Light mode');
  assert.equal(button.title, 'Light mode');
  assert.ok(button.querySelector('svg'), 'the theme icon stays');
  assert.ok(page.document.getElementById('editor').classList.contains('ribbon-bottom'));
  assert.equal(page.document.getElementById('ribbon-bottom').checked, true);
  page.window.__core.toggleTheme();
  assert.equal(root.hasAttribute('data-theme'), false);
  assert.equal(page.window.localStorage.getItem('ruvivudod.theme'), '');
  assert.equal(button.querySelector('span').textContent, 'Dark mode');
  assert.equal(button.getAttribute('aria-label'), 'Dark mode');
  page.window.close();
});

test('the check hooks exist only when the shell says the program runs under its test switch', async () => {
  for (const [testing, expected] of [[true, 'function'], [false, 'undefined']]) {
    const page = loadPage({ shell: fakeShell(baseAnswers(), { testing }), expose: ['state'] });
    await settled(page);
    const surface = page.window.RuvivUdod;
    assert.equal(typeof surface.toast, 'function');
    for (const hook of ['mountForCheck', 'installedFontsForCheck', 'setManifestForCheck', 'lockForCheck', 'pageMarginsForCheck']) {
      assert.equal(typeof surface[hook], expected, hook + ' with testing ' + testing);
    }
    page.window.close();
  }
  const browser = loadPage({ expose: ['state'] });
  await settled(browser);
  assert.equal(browser.window.RuvivUdod.mountForCheck, undefined);
  browser.window.close();
});

test('saveBeforeUpdate asks nothing of an unchanged document', async () => {
  const shell = fakeShell(baseAnswers());
  const page = loadPage({ shell, expose: ['state'] });
  await settled(page);
  const before = shell.calls.length;
  await page.window.RuvivUdod.saveBeforeUpdate();
  assert.equal(shell.calls.length, before);
  page.window.close();
});

test('the scripting surface gives the document for paper, one run on one paper', async () => {
  const page = loadPage({ expose: ['state'] });
  await settled(page);
  const surface = page.window.RuvivUdod;
  const whole = surface.paginatedDocument();
  assert.match(whole, /^<!DOCTYPE html><html[^>]*><head><meta http-equiv="Content-Security-Policy"/);
  assert.match(whole, /Start writing\./);
  assert.deepEqual(Array.from(surface.paginatedDocuments()), [whole]);
  // One page, begun by the flow's first block.
  const first = page.window.__core.state.flow.firstElementChild.getAttribute('data-block-id');
  assert.ok(first);
  assert.deepEqual(Array.from(surface.pageStartIds()), [first]);
  assert.deepEqual(page.errors, []);
  page.window.close();
});

test('a start after the web process ended reopens the last recovery copy, else the file, else a new document, asking nothing', async () => {
  const copy = { id: '', manifest: { title: 'Report', workingFormat: 'orvd' }, html: PART.replace('Body', 'Typed before'), furniture: {}, at: '2026-12-17T10:00:00Z' };
  const cases = [
    { facts: { reason: 'crash', id: '', copy }, text: /Typed before/, dirty: true, asked: [],
      said: /^The editor stopped unexpectedly and was restarted: Report is back as its recovery copy kept it at .+\.$/ },
    { facts: { reason: 'memory', id: FILE_ID, name: 'Report.orvd', copy: Object.assign({}, copy, { id: FILE_ID }) }, text: /Typed before/, dirty: true, asked: [],
      said: /^The editor ran out of memory and was restarted: Report\.orvd is back as its recovery copy kept it at .+\.$/ },
    { facts: { reason: 'crash', id: FILE_ID, name: 'Report.orvd' }, text: /^ReportBody$/, dirty: false, asked: ['open_document'],
      said: /^The editor stopped unexpectedly and was restarted: Report\.orvd was opened again from its file\.$/ },
    { facts: { reason: 'crash' }, text: /Start writing\./, dirty: false, asked: [],
      said: /^The editor stopped unexpectedly and was restarted with a new document: there was no recovery copy to reopen\.$/ },
    // Stopped again right after a restart: what was reopened is not reopened.
    { facts: { reason: 'crash', again: true }, text: /Start writing\./, dirty: false, asked: [],
      said: /^The editor stopped unexpectedly again soon after it was restarted, so the document was not reopened: a new document is open and its recovery copy is kept\.$/ },
  ];
  for (const c of cases) {
    const shell = fakeShell(Object.assign(baseAnswers(), { launch_document: { id: 'f' + '9'.repeat(32), name: 'Other.orvd' }, file_watch: null }));
    const page = loadPage({ shell, expose: ['state'], beforeMain: (w) => { w.__ORVEL_RESTART__ = c.facts; } });
    await settled(page);
    const state = page.window.__core.state;
    const label = JSON.stringify(c.facts).slice(0, 60);
    assert.match(state.flow.textContent, c.text, label);
    assert.equal(state.dirty, c.dirty, label);
    assert.equal(state.path || '', c.facts.id || '', label);
    const crashNotes = toasts(page.document).filter((n) => /was restarted/.test(n.text));
    assert.equal(crashNotes.length, 1, label);
    assert.match(crashNotes[0].text, c.said, label);
    const asked = commands(shell);
    assert.ok(!asked.includes('launch_document'), label + ': the launch document is not opened again');
    assert.deepEqual(asked.filter((cmd) => cmd === 'open_document'), c.asked, label);
    assert.ok(page.document.getElementById('modal-recover').classList.contains('hidden'), label + ': nothing is asked');
    page.window.close();
  }
});
