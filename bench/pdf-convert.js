// A PDF by conversion job beside LibreOffice's `soffice --headless
// --convert-to pdf`, one run, interleaved, each tool warmed once, median of
// three. The documents: the four longest Word files of the shared corpus,
// converted docx->pdf, and the .orvd our own docx->orvd job made from each
// converted orvd->pdf.
// Prints times, ratios, page counts (pdfinfo), each job's memory (the peak of
// the proportional set sizes summed over its whole process tree, polled every
// 50 ms: the program, its web processes and the browser's, or soffice's) and
// our stages: start (process and page start), open, faces (the wait for the
// faces the paper is measured with), layout, HTML, browser, join and stamp,
// trim and count.
//
// Each job's layout passes are counted from the stage lines the switch prints.
// `--runs N` takes the median of N runs in place of three; `--before BINARY`
// runs an earlier build of the program on the same jobs, interleaved, so
// that before and after are measured under the same load.
//
//   tests/engine-run node bench/pdf-convert.js [--runs N] [--before BINARY]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');

const ROOT = path.join(__dirname, '..');
const BINARY = process.env.RUVIVUDOD_BINARY || path.join(ROOT, 'build', 'ruvivudod');
const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const FILES = ['oxsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE.docx', 'poi__stress004.docx',
  'oxsdk__complex2005_12rtm.docx', 'docx4j__Docx4j_GettingStarted.docx'];
function option(name) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : null;
}
const RUNS = Math.max(1, Number(option('--runs')) || 3);
const BEFORE = option('--before');

