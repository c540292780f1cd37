// Documents that are cheap to write and long to lay out, converted to PDF by
// conversion jobs: page breaks, sections, headings under a contents list, the
// rows of one table, a table whose first column is merged down all its rows,
// and one paragraph of words or one word. Each kind is made
// by bench/make-docx.py at a tenth of its size and at its size (only its size
// with --one), so that the two times show whether the work grows with the
// document. For each job: seconds to its outcome, the seconds its layout for
// paper took, the peak of the resident memory summed over all its processes
// (sampled every 100 ms), the pages and the outcome's error; with --before
// BINARY the same job by that build first, and LibreOffice's `soffice
// --headless --convert-to pdf` of the same file beside (warmed once), with
// the ratio of our time to its. Run under a display:
//   tests/engine-run node bench/huge-layout.js [KIND...] [--limit SECONDS] [--scale F] [--one] [--before BINARY]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const { BINARY } = require('../tests/lib/engine');
const { descendants } = require('../tests/lib/processes.js');
const { freshHome, homeEnv } = require('./bench-writers.js');

const KINDS = {
  'page-breaks': 100000,
  sections: 50000,
  headings: 20000,
  'table-rows': 200000,
  'merge-chain': 100000,
  'long-paragraph': 20 * 1000 * 1000,
  'long-word': 20 * 1000 * 1000,
};

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const value = Number(args[at + 1]);
  args.splice(at, 2);
  return value;
};
const LIMIT = option('--limit', 300) * 1000;
const SCALE = option('--scale', 1);
const ONE = args.includes('--one');
if (ONE) args.splice(args.indexOf('--one'), 1);
const beforeAt = args.indexOf('--before');
const BEFORE = beforeAt >= 0 ? args.splice(beforeAt, 2)[1] : null;
const SOFFICE = (() => {
  try {
    return execFileSync('sh', ['-c', 'command -v soffice'], { encoding: 'utf8' }).trim() || null;
  } catch {
    return null;
  }
})();
const kinds = args.length ? args : Object.keys(KINDS);
const MiB = 1024 * 1024;

function rss(pid) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+)/m);
    return m ? Number(m[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}

// Runs `command` with `argv` until it ends or the limit kills it; its time,
// the peak of its processes' resident memory, and how it ended.
function sampled(command, argv, env) {
  return new Promise((resolve) => {
    const start = Date.now();
    const child = spawn(command, argv, { env, stdio: 'ignore', detached: true });
    let peak = 0;
    const sample = setInterval(() => {
      const sum = [child.pid, ...descendants(child.pid)].reduce((n, pid) => n + rss(pid), 0);
      peak = Math.max(peak, sum);
    }, 100);
    const limit = setTimeout(() => { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ } }, LIMIT);
    const end = (status, signal) => {
      clearInterval(sample);
      clearTimeout(limit);
      resolve({ seconds: (Date.now() - start) / 1000, peak, status, signal });
    };
    child.on('exit', end);
    // A program that cannot be started (being linked, say) has no outcome.
    child.on('error', () => end(null, null));
  });
}

async function job(binary, dir, home, input) {
  const output = path.join(dir, 'out.pdf');
  const jobFile = path.join(dir, 'job.json');
  const result = path.join(dir, 'outcome.json');
  const stagesFile = path.join(dir, 'stages.json');
  fs.rmSync(result, { force: true });
  fs.rmSync(stagesFile, { force: true });
  fs.writeFileSync(jobFile, JSON.stringify({ version: 1, input, output, from: 'docx', to: 'pdf', overwrite: true, hidden_window: true }));
  const r = await sampled(binary, ['--convert', jobFile, '--result', result, '--bench-stages', stagesFile], homeEnv(home));
  try { r.outcome = JSON.parse(fs.readFileSync(result, 'utf8')); } catch { r.outcome = null; }
  try { r.stages = JSON.parse(fs.readFileSync(stagesFile, 'utf8')); } catch { r.stages = null; }
  return r;
}

// LibreOffice's PDF of `input`, in a profile of its own under `home`.
async function libreoffice(dir, home, input) {
  const outdir = path.join(dir, 'lo');
  fs.rmSync(outdir, { recursive: true, force: true });
  const profile = 'file://' + path.join(home, 'lo-profile');
  const r = await sampled(SOFFICE, ['-env:UserInstallation=' + profile, '--headless', '--convert-to', 'pdf', '--outdir', outdir, input], homeEnv(home));
  r.ok = fs.existsSync(path.join(outdir, path.basename(input, '.docx') + '.pdf'));
  return r;
}

function line(who, kind, size, r) {
  const o = r.outcome;
  const said = !o ? (r.signal ? `killed after ${LIMIT / 1000} s` : 'no outcome') : o.ok ? 'ok' : o.error;
  const layout = r.stages && Number.isFinite(r.stages.layout) ? (r.stages.layout / 1000).toFixed(1) : '-';
  console.log(`${who.padEnd(7)} ${kind.padEnd(15)} ${String(size).padStart(9)} ${r.seconds.toFixed(1).padStart(7)} ${layout.padStart(7)} ` +
    `${(r.peak / MiB).toFixed(0).padStart(9)} ${String(o && o.pages !== undefined && o.pages !== null ? o.pages : '-').padStart(6)}  ${said}`);
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'huge-layout-'));
  // Each job runs in a home of its own: nothing of the user's is read or written.
  const home = freshHome('huge-layout-home-');
  try {
    if (SOFFICE) {
      // Warmed once: its first start makes its profile.
      const warm = path.join(dir, 'warm.docx');
      execFileSync('python3', [path.join(__dirname, 'make-docx.py'), warm, 'paragraphs', '3']);
      await libreoffice(dir, home, warm);
    }
    console.log('who     kind                 size       s  layout  peak MiB  pages  result');
    for (const kind of kinds) {
      const sizes = [Math.round(KINDS[kind] * SCALE / 10), Math.round(KINDS[kind] * SCALE)];
      for (const size of ONE ? sizes.slice(1) : sizes) {
        const input = path.join(dir, `${kind}-${size}.docx`);
        execFileSync('python3', [path.join(__dirname, 'make-docx.py'), input, kind, String(size)]);
        if (BEFORE) line('before', kind, size, await job(BEFORE, dir, home, input));
        const ours = await job(BINARY, dir, home, input);
        line('ours', kind, size, ours);
        if (SOFFICE) {
          const lo = await libreoffice(dir, home, input);
          const ratio = lo.ok ? `, ours ${(ours.seconds / lo.seconds).toFixed(2)}x its time` : '';
          console.log(`${'soffice'.padEnd(7)} ${kind.padEnd(15)} ${String(size).padStart(9)} ${lo.seconds.toFixed(1).padStart(7)} ${'-'.padStart(7)} ` +
            `${(lo.peak / MiB).toFixed(0).padStart(9)} ${'-'.padStart(6)}  ${lo.ok ? 'ok' : lo.signal ? `killed after ${LIMIT / 1000} s` : 'no PDF'}${ratio}`);
        }
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(home, { recursive: true, force: true });
  }
}

main();
