'use strict';
// The update offer in the whole page under jsdom, against a fake native
// side: the bar placed under the ribbon's tabs, install or downloads by how
// the program was installed, saving first, and the gate that waits while a
// dialog is open.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, fakeShell, until } = require('../lib/page-env.js');

const OFFER = { version: '0.9.0', currentVersion: '0.8.1', notes: '', date: '', downloads: 'https://updates.example/downloads' };

async function boot(extra, updater) {
  const shell = fakeShell(Object.assign({
    now_iso: '2026-12-17T10:00:00+00:00', convert_job: null, launch_document: null, launch_refusal: null,
    read_recovery: null, clear_recovery: '', recent_documents: [], pdf_available: false,
    package_managed: false, can_update_in_place: true, open_in_browser: null,
  }, extra || {}));
  const steps = [];
  shell.updater = {
    check: () => Promise.resolve(updater && 'check' in updater ? updater.check : OFFER),
    downloadAndInstall: () => { steps.push('install'); return updater && updater.install ? Promise.reject(updater.install) : Promise.resolve(null); },
  };
  shell.process = { relaunch: () => { steps.push('relaunch'); return Promise.resolve(null); } };
  shell.event = { listen: () => Promise.resolve(() => {}) };
  const page = loadPage({ shell, expose: ['state'] });
  await until(() => page.window.__core.state.ready, 15000, 'the first document');
  return { page, shell, steps, w: page.window, $: (id) => page.document.getElementById(id) };
}

test('an update is offered under the tabs, installed after saving, and the program started again', async () => {
  const p = await boot();
  const found = await p.w.checkForUpdates();
  assert.equal(found.version, '0.9.0');
  await until(() => !p.$('update-bar').hidden, 2000, 'the bar shown');
  assert.equal(p.$('update-text').textContent, 'Ruze 0.9.0 is available.');
  assert.equal(p.page.document.querySelector('.ribbon-tabs').nextElementSibling, p.$('update-bar'));
  assert.deepEqual([p.$('update-install').hidden, p.$('update-site').hidden], [false, true]);
  p.$('update-install').click();
  await until(() => p.steps.includes('relaunch'), 2000, 'the relaunch');
  assert.deepEqual(p.steps, ['install', 'relaunch']);
  assert.equal(p.$('update-text').textContent, 'Ruze 0.9.0 is installed. Starting it again…');
  p.page.window.close();
});

test('a refused update says why and leaves the button usable; Later hides the bar', async () => {
  const p = await boot({}, { install: 'The update could not be verified, so nothing was changed.' });
  await p.w.checkForUpdates();
  await until(() => !p.$('update-bar').hidden, 2000, 'the bar shown');
  p.$('update-install').click();
  await until(() => p.$('update-text').textContent === 'The update could not be verified, so nothing was changed.', 2000, 'the refusal');
  assert.deepEqual(p.steps, ['install']);
  assert.equal(p.$('update-install').disabled, false);
  p.$('update-later').click();
  assert.equal(p.$('update-bar').hidden, true);
  p.page.window.close();
});

test('a program the package manager keeps offers the downloads page instead', async () => {
  for (const extra of [{ package_managed: true }, { can_update_in_place: false }]) {
    const p = await boot(extra);
    await p.w.checkForUpdates();
    await until(() => !p.$('update-bar').hidden, 2000, 'the bar shown');
    assert.deepEqual([p.$('update-install').hidden, p.$('update-site').hidden], [true, false]);
    p.$('update-site').click();
    await until(() => p.shell.calls.some((c) => c.cmd === 'open_in_browser'), 2000, 'the downloads page');
    assert.deepEqual(p.shell.calls.find((c) => c.cmd === 'open_in_browser').args, { url: OFFER.downloads });
    p.page.window.close();
  }
});

test('no update is no offer', async () => {
  const p = await boot({}, { check: null });
  assert.equal(await p.w.checkForUpdates(), null);
  assert.equal(p.$('update-bar').hidden, true);
  p.page.window.close();
});

test('the gate waits while a dialog is open and offers once it closes', async () => {
  const p = await boot();
  const doc = p.page.document;
  const modal = doc.querySelector('.modal');
  modal.classList.remove('hidden');
  let offered = 0;
  const done = p.w.OrvelUpdateGate.whenClear(doc, () => { offered += 1; }, 20);
  await new Promise((r) => setTimeout(r, 80));
  assert.equal(offered, 0, 'nothing offered over a dialog');
  modal.classList.add('hidden');
  await done;
  assert.equal(offered, 1);
  p.page.window.close();
});
