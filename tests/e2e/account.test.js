'use strict';
// Signing in, in our own program, against a fake account service on the
// loopback address: the program is started with its test-only switches that
// name the service and trust its throwaway certificate (never a default of
// any build), and a stand-in for xdg-open plays the browser, following the
// service's approval page back to the program's loopback listener. The name
// shows in the File page; the token stays in a 0600 file and never reaches
// the page; signing out forgets it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const https = require('node:https');
const path = require('node:path');
const { createHash } = require('node:crypto');
const { execFileSync } = require('node:child_process');
const { By } = require('selenium-webdriver');
const { launch, until, booted, makeHome, screenshot, BINARY } = require('../lib/engine');

function tool(name) {
  try {
    execFileSync('which', [name], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !tool('openssl') ? 'openssl not installed' : !tool('curl') && 'curl not installed';
const TOKEN = 'tok-e2e-4b1d-never-shown';
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// A throwaway certificate for 127.0.0.1.
function certificate(dir) {
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-keyout', key, '-out', cert, '-days', '1', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  return { key: fs.readFileSync(key), cert: fs.readFileSync(cert), certFile: cert };
}

// The fake service: the approval page sends the browser back at once with a
// code; the code and the verifier that matches the challenge give the token.
function service(tls) {
  const seen = { challenge: null, paths: [] };
  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    const url = new URL(req.url, 'https://127.0.0.1');
    seen.paths.push(url.pathname);
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const json = (status, value) => {
        res.writeHead(status, { 'Content-Type': 'application/json' });
        res.end(value === undefined ? '' : JSON.stringify(value));
      };
      const known = req.headers.authorization === 'Bearer ' + TOKEN;
      if (url.pathname === '/signin') {
        seen.challenge = url.searchParams.get('code_challenge');
        const back = new URL(url.searchParams.get('redirect_uri'));
        back.searchParams.set('code', 'code-42');
        back.searchParams.set('state', url.searchParams.get('state'));
        res.writeHead(302, { Location: back.href });
        res.end();
      } else if (url.pathname === '/api/token') {
        const asked = JSON.parse(body || '{}');
        const ok = asked.code === 'code-42' &&
          createHash('sha256').update(asked.code_verifier || '').digest('base64url') === seen.challenge;
        json(ok ? 200 : 400, ok ? { access_token: TOKEN } : { error: 'invalid_grant' });
      } else if (url.pathname === '/api/me') {
        json(known ? 200 : 401, known ? { name: 'Ada Lovelace', username: 'ada' } : {});
      } else if (url.pathname === '/api/signout') {
        json(204);
      } else {
        json(404, {});
      }
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, seen })));
}

test('a test build signs in through the browser and shows the name', { skip }, async (t) => {
  const home = makeHome();
  const tls = certificate(home);
  const { server, seen } = await service(tls);
  t.after(() => server.close());
  const origin = 'https://127.0.0.1:' + server.address().port;
  // The browser: follows the approval page's redirect to the listener.
  const bin = path.join(home, 'bin');
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, 'xdg-open'),
    '#!/bin/sh\ncurl -s -L --max-redirs 2 --cacert "' + tls.certFile + '" -o /dev/null "$1" &\n', { mode: 0o755 });
  const app = await launch({
    home,
    env: { PATH: bin + ':' + process.env.PATH },
    args: ['--test-account-service=' + origin, '--test-trust=' + tls.certFile],
  });
  t.after(() => app.quit());
  const { driver } = app;
  const shots = process.env.ORVEL_SHOTS || path.join(home, 'shots');
  await booted(driver);

  await driver.findElement(By.css('.ribbon-tab[data-tab="file"]')).click();
  await driver.findElement(By.css('.backstage-item[data-page="account"]')).click();
  await until(driver, () => document.getElementById('account-summary').textContent.startsWith('Not signed in.'), 10000);
  assert.deepEqual(await driver.executeScript(() => ['btn-sign-in', 'btn-sign-out', 'btn-account-refresh']
    .map((id) => document.getElementById(id).getBoundingClientRect().width > 0)), [true, false, false]);
  await driver.findElement(By.id('btn-sign-in')).click();
  await until(driver, () => document.getElementById('account-summary').textContent === 'Signed in as Ada Lovelace.', 30000);
  await until(driver, () => /Ada Lovelace/.test(document.querySelector('.name-in-documents-note').textContent), 10000);
  assert.deepEqual(await driver.executeScript(() => ['btn-sign-in', 'btn-sign-out', 'btn-account-refresh']
    .map((id) => document.getElementById(id).getBoundingClientRect().width > 0)), [false, true, true]);
  await pause(800);  // the window's next frame
  await screenshot(driver, path.join(shots, 'signed-in.png'));
  assert.deepEqual(seen.paths.slice(0, 3), ['/signin', '/api/token', '/api/me']);

  // The token: 0600 in a 0700 folder, nowhere in the page.
  const session = path.join(home, '.local/state/vazovoduzed/account/session.json');
  assert.equal(fs.statSync(session).mode & 0o777, 0o600);
  assert.equal(fs.statSync(path.dirname(session)).mode & 0o777, 0o700);
  assert.ok(fs.readFileSync(session, 'utf8').includes(TOKEN));
  const pageText = await driver.executeScript(() => document.documentElement.outerHTML + JSON.stringify(localStorage));
  assert.ok(!pageText.includes(TOKEN));

  await driver.findElement(By.id('btn-sign-out')).click();
  await until(driver, () => document.getElementById('account-summary').textContent.startsWith('Not signed in.'), 10000);
  assert.equal(fs.existsSync(session), false);
  await pause(800);
  await screenshot(driver, path.join(shots, 'signed-out.png'));
});
