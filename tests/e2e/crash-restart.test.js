'use strict';
// The page's web process killed under a running program: the window loads
// the page again and the document comes back from its last recovery copy,
// still to be saved; the page is painted on the processor. The driver ends
// its session with the page, so what comes back is seen from outside: the
// copy the page that came back writes, the window's title, a screenshot
// (the sentence said is the page's own test's).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, until, booted, makeHome, typeAtEnd, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd.js');
const { pageProcesses, environOf } = require('../lib/processes.js');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';
const ARTIFACTS = path.join(ROOT, 'tests', 'artifacts');


// The program's own process, found by the private home folder the test made.
function programPid(home) {
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (fs.readlinkSync('/proc/' + pid + '/exe') !== fs.realpathSync(BINARY)) continue;
      if (environOf(Number(pid)).HOME === home) return Number(pid);
    } catch { /* gone or not ours */ }
  }
  return 0;
}

// The newest recovery copy under a folder: its path, time and text.
function newestCopy(dir) {
  let newest = null;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile() || !entry.name.endsWith('.recover')) continue;
    const file = path.join(entry.parentPath || entry.path, entry.name);
    try {
      const at = fs.statSync(file, { bigint: true }).mtimeNs;
      if (!newest || at > newest.at) newest = { file, at, text: fs.readFileSync(file, 'utf8') };
    } catch { /* being replaced */ }
  }
  return newest;
}

