// The checks every model fact passes on its way into the markup and back, and
// the small list facts built from them (borders, margins, float pairs, tab
// stops, kept tokens, content control layers, citation locators).

const SDT_ID = /^[\w-]{1,40}$/;
const SDT_PR = /^<w:sdtPr[ >/][^\u0000-\u0008\u000b\u000c\u000e-\u001f]{0,16000}$/;
const MARK_NAME = /^[A-Za-z_][A-Za-z0-9_]{0,39}$/;
const FIELD_CODE = /^[^\u0000-\u0008\u000a-\u001f]{1,1000}$/;
const FIELD_FORM = /^<w:ffData>[^\u0000-\u0008\u000b\u000c\u000e-\u001f]{0,16000}<\/w:ffData>$/;
const KEPT_OK = /^[A-Za-z0-9:=,;._-]{1,600}$/;
const FIELD_INSTR = /^ADDIN\b[^\u0000-\u0008\u000a-\u001f]{0,65000}$/;
const TOC_ANCHOR = /^_Toc[A-Za-z0-9_]{0,36}$/;
// The page-number field of a contents line: the same 36 characters after
// "_Toc" as the bookmark it names, as the Word reader and writer admit.
const TOC_PAGEREF = /^PAGEREF _Toc[A-Za-z0-9_]{0,36} \\h$/;
const TOC_INSTR = /^TOC\b[^\u0000-\u001f\uFFFE\uFFFF]{0,396}$/i;
const PRINT = /^[0-9a-f]{16}$/;
const LANG_TAG = /^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8}){0,2}$/;
// A family kept for complex-script or East Asian text: no control character,
// no space at either end, at most 100 characters; and w:rFonts' hint.
const SCRIPT_FONT = /^(?=[^ ])[^\u0000-\u001f\u007f]{1,100}$/;
const FONT_HINT = /^(?:default|eastAsia|cs)$/;
function scriptFontOk(name) { return typeof name === 'string' && SCRIPT_FONT.test(name) && !name.endsWith(' '); }
const BORDER = /^(?:nil|(?:single|double|dashed|dotted):\d{1,2}:(?:auto|[0-9A-Fa-f]{6}))$/;
const TABLE_STYLE_ID = /^[\p{Alphabetic}\p{N}_.-]{1,64}$/u;
const HEX6 = /^[0-9A-Fa-f]{6}$/;
const LEVEL_MARK = /^(?:left|center|right)?:(?:tab|space|nothing)?:[0-9]?$/;
const LEVEL_KEPT = /^[A-Za-z0-9:=,;._-]{0,300}$/;
const LEVEL_BULLET = /^[0-9A-F]{1,6}(,[0-9A-F]{1,6}){0,3}:[A-Za-z0-9 ._-]{0,40}$/;
// A level's number format and its level text ("lowerRoman:(%1)"); the
// writer checks the format against Word's list.
const LEVEL_NUMBER = /^[A-Za-z0-9]{1,40}:[^|#\u0000-\u001f\u007f-\u009f]{0,40}$/u;
const SHAPE_ID = /^[A-Za-z0-9_-]{1,64}$/;
const CHARTEX_ID = /^chartex[0-9]{1,6}$/;
const OBJECT_ID = /^(?:object|diagram|drawing)[0-9]{1,6}$/;
const MIME = /^image\/[\w.+-]+$/;
const BASE64 = /^[A-Za-z0-9+/]+={0,2}$/;
const ALIGN_WORDS = ['left', 'center', 'right', 'justify'];
const TEXT_DIRECTIONS = ['tbRl', 'btLr', 'lrTbV', 'tbRlV', 'tbLrV'];
const TAB_KINDS = ['left', 'center', 'right', 'decimal', 'bar'];
const TAB_LEADERS = ['dot', 'hyphen', 'underscore', 'heavy', 'middleDot'];
const FLOAT_NAMES = ['leftFromText', 'rightFromText', 'topFromText', 'bottomFromText', 'vertAnchor', 'horzAnchor',
  'tblpXSpec', 'tblpX', 'tblpYSpec', 'tblpY', 'overlap'];
const MOST_TWIPS = 31680;

// Base64 a picture's data may be written as: the standard alphabet, padded,
// a whole number of quartets.
function base64Ok(data) { return typeof data === 'string' && data.length % 4 === 0 && BASE64.test(data); }

// Links go into the flow, and come back from it, only as web and mail
// addresses and places in the document; any other link is left as its text.
const LINK = /^(?:https?:\/\/[^\s"<>\\]{1,2040}|mailto:[^\s"<>\\]{1,2040}|#[\w.:-]{1,255})$/i;
function linkOk(href) { return typeof href === 'string' && LINK.test(href); }

// A border entry: empty, "nil", or "style:size:colour" of at most 12 pt.
function borderOk(b) {
  if (b === '') return true;
  if (typeof b !== 'string' || !BORDER.test(b)) return false;
  return b === 'nil' || Number(b.split(':')[1]) <= 96;
}

// A table's width as a share: "pct:" and 1..10000 fiftieths of a percent.
function tableWidthOf(value) {
  const m = /^pct:(\d{1,5})$/.exec(text(value));
  if (!m) return '';
  const n = parseInt(m[1], 10);
  return n >= 1 && n <= 10000 ? 'pct:' + n : '';
}

// A table's caption or description: no control characters, at most 1000
// characters, trimmed.
function tableTextOf(v) {
  if (typeof v !== 'string') return '';
  return v.replace(/[\u0000-\u001f\u007f-\u009f]/g, '').slice(0, 1000).trim();
}

// Four sides in twips (top, left, bottom, right), -1 for a side not given,
// at least one given; from a list or from text split at commas. Or null.
function marginList(v) {
  let parts;
  if (Array.isArray(v)) parts = v;
  else if (typeof v === 'string') {
    const pieces = v.split(',');
    if (!pieces.every((p) => /^-?\d+$/.test(p))) return null;
    parts = pieces.map((p) => parseInt(p, 10));
  } else return null;
  if (parts.length !== 4 || !parts.every((n) => intIn(n, -1, MOST_TWIPS))) return null;
  return parts.some((n) => n >= 0) ? parts.slice() : null;
}

// A float pair of a table: its value checked by its name.
function floatOk(name, value) {
  if (typeof value !== 'string') return false;
  switch (name) {
    case 'leftFromText': case 'rightFromText': case 'topFromText': case 'bottomFromText': case 'tblpX': case 'tblpY':
      return /^-?\d{1,6}$/.test(value) && Math.abs(parseInt(value, 10)) <= MOST_TWIPS;
    case 'vertAnchor': case 'horzAnchor': return ['text', 'margin', 'page'].includes(value);
    case 'tblpXSpec': return ['left', 'center', 'right', 'inside', 'outside'].includes(value);
    case 'tblpYSpec': return ['inline', 'top', 'center', 'bottom', 'inside', 'outside'].includes(value);
    case 'overlap': return ['never', 'overlap'].includes(value);
    default: return false;
  }
}

// The float pairs of a table, one per name at most, in the names' order.
function floatList(source) {
  if (!Array.isArray(source)) return [];
  const out = [];
  for (const name of FLOAT_NAMES) {
    const pair = source.find((p) => Array.isArray(p) && p.length === 2 && p[0] === name && typeof p[1] === 'string' &&
      floatOk(name, p[1]));
    if (pair) out.push([name, pair[1]]);
  }
  return out;
}

// Tab stops, cleaned: known kinds at whole positions within 22 inches, known
// leaders, at most 64 stops in the order given.
function tabList(source) {
  const out = [];
  for (const t of list(source)) {
    if (out.length >= 64) break;
    if (!isObject(t) || !TAB_KINDS.includes(t.kind)) continue;
    const pos = Number(t.pos);
    if (!intIn(pos, -MOST_TWIPS, MOST_TWIPS) || (typeof t.pos !== 'number' && typeof t.pos !== 'string')) continue;
    const stop = { pos: pos, kind: t.kind };
    if (TAB_LEADERS.includes(t.leader)) stop.leader = t.leader;
    out.push(stop);
  }
  return out;
}

function tabsAttr(tabs) {
  const stops = tabList(tabs);
  if (!stops.length) return '';
  return ' data-orvelpage-tabs="' + stops.map((t) => t.kind + ':' + t.pos + (t.leader ? ':' + t.leader : '')).join(' ') + '"';
}

function tabsOf(el) {
  const value = el.getAttribute('data-orvelpage-tabs');
  if (!value) return {};
  const found = [];
  for (const token of value.split(/\s+/)) {
    const m = /^(left|center|right|decimal|bar):(-?\d{1,5})(?::(dot|hyphen|underscore|heavy|middleDot))?$/.exec(token);
    if (m) found.push({ kind: m[1], pos: parseInt(m[2], 10), leader: m[3] });
  }
  const tabs = tabList(found);
  return tabs.length ? { tabs: tabs } : {};
}

// Kept tokens of a run, paragraph, item, row or cell.
function keptAttr(value) { return typeof value === 'string' && KEPT_OK.test(value) ? ' data-orvelpage-kept="' + value + '"' : ''; }
function keptOf(el) {
  const v = el.getAttribute('data-orvelpage-kept');
  return v && KEPT_OK.test(v) ? { kept: v } : {};
}

// Content control layers round a row or a cell: one to four, outermost first,
// each a group name and its properties; one bad layer gives none at all.
function sdtLayers(v) {
  let layers = v;
  if (typeof v === 'string') {
    if (!v || v.length > 70000) return [];
    try { layers = JSON.parse(v); } catch { return []; }
  }
  if (!Array.isArray(layers) || layers.length < 1 || layers.length > 4) return [];
  const out = [];
  for (const layer of layers) {
    let id;
    let pr;
    if (Array.isArray(layer) && layer.length === 2) [id, pr] = layer;
    else if (isObject(layer)) { id = layer.id; pr = layer.pr; } else return [];
    if (typeof id !== 'string' || !SDT_ID.test(id) || typeof pr !== 'string' || !SDT_PR.test(pr)) return [];
    out.push({ id: id, pr: pr });
  }
  return out;
}

function sdtLayersAttr(name, v) {
  const layers = sdtLayers(v);
  return layers.length ? attr(name, JSON.stringify(layers.map((l) => [l.id, l.pr]))) : '';
}

// The locators of a citation's keys: for each cited key with a locator, the
// locator trimmed to 64 characters and its label ("page" unless it is a label
// of the citation style language). Null when no key keeps one.
function locatorsFor(keys, all) {
  if (!isObject(all)) return null;
  const out = [];
  for (const key of keys) {
    const entry = has(all, key) ? all[key] : null;
    if (!isObject(entry) || typeof entry.locator !== 'string') continue;
    const locator = entry.locator.trim().slice(0, 64);
    if (!locator) continue;
    const label = typeof entry.label === 'string' && /^[a-z-]{1,24}$/.test(entry.label) ? entry.label : 'page';
    out.push([key, { locator: locator, label: label }]);
  }
  return out.length ? Object.fromEntries(out) : null;
}

// An EndNote citation's data, kept only beside its own kind of instruction.
function citeDataOf(original, data) {
  if (typeof data !== 'string' || !data || data.length > 200000 || !/^[A-Za-z0-9+/]*={0,2}$/.test(data)) return '';
  return /^ADDIN\s+EN\.CITE(?!\.DATA)/i.test(text(original)) ? data : '';
}

// FNV-1a of 64 bits over the UTF-8 bytes of each part, each followed by a zero
// byte, as 16 lower-case hexadecimal digits: the fingerprint both sides share.
const FNV_PRIME = 0x100000001b3n;
const FNV_MASK = 0xffffffffffffffffn;
function fnvHex(parts) {
  let h = 0xcbf29ce484222325n;
  const encoder = new TextEncoder();
  for (const part of parts) {
    for (const byte of encoder.encode(String(part))) h = ((h ^ BigInt(byte)) * FNV_PRIME) & FNV_MASK;
    h = (h * FNV_PRIME) & FNV_MASK;
  }
  return h.toString(16).padStart(16, '0');
}

// Texts in the order of their code points (the order of their UTF-8 bytes),
// as the native side sorts them, not by UTF-16 units.
function byCodePoint(a, b) {
  const x = Array.from(a);
  const y = Array.from(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const d = x[i].codePointAt(0) - y[i].codePointAt(0);
    if (d) return d;
  }
  return x.length - y.length;
}

function citePrint(style, keys, located) {
  const places = isObject(located)
    ? Object.keys(located).sort(byCodePoint).map((k) => k + '=' + located[k].locator + '/' + located[k].label).join(';')
    : '';
  return fnvHex(['cite', text(style) || 'apa', list(keys).join(' '), places]);
}

function bibPrint(style, ids) {
  const distinct = Array.from(new Set(list(ids).map(String))).sort(byCodePoint);
  return fnvHex(['bib', text(style) || 'apa', distinct.join(' ')]);
}

// Whether a citation field of the flow is still the one a Word file's text
// was written for.
function citeFits(field, style) {
  if (!field || !field.getAttribute) return false;
  const print = field.getAttribute('data-orvelpage-cite-print');
  if (!print || !PRINT.test(print) || !field.hasAttribute('data-orvelpage-cite-original')) return false;
  const keys = text(field.getAttribute('data-cite')).split(/\s+/).filter(Boolean);
  return citePrint(style, keys, locatorsFor(keys, parseJson(field.getAttribute('data-cite-locators')))) === print;
}

function parseJson(value) {
  if (typeof value !== 'string' || !value) return null;
  try { return JSON.parse(value); } catch { return null; }
}
