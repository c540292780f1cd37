// Start-up and memory of the editor beside LibreOffice Writer, in the same run.
//
//   node bench/startup.js [RUNS] [--stages-only] [--memory-only] [--starts-only] [--blank]
//                         [--before BINARY] [--no-libreoffice] [--quiet SECONDS]
//
// Runs under its own Xvfb when there is no display. Needs the built program
// (build/ruvivudod) and build/bench/x_probe, which watches each start from the
// X server's side: when the window maps, which flat colours it shows before it
// first draws (a grey frame would be one), when it first draws and when its
// pixels settle; and the memory of the whole process tree once they have.
// LibreOffice Writer is measured the same way when it is installed (Debian:
// `apt-get install libreoffice-writer`); without it only our figures print.
//
// Prints: the stages of one start (the program's --bench-stages switch); RUNS
// starts of each program with state folders warmed by a start before (launch to window, to first
// paint, to the flow focused, to taking typing, to settled); the memory of each program blank, with
// 300 pages of text and with 30 large photos (with --blank, blank only: no
// documents are made). The machine is shared: the load average is printed
// with every figure, and ratios to LibreOffice stand beside our own times.
// With --before, the memory of an earlier build of the program is measured on
// each document too, right before ours; --no-libreoffice leaves LibreOffice out
// (its blank start can take the whole timeout to settle). Memory is read a
// second after the pixels settle, or --quiet SECONDS after (the screen copies
// of a document's photos are made after it is drawn: 15 s for 30 photos).
'use strict';
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { freshHome, homeEnv, sentence } = require('./bench-writers.js');

const ROOT = path.join(__dirname, '..');
const BINARY = process.env.RUVIVUDOD_BINARY || path.join(ROOT, 'build', 'ruvivudod');
const PROBE = path.join(ROOT, 'build', 'bench', 'x_probe');
const argv = process.argv.slice(2);
const RUNS = Number(argv.find((a, i) => /^\d+$/.test(a) && argv[i - 1] !== '--before' && argv[i - 1] !== '--quiet') || 10);
const STAGES_ONLY = argv.includes('--stages-only');
const MEMORY_ONLY = argv.includes('--memory-only');
const STARTS_ONLY = argv.includes('--starts-only');
const BLANK_ONLY = argv.includes('--blank');
const BEFORE = argv.includes('--before') ? path.resolve(argv[argv.indexOf('--before') + 1] || '') : null;
const QUIET_MS = argv.includes('--quiet') ? Number(argv[argv.indexOf('--quiet') + 1]) * 1000 : 1000;
const MiB = 1024 * 1024;

if (!process.env.DISPLAY) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24 -nolisten tcp', process.execPath, __filename, ...argv],
    { stdio: 'inherit' });
  process.exit(r.status === null ? 1 : r.status);
}

for (const [file, how] of [[BINARY, 'cmake --build build'], [PROBE, 'cmake --build build --target x_probe']]) {
  if (!fs.existsSync(file)) {
    console.error(`${file} is missing: build it first (${how}).`);
    process.exit(2);
  }
}

function which(name) {
  const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
  return r.status === 0 ? r.stdout.trim() : null;
}
const SOFFICE = argv.includes('--no-libreoffice') ? null : which('soffice');

function load() {
  return os.loadavg()[0].toFixed(1);
}

