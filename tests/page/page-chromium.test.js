'use strict';
// The editor page in a real browser engine on its plain-browser road: served
// over loopback under the page's own policy, drawn light and dark, typed
// into, and mounting a hostile document without running or fetching anything.
//
// Headless Chromium stands in until the WebKit harness drives our binary;
// screenshots go to tests/artifacts/ to be looked at.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { execFileSync } = require('child_process');
const { servePage } = require('../lib/serve-page.js');
const { BINARY } = require('../lib/engine.js');

const CHROMIUM = '/usr/bin/chromium';
const ARTIFACTS = path.resolve(__dirname, '../artifacts');
// The policy as the program builds it, from the program itself.
const PAGE_POLICY = execFileSync(BINARY, ['--page-policy'], { encoding: 'utf8' }).trim();

let chromium = null;
try {
  chromium = require('playwright-core').chromium;
} catch {
  chromium = null;
}
const skip = !chromium || !fs.existsSync(CHROMIUM) ? 'headless Chromium is not installed' : false;

// A loopback server that answers everything and counts what it was asked.
function elsewhere() {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
    res.end('');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    origin: 'http://127.0.0.1:' + server.address().port,
    requests,
    close: () => new Promise((done) => server.close(done)),
  })));
}

let browser;
let server;
let other;

test.before(async () => {
  if (skip) return;
  other = await elsewhere();
  server = await servePage({
    policy: PAGE_POLICY,
    extra: {
      '/docs/letter.html': { body: '<!DOCTYPE html><html><head><title>Letter</title></head><body><article class="flow" id="flow"><h1 class="s-title">Dear reader</h1><p>From the page folder.</p></article></body></html>' },
    },
  });
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  fs.mkdirSync(ARTIFACTS, { recursive: true });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (other) await other.close();
});

async function openEditor(hash, init) {
  const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource|Content Security Policy|Refused/.test(m.text())) problems.push(m.text());
  });
  // Notices live 3.6 s; keep every one for the test to read.
  await page.addInitScript(() => {
    if (window !== window.top) return;
    window.__notices = [];
    document.addEventListener('DOMContentLoaded', () => {
      const box = document.getElementById('toast-container');
      if (!box) return;
      new MutationObserver((records) => {
        for (const r of records) for (const n of r.addedNodes) window.__notices.push([n.className, n.textContent]);
      }).observe(box, { childList: true });
    });
  });
  if (init) await page.addInitScript(init);
  await page.goto(server.url + 'index.html' + (hash || ''));
  await page.waitForFunction(() => document.querySelector('#zoom-label').textContent === '100%' &&
    document.getElementById('doc-frame').contentDocument &&
    document.getElementById('doc-frame').contentDocument.getElementById('flow'));
  return { page, problems };
}

test('the editor draws light and dark, with the application\'s accent', { skip }, async () => {
  const { page, problems } = await openEditor();
  await page.waitForTimeout(400);
  const look = () => page.evaluate(() => {
    const css = getComputedStyle(document.documentElement);
    const frame = document.getElementById('doc-frame').getBoundingClientRect();
    return {
      accent: css.getPropertyValue('--ov-ui-accent').trim(),
      file: getComputedStyle(document.querySelector('.ribbon-tab[data-destination]')).backgroundColor,
      frameWidth: Math.round(frame.width),
      body: getComputedStyle(document.body).backgroundColor,
    };
  });
  const light = await look();
  assert.equal(light.accent, '#2388FF');
  assert.equal(light.file, 'rgb(35, 136, 255)');
  assert.equal(light.frameWidth, 794, 'an A4 page at 100%');
  await page.screenshot({ path: path.join(ARTIFACTS, 'editor-light.png') });
  await page.click('.ribbon-tab[data-tab="view"]');
  await page.click('#btn-theme');
  await page.waitForTimeout(300);
  const dark = await look();
  assert.equal(dark.accent, '#3399FB', 'the editor\'s dark accent wins over the theme\'s');
  assert.notEqual(dark.body, light.body);
  assert.equal(await page.evaluate(() => document.getElementById('btn-theme').textContent.trim()), 'Light mode');
  await page.screenshot({ path: path.join(ARTIFACTS, 'editor-dark.png') });
  assert.deepEqual(problems, []);
  assert.deepEqual(server.missing.filter((p) => p !== '/favicon.ico' && !p.startsWith('/hit/')), [], 'every file the page asks for exists');
  await page.close();
});

