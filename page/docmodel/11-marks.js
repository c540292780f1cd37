// Paragraph and heading facts in the markup: spacing, line height, alignment,
// indents, the heading numbering marks and the kept Word fields of citations,
// reference lists and contents lists.

const HEADING_STYLES = ['Heading1', 'Heading2', 'Heading3', 'Heading4', 'Heading5', 'Heading6'];
function headingLevelOf(style) { const i = HEADING_STYLES.indexOf(style); return i < 0 ? 0 : i + 1; }

// The inline style text of one property of an element's own style.
function inlineValue(el, prop) {
  return el.style ? String(el.style.getPropertyValue(prop) || '').trim() : '';
}

// The font size an element is drawn at, in pixels: 16 when it has no window
// or its size does not read.
function fontPx(el) {
  const view = el.ownerDocument && el.ownerDocument.defaultView;
  if (!view) return 16;
  const px = parseFloat(view.getComputedStyle(el).fontSize);
  return px > 0 ? px : 16;
}

// The point length of a property of the element's own style, to 0.1, or null.
function inlinePt(el, prop) {
  const m = /^(-?\d+(?:\.\d+)?)(pt|px|em)$/.exec(inlineValue(el, prop));
  if (!m) return null;
  const n = parseFloat(m[1]);
  const pt = m[2] === 'pt' ? n : m[2] === 'px' ? n * 0.75 : n * fontPx(el) * 0.75;
  return roundTo(pt, 1);
}

// A model line height as CSS: points 4..200, or a multiple 0.5..5.
function lineHeightCss(v) {
  const m = /^(\d+(?:\.\d+)?)(pt)?$/.exec(text(v));
  if (!m) return '';
  const n = parseFloat(m[1]);
  if (m[2]) return n >= 4 && n <= 200 ? numText(n, 4) + 'pt' : '';
  return n >= 0.5 && n <= 5 ? numText(n, 4) : '';
}

function inlineLine(el) {
  const v = inlineValue(el, 'line-height');
  if (!v) return '';
  if (/^\d+(?:\.\d+)?$/.test(v)) {
    const n = parseFloat(v);
    return n >= 0.5 && n <= 5 ? numText(n, 6) : '';
  }
  const pct = /^(\d+(?:\.\d+)?)%$/.exec(v);
  if (pct) return numText(roundTo(parseFloat(pct[1]), 0) / 100, 6);
  const pt = inlinePt(el, 'line-height');
  return pt !== null && pt >= 4 && pt <= 200 ? numText(pt, 1) + 'pt' : '';
}

// The alignment a paragraph's style draws, as the model says it. In a
// paragraph set right to left Word counts from the start of the line: its
// "left" is the right edge and its "right" the left edge.
function alignOf(el) {
  const v = inlineValue(el, 'text-align');
  if (el.getAttribute('dir') === 'rtl') {
    if (v === 'left' || v === 'end') return 'right';
    if (v === 'right' || v === 'start') return 'left';
    return v === 'center' || v === 'justify' ? v : '';
  }
  return v && v !== 'start' ? v : '';
}

// The CSS of a model alignment, only for the alignment words.
function alignCss(align, rtl) {
  if (!ALIGN_WORDS.includes(align)) return '';
  if (rtl && align === 'right') return 'left';
  if (rtl && align === 'left') return 'right';
  return align;
}

function indentOf(el) {
  const value = inlineValue(el, 'margin-left');
  const m = /^(-?\d+(?:\.\d+)?)/.exec(value) || INDENT_IN_BODY_EMS.exec(value);
  return m ? parseFloat(m[1]) : 0;
}

// A left indent in ems of the body's text, whatever the size of the
// paragraph's own: a paragraph set in a size of its own keeps it in that
// size (its lines' height follows it), and an indent written in its own ems
// would move with it.
const INDENT_IN_BODY_EMS = /^calc\((-?\d+(?:\.\d+)?) \* var\(--body-size\)\)$/;
function indentCss(em, ownSize) {
  return ownSize ? 'calc(' + numText(em, 3) + ' * var(--body-size))' : numText(em, 3) + 'em';
}

