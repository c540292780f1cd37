// Peak memory of opening a package in the real program: each package is named on
// the command line, and the peak resident size (VmHWM) of the program and of its
// web process is read until the page shows the document and a few quiet seconds
// pass. Packages: a small one, one holding a 500 MiB part of control characters
// (about 510 KB on disk), and one of 200 MiB of pictures. Prints MiB per process
// and the sum beside the package's unpacked size. Run under a display:
//   tests/engine-run node bench/open_memory.js [SECONDS]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, until, makeHome, BINARY } = require('../tests/lib/engine');

const QUIET = Number(process.argv[2] || 5) * 1000;
const MiB = 1024 * 1024;

// Builds the packages with Python's zipfile (deflate), as another writer would.
function makePackages(dir) {
  const script = `
import json, os, sys, zipfile
d = sys.argv[1]
def pkg(name, title, parts, pictures=0, picture_size=0):
    with zipfile.ZipFile(os.path.join(d, name), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.vazovoduzed.page')
        z.writestr('manifest.json', json.dumps({'format': 'vazovoduzed/page', 'title': title}))
        for k, v in parts.items(): z.writestr(k, v)
        body = ''
        for i in range(pictures):
            n = 'assets/%064x.png' % i
            z.writestr(n, b'\\x89PNG\\r\\n\\x1a\\n' + os.urandom(picture_size - 8))
            body += '<p class="s-body"><img src="../%s" alt=""></p>' % n
        if pictures: z.writestr('content/document.html', '<!DOCTYPE html><html><head><title>t</title></head><body><article class="flow">' + body + '</article></body></html>')
html = '<!DOCTYPE html><html><head><title>t</title></head><body><article class="flow"><p class="s-body">%s</p></article></body></html>'
pkg('small.orvd', 'Small', {'content/document.html': html % 'Hello.'})
pkg('controls.orvd', 'Controls', {'content/document.html': html % ('\\x01' * (500 * 1024 * 1024))})
pkg('pictures.orvd', 'Pictures', {}, pictures=40, picture_size=5 * 1024 * 1024)
`;
  execFileSync('python3', ['-c', script, dir], { stdio: 'inherit' });
}

function status(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const kib = (key) => Number((text.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm')) || [0, 0])[1]);
    return { name: (text.match(/^Name:\s+(\S+)/m) || [0, '?'])[1], hwm: kib('VmHWM') * 1024 };
  } catch {
    return null;
  }
}

function children(pid) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch { /* gone */ }
  }
  return out;
}

// The program's process: the one running our binary with this package's path.
function programPid(file) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const args = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (args[0] === BINARY && args.includes(file)) return Number(entry);
    } catch { /* gone */ }
  }
  return 0;
}

async function measure(file, title) {
  const app = await launch({ home: makeHome(), args: [file] });
  const peaks = new Map();
  let pid = 0;
  const sample = () => {
    pid = pid || programPid(file);
    if (!pid) return;
    for (const p of [pid, ...children(pid)]) {
      const s = status(p);
      if (s) peaks.set(p, { name: s.name, hwm: Math.max(s.hwm, (peaks.get(p) || { hwm: 0 }).hwm) });
    }
  };
  const timer = setInterval(sample, 200);
  const started = Date.now();
  let shown = true;
  try {
    await until(app.driver, (t) => document.title.indexOf(t) >= 0, 300000, title);
  } catch {
    shown = false;
  }
  const opened = (Date.now() - started) / 1000;
  await new Promise((r) => setTimeout(r, QUIET));
  sample();
  clearInterval(timer);
  await app.quit();
  return { peaks: [...peaks.values()], opened, shown };
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'open-memory-'));
  makePackages(dir);
  console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}, ${os.cpus().length} cores`);
  for (const [name, title, unpacked] of [['small.orvd', 'Small', 0], ['controls.orvd', 'Controls', 500 * MiB],
    ['pictures.orvd', 'Pictures', 200 * MiB]]) {
    const file = path.join(dir, name);
    const r = await measure(file, title);
    const program = r.peaks.filter((p) => p.name === 'ruvivudod').reduce((a, p) => a + p.hwm, 0);
    const web = r.peaks.filter((p) => p.name === 'WebKitWebProces').reduce((a, p) => a + p.hwm, 0);
    const onDisk = fs.statSync(file).size;
    console.log(`${name.padEnd(14)} ${(onDisk / MiB).toFixed(1).padStart(6)} MiB on disk, ` +
      `${(unpacked / MiB).toFixed(0).padStart(4)} MiB unpacked: program ${(program / MiB).toFixed(0).padStart(5)} MiB, ` +
      `web process ${(web / MiB).toFixed(0).padStart(5)} MiB, together ${((program + web) / MiB).toFixed(0).padStart(5)} MiB; ` +
      (r.shown ? `shown after ${r.opened.toFixed(1)} s` : `not shown in ${r.opened.toFixed(0)} s`));
  }
  fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => { console.error(e); process.exit(1); });
