'use strict';
// Notices, the Opening indicator and the dialogs' shared keys.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, until, started, toasts } = require('../lib/page-env.js');

const EXPOSE = ['state', 'toast', 'opening', 'openModal', 'closeModal', 'setButtonLabel'];

async function ready() {
  const page = loadPage({ expose: EXPOSE });
  await started(page);
  page.document.getElementById('toast-container').textContent = '';
  return page;
}

function key(page, target, init) {
  const e = new page.window.KeyboardEvent('keydown', Object.assign({ bubbles: true, cancelable: true }, init));
  target.dispatchEvent(e);
  return e;
}

test('notices stack in order and each leaves 3.6 s after its own start; an error stays until it is dismissed', async () => {
  const page = await ready();
  const { toast } = page.window.__core;
  // Each notice's own start: a loaded machine may stretch the pauses between them.
  const started = [];
  toast('first');
  started.push(Date.now());
  await new Promise((r) => setTimeout(r, 150));
  toast('second', 'error');
  started.push(Date.now());
  await new Promise((r) => setTimeout(r, 150));
  toast('third', 'success');
  started.push(Date.now());
  assert.deepEqual(toasts(page.document), [{ text: 'first', kind: '' }, { text: 'second', kind: 'error' }, { text: 'third', kind: 'success' }]);
  await until(() => Date.now() - started[0] >= 3300, 4000);
  assert.equal(toasts(page.document).length, 3, 'all still shown before 3.6 s');
  for (const [i, left] of [[0, ['second', 'third']], [2, ['second']]]) {
    await until(() => toasts(page.document).length === left.length, 3000, ['first', '', 'third'][i] + ' to go');
    const gone = Date.now() - started[i];
    assert.ok(gone >= 3590 && gone < 5000, 'gone at ' + gone);
    assert.deepEqual(toasts(page.document).map((t) => t.text), left);
  }
  // The refusal is still there, its text the message alone, until its button is pressed.
  await new Promise((r) => setTimeout(r, 1500));
  assert.deepEqual(toasts(page.document), [{ text: 'second', kind: 'error' }]);
  const dismiss = page.document.querySelector('.toast.error .toast-dismiss');
  assert.equal(dismiss.getAttribute('aria-label'), 'Dismiss');
  dismiss.click();
  assert.deepEqual(toasts(page.document), []);
  page.window.close();
});

test('the Opening indicator shows, steps and hides, and a step while hidden changes nothing', async () => {
  const page = await ready();
  const { opening } = page.window.__core;
  await opening.step('Laying out the pages of nothing');
  assert.equal(page.document.getElementById('opening'), null);
  opening.show('Report.orvd');
  const box = page.document.getElementById('opening');
  assert.equal(box.getAttribute('role'), 'status');
  assert.equal(box.querySelector('.opening-text').textContent, 'Opening Report.orvd');
  assert.ok(box.querySelector('.opening-card .opening-bar span'));
  opening.show('Other.orvd');
  assert.equal(page.document.querySelectorAll('#opening').length, 1, 'one element, reused');
  await opening.step('Laying out the pages of Other.orvd');
  assert.equal(box.querySelector('.opening-text').textContent, 'Laying out the pages of Other.orvd');
  opening.hide();
  opening.hide();
  assert.equal(page.document.getElementById('opening'), null);
  assert.equal(opening.name, 'Other.orvd');
  page.window.close();
});

test('a dialog opens with its first field focused, or else its main button, and closes by class, never by attribute', async () => {
  const page = await ready();
  const { openModal, closeModal } = page.window.__core;
  const doc = page.document;
  openModal('modal-password');
  const dialog = doc.getElementById('modal-password');
  assert.equal(dialog.classList.contains('hidden'), false);
  await until(() => doc.activeElement === doc.getElementById('password-input'), 2000, 'the password field focused');
  closeModal('modal-password');
  assert.equal(dialog.classList.contains('hidden'), true);
  assert.equal(dialog.hasAttribute('hidden'), false);

  openModal('modal-recover');
  await until(() => doc.activeElement === doc.getElementById('recover-open'), 2000, 'a dialog without fields has its main button focused');

  openModal('modal-link');
  openModal('modal-anchor');
  assert.equal(doc.querySelectorAll('.modal:not(.hidden)').length, 3, 'opening one closes no other');
  page.window.close();
});

