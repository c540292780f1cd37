'use strict';
// The caption the page draws in the ribbon's tab strip, on the real window
// under Xvfb: with no window manager, under openbox without a compositor,
// under openbox with a compositor (the toolkit's frame with its shadow), with
// a window manager that draws shadows from the window's property, and with
// KWin's button order. Its buttons, the strip's drag and the edge resize work
// on the window; the close button goes through the close guard.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { launch, until, invoke, makeHome } = require('../lib/engine');

const SHOTS = process.env.ORVEL_SHOTS || path.join(os.tmpdir(), 'ruvivudod-window-chrome');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

function run(cmd, args) {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', timeout: 20000, stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return '';
  }
}

const have = (tool) => run('sh', ['-c', `command -v ${tool}`]) !== '';
const missing = ['openbox', 'xcompmgr', 'xprop', 'xdotool'].filter((t) => !have(t));

// A helper program this test started, ended by its own id. One that has not
// gone 3 s after SIGTERM is killed (an openbox was seen to stay, and the test
// file then never ended, holding the whole run).
function helper(cmd, args) {
  const child = spawn(cmd, args, { stdio: 'ignore' });
  return {
    child,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once('exit', resolve);
      child.kill('SIGTERM');
      setTimeout(() => {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        setTimeout(resolve, 1000);
      }, 3000);
    }),
  };
}

async function waitFor(check, ms, what) {
  if (process.env.ORVEL_STEPS) console.error('waiting for', what);
  const end = Date.now() + ms;
  for (;;) {
    const v = check();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await pause(100);
  }
}

// An openbox of our own; what an earlier one said of itself is removed first,
// so its start is seen.
async function startOpenbox() {
  run('xprop', ['-root', '-remove', '_NET_SUPPORTING_WM_CHECK']);
  run('xprop', ['-root', '-remove', '_NET_SUPPORTED']);
  const wm = helper('openbox', ['--sm-disable']);
  await waitFor(() => /window id/.test(run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])), 10000, 'openbox');
  return wm;
}

// Adds hints to what the running window manager says it supports, standing
// in for one that supports them (openbox supports neither of ours).
function announce(...hints) {
  run('/usr/bin/python3', [path.join(__dirname, '..', 'lib', 'announce-wm-hints.py'), ...hints]);
}

// xcompmgr takes the compositing selection as it starts; it prints nothing.
async function startCompositor() {
  const cm = helper('xcompmgr', []);
  await pause(800);
  return cm;
}

// The program's own window (not a frame the window manager made for it).
async function ourWindow() {
  return waitFor(() => run('xdotool', ['search', '--onlyvisible', '--name', ' — Ruze$']).split('\n')[0], 15000, 'the window');
}

function property(win, name) {
  return run('xprop', ['-id', win, name]);
}

function numbers(text) {
  const m = /=\s*(.*)$/.exec(text);
  return m ? m[1].split(',').map((s) => Number(s.trim())) : null;
}

function geometry(win) {
  const out = run('xdotool', ['getwindowgeometry', '--shell', win]);
  const get = (k) => Number((new RegExp(`^${k}=(\\d+)`, 'm').exec(out) || [])[1]);
  return { x: get('X'), y: get('Y'), width: get('WIDTH'), height: get('HEIGHT') };
}

function screenshotRoot(name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  const file = path.join(SHOTS, name + '.png');
  run('import', ['-window', 'root', file]);
  return file;
}

async function drawnCaption(driver) {
  await until(driver, () => document.documentElement.classList.contains('ov-caption-drawn') &&
    !!(window.RuvivUdod && document.getElementById('doc-frame').contentDocument.getElementById('flow')), 20000);
  return driver.executeScript(() => {
    const host = document.querySelector('[data-ov-caption-host]');
    const side = (cls) => Array.from(host.querySelectorAll(`.ov-titlebar-controls.${cls} [data-ov-window-button]`),
      (b) => b.getAttribute('data-ov-window-button'));
    return {
      left: side('ov-titlebar-left'),
      right: side('ov-titlebar-right'),
      leftFirst: host.firstElementChild.classList.contains('ov-titlebar-left'),
      rightLast: host.lastElementChild.classList.contains('ov-titlebar-right'),
      title: document.querySelector('span.ov-titlebar-title').textContent,
    };
  });
}

async function windowButton(driver, kind) {
  return driver.findElement({ css: `[data-ov-window-button="${kind}"]` });
}

