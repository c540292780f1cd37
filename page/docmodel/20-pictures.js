// Pictures in the page: a Word crop and turn kept on the picture element and
// drawn by its inline style, the picture's own data kept behind a preview or
// a placeholder where the web engine cannot draw it, and the picture's size.

const FULL_TURN = 21600000;
const CROP_ATTR = 'data-orvelpage-crop';
const TURN_ATTR = 'data-orvelpage-rotate';
const FLIP_ATTR = 'data-orvelpage-flip';
const CROP_PROPS = ['transform-origin', 'transform', 'clip-path'];
const LINE_ATTR = 'data-orvelpage-line';
const MOST_LINE_EMU = 20116800;
const SVG_NS = 'http://www.w3.org/2000/svg';
// Pictures the web engine stalls on for minutes: never handed to an image.
const UNSHOWN = /^image\/(x-emf|x-wmf|tiff|vnd\.ms-photo)$/i;
const PREVIEW = /^data:image\/(png|svg\+xml);base64,[A-Za-z0-9+/=]+$/;
const STAND_IN = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 120">' +
  '<rect x="1" y="1" width="238" height="118" fill="#f2f2f2" stroke="#999"/>' +
  '<text x="120" y="56" font-family="sans-serif" font-size="13" text-anchor="middle" fill="#555">A picture RuvivUdod</text>' +
  '<text x="120" y="76" font-family="sans-serif" font-size="13" text-anchor="middle" fill="#555">cannot show</text></svg>');

// A valid crop: four integers within a million, not all 0, keeping more than
// 1 % of the picture each way. Or null.
function cropValue(c) {
  if (!Array.isArray(c) || c.length !== 4) return null;
  const v = c.map((x) => (typeof x === 'number' ? roundTo(x, 0) : NaN));
  if (!v.every((x) => isFinite(x) && x >= -1000000 && x <= 1000000)) return null;
  if (v.every((x) => x === 0)) return null;
  if (v[0] + v[2] >= 99000 || v[1] + v[3] >= 99000) return null;
  return v.map((x) => x + 0);
}

// A valid turn, its angle brought into one turn, or null.
function turnValue(t) {
  if (!isObject(t)) return null;
  let rot = roundTo(Number(t.rot), 0);
  if (isNaN(rot)) rot = 0;
  if (!isFinite(rot) || Math.abs(rot) > 1e12) return null;
  rot = ((rot % FULL_TURN) + FULL_TURN) % FULL_TURN + 0;
  const out = { rot: rot };
  if (t.flipH === true) out.flipH = true;
  if (t.flipV === true) out.flipV = true;
  return rot === 0 && !out.flipH && !out.flipV ? null : out;
}

// A valid outline: a whole width in EMU from 1 to DrawingML's widest and a
// colour of six hexadecimal digits (upper case). Or null.
function lineValue(l) {
  if (!isObject(l) || !Number.isInteger(l.widthEmu) || l.widthEmu < 1 || l.widthEmu > MOST_LINE_EMU) return null;
  if (typeof l.color !== 'string' || !/^[0-9A-Fa-f]{6}$/.test(l.color)) return null;
  return { widthEmu: l.widthEmu, color: l.color.toUpperCase() };
}

function lineOf(el) {
  const m = /^(\d{1,8}) ([0-9A-Fa-f]{6})$/.exec(text(el && el.getAttribute ? el.getAttribute(LINE_ATTR) : '').trim());
  return m ? lineValue({ widthEmu: Number(m[1]), color: m[2] }) : null;
}

function lineAttr(line) {
  const l = lineValue(line);
  return l ? ' ' + LINE_ATTR + '="' + l.widthEmu + ' ' + l.color + '"' : '';
}

// The outline drawn centred on the picture's edge, as Word draws it; it
// takes no room in the layout.
function lineCss(line) {
  const l = lineValue(line);
  if (!l) return '';
  const px = l.widthEmu / 9525;
  return 'outline:' + numText(px, 3) + 'px solid #' + l.color + ';outline-offset:' + numText(-px / 2, 3) + 'px';
}

