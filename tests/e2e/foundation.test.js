'use strict';
// The program as a whole: it starts, serves its page under the policy, and
// the page reaches the native side only through the granted roads.
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { execFileSync } = require('node:child_process');
const { launch, until, invoke } = require('../lib/engine');

test('the program starts, serves its page and answers commands', async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;

  await t.test('the window is titled Ruze and the page booted', async () => {
    await until(driver, () => document.readyState === 'complete' && !!window.__ORVEL__);
    assert.match(await driver.getCurrentUrl(), /^ruvivudod:\/\/localhost\//);
    await until(driver, () => document.title === 'Untitled document — Ruze');
    assert.equal(await driver.getTitle(), 'Untitled document — Ruze');
  });

  await t.test('the X window carries the page\'s title', async () => {
    // The web view tells the window of its title after the page sets it, a
    // main-loop turn or more later.
    let names = '';
    for (let waited = 0; waited < 5000 && !/Untitled document — Ruze/.test(names); waited += 100) {
      try {
        names = execFileSync('xdotool', ['search', '--name', ' — Ruze$', 'getwindowname'], { encoding: 'utf8' });
      } catch {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
    assert.match(names, /Untitled document — Ruze/);
  });

  await t.test('a command round-trips and the About record keeps its key order', async () => {
    const r = await invoke(driver, 'about_info', {});
    assert.equal(r.ok, true);
    assert.deepEqual(Object.keys(r.value), ['app', 'version', 'suiteVersion', 'release', 'build',
      'commit', 'commitDate', 'modified', 'gitState', 'built', 'target', 'profile', 'orvelShell']);
    assert.equal(r.value.app, 'Ruze');
    assert.equal(r.value.version, '0.8.1');
    const unknown = await invoke(driver, 'Now_iso_nothing', {});
    assert.deepEqual(unknown, { ok: false, error: 'Command Now_iso_nothing not found' });
  });

  await t.test('the page is a secure context with crypto.subtle and the test flag', async () => {
    const facts = await driver.executeScript(() => ({
      secure: window.isSecureContext,
      subtle: !!(window.crypto && window.crypto.subtle),
      testing: window.__ORVEL__.testing,
    }));
    assert.deepEqual(facts, { secure: true, subtle: true, testing: true });
  });

  await t.test('an inline script added to the markup does not run', async () => {
    const ran = await driver.executeAsyncScript((done) => {
      window.__inlineRan = false;
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true;';
      document.body.appendChild(s);
      const img = document.createElement('img');
      img.setAttribute('onerror', 'window.__inlineRan = true;');
      img.src = 'data:,broken';
      document.body.appendChild(img);
      setTimeout(() => { done(window.__inlineRan); }, 300);
    });
    assert.equal(ran, false);
  });

  await t.test('the allow-list refuses what the window may not do to itself', async () => {
    for (const op of ['hide', 'set_size', 'set_position', 'create']) {
      const r = await invoke(driver, `plugin:window|${op}`, { label: 'main' });
      assert.deepEqual(r, { ok: false, error: `Command plugin:window|${op} not allowed by ACL` });
    }
    const title = await invoke(driver, 'plugin:window|set_title', { label: 'main', value: 'Ruze' });
    assert.equal(title.ok, true);
    const max = await invoke(driver, 'plugin:window|is_maximized', { label: 'main' });
    assert.deepEqual(max, { ok: true, value: false });
    const colour = await invoke(driver, 'plugin:window|set_background_color', { label: 'main', value: 'rgb(32, 33, 36)' });
    assert.deepEqual(colour, { ok: true, value: null });
    const unreadable = await invoke(driver, 'plugin:window|set_background_color', { label: 'main', value: 'sky-ish' });
    assert.deepEqual(unreadable, { ok: false, error: 'The window\'s background cannot be set to "sky-ish": it is not a colour.' });
    const dialog = await invoke(driver, 'plugin:dialog|open', {});
    assert.equal(dialog.ok, false);
  });

  await t.test('a navigation to another origin is refused and nothing is fetched', async () => {
    let hits = 0;
    const server = http.createServer((req, res) => { hits++; res.end('<h1>elsewhere</h1>'); });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    try {
      const url = `http://127.0.0.1:${server.address().port}/`;
      await driver.executeScript((u) => { window.location.href = u; }, url);
      await new Promise((r) => setTimeout(r, 800));
      await driver.executeScript((u) => { window.open(u); }, url);
      await new Promise((r) => setTimeout(r, 500));
      assert.match(await driver.getCurrentUrl(), /^ruvivudod:\/\/localhost\//);
      assert.equal(hits, 0);
    } finally {
      server.close();
    }
  });
});

test('local storage survives a restart', async (t) => {
  const first = await launch();
  const home = first.home;
  try {
    await until(first.driver, () => document.readyState === 'complete');
    await first.driver.executeScript(() => localStorage.setItem('ruvivudod.test', 'kept'));
    // The engine writes local storage to disk on a one-second timer; a quit
    // inside that second races the driver's kill on a loaded machine.
    await new Promise((r) => setTimeout(r, 1500));
  } finally {
    await first.quit();
  }
  const second = await launch({ home });
  t.after(() => second.quit());
  await until(second.driver, () => document.readyState === 'complete');
  assert.equal(await second.driver.executeScript(() => localStorage.getItem('ruvivudod.test')), 'kept');
});
