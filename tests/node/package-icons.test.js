'use strict';
// The packaging icons for Windows and macOS: icons/icon.ico and icons/icon.icns
// exist, are read back by their formats' directories, and hold the PNG icons
// of icons/ at the sides they claim (tools/package-icons.js makes them again).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ico, icns, ICON_DIR } = require('../../tools/package-icons.js');

// A PNG's width and height from its IHDR chunk.
function pngSide(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
  assert.equal(bytes.subarray(12, 16).toString('latin1'), 'IHDR');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

const pngOf = (side) => fs.readFileSync(path.join(ICON_DIR, 'icon-' + side + 'x' + side + '.png'));

test('icon.ico: a directory of 32-bit pictures, each the PNG icon of its side', () => {
  const file = fs.readFileSync(path.join(ICON_DIR, 'icon.ico'));
  assert.deepEqual([file.readUInt16LE(0), file.readUInt16LE(2)], [0, 1]);
  const count = file.readUInt16LE(4);
  const sides = [];
  let end = 6 + 16 * count;
  for (let i = 0; i < count; i++) {
    const at = 6 + 16 * i;
    const side = file.readUInt8(at) || 256;
    assert.equal(file.readUInt8(at + 1) || 256, side);
    assert.deepEqual([file.readUInt16LE(at + 4), file.readUInt16LE(at + 6)], [1, 32]);
    const size = file.readUInt32LE(at + 8);
    const offset = file.readUInt32LE(at + 12);
    assert.equal(offset, end, 'the pictures follow one another');
    const picture = file.subarray(offset, offset + size);
    assert.deepEqual(pngSide(picture), [side, side]);
    assert.ok(picture.equals(pngOf(side)));
    end = offset + size;
    sides.push(side);
  }
  assert.equal(end, file.length);
  assert.deepEqual(sides, [32, 64, 128, 256]);
  assert.ok(file.equals(ico(ICON_DIR)), 'tools/package-icons.js gives the committed file');
});

test('icon.icns: its length, then typed PNG pictures from 32 to 512 pixels', () => {
  const file = fs.readFileSync(path.join(ICON_DIR, 'icon.icns'));
  assert.equal(file.subarray(0, 4).toString('latin1'), 'icns');
  assert.equal(file.readUInt32BE(4), file.length);
  const TYPES = { icp5: 32, icp6: 64, ic07: 128, ic08: 256, ic09: 512 };
  const found = [];
  for (let at = 8; at < file.length;) {
    const type = file.subarray(at, at + 4).toString('latin1');
    const length = file.readUInt32BE(at + 4);
    assert.ok(length > 8 && at + length <= file.length, type + ' fits in the file');
    const picture = file.subarray(at + 8, at + length);
    assert.deepEqual(pngSide(picture), [TYPES[type], TYPES[type]], type);
    assert.ok(picture.equals(pngOf(TYPES[type])), type);
    found.push(type);
    at += length;
  }
  assert.deepEqual(found, Object.keys(TYPES));
  assert.ok(file.equals(icns(ICON_DIR)), 'tools/package-icons.js gives the committed file');
});