function has(cmd) {
  try {
    execFileSync('sh', ['-c', 'command -v ' + cmd], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

if (!fs.existsSync(BINARY)) { console.log('pdf-convert: the program is not built'); process.exit(0); }
if (!fs.existsSync(CORPUS)) { console.log('pdf-convert: ../shared/corpus is absent'); process.exit(0); }
if (!has('chromium') || !has('pdfinfo')) { console.log('pdf-convert: chromium or pdfinfo is not installed'); process.exit(0); }
const soffice = has('soffice');
if (!soffice) console.log('pdf-convert: soffice is not installed; only our own figures follow');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-bench-pdf-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

// The browser, wrapped so that each run's start and end are logged.
const BROWSER_LOG = path.join(work, 'browser.log');
const WRAPPER = path.join(work, 'browser');
fs.writeFileSync(WRAPPER, '#!/bin/sh\necho "start $(date +%s%N)" >> ' + JSON.stringify(BROWSER_LOG) +
  '\n/usr/bin/chromium "$@"\nstatus=$?\necho "end $(date +%s%N)" >> ' + JSON.stringify(BROWSER_LOG) + '\nexit $status\n');
fs.chmodSync(WRAPPER, 0o755);

// The time from the first browser's start to the last one's end: runs on
// several papers print side by side. A conversion's own browser, started
// with the job and ended by the program once it has printed, logs no end:
// its time is then 0 and the whole print (staging, browser, join and stamp)
// is the `print` stage.
function browserMs() {
  if (!fs.existsSync(BROWSER_LOG)) return 0;
  let first = null;
  let last = null;
  for (const line of fs.readFileSync(BROWSER_LOG, 'utf8').split('\n')) {
    const [what, ns] = line.split(' ');
    if (what === 'start' && first === null) first = BigInt(ns);
    else if (what === 'end') last = BigInt(ns);
  }
  return first !== null && last !== null ? Number(last - first) / 1e6 : 0;
}

// The process ids under `root` (itself included), from every process's parent.
function tree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8');
    } catch {
      continue;
    }
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const found = [root];
  for (let i = 0; i < found.length; i++) found.push(...(children.get(found[i]) || []));
  return found;
}

// The tree's memory now in kB: its processes' proportional set sizes, so that
// pages the browser's processes share count once.
function treeKb(root) {
  let kb = 0;
  for (const pid of tree(root)) {
    try {
      const m = /^Pss:\s+(\d+)/m.exec(fs.readFileSync('/proc/' + pid + '/smaps_rollup', 'utf8'));
      if (m) kb += Number(m[1]);
    } catch {
      // it ended meanwhile
    }
  }
  return kb;
}

function run(cmd, args, env) {
  const started = process.hrtime.bigint();
  return new Promise((resolve) => {
    const child = spawn(cmd, args, { env: { ...process.env, ...(env || {}) }, stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    let peakKb = 0;
    const poll = setInterval(() => { peakKb = Math.max(peakKb, treeKb(child.pid)); }, 50);
    child.stderr.on('data', (d) => { if (errors.length < (1 << 20)) errors += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 600000);
    child.on('close', (code) => {
      clearTimeout(timer);
      clearInterval(poll);
      resolve({ code, ms: Number(process.hrtime.bigint() - started) / 1e6, errors, mb: peakKb / 1024 });
    });
  });
}

async function ours(input, output, from, binary) {
  const dir = path.join(work, 'job');
  fs.mkdirSync(dir, { recursive: true });
  fs.rmSync(BROWSER_LOG, { force: true });
  const job = path.join(dir, 'job.json');
  const stages = path.join(dir, 'stages.json');
  const to = output.endsWith('.orvd') ? 'orvd' : 'pdf';
  fs.writeFileSync(job, JSON.stringify({ version: 1, input, output, from, to, overwrite: true, hidden_window: true }));
  fs.rmSync(stages, { force: true });
  const r = await run(binary || BINARY, ['--convert', job, '--result', path.join(dir, 'outcome.json'), '--bench-stages', stages], {
    RUVIVUDOD_BROWSER: WRAPPER, HOME: dir, XDG_DATA_HOME: path.join(dir, 'data'), XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_STATE_HOME: path.join(dir, 'state'), XDG_CONFIG_HOME: path.join(dir, 'config'),
  });
  const outcome = JSON.parse(fs.readFileSync(path.join(dir, 'outcome.json'), 'utf8'));
  if (!outcome.ok) throw new Error('conversion failed: ' + outcome.error);
  if (to === 'orvd') return { ms: r.ms };
  const s = JSON.parse(fs.readFileSync(stages, 'utf8'));
  const browser = browserMs();
  // An earlier build does not time its wait for the faces: it counts in its start.
  const faces = s.faces || 0;
  const measured = s.open + faces + s.layout + s.html + s.print + s.finish;
  const passes = (r.errors.match(/page: layout pass/g) || []).length;
  return {
    ms: r.ms,
    mb: r.mb,
    stages: {
      start: r.ms - measured, open: s.open, faces, layout: s.layout, passes, html: s.html, print: s.print, browser,
      joinStamp: s.print - browser, finish: s.finish,
    },
  };
}

async function libreoffice(input, outdir) {
  const profile = 'file://' + path.join(work, 'lo-profile');
  const r = await run('soffice', ['-env:UserInstallation=' + profile, '--headless', '--convert-to', 'pdf', '--outdir', outdir, input]);
  if (r.code !== 0) throw new Error('soffice failed on ' + input);
  return { ms: r.ms, mb: r.mb };
}

function pages(file) {
  const m = /^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }));
  return m ? Number(m[1]) : NaN;
}

// The median of each stage over runs, as one line.
function stageLine(runs) {
  return Object.keys(runs[0]).map((k) => k + ' ' + f0(median(runs.map((s) => s[k])))).join(', ');
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f0 = (n) => Math.round(n).toString();

async function main() {
  console.log('load average at start: ' + os.loadavg().map((n) => n.toFixed(1)).join(' ') + ' (' + os.cpus().length + ' CPUs)');
  for (const name of FILES) {
    // A job that fails is said on the file's line; the other files go on.
    try {
      await measure(name);
    } catch (e) {
      console.log(name + ': ' + (e && e.message ? e.message : String(e)));
    }
  }
  console.log('load average at end: ' + os.loadavg().map((n) => n.toFixed(1)).join(' '));
}

async function measure(name) {
  const docx = path.join(CORPUS, name);
  if (!fs.existsSync(docx)) { console.log(name + ': absent'); return; }
  const base = name.replace(/\.docx$/, '').slice(0, 40);
  const orvd = path.join(work, base + '.orvd');
  await ours(docx, orvd, 'docx');
  const ourPdf = path.join(work, base + '.pdf');
  const ourOrvdPdf = path.join(work, base + '-orvd.pdf');
  const loDir = path.join(work, 'lo');
  fs.mkdirSync(loDir, { recursive: true });

  // Warm each tool once, then interleave.
  const beforePdf = path.join(work, base + '-before.pdf');
  await ours(docx, ourPdf, 'docx');
  if (BEFORE) await ours(docx, beforePdf, 'docx', BEFORE);
  if (soffice) await libreoffice(docx, loDir);
  const times = { docx: [], orvd: [], lo: [], beforeDocx: [], beforeOrvd: [] };
  const mb = { docx: [], orvd: [], lo: [], beforeDocx: [], beforeOrvd: [] };
  const stageRuns = [];
  const beforeStages = [];
  for (let i = 0; i < RUNS; i++) {
    const o = await ours(docx, ourPdf, 'docx');
    stageRuns.push(o.stages);
    keep('docx', o);
    keep('orvd', await ours(orvd, ourOrvdPdf, 'orvd'));
    if (BEFORE) {
      const b = await ours(docx, beforePdf, 'docx', BEFORE);
      keep('beforeDocx', b);
      beforeStages.push(b.stages);
      keep('beforeOrvd', await ours(orvd, ourOrvdPdf, 'orvd', BEFORE));
    }
    if (soffice) keep('lo', await libreoffice(docx, loDir));
  }
  function keep(what, r) {
    times[what].push(r.ms);
    mb[what].push(r.mb);
  }
  // A memory figure and its ratio to soffice's.
  const memory = (what) => f0(median(mb[what])) + ' MB' + (soffice ? ' (' + (median(mb[what]) / median(mb.lo)).toFixed(2) + 'x)' : '');
  const line = [name, 'ours docx->pdf ' + f0(median(times.docx)) + ' ms (' + pages(ourPdf) + ' pages)',
    'orvd->pdf ' + f0(median(times.orvd)) + ' ms (' + pages(ourOrvdPdf) + ' pages)'];
  if (soffice) {
    const loPdf = path.join(loDir, path.basename(docx).replace(/\.docx$/, '.pdf'));
    line.push('soffice docx->pdf ' + f0(median(times.lo)) + ' ms (' + pages(loPdf) + ' pages), ratios ' +
      (median(times.docx) / median(times.lo)).toFixed(2) + ' and ' + (median(times.orvd) / median(times.lo)).toFixed(2));
  }
  console.log(line.join('; '));
  console.log('  memory (median of peaks): docx->pdf ' + memory('docx') + ', orvd->pdf ' + memory('orvd') +
    (soffice ? ', soffice ' + f0(median(mb.lo)) + ' MB' : ''));
  console.log('  stages (median ms): ' + stageLine(stageRuns));
  if (BEFORE) {
    const b = ['  before: docx->pdf ' + f0(median(times.beforeDocx)) + ' ms (' + pages(beforePdf) + ' pages)',
      'orvd->pdf ' + f0(median(times.beforeOrvd)) + ' ms'];
    if (soffice) {
      b.push('ratios ' + (median(times.beforeDocx) / median(times.lo)).toFixed(2) + ' and ' +
        (median(times.beforeOrvd) / median(times.lo)).toFixed(2));
    }
    console.log(b.join('; '));
    console.log('  before memory: docx->pdf ' + memory('beforeDocx') + ', orvd->pdf ' + memory('beforeOrvd'));
    console.log('  before stages (median ms): ' + stageLine(beforeStages));
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
