// What a table, its rows and its cells say of themselves in the markup:
// widths, borders, float pairs, heights and the kept Word facts.

const TABLE_EDGES = ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'];

// A border entry as CSS: "none" for "nil", else width, style and colour.
function borderCss(b) {
  if (b === 'nil') return 'none';
  if (!borderOk(b) || !b) return '';
  const [style, size, colour] = b.split(':');
  return numText(Number(size) / 8, 3) + 'pt ' + (style === 'single' ? 'solid' : style) + ' #' + (colour === 'auto' ? '000000' : colour.toUpperCase());
}

// A list of four to six border entries, each valid, at least one given; from
// a list or from text split at vertical bars. Or null.
function borderList(v) {
  let parts;
  if (Array.isArray(v)) parts = v;
  else if (typeof v === 'string' && v) parts = v.split('|');
  else return null;
  if (parts.length < 4 || parts.length > 6 || !parts.every(borderOk)) return null;
  return parts.some((p) => p !== '') ? parts.slice() : null;
}

// Two border entries that draw the same line ("auto" is drawn black).
function sameLine(a, b) {
  const norm = (s) => text(s).replace(/:auto$/i, ':000000').toLowerCase();
  return norm(a) === norm(b);
}

// The six table borders of a kept Word table style: only for a table whose
// style the document keeps and that names no border colour of its own.
function tableBordersOf(block, v) {
  if (typeof block.tableStyle !== 'string' || !TABLE_STYLE_ID.test(block.tableStyle) ||
      !flowState.keptTableStyleIds.has(block.tableStyle) || text(block.borderColor)) return null;
  const parts = Array.isArray(v) ? v : typeof v === 'string' ? v.split('|') : null;
  if (!parts || parts.length !== 6 || !parts.every(borderOk) || parts.every((p) => p === '')) return null;
  return parts.slice();
}

// The attributes of a table's own marks, and the custom properties that draw
// its kept borders (given back for the table's style).
function tableMarksAttrs(block) {
  let out = '';
  const width = tableWidthOf(block.tableWidth);
  if (width) out += ' data-orvelpage-table-width="' + width + '"';
  if (block.tableLayout === 'fixed') out += ' data-orvelpage-layout="fixed"';
  if (intIn(block.tableLook, 0, 65535)) out += ' data-orvelpage-look="' + block.tableLook + '"';
  if (typeof block.tableStyle === 'string' && TABLE_STYLE_ID.test(block.tableStyle)) out += attr('data-orvelpage-table-style', block.tableStyle);
  if (typeof block.tableStyleBorder === 'string' && HEX6.test(block.tableStyleBorder)) out += ' data-orvelpage-style-border="' + block.tableStyleBorder + '"';
  const borders = tableBordersOf(block, block.tableBorders);
  if (borders) {
    out += ' data-orvelpage-table-borders="' + borders.join('|') + '"';
    out += ' data-orvelpage-tb-edges="' + TABLE_EDGES.filter((e, i) => borders[i] !== '').join(' ') + '"';
  }
  const pairs = floatList(block.tableFloat);
  if (pairs.length) out += ' data-orvelpage-float="' + pairs.map((p) => p[0] + ':' + p[1]).join(' ') + '"';
  if (block.tableRtl === true) out += ' data-orvelpage-table-rtl="1"';
  if (typeof block.tableKept === 'string' && KEPT_OK.test(block.tableKept)) out += ' data-orvelpage-table-kept="' + block.tableKept + '"';
  const caption = tableTextOf(block.tableCaption);
  if (caption) out += attr('data-orvelpage-table-caption', caption);
  const description = tableTextOf(block.tableDescription);
  if (description) out += attr('data-orvelpage-table-description', description);
  return out;
}

// The inline custom properties that draw a kept table style's borders.
function tableBorderProps(block) {
  const borders = tableBordersOf(block, block.tableBorders);
  if (!borders) return [];
  const out = [];
  TABLE_EDGES.forEach((edge, i) => {
    const css = borders[i] ? borderCss(borders[i]) : '';
    if (css) out.push('--doz-' + edge + ':' + css);
  });
  return out;
}

function tableMarksOf(el) {
  const out = {};
  const width = tableWidthOf(el.getAttribute('data-orvelpage-table-width'));
  if (width) out.tableWidth = width;
  if (el.getAttribute('data-orvelpage-layout') === 'fixed') out.tableLayout = 'fixed';
  const look = el.getAttribute('data-orvelpage-look');
  if (look && /^\d{1,5}$/.test(look) && parseInt(look, 10) <= 65535) out.tableLook = parseInt(look, 10);
  const style = el.getAttribute('data-orvelpage-table-style');
  const styleOk = style && TABLE_STYLE_ID.test(style);
  if (styleOk) out.tableStyle = style;
  const styleBorder = el.getAttribute('data-orvelpage-style-border');
  if (styleBorder && HEX6.test(styleBorder)) out.tableStyleBorder = styleBorder;
  const borders = text(el.getAttribute('data-orvelpage-table-borders'));
  if (styleOk && borders) {
    const parts = borders.split('|');
    if (parts.length === 6 && parts.every(borderOk) && parts.some((p) => p !== '')) out.tableBorders = parts;
  }
  const float = el.getAttribute('data-orvelpage-float');
  if (float) {
    const pairs = floatList(float.split(/\s+/).map((t) => t.split(':')).filter((p) => p.length === 2));
    if (pairs.length) out.tableFloat = pairs;
  }
  if (el.hasAttribute('data-orvelpage-table-rtl')) out.tableRtl = true;
  const kept = el.getAttribute('data-orvelpage-table-kept');
  if (kept && KEPT_OK.test(kept)) out.tableKept = kept;
  const caption = tableTextOf(el.getAttribute('data-orvelpage-table-caption'));
  if (caption) out.tableCaption = caption;
  const description = tableTextOf(el.getAttribute('data-orvelpage-table-description'));
  if (description) out.tableDescription = description;
  return out;
}

