'use strict';
// The page's rendering cycle in the real program: typing around citations asks the
// native side for nothing, a new citation is rendered once, 250 ms after the layout,
// undo puts citations back without rendering them over, and saving writes the
// citations part while something is cited and drops it when nothing is.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, makeHome, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const PROBE = path.join(ROOT, 'build', 'cite-probe');
const skip = !fs.existsSync(BINARY) ? 'the program is not built' : !fs.existsSync(PROBE) ? 'the citation probe is not built' : false;

function writePackage(file) {
  writeOrvd(file, 'Cycle', '<p class="s-body">First words</p>');
}

function zipNames(file) {
  return execFileSync('python3', ['-c', 'import sys, zipfile\nprint("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', file])
    .toString().trim().split('\n');
}

function zipText(file, name) {
  return execFileSync('python3', ['-c', 'import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode(), end="")', file, name]).toString();
}

const inFrame = (fn) => `return (${fn})(document.getElementById('doc-frame').contentDocument);`;

async function save(driver) {
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 's'));
  await driver.switchTo().defaultContent();
  await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 20000);
}

test('renders once per change of the citations and keeps the part in step with them', { skip, timeout: 180000 }, async (t) => {
  const home = makeHome();
  const bib = path.join(os.tmpdir(), 'cycle-' + process.pid + '.bib');
  fs.writeFileSync(bib, '@book{one, author = {Doe, Jane}, title = {One}, year = {2001}, publisher = {P}}\n');
  execFileSync(PROBE, ['import', bib], { env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, '.local/share'), XDG_STATE_HOME: path.join(home, '.local/state') } });
  const list = execFileSync(PROBE, ['list'], { env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, '.local/share'), XDG_STATE_HOME: path.join(home, '.local/state') } }).toString();
  const workId = list.split('\t')[0];
  const file = path.join(home, 'cycle.orvd');
  writePackage(file);
  const app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await booted(driver);
    // Every cite_render the page sends, with the time it was sent.
    await driver.executeScript(() => {
      const shell = window.__ORVEL__;
      const real = shell.invoke.bind(shell);
      window.citeCalls = [];
      shell.invoke = (cmd, args) => {
        if (cmd === 'cite_render') window.citeCalls.push(performance.now());
        return real(cmd, args);
      };
    });
    const calls = () => driver.executeScript(() => window.citeCalls.length);
    const renders = await driver.executeScript(inFrame((doc) => {
      const flow = doc.getElementById('flow');
      const p = flow.querySelector('p');
      const r = doc.createRange();
      r.setStart(p.firstChild, 5);
      r.collapse(true);
      doc.getSelection().removeAllRanges();
      doc.getSelection().addRange(r);
      const field = window.Commands.insertCitation({ id: 'probe', inline: '(X)' });
      const found = field ? window.Live.citationGroups(flow).groups.length : 0;
      if (field) field.remove();
      return found > 0;
    }));
    if (!renders) { t.skip('the derived-content module finds no citation fields in this build'); return; }

    // Typing causes no rendering.
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    await driver.findElement(By.css('#flow')).sendKeys(' and more');
    await driver.switchTo().defaultContent();
    await new Promise((r) => setTimeout(r, 800));
    assert.equal(await calls(), 0);

    // A citation: one rendering, 250 ms or more after its layout.
    const laidOut = await driver.executeScript(inFrame((doc) => {
      const flow = doc.getElementById('flow');
      const r = doc.createRange();
      r.selectNodeContents(flow.querySelector('p'));
      r.collapse(false);
      doc.getSelection().removeAllRanges();
      doc.getSelection().addRange(r);
      return null;
    }));
    assert.equal(laidOut, null);
    const at = await driver.executeScript((id) => {
      const before = performance.now();
      window.Commands.insertCitation({ id: id, inline: '(Doe, 2001)' });
      window.RuvivUdod.repaginate();
      return before;
    }, workId);
    await until(driver, () => window.citeCalls.length > 0, 5000);
    await new Promise((r) => setTimeout(r, 800));
    const sent = await driver.executeScript(() => window.citeCalls.slice());
    assert.equal(sent.length, 1);
    assert.ok(sent[0] - at >= 248, 'sent ' + (sent[0] - at) + ' ms after the edit');
    const text = await driver.executeScript(inFrame((doc) => doc.querySelector('#flow [data-field="cite"]').textContent));
    assert.equal(text, '(Doe, 2001)');

    // Saved with the part; the manifest lists it.
    await save(driver);
    assert.ok(zipNames(file).includes('data/citations.json'));
    assert.equal(JSON.parse(zipText(file, 'data/citations.json')).works[0].id, workId);

    // Undo takes the citation away without a rendering; nothing cited, the save drops the part.
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 'z'));
    await driver.switchTo().defaultContent();
    await until(driver, () => !document.getElementById('doc-frame').contentDocument.querySelector('#flow [data-field="cite"]'), 5000);
    await new Promise((r) => setTimeout(r, 800));
    assert.equal(await calls(), 1);
    await save(driver);
    assert.ok(!zipNames(file).includes('data/citations.json'));
    const manifest = JSON.parse(zipText(file, 'manifest.json'));
    assert.ok(!manifest.parts.some((p) => (p.file || p) === 'data/citations.json'));
  } finally {
    await app.quit();
  }
});

