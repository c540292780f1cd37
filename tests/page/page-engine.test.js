'use strict';
// The editor page in our own program (WebKitGTK through WebKitWebDriver):
// drawn light and dark, following the stored theme across a restart, typed
// into, its dialogs opened and closed, and a hostile document mounted with no
// script run and no request made.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, screenshot, BINARY, ROOT } = require('../lib/engine');

const ARTIFACTS = path.join(ROOT, 'tests', 'artifacts');
const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

// A loopback server that answers everything and counts what it was asked.
function counter() {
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

test('the editor draws light and dark and keeps the theme across a restart', { skip }, async (t) => {
  const first = await launch();
  const home = first.home;
  try {
    const { driver } = first;
    await booted(driver, 20000);
    await new Promise((r) => setTimeout(r, 500));
    const look = () => driver.executeScript(() => ({
      theme: document.documentElement.getAttribute('data-theme'),
      accent: getComputedStyle(document.documentElement).getPropertyValue('--ov-ui-accent').trim(),
      button: document.getElementById('btn-theme').textContent.trim(),
      title: document.title,
      saved: document.getElementById('status-saved').textContent,
    }));
    assert.deepEqual(await look(), { theme: null, accent: '#2388FF', button: 'Dark mode', title: 'Untitled document — Ruze', saved: 'Not saved yet' });
    await screenshot(driver, path.join(ARTIFACTS, 'webkit-light.png'));
    await driver.findElement(By.css('.ribbon-tab[data-tab="view"]')).click();
    await driver.findElement(By.id('btn-theme')).click();
    const dark = await look();
    assert.equal(dark.theme, 'dark');
    assert.equal(dark.accent, '#3399FB');
    assert.equal(dark.button, 'Light mode');
    await new Promise((r) => setTimeout(r, 300));
    await screenshot(driver, path.join(ARTIFACTS, 'webkit-dark.png'));
  } finally {
    await first.quit();
  }
  const second = await launch({ home });
  t.after(() => second.quit());
  await booted(second.driver, 20000);
  const again = await second.driver.executeScript(() => [document.documentElement.getAttribute('data-theme'),
    document.getElementById('btn-theme').textContent.trim()]);
  assert.deepEqual(again, ['dark', 'Light mode']);
});

test('a blank document takes typing, and dialogs open and close', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver, 20000);
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.findElement(By.css('#flow p')).click();
  await driver.findElement(By.css('#flow')).sendKeys('Typed in Ruze');
  await driver.switchTo().defaultContent();
  await until(driver, () => document.getElementById('status-saved').textContent === 'Unsaved', 5000);
  const facts = await driver.executeScript(() => [document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent, document.title]);
  assert.match(facts[0], /Typed in Ruze/);
  assert.equal(facts[1], '• Untitled document — Ruze');

  await driver.findElement(By.id('btn-home-replace')).click();
  await until(driver, () => !document.getElementById('modal-find').classList.contains('hidden') &&
    document.activeElement && document.activeElement.id === 'find-with', 3000);
  await screenshot(driver, path.join(ARTIFACTS, 'webkit-dialog.png'));
  await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  await until(driver, () => document.getElementById('modal-find').classList.contains('hidden'), 3000);
  await driver.findElement(By.id('btn-find')).click();
  await driver.findElement(By.css('#modal-find .modal-close')).click();
  assert.equal(await driver.executeScript(() => document.querySelectorAll('.modal:not(.hidden)').length), 0);
});

