// Lists and tables of the model as the flow's markup.

const OL_TYPE = { lowerLetter: 'a', upperLetter: 'A', lowerRoman: 'i', upperRoman: 'I' };
const OL_FORMAT = { a: 'lowerLetter', A: 'upperLetter', i: 'lowerRoman', I: 'upperRoman' };
const HANG_FORMAT = { lowerLetter: 'lower-alpha', upperLetter: 'upper-alpha', lowerRoman: 'lower-roman', upperRoman: 'upper-roman' };

function itemLevel(item) { return clamp(leadingInt(item.level) || 0, 0, 8); }
// A hang a level keeps: none at all (its later lines start where its marker
// does), or more than half a point, at most 200; below nothing, the marker
// stands that far in from the later lines (a Word first-line indent).
function hangOk(h) { return finite(h) && (h === 0 || Math.abs(h) > 0.5) && Math.abs(h) <= 200; }

// The hang of each level: that of the first item of the level that has one.
function levelHangs(items) {
  const hangs = [];
  for (let k = 0; k < items.length; k++) {
    const item = items[k];
    const level = itemLevel(item);
    if (hangs[level] === undefined && hangOk(item.hangPt)) hangs[level] = roundTo(item.hangPt, 1);
  }
  return hangs;
}

// `spaced`: the list's last item says its own space after, which is then
// all the space below the list, as below a Word paragraph; the flow's own
// space under a block would stand in for it and add to it.
function levelAttrs(block, level, hang, spaced) {
  let out = '';
  const ordered = block.ordered === true;
  const picture = !ordered && level === 0 && bulletPicture(block.bulletMime, block.bulletData);
  if (hang !== undefined) out += ' data-orvelpage-hang="' + numText(hang, 1) + '"';
  if (picture) out += ' data-orvelpage-bullet="' + block.bulletMime + '" data-orvelpage-bullet-data="' + block.bulletData + '"';
  const props = [];
  if (hang !== undefined) props.push('--hang:' + numText(hang, 1) + 'pt');
  if (level === 0 && ordered) {
    const start = Number(block.start);
    if (start > 1 && (hang !== undefined || start > 99)) props.push('--hang-start:' + Math.floor(start));
    // The format is said again for every list, hung or not: the web engine
    // has no case-sensitive attribute selector, so the stylesheet cannot tell
    // `type` "a" from "A" (nor "i" from "I") by the attribute alone.
    if (has(HANG_FORMAT, block.listFormat)) props.push('--hang-format:' + HANG_FORMAT[block.listFormat]);
    props.push(...markerVars(block));
  }
  if (level === 0 && !ordered) props.push(...bulletVars(block.levelBullets));
  if (picture) props.push('--bullet-picture:url(data:' + block.bulletMime + ';base64,' + block.bulletData + ')');
  if (level === 0 && spaced) props.push('margin-bottom:0pt');
  if (props.length) out += ' style="' + props.join(';') + '"';
  return out;
}

// `nests` is whether deeper items follow inside this one: they would take
// its size as theirs.
function itemStyle(item, nests) {
  const css = [];
  const space = (v) => (finite(v) && v >= 0 && v <= 200 ? numText(roundTo(v, 1), 1) : null);
  const before = space(item.spaceBeforePt);
  if (before !== null) css.push('margin-top:' + before + 'pt');
  const after = space(item.spaceAfterPt);
  // The space after an item comes after its own text: a deeper list nested
  // in the item stands that far below it (the stylesheet's --item-after).
  if (after !== null) css.push('margin-bottom:' + after + 'pt', '--item-after:' + after + 'pt');
  const line = lineHeightCss(item.lineHeight);
  if (line) css.push('line-height:' + line);
  if (finite(item.indentPt) && item.indentPt !== 0 && Math.abs(item.indentPt) <= 400) css.push('margin-left:' + numText(roundTo(item.indentPt, 1), 1) + 'pt');
  const size = nests || headingLevelOf(item.style) ? null : ownTextSize(item.runs);
  if (size !== null) css.push('font-size:' + numText(size, 2) + 'pt');
  const box = paraBoxMarkup(item);
  css.push(...box.css);
  return (css.length ? ' style="' + css.join(';') + '"' : '') + box.attr;
}

function itemHtml(item, level, nests) {
  let out = '<li' + itemStyle(item, nests) + (item.rtl === true ? ' dir="rtl"' : '') + keptAttr(item.kept) +
    (item.markerHidden === true ? ' data-orvelpage-nomarker="1"' : '') + (item.noLineNumbers === true ? ' data-orvelpage-no-line-number="1"' : '') +
    tabsAttr(item.tabs) + ' data-orvelpage-level="' + level + '">';
  const runs = runsHtml(list(item.runs));
  const h = headingLevelOf(item.style);
  out += h ? '<h' + h + '>' + runs + '</h' + h + '>' : runs;
  return out;
}

