// Word's own PDFs beside ours and LibreOffice's: every Word file of a folder
// (../shared/corpus/wordpdf/ by default, NAME.docx beside the NAME.pdf Word
// made of it) is converted to PDF by our conversion job and by `soffice
// --headless --convert-to pdf` (its profile warmed first, as its users have
// it), and ../shared/tools/wordpdf-score scores both folders against Word's.
//
//   tests/engine-run node bench/wordpdf.js [--pairs DIR] [--only SUBSTRING] [--keep DIR] [--no-libreoffice]
//
// Prints each scorer's table (ours first), then each file's pages and both
// programs' times. --keep leaves the PDFs in DIR/ours and DIR/libreoffice.
'use strict';
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.join(__dirname, '..');
const BINARY = process.env.RUVIVUDOD_BINARY || path.join(ROOT, 'build', 'ruvivudod');
const SCORER = path.join(ROOT, '..', 'shared', 'tools', 'wordpdf-score');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : fallback;
}

const PAIRS = path.resolve(option('--pairs', path.join(ROOT, '..', 'shared', 'corpus', 'wordpdf')));
const ONLY = option('--only', '');
const KEEP = option('--keep', '');
const WITH_LIBREOFFICE = !process.argv.includes('--no-libreoffice') &&
  spawnSync('sh', ['-c', 'command -v soffice'], { stdio: 'ignore' }).status === 0;

function run(cmd, args, env) {
  const started = process.hrtime.bigint();
  return new Promise((resolve) => {
    const child = spawn(cmd, args, { env: { ...process.env, ...(env || {}) }, stdio: ['ignore', 'ignore', 'ignore'] });
    const timer = setTimeout(() => child.kill('SIGKILL'), 300000);
    child.on('close', (code) => {
      clearTimeout(timer);
      resolve({ code, ms: Number(process.hrtime.bigint() - started) / 1e6 });
    });
  });
}

async function ours(work, input, output) {
  const dir = path.join(work, 'job');
  fs.mkdirSync(dir, { recursive: true });
  const job = path.join(dir, 'job.json');
  fs.writeFileSync(job, JSON.stringify({ version: 1, input, output, from: 'docx', to: 'pdf', overwrite: true, hidden_window: true }));
  const result = path.join(dir, 'outcome.json');
  fs.rmSync(result, { force: true });
  const r = await run(BINARY, ['--convert', job, '--result', result], {
    HOME: dir, XDG_DATA_HOME: path.join(dir, 'data'), XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_STATE_HOME: path.join(dir, 'state'), XDG_CONFIG_HOME: path.join(dir, 'config'),
  });
  let outcome = { ok: false, error: 'no outcome' };
  try { outcome = JSON.parse(fs.readFileSync(result, 'utf8')); } catch { /* said below */ }
  return { ms: r.ms, error: outcome.ok ? '' : String(outcome.error || 'failed') };
}

async function libreoffice(work, input, outdir) {
  const profile = 'file://' + path.join(work, 'lo-profile');
  const r = await run('soffice', ['-env:UserInstallation=' + profile, '--headless', '--convert-to', 'pdf', '--outdir', outdir, input]);
  return { ms: r.ms, error: r.code === 0 ? '' : 'soffice exit ' + r.code };
}

function pages(file) {
  const r = spawnSync('pdfinfo', [file], { encoding: 'utf8' });
  const m = /^Pages:\s+(\d+)/m.exec(r.stdout || '');
  return m ? Number(m[1]) : 0;
}

async function main() {
  if (!fs.existsSync(PAIRS) || !fs.existsSync(SCORER)) {
    console.log('skipped: ' + PAIRS + ' or the scorer is not here');
    return;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wordpdf-'));
  const oursDir = path.join(KEEP || work, 'ours');
  const loDir = path.join(KEEP || work, 'libreoffice');
  fs.mkdirSync(oursDir, { recursive: true });
  fs.mkdirSync(loDir, { recursive: true });
  const names = fs.readdirSync(PAIRS).filter((n) => n.endsWith('.docx') && n.includes(ONLY)).sort();
  console.log('load average at start: ' + os.loadavg().map((n) => n.toFixed(1)).join(' ') + ' (' + os.cpus().length + ' CPUs)');
  if (WITH_LIBREOFFICE) await libreoffice(work, path.join(PAIRS, names[0]), path.join(work, 'warm'));
  const rows = [];
  for (const name of names) {
    const stem = name.slice(0, -5);
    const input = path.join(PAIRS, name);
    const a = await ours(work, input, path.join(oursDir, stem + '.pdf'));
    const b = WITH_LIBREOFFICE ? await libreoffice(work, input, loDir) : { ms: NaN, error: '' };
    rows.push({ stem, a, b });
  }
  // The scorer counts every pair of its folder, so with --only it is given
  // a folder of just the pairs converted.
  let scoredPairs = PAIRS;
  if (ONLY) {
    scoredPairs = path.join(work, 'pairs');
    fs.mkdirSync(scoredPairs);
    for (const { stem } of rows) {
      for (const ext of ['.docx', '.pdf']) fs.symlinkSync(path.join(PAIRS, stem + ext), path.join(scoredPairs, stem + ext));
    }
  }
  for (const [label, dir] of [['ours', oursDir], ['LibreOffice', loDir]]) {
    if (label === 'LibreOffice' && !WITH_LIBREOFFICE) continue;
    const scored = spawnSync('python3', [SCORER, dir, scoredPairs], { encoding: 'utf8' });
    console.log('\n== ' + label + '\n' + (scored.stdout || '') + (scored.stderr || ''));
  }
  console.log('\nfile\tWord pages\tours\tLibreOffice\tours ms\tLibreOffice ms\tratio');
  for (const { stem, a, b } of rows) {
    const word = pages(path.join(PAIRS, stem + '.pdf'));
    const p = a.error ? 'failed: ' + a.error : pages(path.join(oursDir, stem + '.pdf'));
    const q = WITH_LIBREOFFICE ? pages(path.join(loDir, stem + '.pdf')) : '-';
    console.log([stem, word, p, q, Math.round(a.ms), Math.round(b.ms), (a.ms / b.ms).toFixed(2)].join('\t'));
  }
  if (!KEEP) fs.rmSync(work, { recursive: true, force: true });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