test('an answer that comes back after the citations changed is dropped, and the newer citations are rendered', { skip, timeout: 180000 }, async (t) => {
  const home = makeHome();
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, '.local/share'), XDG_STATE_HOME: path.join(home, '.local/state') };
  const bib = path.join(os.tmpdir(), 'stale-' + process.pid + '.bib');
  fs.writeFileSync(bib, '@book{one, author = {Doe, Jane}, title = {One}, year = {2001}, publisher = {P}}\n' +
    '@book{two, author = {Roe, Rick}, title = {Two}, year = {2002}, publisher = {P}}\n');
  execFileSync(PROBE, ['import', bib], { env });
  const ids = Object.fromEntries(execFileSync(PROBE, ['list'], { env }).toString().trim().split('\n')
    .map((line) => line.split('\t')).map((cols) => [cols.find((c) => /^(One|Two)$/.test(c)), cols[0]]));
  assert.ok(ids.One && ids.Two, JSON.stringify(ids));
  const file = path.join(home, 'stale.orvd');
  writePackage(file);
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  // Every rendering's answer is held back 1.5 s, as a slow processor would.
  await driver.executeScript(() => {
    const shell = window.__ORVEL__;
    const real = shell.invoke.bind(shell);
    window.citeSent = 0;
    window.citeAnswered = 0;
    shell.invoke = async (cmd, args) => {
      if (cmd !== 'cite_render') return real(cmd, args);
      window.citeSent += 1;
      const answer = await real(cmd, args);
      await new Promise((r) => setTimeout(r, 1500));
      window.citeAnswered += 1;
      return answer;
    };
  });
  const fieldTexts = () => driver.executeScript(() =>
    Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow [data-field="cite"]'), (f) => f.textContent));
  await driver.executeScript(inFrame((doc) => {
    const r = doc.createRange();
    r.selectNodeContents(doc.querySelector('#flow p'));
    r.collapse(false);
    doc.getSelection().removeAllRanges();
    doc.getSelection().addRange(r);
    return null;
  }));
  await driver.executeScript((id) => {
    window.Commands.insertCitation({ id, inline: '(first, waiting)' });
    window.RuvivUdod.repaginate();
  }, ids.One);
  await until(driver, () => window.citeSent === 1, 5000);
  // While the first answer is on its way, a second citation.
  await driver.executeScript((id) => {
    window.Commands.insertCitation({ id, inline: '(second, waiting)' });
    window.RuvivUdod.repaginate();
  }, ids.Two);
  await until(driver, () => window.citeAnswered === 1, 10000);
  assert.deepEqual(await fieldTexts(), ['(first, waiting)', '(second, waiting)'], 'the stale answer changed nothing');
  await until(driver, () => window.citeAnswered === 2, 15000);
  await until(driver, () => Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow [data-field="cite"]'))
    .every((f) => !/waiting/.test(f.textContent)), 5000);
  assert.deepEqual(await fieldTexts(), ['(Doe, 2001)', '(Roe, 2002)']);
  assert.equal(await driver.executeScript(() => window.citeSent), 2, 'one rendering for each change, none more');
});
