'use strict';
// The engine pool's limit on a file: a file that never ends is ended with
// every process it started, counted failed, and the files after it still run.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');

const POOL = path.join(__dirname, '..', 'engine-pool.js');

// Running, not a zombie left unreaped by a parent already gone.
function alive(pid) {
  try {
    const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

test('a file that hangs is ended with what it started; the next file still runs', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'engine-pool-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const pidFile = path.join(dir, 'helper.pid');
  // A test that starts a program of its own (as an engine file starts the
  // program and its driver) and then waits for an answer that never comes.
  fs.writeFileSync(path.join(dir, 'hang.test.js'), `'use strict';
const test = require('node:test');
const { spawn } = require('node:child_process');
test('waits for ever', async () => {
  const helper = spawn('sleep', ['600'], { stdio: 'ignore' });
  require('node:fs').writeFileSync(${JSON.stringify(pidFile)}, String(helper.pid));
  await new Promise(() => setInterval(() => {}, 1000));
});
`);
  fs.writeFileSync(path.join(dir, 'fine.test.js'), `'use strict';
require('node:test')('passes', () => {});
`);
  // With a display of its own and outside CI the pool runs the files one
  // after the other on that display, with no X server of its own.
  const env = { ...process.env, DISPLAY: ':0' };
  delete env.CI;
  // This runner marks its children as its own; the pool's runner is not.
  delete env.NODE_TEST_CONTEXT;
  const started = Date.now();
  const pool = spawn(process.execPath, [POOL, '--limit', '5', path.join(dir, 'hang.test.js'), path.join(dir, 'fine.test.js')],
    { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  pool.stdout.on('data', (b) => { out += b; });
  pool.stderr.on('data', (b) => { out += b; });
  const code = await new Promise((resolve) => pool.on('exit', resolve));
  const seconds = (Date.now() - started) / 1000;

  assert.equal(code, 1, out);
  assert.ok(seconds < 60, 'the pool took ' + seconds + ' s');
  assert.match(out, /hang\.test\.js \([\d.]+ s, failed: SIGKILL\)/);
  assert.match(out, /the file was ended: it ran past 5 seconds/);
  assert.match(out, /Files that failed: \S*hang\.test\.js\n/);
  assert.match(out, /engine: 1 passed, 1 failed/);
  const helper = Number(fs.readFileSync(pidFile, 'utf8'));
  assert.ok(helper > 0);
  // The helper was in the ended file's process group; it may linger a moment
  // as a zombie of a parent already gone, so wait until it is reaped.
  const until = Date.now() + 10000;
  while (alive(helper) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
  assert.equal(alive(helper), false, 'the program the hung file started is still running');
});