async function isMaximised(driver) {
  const r = await invoke(driver, 'plugin:window|is_maximized', { label: 'main' });
  return r.value;
}

test('the page-drawn caption on the real window', { skip: missing.length ? `not installed: ${missing.join(', ')}` : false }, async (t) => {
  await t.test('with no window manager: the toolkit\'s buttons on the right, square and unshadowed', { timeout: 120000 }, async (t) => {
    const app = await launch();
    t.after(() => app.quit());
    const { driver } = app;
    const caption = await drawnCaption(driver);
    assert.deepEqual(caption.left, []);
    assert.deepEqual(caption.right, ['minimize', 'maximize', 'close']);
    assert.ok(caption.rightLast, 'the buttons end the strip');
    assert.equal(caption.title, 'Ruze', 'a new document has no name yet');
    const look = await invoke(driver, 'titlebar_appearance');
    assert.deepEqual(look.value, { platform: 'linux', left: [], right: ['minimize', 'maximize', 'close'], rounded: false, shadow: 'none' });
    const again = await invoke(driver, 'titlebar_install');
    assert.equal(again.ok, true, 'a second install changes nothing and succeeds');
  });

  await t.test('KWin\'s button order from its kwinrc', { timeout: 120000 }, async (t) => {
    const home = makeHome();
    fs.writeFileSync(path.join(home, '.config', 'kwinrc'),
      '[org.kde.kdecoration2]\nButtonsOnLeft=XM\nButtonsOnRight=HIA\n');
    const app = await launch({ home, env: { XDG_CURRENT_DESKTOP: 'KDE' } });
    t.after(() => app.quit());
    const caption = await drawnCaption(app.driver);
    assert.deepEqual(caption.left, ['close']);
    assert.deepEqual(caption.right, ['minimize', 'maximize']);
    assert.ok(caption.leftFirst, 'the close button starts the strip');
  });

  await t.test('under openbox without a compositor: no frame, and the buttons, drag and edges work', { timeout: 180000 }, async (t) => {
    const wm = await startOpenbox();
    t.after(() => wm.stop());
    const app = await launch();
    t.after(() => app.quit());
    const { driver } = app;
    await drawnCaption(driver);
    const win = await ourWindow();
    await waitFor(() => {
      const extents = numbers(property(win, '_NET_FRAME_EXTENTS'));
      return extents && extents.every((n) => n === 0);
    }, 10000, 'openbox to drop its frame');
    screenshotRoot('openbox-no-compositor');

    // Maximise and restore.
    await (await windowButton(driver, 'maximize')).click();
    await until(driver, () => document.querySelector('[data-ov-window-button="maximize"]').getAttribute('aria-label') === 'Restore', 10000);
    assert.equal(await isMaximised(driver), true);
    await (await windowButton(driver, 'maximize')).click();
    await until(driver, () => document.querySelector('[data-ov-window-button="maximize"]').getAttribute('aria-label') === 'Maximise', 10000);
    assert.equal(await isMaximised(driver), false);

    // The strip's free space drags the window; an edge resizes it.
    await pause(300);
    const start = geometry(win);
    const drag = await driver.executeScript(() => {
      const r = document.querySelector('.ov-titlebar-drag').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
    run('xdotool', ['mousemove', String(start.x + drag.x), String(start.y + drag.y)]);
    run('xdotool', ['mousedown', '1']);
    await pause(200);
    run('xdotool', ['mousemove_relative', '--', '40', '30']);
    await pause(200);
    run('xdotool', ['mousemove_relative', '--', '40', '30']);
    await pause(200);
    run('xdotool', ['mouseup', '1']);
    const moved = await waitFor(() => {
      const g = geometry(win);
      return g.x !== start.x || g.y !== start.y ? g : null;
    }, 5000, 'the window to move');
    assert.ok(moved.x > start.x && moved.y > start.y, JSON.stringify({ start, moved }));

    run('xdotool', ['mousemove', String(moved.x + moved.width - 2), String(moved.y + Math.round(moved.height / 2))]);
    run('xdotool', ['mousedown', '1']);
    await pause(200);
    run('xdotool', ['mousemove_relative', '--', '-60', '0']);
    await pause(200);
    run('xdotool', ['mousemove_relative', '--', '-60', '0']);
    await pause(200);
    run('xdotool', ['mouseup', '1']);
    const resized = await waitFor(() => {
      const g = geometry(win);
      return g.width < moved.width ? g : null;
    }, 5000, 'the window to narrow');
    assert.ok(moved.width - resized.width >= 60, JSON.stringify({ moved, resized }));

    // Minimise: the window manager hides it.
    // Pressed from the page: the driver's own click waits for a frame, which a
    // minimised window never draws.
    await driver.executeScript(() => document.querySelector('[data-ov-window-button="minimize"]').click());
    await waitFor(() => /_NET_WM_STATE_HIDDEN/.test(property(win, '_NET_WM_STATE')), 10000, 'the window to be minimised');
    run('xdotool', ['windowactivate', '--sync', win]);
    await waitFor(() => !/_NET_WM_STATE_HIDDEN/.test(property(win, '_NET_WM_STATE')), 10000, 'the window back');

    // Close goes through the close guard: Cancel keeps the window, Don't save ends it.
    await driver.executeScript(() => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      flow.focus();
    });
    await driver.actions().sendKeys('changed').perform();
    await until(driver, () => document.getElementById('status-saved').textContent !== 'Saved', 10000);
    await (await windowButton(driver, 'close')).click();
    await until(driver, () => !!document.querySelector('dialog.ov-close-guard'), 10000);
    await driver.findElement({ css: 'dialog.ov-close-guard .ov-close-guard-cancel' }).click();
    await pause(500);
    assert.ok(run('xdotool', ['search', '--onlyvisible', '--name', ' — Ruze$']), 'Cancel keeps the window');
    await (await windowButton(driver, 'close')).click();
    await until(driver, () => !!document.querySelector('dialog.ov-close-guard'), 10000);
    await driver.findElement({ css: 'dialog.ov-close-guard .ov-close-guard-discard' }).click().catch(() => {});
    await waitFor(() => !run('xdotool', ['search', '--name', ' — Ruze$']), 10000, 'the window to close');
  });

  await t.test('with a compositor: the toolkit\'s frame draws the shadow and the page goes on working', { timeout: 120000 }, async (t) => {
    const wm = await startOpenbox();
    t.after(() => wm.stop());
    announce('_GTK_FRAME_EXTENTS');
    const cm = await startCompositor();
    t.after(() => cm.stop());
    const app = await launch();
    t.after(() => app.quit());
    const { driver } = app;
    await drawnCaption(driver);
    const look = await invoke(driver, 'titlebar_appearance');
    assert.equal(look.value.shadow, 'toolkit');
    assert.equal(look.value.rounded, true);
    const win = await ourWindow();
    const extents = await waitFor(() => numbers(property(win, '_GTK_FRAME_EXTENTS')), 10000, 'the toolkit frame');
    assert.ok(extents.every((n) => n > 0), 'a shadow on every side: ' + extents);
    const frame = numbers(property(win, '_NET_FRAME_EXTENTS'));
    assert.ok(!frame || frame.every((n) => n === 0), 'openbox draws no frame of its own');
    await pause(800);
    screenshotRoot('openbox-compositor');

    // The window was made again for the frame: typing still reaches the page.
    await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').focus());
    await driver.actions().sendKeys('after the frame').perform();
    await until(driver, () => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.includes('after the frame'), 10000);
    await (await windowButton(driver, 'maximize')).click();
    await until(driver, () => document.querySelector('[data-ov-window-button="maximize"]').getAttribute('aria-label') === 'Restore', 10000);
  });

  await t.test('where the window manager draws shadows from a property, it gets one and no frame', { timeout: 120000 }, async (t) => {
    const wm = await startOpenbox();
    t.after(() => wm.stop());
    announce('_KDE_NET_WM_SHADOW', '_GTK_FRAME_EXTENTS');
    const cm = await startCompositor();
    t.after(() => cm.stop());
    const app = await launch();
    t.after(() => app.quit());
    const { driver } = app;
    await drawnCaption(driver);
    assert.equal((await invoke(driver, 'titlebar_appearance')).value.shadow, 'window-manager');
    const win = await ourWindow();
    const shadow = await waitFor(() => numbers(property(win, '_KDE_NET_WM_SHADOW')), 10000, 'the shadow property');
    assert.equal(shadow.length, 12, 'eight tiles and four sizes');
    assert.ok(shadow.slice(0, 8).every((id) => id > 0));
    assert.ok(shadow.slice(8).every((n) => n === 24));
    await waitFor(() => {
      const extents = numbers(property(win, '_NET_FRAME_EXTENTS'));
      return extents && extents.every((n) => n === 0);
    }, 10000, 'openbox to drop its frame');
  });
});
