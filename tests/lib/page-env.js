'use strict';
// The editor page in jsdom, for node tests: the real markup and the real
// scripts in their fixed order, with a fake native side.
//
// jsdom does not load a frame's srcdoc, so the frame is filled here the way
// the engine would: the text is parsed and put into the frame's document,
// and its load event fires.
const fs = require('fs');
const path = require('path');
const { JSDOM } = require('jsdom');
const { PAGE_DIR } = require('./serve-page.js');
const { editorObjects } = require('../../tools/editor-groups.js');
const { pageScript } = require('./page-main.js');

const INDEX = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');

function scriptList(html) {
  return Array.from(html.matchAll(/<script src="([^"]+)"><\/script>/g), (m) => m[1]);
}

// The layout's scripts (the pieces of Paginate and Paginate itself), in the
// page's own order, for tests that load page modules one by one.
function paginateScripts() {
  return scriptList(INDEX).filter((src) => /^paginate(-[a-z]+)?\.js$/.test(src))
    .map((src) => 'page/' + src);
}

function withoutScripts(html) {
  return html.replace(/<script src="[^"]+"><\/script>\n?/g, '');
}

// The named members of the editor's published objects, read when asked (each
// name of the editor is published by one of its files or by the context).
function editorView(window, names) {
  const objects = Array.from(editorObjects().keys());
  const view = {};
  for (const name of names || []) {
    const owner = objects.find((o) => window[o] && name in window[o]);
    if (!owner) throw new Error('no file of page/editor/ publishes ' + name);
    Object.defineProperty(view, name, { enumerable: true, get: () => window[owner][name] });
  }
  return view;
}

// jsdom lays nothing out: ranges have no client rectangles, and elements
// cannot be scrolled to a place. Give ranges empty rectangles and elements a
// scrollTo that sets the place at once, so layout code runs to its end and
// measures zero.
function installGeometry(win) {
  if (!win || !win.Range) return;
  if (!win.Element.prototype.scrollTo) {
    win.Element.prototype.scrollTo = function (to) {
      if (to && typeof to.top === 'number') this.scrollTop = to.top;
    };
  }
  const proto = win.Range.prototype;
  if (!proto.getClientRects) proto.getClientRects = () => [];
  if (!proto.getBoundingClientRect) {
    proto.getBoundingClientRect = () => ({ x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0 });
  }
}

// The engine keeps a selection that already lies in the editing host it
// focuses; jsdom moves it to the host's start. Focusing keeps it here too.
function keepSelectionOnFocus(win) {
  const focus = win.HTMLElement.prototype.focus;
  win.HTMLElement.prototype.focus = function (...args) {
    const sel = win.getSelection();
    const kept = sel.rangeCount && this.contains(sel.getRangeAt(0).startContainer) ? sel.getRangeAt(0).cloneRange() : null;
    focus.apply(this, args);
    if (kept) {
      sel.removeAllRanges();
      sel.addRange(kept);
    }
  };
}

function installSrcdoc(window) {
  installGeometry(window);
  const proto = window.HTMLIFrameElement.prototype;
  Object.defineProperty(proto, 'srcdoc', {
    configurable: true,
    get() {
      return this.getAttribute('srcdoc') || '';
    },
    set(value) {
      this.setAttribute('srcdoc', value);
      const frame = this;
      window.setTimeout(() => {
        const doc = frame.contentDocument;
        if (!doc) return;
        installGeometry(frame.contentWindow);
        const parsed = new window.DOMParser().parseFromString(String(value), 'text/html');
        doc.replaceChild(doc.importNode(parsed.documentElement, true), doc.documentElement);
        frame.dispatchEvent(new window.Event('load'));
      }, 0);
    },
  });
}

