'use strict';
// Drives the real program through WebKitWebDriver: starts the driver on a
// free loopback port and opens a session whose browser is our binary,
// started with its test-only automation switch. Each session gets its own
// HOME and XDG folders unless one is handed in, so local storage and
// recovery copies never leak between tests.
const assert = require('node:assert/strict');
const { execFile, spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { WebDriver, Capabilities, By, Origin } = require('selenium-webdriver');
const webdriverHttp = require('selenium-webdriver/http');

const ROOT = path.join(__dirname, '..', '..');
const BINARY = process.env.RUVIVUDOD_BINARY || path.join(ROOT, 'build', 'ruvivudod');

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const ok = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1', () => { s.end(); resolve(true); });
      s.on('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

function makeHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-test-'));
  for (const d of ['.local/share', '.local/state', '.config', '.cache']) {
    fs.mkdirSync(path.join(home, d), { recursive: true });
  }
  return home;
}

// Starts WebKitWebDriver on a free port. Test files run side by side, so the
// port found free can be taken by another's driver before this one binds it:
// a driver that ended at once is started again on another port.
async function startDriver(env) {
  for (let tries = 1; ; tries++) {
    const port = await freePort();
    const driverProc = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env, stdio: ['ignore', 'ignore', process.env.ORVEL_DRIVER_LOG ? 'inherit' : 'ignore'],
    });
    const ended = new Promise((resolve) => driverProc.once('exit', () => resolve(true)));
    await waitForPort(port, 10000);
    // A driver that could not bind ends at once; the port answered was another's.
    const gone = await Promise.race([ended, new Promise((r) => setTimeout(() => r(false), 50))]);
    if (!gone) return { driverProc, port };
    if (tries === 3) throw new Error(`WebKitWebDriver ended at once on port ${port}, three times`);
  }
}

// Starts the program. Options: home (reuse a folder), args (extra command
// line), env (extra environment). Returns { driver, home, quit() }.
async function launch(options = {}) {
  const home = options.home || makeHome();
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_STATE_HOME: path.join(home, '.local/state'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    GDK_BACKEND: 'x11',
    ...(options.env || {}),
  };
  const { driverProc, port } = await startDriver(env);
  let driver;
  try {
    const executor = new webdriverHttp.Executor(new webdriverHttp.HttpClient(`http://127.0.0.1:${port}`));
    driver = await WebDriver.createSession(executor, new Capabilities({
      'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation', ...(options.args || [])] },
    }));
    await driver.manage().setTimeouts({ script: 20000, pageLoad: 20000, implicit: 0 });
  } catch (e) {
    driverProc.kill('SIGKILL');
    throw e;
  }
  let closed = false;
  return {
    driver,
    home,
    async quit() {
      if (closed) return;
      closed = true;
      // A program whose web process is gone never answers: the session is
      // given up after a while rather than holding the whole run.
      try {
        await Promise.race([driver.quit(), new Promise((r) => setTimeout(r, 15000).unref())]);
      } catch { /* the program may be gone already */ }
      driverProc.kill('SIGTERM');
      await new Promise((r) => { driverProc.once('exit', r); setTimeout(r, 2000); });
      await endLeftovers(home);
    },
  };
}

// The program's processes started for `home` (its HOME), by pid.
function programsOf(home) {
  const mark = Buffer.from(`HOME=${home}\0`);
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) !== fs.realpathSync(BINARY)) continue;
      if (fs.readFileSync(`/proc/${pid}/environ`).includes(mark)) found.push(Number(pid));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// A loaded machine can leave the program running after the driver ended its
// session; a window left over would be found by the next test's window
// search, so what is left of this run is ended here.
async function endLeftovers(home) {
  const signal = (sig) => programsOf(home).forEach((pid) => {
    try { process.kill(pid, sig); } catch { /* already gone */ }
  });
  signal('SIGTERM');
  for (let waited = 0; waited < 3000 && programsOf(home).length; waited += 100) {
    await new Promise((r) => setTimeout(r, 100));
  }
  signal('SIGKILL');
}

// The driver ends its session when the page's web process ends, and every
// later call says only "NoSuchSessionError" with no text: such a call fails
// with one sentence instead, naming what was lost. The session cannot come
// back (the driver started the program), so the next `launch` is the fresh one.
function sessionLost(e) {
  return Boolean(e) && (e.name === 'NoSuchSessionError' || /\bECONN(REFUSED|RESET)\b|socket hang up/.test(String(e.message)));
}