test('typing in the blank document marks it changed', { skip }, async () => {
  const { page } = await openEditor();
  const frame = page.frameLocator('#doc-frame');
  await frame.locator('#flow p').click();
  await page.keyboard.type('Hello there');
  await page.waitForFunction(() => document.getElementById('status-saved').textContent === 'Unsaved');
  // The blank document holds a title and a first paragraph; the typing joins them.
  assert.match(await page.evaluate(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent), /Hello there/);
  assert.equal(await page.title(), '• Untitled document — Ruze');
  await page.close();
});

test('dialogs open from the ribbon and close with Escape and their close buttons', { skip }, async () => {
  const { page } = await openEditor();
  await page.click('#btn-home-replace');
  await page.waitForFunction(() => !document.getElementById('modal-find').classList.contains('hidden'));
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'find-with');
  await page.screenshot({ path: path.join(ARTIFACTS, 'dialog-find.png') });
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('modal-find').classList.contains('hidden')), true);
  await page.click('#btn-find');
  await page.click('#modal-find .modal-close');
  assert.equal(await page.evaluate(() => document.getElementById('modal-find').classList.contains('hidden')), true);
  await page.close();
});

test('the question dialogs sit in the middle of the window, drawn as dialogs, and the New page\'s format cards as cards', { skip }, async () => {
  const { page } = await openEditor();
  // The unsaved-changes question and the large-document question share one look.
  for (const open of [() => { void OrvelCloseGuard.ask('document', 'opening another document'); }]) {
    await page.evaluate(open);
    const box = await page.evaluate(() => {
      const dlg = document.querySelector('dialog.ov-close-guard');
      const r = dlg.getBoundingClientRect();
      const save = getComputedStyle(dlg.querySelector('.ov-close-guard-save'));
      return { left: r.left, right: innerWidth - r.right, top: r.top, bottom: innerHeight - r.bottom,
        radius: getComputedStyle(dlg).borderTopLeftRadius, save: save.backgroundColor, accent: getComputedStyle(document.documentElement).getPropertyValue('--ov-ui-accent').trim() };
    });
    assert.ok(Math.abs(box.left - box.right) <= 2 && Math.abs(box.top - box.bottom) <= 2, 'centred: ' + JSON.stringify(box));
    assert.equal(box.radius, '8px');
    assert.notEqual(box.save, 'rgba(0, 0, 0, 0)', 'Save is drawn as the main button');
    await page.screenshot({ path: path.join(ARTIFACTS, 'dialog-unsaved.png') });
    await page.keyboard.press('Escape');
  }
  await page.click('.ribbon-tab[data-tab="file"]');
  await page.click('.backstage-item[data-page="new"]');
  const cards = await page.evaluate(() => Array.from(document.querySelectorAll('#format-picker .ov-format-card'), (c) => {
    const r = c.getBoundingClientRect();
    const desc = c.querySelector('.ov-format-desc').getBoundingClientRect();
    const name = c.querySelector('strong').getBoundingClientRect();
    return { width: r.width, border: getComputedStyle(c).borderTopWidth, descBelowName: desc.top >= name.bottom - 1 };
  }));
  assert.ok(cards.length >= 2);
  for (const c of cards) {
    assert.ok(c.width >= 180, 'a card, not a run of text: ' + JSON.stringify(c));
    assert.equal(c.border, '1px');
    assert.equal(c.descBelowName, true, 'the description on its own line');
  }
  await page.screenshot({ path: path.join(ARTIFACTS, 'file-new.png') });
  await page.close();
});

test('the ribbon\'s list boxes leave room for descenders', { skip }, async () => {
  const { page } = await openEditor();
  const boxes = await page.evaluate(() => Array.from(document.querySelectorAll('.ribbon-select'), (s) => {
    const css = getComputedStyle(s);
    const inner = s.clientHeight - parseFloat(css.paddingTop) - parseFloat(css.paddingBottom);
    return { id: s.id, font: parseFloat(css.fontSize), line: parseFloat(css.lineHeight), inner };
  }));
  assert.ok(boxes.some((b) => b.id === 'doc-language') && boxes.some((b) => b.id === 'numbering-mode'));
  for (const b of boxes) {
    assert.ok(b.line >= 1.3 * b.font, 'a line tall enough for "g" and "y": ' + JSON.stringify(b));
    assert.ok(b.inner >= b.line, 'the line fits inside the box: ' + JSON.stringify(b));
  }
  await page.close();
});

