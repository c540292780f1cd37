'use strict';
// The update road in our own program, against a loopback HTTPS update
// service whose throwaway certificate only this run trusts (the program's
// test-only switches name the service, the key and the certificate): the
// offer under the tabs, "Update and restart" replacing a copy of the
// program with the signed download, and the new program started with the
// same arguments. The copy is a hard link, so the built program is never
// touched: the update replaces the link's name with a new file.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

function tool(name) {
  try {
    execFileSync('which', [name], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

const BUILT = path.join(__dirname, '..', '..', 'build', 'ruvivudod');
const skip = !fs.existsSync(BUILT) ? 'the program is not built'
  : !tool('openssl') ? 'openssl not installed' : !tool('minisign') && 'minisign not installed (tools/deps installs it)';

// The copy of the program the update replaces; engine.js starts what
// RUVIVUDOD_BINARY names.
const place = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-update-'));
const copy = path.join(place, 'ruvivudod');
if (!skip) {
  fs.linkSync(BUILT, copy);
  process.env.RUVIVUDOD_BINARY = copy;
}
const { By } = require('selenium-webdriver');
const { launch, until, booted, makeHome, screenshot } = require('../lib/engine');

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

test('a signed update is offered, replaces the program and starts it again with the same arguments', { skip }, async (t) => {
  t.after(() => fs.rmSync(place, { recursive: true, force: true }));
  const home = makeHome();
  // The certificate, the signing key and the new "program": a script that
  // writes the arguments it was started with.
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-keyout', path.join(home, 'key.pem'), '-out', path.join(home, 'cert.pem'), '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  const ran = path.join(home, 'ran');
  const fresh = path.join(home, 'new-ruvivudod');
  fs.writeFileSync(fresh, '#!/bin/sh\nprintf "%s\\n" "$@" > "' + ran + '.tmp"\nmv "' + ran + '.tmp" "' + ran + '"\n');
  execFileSync('minisign', ['-G', '-W', '-f', '-p', path.join(home, 'k.pub'), '-s', path.join(home, 'k.key')], { stdio: 'ignore' });
  execFileSync('minisign', ['-S', '-s', path.join(home, 'k.key'), '-m', fresh, '-t', 'ruvivudod 0.9.0'], { stdio: 'ignore' });
  const signature = fs.readFileSync(fresh + '.minisig');
  const served = fs.readFileSync(fresh);
  const asked = [];
  const server = https.createServer({ key: fs.readFileSync(path.join(home, 'key.pem')), cert: fs.readFileSync(path.join(home, 'cert.pem')) }, (req, res) => {
    asked.push(req.url);
    if (req.url === '/updates/page/linux/x86_64/0.8.1') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ version: '0.9.0', notes: 'Test.', url: origin + '/download/ruvivudod', signature: signature.toString('base64') }));
    } else if (req.url === '/download/ruvivudod') {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': served.length });
      res.end(served);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  t.after(() => server.close());
  const origin = 'https://127.0.0.1:' + server.address().port;
  const args = ['--test-trust=' + path.join(home, 'cert.pem'),
    '--test-update-endpoint=' + origin + '/updates/page/{{target}}/{{arch}}/{{current_version}}',
    '--test-update-key=' + Buffer.from(fs.readFileSync(path.join(home, 'k.pub'))).toString('base64')];
  const app = await launch({ home, args });
  t.after(() => app.quit());
  const { driver } = app;
  const shots = process.env.ORVEL_SHOTS || path.join(home, 'shots');
  await booted(driver);

  const found = await driver.executeAsyncScript((done) => {
    window.checkForUpdates().then((u) => done(u && u.version), (e) => done('failed: ' + e));
  });
  assert.equal(found, '0.9.0');
  await until(driver, () => !document.getElementById('update-bar').hidden &&
    document.getElementById('update-text').textContent === 'Ruze 0.9.0 is available.', 10000);
  assert.equal(await driver.executeScript(() => document.querySelector('.ribbon-tabs').nextElementSibling.id), 'update-bar');
  // This copy may replace itself: the install button, not the downloads page.
  assert.deepEqual(await driver.executeScript(() => ['update-install', 'update-site']
    .map((id) => document.getElementById(id).getBoundingClientRect().width > 0)), [true, false]);
  await pause(2000);  // the window's next frames, on a loaded machine
  await screenshot(driver, path.join(shots, 'update-offered.png'));

  await driver.findElement(By.id('update-install')).click();
  for (let waited = 0; waited < 30000 && !fs.existsSync(ran); waited += 100) await pause(100);
  assert.ok(fs.existsSync(ran), 'the new program ran');
  assert.deepEqual(fs.readFileSync(ran, 'utf8').trim().split('\n'), ['--automation', ...args]);
  assert.deepEqual(fs.readFileSync(copy), served);
  assert.equal(fs.statSync(copy).mode & 0o777, fs.statSync(BUILT).mode & 0o777);
  assert.notDeepEqual(fs.readFileSync(BUILT).subarray(0, 4), served.subarray(0, 4), 'the built program is untouched');
  assert.deepEqual(asked, ['/updates/page/linux/x86_64/0.8.1', '/download/ruvivudod']);
});