// Whether the session still answers; the call in flight when the page went
// fails with some other error ("Could not parse script result").
async function sessionGone(driver) {
  let timer;
  try {
    return await Promise.race([
      driver.executeScript('return 1').then(() => false, (e) => sessionLost(e)),
      new Promise((resolve) => { timer = setTimeout(() => resolve(false), 20000); }),
    ]);
  } finally {
    clearTimeout(timer);
  }
}

async function inSession(driver, what, call) {
  try {
    return await call();
  } catch (e) {
    if (!sessionLost(e) && !(e && e.name === 'WebDriverError' && await sessionGone(driver))) throw e;
    const why = String(e.message || '').split('\n')[0].trim() || e.name;
    throw new Error(`The program's page was lost during ${what} (${why}); its WebDriver session is over, ` +
      'and the next launch starts a fresh program.');
  }
}

// Waits until `fn` (run in the page) returns a truthy value.
async function until(driver, fn, ms = 10000, ...args) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await inSession(driver, 'a wait for a condition in the page', () => driver.executeScript(fn, ...args));
    if (last) return last;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`condition not met in ${ms} ms: ${fn}`);
}

// Waits (30 s unless `ms` says otherwise) until the page has finished its boot
// and the document frame holds the flow. The boot's end is told by a hook that
// exists only under the test switch `launch` starts the program with.
function booted(driver, ms = 30000) {
  return until(driver, () => {
    const frame = document.getElementById('doc-frame');
    return Boolean(window.RuvivUdod && window.RuvivUdod.bootedForCheck && window.RuvivUdod.bootedForCheck() &&
      frame && frame.contentDocument && frame.contentDocument.getElementById('flow'));
  }, ms);
}

// Waits (30 s unless `ms` says otherwise) until the document on screen is laid
// out and no layout waits: a long document's opening layout goes on in slices
// after its first pages show, and an edit or a face that arrives asks for
// another a moment later. A test that reads the page count, or anything past
// the first page, waits for this rather than for the first pages alone.
function laidOut(driver, ms = 30000) {
  return until(driver, () => Boolean(window.RuvivUdod && window.RuvivUdod.pages && window.RuvivUdod.pages() > 0 &&
    !window.RuvivUdod.layoutPendingForCheck()), ms);
}

// Makes `html` (the flow's markup) a new document, through the same road as
// File > New; resolves once the page has mounted it, and fails with the page's
// error when it could not.
async function newDocument(driver, html) {
  const answer = await inSession(driver, 'the mounting of a new document', () => driver.executeAsyncScript((html, done) => {
    window.RuvivUdod.newDocumentForCheck(html).then(() => done(true), (e) => done(String(e)));
  }, html));
  assert.equal(answer, true, `the new document was not mounted: ${answer}`);
}

// Starts the program with `options` (as `launch` takes them), ends it after the
// test `t`, and makes `html` a new document laid out into pages. Resolves what
// `launch` does.
async function startWith(t, html, options = {}) {
  const app = await launch(options);
  t.after(() => app.quit());
  await booted(app.driver);
  await newDocument(app.driver, html);
  await laidOut(app.driver);
  return app;
}

// Sends a command through the page's global interface object; resolves with
// { ok, value } or { ok: false, error }. The value travels as JSON text so
// that the key order the native side wrote survives the driver.
async function invoke(driver, cmd, args) {
  const r = await inSession(driver, `the command ${cmd}`, () => driver.executeAsyncScript((cmd, args, done) => {
    window.__ORVEL__.invoke(cmd, args).then(
      (value) => { done({ ok: true, json: JSON.stringify(value === undefined ? null : value) }); },
      (error) => { done({ ok: false, error: String(error) }); });
  }, cmd, args || {}));
  return r.ok ? { ok: true, value: JSON.parse(r.json) } : r;
}

// The window as painted once painting has caught up: the engine can hand
// the first screenshot after a change from a frame drawn before it (the caret
// it had, or a page not yet drawn), so shots are taken until two in a row
// agree. For tests that read the ink of a screenshot.
async function steadyScreenshot(driver, tries = 8) {
  let last = null;
  for (let i = 0; i < tries; i++) {
    const shot = Buffer.from(await driver.takeScreenshot(), 'base64');
    if (last && shot.equals(last)) return shot;
    last = shot;
    await new Promise((r) => setTimeout(r, 150));
  }
  return last;
}