// A length in points from "12pt" or "16px" (positive), or null.
function pointsOf(v) {
  const m = /^\s*(-?[\d.]+)\s*(pt|px)\s*$/.exec(text(v));
  if (!m) return null;
  const n = parseFloat(m[1]);
  if (!(n > 0)) return null;
  return m[2] === 'px' ? n * 0.75 : n;
}

function rowTwips(tr) {
  const m = /^(\d+(?:\.\d+)?)(pt|px)$/.exec(inlineValue(tr, 'height'));
  if (!m) return 0;
  const twips = roundTo(parseFloat(m[1]) * (m[2] === 'pt' ? 20 : 15), 0);
  return twips >= 1 && twips <= MOST_TWIPS ? twips : 0;
}

// The colour of a table's borders, from its first cell's style: "none" for a
// table drawn without borders, the colour its cells declare, else the colour
// guessed from a kept Word table style.
function tableBorderColor(table, rows) {
  const cell = rows.length ? rows[0].cells[0] : null;
  if (!cell) return '';
  const style = text(cell.getAttribute('style'));
  if (!style) return '';
  if (cell.style.borderStyle === 'none' || /(^|;)\s*border\s*:\s*none/i.test(style)) return 'none';
  const m = /(?:^|;)\s*border-color\s*:\s*([^;]+)/i.exec(style);
  const own = m ? hex(m[1].trim()) : '';
  if (own) return own;
  const guess = text(table.getAttribute('data-orvelpage-style-border')).toUpperCase();
  const tableStyle = table.getAttribute('data-orvelpage-table-style');
  return HEX6.test(guess) && tableStyle && TABLE_STYLE_ID.test(tableStyle) ? guess : '';
}

// The width in twips that a table's columns share: its width in points, or,
// for a table as wide as a share of the page, the sum its columns had when
// the table was written; null without either.
function tableGridTwips(table) {
  const width = pointsOf(inlineValue(table, 'width'));
  if (width !== null) return roundTo(width * 20, 0);
  const grid = text(table.getAttribute('data-orvelpage-grid'));
  if (!/%$/.test(inlineValue(table, 'width')) || !/^[1-9]\d{0,8}$/.test(grid)) return null;
  return parseInt(grid, 10);
}

// The column widths of a table in twips, from its colgroup and the width its
// columns share, or null.
function tableColumnTwips(table, rows) {
  const group = Array.from(table.children).find((c) => c.localName === 'colgroup');
  if (!group) return null;
  const cols = Array.from(group.children).filter((c) => c.localName === 'col');
  const total = tableGridTwips(table);
  if (!cols.length || total === null) return null;
  const widths = [];
  for (const col of cols) {
    const w = inlineValue(col, 'width');
    const pct = /^(\d+(?:\.\d+)?)%$/.exec(w);
    let twips = pct ? total * parseFloat(pct[1]) / 100 : null;
    if (twips === null) { const pt = pointsOf(w); twips = pt === null ? null : pt * 20; }
    if (!(twips > 0)) return null;
    widths.push(Math.max(1, roundTo(twips, 0)));
  }
  const rest = widths.slice(0, -1).reduce((a, b) => a + b, 0);
  widths[widths.length - 1] = Math.max(1, total - rest);
  const span = rows.reduce((most, row) => Math.max(most, Array.from(row.cells).reduce((n, c) => n + Math.max(1, leadingInt(c.getAttribute('colspan')) || 1), 0)), 0);
  return widths.length >= span ? widths : null;
}

// The borders of a cell as the model keeps them: the four sides read from
// its style, the kept entries where they still draw the same line, and the
// two diagonals from the kept entries.
function cellBordersOf(cell) {
  const sides = ['top', 'left', 'bottom', 'right'].map((side) => {
    // A side drawn as none is read from the style's own text too, where an
    // engine keeps no longhand for it.
    const style = cell.style.getPropertyValue('border-' + side + '-style') ||
      (new RegExp('(?:^|;)\\s*border-' + side + '\\s*:\\s*none\\s*(?:;|$)', 'i').test(text(cell.getAttribute('style'))) ? 'none' : '');
    if (!style) return '';
    if (style === 'none' || style === 'hidden') return 'nil';
    const kind = { solid: 'single', double: 'double', dashed: 'dashed', dotted: 'dotted' }[style];
    if (!kind) return '';
    const width = cell.style.getPropertyValue('border-' + side + '-width');
    const m = /^(-?[\d.]+)(px|pt)?/.exec(width);
    const pt = m ? parseFloat(m[1]) * (m[2] === 'px' ? 0.75 : 1) : 0;
    const size = clamp(roundTo(pt * 8, 0), 0, 96);
    return kind + ':' + size + ':' + (hex(cell.style.getPropertyValue('border-' + side + '-color')) || '000000');
  });
  const kept = borderList(cell.getAttribute('data-orvelpage-borders'));
  let diagonals = ['', ''];
  if (kept) {
    for (let i = 0; i < 4; i++) if (kept[i] && sameLine(kept[i], sides[i])) sides[i] = kept[i];
    diagonals = [kept[4] || '', kept[5] || ''];
  }
  const all = diagonals[0] || diagonals[1] ? sides.concat(diagonals) : sides;
  return all.some((b) => b !== '') ? all : null;
}
