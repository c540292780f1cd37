// Opening and saving a document of large photos in the real program: when the
// document is on screen and focused, how long a save takes (the page's share,
// from the key to the native command, and the native share), and the largest
// resident size of each process during each.
//
//   node bench/photo-document.js [PACKAGE]
//
// The package defaults to the one bench/startup.js makes (300 pages with 30
// photos of 4000x3000, in the system's temporary folder); run
// `node bench/startup.js 1 --memory-only` once to make it. It is copied, and
// the copy is opened and saved in place with Ctrl+S. LibreOffice Writer, when
// installed, does the same in the same run with the OpenDocument text of the
// same photos that bench/startup.js writes beside the package: its document
// counts as open once its processes have used no processor for a second, and
// as saved once the file was replaced and they are quiet again. Runs under its
// own Xvfb when there is no display; needs xdotool.
'use strict';
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { freshHome: homeFor, homeEnv } = require('./bench-writers.js');
const { descendants } = require('../tests/lib/processes.js');

const ROOT = path.join(__dirname, '..');
const BINARY = process.env.RUVIVUDOD_BINARY || path.join(ROOT, 'build', 'ruvivudod');
const SOURCE = process.argv[2] || path.join(os.tmpdir(), 'ruvivudod-bench-docs', 'Photos30.orvd');
const QUIET = 2000;
const TIMEOUT = 120000;

if (!process.env.DISPLAY) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24 -nolisten tcp', process.execPath, __filename, ...process.argv.slice(2)],
    { stdio: 'inherit' });
  process.exit(r.status === null ? 1 : r.status);
}
if (!fs.existsSync(BINARY)) {
  console.error(`${BINARY} is missing: build it first (cmake --build build).`);
  process.exit(2);
}
if (!fs.existsSync(SOURCE)) {
  console.error(`${SOURCE} is missing: make it with node bench/startup.js 1 --memory-only, or name a package.`);
  process.exit(2);
}


// The processes of `root`: it and its descendants.
const tree = (root) => [root, ...descendants(root)];

// Samples the tree of `root` every 50 ms: the largest resident size of each
// process name in the current phase, and the processor time of the tree.
function sampler(root) {
  const s = { phase: 'open', peaks: { open: new Map(), save: new Map() }, cpuTicks: 0 };
  s.timer = setInterval(() => {
    let ticks = 0;
    for (const p of tree(root)) {
      try {
        const st = fs.readFileSync(`/proc/${p}/status`, 'utf8');
        const name = st.match(/Name:\s+(\S+)/)[1];
        const rss = Number(st.match(/VmRSS:\s+(\d+)/)[1]) / 1024;
        const m = s.peaks[s.phase];
        if (m && rss > (m.get(name) || 0)) m.set(name, rss);
        const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        ticks += Number(f[11]) + Number(f[12]);
      } catch { /* gone */ }
    }
    s.cpuTicks = ticks;
  }, 50);
  return s;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(test, what) {
  const end = Date.now() + TIMEOUT;
  for (;;) {
    const got = test();
    if (got) return got;
    if (Date.now() > end) throw new Error(`${what} did not happen within ${TIMEOUT / 1000} s`);
    await sleep(20);
  }
}
const peakText = (m) => Array.from(m).filter(([, v]) => v > 5).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
const peakSum = (m) => Array.from(m.values()).reduce((a, v) => a + v, 0);

function pressCtrlS(pid) {
  const win = execFileSync('xdotool', ['search', '--pid', String(pid), '--onlyvisible', '--name', '.']).toString().trim().split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', win]);
  execFileSync('xdotool', ['key', '--window', win, 'ctrl+s']);
}

async function ours() {
  const home = homeFor('ruvivudod-photo-bench-');
  const doc = path.join(home, path.basename(SOURCE));
  fs.copyFileSync(SOURCE, doc);
  const t0 = Date.now();
  // The program's clock counts from its start, a few milliseconds after ours.
  const now = () => Date.now() - t0;
  const child = spawn(BINARY, ['--bench-stages', doc], { env: homeEnv(home), stdio: ['ignore', 'ignore', 'pipe'] });
  const stages = [];
  let pending = '';
  child.stderr.on('data', (d) => {
    pending += d;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const l of lines) {
      const m = l.match(/^stage\t([\d.]+)\t([^\t]*)\t(.*)$/);
      if (m) stages.push({ at: Number(m[1]), name: m[2], detail: m[3] });
    }
  });
  const sampled = sampler(child.pid);
  const find = (name, after = -1) => stages.find((s) => s.name === name && s.at > after);
  try {
    const focused = await until(() => find('page: flow focused'), 'the document on screen and focused');
    // The document's frame: the last one loaded before it was focused.
    const frame = stages.filter((s) => s.name === 'page: document frame loaded' && s.at <= focused.at).pop();
    const layout = stages.find((s) => s.name === 'page: layout pass' && frame && s.at > frame.at);
    await sleep(QUIET);
    // The window's main loop answers the page's commands: one begun right
    // after the document was on screen waits while that loop is busy.
    const waits = stages.filter((s) => s.name.startsWith('page: round trip ') && s.at >= focused.at - 100 && s.at <= focused.at + 3000)
      .map((s) => parseFloat(s.detail)).filter(Number.isFinite);
    const busy = waits.length ? Math.max(...waits) : NaN;
    sampled.phase = 'save';
    const pressed = now();
    pressCtrlS(child.pid);
    const saved = await until(() => find('page: round trip save_document', pressed - 50), 'the save');
    const native = parseFloat(saved.detail);
    return {
      open: focused.at, frame: frame ? frame.at : NaN, layout: layout ? layout.at - parseFloat(layout.detail) : NaN,
      page: saved.at - pressed, native, save: saved.at + native - pressed, peaks: sampled.peaks, busy,
    };
  } finally {
    clearInterval(sampled.timer);
    child.kill('SIGTERM');
    await sleep(1000);
    try { child.kill('SIGKILL'); } catch { /* gone */ }
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// Waits until the tree's processor time has not grown for `ms`.
async function quiet(sampled, ms, what) {
  let last = -1;
  let since = Date.now();
  await until(() => {
    if (sampled.cpuTicks !== last) { last = sampled.cpuTicks; since = Date.now(); return false; }
    return Date.now() - since >= ms;
  }, what);
}

async function libreOffice(odt) {
  const home = homeFor('ruvivudod-photo-bench-');
  const doc = path.join(home, path.basename(odt));
  fs.copyFileSync(odt, doc);
  const t0 = Date.now();
  const child = spawn(SOFFICE, ['--writer', '--nologo', '--norestore', `-env:UserInstallation=file://${home}/lo-profile`, doc],
    { env: homeEnv(home), stdio: 'ignore' });
  const sampled = sampler(child.pid);
  try {
    await until(() => {
      try { return execFileSync('xdotool', ['search', '--onlyvisible', '--name', path.basename(odt, '.odt')]).toString().trim(); } catch { return ''; }
    }, 'its window');
    await quiet(sampled, 1000, 'the document opened');
    const open = Date.now() - t0;
    await sleep(QUIET);
    sampled.phase = 'save';
    const before = fs.statSync(doc);
    const pressed = Date.now();
    const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', path.basename(odt, '.odt')]).toString().trim().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', win]);
    execFileSync('xdotool', ['key', '--window', win, 'ctrl+s']);
    await until(() => {
      try { const st = fs.statSync(doc); return st.ino !== before.ino || st.mtimeMs !== before.mtimeMs; } catch { return false; }
    }, 'the file replaced');
    const replaced = Date.now() - pressed;
    await quiet(sampled, 1000, 'the save finished');
    return { open, save: replaced, peaks: sampled.peaks };
  } finally {
    clearInterval(sampled.timer);
    child.kill('SIGTERM');
    await sleep(1500);
    for (const p of tree(child.pid)) { try { process.kill(p, 'SIGKILL'); } catch { /* gone */ } }
    try { child.kill('SIGKILL'); } catch { /* gone */ }
    fs.rmSync(home, { recursive: true, force: true });
  }
}

