'use strict';
// The open document's file and the desktop: "Open containing folder" asks a
// file manager on the session bus (a stand-in for it under dbus-run-session)
// to show the file; another program's change to the file puts up the bar,
// whose Reload reads it again, and a save over a change nobody answered asks
// first.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { spawn, execFileSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const { launch, until, makeHome } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const FAKE = path.join(__dirname, '..', 'lib', 'fake-file-manager.py');
const have = (tool) => {
  try {
    execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};
const missing = ['dbus-run-session', 'gdbus', '/usr/bin/python3'].filter((t) => !have(t));

// The stand-in file manager on a session bus of its own; resolves with the
// bus address and a way to end both.
function fakeFileManager(record) {
  const child = spawn('dbus-run-session', ['--', '/usr/bin/python3', FAKE, record], { stdio: ['pipe', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error('the stand-in file manager did not start')), 15000);
    lines.once('line', (address) => {
      clearTimeout(timer);
      resolve({
        address,
        stop: () => new Promise((done) => {
          child.once('exit', done);
          child.stdin.end();
          setTimeout(() => { child.kill('SIGTERM'); done(); }, 3000);
        }),
      });
    });
    child.once('error', reject);
  });
}

function documentText(file) {
  return execFileSync('/usr/bin/python3', ['-c',
    'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("content/document.html").decode())', file], { encoding: 'utf8' });
}

const flowText = () => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent;

test('the open file and the desktop', { skip: missing.length ? `not installed: ${missing.join(', ')}` : false }, async (t) => {
  const home = makeHome();
  const docs = path.join(home, 'My documents');
  fs.mkdirSync(docs);
  const file = path.join(docs, 'Notes für später.orvd');
  writeOrvd(file, 'Notes', '<p class="s-body">First version</p>');
  const record = path.join(home, 'shown.jsonl');
  const fm = await fakeFileManager(record);
  t.after(() => fm.stop());
  const app = await launch({ home, args: [file], env: { DBUS_SESSION_BUS_ADDRESS: fm.address } });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    return !!(d && d.getElementById('flow') && d.getElementById('flow').textContent.includes('First version'));
  }, 30000);

  await t.test('"Open containing folder" asks the file manager to show the file', async () => {
    await driver.findElement({ css: '.ribbon-tab[data-tab="file"]' }).click();
    const item = await driver.findElement({ css: '.ov-reveal-item' });
    assert.equal(await item.getText(), 'Open containing folder');
    assert.equal(await item.isEnabled(), true);
    await item.click();
    const shown = await until(driver, () => true, 100).then(async () => {
      for (let i = 0; i < 100; i += 1) {
        if (fs.existsSync(record) && fs.readFileSync(record, 'utf8').trim()) return fs.readFileSync(record, 'utf8').trim().split('\n');
        await new Promise((r) => setTimeout(r, 100));
      }
      return [];
    });
    assert.equal(shown.length, 1);
    const call = JSON.parse(shown[0]);
    assert.equal(call.method, 'ShowItems');
    assert.deepEqual(call.uris, [pathToFileURL(file).href]);
    const toasts = await driver.executeScript(() => Array.from(document.querySelectorAll('.toast.error'), (e) => e.textContent));
    assert.deepEqual(toasts, []);
    await driver.findElement({ css: '#backstage-back' }).click();
  });

  await t.test('another program\'s change puts up the bar, and Reload reads the file again', async () => {
    writeOrvd(file, 'Notes', '<p class="s-body">Second version, from elsewhere</p>');
    const text = await until(driver, () => {
      const bar = document.querySelector('.ov-file-watch-bar');
      return bar && !bar.hidden && bar.querySelector('.ov-file-watch-text').textContent;
    }, 15000);
    assert.equal(text, 'Notes für später.orvd was changed by another program.');
    assert.ok(await driver.executeScript(() => document.querySelector('.ov-file-watch-bar').previousElementSibling.classList.contains('ribbon')));
    await driver.findElement({ css: '.ov-file-watch-reload' }).click();
    await until(driver, () => document.querySelector('.ov-file-watch-bar').hidden, 15000);
    assert.match(await driver.executeScript(flowText), /Second version, from elsewhere/);
  });

  await t.test('a save over a change nobody answered asks first, then writes what is on screen', async () => {
    writeOrvd(file, 'Notes', '<p class="s-body">Third version, from elsewhere</p>');
    await until(driver, () => !document.querySelector('.ov-file-watch-bar').hidden, 15000);
    await driver.executeScript(() => {
      const d = document.getElementById('doc-frame').contentDocument;
      const flow = d.getElementById('flow');
      const r = d.createRange();
      r.selectNodeContents(flow.querySelector('p'));
      r.collapse(false);
      d.getSelection().removeAllRanges();
      d.getSelection().addRange(r);
      flow.focus();
    });
    await driver.actions().sendKeys(' and mine').perform();
    await until(driver, () => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.includes('and mine'), 10000);
    await driver.executeScript(() => document.getElementById('btn-save').click());
    const title = await until(driver, () => {
      const d = document.querySelector('dialog.ov-file-watch-ask');
      return d && d.querySelector('h2').textContent;
    }, 10000);
    assert.equal(title, 'Changed by another program');
    await driver.findElement({ css: 'dialog.ov-file-watch-ask .ov-close-guard-save' }).click();
    await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 15000);
    const saved = documentText(file);
    assert.match(saved, /Second version, from elsewhere and mine/);
    assert.doesNotMatch(saved, /Third version/);
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await driver.executeScript(() => document.querySelector('.ov-file-watch-bar').hidden), true,
      'the program\'s own save is not an outside change');
  });
});
