// What a list says of its levels: Word's marker settings, the kept tokens of
// each level's marker, bullets of symbol fonts, number formats and level
// texts, and picture bullets.

// The first nine entries of a level list, each failing entry empty, trailing
// empty entries (and for the marks trailing "::") removed.
function levelEntries(source, check, marks) {
  const out = list(source).slice(0, 9).map((e) => (typeof e === 'string' && check.test(e) ? e : ''));
  while (out.length && (out[out.length - 1] === '' || (marks && out[out.length - 1] === '::'))) out.pop();
  return out;
}

function levelAttr(name, source, check, marks) {
  const entries = levelEntries(source, check, marks);
  return entries.length ? attr(name, entries.join('|')) : '';
}

function levelOf(el, name, check, marks) {
  const v = el.getAttribute(name);
  return v ? levelEntries(v.split('|'), check, marks) : [];
}

function levelMarksAttr(marks) { return levelAttr('data-orvelpage-level-marks', marks, LEVEL_MARK, true); }
function levelKeptAttr(kept) { return levelAttr('data-orvelpage-level-kept', kept, LEVEL_KEPT, false); }
function levelBulletsAttr(bullets) { return levelAttr('data-orvelpage-level-bullets', bullets, LEVEL_BULLET, false); }
function levelNumbersAttr(numbers) { return levelAttr('data-orvelpage-level-numbers', numbers, LEVEL_NUMBER, false); }
function levelMarksOf(el) { return levelOf(el, 'data-orvelpage-level-marks', LEVEL_MARK, true); }
function levelKeptOf(el) { return levelOf(el, 'data-orvelpage-level-kept', LEVEL_KEPT, false); }
function levelBulletsOf(el) { return levelOf(el, 'data-orvelpage-level-bullets', LEVEL_BULLET, false); }
function levelNumbersOf(el) { return levelOf(el, 'data-orvelpage-level-numbers', LEVEL_NUMBER, false); }

// Each level's first number, 0 to 32767, for levels 0 to 8; trailing 1s
// (every level's usual start) left out.
function levelStartList(source) {
  const out = list(source).slice(0, 9).map((v) => (Number.isInteger(v) && v >= 0 && v <= 32767 ? v : 1));
  while (out.length && out[out.length - 1] === 1) out.pop();
  return out;
}

// The levels 0 to 8 numbered in legal form, each once, in order.
function levelLegalList(source) {
  return [...new Set(list(source).filter((v) => Number.isInteger(v) && v >= 0 && v <= 8))].sort((a, b) => a - b);
}

function levelStartsAttr(starts) {
  const s = levelStartList(starts);
  return s.length ? attr('data-orvelpage-level-starts', s.join('|')) : '';
}
function levelLegalAttr(legal) {
  const l = levelLegalList(legal);
  return l.length ? attr('data-orvelpage-level-legal', l.join('|')) : '';
}
function levelStartsOf(el) {
  const v = el.getAttribute('data-orvelpage-level-starts');
  return v ? levelStartList(v.split('|').map((s) => (/^\d{1,5}$/.test(s) ? Number(s) : 1))) : [];
}
function levelLegalOf(el) {
  const v = el.getAttribute('data-orvelpage-level-legal');
  return v ? levelLegalList(v.split('|').map((s) => (/^\d$/.test(s) ? Number(s) : -1))) : [];
}

// ---- the numbers of a numbered list's levels ------------------------------------------

// The format of a numbered list's levels by depth, after the first (whose
// format is the list's): the levels the Word writer writes and Word shows
// when the list says nothing of them.
const BASE_LEVEL_FORMATS = ['decimal', 'lowerLetter', 'lowerRoman'];

// Each of the nine levels of a numbered list as its number is drawn:
// `fmt` (Word's name of the number format), `text` (the level text, "%" and
// a level's digit standing for that level's number), `own` (the list says
// it; otherwise it is Word's usual "1.", "a.", "i." of that depth), `start`
// (its first number) and `legal` (every number in it decimal).
function listLevels(block) {
  const numbers = levelEntries(block.levelNumbers, LEVEL_NUMBER, false);
  const starts = levelStartList(block.levelStarts);
  const legal = levelLegalList(block.levelLegal);
  const levels = [];
  for (let d = 0; d < 9; d++) {
    const entry = numbers[d] || '';
    const colon = entry.indexOf(':');
    const start = d < starts.length ? starts[d] : 1;
    if (colon > 0) {
      levels.push({ fmt: entry.slice(0, colon), text: entry.slice(colon + 1), own: true, start: start, legal: legal.includes(d) });
      continue;
    }
    const fmt = d > 0 ? BASE_LEVEL_FORMATS[d % 3] : has(OL_TYPE, block.listFormat) ? block.listFormat : 'decimal';
    levels.push({ fmt: fmt, text: '%' + (d + 1) + '.', own: false, start: start, legal: legal.includes(d) });
  }
  return levels;
}