test('Escape hides every dialog and the File page', async () => {
  const page = await ready();
  const doc = page.document;
  page.window.__core.openModal('modal-table');
  page.window.__core.openModal('modal-find');
  doc.getElementById('backstage').classList.remove('hidden');
  key(page, doc.body, { key: 'Escape' });
  assert.equal(doc.querySelectorAll('.modal:not(.hidden)').length, 0);
  assert.ok(doc.getElementById('backstage').classList.contains('hidden'));
  page.window.close();
});

test('the File page takes the tab highlight while open and gives it back; a tab chosen meanwhile wins', async () => {
  const page = await ready();
  const doc = page.document;
  const tab = (name) => doc.querySelector('.ribbon-tab[data-tab="' + name + '"]');
  const active = () => Array.from(doc.querySelectorAll('.ribbon-tab.active'), (t) => t.getAttribute('data-tab'));
  const fileOpen = () => !doc.getElementById('backstage').classList.contains('hidden');
  tab('layout').click();
  assert.deepEqual(active(), ['layout']);
  const cases = [
    ['Back', () => doc.getElementById('backstage-back').click(), ['layout']],
    ['Escape', () => key(page, doc.body, { key: 'Escape' }), ['layout']],
    ['another tab', () => tab('home').click(), ['home']],
  ];
  for (const [how, close, after] of cases) {
    const before = active()[0];
    tab('file').click();
    assert.equal(fileOpen(), true, how);
    assert.deepEqual(active(), [], 'no tab is highlighted while the File page is open (' + how + ')');
    close();
    assert.equal(fileOpen(), false, how);
    assert.deepEqual(active(), after, how + ' after ' + before);
  }
  // The File page asked for the recent list each time it opened; its answers land first.
  await new Promise((r) => setTimeout(r, 20));
  page.window.close();
});

test('Enter in a dialog field presses its main button, with the exceptions that keep typing safe', async () => {
  const page = await ready();
  const doc = page.document;
  const { openModal } = page.window.__core;
  const pressed = [];
  for (const id of ['find-next', 'find-replace-all', 'table-ok']) doc.getElementById(id).addEventListener('click', () => pressed.push(id));
  // Only the keys are looked at here: a pressed Insert finds no document to change.
  page.window.__core.state.ready = false;
  openModal('modal-find');
  openModal('modal-table');

  const cases = [
    ['find-what', { key: 'Enter' }, ['find-next'], 'data-enter names Find next, not Replace all'],
    ['table-rows', { key: 'Enter' }, ['table-ok'], 'else the first primary button'],
    ['table-header', { key: 'Enter' }, [], 'a check box'],
    ['find-what', { key: 'Enter', shiftKey: true }, [], 'Shift held'],
    ['find-what', { key: 'Enter', ctrlKey: true }, [], 'Ctrl held'],
    ['find-what', { key: 'Enter', isComposing: true }, [], 'while composing'],
  ];
  for (const [id, init, expected, why] of cases) {
    pressed.length = 0;
    const e = key(page, doc.getElementById(id), init);
    assert.deepEqual(pressed, expected, why);
    assert.equal(e.defaultPrevented, expected.length > 0, why + ': default');
  }

  doc.getElementById('find-next').disabled = true;
  pressed.length = 0;
  key(page, doc.getElementById('find-what'), { key: 'Enter' });
  assert.deepEqual(pressed, [], 'a disabled main button');

  page.window.__core.closeModal('modal-table');
  pressed.length = 0;
  key(page, doc.getElementById('table-rows'), { key: 'Enter' });
  assert.deepEqual(pressed, [], 'a hidden dialog');
  page.window.close();
});

test('a button label changes its words and keeps its icon', async () => {
  const page = await ready();
  const { setButtonLabel } = page.window.__core;
  const button = page.document.getElementById('btn-save');
  assert.ok(button.querySelector('svg'));
  setButtonLabel('btn-save', 'Save now');
  assert.ok(button.querySelector('svg'), 'icon kept');
  assert.equal(button.querySelector('span').textContent, 'Save now');
  assert.equal(button.title, 'Save now');
  assert.equal(button.getAttribute('aria-label'), 'Save now');
  setButtonLabel('status-saved', 'Saved');
  assert.equal(page.document.getElementById('status-saved').textContent, 'Saved');
  page.window.close();
});
