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

test('every file of page/editor/ is in a group the order names', () => {
  for (const src of editorScripts()) assert.ok(groupOf('page/' + src) in LEVEL, src);
  assert.deepEqual(lint('editor/stray/x.js', ''), [['editor/downward', 'page/editor/stray/ is no group of the editor (tools/editor-groups.js lists them)']]);
});
