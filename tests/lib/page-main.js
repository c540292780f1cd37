'use strict';
// The page's joined module (DocModel) joined as the build joins it:
// tools/assemble-main.js is the one place that rule is written, and tests
// reach it through here.
const {
  assembleModule, moduleFiles, fileAt, pageScript, assemblePage, pageFileAt, JOINED_NAMES, PAGE_DIR,
} = require('../../tools/assemble-main.js');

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
  assembleModule, moduleFiles, docModelWith, fileAt, pageScript, assemblePage, pageFileAt,
  JOINED_NAMES, PAGE_DIR,
};