async function poll(what, ms, fn) {
  const end = Date.now() + ms;
  for (;;) {
    const got = fn();
    if (got) return got;
    assert.ok(Date.now() < end, `${what} within ${ms} ms`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

const CASES = [
  { name: 'a document never saved', saved: false, title: '• Untitled document — Ruze' },
  { name: 'a saved document', saved: true, title: '• Draft — Ruze' },
];

for (const c of CASES) {
  test(`killed web process: ${c.name} comes back from its recovery copy`, { skip }, async (t) => {
    const home = makeHome();
    const file = path.join(home, 'Draft.orvd');
    if (c.saved) writeOrvd(file, 'Draft', '<p class="s-body">Kept on disk.</p>');
    const app = await launch({ home, args: c.saved ? [file] : [] });
    t.after(() => app.quit());
    const { driver } = app;
    await booted(driver);
    await typeAtEnd(driver, ' Typed before the crash.');
    // The copy after the pause in typing, polled for.
    const before = await poll('a recovery copy with the typed words', 30000, () => {
      const copy = newestCopy(home);
      return copy && copy.text.includes('Typed before the crash.') ? copy : null;
    });
    // Kept the length of a pause past the copy, so no later copy of the old page is missed.
    await new Promise((r) => setTimeout(r, 3000));
    const kept = newestCopy(home);

    const program = programPid(home);
    assert.ok(program, 'the program runs');
    const victims = pageProcesses(program);
    assert.ok(victims.length >= 1, 'the program has a web process');
    for (const pid of victims) assert.equal(environOf(pid).WEBKIT_SKIA_ENABLE_CPU_RENDERING, '1', 'the page is painted on the processor');
    victims.forEach((pid) => { try { process.kill(pid, 'SIGKILL'); } catch { /* gone already */ } });
    await assert.rejects(until(driver, () => false, 30000), (e) => {
      assert.match(e.message, /^The program's page was lost during a wait for a condition in the page \(.+\); its WebDriver session is over, and the next launch starts a fresh program\.$/);
      return true;
    });

    // The driver ended its session when the page went; the program stays, loads
    // the page again, and the page it loads has the words back: unsaved, so it
    // keeps them in a copy of its own after the pause.
    await poll('a new web process', 30000, () => pageProcesses(program).some((pid) => !victims.includes(pid)));
    const after = await poll('a copy written by the page that came back', 60000, () => {
      const copy = newestCopy(home);
      return copy && copy.at > kept.at ? copy : null;
    });
    assert.equal(programPid(home), program, 'the same program, its window kept');
    assert.equal(after.file, before.file, 'the same document');
    const html = JSON.parse(after.text).html;
    assert.match(html, c.saved ? /Kept on disk\..*Typed before the crash\./s : /Typed before the crash\./);
    const title = await poll(`the window title "${c.title}"`, 20000, () => {
      try {
        const ids = execFileSync('xdotool', ['search', '--pid', String(program)], { encoding: 'utf8' }).split('\n').filter(Boolean);
        return ids.map((id) => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim())
          .find((name) => name === c.title) || null;
      } catch {
        return null;
      }
    });
    assert.equal(title, c.title, 'the title says the words are still to be saved');
    // The screen with the sentence, for a person to look at.
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    execFileSync('import', ['-window', 'root', path.join(ARTIFACTS, `crash-restart-${c.saved ? 'saved' : 'unsaved'}.png`)]);
  });
}

// Every recovery copy under a folder, with its text.
function copiesUnder(dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile() || !entry.name.endsWith('.recover')) continue;
    const file = path.join(entry.parentPath || entry.path, entry.name);
    try { out.push({ file, text: fs.readFileSync(file, 'utf8') }); } catch { /* being replaced */ }
  }
  return out;
}

test('a copy planted beside a document is never offered; a second window on it says so and keeps its own copy', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Draft.orvd');
  writeOrvd(file, 'Draft', '<p class="s-body">Kept on disk.</p>');
  // What an unpacked archive leaves: the person's own file, mode 0644, newer than the document.
  fs.writeFileSync(file + '.recover', JSON.stringify({ id: '', manifest: { title: 'Sender' }, html: '<p class="s-body">Planted words.</p>',
    furniture: {}, at: '2030-01-01T00:00:00Z' }), { mode: 0o644 });
  const later = new Date(Date.now() + 60000);
  fs.utimesSync(file + '.recover', later, later);

  const first = await launch({ home, args: [file] });
  t.after(() => first.quit());
  await booted(first.driver);
  await new Promise((r) => setTimeout(r, 2000));
  const offered = await first.driver.executeScript(() => {
    const box = document.getElementById('modal-recover');
    return { shown: !!box && !box.classList.contains('hidden'), text: document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent };
  });
  assert.equal(offered.shown, false, 'no recovery question');
  assert.ok(!offered.text.includes('Planted words.') && offered.text.includes('Kept on disk.'), offered.text);
  assert.ok(fs.readFileSync(file + '.recover', 'utf8').includes('Planted words.'), 'the planted file is left alone');

  await typeAtEnd(first.driver, ' First window words.');
  await poll('the first window\'s copy beside the document', 30000, () => fs.readFileSync(file + '.recover', 'utf8').includes('First window words.'));

  const second = await launch({ home, args: [file] });
  t.after(() => second.quit());
  await booted(second.driver);
  const notes = await until(second.driver, () => {
    const texts = Array.from(document.querySelectorAll('#toast-container .toast'), (n) => n.textContent);
    return texts.some((x) => x.includes('is open in another Ruze window too')) && texts;
  }, 20000);
  assert.ok(notes.some((x) => x === 'Draft.orvd is open in another Ruze window too: each window keeps its own unsaved changes, and the one saved last is what the file holds.'), JSON.stringify(notes));
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  await fs.promises.writeFile(path.join(ARTIFACTS, 'second-window.png'), await second.driver.takeScreenshot(), 'base64');

  await typeAtEnd(second.driver, ' Second window words.');
  const own = await poll('the second window\'s own copy', 30000, () => copiesUnder(home).find((c) => c.text.includes('Second window words.')));
  assert.notEqual(own.file, file + '.recover');
  assert.ok(own.file.includes(path.join('recovery-state', 'copies')), own.file);
  const beside = fs.readFileSync(file + '.recover', 'utf8');
  assert.ok(beside.includes('First window words.') && !beside.includes('Second window words.'), 'the first window\'s copy stands');
});
