'use strict';
// The file commands end to end, through the page's global interface object:
// a file chosen in the native chooser (driven with xdotool), read, written,
// an outside change arriving as "file-changed", and the recent list found
// again after a restart.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { launch, until, invoke } = require('../lib/engine');

function xdotool(args) {
  return new Promise((resolve) => execFile('xdotool', args, { timeout: 20000 }, () => resolve()));
}
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts a command that opens a chooser, then finds the dialog, focuses it
// and plays the steps; resolves with the command's answer.
async function choose(driver, cmd, args, title, steps) {
  const answer = invoke(driver, cmd, args);
  await xdotool(['search', '--sync', '--onlyvisible', '--name', `^${title}$`, 'windowfocus', '--sync', '%1']);
  for (const step of steps) {
    await pause(300);
    await xdotool(step);
  }
  return answer;
}

async function listen(driver) {
  await driver.executeAsyncScript((done) => {
    window.__fileEvents = [];
    window.__ORVEL__.event.listen('file-changed', (e) => {
      window.__fileEvents.push(e && e.payload !== undefined ? e.payload : e);
    }).then(() => { done(true); });
  });
}

test('files chosen, read, written, watched and remembered', async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver, home } = app;
  await until(driver, () => document.readyState === 'complete' && !!window.__ORVEL__);

  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs, { recursive: true });
  const notes = path.join(docs, 'notes.md');
  fs.writeFileSync(notes, '# Notes\nfirst line\n');
  let id;

  await t.test('a file chosen in the native chooser comes back as an id', async () => {
    const r = await choose(driver, 'pick_file', { name: 'Text', extensions: ['md', 'txt'] }, 'Open', [
      ['key', '--clearmodifiers', 'ctrl+l'],
      ['type', '--delay', '20', notes],
      ['key', 'Return'],
    ]);
    assert.equal(r.ok, true, r.error);
    assert.deepEqual(Object.keys(r.value), ['id', 'name']);
    assert.match(r.value.id, /^f[0-9a-f]{32}$/);
    assert.equal(r.value.name, 'notes.md');
    id = r.value.id;
  });

  await t.test('it is read and written by id, and nothing else is', async () => {
    assert.deepEqual(await invoke(driver, 'read_text_file', { id }), { ok: true, value: '# Notes\nfirst line\n' });
    await listen(driver);
    assert.deepEqual(await invoke(driver, 'file_watch', { id }), { ok: true, value: null });
    const w = await invoke(driver, 'write_text_file', { id, text: '# Notes\nwritten by Ruze\n' });
    assert.deepEqual(w, { ok: true, value: notes });
    assert.equal(fs.readFileSync(notes, 'utf8'), '# Notes\nwritten by Ruze\n');
    const other = await invoke(driver, 'read_text_file', { id: 'f' + '0'.repeat(32) });
    assert.equal(other.ok, false);
    assert.equal(other.error.length, 123);
    assert.match(other.error, /^Ruze did not open or choose that file in this window/);
  });

  await t.test('our own write raises nothing; another program\'s does', async () => {
    await pause(800);
    assert.deepEqual(await driver.executeScript(() => window.__fileEvents), []);
    fs.writeFileSync(notes, '# Notes\nchanged by another program\n');
    const events = await until(driver, () => window.__fileEvents.length && JSON.stringify(window.__fileEvents), 5000);
    // As JSON text, so the key order the page received is checked too.
    assert.equal(events, JSON.stringify([{ id, change: 'changed' }]));
  });

  await t.test('the document is remembered', async () => {
    assert.deepEqual(await invoke(driver, 'remember_document', { id, title: 'My notes' }), { ok: true, value: null });
    const rows = await invoke(driver, 'recent_documents', {});
    assert.equal(rows.value.length, 1);
    assert.deepEqual(Object.keys(rows.value[0]), ['key', 'title', 'name']);
  });

  await app.quit();

  await t.test('after a restart the recent list opens it with a fresh id', async () => {
    const again = await launch({ home });
    t.after(() => again.quit());
    await until(again.driver, () => document.readyState === 'complete' && !!window.__ORVEL__);
    const rows = await invoke(again.driver, 'recent_documents', {});
    assert.equal(rows.ok, true);
    assert.equal(rows.value.length, 1);
    assert.equal(rows.value[0].title, 'My notes');
    assert.equal(rows.value[0].name, 'notes.md');
    assert.equal((await invoke(again.driver, 'read_text_file', { id })).ok, false);  // old ids mean nothing now
    const opened = await invoke(again.driver, 'open_recent', { key: rows.value[0].key });
    assert.equal(opened.ok, true, opened.error);
    assert.notEqual(opened.value.id, id);
    const text = await invoke(again.driver, 'read_text_file', { id: opened.value.id });
    assert.deepEqual(text, { ok: true, value: '# Notes\nchanged by another program\n' });
  });
});

test('the document named on the command line is offered to the page', async (t) => {
  const { makeHome } = require('../lib/engine');
  const home = makeHome();
  const letter = path.join(home, 'Letter.DOCX');
  const notes = path.join(home, 'notes.txt');
  fs.writeFileSync(letter, 'not really Word');
  fs.writeFileSync(notes, 'text');
  const app = await launch({ home, args: [notes, letter] });
  t.after(() => app.quit());
  await until(app.driver, () => document.readyState === 'complete' && !!window.__ORVEL__);
  const launched = await invoke(app.driver, 'launch_document', {});
  assert.equal(launched.ok, true);
  assert.equal(launched.value.name, 'Letter.DOCX');
  const refusal = await invoke(app.driver, 'launch_refusal', {});
  assert.deepEqual(refusal, {
    ok: true, value: 'notes.txt was not opened: Ruze opens .orvd documents and Word .docx files' });
});
