'use strict';
// The editor's groups (page/editor/) depend only downward: the lint layer's
// rule refuses a file that names a higher or a peer group's object, and lets
// a file name its own group's, a lower group's and the context.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { Linter } = require('eslint');
const globals = require('globals');
const { rules, LEVEL, groupOf } = require('../../tools/editor-groups.js');
const pageGlobals = require('../../tools/page-globals.js');
const { editorScripts } = require('../lib/editor-env.js');

const ROOT = path.join(__dirname, '..', '..');

function lint(file, code) {
  const linter = new Linter({ configType: 'flat' });
  return linter.verify(code, [{
    files: ['**/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, ...pageGlobals.eslintGlobals() } },
    plugins: { editor: { rules } },
    rules: { 'editor/downward': 'error', 'no-undef': 'error' },
  }], path.join(ROOT, 'page', file)).map((m) => [m.ruleId, m.message.split(',')[0].split(':')[0]]);
}

test('a group names its own, lower groups\' objects and the context; a higher or a peer group\'s is refused', () => {
  const cases = [
    ['editor/typing/x.js', 'EditorLayout.repaginate(); EditorCaret.setCaret(); EditorEvents.wireFrame(); EditorContext.emit("save");', []],
    ['editor/core/x.js', 'EditorRibbon.wireRibbon();', [['editor/downward', 'EditorRibbon is published by editor/ribbon/ribbon.js (group ribbon)']]],
    ['editor/layout/x.js', 'EditorReview.setTracking();', [['editor/downward', 'EditorReview is published by editor/review/review.js (group review)']]],
    ['editor/files/x.js', 'EditorUndo.editorHistory();', [['editor/downward', 'EditorUndo is published by editor/typing/undo.js (group typing)']]],
    ['editor/boot/x.js', 'EditorRibbon.wireRibbon(); EditorFiles.save();', []],
    ['editor/ribbon/x.js', 'notDeclared();', [['no-undef', '\'notDeclared\' is not defined.']]],
  ];
  for (const [file, code, want] of cases) assert.deepEqual(lint(file, code), want, file + ': ' + code);
});

test('a file\'s group is read from the folder under page/editor/, whatever the checkout is called', () => {
  const cases = [
    ['page/editor/core/frame.js', 'core'],
    ['page/editor/context.js', 'context'],
    ['/home/a/word-page/page/editor/typing/events.js', 'typing'],
    ['/srv/page/editor-page/page/editor/ribbon/find.js', 'ribbon'],
    ['C:\\src\\x-page\\page\\editor\\files\\word.js', 'files'],
    ['/home/a/x-page/page/commands.js', null],
    ['page/shell/about.js', null],
  ];
  for (const [file, want] of cases) assert.equal(groupOf(file), want, file);
});

test('every file of page/editor/ is in a group the order names', () => {
  for (const src of editorScripts()) assert.ok(groupOf('page/' + src) in LEVEL, src);
  assert.deepEqual(lint('editor/stray/x.js', ''), [['editor/downward', 'page/editor/stray/ is no group of the editor (tools/editor-groups.js lists them)']]);
});

// Each file's published object, by its members: the keys of the object
// literal the file puts on the window (`root.EditorX = { ... }`).
function publishedMembers() {
  const espree = require('espree');
  const fs = require('node:fs');
  const out = new Map();
  const reads = [];
  for (const src of editorScripts()) {
    const ast = espree.parse(fs.readFileSync(path.join(ROOT, 'page', src), 'utf8'), { ecmaVersion: 'latest', loc: true });
    (function walk(node) {
      if (!node || typeof node.type !== 'string') return;
      if (node.type === 'AssignmentExpression' && node.left.type === 'MemberExpression' && node.left.object.name === 'root' &&
        /^Editor/.test(node.left.property.name) && node.right.type === 'ObjectExpression') {
        out.set(node.left.property.name, new Set(node.right.properties.map((p) => p.key.name)));
      }
      if (node.type === 'MemberExpression' && !node.computed && /^Editor[A-Z]/.test(node.object.name || '')) {
        reads.push([src + ':' + node.loc.start.line, node.object.name, node.property.name]);
      }
      if (node.type === 'VariableDeclarator' && node.id.type === 'ObjectPattern' && node.init && /^Editor[A-Z]/.test(node.init.name || '')) {
        for (const p of node.id.properties) reads.push([src + ':' + node.loc.start.line, node.init.name, p.key.name]);
      }
      for (const v of Object.values(node)) {
        if (Array.isArray(v)) v.forEach(walk);
        else if (v && typeof v.type === 'string') walk(v);
      }
    })(ast);
  }
  return { out, reads };
}

test('every member a file of the editor reads from a published object is one that object publishes', () => {
  const { out, reads } = publishedMembers();
  assert.ok(out.has('EditorContext') && out.has('EditorLayout'));
  const missing = reads.filter(([, obj, member]) => !out.has(obj) || !out.get(obj).has(member))
    .map(([at, obj, member]) => at + ' ' + obj + '.' + member);
  assert.deepEqual(missing, []);
});
