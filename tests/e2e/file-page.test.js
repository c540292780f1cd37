'use strict';
// The File page in our own program (WebKitGTK through WebKitWebDriver): the
// export note with no browser to print PDFs, a Markdown file with a byte
// order mark imported from its button and titled by its heading, the Markdown
// export read back, and a recent row after a save that opens the document
// again. Choosers are answered with xdotool.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFile, execFileSync } = require('node:child_process');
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

const skip = !fs.existsSync(BINARY) ? 'the program is not built' : !tool('xdotool') && 'xdotool not installed';
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (args) => new Promise((resolve) => execFile('xdotool', args, { timeout: 20000 }, () => resolve()));

// Answers the native chooser titled `title` with a full path.
async function answer(title, file) {
  await xdotool(['search', '--sync', '--onlyvisible', '--name', '^' + title + '$', 'windowfocus', '--sync', '%1']);
  await pause(400);
  await xdotool(['key', '--clearmodifiers', title === 'Save' ? 'ctrl+a' : 'ctrl+l']);
  await xdotool(['type', '--delay', '20', file]);
  await pause(200);
  await xdotool(['key', 'Return']);
}

const toastSaid = (driver, text) => until(driver, (t) => Array.from(document.querySelectorAll('#toast-container .toast'))
  .some((n) => n.textContent === t), 30000, text);

async function fileSection(driver, section) {
  await driver.findElement(By.css('.ribbon-tab[data-tab="file"]')).click();
  await driver.findElement(By.css('.backstage-item[data-page="' + section + '"]')).click();
}

test('the File page: the export note, a Markdown import and export, and the recent list', { skip }, async (t) => {
  const home = makeHome();
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs, { recursive: true });
  const app = await launch({ home, env: { RUVIVUDOD_BROWSER: path.join(home, 'no-such-browser') } });
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  const shots = process.env.ORVEL_SHOTS || path.join(home, 'shots');

  await t.test('Export says what each format keeps, and PDF needs a browser when none is there', async () => {
    await fileSection(driver, 'export');
    const lines = await until(driver, () => {
      const note = document.getElementById('export-note');
      return note.children.length === 4 && Array.from(note.children, (p) => p.textContent);
    }, 10000);
    assert.equal(lines[0], 'PDF keeps everything you can see, and the page breaks are the ones on screen. ' +
      'Needs Chromium, Chrome or Edge installed; without one, use Print.');
    assert.match(lines[1], /^Word keeps styles, bold and italic/);
    assert.match(lines[3], /It would drop: .*Page size, margins and orientation\.$/);
    await screenshot(driver, path.join(shots, 'file-page-export.png'));
    await driver.findElement(By.id('backstage-back')).click();
  });

  await t.test('Import Markdown reads a file with a byte order mark, titled by its first heading', async () => {
    const md = path.join(docs, 'notes.md');
    fs.writeFileSync(md, '\uFEFF# Plan\r\n\r\nSome **bold** and a [link](https://example.org).\r\n\r\n- one\r\n- two\r\n\r\n| a | b |\r\n|---|--:|\r\n| 1 | 2 |\r\n');
    await fileSection(driver, 'open');
    await driver.findElement(By.id('btn-import-md')).click();
    await answer('Open', md);
    await toastSaid(driver, 'Imported notes.md, 4 blocks');
    const shown = await driver.executeScript(() => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      return { title: document.getElementById('meta-title').value, bold: flow.querySelector('strong').textContent,
        link: flow.querySelector('a').getAttribute('href'), cells: flow.querySelectorAll('td').length };
    });
    assert.deepEqual(shown, { title: 'Plan', bold: 'bold', link: 'https://example.org', cells: 2 });
    await screenshot(driver, path.join(shots, 'file-page-imported.png'));
  });

  await t.test('the Markdown export writes what reads back as the same text', async () => {
    const out = path.join(docs, 'out.md');
    await fileSection(driver, 'export');
    await driver.findElement(By.id('btn-export-md')).click();
    await answer('Save', out);
    await toastSaid(driver, 'Saved out.md');
    assert.equal(fs.readFileSync(out, 'utf8'), '# Plan\n\nSome **bold** and a [link](https://example.org).\n\n- one\n- two\n\n' +
      '| a | b |\n| --- | ---: |\n| 1 | 2 |\n');
    await driver.findElement(By.id('backstage-back')).click();
  });

  await t.test('after a save the recent row opens the document again', async () => {
    const saved = path.join(docs, 'plan.orvd');
    await fileSection(driver, 'info');
    await driver.findElement(By.id('btn-save-as')).click();
    await answer('Save', saved);
    await toastSaid(driver, 'Saved plan.orvd');
    await driver.findElement(By.id('backstage-back')).click();
    await driver.executeScript(() => window.RuvivUdod.newDocumentForCheck('<p class="s-body">Another</p>'));
    await until(driver, () => document.getElementById('meta-title').value === 'Check', 10000);
    await fileSection(driver, 'open');
    const rows = await until(driver, () => {
      const items = document.querySelectorAll('#recent-list .recent-item');
      return items.length && Array.from(items, (b) => [b.firstChild.textContent, b.querySelector('span').textContent]);
    }, 10000);
    assert.deepEqual(rows[0], ['Plan', 'plan.orvd']);
    await screenshot(driver, path.join(shots, 'file-page-recent.png'));
    await driver.findElement(By.css('#recent-list .recent-item')).click();
    await toastSaid(driver, 'Opened plan.orvd');
    const back = await driver.executeScript(() => ({ title: document.getElementById('meta-title').value,
      words: document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent }));
    assert.equal(back.title, 'Plan');
    assert.match(back.words, /Some bold and a link/);
  });
});
