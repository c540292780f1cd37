'use strict';
// The document roads of the whole program: a package opened from the command
// line, typed into and saved with Ctrl+S comes back with what was typed; a
// program killed two seconds after an edit offers the text again at the next
// start; closing with unsaved changes asks. Each road waits for the native
// commands it needs and is skipped while they are not in the build.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Key } = require('selenium-webdriver');
const { launch, until, booted, invoke, makeHome, typeAtEnd, BINARY } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

// Boots with a launched file: 'ok', or the text of the error said instead.
function openedOrSaid(driver) {
  return until(driver, () => {
    const frame = document.getElementById('doc-frame');
    if (document.getElementById('zoom-label').textContent === '100%' && frame.contentDocument &&
      frame.contentDocument.getElementById('flow') && window.RuvivUdod && window.RuvivUdod.pages) return 'ok';
    const said = document.querySelector('.toast.error');
    return said ? said.textContent : null;
  }, 30000);
}

async function unavailable(driver, cmd, args) {
  const r = await invoke(driver, cmd, args);
  return !r.ok && /not available/.test(r.error) ? r.error : null;
}


const flowText = (driver) => driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent);

// The program's own process, found by the private home folder this test made.
function programPid(home) {
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (fs.readlinkSync('/proc/' + pid + '/exe') !== fs.realpathSync(BINARY)) continue;
      const env = fs.readFileSync('/proc/' + pid + '/environ', 'utf8').split('\0');
      if (env.includes('HOME=' + home)) return Number(pid);
    } catch { /* gone or not ours */ }
  }
  return null;
}

test('a launched package, typed into and saved with Ctrl+S, opens again with the text', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Notes.orvd');
  writeOrvd(file, 'Notes', '<h1 class="s-title">Notes</h1><p class="s-body">First line.</p>');
  const first = await launch({ home, args: [file] });
  try {
    const { driver } = first;
    const opened = await openedOrSaid(driver);
    if (opened !== 'ok' && /not available/.test(opened)) { t.skip(opened); return; }
    assert.equal(opened, 'ok');
    const missing = await unavailable(driver, 'save_document', { id: 'f0', mime: 'x', manifest: {}, parts: {}, assets: {} });
    if (missing) { t.skip(missing); return; }
    await typeAtEnd(driver, ' Typed here.');
    await until(driver, () => document.getElementById('status-saved').textContent === 'Unsaved');
    await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
    await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 20000);
  } finally {
    await first.quit();
  }
  const again = await launch({ home, args: [file] });
  t.after(() => again.quit());
  await booted(again.driver);
  assert.match(await flowText(again.driver), /First line\. Typed here\./);
});

test('killed two seconds after an edit, the program offers the text again', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Draft.orvd');
  writeOrvd(file, 'Draft', '<p class="s-body">Kept on disk.</p>');
  const first = await launch({ home, args: [file] });
  try {
    const { driver } = first;
    const opened = await openedOrSaid(driver);
    if (opened !== 'ok' && /not available/.test(opened)) { t.skip(opened); return; }
    assert.equal(opened, 'ok');
    const missing = await unavailable(driver, 'read_recovery', { id: '' });
    if (missing) { t.skip(missing); return; }
    await typeAtEnd(driver, ' Only in the copy.');
    // The copy is written after two seconds of quiet; killed once it is on disk
    // (a loaded machine can take longer than the pause to write it).
    const copy = file + '.recover';
    for (const end = Date.now() + 20000; !fs.existsSync(copy) && Date.now() < end;) await new Promise((r) => setTimeout(r, 100));
    assert.ok(fs.existsSync(copy), 'the recovery copy is written beside the document');
    const pid = programPid(home);
    assert.ok(pid, 'the program runs');
    process.kill(pid, 'SIGKILL');
  } finally {
    await first.quit();
  }
  const again = await launch({ home, args: [file] });
  t.after(() => again.quit());
  const { driver } = again;
  await until(driver, () => !document.getElementById('modal-recover').classList.contains('hidden'), 30000);
  assert.match(await driver.executeScript(() => document.getElementById('recover-detail').textContent), /^Ruze has a copy of Draft from .+ that was never saved\./);
  await driver.executeScript(() => document.getElementById('recover-open').click());
  await until(driver, () => document.getElementById('status-saved').textContent === 'Unsaved');
  assert.match(await flowText(driver), /Kept on disk\. Only in the copy\./);
});

test('closing with unsaved changes asks, and Cancel keeps the window', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await typeAtEnd(driver, ' changed');
  await until(driver, () => document.getElementById('status-saved').textContent === 'Unsaved');
  await driver.executeScript(() => { window.__ORVEL__.window.getCurrent().close(); });
  await until(driver, () => !!document.querySelector('.ov-close-guard'), 10000);
  const words = await driver.executeScript(() => ({
    text: document.querySelector('.ov-close-guard p').textContent,
    buttons: Array.from(document.querySelectorAll('.ov-close-guard button'), (b) => b.textContent)
  }));
  assert.deepEqual(words, { text: 'This document has changes that are not saved. Save them before closing?', buttons: ['Save', "Don't save", 'Cancel'] });
  await driver.executeScript(() => document.querySelector('.ov-close-guard-cancel').click());
  await until(driver, () => !document.querySelector('.ov-close-guard'));
  assert.equal(await driver.executeScript(() => document.getElementById('status-saved').textContent), 'Unsaved');
});
