'use strict';
// The model's table of cases from the page's side of the contract: every row
// is well formed, its `written` text is what JSON.parse and JSON.stringify keep
// key for key, and the native round-trip tool (when built) gives exactly the
// row's written text or reason.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const ROOT = path.join(__dirname, '../..');
const cases = JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures/docmodel/cases.json'), 'utf8'));
const TOOL = path.join(ROOT, 'build/docmodel-roundtrip');

test('every row names a record, a JSON text and one outcome', () => {
  for (const row of cases) {
    assert.equal(typeof row.note, 'string');
    assert.match(row.record, /^[A-Z][A-Za-z]+$/, row.note);
    assert.equal(typeof row.json, 'string', row.note);
    assert.notEqual('written' in row, 'reason' in row, row.note + ': exactly one of written and reason');
    if ('written' in row) {
      const value = JSON.parse(row.written);
      assert.equal(typeof value, 'object', row.note);
      // Floats aside (11.0 reads as 11), the page writes the same keys in the
      // same order; integers beyond 2^53 are past a page number's reach.
      if (/\d{16}/.test(row.written)) continue;
      assert.equal(JSON.stringify(value), row.written.replace(/(\d)\.0(?=[,\]}])/g, '$1'), row.note);
    }
  }
});

test('the native round trip gives each row its outcome', (t) => {
  if (!fs.existsSync(TOOL)) {
    t.skip('build/docmodel-roundtrip is not built');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'docmodel-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'case.json');
  for (const row of cases) {
    fs.writeFileSync(file, row.json);
    let out;
    let status = 0;
    try {
      out = execFileSync(TOOL, [file, row.record], { encoding: 'utf8' });
    } catch (e) {
      out = e.stdout;
      status = e.status;
    }
    if ('written' in row) assert.deepEqual([status, out], [0, row.written + '\n'], row.note);
    else assert.deepEqual([status, out], [1, row.reason + '\n'], row.note);
  }
});
