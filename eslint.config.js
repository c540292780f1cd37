'use strict';
// ESLint for the page, the tests, the benchmarks and the build's JavaScript.
// tools/lint runs it over every file here and over the page's joined module as
// it is served (/docmodel.js, joined from page/docmodel/ by
// tools/assemble-main.js); the files of that folder are linted only joined,
// since alone each one reads names the others declare. Every file of the
// editor (page/editor/) is linted as a script of its own against the page's
// published globals, and its group may name only its own and lower groups'
// objects (tools/editor-groups.js).
const globals = require('globals');
const pageGlobals = require('./tools/page-globals.js');
const editorGroups = require('./tools/editor-groups.js');

// One dialect: const and let, arrow functions for callbacks, strict comparisons
// only, no name read that is declared nowhere, nothing declared and left unused.
const RULES = {
  eqeqeq: ['error', 'always'],
  'no-undef': ['error', { typeof: true }],
  'no-unused-vars': 'error',
  'no-redeclare': 'error',
  'prefer-const': 'error',
  'no-var': 'error',
  'prefer-arrow-callback': 'error',
};

const PAGE = { ...globals.browser, ...pageGlobals.eslintGlobals(), module: 'readonly' };

module.exports = [
  {
    // page/docmodel/ is pieces of a joined script, linted as joined by
    // tools/lint-js.js.
    ignores: ['node_modules/**', 'build*/**', 'tests/artifacts/**', 'page/docmodel/**'],
  },
  {
    files: ['**/*.js'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'commonjs', globals: { ...globals.node } },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: RULES,
  },
  // A file is read whole by whoever changes it: past 1,500 lines it is split
  // along its sections, as page/commands/ is.
  {
    files: ['**/*.js'],
    rules: { 'max-lines': ['warn', { max: 1500 }] },
  },
  {
    // The joined module as it is served: the length that counts is each of
    // its files' (page/docmodel/), none of which comes near the limit.
    files: ['page/docmodel.js'],
    rules: { 'max-lines': 'off' },
  },
  // Page scripts: classic scripts in the web engine, each wrapped in its own
  // function; `module` is read only to hand the module to node's tests.
  {
    files: ['page/**/*.js'],
    languageOptions: { sourceType: 'script', globals: PAGE },
  },
  // Base64 is read and written only through PageText (page/text.js), the
  // page's one copy of each text primitive.
  {
    files: ['page/**/*.js'],
    ignores: ['page/text.js'],
    rules: {
      'no-restricted-globals': ['error',
        { name: 'atob', message: 'Read Base64 with PageText.toBytes or PageText.toBinary.' },
        { name: 'btoa', message: 'Write Base64 with PageText.fromBytes or PageText.fromText.' }],
    },
  },
  // The editor's groups depend only downward.
  {
    files: ['page/editor/**/*.js'],
    plugins: { editor: { rules: editorGroups.rules } },
    rules: { 'editor/downward': 'error' },
  },
  // Tests that drive a browser: the functions they hand to the page run there.
  {
    files: ['tests/page/**/*.js', 'tests/e2e/**/*.js', 'tests/lib/engine.js', 'tests/lib/ribbon-browser.js',
      'tests/fixtures/paginate/*.js', 'bench/**/*.js'],
    // TestPage: the layout test page's handle on its joined driver.
    languageOptions: { globals: { ...globals.node, ...PAGE, TestPage: 'readonly' } },
  },
];
