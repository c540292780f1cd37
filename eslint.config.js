'use strict';
// ESLint for the page, the tests, the benchmarks and the build's JavaScript.
// tools/lint runs it over every file here and over the page's main module as
// it is served (/main.js, joined from page/main/ by tools/assemble-main.js);
// the files of page/main/ are linted only joined, since alone each one reads
// names the others declare.
const globals = require('globals');
const pageGlobals = require('./tools/page-globals.js');

// One dialect: const and let, arrow functions for callbacks, no name read that
// is declared nowhere, nothing declared and left unused.
const RULES = {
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
    ignores: ['node_modules/**', 'build*/**', 'tests/artifacts/**', 'page/main/**'],
  },
  // Being split into several files on another branch; the entry goes when the
  // split is merged.
  {
    ignores: [
      'page/paginate.js',
      'bench/paginate.js',
      'tests/node/paginate-*.test.js',
      'tests/page/paginate-*.test.js',
      'tests/fixtures/paginate/**',
    ],
  },
  {
    files: ['**/*.js'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'commonjs', globals: { ...globals.node } },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: RULES,
  },
  // Page scripts: classic scripts in the web engine, each wrapped in its own
  // function; `module` is read only to hand the module to node's tests.
  {
    files: ['page/**/*.js'],
    languageOptions: { sourceType: 'script', globals: PAGE },
  },
  // Tests that drive a browser: the functions they hand to the page run there.
  {
    files: ['tests/page/**/*.js', 'tests/e2e/**/*.js', 'tests/lib/engine.js', 'tests/lib/ribbon-browser.js',
      'bench/**/*.js'],
    languageOptions: { globals: { ...globals.node, ...PAGE } },
  },
];
