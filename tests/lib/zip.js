'use strict';
// Word packages made and read through Debian's python3 zipfile, for tests
// that build a .docx from a fixture folder and read parts of what was written.
const { execFileSync, spawnSync } = require('node:child_process');

const PYTHON = '/usr/bin/python3';

// Why a test that needs these cannot run here, or false.
const zipMissing = spawnSync(PYTHON, ['-c', 'import zipfile'], { stdio: 'ignore' }).status !== 0
  ? 'python3 is not installed' : false;

// Writes `entries`, [name, text] pairs, as the archive `file`.
function zip(file, entries) {
  execFileSync(PYTHON, ['-c', [
    'import json, sys, zipfile',
    'z = zipfile.ZipFile(sys.argv[1], "w")',
    'for name, text in json.loads(sys.stdin.read()): z.writestr(name, text)',
    'z.close()'].join('\n'), file], { input: JSON.stringify(entries) });
}

// The text of one entry of the archive `file`.
function unzip(file, name) {
  return execFileSync(PYTHON, ['-c', 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())', file, name],
    { encoding: 'utf8' });
}

module.exports = { zip, unzip, zipMissing };
