'use strict';
// The shell's bridge scripts (page/shell/bridge/), as the shell injects them at
// document start: run in a bare context whose window has only what WebKit gives
// a page (webkit.messageHandlers), with a fake native side answering postMessage.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const BRIDGE = path.join(__dirname, '../../page/shell/bridge');
const FILES = ['core.js', 'dialog.js', 'process.js', 'updater.js'];

// A top-level window with the "orvel" handler (and "orvelTesting" when
// `testing`). `answer(message)` gives the reply object for one message.
function bridge({ testing = false, channel = true, frame = false, answer } = {}) {
  const posted = [];
  const errors = [];
  const handlers = {};
  if (channel) {
    handlers.orvel = {
      postMessage(text) {
        const message = JSON.parse(text);
        posted.push(message);
        const reply = answer ? answer(message) : { ok: true, value: null };
        return Promise.resolve(JSON.stringify(reply));
      },
    };
  }
  if (testing) handlers.orvelTesting = { postMessage() {} };
  const window = { webkit: { messageHandlers: handlers } };
  window.top = frame ? {} : window;
  const context = vm.createContext({ window, console: { error: (e) => errors.push(e) } });
  for (const file of FILES) {
    vm.runInContext(fs.readFileSync(path.join(BRIDGE, file), 'utf8'), context, { filename: file });
  }
  return { window, shell: window.__ORVEL__, posted, errors };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('a command travels as {cmd, args} and its promise takes the reply\'s value or error text', async () => {
  const { shell, posted } = bridge({
    answer: (m) => (m.cmd === 'now_iso' ? { ok: true, value: '2026-12-12T09:05:07+00:00' }
      : { ok: false, error: 'Command ' + m.cmd + ' not found' }),
  });
  assert.equal(await shell.invoke('now_iso'), '2026-12-12T09:05:07+00:00');
  await assert.rejects(shell.invoke('nothing', { a: 1 }), (e) => e === 'Command nothing not found');
  assert.deepEqual(posted, [{ cmd: 'now_iso', args: {} }, { cmd: 'nothing', args: { a: 1 } }]);

  const circular = {};
  circular.self = circular;
  await assert.rejects(shell.invoke('save_document', circular),
    (e) => typeof e === 'string' && e.startsWith('invalid args for command `save_document`: '));
  assert.equal(posted.length, 2, 'arguments that cannot be sent are never posted');

  const alone = bridge({ channel: false });
  await assert.rejects(alone.shell.invoke('now_iso'), (e) => e === 'the shell is not available');
});

test('the interface is installed once, in the top frame only, and says whether tests drive it', () => {
  assert.equal(bridge({ frame: true }).window.__ORVEL__, undefined);
  assert.equal(bridge().shell.testing, false);
  const driven = bridge({ testing: true }).shell;
  assert.equal(driven.testing, true);
  assert.throws(() => { 'use strict'; driven.testing = false; }, TypeError);
  assert.deepEqual(Object.keys(driven).sort(),
    ['app', 'dialog', 'event', 'invoke', 'process', 'testing', 'updater', 'window']);

  // A second run of the core (a second injection) keeps the first interface.
  const { window, shell } = bridge();
  const context = vm.createContext({ window, console });
  vm.runInContext(fs.readFileSync(path.join(BRIDGE, 'core.js'), 'utf8'), context);
  assert.equal(window.__ORVEL__, shell);
});

test('events reach every listener, a throwing one does not stop the rest, and unlisten stops one once', async () => {
  const { shell, posted, errors } = bridge();
  const seen = [];
  const stop = await shell.event.listen('file-changed', (e) => seen.push(['first', e.payload]));
  await shell.event.listen('file-changed', () => { throw new Error('listener fault'); });
  await shell.event.listen('file-changed', (e) => seen.push(['third', e.payload]));
  shell.__dispatch({ event: 'file-changed', payload: { id: 'f1', change: 'changed' } });
  shell.__dispatch({ event: 'orvel://resize', payload: {} });
  assert.deepEqual(seen, [['first', { id: 'f1', change: 'changed' }], ['third', { id: 'f1', change: 'changed' }]]);
  assert.equal(errors.length, 1);

  stop();
  stop();
  await settle();
  shell.__dispatch({ event: 'file-changed', payload: 2 });
  assert.deepEqual(seen.slice(2), [['third', 2]]);
  assert.deepEqual(posted.map((m) => m.cmd + ' ' + m.args.event), [
    'plugin:event|listen file-changed', 'plugin:event|listen file-changed', 'plugin:event|listen file-changed',
    'plugin:event|unlisten file-changed',
  ]);
});

test('a close request ends in destroy once the handler is done, unless it prevented it', async () => {
  for (const [name, handler, destroyed] of [
    ['an accepting handler', () => {}, true],
    ['a handler that waits first', () => new Promise((resolve) => setTimeout(resolve, 5)), true],
    ['a preventing handler', (request) => request.preventDefault(), false],
  ]) {
    const { shell, posted } = bridge();
    await shell.window.getCurrent().onCloseRequested(handler);
    shell.__dispatch({ event: 'orvel://close-requested', payload: null });
    await new Promise((resolve) => setTimeout(resolve, 20));
    const destroys = posted.filter((m) => m.cmd === 'plugin:window|destroy');
    assert.deepEqual(destroys, destroyed ? [{ cmd: 'plugin:window|destroy', args: { label: 'main' } }] : [], name);
  }
});

test('the members send what the shell expects of each call', async () => {
  const { shell, posted } = bridge({ answer: () => ({ ok: true, value: true }) });
  const calls = [
    [() => shell.dialog.message('Saved.', 'Ruze'), 'plugin:dialog|message',
      { message: 'Saved.', title: 'Ruze', kind: 'info', buttons: 'ok' }, undefined],
    [() => shell.dialog.ask('Replace it?', { kind: 'warning' }), 'plugin:dialog|message',
      { message: 'Replace it?', title: null, kind: 'warning', buttons: 'yes-no' }, true],
    [() => shell.dialog.confirm(42), 'plugin:dialog|message',
      { message: '42', title: null, kind: 'info', buttons: 'ok-cancel' }, true],
    [() => shell.process.exit(), 'plugin:process|exit', { code: 0 }, true],
    [() => shell.updater.check(), 'plugin:updater|check', {}, true],
    [() => shell.window.getCurrent().setTitle(7), 'plugin:window|set_title', { label: 'main', value: '7' }, true],
    [() => shell.event.emit('note'), 'plugin:event|emit', { event: 'note', payload: null }, true],
  ];
  for (const [call, cmd, args, value] of calls) {
    assert.equal(await call(), value, cmd);
    assert.deepEqual(posted.pop(), { cmd, args });
  }
  assert.ok(Object.isFrozen(shell.dialog) && Object.isFrozen(shell.process) && Object.isFrozen(shell.updater));
});