// Spacing of a paragraph or a list item: above, below, line height, first
// line, and Word's automatic spacing while its side is still 14 points.
function spacingOf(el) {
  const out = {};
  const before = inlinePt(el, 'margin-top');
  const after = inlinePt(el, 'margin-bottom');
  if (before !== null && before >= 0 && before <= 200) out.spaceBeforePt = before;
  if (after !== null && after >= 0 && after <= 200) out.spaceAfterPt = after;
  const line = inlineLine(el);
  if (line) out.lineHeight = line;
  const multiple = parseFloat(el.getAttribute('data-orvelpage-line-multiple'));
  if (/pt$/.test(line) && numIn(multiple, 0.5, 5)) out.lineMultiple = multiple;
  else if (/pt$/.test(line) && el.getAttribute('data-orvelpage-line-exact') === '1') out.lineExact = true;
  const first = inlinePt(el, 'text-indent');
  if (first !== null && Math.abs(first) <= 200) out.firstLinePt = first;
  const auto = el.getAttribute('data-orvelpage-space-auto');
  if (auto) {
    const top = (auto === 'before' || auto === 'both') && before === 14;
    const bottom = (auto === 'after' || auto === 'both') && after === 14;
    if (top && bottom) out.spaceAuto = 'both';
    else if (top) out.spaceAuto = 'before';
    else if (bottom) out.spaceAuto = 'after';
  }
  return out;
}

// A point value written into a style: finite, rounded to 0.1, held to a range.
function ptIn(v, lo, hi) { return finite(v) ? numText(clamp(roundTo(v, 1), lo, hi), 1) : null; }

// The declarations of a paragraph's own spacing and indents.
// The size a paragraph or list item is set in: that of most of its
// characters, when every text run carries a size of its own; else null.
// Word makes a line as tall as its tallest run's own line; the page's line
// box also holds the element's own empty strut in the element's size, and
// one in another size sits off the runs' middle and makes each line taller
// (a 10-point body under 14-point text gained 1.5 pt a line). Set on the
// element, the strut is the runs'. Only plain text runs count, each with its
// size, so that reading the flow back gives no run a size it lacked.
function ownTextSize(runs) {
  const counts = new Map();
  for (const r of list(runs)) {
    if (!isObject(r) || r.br === true) continue;
    if (r.noteId || r.xref || r.cite || r.field || r.math || isObject(r.picture) ||
      r.sup === true || r.sub === true || r.mono === true) return null;
    const t = text(r.text);
    if (!t) continue;
    if (!numIn(r.sizePt, 1, 1638)) return null;
    counts.set(r.sizePt, (counts.get(r.sizePt) || 0) + t.length);
  }
  let size = null;
  for (const [s, n] of counts) if (size === null || n > counts.get(size)) size = s;
  return size;
}

function paragraphCss(block) {
  const css = [];
  const align = alignCss(block.align, block.rtl === true);
  if (align) css.push('text-align:' + align);
  const indent = finite(block.indentEm) ? block.indentEm : 0;
  const size = ownTextSize(block.runs);
  if (indent !== 0) css.push('margin-left:' + indentCss(indent, size !== null));
  const before = ptIn(block.spaceBeforePt, 0, 200);
  if (before !== null) css.push('margin-top:' + before + 'pt');
  const after = ptIn(block.spaceAfterPt, 0, 200);
  if (after !== null) css.push('margin-bottom:' + after + 'pt');
  const line = lineHeightCss(block.lineHeight);
  if (line) css.push('line-height:' + line);
  if (size !== null) css.push('font-size:' + numText(size, 2) + 'pt');
  if (finite(block.firstLinePt)) {
    const first = clamp(roundTo(block.firstLinePt, 1), -200, 200);
    if (first !== 0) {
      css.push('text-indent:' + numText(first, 1) + 'pt');
      if (first < 0 && indent === 0) css.push('padding-left:' + numText(-first, 1) + 'pt');
    } else {
      css.push('text-indent:0pt');
      if (indent === 0) css.push('padding-left:0pt');
    }
  }
  return css;
}

