// DocModel: the interchange model on the page's side. It writes a Word
// document's model into the editor's flow, its stylesheet, its manifest and
// its header and footer parts, and reads the flow back into a model for a Word
// save. Every model fact the page does not draw rides in the flow's markup
// (attributes named data-orvelpage-*), written after a check of its shape and
// read back through the same check, so a file never writes markup or CSS of
// its own and a reading of the flow never throws.
//
// The module is the files of page/docmodel/ joined into one scope; this file
// holds the small helpers every other file uses.

// The deepest nesting of lists and tables (and of the blocks inside them) that
// a walk follows; deeper content is taken as text.
const MOST_NESTING = 64;

function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
function list(v) { return Array.isArray(v) ? v : []; }
function text(v) { return typeof v === 'string' ? v : ''; }
function has(o, k) { return isObject(o) && Object.prototype.hasOwnProperty.call(o, k); }
function finite(v) { return typeof v === 'number' && isFinite(v); }
function intIn(v, lo, hi) { return Number.isInteger(v) && v >= lo && v <= hi; }
function numIn(v, lo, hi) { return finite(v) && v >= lo && v <= hi; }

// A value rounded to `decimals` places, a half going up (-0.5 gives 0). A
// product that lies next to a half is first brought to 15 significant
// digits, so 1.005 * 100 counts as the 100.5 it stands for.
function roundTo(x, decimals) {
  const f = decimals ? Math.pow(10, decimals) : 1;
  let y = x * f;
  if (Math.abs(y - Math.floor(y) - 0.5) < 1e-6) y = Number(y.toPrecision(15));
  return Math.floor(y + 0.5) / f;
}

// The shortest plain decimal text of a value rounded to `decimals` places: no
// exponent, no trailing zeros or point, a negative zero written 0.
function numText(x, decimals) {
  const r = roundTo(x, decimals);
  if (r === 0) return '0';
  if (Number.isInteger(r) && Math.abs(r) < 1e21) return String(r);
  let s = r.toFixed(decimals || 0);
  if (s.indexOf('.') >= 0) s = s.replace(/0+$/, '').replace(/\.$/, '');
  return s;
}

// A value read as a leading integer ("12pt" and 12.7 give 12), or NaN.
function leadingInt(v) {
  if (typeof v === 'number') return isFinite(v) ? Math.trunc(v) : NaN;
  const m = /^\s*([+-]?\d+)/.exec(text(v));
  return m ? parseInt(m[1], 10) : NaN;
}

function clamp(v, lo, hi) { return Math.min(hi, Math.max(lo, v)); }

// Text made safe for element content and for a double-quoted attribute value
// (the page's one escaper).
const esc = PageText.escapeHtml;

// An attribute with a leading space, its value escaped.
function attr(name, value) { return ' ' + name + '="' + esc(value) + '"'; }

// A CSS colour as Word wants it: six upper-case hexadecimal digits, or the
// empty text. The rgb and rgba function forms give their first three numbers.
function hex(colour) {
  const s = text(colour);
  if (!s) return '';
  const m = /rgba?\(\s*(\d+)(?:\s*,\s*|\s+)(\d+)(?:\s*,\s*|\s+)(\d+)/i.exec(s);
  if (m) return [m[1], m[2], m[3]].map((n) => Math.min(255, parseInt(n, 10)).toString(16).padStart(2, '0')).join('').toUpperCase();
  const h = s.replace('#', '').trim();
  if (/^[0-9A-Fa-f]{3}$/.test(h)) return (h[0] + h[0] + h[1] + h[1] + h[2] + h[2]).toUpperCase();
  if (/^[0-9A-Fa-f]{6}$/.test(h)) return h.toUpperCase();
  return '';
}

// Every string of a model the page built, made well formed (a lone surrogate
// becomes U+FFFD): one such character would make the whole message to the
// native side unreadable. Walked with a stack, in place; gives the value.
function wellFormed(value) {
  if (typeof value === 'string') return value.toWellFormed();
  const stack = [value];
  while (stack.length) {
    const v = stack.pop();
    if (Array.isArray(v)) {
      for (let i = 0; i < v.length; i++) {
        if (typeof v[i] === 'string') v[i] = v[i].toWellFormed();
        else if (v[i] !== null && typeof v[i] === 'object') stack.push(v[i]);
      }
    } else if (v !== null && typeof v === 'object') {
      for (const k of Object.keys(v)) {
        const x = v[k];
        if (typeof x === 'string') v[k] = x.toWellFormed();
        else if (x !== null && typeof x === 'object') stack.push(x);
      }
    }
  }
  return value;
}

// A neighbouring module of the page, looked up at each use: the page's global
// of that name, or none (every caller has its way without it).
function neighbour(name) {
  const m = root[name];
  return m && (typeof m === 'object' || typeof m === 'function') ? m : null;
}
function equations() { return neighbour('Equations'); }
function wrapper() { return neighbour('PageWrap'); }
function charts() { return neighbour('PageCharts'); }
function pageDoc() { return neighbour('PageDoc'); }
function blockIds() { return neighbour('BlockIds'); }
