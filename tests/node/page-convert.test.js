'use strict';
// The page's side of a conversion, run in a jsdom page against a fake native
// side: the job's input opened without a question, the PDF sent with
// `export_pdf`, the pages counted or cut, and one truthful outcome reported.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, fakeShell, until } = require('../lib/page-env.js');
const PageConvert = require('../../page/convert.js');

const IN = 'f' + '1'.repeat(32);
const OUT = 'f' + '2'.repeat(32);
const PART = '<!DOCTYPE html><html lang="en"><head><title>Report</title><style>\n/* orvelpage:theme:start */\n/* orvelpage:theme:end */\n' +
  '/* orvelpage:document:start */\n/* orvelpage:document:end */\n</style></head><body class="ruvivudod"><article class="flow" id="flow">' +
  '<h1 class="s-h1">Report</h1><p class="s-body">Shown text.</p><p class="s-body" data-orvelpage-hidden="">Hidden words.</p>' +
  '</article></body></html>';
const BACKGROUND = '<!DOCTYPE html><html><head><title>Background</title></head><body><div class="pg-bg-fill">Wash</div></body></html>';

function given(options) {
  return {
    job: { version: 1, input: '/docs/in.orvd', output: '/docs/out.pdf', from: 'orvd', to: 'pdf', overwrite: false, hidden_window: true,
      options: Object.assign({ pages: null, paper: null, backgrounds: null, notes: null, sheet: null }, options || {}) },
    input: { id: IN, name: 'in.orvd' },
    output: { id: OUT, name: 'out.pdf' },
  };
}

function opened(extra) {
  return Object.assign({
    name: 'in.orvd',
    manifest: { title: 'Report', author: { name: 'Ada' }, created: '2026-01-02T03:04:05+00:00' },
    parts: { 'content/document.html': PART },
  }, extra || {});
}

// A conversion run to its report; resolves with the page, the shell and the outcome.
async function convert(answers, options, pageOptions) {
  let reported = null;
  const shell = fakeShell(Object.assign({
    now_iso: '2026-12-17T10:00:00+00:00',
    list_system_fonts: [],
    convert_job: given(options),
    open_document: opened(),
    export_pdf: '/docs/out.pdf',
    convert_finish_pdf: 3,
    convert_done: (args) => { reported = JSON.parse(JSON.stringify(args.outcome)); return null; },
    file_watch: null,
    remember_document: null,
  }, answers));
  const page = loadPage(Object.assign({ shell, expose: ['state'] }, pageOptions));
  await until(() => reported, 15000, 'the report');
  return { page, shell, outcome: reported, asked: shell.calls.map((c) => c.cmd) };
}

test('an orvd job to pdf opens the input, sends the printable pages and reports the count', async () => {
  const { page, shell, outcome, asked } = await convert({});
  assert.deepEqual(outcome, { ok: true, pages: 3, notes: [] });
  assert.ok(!asked.includes('launch_document'), 'a conversion opens nothing named on the command line');
  assert.ok(!asked.includes('read_recovery'), 'a conversion offers no recovery copy');
  assert.deepEqual(asked.slice(-2), ['convert_finish_pdf', 'convert_done']);
  const stages = shell.calls.find((c) => c.cmd === 'convert_done').args.stages;
  assert.deepEqual(Object.keys(stages), ['boot', 'open', 'faces', 'layout', 'html', 'print', 'finish']);
  assert.ok(Object.values(stages).every((ms) => typeof ms === 'number' && ms >= 0), JSON.stringify(stages));
  const sent = shell.calls.find((c) => c.cmd === 'export_pdf').args;
  assert.equal(sent.id, OUT);
  assert.equal(sent.runs, undefined, 'one paper: no runs');
  assert.deepEqual(sent.meta, { title: 'Report', author: 'Ada', created: '2026-01-02T03:04:05+00:00' });
  const doc = new page.window.DOMParser().parseFromString(sent.html, 'text/html');
  assert.equal(doc.head.firstElementChild.getAttribute('http-equiv'), 'Content-Security-Policy');
  assert.match(doc.head.firstElementChild.getAttribute('content'), /default-src 'none'/);
  assert.equal(doc.body.firstElementChild.id, 'ruvivudod-pages', 'the page layer comes first in the body');
  assert.equal(doc.body.firstElementChild.getAttribute('data-print-backgrounds'), 'off');
  assert.match(doc.getElementById('flow').textContent, /Shown text\./);
  assert.doesNotMatch(sent.html, /Hidden words/);
  assert.doesNotMatch(sent.html, /contenteditable/);
  const css = doc.head.lastElementChild.textContent;
  assert.match(css, /@page\{size:\d+(\.\d+)?px \d+(\.\d+)?px;margin:0\}/);
  assert.match(css, /\.page-gap\[data-page-start\]\{display:block;break-before:page;height:[\d.]+px!important;margin:0!important\}/);
  assert.match(css, /\.flow\{padding-top:[\d.]+px!important\}$/, 'the first page\'s reserve padding comes last');
  assert.deepEqual(page.window.__core.fileNames[IN], 'in.orvd');
  assert.deepEqual(page.errors, []);
  page.window.close();
});

