'use strict';
// The form lock: what it refuses, how it looks, and unlocking, removing and protecting.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeEditor } = require('./helpers/editor.js');

const same = (actual, expected, msg) => assert.deepEqual(JSON.parse(JSON.stringify(actual)), expected, msg);
const settle = (ms = 0) => new Promise((r) => setTimeout(r, ms));

const FORM = '<p class="s-body">Name: <span id="name" data-orvelpage-sdt-pr="&lt;w:text/&gt;">type here</span></p>' +
  '<p class="s-body">Agree <span id="box" data-orvelpage-sdt-pr="&lt;w14:checkbox/&gt;">\u2610</span></p>';

function locked(kept = [], extra = {}) {
  return makeEditor(extra).mount(FORM, { page: {}, protection: { edit: 'forms', enforced: true, kept } });
}

// Waits until the password dialog is open, types and presses OK.
async function answer(ed, text, again) {
  const d = ed.page.window.document;
  for (let i = 0; i < 100 && d.getElementById('modal-password').classList.contains('hidden'); i++) await settle(1);
  d.getElementById('password-input').value = text;
  if (again !== undefined) d.getElementById('password-again').value = again;
  d.getElementById('password-ok').click();
}

async function lockWith(password, spins = 10) {
  const DocProtect = require('../../page/doc-protect.js');
  return DocProtect.make(password, { spins });
}

test('which documents are locked', () => {
  const cases = [
    [{ edit: 'forms', enforced: true }, true],
    [{ edit: 'forms', enforced: false }, false],
    [{ edit: 'forms', enforced: 'true' }, false],
    [{ edit: 'readOnly', enforced: true }, false],
    [undefined, false],
  ];
  for (const [protection, want] of cases) {
    const ed = makeEditor().mount('<p class="s-body">x</p>', { page: {}, protection });
    assert.equal(ed.E.formLocked(), want, JSON.stringify(protection));
    const d = ed.page.window.document;
    assert.equal(d.body.classList.contains('form-locked'), want);
    assert.equal(d.getElementById('form-lock').hidden, !want);
    assert.equal(d.querySelector('.ribbon-panel[data-tab="home"]').hasAttribute('inert'), want);
    assert.equal(d.querySelector('.ribbon-panel[data-tab="view"]').hasAttribute('inert'), false);
    assert.equal(d.getElementById('btn-unprotect-form').disabled, !protection);
  }
});

test('a locked form refuses every road but its text fields', () => {
  const ed = locked();
  const outside = ed.flow.firstChild.firstChild;
  const name = ed.flow.querySelector('#name').firstChild;
  const box = ed.flow.querySelector('#box').firstChild;
  ed.select(outside, 2);
  assert.equal(ed.input('insertText', { data: 'x' }).defaultPrevented, true, 'typing outside a field');
  assert.equal(ed.key('Enter').defaultPrevented, true);
  assert.equal(ed.key('Backspace').defaultPrevented, true);
  ed.select(name, 2);
  assert.equal(ed.input('insertText', { data: 'x' }).defaultPrevented, false, 'typing in a text field');
  assert.equal(ed.input('insertParagraph').defaultPrevented, true, 'no new line even in a field');
  assert.equal(ed.key('Enter').defaultPrevented, true);
  assert.equal(ed.key('Backspace').defaultPrevented, false);
  ed.select(box, 0);
  assert.equal(ed.input('insertText', { data: 'x' }).defaultPrevented, true, 'a check box takes no text');
  // the edit wrapper: message, nothing recorded, nothing marked
  ed.E.edit('style', () => { throw new Error('must not run'); })();
  same(ed.toasts(), ['This form is locked. Only its fields can be filled in.']);
  assert.equal(ed.E.history().state().depth, 0);
  assert.equal(ed.state.dirty, false);
});

test('Tab in a locked form moves between the fields only', () => {
  const ed = locked();
  ed.select(ed.flow.firstChild.firstChild, 1);
  const e = ed.key('Tab');
  assert.equal(e.defaultPrevented, true);
  assert.equal(ed.range().startContainer.parentNode.id || ed.range().startContainer.id, 'name');
  ed.key('Tab');
  ed.key('Tab');
  assert.equal(ed.range().startContainer.parentNode.id, 'box');
  assert.equal(ed.html().includes('doc-tab'), false);
});

test('a selection that reaches out of a text field is refused like one outside it', () => {
  const ed = locked();
  const name = ed.flow.querySelector('#name').firstChild;
  ed.select(name, 1, ed.flow.lastChild.firstChild, 2);
  assert.equal(ed.input('insertText', { data: 'x' }).defaultPrevented, true, 'typing over the edge of a field');
  assert.equal(ed.input('deleteContentBackward').defaultPrevented, true, 'deleting over the edge of a field');
  ed.select(name, 1, name, 3);
  assert.equal(ed.input('insertText', { data: 'x' }).defaultPrevented, false, 'inside the field it is typing');
});

test('a click on a check box turns it over as one undo step', () => {
  const ed = makeEditor().mount(FORM);
  const click = new ed.frame.window.MouseEvent('click', { bubbles: true, cancelable: true });
  ed.flow.querySelector('#box').firstChild.parentNode.dispatchEvent(click);
  assert.equal(click.defaultPrevented, true);
  assert.equal(ed.flow.querySelector('#box').textContent, '\u2612');
  assert.equal(ed.E.history().state().depth, 1);
  assert.equal(ed.state.dirty, true);
});

test('unlocking a lock without a password asks nothing; the record stays', async () => {
  const ed = locked();
  await ed.E.unlockForm();
  assert.equal(ed.E.formLocked(), false);
  same(ed.toasts(), ['Unlocked for this session. The file keeps its protection when it is saved.']);
  assert.ok(ed.state.manifest.protection);
  assert.equal(ed.page.window.document.getElementById('btn-unprotect-form').disabled, false);
});