async function screenshot(driver, file) {
  const data = await driver.takeScreenshot();
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, Buffer.from(data, 'base64'));
  return file;
}

// A real pointer click at (x, y) of the document frame's own coordinates, given
// from the window's top level: the view is scrolled first so that the point is
// in sight, and the click then goes through the window as a person's does.
async function clickInFrame(driver, x, y) {
  const at = await inSession(driver, 'a click in the document', () => driver.executeScript((x, y) => {
    const scroller = document.getElementById('doc-scroll');
    const frame = document.getElementById('doc-frame');
    const view = scroller.getBoundingClientRect();
    scroller.scrollTop += frame.getBoundingClientRect().top + y - (view.top + view.height / 2);
    const f = frame.getBoundingClientRect();
    return { x: Math.round(f.left + x), y: Math.round(f.top + y) };
  }, x, y));
  await driver.actions().move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }).click().perform();
}

// Runs xdotool; settles when it ends, whatever it answered (a search that
// finds nothing in time is left to the caller's next check).
function xdotool(args) {
  return new Promise((resolve) => execFile('xdotool', args, { timeout: 20000 }, () => resolve()));
}

// Answers the program's save chooser (the toolkit's "Save" dialog) with a
// full path, as a person types one.
async function answerSave(file) {
  await xdotool(['search', '--sync', '--onlyvisible', '--name', '^Save$', 'windowfocus', '--sync', '%1']);
  await new Promise((r) => setTimeout(r, 400));
  await xdotool(['key', '--clearmodifiers', 'ctrl+a']);
  await xdotool(['type', '--delay', '20', file]);
  await new Promise((r) => setTimeout(r, 200));
  await xdotool(['key', 'Return']);
}

// Types `text` at the end of the document's last block, or of the first
// block `selector` finds.
async function typeAtEnd(driver, text, selector) {
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  try {
    await driver.executeScript((selector) => {
      const flow = document.getElementById('flow');
      const range = document.createRange();
      range.selectNodeContents(selector ? flow.querySelector(selector) : flow.lastElementChild);
      range.collapse(false);
      flow.focus();
      const sel = document.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
    }, selector || null);
    await driver.findElement(By.css('#flow')).sendKeys(text);
  } finally {
    await driver.switchTo().defaultContent();
  }
}

// One conversion run of the program with its own home in `dir`; resolves
// { status, outcome } (outcome null when none was written).
// One conversion run of the program: the job written beside its outcome, named by the target format.
// `args` are extra command-line switches. Resolves { status, outcome, ms }; outcome is null when the
// run left none.
// `under` names a program (with its arguments) that runs the job, strace say.
function convertJob(dir, job, args = [], under = []) {
  const jobFile = path.join(dir, 'job-' + job.to + '.json');
  const outcomeFile = path.join(dir, 'outcome-' + job.to + '.json');
  fs.writeFileSync(jobFile, JSON.stringify(job));
  fs.rmSync(outcomeFile, { force: true });
  fs.mkdirSync(path.join(dir, 'tmp'), { recursive: true });
  const started = Date.now();
  return new Promise((resolve) => {
    const command = [...under, BINARY, '--convert', jobFile, '--result', outcomeFile, ...args];
    const child = spawn(command[0], command.slice(1), {
      env: { ...process.env, HOME: dir, XDG_DATA_HOME: path.join(dir, 'data'), XDG_CACHE_HOME: path.join(dir, 'cache'),
        XDG_STATE_HOME: path.join(dir, 'state'), XDG_CONFIG_HOME: path.join(dir, 'config'), GDK_BACKEND: 'x11',
        TMPDIR: path.join(dir, 'tmp') },
      stdio: 'ignore',
    });
    const timer = setTimeout(() => child.kill('SIGKILL'), 240000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      let outcome = null;
      try {
        outcome = JSON.parse(fs.readFileSync(outcomeFile, 'utf8'));
      } catch { /* no outcome */ }
      resolve({ status: signal || code, outcome, ms: Date.now() - started });
    });
  });
}

module.exports = { launch, until, booted, laidOut, newDocument, startWith, invoke, screenshot, steadyScreenshot, makeHome, typeAtEnd, answerSave,
  convertJob, clickInFrame, BINARY, ROOT };
