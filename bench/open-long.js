// Opening a 1,000-page Word file in the real program beside LibreOffice Writer,
// as a person sees it: the screen is copied over and over from the X server
// (ImageMagick's `import`, about every 60 ms) from the moment each program is
// started with the file, and each copy is read for the Opening indicator (the
// accent of its bar in the middle of the window) and for the document's text
// on a page (dark pixels where the page lies). Ours also prints its page's
// stages (--bench-stages): when the document took the focus, from which on
// what is typed is kept; the ratio takes the later of that and its first page. LibreOffice counts as open when its text is on screen.
//
//   node bench/open-long.js [RUNS] [--no-libreoffice] [--keep DIR]
//   (OPEN_BENCH_STAGES=1 prints, per run, the stages the page marks as it opens the file)
//
// The document (a heading and five paragraphs of about 95 words, a thousand
// times) is written with Python's zipfile, as another writer would, and kept
// in the system's temporary folder. Runs under its own Xvfb when there is no
// display. Prints, per run: ours to the indicator, to the first page drawn, to
// the document taking the focus; LibreOffice's first page drawn; the ratio.
'use strict';
const { spawn, spawnSync, execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { freshHome: homeFor, homeEnv, sentence, writeZip } = require('./bench-writers.js');

const ROOT = path.join(__dirname, '..');
const BINARY = process.env.RUVIVUDOD_BINARY || path.join(ROOT, 'build', 'ruvivudod');
const argv = process.argv.slice(2);
const RUNS = Number(argv.find((a) => /^\d+$/.test(a)) || 3);
const KEEP = argv.includes('--keep') ? argv[argv.indexOf('--keep') + 1] : null;
const TIMEOUT = 60000;

if (!process.env.DISPLAY) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24 -nolisten tcp', process.execPath, __filename, ...argv],
    { stdio: 'inherit' });
  process.exit(r.status === null ? 1 : r.status);
}
if (!fs.existsSync(BINARY)) {
  console.error(`${BINARY} is missing: build it first (cmake --build build).`);
  process.exit(2);
}
const which = (name) => {
  const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
  return r.status === 0 ? r.stdout.trim() : null;
};
const SOFFICE = argv.includes('--no-libreoffice') ? null : which('soffice');

const WORDS = ('the of and to in a is that for it as was with be by on not he this are or his from at which but have an they ' +
  'you were her she there been one all we their has would when if so no will more about can said up out them some could what ' +
  'into than only other time new like very after also most made over did well just where much through back years way ' +
  'people because good each those long own both under never same another while last might great since against right three').split(' ');

const paragraph = (seed) => sentence(seed, WORDS);

