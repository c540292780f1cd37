'use strict';
// The page's main module joined as the build joins it: tools/assemble-main.js
// is the one place that rule is written, and tests reach it through here.
const { assembleMain, mainFiles, fileAt, PAGE_DIR } = require('../../tools/assemble-main.js');

module.exports = { assembleMain, mainFiles, fileAt, PAGE_DIR };