test('unlocking with a password: a wrong one keeps the dialog open, the right one unlocks once', async () => {
  const ed = locked(await lockWith('letmein'));
  const d = ed.page.window.document;
  const pending = ed.E.unlockForm();
  await answer(ed, 'nope');
  for (let i = 0; i < 200 && d.getElementById('password-error').textContent !== 'That password is not right.'; i++) await settle(1);
  assert.equal(d.getElementById('password-error').textContent, 'That password is not right.');
  assert.equal(d.getElementById('modal-password').classList.contains('hidden'), false);
  assert.equal(d.getElementById('password-message').textContent, 'This form is protected with a password. Enter it to unlock the form.');
  await answer(ed, 'letmein');
  await pending;
  assert.equal(ed.E.formLocked(), false);
  assert.equal(d.getElementById('modal-password').classList.contains('hidden'), true);
  assert.equal(d.getElementById('password-input').value, '', 'the field is emptied');
  // Remove protection afterwards in the same session asks nothing
  await ed.E.removeProtection();
  assert.equal(ed.state.manifest.protection, undefined);
  assert.ok(ed.toasts().includes('Protection removed. Save the file to keep it off.'));
  assert.equal(ed.state.dirty, true);
});

test('closing the dialog while it checks ends the operation; the late answer changes nothing', async () => {
  const ed = locked(await lockWith('slow', 200000));
  const d = ed.page.window.document;
  const pending = ed.E.unlockForm();
  await answer(ed, 'slow');
  assert.equal(d.getElementById('password-error').textContent, 'Checking…');
  d.getElementById('modal-password').classList.add('hidden');
  await pending;
  await settle(50);
  assert.equal(ed.E.formLocked(), true);
});

test('locks that cannot be checked stay on, with the reason', async () => {
  const older = locked([['w:hash', 'NRgcV/JMLT4j9ape4+EpH2MTUpk='], ['w:salt', '8zSnFOd1vuhvvZMy9Eeu7Q==']]);
  await older.E.unlockForm();
  assert.equal(older.E.formLocked(), true);
  same(older.toasts(), ["This file's password was made in a way Ruze cannot check. Open it in Word to remove the protection."]);
  // a check that fails keeps the lock and the dialog, with the reason
  const kept = await lockWith('pw');
  const failing = locked(kept);
  failing.page.window.DocProtect.check = () => Promise.reject(new Error('no digest'));
  const d = failing.page.window.document;
  const pending = failing.E.unlockForm();
  await answer(failing, 'pw');
  for (let i = 0; i < 200 && d.getElementById('password-error').textContent === 'Checking…'; i++) await settle(1);
  assert.equal(d.getElementById('password-error').textContent, 'This password cannot be checked here.');
  assert.equal(failing.E.formLocked(), true);
  d.getElementById('modal-password').classList.add('hidden');
  await pending;
  assert.equal(failing.E.formLocked(), true);
});

test('protecting a form', async (t) => {
  await t.test('both fields empty: a lock with no password', async () => {
    const ed = makeEditor().mount('<p class="s-body">x</p>', { page: {} });
    const pending = ed.E.protectForm();
    await answer(ed, '', '');
    await pending;
    same(ed.state.manifest.protection, { edit: 'forms', enforced: true, kept: [] });
    assert.equal(ed.E.formLocked(), true);
    assert.ok(ed.toasts().includes('The form is protected, with no password.'));
    assert.equal(ed.E.history().state().depth, 0, 'the lock is not an undo step');
  });
  await t.test('two different passwords keep the dialog open', async () => {
    const ed = makeEditor().mount('<p class="s-body">x</p>', { page: {} });
    const d = ed.page.window.document;
    const pending = ed.E.protectForm();
    await answer(ed, 'one', 'two');
    assert.equal(d.getElementById('password-error').textContent, 'The two passwords are different.');
    assert.equal(d.getElementById('password-again-row').hidden, false);
    d.getElementById('password-again').value = 'one';
    d.getElementById('password-ok').click();
    await pending;
    const kept = JSON.parse(JSON.stringify(ed.state.manifest.protection.kept));
    same(kept.map((p) => p[0]), ['w:algorithmName', 'w:hashValue', 'w:saltValue', 'w:spinCount']);
    assert.ok(ed.toasts().includes('Protecting the form…'));
    assert.ok(ed.toasts().includes('The form is protected with a password.'));
    const DocProtect = require('../../page/doc-protect.js');
    assert.equal(await DocProtect.check({ kept }, 'one'), 'ok');
  });
  await t.test('a password that cannot be made changes nothing, and says why', async () => {
    const ed = makeEditor().mount('<p class="s-body">x</p>', { page: {} });
    ed.page.window.DocProtect.make = () => Promise.reject(new Error('no random source'));
    const pending = ed.E.protectForm();
    await answer(ed, 'pw', 'pw');
    await pending;
    assert.equal(ed.state.manifest.protection, undefined);
    assert.ok(ed.toasts().includes('The password could not be made: no random source'));
  });
  await t.test('cancelling changes nothing and says nothing', async () => {
    const ed = makeEditor().mount('<p class="s-body">x</p>', { page: {} });
    const d = ed.page.window.document;
    const pending = ed.E.protectForm();
    for (let i = 0; i < 100 && d.getElementById('modal-password').classList.contains('hidden'); i++) await settle(1);
    ed.key('Escape');
    assert.equal(await pending, undefined);
    assert.equal(ed.state.manifest.protection, undefined);
    same(ed.toasts(), []);
  });
});