test('a job\'s backgrounds option decides whether page backgrounds print', async () => {
  for (const [option, stored, on] of [[true, false, true], [false, true, false], [null, true, true], [null, false, false]]) {
    const { page, shell } = await convert({
      open_document: opened({
        manifest: { title: 'B', furniture: { printBackgrounds: stored, parts: { background: 'content/background.html' } } },
        parts: { 'content/document.html': PART, 'content/background.html': BACKGROUND },
      }),
    }, { backgrounds: option });
    const html = shell.calls.find((c) => c.cmd === 'export_pdf').args.html;
    const label = 'option ' + option + ', document ' + stored;
    assert.match(html, on ? /data-print-backgrounds="on"/ : /data-print-backgrounds="off"/, label);
    assert.equal(/Wash/.test(html), on, label);
    page.window.close();
  }
});

test('the pages are laid out and printed only once the Word stand-ins the document names have arrived', async () => {
  // The stand-in for Times New Roman comes late; the page's own faces are
  // not served at all, so nothing else holds the export back.
  const named = PART.replace('<p class="s-body">Shown', '<p class="s-body" style="font-family:\'Times New Roman\'">Shown');
  const late = (href) => /fonts\/LiberationSerif-/.test(href);
  const { page, shell, outcome } = await convert({ open_document: opened({ parts: { 'content/document.html': named } }) }, {}, {
    beforeMain(window) {
      const served = window.fetch;
      window.fetch = (url) => {
        const answer = served(url);
        if (!late(String(url))) return answer;
        return new Promise((resolve) => setTimeout(resolve, 300)).then(() => answer);
      };
    },
    fetch: (href) => (late(href) ? { status: 200, body: 'face' } : { status: 404, body: '' }),
  });
  assert.equal(outcome.ok, true);
  const html = shell.calls.find((c) => c.cmd === 'export_pdf').args.html;
  for (const face of ['font-weight:400;font-style:normal', 'font-weight:700;font-style:italic']) {
    assert.match(html, new RegExp('@font-face\\{font-family:"Times New Roman";src:local\\("Times New Roman"\\),url\\("data:font/ttf;base64,[^"]+"\\) format\\("truetype"\\);' + face));
  }
  page.window.close();
});

test('each failure reports its code and one sentence naming the file', async (t) => {
  const cases = [
    ['an input that cannot be read', { open_document: new Error('cannot read /docs/in.orvd: No such file or directory') },
      'unreadable', 'Ruze could not open /docs/in.orvd: No such file or directory'],
    ['an input too large to open, never asked about',
      { open_document: new Error('too large: The document is 1.2 GB, over the 1 GB that can be opened.') },
      'unreadable', 'Ruze could not open /docs/in.orvd: too large: The document is 1.2 GB, over the 1 GB that can be opened.'],
    ['a browser that made no PDF', { export_pdf: new Error('the browser produced no PDF') },
      'export', 'Ruze could not write /docs/out.pdf: the browser produced no PDF'],
    ['a page list that names no page', { convert_finish_pdf: new Error('none of the pages asked for is in the document, which has 1 page') },
      'export', 'Ruze could not write /docs/out.pdf: none of the pages asked for is in the document, which has 1 page'],
  ];
  for (const [name, answers, code, error] of cases) {
    await t.test(name, async () => {
      const { page, shell, outcome } = await convert(answers);
      assert.deepEqual(outcome, { ok: false, error, code, notes: [] });
      assert.equal(page.document.querySelector('dialog'), null, 'no question is left open');
      assert.ok(shell.calls.filter((c) => c.cmd === 'open_document').every((c) => c.args.large === false));
      page.window.close();
    });
  }
});

