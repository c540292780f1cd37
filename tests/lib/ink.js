'use strict';
// Where a screenshot has ink: a PNG reader for the screenshots the engines
// take (8-bit greyscale, RGB or RGBA, not interlaced) and the connected marks
// in a region of it, for tests that check where marks were painted.
const zlib = require('node:zlib');

const CHANNELS = { 0: 1, 2: 3, 4: 2, 6: 4 };

// { width, height, grey(x, y) } of a PNG's bytes; grey is 0 (black) to 255.
function readPng(bytes) {
  const buf = Buffer.from(bytes);
  if (buf.length < 8 || buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at + 8 <= buf.length) {
    const len = buf.readUInt32BE(at);
    const type = buf.toString('latin1', at + 4, at + 8);
    const body = buf.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8];
      channels = CHANNELS[body[9]];
      if (depth !== 8 || !channels || body[12] !== 0) throw new Error('unsupported PNG: depth ' + depth + ', colour type ' + body[9]);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = px.subarray(y * stride, (y + 1) * stride);
    const up = y ? px.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up ? up[i] : 0;
      const c = up && i >= channels ? up[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = v & 0xff;
    }
  }
  const grey = (x, y) => {
    const k = y * stride + x * channels;
    if (channels <= 2) return px[k];
    return Math.round((px[k] + px[k + 1] + px[k + 2]) / 3);
  };
  return { width, height, grey };
}

// The ink of a region { x, y, width, height } (device pixels) of an image:
// its connected marks (pixels darker than `threshold`, touching sideways or
// corner to corner), each a box { left, top, right, bottom } (inclusive,
// relative to the region), top to bottom.
function marksOf(image, region, threshold = 128) {
  const x0 = Math.max(0, Math.floor(region.x));
  const y0 = Math.max(0, Math.floor(region.y));
  const w = Math.min(image.width, Math.ceil(region.x + region.width)) - x0;
  const h = Math.min(image.height, Math.ceil(region.y + region.height)) - y0;
  if (w <= 0 || h <= 0) return [];
  const seen = new Uint8Array(w * h);
  const dark = (x, y) => image.grey(x0 + x, y0 + y) < threshold;
  const marks = [];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (seen[y * w + x] || !dark(x, y)) continue;
      const box = { left: x, top: y, right: x, bottom: y, pixels: 0 };
      const stack = [[x, y]];
      seen[y * w + x] = 1;
      while (stack.length) {
        const [px, py] = stack.pop();
        box.pixels += 1;
        if (px < box.left) box.left = px;
        if (px > box.right) box.right = px;
        if (py < box.top) box.top = py;
        if (py > box.bottom) box.bottom = py;
        for (let dy = -1; dy <= 1; dy++) {
          for (let dx = -1; dx <= 1; dx++) {
            const nx = px + dx;
            const ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx]) continue;
            seen[ny * w + nx] = 1;
            if (dark(nx, ny)) stack.push([nx, ny]);
          }
        }
      }
      marks.push(box);
    }
  }
  return marks.sort((a, b) => a.top - b.top || a.left - b.left);
}

module.exports = { readPng, marksOf };