test('a #doc= address of the page\'s folder opens; one elsewhere is never asked for', { skip }, async () => {
  const own = await openEditor('#doc=' + encodeURIComponent('docs/letter.html'));
  await own.page.waitForFunction(() => document.title.startsWith('Dear reader') || document.title.startsWith('Letter'));
  const text = await own.page.evaluate(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent);
  assert.match(text, /From the page folder/);
  await own.page.close();

  const before = other.requests.length;
  const away = await openEditor('#doc=' + encodeURIComponent(other.origin + '/stolen.html'));
  await away.page.waitForFunction(() => window.__notices.some(([kind]) => kind === 'toast error'));
  const said = await away.page.evaluate(() => window.__notices.find(([kind]) => kind === 'toast error')[1]);
  assert.match(said, /not on this page's own site/);
  assert.equal(other.requests.length, before);
  await away.page.close();
});

test('a hostile document mounts with no script run and no request made', { skip }, async () => {
  const shellStub = () => {
    window.__ORVEL__ = {
      testing: true,
      takesTyping() {},
      // A new document's manifest takes its times from the native clock.
      invoke: (cmd) => (cmd === 'now_iso' ? Promise.resolve(new Date().toISOString())
        : ['convert_job', 'launch_document', 'launch_refusal', 'read_recovery'].includes(cmd)
          ? Promise.resolve(null) : Promise.reject('Unknown command ' + cmd)),
    };
  };
  const { page } = await openEditor('', shellStub);
  const far = other.origin;
  const hostile = '<html><head>' +
    '<meta http-equiv="refresh" content="0;url=/hit/refresh">' +
    '<link rel="stylesheet" href="/hit/style.css"><link rel="stylesheet" href="' + far + '/hit/style.css">' +
    '<link rel="preload" as="fetch" href="' + far + '/hit/preload"><link rel="prefetch" href="' + far + '/hit/prefetch">' +
    '<link rel="preconnect" href="' + far + '"><link rel="dns-prefetch" href="' + far + '">' +
    '<style>@import url("' + far + '/hit/import.css"); body{background:url("' + far + '/hit/bg.png")}' +
    '@font-face{font-family:Far;src:url("' + far + '/hit/font.woff")} p{font-family:Far}</style>' +
    '<base href="' + far + '/hit/base/">' +
    '<script>parent.__ran = "inline"; fetch("' + far + '/hit/script-fetch");</script>' +
    '<script src="/hit/script.js"></script><script src="' + far + '/hit/script.js"></script>' +
    '</head><body onload="parent.__ran = \'onload\'">' +
    '<article class="flow" id="flow"><p onclick="parent.__ran = \'onclick\'">text</p>' +
    '<img src="' + far + '/hit/img.png" onerror="parent.__ran = \'onerror\'"><img src="/hit/img.png">' +
    '<a id="jl" href="javascript:parent.__ran = \'link\'">link</a>' +
    '<iframe src="' + far + '/hit/frame.html"></iframe><iframe srcdoc="<script>parent.parent.__ran=1</script>"></iframe>' +
    '<object data="' + far + '/hit/object"></object><embed src="' + far + '/hit/embed">' +
    '<form action="' + far + '/hit/form"><input type="image" src="' + far + '/hit/input.png"></form>' +
    '<svg width="10" height="10"><image href="' + far + '/hit/svg.png" width="10" height="10"/></svg>' +
    '<video poster="' + far + '/hit/poster.png" src="' + far + '/hit/video.mp4"></video>' +
    '<audio src="' + far + '/hit/audio.mp3" autoplay></audio>' +
    '<p style="background:url(' + far + '/hit/inline.png)">styled</p>' +
    '<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" id="ok">' +
    '<noscript><p title="</noscript><meta http-equiv=refresh content=0;url=/hit/noscript>"></p></noscript>' +
    '</article></body></html>';
  const beforeHere = server.requests.length;
  const beforeFar = other.requests.length;
  await page.evaluate((html) => window.RuvivUdod.mountForCheck(html), hostile);
  await page.waitForTimeout(1200);
  await page.frameLocator('#doc-frame').locator('#jl').click();
  await page.frameLocator('#doc-frame').locator('p').first().click();
  await page.waitForTimeout(300);
  const here = server.requests.slice(beforeHere).filter((p) => p.startsWith('/hit/'));
  assert.deepEqual(here, [], 'requests to the page\'s own origin');
  assert.deepEqual(other.requests.slice(beforeFar), [], 'requests elsewhere');
  assert.equal(await page.evaluate(() => window.__ran), undefined, 'no script of the document ran');
  const head = await page.evaluate(() => {
    const doc = document.getElementById('doc-frame').contentDocument;
    return [doc.head.firstElementChild.getAttribute('http-equiv'), doc.querySelectorAll('meta[http-equiv="refresh"]').length, doc.location.href];
  });
  assert.deepEqual(head, ['Content-Security-Policy', 0, 'about:srcdoc']);
  await page.close();
});
