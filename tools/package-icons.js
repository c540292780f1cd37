#!/usr/bin/env node
'use strict';
// The packaging icons for Windows (icon.ico) and macOS (icon.icns), made from
// the PNG icons of icons/: both forms hold PNG pictures as they are, so the
// two files are these PNGs with each format's directory in front.
//
//   tools/package-icons.js [ICON_DIR]
//
// writes ICON_DIR/icon.ico and ICON_DIR/icon.icns (ICON_DIR: icons/). The
// files are committed; a node test checks that they hold today's PNGs.
const fs = require('node:fs');
const path = require('node:path');

const ICON_DIR = path.join(__dirname, '..', 'icons');

// The sizes each form carries, with the ICNS type of each size.
const ICO_SIZES = [32, 64, 128, 256];
const ICNS_TYPES = [[32, 'icp5'], [64, 'icp6'], [128, 'ic07'], [256, 'ic08'], [512, 'ic09']];

function png(dir, size) {
  return fs.readFileSync(path.join(dir, 'icon-' + size + 'x' + size + '.png'));
}

// ICONDIR, one ICONDIRENTRY a picture (a side of 256 is written 0), then the
// pictures in the same order.
function ico(dir) {
  const pictures = ICO_SIZES.map((size) => png(dir, size));
  const head = Buffer.alloc(6 + 16 * pictures.length);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(pictures.length, 4);
  let offset = head.length;
  pictures.forEach((picture, i) => {
    const at = 6 + 16 * i;
    const side = ICO_SIZES[i] >= 256 ? 0 : ICO_SIZES[i];
    head.writeUInt8(side, at);
    head.writeUInt8(side, at + 1);
    head.writeUInt16LE(1, at + 4);
    head.writeUInt16LE(32, at + 6);
    head.writeUInt32LE(picture.length, at + 8);
    head.writeUInt32LE(offset, at + 12);
    offset += picture.length;
  });
  return Buffer.concat([head, ...pictures]);
}

// "icns" and the file's length, then each picture as its type, its length
// with the 8 bytes of this header, and its bytes (big-endian lengths).
function icns(dir) {
  const parts = ICNS_TYPES.map(([size, type]) => {
    const picture = png(dir, size);
    const head = Buffer.alloc(8);
    head.write(type, 0, 'latin1');
    head.writeUInt32BE(picture.length + 8, 4);
    return Buffer.concat([head, picture]);
  });
  const head = Buffer.alloc(8);
  head.write('icns', 0, 'latin1');
  head.writeUInt32BE(8 + parts.reduce((n, p) => n + p.length, 0), 4);
  return Buffer.concat([head, ...parts]);
}

module.exports = { ico, icns, ICO_SIZES, ICNS_TYPES, ICON_DIR };

if (require.main === module) {
  const dir = process.argv[2] || ICON_DIR;
  fs.writeFileSync(path.join(dir, 'icon.ico'), ico(dir));
  fs.writeFileSync(path.join(dir, 'icon.icns'), icns(dir));
}
