'use strict';
// ESLint for the page, the tests, the benchmarks and the build's JavaScript.
// tools/lint runs it over every file here and over the page's joined modules as
// it is served (/main.js and /docmodel.js, joined from page/main/ and
// page/docmodel/ by tools/assemble-main.js); the files of those folders are
// linted only joined, since alone each one reads names the others declare.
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
    // page/main/, page/docmodel/ and the layout test page's core stand-ins are
    // pieces of joined scripts, linted as joined by tools/lint-js.js and the
    // main-scope test.
    ignores: ['node_modules/**', 'build*/**', 'tests/artifacts/**', 'page/main/**', 'page/docmodel/**',
      'tests/fixtures/paginate/core-stub.js', 'tests/fixtures/paginate/mount.js'],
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
      'tests/fixtures/paginate/*.js', 'bench/**/*.js'],
    // TestPage: the layout test page's handle on its joined driver.
    languageOptions: { globals: { ...globals.node, ...PAGE, TestPage: 'readonly' } },
  },
];