// Literal text of a number as a CSS string inside a style attribute: any
// character but letters, digits, space and ".,()-" escaped, so nothing from a
// file ends the string, the declaration or the attribute.
function markerLiteral(s) {
  let out = "'";
  for (const c of s) out += /^[A-Za-z0-9 .,()-]$/.test(c) ? c : '\\' + c.codePointAt(0).toString(16).toUpperCase() + ' ';
  return out + "'";
}

// The content of the number of level `d` (0 to 8): its level text with each
// placeholder of its own level or one above it the counter of that level
// ("level0" to "level8", counted by the document's stylesheet) in that
// level's format; a placeholder of a deeper level shows nothing.
function listMarkerContent(levels, d) {
  const source = levels[d].text;
  const parts = [];
  let literal = '';
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    const ref = c === '%' && /[1-9]/.test(source[i + 1] || '') ? parseInt(source[i + 1], 10) - 1 : -1;
    if (ref < 0) {
      literal += c;
      continue;
    }
    i++;
    if (ref > d) continue;
    if (literal) parts.push(markerLiteral(literal));
    literal = '';
    // Legal numbering writes every number in digits, with a level's leading
    // zero where it has one ("Section 1.01").
    const fmt = levels[d].legal && levels[ref].fmt !== 'decimalZero' ? 'decimal' : levels[ref].fmt;
    parts.push('counter(level' + ref + ', ' + (has(COUNTER_STYLE, fmt) ? COUNTER_STYLE[fmt] : 'decimal') + ')');
  }
  if (literal || !parts.length) parts.push(markerLiteral(literal));
  return parts.join(' ');
}

// The custom properties that draw a numbered list's levels whose numbers
// the list says itself ("--marker-" and the level), and the first number of
// each deeper level that does not start at 1 ("--start-" and the level; the
// first level's is the list's start); the document's stylesheet draws the
// others.
function markerVars(block) {
  if (block.ordered !== true) return [];
  const levels = listLevels(block);
  const out = [];
  levels.forEach((level, d) => {
    if (level.own || level.legal) out.push('--marker-' + d + ':' + listMarkerContent(levels, d));
  });
  levels.forEach((level, d) => {
    if (d > 0 && level.start !== 1) out.push('--start-' + d + ':' + level.start);
  });
  return out;
}

// Bullets of the Symbol and Wingdings fonts, by the low byte of their code.
const SYMBOL_GLYPHS = { 0xB7: 0x2022, 0xA7: 0x2663, 0xA8: 0x2666, 0xA9: 0x2665, 0xAA: 0x2660, 0xAE: 0x2192 };
const WINGDINGS_GLYPHS = {
  0xA7: 0x25AA, 0xD8: 0x27A2, 0xFC: 0x2713, 0xFB: 0x2717, 0xFD: 0x2612, 0xFE: 0x2611, 0x76: 0x2756, 0x6C: 0x25CF,
  0x6E: 0x25A0, 0x6F: 0x25A1, 0x71: 0x2751, 0x72: 0x2752, 0x75: 0x25C6, 0xA8: 0x25FB, 0xE8: 0x2794, 0x9F: 0x2022,
};

// The CSS string of a level's bullet, or empty for the page's own bullet.
function bulletGlyph(entry) {
  if (typeof entry !== 'string' || !LEVEL_BULLET.test(entry)) return '';
  const colon = entry.indexOf(':');
  const font = entry.slice(colon + 1).trim().toLowerCase();
  const table = font === 'symbol' ? SYMBOL_GLYPHS : font === 'wingdings' ? WINGDINGS_GLYPHS : null;
  const escapes = [];
  for (const piece of entry.slice(0, colon).split(',')) {
    let code = parseInt(piece, 16);
    if (table && (code <= 0xFF || (code >= 0xF000 && code <= 0xF0FF))) code = table[code & 0xFF];
    if (!code || code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0xD800 && code <= 0xF8FF) || code > 0x10FFFF) return '';
    escapes.push('\\' + code.toString(16).toUpperCase() + ' ');
  }
  return "'" + escapes.join('') + "'";
}

function bulletVars(bullets) {
  const out = [];
  list(bullets).slice(0, 9).forEach((entry, i) => {
    const glyph = bulletGlyph(entry);
    if (glyph) out.push('--bullet-' + i + ':' + glyph);
    if (glyph && i === 0 && /:\s*symbol\s*$/i.test(entry)) out.push('--bullet-rise-0:0.98em');
  });
  return out;
}

// A picture bullet: a PNG, JPEG or GIF of at most 64 KB whose data begins as
// its type's files begin.
const BULLET_MAGIC = { 'image/png': /^iVBORw0KGgo/, 'image/jpeg': /^\/9j\//, 'image/gif': /^R0lGOD[dl]/ };
function bulletPicture(mime, data) {
  return has(BULLET_MAGIC, mime) && typeof data === 'string' && data.length >= 1 && data.length <= 87400 &&
    /^[A-Za-z0-9+/]+={0,2}$/.test(data) && BULLET_MAGIC[mime].test(data);
}
