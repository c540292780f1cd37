'use strict';
// The dictionaries dialog with a fake native side: what each row offers, a
// download's progress from the shell's events and how it ends, in the
// dialog's own markup.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');

const markup = fs.readFileSync(path.join(__dirname, '../../page/index.html'), 'utf8');
const start = markup.indexOf('<div class="modal hidden" id="modal-dictionaries">');
const dialogHtml = markup.slice(start, markup.indexOf('<div class="modal hidden"', start + 10));

const SpellingDialog = require('../../page/spelling-dialog.js');

const CATALOGUE = {
  online: true,
  message: '',
  languages: [
    { code: 'en_GB', installed: true, source: 'system', variants: [], package: 'hunspell-en-gb', downloadable: false, licence: '' },
    { code: 'fr', installed: false, source: 'available', variants: [], package: 'hunspell-fr', downloadable: true, licence: 'MPL-2.0' },
    { code: 'pl_PL', installed: false, source: 'available', variants: [], package: 'hunspell-pl', downloadable: false, licence: '' },
  ],
};

// The dialog in a fresh document, with a shell whose progress handler the
// test calls and a download the test ends.
function setup() {
  const dom = new JSDOM('<!doctype html><body>' + dialogHtml + '</body>');
  global.document = dom.window.document;
  const shell = { handlers: [], unlistened: 0 };
  globalThis.__ORVEL__ = {
    event: {
      listen(name, handler) {
        shell.handlers.push({ name, handler });
        return Promise.resolve(() => { shell.unlistened += 1; });
      },
    },
  };
  const download = {};
  const calls = [];
  let installed = false;
  const invoke = (cmd, args) => {
    calls.push([cmd, args]);
    if (cmd === 'spell_languages') {
      if (!installed) return Promise.resolve(CATALOGUE);
      const langs = CATALOGUE.languages.map((l) => (l.code === 'fr' ? { ...l, installed: true, source: 'store' } : l));
      return Promise.resolve({ ...CATALOGUE, languages: langs });
    }
    if (cmd === 'spell_download') {
      return new Promise((resolve, reject) => {
        download.finish = () => { installed = true; resolve(null); };
        download.fail = reject;
      });
    }
    return Promise.resolve(null);
  };
  const doc = dom.window.document;
  const row = (code) => doc.querySelector('.dict-row[data-code="' + code + '"]');
  const detail = (code) => row(code).querySelector('.dict-detail').textContent;
  const progress = (payload) => shell.handlers.forEach((h) => h.handler({ event: h.name, payload }));
  return { doc, shell, download, calls, invoke, row, detail, progress };
}

test.afterEach(() => {
  SpellingDialog.close();
  delete global.document;
  delete globalThis.__ORVEL__;
});

test('rows say where a dictionary comes from and offer what can be done', async () => {
  const t = setup();
  await SpellingDialog.open({ invoke: t.invoke, changed() {} });
  assert.equal(t.detail('en_GB'), 'Installed with the system (hunspell-en-gb)');
  assert.equal(t.detail('fr'), 'Available to download (MPL-2.0)');
  assert.equal(t.detail('pl_PL'), "Not installed: the system's hunspell-pl package adds it");
  assert.equal(t.row('en_GB').querySelector('.dict-action'), null);
  assert.equal(t.row('fr').querySelector('.dict-action').textContent, 'Download');
});

test('a download shows its progress in its row, then the row of the installed dictionary', async () => {
  const t = setup();
  let changed = 0;
  await SpellingDialog.open({ invoke: t.invoke, changed: () => { changed += 1; } });
  const button = t.row('fr').querySelector('.dict-action');
  button.click();
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(button.disabled, true);
  assert.equal(t.detail('fr'), 'Downloading…');
  assert.deepEqual(t.shell.handlers.map((h) => h.name), ['spell-download-progress']);
  t.progress({ code: 'fr', received: 512 * 1024, total: 2 * 1024 * 1024 });
  assert.equal(t.detail('fr'), 'Downloading… 25%');
  t.progress({ code: 'de', received: 10, total: 10 });
  assert.equal(t.detail('fr'), 'Downloading… 25%', "another dictionary's progress is not shown here");
  t.download.finish();
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(t.detail('fr'), 'Installed for VazovOduzed');
  assert.equal(t.doc.getElementById('dict-note').textContent, 'French (fr) was installed.');
  assert.equal(changed, 1);
  assert.equal(t.shell.unlistened, 1);
});

test('a refused download puts the row back and says why in one sentence', async () => {
  const t = setup();
  await SpellingDialog.open({ invoke: t.invoke, changed() {} });
  const button = t.row('fr').querySelector('.dict-action');
  button.click();
  await new Promise((r) => setTimeout(r, 0));
  t.progress({ code: 'fr', received: 3 * 1024 * 1024, total: 0 });
  assert.equal(t.detail('fr'), 'Downloading… 3.0 MB');
  t.download.fail('The fr dictionary pack was refused: its contents do not match the dictionary index.');
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(button.disabled, false);
  assert.equal(t.detail('fr'), 'Available to download (MPL-2.0)');
  assert.equal(t.doc.getElementById('dict-note').textContent,
    'The fr dictionary pack was refused: its contents do not match the dictionary index.');
  assert.equal(t.shell.unlistened, 1);
});
