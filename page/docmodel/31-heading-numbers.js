// The heading numbering as Word's lists counted it, written as counting rules
// of the document stylesheet: one counter per level of each list, a heading
// adding one to its level's counter and starting the deeper levels again.

function counterName(k, n) { return 'ovh' + (k ? 'l' + k : '') + 'n' + n; }

// One character as it stands inside a CSS string: plain ones as they are,
// any other code point escaped, so nothing from a file ends the string.
function cssChar(c) {
  if (/^[A-Za-z0-9 .,:;()[\]\-/]$/.test(c)) return c;
  return '\\' + c.codePointAt(0).toString(16) + ' ';
}

function cssString(s) {
  let out = '"';
  for (const c of s) out += cssChar(c);
  return out + '"';
}

function levelEntry(levels, n) { return isObject(levels[n - 1]) ? levels[n - 1] : {}; }
function levelStart(level) { return intIn(level.start, 0, 9999) ? level.start : 1; }

// Whether level d of a list starts again when level a (a < d) adds one.
function restartsOn(levels, d, a) {
  const r = levelEntry(levels, d).restart;
  return intIn(r, 0, 9) ? a <= r : true;
}

function deeperResets(levels, k, a) {
  const out = [];
  for (let d = a + 1; d <= 6; d++) {
    if (restartsOn(levels, d, a)) out.push(counterName(k, d) + ' ' + (levelStart(levelEntry(levels, d)) - 1));
  }
  return out;
}

// The content of a level's number: its text with each "%" and level digit a
// counter, and one space after it.
function numberContent(levels, k, n) {
  const level = levelEntry(levels, n);
  const source = text(level.text);
  const parts = [];
  let literal = '';
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (c === '%' && /[1-6]/.test(source[i + 1] || '')) {
      if (literal) parts.push(cssString(literal));
      literal = '';
      const ref = parseInt(source[i + 1], 10);
      const fmt = text(levelEntry(levels, ref).fmt);
      const shown = level.legal === true && fmt !== 'decimalZero' ? 'decimal' : fmt;
      const style = has(COUNTER_STYLE, shown) ? COUNTER_STYLE[shown] : 'decimal';
      parts.push('counter(' + counterName(k, ref) + ', ' + style + ')');
      i++;
    } else {
      literal += c;
    }
  }
  parts.push(cssString(literal + ' '));
  return 'content: ' + parts.join(' ');
}

function headingNumberCss(levels, blocks, lists) {
  if (!Array.isArray(levels) || levels.length !== 6) return [];
  const all = [levels];
  for (const l of list(lists)) {
    if (all.length >= MOST_HEADING_LISTS) break;
    if (Array.isArray(l) && l.length === 6) all.push(l);
  }
  const filter = (k) => (all.length === 1 ? '' : k === 0 ? ':not([data-orvelpage-number-list])' : '[data-orvelpage-number-list="' + k + '"]');
  const listOf = (b) => (intIn(b.numberList, 1, all.length - 1) ? b.numberList : 0);
  // Distinct entries, keyed, in the order first met.
  const stepped = new Map();
  const levelled = new Map();
  const restarts = new Map();
  for (const b of list(blocks)) {
    if (!isObject(b) || b.numberOff === true) continue;
    const k = listOf(b);
    const h = headingLevelOf(b.style);
    if (!h) {
      if (intIn(b.numberStep, 1, 6)) stepped.set(k + ':' + b.numberStep, [k, b.numberStep]);
      continue;
    }
    const c = intIn(b.numberLevel, 1, 6) && b.numberLevel !== h ? b.numberLevel : 0;
    if (c) levelled.set(k + ':' + h + ':' + c, [k, h, c]);
    if (intIn(b.numberAt, 0, 100000)) restarts.set(k + ':' + h + ':' + b.numberAt + ':' + c, [k, h, b.numberAt, c]);
  }
  const out = [];
  const resets = [];
  all.forEach((lv, k) => {
    for (let n = 1; n <= 6; n++) resets.push(counterName(k, n) + ' ' + (levelStart(levelEntry(lv, n)) - 1));
  });
  out.push(rule('.flow', ['counter-reset: ' + resets.join(' ')]));
  for (const [k, h, v, c] of restarts.values()) {
    const sel = '.flow .s-h' + h + '[data-orvelpage-number-at="' + v + '"]' + (c ? '[data-orvelpage-number-level="' + c + '"]' : '') +
      filter(k) + ':not([data-orvelpage-nonumber])';
    out.push(rule(sel, ['counter-set: ' + counterName(k, c || h) + ' ' + v]));
  }
  all.forEach((lv, k) => {
    for (let n = 1; n <= 6; n++) {
      const sel = '.flow .s-h' + n + filter(k) + ':not([data-orvelpage-nonumber])';
      const decls = ['counter-increment: ' + counterName(k, n)];
      const deeper = deeperResets(lv, k, n);
      if (deeper.length) decls.push('counter-reset: ' + deeper.join(' '));
      out.push(rule(sel, decls));
      if (text(levelEntry(lv, n).text)) out.push(rule(sel + '::before', [numberContent(lv, k, n)]));
    }
  });
  for (const [k, s] of stepped.values()) {
    const lv = all[k];
    const level = levelEntry(lv, s);
    const sel = '.flow [data-orvelpage-number-step="' + s + '"]' + filter(k) + ':not([data-orvelpage-cont="1"])';
    const decls = ['counter-increment: ' + counterName(k, s)];
    const deeper = deeperResets(lv, k, s);
    if (deeper.length) decls.push('counter-reset: ' + deeper.join(' '));
    if (intIn(level.left, 1, 14400)) decls.push('padding-left: ' + numText(level.left / 20, 6) + 'pt');
    if (intIn(level.hanging, 1, 7200)) decls.push('text-indent: -' + numText(level.hanging / 20, 6) + 'pt');
    out.push(rule(sel, decls));
    if (text(level.text)) out.push(rule(sel + '::before', [numberContent(lv, k, s)]));
  }
  for (const [k, h, c] of levelled.values()) {
    const lv = all[k];
    const sel = '.flow .s-h' + h + '[data-orvelpage-number-level="' + c + '"]' + filter(k) + ':not([data-orvelpage-nonumber])';
    const decls = ['counter-increment: ' + counterName(k, c)];
    const deeper = deeperResets(lv, k, c);
    if (deeper.length) decls.push('counter-reset: ' + deeper.join(' '));
    out.push(rule(sel, decls));
    if (text(levelEntry(lv, c).text)) out.push(rule(sel + '::before', [numberContent(lv, k, c)]));
  }
  return out;
}

// How many heading lists a document numbers its headings by: the main list
// and its further lists of six levels, at most 12; 0 without a main list. A
// block naming any other list counts in the main one.
function headingListCount(levels, lists) {
  if (!Array.isArray(levels) || levels.length !== 6) return 0;
  const further = list(lists).filter((l) => Array.isArray(l) && l.length === 6).length;
  return 1 + Math.min(MOST_HEADING_LISTS - 1, further);
}
