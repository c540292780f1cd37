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
function bridge({ testing = false, channel = true, frame = false, answer, fetch } = {}) {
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
  const typed = [];
  handlers.orvelTyping = { postMessage: (m) => typed.push(m) };
  const window = { webkit: { messageHandlers: handlers } };
  window.top = frame ? {} : window;
  if (fetch) Object.assign(window, { fetch, location: { href: 'ruvivudod://localhost/' }, crypto: require('node:crypto').webcrypto });
  const context = vm.createContext({ window, URL, TextDecoder, console: { error: (e) => errors.push(e) } });
  for (const file of FILES) {
    vm.runInContext(fs.readFileSync(path.join(BRIDGE, file), 'utf8'), context, { filename: file });
  }
  return { window, shell: window.__ORVEL__, posted, errors, typed };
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

test('the start-up replies handed over with the page answer the first ask of each command, and only the first', async () => {
  const { window, shell, posted } = bridge({ answer: (m) => ({ ok: true, value: 'asked ' + m.cmd }) });
  // As the shell's start script defines it, after the interface exists.
  Object.defineProperty(window, '__ORVEL_START__', {
    value: {
      convert_job: { ok: true, value: null },
      launch_document: { ok: true, value: { id: 'f1', name: 'Report.orvd' } },
      launch_refusal: { ok: false, error: 'the file-id table is missing' },
    },
    configurable: true,
  });
  assert.equal(await shell.invoke('convert_job'), null);
  assert.deepEqual(await shell.invoke('launch_document'), { id: 'f1', name: 'Report.orvd' });
  await assert.rejects(shell.invoke('launch_refusal'), (e) => e === 'the file-id table is missing');
  assert.deepEqual(posted, [], 'nothing crossed to the native side');
  // A second ask of the same command is the native side's to answer.
  assert.equal(await shell.invoke('convert_job'), 'asked convert_job');
  assert.equal(await shell.invoke('now_iso'), 'asked now_iso');
  assert.deepEqual(posted.map((m) => m.cmd), ['convert_job', 'now_iso']);
});

test('once the page takes typing, the start-up replies left unasked are dropped and the native side answers', async () => {
  const { window, shell, posted, typed } = bridge({ answer: (m) => ({ ok: true, value: 'asked ' + m.cmd }) });
  Object.defineProperty(window, '__ORVEL_START__', {
    value: { now_iso: { ok: true, value: '2026-12-18T09:00:00Z' }, cite_styles: { ok: true, value: [] } },
    configurable: true,
  });
  assert.deepEqual(await shell.invoke('cite_styles'), []);
  shell.takesTyping();
  // An hour on, File > New asks the time: it is now's, not the start's.
  assert.equal(await shell.invoke('now_iso'), 'asked now_iso');
  assert.deepEqual(Object.keys(window.__ORVEL_START__), []);
  assert.deepEqual(posted.map((m) => m.cmd), ['now_iso']);
  shell.takesTyping();
  assert.equal(typed.length, 2, 'the shell hears each time the page takes typing');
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

// The native side's scheme as the bridge meets it: the parked texts it serves by
// /.reply/NAME/PIECE, and the strings posted to /.apart/NAME (or refused: `refuse`).
function scheme(parked, { refuse = false } = {}) {
  const sent = new Map();
  const fetch = (url, init = {}) => {
    const at = new URL(url);
    const apart = /^\/\.apart\/([0-9a-f]{32})$/.exec(at.pathname);
    if (apart && init.method === 'POST') {
      if (!refuse) sent.set(apart[1], init.body);
      return Promise.resolve({ ok: !refuse });
    }
    const piece = parked[decodeURIComponent(at.pathname.replace('/.reply/', ''))];
    if (piece === undefined) return Promise.resolve({ ok: false });
    const bytes = typeof piece === 'string' ? Buffer.from(piece) : piece;
    return Promise.resolve({
      ok: true,
      text: () => Promise.resolve(bytes.toString()),
      arrayBuffer: () => Promise.resolve(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)),
    });
  };
  return { fetch, sent };
}

test('a reply\'s long strings are fetched apart and put back where it names them, one of them in two pieces', async () => {
  const e = Buffer.from('caf\u00e9 ' + '"'.repeat(5));
  const { fetch } = scheme({
    'big/0': JSON.stringify({ ok: true, value: { html: '\u0000n1', list: [1, '\u0000n2', '\u0000n3'] }, apart: { n1: 1, n2: 2 } }),
    'n1/0': '<p>long</p>',
    'n2/0': e.subarray(0, 4), // the piece ends inside the two bytes of é
    'n2/1': e.subarray(4),
  });
  const { shell } = bridge({ fetch, answer: () => ({ ok: true, parked: 'big', pieces: 1 }) });
  // Made in the bridge's own context: compared by their JSON.
  assert.deepEqual(JSON.parse(JSON.stringify(await shell.invoke('open_document'))),
    { html: '<p>long</p>', list: [1, 'caf\u00e9 """""', '\u0000n3'] }, 'a name the reply does not list stays as it is');
  const lost = bridge({ fetch, answer: () => ({ ok: true, value: '\u0000gone', apart: { gone: 1 } }) });
  await assert.rejects(lost.shell.invoke('open_document'), (err) => err === 'the reply was lost on its way from the native side');
});

test('a command\'s long strings are sent ahead and named in their places, and later commands are posted after it', async () => {
  const { fetch, sent } = scheme({});
  const long = 'x'.repeat(300 * 1024);
  const { shell, posted } = bridge({ fetch });
  const saving = shell.invoke('save_document', { assets: { 'a.png': long, 'b.png': 'short' }, parts: [long + 'y'] });
  const asking = shell.invoke('now_iso');
  await Promise.all([saving, asking]);
  assert.deepEqual(posted.map((m) => m.cmd), ['save_document', 'now_iso'], 'posted in the order asked');
  const [save, now] = posted;
  assert.equal(save.apart.length, 2);
  assert.equal(save.args.assets['b.png'], 'short');
  assert.equal(save.args.assets['a.png'], '\u0000' + save.apart[0]);
  assert.equal(save.args.parts[0], '\u0000' + save.apart[1]);
  assert.equal(sent.get(save.apart[0]), long);
  assert.equal(sent.get(save.apart[1]), long + 'y');
  assert.deepEqual(now, { cmd: 'now_iso', args: {} }, 'a command without long strings goes as it is');

  const refused = bridge({ fetch: scheme({}, { refuse: true }).fetch });
  await assert.rejects(refused.shell.invoke('save_document', { a: long }),
    (err) => err === 'the arguments of command `save_document` were lost on their way to the native side');
  assert.equal(refused.posted.length, 0, 'a command whose strings were not taken is never posted');
});