function listHtml(block) {
  const tag = block.ordered === true ? 'ol' : 'ul';
  const items = list(block.items).filter(isObject);
  const hangs = levelHangs(items);
  let out = '<' + tag;
  const start = leadingInt(block.start);
  if (tag === 'ol' && start > 1) out += ' start="' + start + '"';
  if (tag === 'ol' && has(OL_TYPE, block.listFormat)) out += ' type="' + OL_TYPE[block.listFormat] + '"';
  const last = items[items.length - 1];
  out += levelAttrs(block, 0, hangs[0], !!last && ptIn(last.spaceAfterPt, 0, 200) !== null) + levelMarksAttr(block.levelMarks) + levelKeptAttr(block.levelKept) + levelBulletsAttr(block.levelBullets) + levelStartsAttr(block.levelStarts) + levelLegalAttr(block.levelLegal) +
    levelNumbersAttr(block.levelNumbers) + '>';
  let depth = 0;
  let open = false;
  for (let k = 0; k < items.length; k++) {
    const item = items[k];
    const level = itemLevel(item);
    while (depth < level && open) {
      depth++;
      out += '<' + tag + levelAttrs(block, depth, hangs[depth]) + '>';
      open = false;
    }
    while (depth > level) {
      if (open) out += '</li>';
      out += '</' + tag + '>';
      depth--;
      open = true;
    }
    if (open) out += '</li>';
    out += itemHtml(item, level, k + 1 < items.length && itemLevel(items[k + 1]) > level);
    open = true;
  }
  if (open) out += '</li>';
  while (depth > 0) {
    out += '</' + tag + '></li>';
    depth--;
  }
  return out + '</' + tag + '>';
}

// ---- tables ------------------------------------------------------------------------------

function spanOf(v) { return clamp(leadingInt(v) || 1, 1, 1000); }

// The declarations of a cell's four sides, from its border entries.
function sideCss(borders) {
  const out = [];
  ['top', 'left', 'bottom', 'right'].forEach((side, i) => {
    const b = borders[i];
    const css = b ? borderCss(b) : '';
    if (css) out.push('border-' + side + ':' + css);
  });
  return out;
}

// The two diagonal borders, drawn as lines of a picture behind the text.
function diagonalCss(borders) {
  const lines = [[4, '0', '0', '100', '100'], [5, '100', '0', '0', '100']].map(([i, x1, y1, x2, y2]) => {
    const b = borders[i];
    if (!b || b === 'nil') return '';
    const [style, size, colour] = b.split(':');
    const width = Math.max(1, roundTo(Number(size) / 8 * 96 / 72, 1));
    const dash = style === 'dashed' ? ' stroke-dasharray="6 3"' : style === 'dotted' ? ' stroke-dasharray="1.5 2"' : '';
    return '<line x1="' + x1 + '" y1="' + y1 + '" x2="' + x2 + '" y2="' + y2 + '" stroke="#' + (colour === 'auto' ? '000000' : colour.toUpperCase()) +
      '" stroke-width="' + numText(width, 1) + '"' + dash + ' vector-effect="non-scaling-stroke"/>';
  }).join('');
  if (!lines) return [];
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" preserveAspectRatio="none">' + lines + '</svg>';
  return ['background-image:url(data:image/svg+xml,' + encodeURIComponent(svg) + ')', 'background-size:100% 100%', 'background-repeat:no-repeat'];
}

// The cell room of margins in twips, with `space` (points before and after
// the text) added above and below.
function paddingCss(margins, space) {
  const out = [];
  if (!margins) return out;
  const extra = [space[0], 0, space[1], 0];
  ['top', 'left', 'bottom', 'right'].forEach((side, i) => {
    if (margins[i] >= 0) out.push('padding-' + side + ':' + numText(margins[i] / 20 + extra[i], 2) + 'pt');
  });
  return out;
}

// A fill dark enough that Word draws text of the automatic colour on it in
// white: its luminance below half.
function darkFill(hex) {
  const v = parseInt(hex, 16);
  return 0.299 * (v >> 16) + 0.587 * ((v >> 8) & 255) + 0.114 * (v & 255) < 128;
}

