'use strict';
// The page's main module joined as the build joins it: tools/assemble-main.js
// is the one place that rule is written, and tests reach it through here.
const vm = require('node:vm');
const { assembleMain, mainFiles, fileAt, PAGE_DIR } = require('../../tools/assemble-main.js');

// Inner names of some files of the main module, joined alone in their strict
// scope and run without a page: for the pure parts (the ribbon's state rules,
// find's text index, zoom's arithmetic) that load without touching the DOM.
function mainValues(files, names) {
  const text = assembleMain(PAGE_DIR, { files, after: 'return { ' + names.join(', ') + ' };' });
  return vm.runInThisContext(text, { filename: 'page/main.js' });
}

module.exports = { assembleMain, mainFiles, mainValues, fileAt, PAGE_DIR };