test('a damaged manifest becomes a "changed" note of a successful conversion', async () => {
  const { page, outcome } = await convert({
    open_document: opened({ manifest: null, manifest_error: 'the manifest of in.orvd could not be read' }),
  });
  assert.deepEqual(outcome, { ok: true, pages: 3, notes: [
    { kind: 'changed', what: "the manifest of in.orvd could not be read, so the document's settings are the defaults" },
  ] });
  page.window.close();
});

// The driver alone, against a stand-in editor.
function editor(over) {
  const calls = [];
  const api = Object.assign({
    state: { ready: false, flow: null, manifest: null },
    fileNames: {},
    async invoke(cmd, args) {
      calls.push([cmd, args]);
      return cmd === 'convert_finish_pdf' ? 2 : null;
    },
    async openPath(id, o) {
      calls.push(['open', id, { ...api.fileNames }, o.as]);
      api.state.ready = true;
      api.state.flow = {};
      api.state.manifest = {};
      return true;
    },
    async writePdf(id, o) { calls.push(['pdf', id, { convert: o.convert }]); },
    async writeDocx(id, o) {
      calls.push(['docx', id, { convert: o.convert }]);
      // The writer's own notes reach the job through `collect`.
      if (o.collect) o.collect.push({ kind: 'lost', what: '1 picture was left out of the Word file.' });
      return ['1 picture was left out of the Word file.'];
    },
    async writeOrvd(id, o) { calls.push(['orvd', id, o]); return {}; },
    async savingLosses() { return { sentences: ['Comments are left out', 'Line numbers are left out'] }; },
    async redrawCharts() { calls.push(['charts']); },
  }, over || {});
  return { api, calls, outcome: () => calls.find((c) => c[0] === 'convert_done')[1].outcome };
}

test('the driver names both files before opening and writes by the job\'s target', async (t) => {
  await t.test('pdf', async () => {
    const e = editor();
    await PageConvert.run(given({ backgrounds: true }), e.api);
    assert.deepEqual(e.calls[0], ['open', IN, { [IN]: 'in.orvd', [OUT]: 'out.pdf' }, 'orvd']);
    assert.deepEqual(e.calls[1], ['pdf', OUT, { convert: true }]);
    assert.deepEqual(e.api.state.manifest.furniture, { printBackgrounds: true }, 'a manifest without furniture gets it');
    assert.deepEqual(e.outcome(), { ok: true, pages: 2, notes: [] });
  });
  await t.test('docx: the losses of saving as Word become notes', async () => {
    const e = editor();
    const g = given();
    g.job.to = 'docx';
    await PageConvert.run(g, e.api);
    assert.deepEqual(e.calls.slice(1, 3), [['charts'], ['docx', OUT, { convert: true }]]);
    assert.deepEqual(e.outcome(), { ok: true, notes: [{ kind: 'lost', what: 'Comments are left out' }, { kind: 'lost', what: 'Line numbers are left out' },
      { kind: 'lost', what: '1 picture was left out of the Word file.' }] });
  });
  await t.test('orvd', async () => {
    const e = editor();
    const g = given();
    g.job.from = 'docx';
    g.job.to = 'orvd';
    await PageConvert.run(g, e.api);
    assert.equal(e.calls[0][3], 'docx', 'the input is read as the job names it, whatever its extension');
    assert.deepEqual(e.calls[1], ['orvd', OUT, { convert: true }]);
    assert.deepEqual(e.outcome(), { ok: true, notes: [] });
  });
});