function cellHtml(cell, inHead, edge, room) {
  const c = isObject(cell) ? cell : {};
  const tag = inHead || c.head === true ? 'th' : 'td';
  const css = [];
  if (ALIGN_WORDS.includes(c.align)) css.push('text-align:' + c.align);
  if (edge) css.push(edge);
  if (typeof c.shade === 'string' && HEX6.test(c.shade)) {
    css.push('background-color:#' + c.shade);
    // Text in the automatic colour turns white on a dark fill, as Word shows it.
    if (darkFill(c.shade)) css.push('color:#FFFFFF');
  }
  if (c.valign === 'center') css.push('vertical-align:middle');
  else if (c.valign === 'bottom') css.push('vertical-align:bottom');
  const raw = Array.isArray(c.borders) && c.borders.length >= 4 && c.borders.length <= 6 ? c.borders.map((b) => (borderOk(b) ? b : '')) : null;
  if (raw) css.push(...sideCss(raw), ...diagonalCss(raw));
  const own = marginList(c.margins);
  const blocks = list(c.blocks).filter(isObject);
  // A cell of one paragraph (its runs) is spaced by the table text's style;
  // a cell of paragraphs spaces them itself.
  css.push(...paddingCss(own || room, blocks.length ? [0, 0] : flowState.cellSpace));
  let out = '<' + tag + (css.length ? ' style="' + css.join(';') + '"' : '');
  if (own) out += ' data-orvelpage-mar="' + own.join(',') + '"';
  if (raw && raw.some((b) => b !== '') && (raw.length > 4 || raw.some((b) => /:auto$/.test(b)))) out += ' data-orvelpage-borders="' + raw.join('|') + '"';
  const under = list(c.underBorders);
  if (under.some((l) => borderList(l))) out += ' data-orvelpage-under="' + under.map((l) => { const b = borderList(l); return b ? b.join('|') : ''; }).join(';') + '"';
  const colspan = spanOf(c.colspan);
  const rowspan = spanOf(c.rowspan);
  if (colspan > 1) out += ' colspan="' + colspan + '"';
  if (rowspan > 1) out += ' rowspan="' + rowspan + '"';
  if (c.ragged === 'before' || c.ragged === 'after') out += ' data-orvelpage-ragged="' + c.ragged + '"';
  if (c.noWrap === true) out += ' data-orvelpage-nowrap="1"';
  if (TEXT_DIRECTIONS.includes(c.textDirection)) out += ' data-orvelpage-text-direction="' + c.textDirection + '"';
  out += keptAttr(c.kept);
  if (c.hideMark === true) out += ' data-orvelpage-hide-mark="1"';
  out += sdtLayersAttr('data-orvelpage-sdt-wrap', c.sdtWrap);
  const inner = blocks.length ? blocks.map((b) => withSdt(b, blockHtml(b))).join('') : runsHtml(list(c.runs));
  return out + '>' + inner + '</' + tag + '>';
}

// The size in points most of some runs' text is set in, or null.
function mainSize(runs) {
  let whole = 0;
  const bySize = new Map();
  for (const r of runs) {
    const n = text(r.text).replace(/\s+/g, '').length;
    if (!n) continue;
    whole += n;
    if (numIn(r.sizePt, 4, 96)) bySize.set(r.sizePt, (bySize.get(r.sizePt) || 0) + n);
  }
  let best = null;
  let most = 0;
  for (const [size, n] of bySize) if (n > most) { best = size; most = n; }
  return best !== null && most >= whole * 0.9 ? roundTo(best, 1) : null;
}

// Where a floating table stands, as CSS: set left, centred or right in its
// column (by its width in twips, or its share of the column), and below the
// top of the paragraph it floats in by its vertical offset, which starts
// after the space of the paragraph before.
function floatPlace(block, share, twips) {
  const pairs = new Map(floatList(block.tableFloat));
  if (!pairs.size) return [];
  const css = [];
  const spec = pairs.get('tblpXSpec');
  if (spec) {
    const width = share ? numText(Number(share.slice(4)) / 50, 2) + '%' : twips ? numText(twips / 20, 2) + 'pt' : '';
    if (spec === 'left' || spec === 'inside' || !width) css.push('margin-left:0pt');
    else if (spec === 'center') css.push('margin-left:max(0pt, (100% - ' + width + ') / 2)');
    else css.push('margin-left:max(0pt, 100% - ' + width + ')');
  }
  const down = Number(pairs.get('tblpY'));
  if (pairs.get('vertAnchor') === 'text' && !pairs.has('tblpYSpec') && down > 0) {
    css.push('margin-top:' + numText(roundTo(flowState.lastAfter + down / 20, 2), 2) + 'pt');
  }
  return css;
}

