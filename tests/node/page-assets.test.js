'use strict';
// The page as the asset table serves it: every script it loads is one of
// its own files, and nothing in the markup runs inline.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const os = require('node:os');
const { PAGE_DIR, assembleModule, assemblePage, pageFileAt, JOINED_NAMES } = require('../lib/page-main');

const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
const doc = new JSDOM(html).window.document;

test('every script the page loads is a file of the page folder', () => {
  const scripts = [...doc.querySelectorAll('script')];
  assert.ok(scripts.length > 0);
  for (const s of scripts) {
    const src = s.getAttribute('src');
    assert.ok(src, 'a script element without src would be inline');
    assert.equal(s.textContent.trim(), '', `${src} carries inline text`);
    assert.doesNotMatch(src, /^[a-z]+:|^\/\//i, `${src} is not one of the page's own files`);
    const joined = src.replace(/\.js$/, '');
    if (JOINED_NAMES.includes(joined)) {
      assert.ok(assembleModule(joined), `${src} is assembled from page/${joined}/`);
      assert.ok(!fs.existsSync(path.join(PAGE_DIR, src)), `page/${src} would stand beside the module joined from page/${joined}/`);
    } else {
      assert.ok(fs.existsSync(path.join(PAGE_DIR, src)), `${src} is missing`);
    }
  }
});

test('no element carries an event-handler attribute or a script address', () => {
  for (const el of doc.querySelectorAll('*')) {
    for (const a of el.attributes) {
      assert.doesNotMatch(a.name, /^on/i, `<${el.localName} ${a.name}>`);
      assert.doesNotMatch(a.value.trim(), /^javascript:/i, `<${el.localName} ${a.name}>`);
    }
  }
});

test('the served page loads one script, and each line of it leads back to the file it came from', () => {
  const { html: served, script } = assemblePage();
  // One script tag, the start script, which loads page.js; the markup preloads it.
  const d = new JSDOM(served).window.document;
  assert.deepEqual([...d.querySelectorAll('script')].map((s) => [s.getAttribute('src'), s.getAttribute('data-script')]),
    [['start.js', 'page.js']]);
  assert.deepEqual([...d.querySelectorAll('link[rel=preload]')].map((l) => [l.getAttribute('href'), l.getAttribute('as')]),
    [['page.js', 'script']]);
  assert.doesNotThrow(() => new Function(script));
  const lines = script.split('\n');
  for (const [file, needle] of [['paste.js', 'root.Paste = '], ['editor/boot/boot.js', 'async function bootFailed('],
    ['docmodel/' + fs.readdirSync(path.join(PAGE_DIR, 'docmodel')).sort()[0], null]]) {
    const own = fs.readFileSync(path.join(PAGE_DIR, file), 'utf8').split('\n');
    const at = needle ? own.findIndex((l) => l.includes(needle)) : 0;
    const joinedAt = lines.findIndex((l, i) => l === own[at] && pageFileAt(script, i + 1).file === file);
    assert.ok(joinedAt >= 0, file + ' is in page.js');
    assert.deepEqual(pageFileAt(script, joinedAt + 1), { file, line: at + 1 });
  }
});

test('a page file with a line that would pass for a file mark is refused, not joined', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'page-join-'));
  try {
    fs.writeFileSync(path.join(dir, 'index.html'), '<head>\n</head>\n<body>\n<script src="a.js"></script>\n<script src="b.js"></script>\n</body>\n');
    fs.writeFileSync(path.join(dir, 'a.js'), 'var a = 1;\n');
    fs.writeFileSync(path.join(dir, 'b.js'), 'var b = 2;\n// page/a.js\n');
    assert.throws(() => assemblePage(dir), /page\/b\.js line 2 begins with/);
    fs.writeFileSync(path.join(dir, 'b.js'), 'var b = 2;');
    assert.deepEqual(assemblePage(dir), {
      html: '<head>\n<link rel="preload" href="page.js" as="script">\n</head>\n<body>\n<script src="start.js" data-script="page.js"></script>\n</body>\n',
      script: '// page/a.js\nvar a = 1;\n// page/b.js\nvar b = 2;\n',
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The start script run as the served page runs it, in a window that paints
// frames or in one that does not (a conversion's hidden window).
test('the start script loads page.js at once in a window that paints no frame, and after the first frame otherwise, with the ribbon kept unshown meanwhile', async () => {
  const start = fs.readFileSync(path.join(PAGE_DIR, 'start.js'), 'utf8');
  const markup = '<!DOCTYPE html><html><head></head><body><script data-script="page.js">' + start + '</script></body></html>';
  const loads = (w) => [...w.document.querySelectorAll('script[src]')].map((s) => s.getAttribute('src'));
  const settle = (ms) => new Promise((r) => setTimeout(r, ms));

  const hidden = new JSDOM(markup, { runScripts: 'dangerously' }).window;
  assert.deepEqual(loads(hidden), ['page.js']);
  assert.equal(hidden.document.documentElement.classList.contains('ov-starting'), false);

  const shown = new JSDOM(markup, { runScripts: 'dangerously', pretendToBeVisual: true }).window;
  assert.deepEqual(loads(shown), [], 'nothing loaded before the first frame');
  assert.equal(shown.document.documentElement.classList.contains('ov-starting'), true);
  await settle(120);
  assert.deepEqual(loads(shown), ['page.js'], 'loaded after the first frame');
  await settle(200);
  assert.deepEqual(loads(shown), ['page.js'], 'loaded once, the fallback for a slow frame notwithstanding');
  hidden.close();
  shown.close();
});
