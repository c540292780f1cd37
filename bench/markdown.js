// The page's Markdown reader and writer beside pandoc and cmark-gfm: generated
// Markdown of 1, 5 and 20 MB (headings, paragraphs with emphasis, links and
// code, lists, pipe tables, code blocks) read into the model and written back,
// against `pandoc -f gfm -t json` (reading to its own model) and
// `cmark-gfm -e table -e strikethrough` (reading and writing HTML, the floor).
// Each figure is the best of three (pandoc's of one at 20 MB), in ms and MB/s,
// with the ratio to pandoc. Aim: at least five times pandoc's speed, growing
// linearly.
//
// Then what a person waits for: the same Markdown imported into the editor of
// the real program (the import's road: the model, its flow, `loadState` with
// the mount and the first layout), timed in the page from the text to its
// first page drawn, to the document taking typing, and on to the layout
// settled, beside pandoc's reading of the same text, with the ratios. Aim:
// 5 MB on screen in under 2 s, growing linearly. This part runs only under a display with the
// program built: tests/engine-run node bench/markdown.js (plain
// `node bench/markdown.js` gives the model's figures alone); `--sizes 1,5` takes
// only those sizes, `--editor` only the import into the editor. The program
// measured is build/ruvivudod, or the one RUVIVUDOD_BINARY names.
'use strict';
const os = require('node:os');
const { spawnSync } = require('node:child_process');
const M = require('../page/markdown.js');

const MB = 1024 * 1024;
// `--stages` prints the opening's marks in the page after each import.
const STAGES = process.argv.includes('--stages');
// `--editor` measures only the import into the editor.
const EDITOR_ONLY = process.argv.includes('--editor');
// `--sizes 1,5` measures only those sizes (in MB).
const SIZES = (process.argv.indexOf('--sizes') > 0 ? process.argv[process.argv.indexOf('--sizes') + 1] : '1,5,20')
  .split(',').map(Number).filter((n) => n > 0);

// Markdown of about `bytes` bytes, the same shapes over and over.
function generated(bytes) {
  const parts = [];
  let size = 0;
  for (let k = 0; size < bytes; k++) {
    const piece = [
      '## Section ' + k,
      'A paragraph with **bold words**, *italic ones*, ~~struck~~ text, `code()` and a [link](https://example.org/' + k + ').',
      'It goes on over a second line with snake_case_names and 3 * 4 sums.',
      '- first item with **bold**\n- second item\n- third item with `code`',
      '1. one\n2. two\n3. three',
      '| name | value | note |\n| --- | ---: | :---: |\n| a' + k + ' | ' + k + ' | *x* |\n| b | 2 | y |',
      '```js\nfunction f' + k + '() {\n  return ' + k + ';\n}\n```',
      '> A quoted line with *emphasis*.',
    ].join('\n\n') + '\n\n';
    parts.push(piece);
    size += piece.length;
  }
  return parts.join('');
}