function tableHtml(block) {
  const head = list(block.head).map(list);
  const rows = list(block.rows).map(list);
  const tableStyle = typeof block.tableStyle === 'string' && TABLE_STYLE_ID.test(block.tableStyle) ? block.tableStyle : '';
  const guessed = tableStyle && flowState.keptTableStyleIds.has(tableStyle) && typeof block.tableStyleBorder === 'string' &&
    HEX6.test(block.tableStyleBorder) && text(block.borderColor).toUpperCase() === block.tableStyleBorder.toUpperCase();
  let edge = '';
  if (!guessed) {
    if (block.borderColor === 'none') edge = 'border:none';
    else if (typeof block.borderColor === 'string' && HEX6.test(block.borderColor)) edge = 'border-color:#' + block.borderColor;
  }
  const room = marginList(block.cellMargins);
  const heights = list(block.rowHeights);
  const exact = list(block.rowExact);
  const noSplit = list(block.rowNoSplit);
  const kept = list(block.rowKept);
  const sdt = list(block.rowSdt);
  const rowHtml = (cells, pos, inHead) => {
    let tr = '<tr';
    const twips = heights[pos];
    if (intIn(twips, 1, MOST_TWIPS)) {
      tr += ' style="height:' + numText(twips / 20, 2) + 'pt"';
      if (exact.includes(pos)) tr += ' data-orvelpage-row-exact="1"';
    }
    tr += sdtLayersAttr('data-orvelpage-sdt-wrap', sdt[pos]);
    if (noSplit.includes(pos)) tr += ' data-orvelpage-cantsplit="1"';
    const pair = kept.find((p) => Array.isArray(p) && p[0] === pos);
    if (pair) tr += keptAttr(pair[1]);
    return tr + '>' + cells.map((c) => cellHtml(c, inHead, edge, room)).join('') + '</tr>';
  };
  const cellRuns = [];
  for (const row of head.concat(rows)) for (const c of row) if (isObject(c)) cellRuns.push(...list(c.runs).filter(isObject));
  const size = mainSize(cellRuns);
  const cols = list(block.colWidths);
  const withCols = cols.length > 0 && cols.every((w) => finite(w) && w > 0);
  const sum = withCols ? cols.reduce((a, b) => a + b, 0) : 0;
  const css = [];
  const share = tableWidthOf(block.tableWidth);
  if (share) css.push('width:' + numText(Number(share.slice(4)) / 50, 2) + '%');
  else if (withCols) css.push('width:' + numText(sum / 20, 2) + 'pt');
  // A Word table fits its columns to their text unless its layout is
  // fixed: a column widens to hold its longest word, the others giving up
  // the room, where a fixed column would break the word inside.
  if (withCols) css.push(block.tableLayout === 'fixed' ? 'table-layout:fixed' : 'table-layout:auto');
  if (size !== null) css.push('font-size:' + numText(size, 1) + 'pt');
  const indent = intIn(block.tableIndent, -2880, 14400) && block.tableIndent !== 0 ? block.tableIndent : 0;
  const placed = floatPlace(block, share, withCols ? sum : 0);
  // The indent is kept in its mark; the border may stand further out (Word
  // before 2013 puts the cell text at the indent). A floating table set
  // left, centred or right stands there by its border.
  const border = indent - (flowState.outdent && room && room[1] > 0 ? room[1] : 0);
  if (placed.length) css.push(...placed);
  else if (border) css.push('margin-left:' + numText(border / 20, 2) + 'pt');
  css.push(...tableBorderProps(block));
  let out = '<table' + (css.length ? ' style="' + css.join(';') + '"' : '');
  if (indent) out += ' data-orvelpage-indent="' + indent + '"';
  if (room) out += ' data-orvelpage-cell-mar="' + room.join(',') + '"';
  // A table as wide as a share of the page draws its columns as shares of
  // that width: their sum in twips is kept beside them, so that the
  // columns come back in twips when the flow is read.
  if (share && withCols) out += ' data-orvelpage-grid="' + sum + '"';
  out += tableMarksAttrs(block) + '>';
  if (withCols) out += '<colgroup>' + cols.map((w) => '<col style="width:' + numText(w / sum * 100, 3) + '%">').join('') + '</colgroup>';
  if (head.length) out += '<thead>' + head.map((r, i) => rowHtml(r, i, true)).join('') + '</thead>';
  out += '<tbody>' + rows.map((r, i) => rowHtml(r, head.length + i, false)).join('') + '</tbody>';
  return out + '</table>';
}