function cropText(crop) { return crop.map((v) => numText(v / 1000, 3)).join(' '); }

function cropOf(el) {
  const parts = text(el && el.getAttribute ? el.getAttribute(CROP_ATTR) : '').trim().split(/\s+/);
  if (parts.length !== 4 || !parts.every((p) => /^-?\d+(\.\d+)?$/.test(p))) return null;
  return cropValue(parts.map((p) => parseFloat(p) * 1000));
}

function turnOf(el) {
  if (!el || !el.getAttribute) return null;
  const r = text(el.getAttribute(TURN_ATTR)).trim();
  const rot = /^-?\d+(\.\d+)?$/.test(r) ? roundTo(parseFloat(r) * 60000, 0) : 0;
  const flips = text(el.getAttribute(FLIP_ATTR)).trim().split(/\s+/);
  return turnValue({ rot: rot, flipH: flips.includes('h'), flipV: flips.includes('v') });
}

function cropAttr(crop) {
  const c = cropValue(crop);
  return c ? ' ' + CROP_ATTR + '="' + cropText(c) + '"' : '';
}

function turnAttr(turn) {
  const t = turnValue(turn);
  if (!t) return '';
  let out = t.rot ? ' ' + TURN_ATTR + '="' + numText(t.rot / 60000, 6) + '"' : '';
  const flips = (t.flipH ? ['h'] : []).concat(t.flipV ? ['v'] : []);
  if (flips.length) out += ' ' + FLIP_ATTR + '="' + flips.join(' ') + '"';
  return out;
}

// The declarations that draw a crop and a turn; the layout box stays upright.
function pictureCss(crop, turn) {
  const c = cropValue(crop);
  const t = turnValue(turn);
  if (!c && !t) return '';
  const n = (x) => numText(x, 4);
  const steps = [];
  if (t) {
    steps.push('translate(50%, 50%)');
    if (t.rot) steps.push('rotate(' + n(t.rot / 60000) + 'deg)');
    if (t.flipH || t.flipV) steps.push('scale(' + (t.flipH ? -1 : 1) + ', ' + (t.flipV ? -1 : 1) + ')');
    steps.push('translate(-50%, -50%)');
  }
  let clip = '';
  if (c) {
    const [l, tp, r, b] = c.map((v) => v / 100000);
    const kw = 1 - l - r;
    const kh = 1 - tp - b;
    steps.push('translate(' + n(-l / kw * 100) + '%, ' + n(-tp / kh * 100) + '%)');
    steps.push('scale(' + n(1 / kw) + ', ' + n(1 / kh) + ')');
    const edge = (v) => n(Math.max(0, v) * 100) + '%';
    clip = ';clip-path:inset(' + edge(tp) + ' ' + edge(r) + ' ' + edge(b) + ' ' + edge(l) + ')';
  }
  return 'transform-origin:0 0;transform:' + steps.join(' ') + clip;
}

function cropCss(crop) { return cropValue(crop) ? pictureCss(crop, null) : ''; }

// Redraws an element's crop and turn from its attributes.
function drawLook(img) {
  for (const p of CROP_PROPS) img.style.removeProperty(p);
  const css = pictureCss(cropOf(img), turnOf(img));
  if (css) {
    for (const decl of css.split(';')) {
      const colon = decl.indexOf(':');
      img.style.setProperty(decl.slice(0, colon), decl.slice(colon + 1));
    }
  }
  if (!text(img.getAttribute('style')).trim()) img.removeAttribute('style');
  return img;
}

function setCrop(img, crop) {
  const c = cropValue(crop);
  if (c) img.setAttribute(CROP_ATTR, cropText(c));
  else img.removeAttribute(CROP_ATTR);
  return drawLook(img);
}