// ---- paragraph borders and fill ------------------------------------------------

// One side of a paragraph's Word borders: Word's line style, its width in
// eighths of a point, its space from the text in points and its colour.
const PARA_BORDER = /^(single|thick|double|dotted|dashed|dotDash|dotDotDash|triple|thinThick(?:Thin)?(?:Small|Medium|Large)Gap|thickThin(?:Small|Medium|Large)Gap|wave|doubleWave|dashSmallGap|dashDotStroked|threeDEmboss|threeDEngrave|outset|inset):(\d{1,2}):(\d{1,2}):(auto|[0-9A-Fa-f]{6})$/;
const BOX_SIDES = ['top', 'left', 'bottom', 'right', 'between'];

function paraBorderOk(v) {
  const m = PARA_BORDER.exec(text(v));
  return Boolean(m) && +m[2] >= 2 && +m[2] <= 96 && +m[3] <= 31;
}

// The five sides of a model paragraph's borders, each a side or '', or null
// when none draws a line.
function paraBordersOf(v) {
  const sides = list(v);
  if (sides.length !== BOX_SIDES.length) return null;
  const out = sides.map((s) => (paraBorderOk(s) ? s.replace(/[0-9a-f]{6}$/, (c) => c.toUpperCase()) : ''));
  return out.some(Boolean) ? out : null;
}

// The CSS line of one side: Word's compound and patterned lines drawn as the
// nearest line the page has; an automatic colour is black.
function boxLineCss(side) {
  const m = PARA_BORDER.exec(side);
  const word = m[1];
  const style = /^(double|triple)$|^thi(?!ck$)/.test(word) ? 'double' : word === 'dotted' ? 'dotted'
    : /^dash|^dot/.test(word) ? 'dashed' : word === 'threeDEmboss' ? 'ridge' : word === 'threeDEngrave' ? 'groove'
      : word === 'outset' || word === 'inset' ? word : 'solid';
  return numText(+m[2] / 8, 3) + 'pt ' + style + ' ' + (m[4] === 'auto' ? '#000000' : '#' + m[4].toUpperCase());
}

// The room a side takes from the text: its width and its space, in points.
function boxRoomPt(side) {
  const m = PARA_BORDER.exec(side);
  return m ? +m[2] / 8 + +m[3] : 0;
}

// The mark and the drawing properties of a paragraph's borders and fill. The
// mark holds the sides and the fill as the model says them, which is also
// what tells paragraphs of one box (see `EditorLayout`'s box joins); the
// drawing is the frame's `[data-orvelpage-box]` rules. Word draws the left
// and right lines outside the text, which keeps its place.
function paraBoxMarkup(block) {
  const sides = paraBordersOf(block.paraBorders);
  const fill = typeof block.paraShade === 'string' && HEX6.test(block.paraShade) ? block.paraShade.toUpperCase() : '';
  if (!sides && !fill) return { attr: '', css: [] };
  const drawn = sides || ['', '', '', '', ''];
  const css = [];
  BOX_SIDES.forEach((name, i) => { if (drawn[i]) css.push('--box-' + name + ':' + boxLineCss(drawn[i])); });
  const rooms = { pt: drawn[0], pb: drawn[2], l: drawn[1], r: drawn[3], bt: drawn[4] };
  Object.keys(rooms).forEach((k) => { if (rooms[k]) css.push('--box-' + k + ':' + numText(boxRoomPt(rooms[k]), 3) + 'pt'); });
  if (fill) css.push('--box-fill:#' + fill);
  return { attr: attr('data-orvelpage-box', drawn.join('|') + '|' + fill), css: css };
}

// A paragraph's borders and fill back from its mark.
function paraBoxOf(el) {
  const v = el.getAttribute('data-orvelpage-box');
  if (!v) return {};
  const parts = v.split('|');
  if (parts.length !== BOX_SIDES.length + 1) return {};
  const out = {};
  const sides = paraBordersOf(parts.slice(0, BOX_SIDES.length));
  if (sides) out.paraBorders = sides;
  if (HEX6.test(parts[BOX_SIDES.length])) out.paraShade = parts[BOX_SIDES.length].toUpperCase();
  return out;
}