function which(name) {
  const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
  return r.status === 0 ? r.stdout.trim() : null;
}
const SOFFICE = which('soffice');
const ODT = SOURCE.replace(/\.orvd$/, '.odt');

(async () => {
  try {
    console.log(`${path.basename(SOURCE)}, ${(fs.statSync(SOURCE).size / 1048576).toFixed(0)} MB; ms from launch; load ${os.loadavg()[0].toFixed(1)}`);
    const a = await ours();
    console.log(`ours: document frame loaded ${a.frame.toFixed(0)}, first layout pass from ${a.layout.toFixed(0)}, on screen and focused ${a.open.toFixed(0)}`);
    console.log(`      the longest native round trip begun within 3 s of that: ${Number.isFinite(a.busy) ? a.busy.toFixed(0) + ' ms' : 'none'}`);
    console.log(`      peak RSS MiB while opening: ${peakText(a.peaks.open)}`);
    console.log(`      save: the page's part ${a.page.toFixed(0)} ms, the native command ${a.native.toFixed(0)} ms, key to saved ${a.save.toFixed(0)} ms`);
    console.log(`      peak RSS MiB while saving: ${peakText(a.peaks.save)}`);
    if (!SOFFICE || !fs.existsSync(ODT)) {
      console.log(SOFFICE ? `${ODT} is missing: bench/startup.js writes it beside the package.` : 'LibreOffice Writer is not installed (apt-get install libreoffice-writer).');
      return;
    }
    console.log(`LibreOffice (load ${os.loadavg()[0].toFixed(1)}):`);
    const b = await libreOffice(ODT);
    console.log(`      open and quiet ${b.open} ms; key to the file replaced ${b.save} ms`);
    console.log(`      peak RSS MiB while opening ${peakSum(b.peaks.open).toFixed(0)}, while saving ${peakSum(b.peaks.save).toFixed(0)}`);
    console.log(`ours / LibreOffice: open ${(a.open / b.open).toFixed(2)}, save ${(a.save / b.save).toFixed(2)}; ` +
      `peak RSS while opening ${(peakSum(a.peaks.open) / peakSum(b.peaks.open)).toFixed(2)}, while saving ${(peakSum(a.peaks.save) / peakSum(b.peaks.save)).toFixed(2)}`);
  } catch (e) {
    console.error(e.message);
    process.exitCode = 1;
  }
})();