// One start under the probe. Resolves with the probe's figures, the stage
// lines the program printed and the load average when it began.
function probe(command, args, env, { settle = 1500, timeout = 90, afterSettle = 0, until = '' } = {}) {
  const loadAtStart = load();
  return new Promise((resolve) => {
    const child = spawn(PROBE, ['--settle', String(settle), '--timeout', String(timeout),
      '--after-settle', String(afterSettle), ...(until ? ['--until', until] : []), '--', command, ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('close', () => {
      const line = out.trim().split('\n').pop();
      let figures = null;
      try { figures = JSON.parse(line); } catch { figures = { outcome: 'no report: ' + line }; }
      const stages = [];
      for (const l of err.split('\n')) {
        const m = l.match(/^stage\t([\d.]+)\t([^\t]*)\t(.*)$/);
        if (m) stages.push({ at: Number(m[1]), name: m[2], detail: m[3] });
      }
      resolve({ figures, stages, load: loadAtStart });
    });
  });
}

// Each program's state folders, kept for the whole run and warmed by one start
// that is not counted, as a person's second start finds them: LibreOffice's
// first start with a new profile makes it (its window then came at 2.1 s, not
// 0.4), and ours makes its web view's storage and caches. The stage table alone
// starts with fresh folders.
const homes = new Map();
async function warmHome(key, start) {
  if (!homes.has(key)) {
    const home = freshHome();
    homes.set(key, home);
    await start(home);
  }
  return homes.get(key);
}
process.on('exit', () => { for (const home of homes.values()) fs.rmSync(home, { recursive: true, force: true }); });

function oursIn(home, doc, opts, binary) {
  return probe(binary, ['--bench-stages', ...(doc ? [doc] : [])], homeEnv(home), opts);
}

async function ours(doc, opts, binary = BINARY) {
  const home = await warmHome('ours ' + binary, (h) => oursIn(h, null, { settle: 1500 }, binary));
  return oursIn(home, doc, opts, binary);
}

async function oursFresh(doc, opts) {
  const home = freshHome();
  return oursIn(home, doc, opts, BINARY).finally(() => fs.rmSync(home, { recursive: true, force: true }));
}

function libreOfficeIn(home, doc, opts) {
  const args = ['--writer', '--nologo', '--norestore', '--nodefault', `-env:UserInstallation=file://${home}/lo-profile`];
  // A copy in the run's own folder, with any lock file of an earlier start
  // taken away: LibreOffice leaves one beside what it opened, and a start that
  // was ended leaves it behind, so the next start would stop at a question.
  for (const f of fs.readdirSync(home)) if (f.startsWith('.~lock.')) fs.rmSync(path.join(home, f), { force: true });
  if (doc) {
    const copy = path.join(home, path.basename(doc));
    fs.copyFileSync(doc, copy);
    args.push(copy);
  }
  else args.splice(args.indexOf('--nodefault'), 1);
  return probe(SOFFICE, args, homeEnv(home), opts);
}

async function libreOffice(doc, opts) {
  const home = await warmHome('libreoffice', (h) => libreOfficeIn(h, null, { settle: 1500 }));
  return libreOfficeIn(home, doc, opts);
}

// When our page took typing: the first turn in which a held key can go in
// (the page's own stage), or (in builds without it) the editor's flow taking
// the focus, which comes before that turn. Both are given.
function stageAt(stages, name) {
  const s = stages.find((x) => x.name === name);
  return s ? s.at : NaN;
}
const focusAt = (stages) => stageAt(stages, 'page: flow focused');
function typingAt(stages) {
  const t = stageAt(stages, 'page: typing taken');
  return Number.isFinite(t) ? t : focusAt(stages);
}

const median = (xs) => {
  const v = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!v.length) return NaN;
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const ms = (x) => (Number.isFinite(x) && x >= 0 ? Math.round(x).toString() : '-').padStart(7);
const mib = (kib) => (kib / 1024).toFixed(0).padStart(6);

// CPU time (user and system) of the whole process tree, in ms: on a shared
// machine a steadier figure than the wall clock.
function cpuOf(figures) {
  return Math.round(sum(figures.processes, 'cpuMs'));
}

function greyFrames(figures) {
  // Flat colours shown before the first drawing. The page's own background
  // (light #f3f4f6, dark #1b1d21) is not a grey frame; anything else is.
  const own = new Set(['#f3f4f6', '#1b1d21']);
  return (figures.flats || []).filter((f) => !own.has(f.colour)).map((f) => f.colour + '@' + Math.round(f.at));
}

async function stageTable() {
  console.log(`\nStages of one start, blank document, fresh state folders (load ${load()}, ${os.cpus().length} cores):`);
  const r = await oursFresh(null, { settle: 1500 });
  let prev = 0;
  const rows = r.stages.slice().sort((a, b) => a.at - b.at);
  console.log('     at   step  stage');
  for (const s of rows) {
    console.log(`${ms(s.at)} ${ms(s.at - prev)}  ${s.name}${s.detail ? '  (' + s.detail + ')' : ''}`);
    prev = s.at;
  }
  const f = r.figures;
  console.log(`X server: window mapped ${ms(f.map)} ms, first drawn ${ms(f.firstPaint)} ms, settled ${ms(f.settled)} ms; ` +
    `flat frames before it: ${(f.flats || []).map((x) => x.colour + ' at ' + Math.round(x.at)).join(', ') || 'none'}`);
  console.log(`CPU time to settled: ${cpuOf(f)} ms [${(f.processes || []).map((p) => p.name + ' ' + Math.round(p.cpuMs)).join(', ')}]`);
}

async function startRuns() {
  console.log(`\nStart, ${RUNS} runs each, state folders warmed by a start before (ms from launch; load is the 1-minute average at each start):`);
  console.log('run | ours: load  window   paint   focus  typing settled     cpu  grey | LibreOffice: load  window   paint settled     cpu');
  const o = { map: [], paint: [], focus: [], typing: [], settled: [], cpu: [] };
  const l = { map: [], paint: [], settled: [], cpu: [] };
  for (let i = 1; i <= RUNS; i++) {
    const a = await ours(null);
    const t = typingAt(a.stages);
    o.map.push(a.figures.map); o.paint.push(a.figures.firstPaint); o.focus.push(focusAt(a.stages)); o.typing.push(t); o.settled.push(a.figures.settled); o.cpu.push(cpuOf(a.figures));
    let right = '(not installed)';
    if (SOFFICE) {
      const b = await libreOffice(null);
      l.map.push(b.figures.map); l.paint.push(b.figures.firstPaint); l.settled.push(b.figures.settled); l.cpu.push(cpuOf(b.figures));
      right = `${b.load.padStart(5)} ${ms(b.figures.map)} ${ms(b.figures.firstPaint)} ${ms(b.figures.settled)} ${ms(cpuOf(b.figures))}`;
    }
    const grey = greyFrames(a.figures);
    console.log(`${String(i).padStart(3)} | ${a.load.padStart(10)} ${ms(a.figures.map)} ${ms(a.figures.firstPaint)} ${ms(focusAt(a.stages))} ${ms(t)} ${ms(a.figures.settled)} ${ms(cpuOf(a.figures))}  ${grey.length ? grey.join(' ') : 'none'} | ${right}`);
  }
  console.log(`med | ${''.padStart(10)} ${ms(median(o.map))} ${ms(median(o.paint))} ${ms(median(o.focus))} ${ms(median(o.typing))} ${ms(median(o.settled))} ${ms(median(o.cpu))}       | ` +
    (SOFFICE ? `${''.padStart(5)} ${ms(median(l.map))} ${ms(median(l.paint))} ${ms(median(l.settled))} ${ms(median(l.cpu))}` : ''));
  if (SOFFICE) {
    const ratio = (a, b) => (a / b).toFixed(2);
    console.log(`ratios to LibreOffice (medians): window ${ratio(median(o.map), median(l.map))}, first paint ${ratio(median(o.paint), median(l.paint))}, ` +
      `our flow focused and typing taken to its settled start ${ratio(median(o.focus), median(l.settled))} and ${ratio(median(o.typing), median(l.settled))}, settled ${ratio(median(o.settled), median(l.settled))}, ` +
      `CPU ${ratio(median(o.cpu), median(l.cpu))}`);
  }
}

// ---------------------------------------------------------------- documents

const WORDS = ('the quick brown fox jumps over a lazy dog while seven writers draft their long reports ' +
  'about rivers mountains cities harbours and the weather of distant islands in early spring').split(' ');

const paragraph = (seed) => sentence(seed, WORDS);

// 300 pages: a heading and five paragraphs of about 95 words on each.
function textBlocks() {
  const blocks = [];
  for (let p = 0; p < 300; p++) {
    blocks.push({ heading: 'Section ' + (p + 1) });
    for (let k = 0; k < 5; k++) blocks.push({ text: paragraph(p * 5 + k) });
  }
  return blocks;
}

// Large photos, 4000 by 3000, made once with ImageMagick and kept in `dir`.
async function makePhotos(dir, count) {
  const list = [];
  const todo = [];
  for (let i = 0; i < count; i++) {
    const file = path.join(dir, `photo-${i}.jpg`);
    list.push(file);
    if (!fs.existsSync(file)) todo.push([i, file]);
  }
  // Four at a time; each is a few seconds of one core.
  for (let k = 0; k < todo.length; k += 4) {
    await Promise.all(todo.slice(k, k + 4).map(([i, file]) => new Promise((resolve, reject) => {
      const c = spawn('convert', ['-size', '800x600', '-seed', String(i + 1), 'plasma:fractal', '-resize', '4000x3000!',
        '-attenuate', '0.3', '+noise', 'Gaussian', '-quality', '90', file + '.tmp.jpg'], { stdio: 'ignore' });
      c.on('close', (code) => {
        if (code !== 0) { reject(new Error('convert could not make ' + file)); return; }
        fs.renameSync(file + '.tmp.jpg', file);
        resolve();
      });
    })));
  }
  return list;
}

function escapeXml(s) {
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// Writes the same document as our package and as an OpenDocument text, with
// Python's zipfile (as another writer would). Returns the unpacked size.
function writeDocuments(dir, name, blocks, pictureFiles) {
  const pictures = pictureFiles.map((f) => {
    const bytes = fs.readFileSync(f);
    return { file: f, digest: crypto.createHash('sha256').update(bytes).digest('hex'), size: bytes.length };
  });
  const every = pictures.length ? Math.floor(blocks.length / pictures.length) : 0;
  let html = '';
  let odt = '';
  blocks.forEach((b, i) => {
    if (b.heading) {
      html += `<h2 class="s-h1">${escapeXml(b.heading)}</h2>\n`;
      odt += `<text:h text:outline-level="1">${escapeXml(b.heading)}</text:h>`;
    } else {
      html += `<p class="s-body">${escapeXml(b.text)}</p>\n`;
      odt += `<text:p>${escapeXml(b.text)}</text:p>`;
    }
    if (every && i % every === every - 1 && i / every < pictures.length) {
      const p = pictures[Math.floor(i / every)];
      html += `<p class="s-figure"><img src="../assets/${p.digest}.jpg" alt="" style="width:16cm"></p>\n`;
      odt += `<text:p><draw:frame draw:name="P${i}" text:anchor-type="as-char" svg:width="16cm" svg:height="12cm">` +
        `<draw:image xlink:href="Pictures/${p.digest}.jpg" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame></text:p>`;
    }
  });
  const part = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${name}</title></head><body><article class="flow" id="flow">\n${html}</article></body></html>`;
  const content = '<?xml version="1.0" encoding="UTF-8"?><office:document-content ' +
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" ' +
    'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" ' +
    'xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3"><office:body><office:text>' + odt +
    '</office:text></office:body></office:document-content>';
  const spec = { dir, name, part, content, pictures: pictures.map((p) => [p.file, p.digest]) };
  const script = `
import json, sys, zipfile
s = json.load(open(sys.argv[1]))
d, name = s['dir'], s['name']
with zipfile.ZipFile(f"{d}/{name}.orvd", 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.vazovoduzed.page')
    z.writestr('manifest.json', json.dumps({'format': 'vazovoduzed/page', 'title': name}))
    z.writestr('content/document.html', s['part'])
    for f, digest in s['pictures']:
        z.write(f, f'assets/{digest}.jpg', zipfile.ZIP_STORED)
with zipfile.ZipFile(f"{d}/{name}.odt", 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text')
    entries = ''.join(f'<manifest:file-entry manifest:full-path="Pictures/{g}.jpg" manifest:media-type="image/jpeg"/>' for _, g in s['pictures'])
    z.writestr('META-INF/manifest.xml', '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3"><manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>' + entries + '</manifest:manifest>')
    z.writestr('content.xml', s['content'])
    for f, digest in s['pictures']:
        z.write(f, f'Pictures/{digest}.jpg', zipfile.ZIP_STORED)
`;
  const specFile = path.join(dir, name + '.json');
  fs.writeFileSync(specFile, JSON.stringify(spec));
  execFileSync('python3', ['-c', script, specFile], { stdio: 'inherit' });
  fs.rmSync(specFile);
  return Buffer.byteLength(part) + pictures.reduce((a, p) => a + p.size, 0);
}

function sum(procs, key, filter) {
  return (procs || []).filter(filter || (() => true)).reduce((a, p) => a + p[key], 0);
}

// Each process's RSS / PSS / USS / peak RSS, in MiB.
function describe(procs) {
  return (procs || []).filter((p) => p.rss > 0)
    .map((p) => `${p.name} ${mib(p.rss).trim()}/${mib(p.pss).trim()}/${mib(p.uss || 0).trim()}/${mib(p.peakRss).trim()}`).join(', ');
}

async function memory() {
  const cases = [['blank', null, null, 0]];
  if (!BLANK_ONLY) {
    const cache = path.join(os.tmpdir(), 'ruvivudod-bench-docs');
    fs.mkdirSync(cache, { recursive: true });
    console.log(`\nMaking the documents in ${cache} (the photos once; they are kept for later runs)...`);
    const pics = await makePhotos(cache, 30);
    const text = writeDocuments(cache, 'Text300', textBlocks(), []);
    const withPhotos = writeDocuments(cache, 'Photos30', textBlocks(), pics);
    cases.push(['300 pages of text', path.join(cache, 'Text300.orvd'), path.join(cache, 'Text300.odt'), text],
      ['300 pages, 30 photos', path.join(cache, 'Photos30.orvd'), path.join(cache, 'Photos30.odt'), withPhotos]);
  }

  console.log('\nMemory once the window settled (MiB; RSS summed over the process tree, PSS and USS beside it; PSS moves with the other ' +
    'engine processes on the machine, USS is what the tree alone holds; peak = largest RSS sampled; per process RSS/PSS/USS/peak):');
  let blankOurs = 0;
  let blankBefore = 0;
  let blankLo = 0;
  for (const [label, orvd, odt, unpacked] of cases) {
    if (BEFORE) {
      const e = await ours(orvd, { settle: 3000, timeout: 400, afterSettle: QUIET_MS, until: 'page: flow focused' }, BEFORE);
      const erss = sum(e.figures.processes, 'rss');
      if (!orvd) blankBefore = erss;
      console.log(`${label.padEnd(22)} before (load ${e.load}): RSS ${mib(erss)} PSS ${mib(sum(e.figures.processes, 'pss'))} ` +
        `USS ${mib(sum(e.figures.processes, 'uss'))} ` +
        `peak ${mib(sum(e.figures.processes, 'peakRss'))}, settled ${ms(e.figures.settled).trim()} ms [${describe(e.figures.processes)}]` +
        (unpacked ? `; over its blank ${((erss - blankBefore) * 1024 / unpacked).toFixed(1)} times the unpacked size` : ''));
    }
    // Settled once the document is on screen and focused, not while its
    // pages are still being laid out behind the Opening indicator.
    const a = await ours(orvd, { settle: 3000, timeout: 400, afterSettle: QUIET_MS, until: 'page: flow focused' });
    const rss = sum(a.figures.processes, 'rss');
    const pss = sum(a.figures.processes, 'pss');
    const peak = sum(a.figures.processes, 'peakRss');
    if (!orvd) blankOurs = rss;
    const uss = sum(a.figures.processes, 'uss');
    let line = `${label.padEnd(22)} ours (load ${a.load}): RSS ${mib(rss)} PSS ${mib(pss)} USS ${mib(uss)} peak ${mib(peak)}, settled ${ms(a.figures.settled).trim()} ms [${describe(a.figures.processes)}]`;
    if (unpacked) line += `\n${''.padEnd(23)}unpacked ${(unpacked / MiB).toFixed(1)} MiB; over the blank document ${((rss - blankOurs) / 1024).toFixed(0)} MiB = ${((rss - blankOurs) * 1024 / unpacked).toFixed(1)} times the unpacked size`;
    console.log(line);
    if (SOFFICE) {
      const b = await libreOffice(odt, { settle: 3000, timeout: 400, afterSettle: QUIET_MS });
      const lrss = sum(b.figures.processes, 'rss');
      const lpss = sum(b.figures.processes, 'pss');
      const luss = sum(b.figures.processes, 'uss');
      if (!odt) blankLo = lrss;
      console.log(`${''.padEnd(23)}LibreOffice (load ${b.load}): RSS ${mib(lrss)} PSS ${mib(lpss)} USS ${mib(luss)} peak ${mib(sum(b.figures.processes, 'peakRss'))}, ` +
        `settled ${ms(b.figures.settled).trim()} ms; ours / LibreOffice: RSS ${(rss / lrss).toFixed(2)}, PSS ${(pss / lpss).toFixed(2)}, USS ${(uss / luss).toFixed(2)}` +
        (odt ? `; LibreOffice over its blank ${((lrss - blankLo) / 1024).toFixed(0)} MiB` : ''));
    }
  }
}

(async () => {
  console.log(`RuvivUdod start-up and memory beside ${SOFFICE ? 'LibreOffice Writer (' + SOFFICE + ')' : 'nothing: LibreOffice Writer is not installed (apt-get install libreoffice-writer)'}`);
  console.log(`load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}, ${os.cpus().length} cores`);
  if (!MEMORY_ONLY) await stageTable();
  if (!STAGES_ONLY && !MEMORY_ONLY) await startRuns();
  if (!STAGES_ONLY && !STARTS_ONLY) await memory();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