// The heading numbering marks a paragraph writes: `lists` is how many heading
// lists the document has, so a heading never names a list that is not there.
function numberMarksAttrs(block, lists) {
  const level = headingLevelOf(block.style);
  if (block.numberOff === true) return level ? ' data-orvelpage-nonumber="1"' : '';
  let out = '';
  const step = !level && intIn(block.numberStep, 1, 6) ? block.numberStep : 0;
  if (level && intIn(block.numberAt, 0, 100000)) out += ' data-orvelpage-number-at="' + block.numberAt + '"';
  if ((level || step) && intIn(block.numberList, 1, Math.min(MOST_HEADING_LISTS - 1, lists - 1))) {
    out += ' data-orvelpage-number-list="' + block.numberList + '"';
  }
  if (level && intIn(block.numberLevel, 1, 6) && block.numberLevel !== level) {
    out += ' data-orvelpage-number-level="' + block.numberLevel + '"';
  }
  if (step) out += ' data-orvelpage-number-step="' + step + '"';
  return out;
}

function headingNumberMarks(el, styleName, lists) {
  const level = headingLevelOf(styleName);
  const out = {};
  const listOf = () => {
    const v = el.getAttribute('data-orvelpage-number-list');
    if (v && /^\d{1,2}$/.test(v)) {
      const n = parseInt(v, 10);
      if (n >= 1 && n <= MOST_HEADING_LISTS - 1 && n < lists) out.numberList = n;
    }
  };
  if (level) {
    if (el.hasAttribute('data-orvelpage-nonumber')) return { numberOff: true };
    const at = el.getAttribute('data-orvelpage-number-at');
    if (at && /^\d{1,6}$/.test(at) && parseInt(at, 10) <= 100000) out.numberAt = parseInt(at, 10);
    listOf();
    const lv = el.getAttribute('data-orvelpage-number-level');
    if (lv && /^[1-6]$/.test(lv) && parseInt(lv, 10) !== level) out.numberLevel = parseInt(lv, 10);
    return out;
  }
  Object.assign(out, stepMarks(el));
  if (out.numberStep) listOf();
  return out;
}

function stepMarks(el) {
  const v = el.getAttribute('data-orvelpage-number-step');
  return v && /^[1-6]$/.test(v) ? { numberStep: parseInt(v, 10) } : {};
}

// A paragraph's outline level, or on a heading whether it is one only by its
// Word outline level.
function outlineMark(el, styleName) {
  if (headingLevelOf(styleName)) return el.getAttribute('data-orvelpage-outline-heading') === '1' ? { outlineHeading: true } : {};
  const v = el.getAttribute('data-orvelpage-outline');
  return v && /^[0-8]$/.test(v) ? { outline: parseInt(v, 10) } : {};
}

function tocMarksAttr(marks) {
  const names = list(marks).filter((n) => typeof n === 'string' && TOC_ANCHOR.test(n)).slice(0, 4);
  return names.length ? ' data-orvelpage-toc-marks="' + names.join(' ') + '"' : '';
}

function headingTocMarks(el) {
  const v = el.getAttribute('data-orvelpage-toc-marks');
  if (!v) return {};
  const names = v.split(' ').filter((n) => TOC_ANCHOR.test(n));
  return names.length >= 1 && names.length <= 4 ? { tocMarks: names } : {};
}

function blockIdentity(el) {
  const out = {};
  const id = el.getAttribute('data-block-id');
  if (id) out.id = id;
  const kind = el.getAttribute('data-caption-kind');
  if (kind && el.classList.contains('s-caption')) out.captionKind = kind;
  return out;
}

// ---- citations, reference lists, contents lists -------------------------------

function citeMarks(run) {
  if (typeof run.citeOriginal !== 'string' || !FIELD_INSTR.test(run.citeOriginal) ||
      typeof run.citePrint !== 'string' || !PRINT.test(run.citePrint)) return '';
  let out = attr('data-orvelpage-cite-original', run.citeOriginal) +
    attr('data-orvelpage-cite-shown', text(run.citeShown).slice(0, 2000)) +
    ' data-orvelpage-cite-print="' + run.citePrint + '"';
  const data = citeDataOf(run.citeOriginal, run.citeData);
  if (data) out += ' data-orvelpage-cite-data="' + data + '"';
  return out;
}