// A thousand pages: a heading and five paragraphs on each.
function makeDocx(file) {
  if (fs.existsSync(file)) return;
  let body = '';
  for (let p = 0; p < 1000; p++) {
    body += `<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Section ${p + 1}</w:t></w:r></w:p>`;
    for (let k = 0; k < 5; k++) body += `<w:p><w:r><w:t>${paragraph(p * 5 + k)}</w:t></w:r></w:p>`;
  }
  const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
  const parts = {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
      '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    'word/styles.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles ${W}>` +
      '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:pPr><w:spacing w:after="160"/></w:pPr><w:rPr><w:sz w:val="22"/></w:rPr></w:style>' +
      '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style></w:styles>',
    'word/document.xml': `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>${body}` +
      '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>',
  };
  writeZip(file, parts);
}


// One copy of the whole screen as a binary PPM.
function grab() {
  return new Promise((resolve) => {
    execFile('import', ['-silent', '-window', 'root', '-depth', '8', 'ppm:-'], { encoding: 'buffer', maxBuffer: 64 * 1024 * 1024 },
      (err, out) => resolve(err ? null : out));
  });
}

function readPpm(buf) {
  // P6\n<w> <h>\n<max>\n<data>
  let at = 0;
  const fields = [];
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(buf[at]))) at++;
    let s = '';
    while (!/\s/.test(String.fromCharCode(buf[at]))) s += String.fromCharCode(buf[at++]);
    fields.push(s);
  }
  return { w: Number(fields[1]), h: Number(fields[2]), data: buf.subarray(at + 1) };
}

// What one copy shows: accent pixels in the middle band (the indicator's bar
// and its runner) and dark pixels over the middle of the window below the
// ribbon (text on a page).
function classify(img) {
  const { w, h, data } = img;
  let accent = 0;
  let dark = 0;
  const x0 = Math.floor(w * 0.15);
  const x1 = Math.floor(w * 0.75);
  for (let y = Math.floor(h * 0.2); y < Math.floor(h * 0.7); y += 2) {
    for (let x = x0; x < x1; x += 2) {
      const i = (y * w + x) * 3;
      const r = data[i];
      const g = data[i + 1];
      const b = data[i + 2];
      if (b > 200 && r < 90 && g > 110 && g < 170) accent++;
      // The bare screen behind the window is pure black: not text.
      else if (r < 90 && g < 90 && b < 90 && r + g + b > 0) dark++;
    }
  }
  return { accent, dark };
}

// Starts `command`, copies the screen until `done(state)` or the timeout, ends
// the program's tree. Resolves with the copies' times and readings and the
// stage lines the program printed.
async function watch(command, args, env, done, keepAs) {
  const t0 = Date.now();
  const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  const stages = [];
  let err = '';
  child.stderr.on('data', (d) => {
    err += d;
    const lines = err.split('\n');
    err = lines.pop();
    for (const l of lines) {
      const m = l.match(/^stage\t([\d.]+)\t([^\t]*)\t(.*)$/);
      if (m) stages.push({ at: Number(m[1]), name: m[2], detail: m[3] });
    }
  });
  const frames = [];
  let n = 0;
  while (Date.now() - t0 < TIMEOUT) {
    const buf = await grab();
    const at = Date.now() - t0;
    if (!buf) continue;
    const img = readPpm(buf);
    const seen = classify(img);
    frames.push({ at, ...seen });
    if (keepAs) fs.writeFileSync(path.join(keepAs, `${String(n++).padStart(3, '0')}-${at}.ppm`), buf);
    if (done({ frames, stages, at })) break;
  }
  try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ }
  await new Promise((r) => { child.once('exit', r); setTimeout(r, 3000); });
  try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
  return { frames, stages };
}

const DARK_PAGE = 2000;   // dark pixels (every other one) of a page of text
const ACCENT_BAR = 30;    // accent pixels of the indicator's bar

function firstAt(frames, test) {
  const f = frames.find(test);
  return f ? f.at : NaN;
}
const fmt = (x) => (Number.isFinite(x) ? Math.round(x).toString() : '-').padStart(6);

async function ours(file, home, keep) {
  const r = await watch(BINARY, ['--bench-stages', file], homeEnv(home), ({ frames, stages, at }) => {
    const focused = stages.find((s) => s.name === 'page: flow focused');
    return focused && at > focused.at + 1000 && frames.length > 3;
  }, keep);
  const focused = r.stages.find((s) => s.name === 'page: flow focused');
  return {
    indicator: firstAt(r.frames, (f) => f.accent >= ACCENT_BAR),
    page: firstAt(r.frames, (f) => f.dark >= DARK_PAGE),
    editable: focused ? focused.at : NaN,
    frames: r.frames,
    // The page's own marks of an opening's stages, and when the model was asked for.
    stages: r.stages.filter((s) => /^page: (opening: |round trip import_docx)/.test(s.name)),
  };
}

async function libreOffice(file, home) {
  const copy = path.join(home, path.basename(file));
  for (const f of fs.readdirSync(home)) if (f.startsWith('.~lock.')) fs.rmSync(path.join(home, f), { force: true });
  fs.copyFileSync(file, copy);
  let since = NaN;
  const r = await watch(SOFFICE, ['--writer', '--nologo', '--norestore', `-env:UserInstallation=file://${home}/lo-profile`, copy],
    homeEnv(home), ({ frames, at }) => {
      const last = frames[frames.length - 1];
      if (Number.isNaN(since) && last.dark >= DARK_PAGE) since = at;
      return Number.isFinite(since) && at > since + 1000;
    });
  return { page: firstAt(r.frames, (f) => f.dark >= DARK_PAGE), frames: r.frames };
}

(async () => {
  const dir = path.join(os.tmpdir(), 'ruvivudod-bench-docs');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'Long1000.docx');
  makeDocx(file);
  console.log(`Opening ${file} (${(fs.statSync(file).size / 1024).toFixed(0)} KiB), ${RUNS} runs; load ${os.loadavg()[0].toFixed(1)}, ${os.cpus().length} cores`);
  console.log('ms from the start with the file:  ours: indicator  first page  editable | LibreOffice: first page | ours / LibreOffice (the later of editable and first page)');
  const home = homeFor('ruvivudod-open-bench-');
  const loHome = homeFor('ruvivudod-open-bench-');
  try {
    // Warm state folders, as a person's second start finds them.
    await ours(file, home, null);
    if (SOFFICE) await libreOffice(file, loHome);
    for (let i = 0; i < RUNS; i++) {
      const keep = KEEP && i === 0 ? fs.mkdirSync(KEEP, { recursive: true }) || KEEP : null;
      const a = await ours(file, home, keep);
      const b = SOFFICE ? await libreOffice(file, loHome) : { page: NaN };
      // Typing is taken at the focus, but what is typed shows only once the page is drawn.
      const usable = Math.max(a.editable, a.page);
      console.log(`run ${i + 1} (load ${os.loadavg()[0].toFixed(1)}):                ${fmt(a.indicator)}      ${fmt(a.page)}    ${fmt(a.editable)} |              ${fmt(b.page)} | ${(usable / b.page).toFixed(2)}`);
      if (process.env.OPEN_BENCH_FRAMES) console.log(JSON.stringify(a.frames), JSON.stringify(b.frames || []));
      if (process.env.OPEN_BENCH_STAGES) console.log('  ' + a.stages.map((s) => `${s.name.replace(/^page: /, '')} ${Math.round(s.at)}`).join(', '));
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(loHome, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