test('the driver\'s failures keep the notes so far and only its own codes', async (t) => {
  const cases = [
    ['nothing read', { async openPath() { return true; } }, 'unreadable', 'Ruze read nothing from /docs/in.orvd'],
    ['a write failure carrying a code of its own', {
      async writePdf() { const e = new Error('Error: disk full'); e.code = 'ENOSPC'; throw e; },
    }, 'export', 'Ruze could not write /docs/out.pdf: disk full'],
    ['an orvd write that wrote nothing', { async writeOrvd() { return false; } }, 'export', 'Ruze could not write /docs/out.pdf: nothing was written', 'orvd'],
    ['a broken reply', null, 'failed', null],
  ];
  for (const [name, over, code, error, to] of cases) {
    await t.test(name, async () => {
      const e = editor(over || {});
      const g = over ? given() : { job: given().job };
      if (to) g.job.to = to;
      await PageConvert.run(g, e.api);
      const outcome = e.outcome();
      assert.equal(outcome.ok, false);
      assert.equal(outcome.code, code);
      if (error) assert.equal(outcome.error, error);
      else assert.equal(typeof outcome.error, 'string');
    });
  }
});

// A reader's refusal that names the input again loses those words after the
// job's own "Ruze could not open {input}: ", and keeps any other file's name.
test('a refusal that names the input again says it once', async () => {
  const damaged = 'The part word/document.xml cannot be read (its contents do not match their checksum, so the file is damaged).';
  const cases = [
    ['/docs/in.docx', 'in.docx was not opened: ' + damaged, damaged],
    ['/docs/in.docx', 'in.docx is not readable: the end tag </w:q> does not match <w:p> opened at byte 112 at byte 144',
      'the end tag </w:q> does not match <w:p> opened at byte 112 at byte 144'],
    ['/docs/in.docx', 'cannot open /docs/in.docx: it is not a regular file', 'it is not a regular file'],
    ['in.orvd', 'cannot read /home/ada/in.orvd: No such file or directory', 'No such file or directory'],
    ['/docs/in.docx', 'other.docx was not opened: ' + damaged, 'other.docx was not opened: ' + damaged],
    ['/docs/in.docx', 'cannot open /docs/in.docx.part: Permission denied', 'cannot open /docs/in.docx.part: Permission denied'],
    ['/docs/in.docx', 'not a .docx: the file is too short', 'not a .docx: the file is too short'],
    ['/docs/in.orvd', 'too large: The document is 1.2 GB, over the 1 GB that can be opened.',
      'too large: The document is 1.2 GB, over the 1 GB that can be opened.'],
  ];
  for (const [input, refusal, cause] of cases) {
    const e = editor({ async openPath() { throw refusal; } });
    const g = given();
    g.job.input = input;
    await PageConvert.run(g, e.api);
    assert.deepEqual([e.outcome().code, e.outcome().error], ['unreadable', 'Ruze could not open ' + input + ': ' + cause], refusal);
  }
});

test('a failure as a sentence', () => {
  const cases = [
    [new Error('cannot read x'), 'cannot read x'],
    [new TypeError('y is not a function'), 'y is not a function'],
    ['Error: from a command', 'from a command'],
    ['plain refusal', 'plain refusal'],
    [{ message: 'Error: wrapped' }, 'wrapped'],
    [undefined, 'unknown error'],
    [null, 'unknown error'],
    ['', 'unknown error'],
    [42, '42'],
  ];
  for (const [value, text] of cases) assert.equal(PageConvert.sentence(value), text, String(value));
});

test('a conversion that repairs its input writes no recovery copy', async () => {
  const repeated = PART.replace('<h1 class="s-h1">', '<h1 class="s-h1" data-block-id="01J0000000000000000000000A">')
    .replace('<p class="s-body">Shown', '<p class="s-body" data-block-id="01J0000000000000000000000A">Shown');
  const { page, shell, outcome } = await convert({
    open_document: opened({ parts: { 'content/document.html': repeated } }),
    write_recovery: '/tmp/copy',
  });
  assert.equal(outcome.ok, true);
  assert.equal(page.window.__core.state.dirty, true, 'the repair marked the document changed');
  // The native side asks for the copy before the process ends; and the autosave pause passes.
  page.window.__orvelFlushRecovery();
  await new Promise((r) => setTimeout(r, 2600));
  assert.deepEqual(shell.calls.filter((c) => c.cmd === 'write_recovery'), []);
  page.window.close();
});