function citeMarksOf(node) {
  const original = node.getAttribute('data-orvelpage-cite-original');
  const print = node.getAttribute('data-orvelpage-cite-print');
  if (!original || !FIELD_INSTR.test(original) || !print || !PRINT.test(print)) return {};
  const out = { citeOriginal: original, citeShown: text(node.getAttribute('data-orvelpage-cite-shown')).slice(0, 2000), citePrint: print };
  const data = citeDataOf(original, node.getAttribute('data-orvelpage-cite-data'));
  if (data) out.citeData = data;
  return out;
}

const BIB_FLAGS = [['b', 'b'], ['i', 'i'], ['u', 'u'], ['p', 'sup'], ['q', 'sub']];
const WEB_LINK = /^https?:\/\/[^\s"<>]{1,500}$/i;

function bibMarks(block) {
  const items = list(block.bibItems);
  if (typeof block.bibOriginal !== 'string' || !FIELD_INSTR.test(block.bibOriginal) || block.bibOriginal.length > 4096 ||
      typeof block.bibPrint !== 'string' || !PRINT.test(block.bibPrint) || items.length < 1 || items.length > 2000) return '';
  const entries = items.map((item) => list(isObject(item) ? item.runs : null)
    .filter((r) => isObject(r) && typeof r.text === 'string' && r.text.length <= 5000)
    .map((r) => {
      const flags = BIB_FLAGS.filter(([, key]) => r[key] === true).map(([letter]) => letter).join('');
      if (typeof r.link === 'string' && WEB_LINK.test(r.link)) return [r.text, flags, r.link];
      return flags ? [r.text, flags] : [r.text];
    }));
  return attr('data-orvelpage-bib-original', block.bibOriginal) + attr('data-orvelpage-bib-entries', JSON.stringify(entries)) +
    ' data-orvelpage-bib-print="' + block.bibPrint + '"';
}

function bibMarksOf(el) {
  const original = el.getAttribute('data-orvelpage-bib-original');
  const print = el.getAttribute('data-orvelpage-bib-print');
  if (!original || !FIELD_INSTR.test(original) || original.length > 4096 || !print || !PRINT.test(print)) return {};
  const entries = parseJson(el.getAttribute('data-orvelpage-bib-entries'));
  if (!Array.isArray(entries) || entries.length < 1 || entries.length > 2000) return {};
  const items = [];
  for (const entry of entries) {
    if (!Array.isArray(entry)) return {};
    const runs = [];
    for (const r of entry) {
      if (!Array.isArray(r) || typeof r[0] !== 'string' || r[0].length > 5000) return {};
      const run = { text: r[0] };
      for (const letter of text(r[1])) {
        const flag = BIB_FLAGS.find(([l]) => l === letter);
        if (flag) run[flag[1]] = true;
      }
      if (typeof r[2] === 'string' && WEB_LINK.test(r[2])) run.link = r[2];
      runs.push(run);
    }
    items.push({ runs: runs, level: 0 });
  }
  return { bibOriginal: original, bibItems: items, bibPrint: print };
}

function placeholderOk(v) {
  return typeof v === 'string' && v.length <= 300 && v.trim() !== '' && !/[\u0000-\u001f\u007f\uFFFE\uFFFF]/.test(v);
}

function tocMarks(block) {
  const instr = text(block.tocInstr).trim();
  if (!TOC_INSTR.test(instr)) return '';
  let out = attr('data-orvelpage-toc-instr', instr);
  const lines = list(block.tocLines);
  if (lines.length >= 1 && lines.length <= 500 && typeof block.tocPrint === 'string' && PRINT.test(block.tocPrint) &&
      lines.every((l) => isObject(l) && intIn(l.level, 1, 9) && typeof l.text === 'string' && l.text.length <= 1000)) {
    const rows = lines.map((l) => {
      const anchor = typeof l.anchor === 'string' && TOC_ANCHOR.test(l.anchor) ? l.anchor : '';
      const pageref = typeof l.pageref === 'string' && TOC_PAGEREF.test(l.pageref) ? l.pageref : '';
      if (!anchor && !pageref && l.breakBefore !== true) return [l.level, l.text];
      return l.breakBefore === true ? [l.level, l.text, anchor, pageref, 1] : [l.level, l.text, anchor, pageref];
    });
    out += attr('data-orvelpage-toc-result', JSON.stringify(rows)) + ' data-orvelpage-toc-print="' + block.tocPrint + '"';
    if (block.tocBreakEnd === true) out += ' data-orvelpage-toc-break-end="1"';
  }
  if (block.unpopulated === true && placeholderOk(block.tocPlaceholder)) {
    out += attr('data-orvelpage-toc-placeholder', block.tocPlaceholder.trim());
  }
  return out;
}

function tocMarksOf(el) {
  const instr = text(el.getAttribute('data-orvelpage-toc-instr')).trim();
  if (!TOC_INSTR.test(instr)) return {};
  const out = { tocInstr: instr };
  const placeholder = text(el.getAttribute('data-orvelpage-toc-placeholder')).trim();
  if (placeholderOk(placeholder)) out.tocPlaceholder = placeholder;
  const print = el.getAttribute('data-orvelpage-toc-print');
  const rows = parseJson(el.getAttribute('data-orvelpage-toc-result'));
  if (!print || !PRINT.test(print) || !Array.isArray(rows) || rows.length < 1 || rows.length > 500) return out;
  const lines = [];
  for (const row of rows) {
    if (!Array.isArray(row) || !intIn(row[0], 1, 9) || typeof row[1] !== 'string' || row[1].length > 1000) return out;
    const line = { level: row[0], text: row[1] };
    if (typeof row[2] === 'string' && TOC_ANCHOR.test(row[2])) line.anchor = row[2];
    if (typeof row[3] === 'string' && TOC_PAGEREF.test(row[3])) line.pageref = row[3];
    if (row[4] === 1) line.breakBefore = true;
    lines.push(line);
  }
  out.tocLines = lines;
  out.tocPrint = print;
  if (el.getAttribute('data-orvelpage-toc-break-end') === '1') out.tocBreakEnd = true;
  return out;
}

// The HTML of one kept Word entry: its runs' text with their emphasis.
function keptEntryHtml(item) {
  return item.runs.map((r) => {
    let h = esc(r.text);
    for (const [key, tag] of [['sup', 'sup'], ['sub', 'sub'], ['i', 'i'], ['b', 'b']]) if (r[key]) h = '<' + tag + '>' + h + '</' + tag + '>';
    return h;
  }).join('');
}

// A reference list's kept Word entries, for the page to show while its
// fingerprint still fits; null when it keeps none.
function keptBibliography(section) {
  if (!section || !section.getAttribute) return null;
  const kept = bibMarksOf(section);
  if (!kept.bibItems) return null;
  return {
    print: kept.bibPrint,
    entries: kept.bibItems.map((item) => ({ text: item.runs.map((r) => r.text).join(''), html: keptEntryHtml(item) })),
  };
}

// A reference list as the flow's markup. The entries Word's field kept are
// its content until the citations are drawn live, so that a document opened
// and printed at once prints the list its file shows; they are written the
// way the live list writes kept entries.
function bibliographyHtml(block) {
  const marks = bibMarks(block);
  let inner = '';
  if (marks) {
    list(block.bibItems).forEach((item, k) => {
      const runs = list(isObject(item) ? item.runs : null).filter((r) => isObject(r) && typeof r.text === 'string' && r.text.length <= 5000);
      if (runs.some((r) => r.text.trim())) {
        inner += '<p class="cite-bibliography-entry" data-cite-entry="kept-' + k + '">' + keptEntryHtml({ runs: runs }) + '</p>';
      }
    });
  }
  return '<section data-cite-bibliography="" contenteditable="false"' + marks + '>' + inner + '</section>';
}
