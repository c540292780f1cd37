'use strict';
// Saving as Word from the whole program: a word typed into an open document
// reaches the Word file through File > Export > Word and through Save as
// "x.docx", and python-docx and xmllint read what was written. Skipped, with
// the reason, without the program, xdotool or python-docx.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { By } = require('selenium-webdriver');
const { launch, until, makeHome, answerSave, BINARY } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const PYTHON = '/usr/bin/python3';
const have = (cmd) => spawnSync('sh', ['-c', cmd], { stdio: 'ignore' }).status === 0;
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !have('command -v xdotool') ? 'xdotool is not installed (tools/deps installs it)'
    : !have(PYTHON + ' -c "import docx"') ? 'python3-docx is not installed (tools/deps installs it)' : false;


// The paragraphs python-docx reads from a Word file, after every XML part
// passed xmllint.
function wordText(file) {
  return JSON.parse(execFileSync(PYTHON, ['-c', [
    'import docx, json, subprocess, sys, zipfile',
    'z = zipfile.ZipFile(sys.argv[1])',
    'for n in z.namelist():',
    '    if n.endswith((".xml", ".rels")):',
    '        subprocess.run(["xmllint", "--noout", "-"], input=z.read(n), check=True)',
    'print(json.dumps([p.text for p in docx.Document(sys.argv[1]).paragraphs]))'].join('\n'), file], { encoding: 'utf8' }));
}

async function toastSaying(driver, pattern) {
  return until(driver, (source) => {
    const toasts = Array.from(document.querySelectorAll('#toast-container > *'), (n) => n.textContent);
    return toasts.find((t) => new RegExp(source).test(t)) || null;
  }, 60000, pattern.source);
}

test('a typed word reaches the Word file by Export and by Save as', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Notes.orvd');
  writeOrvd(file, 'Notes', '<h1 class="s-title">Notes</h1><p class="s-body">First words.</p>');
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    return !!flow && /First words/.test(flow.textContent) && document.getElementById('status-saved').textContent === 'Saved';
  }, 30000);

  // The caret after "First words." and a word typed there.
  await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const p = Array.from(flow.querySelectorAll('p')).find((n) => /First words/.test(n.textContent));
    const r = d.createRange();
    r.selectNodeContents(p);
    r.collapse(false);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    flow.focus();
  });
  await driver.actions().sendKeys(' Zanzibar').perform();
  await until(driver, () => /Zanzibar/.test(document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent));

  await t.test('File, Export, Word', async () => {
    const target = path.join(home, 'exported.docx');
    await driver.findElement(By.css('.ribbon-tab[data-tab="file"]')).click();
    await driver.findElement(By.css('.backstage-item[data-page="export"]')).click();
    await driver.findElement(By.id('btn-export-docx')).click();
    await answerSave(target);
    assert.equal(await toastSaying(driver, /^Saved exported\.docx/), 'Saved exported.docx');
    const text = wordText(target);
    assert.ok(text.includes('Notes'), JSON.stringify(text));
    assert.ok(text.some((p) => /First words\.\s*Zanzibar/.test(p)), JSON.stringify(text));
  });

  await t.test('Save as with a name ending in .docx', async () => {
    const target = path.join(home, 'copy.docx');
    await driver.findElement(By.css('.ribbon-tab[data-tab="file"]')).click();
    await driver.findElement(By.id('btn-save-as')).click();
    await answerSave(target);
    await toastSaying(driver, /^Saved copy\.docx/);
    assert.ok(wordText(target).some((p) => /Zanzibar/.test(p)));
  });
});
