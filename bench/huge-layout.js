// Documents that are cheap to write and long to lay out, converted to PDF by
// conversion jobs: page breaks, sections, headings under a contents list, the
// rows of one table, and one paragraph of words or one word. Each kind is made
// by bench/make-docx.py at a tenth of its size and at its size, so that the
// two times show whether the work grows with the document. For each job:
// seconds to its outcome, the peak of the resident memory summed over all its
// processes (sampled every 100 ms), the pages and the outcome's error. Run under a display:
//   tests/engine-run node bench/huge-layout.js [KIND...] [--limit SECONDS] [--scale F]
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

function job(dir, home, input) {
  const output = path.join(dir, 'out.pdf');
  const jobFile = path.join(dir, 'job.json');
  const result = path.join(dir, 'outcome.json');
  fs.rmSync(result, { force: true });
  fs.writeFileSync(jobFile, JSON.stringify({ version: 1, input, output, from: 'docx', to: 'pdf', overwrite: true, hidden_window: true }));
  return new Promise((resolve) => {
    const start = Date.now();
    const child = spawn(BINARY, ['--convert', jobFile, '--result', result], { env: homeEnv(home), stdio: 'ignore', detached: true });
    let peak = 0;
    const sample = setInterval(() => {
      const sum = [child.pid, ...descendants(child.pid)].reduce((n, pid) => n + rss(pid), 0);
      peak = Math.max(peak, sum);
    }, 100);
    const limit = setTimeout(() => { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ } }, LIMIT);
    child.on('exit', (status, signal) => {
      clearInterval(sample);
      clearTimeout(limit);
      let outcome = null;
      try { outcome = JSON.parse(fs.readFileSync(result, 'utf8')); } catch { /* none */ }
      resolve({ seconds: (Date.now() - start) / 1000, peak, status, signal, outcome });
    });
  });
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'huge-layout-'));
  // Each job runs in a home of its own: nothing of the user's is read or written.
  const home = freshHome('huge-layout-home-');
  try {
    console.log('kind                 size       s  peak MiB  pages  result');
    for (const kind of kinds) {
      for (const size of [Math.round(KINDS[kind] * SCALE / 10), Math.round(KINDS[kind] * SCALE)]) {
        const input = path.join(dir, `${kind}-${size}.docx`);
        execFileSync('python3', [path.join(__dirname, 'make-docx.py'), input, kind, String(size)]);
        const r = await job(dir, home, input);
        const o = r.outcome;
        const said = !o ? (r.signal ? `killed after ${LIMIT / 1000} s` : 'no outcome') : o.ok ? 'ok' : o.error;
        console.log(`${kind.padEnd(16)} ${String(size).padStart(9)} ${r.seconds.toFixed(1).padStart(7)} ${(r.peak / MiB).toFixed(0).padStart(9)} ` +
          `${String(o && o.pages !== undefined && o.pages !== null ? o.pages : '-').padStart(6)}  ${said}`);
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(home, { recursive: true, force: true });
  }
}

main();
