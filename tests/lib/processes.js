'use strict';
// The processes a test started, found through /proc: the descendants of a
// process, and among them the web engines' page processes.
const fs = require('node:fs');

function parentOf(pid) {
  try {
    // "pid (name) state ppid …": the name may hold spaces and brackets.
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return 0;  // gone meanwhile
  }
}

// Every live process below `root`, by pid.
function descendants(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const parent = parentOf(name);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const found = [];
  const queue = [Number(root)];
  while (queue.length) {
    for (const child of children.get(queue.shift()) || []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

function commandLine(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
  } catch {
    return [];
  }
}

// The page processes (WebKitGTK's web process, Chromium's renderers) below `root`.
function pageProcesses(root) {
  return descendants(root).filter((pid) => {
    // Chromium writes its children's command lines as one text.
    const argv = commandLine(pid);
    return argv.length > 0 && (/WebKitWebProcess$/.test(argv[0]) || /(^|\s)--type=renderer(\s|$)/.test(argv.join(' ')));
  });
}

// The environment of a process, as name to value.
function environOf(pid) {
  const env = {};
  for (const entry of fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')) {
    const eq = entry.indexOf('=');
    if (eq > 0) env[entry.slice(0, eq)] = entry.slice(eq + 1);
  }
  return env;
}

module.exports = { descendants, pageProcesses, environOf };
