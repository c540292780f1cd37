'use strict';
// Writes a package as the native writer makes one: a manifest (with any
// extra members given) and the document part holding `flow`, with `theme`
// (the document's own stylesheet) in its theme region when given.
const { execFileSync } = require('node:child_process');

function writeOrvd(file, title, flow, manifestExtra, theme) {
  const part = '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>' + title + '</title>\n<style>\n' +
    '/* orvelpage:theme:start */' + (theme || '\n') + '/* orvelpage:theme:end */\n/* orvelpage:document:start */\n/* orvelpage:document:end */\n' +
    '</style>\n</head>\n<body class="ruvivudod">\n<article class="flow" id="flow">' + flow + '</article>\n</body>\n</html>';
  const manifest = JSON.stringify(Object.assign({ format: 'vazovoduzed/page', version: '1.2.0', title,
    parts: [{ file: 'content/document.html', role: 'flow' }] }, manifestExtra || {}));
  execFileSync('python3', ['-c', [
    'import sys, zipfile',
    'z = zipfile.ZipFile(sys.argv[1], "w")',
    'z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.vazovoduzed.page")',
    'z.writestr("manifest.json", sys.argv[2])',
    'z.writestr("content/document.html", sys.argv[3])',
    'z.close()'].join('\n'), file, manifest, part]);
}

module.exports = { writeOrvd };
