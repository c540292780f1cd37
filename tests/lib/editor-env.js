'use strict';
// The editor's own files (page/editor/) for node tests, as the page loads
// them: the context first, then each group's files, lowest group first (the
// page's script list gives the order). A test loads the real context, makes it
// its own (the services it watches, the answers a higher group would give to
// a lower one's emit), then the real files of the groups it tests and of every
// group below them; where a file's work needs the real engine (a layout pass,
// a dialog), the test puts its double on that file's published object.
const fs = require('node:fs');
const path = require('node:path');
const { LEVEL, groupOf, editorObjects } = require('../../tools/editor-groups.js');

const ROOT = path.join(__dirname, '..', '..');
const INDEX = fs.readFileSync(path.join(ROOT, 'page', 'index.html'), 'utf8');

// Every editor script of the page's list, in its order: 'editor/context.js', ...
function editorScripts() {
  return Array.from(INDEX.matchAll(/<script src="(editor\/[^"]+)"><\/script>/g), (m) => m[1]);
}

// The scripts of `groups` and of every group below the highest of them.
function scriptsFor(groups) {
  const top = Math.max(...groups.map((g) => {
    if (!(g in LEVEL)) throw new Error('no editor group is named ' + g);
    return LEVEL[g];
  }));
  return editorScripts().filter((src) => {
    const g = groupOf('page/' + src);
    return LEVEL[g] < top || groups.includes(g) || g === 'context';
  });
}

// Loads the editor into `win` (a jsdom window whose page modules are loaded).
//   groups    the groups tested ('typing', 'files', ...): their files and every lower group's
//   context   members of the context replaced before any file reads it (toast, markDirty, ...)
//   answers   name -> handler for what a lower group emits, in place of a loaded higher
//             group's own handler (a group not loaded answers nothing)
//   doubles   { EditorLayout: { repaginate() {} }, ... }: members of loaded files' objects
//             replaced once they are loaded
// Returns { ctx, E }: the context and one view of every loaded object's members by name
// (each name of the editor is published by one file only).
function loadEditor(win, options = {}) {
  const o = { groups: ['boot'], context: {}, answers: {}, doubles: {}, ...options };
  const scripts = scriptsFor(o.groups).filter((src) => src !== 'editor/boot/boot.js' || o.groups.includes('boot'));
  const read = (src) => fs.readFileSync(path.join(ROOT, 'page', src), 'utf8') + '\n//# sourceURL=' + src;
  // jsdom keeps no user timing, where the page marks the stages of an opening.
  win.performance.mark = () => undefined;
  win.eval(read(scripts[0]));
  const ctx = win.EditorContext;
  Object.assign(ctx, o.context);
  // A double answers the emits of its name too, as the file's own function would.
  const answers = Object.assign({}, ...Object.values(o.doubles), o.answers);
  const on = ctx.on;
  ctx.on = (name, handler) => { if (!(name in answers)) on(name, handler); };
  for (const [name, handler] of Object.entries(answers)) if (typeof handler === 'function') on(name, handler);
  for (const src of scripts.slice(1)) win.eval(read(src));
  const loaded = Array.from(editorObjects().keys()).filter((name) => win[name] && name !== 'EditorContext');
  for (const [name, members] of Object.entries(o.doubles)) {
    if (!win[name]) throw new Error(name + ' is not loaded');
    Object.assign(win[name], members);
  }
  const E = new Proxy({}, {
    get(_, key) {
      for (const name of loaded) if (key in win[name]) return win[name][key];
      if (key in ctx) return ctx[key];
      throw new Error('no loaded editor file publishes ' + String(key));
    },
  });
  return { ctx, E };
}

// Files of the editor run in this process (no page): the context, then each of
// `srcs` ('editor/ribbon/find.js', ...), for the pure parts that load without
// a DOM. Returns the published objects by name.
function editorModules(srcs) {
  const vm = require('node:vm');
  const run = (src) => vm.runInThisContext(fs.readFileSync(path.join(ROOT, 'page', src), 'utf8'), { filename: 'page/' + src });
  if (!globalThis.EditorContext) run('editor/context.js');
  for (const src of srcs) run(src);
  const out = { EditorContext: globalThis.EditorContext };
  for (const name of editorObjects().keys()) if (globalThis[name]) out[name] = globalThis[name];
  return out;
}

module.exports = { editorScripts, scriptsFor, loadEditor, editorModules };
