'use strict';
// Builds the page's main module the way the build does: every file of
// page/main/ in name order inside one strict-mode function scope.
const fs = require('node:fs');
const path = require('node:path');

const PAGE_DIR = path.join(__dirname, '..', '..', 'page');

function assembleMain(pageDir = PAGE_DIR) {
  const dir = path.join(pageDir, 'main');
  if (!fs.existsSync(dir)) return null;
  const parts = fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort();
  let out = "(function () {\n'use strict';\n";
  for (const f of parts) {
    let text = fs.readFileSync(path.join(dir, f), 'utf8');
    if (!text.endsWith('\n')) text += '\n';
    out += `// ---- ${f}\n${text}`;
  }
  return out + '})();\n';
}

module.exports = { assembleMain, PAGE_DIR };