function best(times, fn) {
  let ms = Infinity;
  for (let i = 0; i < times; i++) {
    const t0 = process.hrtime.bigint();
    fn();
    ms = Math.min(ms, Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return ms;
}

function peer(command, args, input) {
  const r = spawnSync(command, args, { input, maxBuffer: 1024 * MB, encoding: 'utf8' });
  if (r.error || r.status !== 0) throw new Error(command + ' failed: ' + (r.error ? r.error.message : r.stderr));
}

function available(command) {
  return spawnSync(command, ['--version']).status === 0;
}

// One import into the editor: ms to its first page on screen (the first frame
// the window draws with a page of the new document behind its text), to the
// document on screen taking typing, and to its layout settled, with the pages
// and blocks, or the failure's text.
async function editorImport(driver, text) {
  return driver.executeAsyncScript((text, done) => {
    const t0 = performance.now();
    const before = window.EditorContext.state.doc;
    let firstPage = 0;
    const watchPages = () => {
      const { state, PAGES_LAYER_ID } = window.EditorContext;
      const layer = state.doc && state.doc !== before ? state.doc.getElementById(PAGES_LAYER_ID) : null;
      if (layer && layer.firstElementChild) firstPage = performance.now() - t0;
      else requestAnimationFrame(watchPages);
    };
    requestAnimationFrame(watchPages);
    let loaded;
    try {
      loaded = DocIO.fromMarkdown(text, 'bench.md');
    } catch (e) {
      done(String(e));
      return;
    }
    window.RuvivUdod.loadForCheck(loaded).then(() => {
      const shown = performance.now() - t0;
      const settle = () => {
        if (window.RuvivUdod.layoutPendingForCheck()) return setTimeout(settle, 20);
        const stages = performance.getEntriesByType('mark').filter((m) => m.startTime >= t0)
          .map((m) => m.name + ' ' + (m.startTime - t0).toFixed(0));
        done({ firstPage: firstPage || shown, shown, settled: performance.now() - t0, pages: window.RuvivUdod.pages(),
          blocks: loaded.blockCount, stages });
      };
      settle();
    }, (e) => done(String(e)));
  }, text);
}

async function inTheEditor(hasPandoc) {
  const { BINARY } = require('../tests/lib/engine');
  const fs = require('node:fs');
  const driver = spawnSync('sh', ['-c', 'command -v WebKitWebDriver']).status === 0;
  if (!process.env.DISPLAY || !fs.existsSync(BINARY) || !driver) {
    console.log('import into the editor: needs a display, the built program and WebKitWebDriver (tests/engine-run node bench/markdown.js)');
    return;
  }
  const { launch, booted } = require('../tests/lib/engine');
  console.log('import into the editor (the program, ' + BINARY + ')');
  for (const size of SIZES) {
    const text = generated(size * MB);
    const bytes = Buffer.byteLength(text);
    const app = await launch();
    try {
      await booted(app.driver, 60000);
      await app.driver.manage().setTimeouts({ script: 1800000 });
      const r = await editorImport(app.driver, text);
      if (typeof r === 'string') {
        console.log('  ' + size + ' MB: ' + r);
        continue;
      }
      let peerLine = '';
      if (hasPandoc) {
        const ms = best(1, () => peer('pandoc', ['-f', 'gfm', '-t', 'json'], text));
        const ratio = (v) => (v / ms).toFixed(2);
        peerLine = '; pandoc -f gfm -t json ' + ms.toFixed(0) + ' ms; ours / pandoc: first page ' + ratio(r.firstPage) +
          ', editable ' + ratio(r.shown) + ', laid out ' + ratio(r.settled);
      }
      console.log('  ' + size + ' MB (' + r.blocks + ' blocks, ' + r.pages + ' pages): first page on screen ' +
        r.firstPage.toFixed(0) + ' ms, editable ' + fmt(r.shown, bytes) + ', laid out ' + r.settled.toFixed(0) + ' ms' + peerLine);
      if (STAGES) console.log('    stages (ms from the text): ' + r.stages.join(', '));
    } finally {
      await app.quit();
    }
  }
}

const fmt = (ms, bytes) => ms.toFixed(0).padStart(7) + ' ms ' + (bytes / MB / (ms / 1000)).toFixed(1).padStart(6) + ' MB/s';

console.log('load average ' + os.loadavg().map((l) => l.toFixed(1)).join(' ') + ' on ' + os.cpus().length + ' cores');
const hasPandoc = available('pandoc');
const hasCmark = available('cmark-gfm');
async function main() {
  for (const size of EDITOR_ONLY ? [] : SIZES) {
    const text = generated(size * MB);
    const bytes = Buffer.byteLength(text);
    let model = null;
    const read = best(3, () => { model = M.modelFromMarkdown(text, ''); });
    let back = '';
    const write = best(3, () => { back = M.toMarkdown(model); });
    const ours = read + write;
    console.log(size + ' MB (' + model.blocks.length + ' blocks, ' + (back.length / MB).toFixed(1) + ' MB written back)');
    console.log('  page reader          ' + fmt(read, bytes));
    console.log('  page writer          ' + fmt(write, bytes));
    console.log('  page read and write  ' + fmt(ours, bytes));
    if (hasPandoc) {
      const ms = best(size >= 20 ? 1 : 3, () => peer('pandoc', ['-f', 'gfm', '-t', 'json'], text));
      console.log('  pandoc -f gfm -t json' + fmt(ms, bytes) + '   page reader ' + (ms / read).toFixed(1) + 'x its speed, read and write ' +
        (ms / ours).toFixed(1) + 'x');
    } else {
      console.log('  pandoc is not installed');
    }
    if (hasCmark) {
      const ms = best(3, () => peer('cmark-gfm', ['-e', 'table', '-e', 'strikethrough'], text));
      console.log('  cmark-gfm            ' + fmt(ms, bytes) + '   page reader takes ' + (read / ms).toFixed(1) + 'x its time');
    } else {
      console.log('  cmark-gfm is not installed');
    }
  }
  await inTheEditor(hasPandoc);
}

main().catch((e) => { console.error(e); process.exit(1); });