test('a hostile document mounts with no script run and no request made', { skip }, async (t) => {
  const far = await counter();
  const app = await launch();
  t.after(async () => {
    await app.quit();
    await far.close();
  });
  const { driver } = app;
  await booted(driver, 20000);
  const o = far.origin;
  const hostile = '<html><head>' +
    '<meta http-equiv="refresh" content="0;url=' + o + '/hit/refresh">' +
    '<link rel="stylesheet" href="' + o + '/hit/style.css">' +
    '<link rel="preload" as="fetch" href="' + o + '/hit/preload"><link rel="prefetch" href="' + o + '/hit/prefetch">' +
    '<link rel="preconnect" href="' + o + '"><link rel="dns-prefetch" href="' + o + '">' +
    '<style>@import url("' + o + '/hit/import.css"); body{background:url("' + o + '/hit/bg.png")}' +
    '@font-face{font-family:Far;src:url("' + o + '/hit/font.woff")} p{font-family:Far}</style>' +
    '<base href="' + o + '/hit/base/">' +
    '<script>parent.__ran = "inline"; fetch("' + o + '/hit/script-fetch");</script>' +
    '<script src="' + o + '/hit/script.js"></script><script src="hit/relative.js"></script>' +
    '</head><body onload="parent.__ran = \'onload\'">' +
    '<article class="flow" id="flow"><p onclick="parent.__ran = \'onclick\'">text</p>' +
    '<img src="' + o + '/hit/img.png" onerror="parent.__ran = \'onerror\'">' +
    '<a id="jl" href="javascript:parent.__ran = \'link\'">link</a>' +
    '<iframe src="' + o + '/hit/frame.html"></iframe><iframe srcdoc="<script>parent.parent.__ran=1</script>"></iframe>' +
    '<object data="' + o + '/hit/object"></object><embed src="' + o + '/hit/embed">' +
    '<form action="' + o + '/hit/form" id="f"><input name="q" value="x"></form>' +
    '<svg width="10" height="10"><image href="' + o + '/hit/svg.png" width="10" height="10"/></svg>' +
    '<video poster="' + o + '/hit/poster.png" src="' + o + '/hit/video.mp4"></video>' +
    '<audio src="' + o + '/hit/audio.mp3" autoplay></audio>' +
    '<p style="background:url(' + o + '/hit/inline.png)">styled</p>' +
    '<noscript><p title="</noscript><meta http-equiv=refresh content=0;url=' + o + '/hit/noscript>"></p></noscript>' +
    '</article></body></html>';
  // Through the mount alone (the frame's policy), and through the whole
  // opening road, where the cleaned part's flow is moved into the frame as it
  // was parsed and checked.
  for (const road of ['mount', 'load']) {
    const got = await driver.executeAsyncScript((html, road, done) => {
      const check = window.RuvivUdod;
      const mounting = road === 'mount' ? check.mountForCheck(html) : check.loadForCheck({ html, format: 'orvd' });
      mounting.then(() => { done(true); }, (e) => { done(String(e)); });
    }, hostile, road);
    assert.equal(got, true, road);
    await new Promise((r) => setTimeout(r, 1500));
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    await driver.findElement(By.id('jl')).click();
    await driver.findElement(By.css('#flow p')).click();
    await driver.switchTo().defaultContent();
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(far.requests, [], 'requests made by the document (' + road + ')');
    const after = await driver.executeScript((html) => {
      const doc = document.getElementById('doc-frame').contentDocument;
      // The flow's elements and text as the cleaned part's own parse holds them.
      const shape = (flow) => Array.from(flow.querySelectorAll('*'), (n) => n.localName + ':' + (n.childElementCount ? '' : n.textContent))
        .filter((s) => !/^(div|span):$/.test(s));
      const cleaned = new DOMParser().parseFromString(DocSanitise.clean(html, OrvelFormats.vocabulary('page')).html, 'text/html');
      return {
        ran: window.__ran === undefined ? null : String(window.__ran),
        first: doc.head.firstElementChild.getAttribute('http-equiv'),
        refresh: doc.querySelectorAll('meta[http-equiv="refresh"]').length,
        location: doc.location.href,
        page: location.href.startsWith('ruvivudod://localhost/'),
        flow: doc.querySelectorAll('#flow').length,
        sameAsCleaned: JSON.stringify(shape(doc.getElementById('flow'))) === JSON.stringify(shape(cleaned.getElementById('flow'))),
      };
    }, hostile);
    const { sameAsCleaned, ...seen } = after;
    assert.deepEqual(seen, { ran: null, first: 'Content-Security-Policy', refresh: 0, location: 'about:srcdoc', page: true, flow: 1 }, road);
    if (road === 'load') assert.ok(sameAsCleaned, 'the mounted flow is the cleaned part\'s');
  }
});


test('a document\'s pictures are mounted at their size, their data kept out of the frame\'s markup', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver, 20000);
  const seen = await driver.executeAsyncScript((done) => {
    function picture(w, h, colour) {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const g = c.getContext('2d');
      g.fillStyle = colour;
      g.fillRect(0, 0, w, h);
      return c.toDataURL('image/png');
    }
    const a = picture(120, 40, '#c03');
    const b = picture(30, 90, '#036');
    // The document's own source that looks like a stand-in stays its own.
    const own = 'data:,orvel-picture-0';
    const html = '<html><head></head><body><article class="flow" id="flow"><p>a</p>' +
      '<p class="s-figure"><img alt="a" src="' + a + '"></p>' +
      '<table><tr><td><img alt="b" src="' + b + '"></td></tr></table>' +
      '<p><img alt="own" src="' + own + '"></p></article></body></html>';
    window.RuvivUdod.mountForCheck(html).then((doc) => {
      const imgs = Array.from(doc.querySelectorAll('#flow img'));
      done({
        // The source the editor holds, and whether the engine was given a short address of
        // the picture's bytes instead of its data.
        srcs: imgs.map((img) => [img.alt, PictureSources.source(img) === { a, b, own }[img.alt], img.getAttribute('src').startsWith('blob:')]),
        // Measured as soon as the mount resolves, before anything waits.
        sizes: imgs.slice(0, 2).map((img) => [img.naturalWidth, img.naturalHeight, Math.round(img.getBoundingClientRect().height)]),
        srcdocHolds: document.getElementById('doc-frame').srcdoc.includes(a.slice(40, 200)),
      });
    }, (e) => done(String(e)));
  });
  assert.deepEqual(seen, {
    srcs: [['a', true, true], ['b', true, true], ['own', true, false]],
    sizes: [[120, 40, 40], [30, 90, 90]],
    srcdocHolds: false,
  });
});
