'use strict';
// The editor's groups (page/editor/) and the one rule between them: a group
// uses only the groups below it, and only through the objects their files
// publish (tools/page-globals.js names each object and its file). A file
// names another group's object, or the context, and nothing else of it; a
// lower group that must reach a higher one emits on the context's event hook,
// where the higher group has registered its handler.
//
// The lint layer runs `downward` on every file of page/editor/ (each linted as
// a script of its own, so ESLint's no-undef already refuses a name the file
// neither declares nor reads from a published object), and
// tools/count-editor-names.js reads the graph through `editorFiles`.
const fs = require('node:fs');
const path = require('node:path');
const { published } = require('./page-globals.js');

const PAGE_DIR = path.join(__dirname, '..', 'page');
const EDITOR = 'editor/';

// Lowest first; the groups of one row are peers, and a peer is not below.
const LEVELS = [['context'], ['core'], ['layout', 'review', 'insert', 'cite'], ['files', 'typing'], ['ribbon'], ['boot']];
const LEVEL = Object.fromEntries(LEVELS.flatMap((row, i) => row.map((g) => [g, i])));

// '.../page/editor/core/frame.js' -> 'core'; 'page/editor/context.js' ->
// 'context'; null off the editor. Read from the last page/editor/ of the path,
// whatever the folders above it are called (a checkout may be named '...-page').
function groupOf(file) {
  const m = file.replace(/\\/g, '/').match(/^(?:.*\/)?page\/(editor\/.*)$/);
  if (!m) return null;
  const parts = m[1].slice(EDITOR.length).split('/');
  return parts.length === 1 ? parts[0].replace(/\.js$/, '') : parts[0];
}

// Each published editor object -> { file, group }.
function editorObjects() {
  const out = new Map();
  for (const [name, file] of Object.entries(published)) {
    const group = groupOf('page/' + file);
    if (group) out.set(name, { file, group });
  }
  return out;
}

function mayUse(from, to) {
  return from === to || (to in LEVEL && from in LEVEL && LEVEL[to] < LEVEL[from]);
}

// The files of page/editor/, relative to page/, in no particular order.
function editorFiles(pageDir = PAGE_DIR) {
  const out = [];
  const walk = (rel) => {
    for (const e of fs.readdirSync(path.join(pageDir, rel), { withFileTypes: true })) {
      const name = rel + '/' + e.name;
      if (e.isDirectory()) walk(name);
      else if (e.name.endsWith('.js')) out.push(name);
    }
  };
  if (fs.existsSync(path.join(pageDir, 'editor'))) walk('editor');
  return out.sort();
}

// ESLint rule: the file's group may name the objects of its own group and of
// the groups below it, and no other editor object.
const downward = {
  meta: {
    type: 'problem',
    docs: { description: 'an editor group names only its own and lower groups\' objects' },
    schema: [],
    messages: {
      upward: '{{name}} is published by {{file}} (group {{to}}), which group {{from}} may not use: groups use only the groups below them, and reach a higher one through EditorContext.emit',
      unknownGroup: 'page/editor/{{group}}/ is no group of the editor (tools/editor-groups.js lists them)',
    },
  },
  create(context) {
    const from = groupOf(context.filename);
    if (!from) return {};
    const objects = editorObjects();
    return {
      Program(node) {
        if (!(from in LEVEL)) context.report({ node, messageId: 'unknownGroup', data: { group: from } });
      },
      'Program:exit'(node) {
        // The page's globals are declared, so a read of one resolves to the
        // global scope's variable of that name; any other lands in `through`.
        const scope = context.sourceCode.getScope(node);
        const refs = scope.through.concat(...scope.variables.map((v) => v.references));
        for (const ref of refs) {
          const name = ref.identifier.name;
          const obj = objects.get(name);
          if (!obj || mayUse(from, obj.group)) continue;
          context.report({ node: ref.identifier, messageId: 'upward', data: { name, file: obj.file, to: obj.group, from } });
        }
      },
    };
  },
};

module.exports = { LEVELS, LEVEL, groupOf, editorObjects, editorFiles, mayUse, rules: { downward } };