// A fake native side: `answers` maps a command name to a value, a function
// (args) => value or promise, or an Error (rejected with its message as text).
function fakeShell(answers, options) {
  const calls = [];
  const shell = {
    calls,
    testing: Boolean(options && options.testing),
    takesTyping() {},
    invoke(cmd, args) {
      calls.push({ cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
      if (!Object.prototype.hasOwnProperty.call(answers, cmd)) return Promise.reject('Unknown command ' + cmd);
      const answer = answers[cmd];
      if (answer instanceof Error) return Promise.reject(answer.message);
      return Promise.resolve(typeof answer === 'function' ? answer(args) : answer);
    },
  };
  return shell;
}

// Loads the page. Options:
//   shell       the fake native side (absent: the plain-browser road)
//   url         the page's address (default http://127.0.0.1:8123/index.html)
//   storage     local storage entries to set before the scripts run
//   fetch       (url) => { status, body } for the page's fetches
//   expose      names the editor's files publish, handed to the test as window.__core
//   beforeMain  (window) => void, run after the other scripts and before the editor's
//   only        run only these script paths
function loadPage(options) {
  const o = options || {};
  const dom = new JSDOM(withoutScripts(INDEX), {
    url: o.url || 'http://127.0.0.1:8123/index.html',
    runScripts: 'outside-only',
    pretendToBeVisual: true,
  });
  const { window } = dom;
  const errors = [];
  window.addEventListener('error', (e) => errors.push(e.error || e.message));
  window.console.error = (...args) => errors.push(args.map(String).join(' '));
  installSrcdoc(window);
  // jsdom keeps no user timing, where the page marks the stages of an opening.
  window.performance.mark = () => undefined;
  for (const [key, value] of Object.entries(o.storage || {})) window.localStorage.setItem(key, value);
  const fetched = [];
  window.fetch = (url) => {
    const href = new window.URL(String(url), window.location.href).href;
    fetched.push(href);
    const answer = o.fetch ? o.fetch(href) : { status: 404, body: '' };
    if (!answer) return Promise.reject(new window.TypeError('Failed to fetch'));
    return Promise.resolve({
      ok: answer.status >= 200 && answer.status < 300,
      status: answer.status,
      text: () => Promise.resolve(answer.body),
      arrayBuffer: () => Promise.resolve(new TextEncoder().encode(answer.body).buffer),
    });
  };
  // jsdom loads no pictures and fires no event for them: a picture made by
  // script (a chart's PNG from its SVG) fails at once, as one an engine
  // cannot draw does, instead of leaving its caller waiting.
  window.Image = class {
    set src(v) {
      this.url = v;
      setTimeout(() => this.onerror && this.onerror(new window.Event('error')), 0);
    }

    get src() {
      return this.url;
    }
  };
  if (o.shell) window.__ORVEL__ = o.shell;
  const scripts = o.only || scriptList(INDEX);
  for (const src of scripts) {
    if (src === 'editor/context.js' && o.beforeMain) o.beforeMain(window);
    window.eval(pageScript(src, PAGE_DIR) + '\n//# sourceURL=' + src);
  }
  if (o.expose) window.__core = editorView(window, [...new Set(['state', 'fileNames', ...o.expose])]);
  return { dom, window, document: window.document, errors, fetched };
}

// Resolves when `check()` is truthy, polling every 5 ms, or rejects after `ms`.
function until(check, ms, what) {
  const limit = Date.now() + (ms || 2000);
  return new Promise((resolve, reject) => {
    const tick = () => {
      let value;
      try {
        value = check();
      } catch {
        value = false;
      }
      if (value) resolve(value);
      else if (Date.now() > limit) reject(new Error('timed out waiting for ' + (what || 'a condition')));
      else setTimeout(tick, 5);
    };
    tick();
  });
}

function toasts(document) {
  return Array.from(document.querySelectorAll('#toast-container .toast'), (t) => ({ text: t.textContent, kind: t.className.replace(/^toast ?/, '') }));
}

// Resolves once the page's first document is on screen and the window's
// controls are wired (a new document takes typing before they are).
function started(page, ms) {
  return until(() => page.window.__core.state.ready && page.window.__core.state.controlsWired, ms || 15000, 'the first document');
}

module.exports = { paginateScripts, loadPage, fakeShell, until, started, toasts, scriptList, installGeometry, keepSelectionOnFocus, INDEX };
