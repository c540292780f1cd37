'use strict';
// The page's joined modules (the main module, DocModel) joined as the build
// joins them: tools/assemble-main.js is the one place that rule is written,
// and tests reach it through here.
const vm = require('node:vm');
const {
  assembleMain, assembleModule, mainFiles, moduleFiles, fileAt, pageScript, assemblePage, pageFileAt, JOINED_NAMES, PAGE_DIR,
} = require('../../tools/assemble-main.js');

// Inner names of some files of the main module, joined alone in their strict
// scope and run without a page: for the pure parts (the ribbon's state rules,
// find's text index, zoom's arithmetic) that load without touching the DOM.
function mainValues(files, names) {
  const text = assembleMain(PAGE_DIR, { files, after: 'return { ' + names.join(', ') + ' };' });
  return vm.runInThisContext(text, { filename: 'page/main.js' });
}

// The page's DocModel with some of its inner names handed out: the joined
// module run in `win` (a jsdom window, or node's global object), its public
// object published there, and `{ DocModel, inner }` returned.
function docModelWith(win, names) {
  const hand = names && names.length ? 'root.__docModelInner = { ' + names.join(', ') + ' };' : '';
  const text = assembleModule('docmodel', PAGE_DIR, { after: hand });
  win.eval(text + '\n//# sourceURL=docmodel.js');
  const inner = win.__docModelInner || {};
  delete win.__docModelInner;
  return { DocModel: win.DocModel, inner };
}

module.exports = {
  assembleMain, assembleModule, mainFiles, moduleFiles, mainValues, docModelWith, fileAt, pageScript, assemblePage, pageFileAt,
  JOINED_NAMES, PAGE_DIR,
};
