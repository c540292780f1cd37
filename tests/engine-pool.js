#!/usr/bin/env node
'use strict';
// Runs the engine test files a few at a time, each worker with an X server of
// its own, so that windows, focus and keys sent through the server never
// cross between two programs; then the files named by --alone one after the
// other, each on a fresh server with nothing else running (they measure time
// or send keys through the server). Each file's report is printed whole once
// it ends, with how long it took; the run closes with the totals.
//
//   node tests/engine-pool.js [--jobs N] [--limit SECONDS] [--alone FILE]... FILE...
//
// A file still running after --limit seconds (12 minutes unless said) is
// ended with everything it started, and counted failed.
//
// With a display of its own (DISPLAY set, outside CI) everything runs there,
// one file at a time.
const { spawn } = require('node:child_process');

// The longest file takes about two minutes on a loaded machine.
const FILE_LIMIT_MINUTES = 12;

function parse(argv) {
  const o = { jobs: 1, alone: [], files: [], limitSeconds: FILE_LIMIT_MINUTES * 60 };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--jobs') o.jobs = Math.max(1, Number(argv[++i]) || 1);
    else if (argv[i] === '--limit') o.limitSeconds = Math.max(1, Number(argv[++i]) || o.limitSeconds);
    else if (argv[i] === '--alone') o.alone.push(argv[++i]);
    else o.files.push(argv[i]);
  }
  o.files = o.files.filter((f) => !o.alone.includes(f));
  return o;
}

const servers = new Set();

// A fresh Xvfb on a display number it picks itself; resolves ":N".
function startServer() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    servers.add(x);
    let said = '';
    x.on('error', reject);
    x.on('exit', () => { servers.delete(x); reject(new Error('Xvfb ended before it said its display')); });
    x.stdio[3].on('data', (b) => {
      said += b;
      if (said.includes('\n')) resolve({ display: ':' + said.trim(), stop: () => x.kill('SIGTERM') });
    });
  });
}

const SUMMARY = ['tests', 'suites', 'pass', 'fail', 'cancelled', 'skipped', 'todo'];
const totals = Object.fromEntries(SUMMARY.map((k) => [k, 0]));
const failedFiles = [];
const running = new Set();
const times = [];

// Runs one file under `display` (or the environment's own); prints its report
// once it ends.
function runFile(file, display, limitSeconds) {
  const started = Date.now();
  return new Promise((resolve) => {
    const env = { ...process.env };
    if (display) env.DISPLAY = display;
    // In a group of its own, so that a file that hangs is ended with the
    // driver and the program it started.
    const child = spawn(process.execPath, ['--test', '--test-concurrency=1', '--test-reporter=spec', file],
      { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    running.add(child.pid);
    const out = [];
    // A web process the engine's own watchdog ends leaves its session without
    // an answer, and the file waits for ever: it is ended and counted failed.
    let hung = false;
    const limit = setTimeout(() => {
      hung = true;
      const past = limitSeconds % 60 ? `${limitSeconds} seconds` : `${limitSeconds / 60} minutes`;
      out.push(Buffer.from(`\nthe file was ended: it ran past ${past}\n`));
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
    }, limitSeconds * 1000);
    child.stdout.on('data', (b) => out.push(b));
    child.stderr.on('data', (b) => out.push(b));
    child.on('exit', (code, signal) => {
      clearTimeout(limit);
      running.delete(child.pid);
      const text = Buffer.concat(out).toString();
      const seconds = (Date.now() - started) / 1000;
      const counted = {};
      for (const m of text.matchAll(/^ℹ (\w+) (\d+)$/gm)) counted[m[1]] = Number(m[2]);
      for (const k of SUMMARY) totals[k] += counted[k] || 0;
      const ok = code === 0 && !hung;
      if (!ok) failedFiles.push(file);
      // A file that failed before it could count its tests counts as one failure.
      if (!ok && !counted.fail) totals.fail += 1;
      times.push([file, seconds]);
      // The file's own totals are left out: the run's totals close it.
      const body = text.replace(/^ℹ (tests|suites|pass|fail|cancelled|skipped|todo|duration_ms) [\d.]+\n?/gm, '');
      process.stdout.write(`=== ${file} (${seconds.toFixed(1)} s${ok ? '' : ', failed: ' + (signal || 'exit ' + code)})\n` +
        body.replace(/\n*$/, '\n'));
      resolve(ok);
    });
  });
}

async function main() {
  const o = parse(process.argv.slice(2));
  const started = Date.now();
  const ownDisplay = Boolean(process.env.DISPLAY) && !process.env.CI;
  if (ownDisplay) {
    for (const f of [...o.files, ...o.alone]) await runFile(f, null, o.limitSeconds);
  } else {
    const queue = o.files.slice();
    const worker = async () => {
      if (!queue.length) return;
      const server = await startServer();
      try {
        while (queue.length) await runFile(queue.shift(), server.display, o.limitSeconds);
      } finally {
        server.stop();
      }
    };
    await Promise.all(Array.from({ length: Math.min(o.jobs, queue.length) }, worker));
    for (const f of o.alone) {
      const server = await startServer();
      try {
        await runFile(f, server.display, o.limitSeconds);
      } finally {
        server.stop();
      }
    }
  }
  const wall = (Date.now() - started) / 1000;
  const longest = times.sort((a, b) => b[1] - a[1]).slice(0, 5).map(([f, s]) => `${f} ${s.toFixed(0)} s`).join(', ');
  process.stdout.write(`\nEngine tests: ${times.length} files in ${wall.toFixed(0)} s, ${o.jobs} at a time; longest: ${longest}\n`);
  if (failedFiles.length) process.stdout.write(`Files that failed: ${failedFiles.join(' ')}\n`);
  for (const k of SUMMARY) process.stdout.write(`ℹ ${k} ${totals[k]}\n`);
  process.stdout.write(`ℹ duration_ms ${Date.now() - started}\n`);
  process.stdout.write(`engine: ${totals.pass} passed, ${totals.fail} failed, ${totals.skipped} skipped\n`);
  process.exitCode = failedFiles.length ? 1 : 0;
}

const stopAll = () => {
  for (const x of servers) x.kill('SIGTERM');
  for (const pid of running) { try { process.kill(-pid, 'SIGKILL'); } catch { /* already gone */ } }
};
process.on('exit', stopAll);
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => { stopAll(); process.exit(130); });

main().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exitCode = 1;
});