function setTurn(img, turn) {
  img.removeAttribute(TURN_ATTR);
  img.removeAttribute(FLIP_ATTR);
  const t = turnValue(turn);
  if (t) {
    if (t.rot) img.setAttribute(TURN_ATTR, numText(t.rot / 60000, 6));
    const flips = (t.flipH ? ['h'] : []).concat(t.flipV ? ['v'] : []);
    if (flips.length) img.setAttribute(FLIP_ATTR, flips.join(' '));
  }
  return drawLook(img);
}

const crop = {
  cropOf: cropOf,
  cropCss: cropCss,
  cropValue: cropValue,
  setCrop: setCrop,
  turnOf: turnOf,
  turnValue: turnValue,
  setTurn: setTurn,
  pictureCss: pictureCss,
  PROPS: CROP_PROPS,
  ATTR: CROP_ATTR,
  TURN_ATTR: TURN_ATTR,
  FLIP_ATTR: FLIP_ATTR,
};

// The source attributes of a picture element. A type the engine cannot draw
// shows its preview, else the placeholder, and keeps its data beside.
function sourceAttrs(mime, data, preview) {
  const full = 'data:' + mime + ';base64,' + data;
  if (!UNSHOWN.test(mime)) return attr('src', full);
  const shown = typeof preview === 'string' && PREVIEW.test(preview) ? preview : STAND_IN;
  return attr('src', shown) + attr('data-orvelpage-original', full);
}

function previewOf(img) {
  if (!img.hasAttribute('data-orvelpage-original')) return '';
  const src = text(img.getAttribute('src'));
  return PREVIEW.test(src) ? src : '';
}

// `readState.source`, when the reader was given one, reads a picture's source
// (the editor's pictures can be shown by short addresses that stand for it).
function sourceOf(img) {
  const original = img.getAttribute('data-orvelpage-original');
  if (original) return original;
  return (readState.source ? readState.source(img) : img.getAttribute('src')) || '';
}

// The { width, height } of the picture an element shows: `readState.size`,
// when the reader was given one, tells it for a picture the editor shows by a
// smaller copy.
function naturalOf(img) {
  if (readState.size) return readState.size(img);
  return { width: img.naturalWidth || 0, height: img.naturalHeight || 0 };
}

// The embedded object or diagram a picture or drawing shows (its kept Word
// parts' id).
function objectAttr(p) {
  return typeof p.object === 'string' && OBJECT_ID.test(p.object) ? ' data-orvelpage-object="' + p.object + '"' : '';
}

function objectOf(img) {
  const id = img.getAttribute('data-orvelpage-object');
  return id && OBJECT_ID.test(id) ? id : '';
}

function chartAttr(block) {
  const id = isObject(block.chartPart) ? block.chartPart.id : null;
  return typeof id === 'string' && CHARTEX_ID.test(id) ? ' data-orvelpage-chart="' + id + '"' : '';
}

// A picture's width, and its shape when its height is known. Five decimals
// carry a size read from Word (in EMU, 9525 to the pixel) back to the same
// EMU, so a picture saved again keeps its size to the unit.
function pictureStyle(w, h) {
  if (!(finite(w) && w > 0 && w < 20000)) return '';
  const width = roundTo(w, 5);
  let out = 'width:' + width + 'px';
  if (finite(h) && h > 0 && h < 20000) out += ';aspect-ratio:' + width + ' / ' + roundTo(h, 5);
  return out;
}

function drawnWidth(img) {
  const w = inlineValue(img, 'width');
  if (/^[\d.]+px$/.test(w)) return parseFloat(w);
  if (/^[\d.]+%$/.test(w)) return img.isConnected ? img.getBoundingClientRect().width : 0;
  return 0;
}

// The model's picture data of a source, through the export payload's reader.
function pictureSource(src) {
  const payload = neighbour('DocxPayload');
  if (!payload) return { left: 'the picture reader is not loaded' };
  return payload.pictureSource(src);
}
