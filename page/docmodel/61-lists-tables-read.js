// Lists and tables of the flow read into model blocks.

function hangOf(el) {
  const n = Number(el.getAttribute('data-orvelpage-hang'));
  return el.hasAttribute('data-orvelpage-hang') && hangOk(n) ? roundTo(n, 1) : undefined;
}

function listBlock(el, depth) {
  const ordered = el.localName === 'ol';
  const start = leadingInt(el.getAttribute('start'));
  const block = { kind: 'list', ordered: ordered, start: isNaN(start) ? 0 : start, items: itemsOf(el, 0, depth, { prev: -1 }) };
  const type = el.getAttribute('type');
  if (ordered && has(OL_FORMAT, type)) block.listFormat = OL_FORMAT[type];
  const marks = levelMarksOf(el);
  if (marks.length) block.levelMarks = marks;
  const kept = levelKeptOf(el);
  if (kept.length) block.levelKept = kept;
  const bullets = levelBulletsOf(el);
  if (bullets.length) block.levelBullets = bullets;
  const numbers = levelNumbersOf(el);
  if (numbers.length) block.levelNumbers = numbers;
  const starts = levelStartsOf(el);
  if (starts.length) block.levelStarts = starts;
  const legal = levelLegalOf(el);
  if (legal.length) block.levelLegal = legal;
  const hang = hangOf(el);
  if (hang !== undefined) for (const item of block.items) item.hangPt = hang;
  const mime = el.getAttribute('data-orvelpage-bullet');
  const data = el.getAttribute('data-orvelpage-bullet-data');
  if (!ordered && bulletPicture(mime, data)) {
    block.bulletMime = mime;
    block.bulletData = data;
  }
  return block;
}

// The level of an item: the level the writer marked on it, while its place
// in the nesting is still the one the writer gave it (a list does not open
// deeper than one level below the item before it); else its nesting.
function levelOfItem(li, nesting, prev) {
  const v = li.getAttribute('data-orvelpage-level');
  const marked = v && /^[0-8]$/.test(v) ? parseInt(v, 10) : -1;
  if (marked >= 0 && nesting === Math.min(marked, prev + 1)) return marked;
  return Math.min(nesting, 8);
}

function itemsOf(el, nesting, depth, ctx) {
  const items = [];
  const hang = hangOf(el);
  for (const li of el.children) {
    if (li.localName !== 'li') continue;
    const level = levelOfItem(li, nesting, ctx.prev);
    ctx.prev = nesting;
    const blocks = Array.from(li.children).filter((c) => /^(h[1-6]|p|div)$/.test(c.localName));
    const heading = blocks.some((c) => /^h[1-6]$/.test(c.localName));
    const first = heading ? blocks[0] : null;
    const item = { runs: dropTrailingBreak(runsOf(first || li, { skipLists: true })), level: level };
    if (first && /^h[1-6]$/.test(first.localName)) item.style = 'Heading' + first.localName[1];
    const spacing = spacingOf(li);
    for (const k of ['spaceBeforePt', 'spaceAfterPt', 'lineHeight']) if (has(spacing, k)) item[k] = spacing[k];
    const indent = inlinePt(li, 'margin-left');
    if (indent !== null && indent !== 0 && Math.abs(indent) <= 400) item.indentPt = indent;
    if (hang !== undefined) item.hangPt = hang;
    if (li.hasAttribute('data-orvelpage-nomarker')) item.markerHidden = true;
    if (li.hasAttribute('data-orvelpage-no-line-number')) item.noLineNumbers = true;
    if (li.getAttribute('dir') === 'rtl') item.rtl = true;
    Object.assign(item, keptOf(li), tabsOf(li), paraBoxOf(li));
    items.push(item);
    if (heading) {
      for (const b of blocks.slice(1)) {
        const more = { runs: dropTrailingBreak(runsOf(b, { skipLists: true })), level: level };
        if (/^h[1-6]$/.test(b.localName)) more.style = 'Heading' + b.localName[1];
        if (hang !== undefined) more.hangPt = hang;
        items.push(more);
      }
    }
    for (const sub of li.children) {
      if (sub.localName !== 'ul' && sub.localName !== 'ol') continue;
      if (depth + 1 < MOST_NESTING) items.push(...itemsOf(sub, nesting + 1, depth + 1, ctx));
      else items.push({ runs: dropTrailingBreak(runsOf(sub)), level: Math.min(nesting + 1, 8) });
    }
  }
  return items;
}

// ---- tables ------------------------------------------------------------------------------

const CELL_STRUCTURE = new Set(['ul', 'ol', 'table']);
const CELL_BLOCKS = new Set(['ul', 'ol', 'table', 'p', 'div', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'pre']);

// A table's own rows: its header rows, and its body rows in document order
// (those of its bodies, its footers and its direct rows).
function ownRows(table) {
  const head = [];
  const body = [];
  for (const c of table.children) {
    if (c.localName === 'tr') body.push(c);
    else if (c.localName === 'thead') head.push(...Array.from(c.children).filter((r) => r.localName === 'tr'));
    else if (c.localName === 'tbody' || c.localName === 'tfoot') body.push(...Array.from(c.children).filter((r) => r.localName === 'tr'));
  }
  return { head: head, body: body };
}

function tableBlock(el, depth) {
  const own = ownRows(el);
  const all = own.head.concat(own.body);
  const block = {
    kind: 'table',
    head: own.head.map((r) => cellsOf(r, depth)),
    rows: own.body.map((r) => cellsOf(r, depth)),
    borderColor: tableBorderColor(el, all),
  };
  const cols = tableColumnTwips(el, all);
  if (cols) block.colWidths = cols;
  const indent = el.getAttribute('data-orvelpage-indent');
  if (indent && /^-?\d+$/.test(indent)) {
    const n = parseInt(indent, 10);
    if (n !== 0 && n >= -2880 && n <= 14400) block.tableIndent = n;
  }
  const room = marginList(el.getAttribute('data-orvelpage-cell-mar'));
  if (room) block.cellMargins = room;
  const heights = all.map(rowTwips);
  if (heights.some((h) => h > 0)) {
    block.rowHeights = heights;
    const exact = all.map((r, i) => i).filter((i) => heights[i] > 0 && all[i].getAttribute('data-orvelpage-row-exact') === '1');
    if (exact.length) block.rowExact = exact;
  }
  const noSplit = all.map((r, i) => i).filter((i) => all[i].hasAttribute('data-orvelpage-cantsplit'));
  if (noSplit.length) block.rowNoSplit = noSplit;
  const kept = all.map((r, i) => [i, keptOf(r).kept]).filter((p) => p[1]);
  if (kept.length) block.rowKept = kept;
  Object.assign(block, tableMarksOf(el));
  const layers = all.map((r) => sdtLayers(r.getAttribute('data-orvelpage-sdt-wrap') || ''));
  if (layers.some((l) => l.length)) block.rowSdt = layers;
  return block;
}

// Whether a paragraph in a cell carries a look of its own: space around it,
// its line height or first line, an alignment or an indent. A cell of one
// such paragraph keeps it as a paragraph (a header cell's space makes its
// row as tall as Word draws it); a cell of plain text stays runs.
function ownParagraphLook(el) {
  return Object.keys(spacingOf(el)).length > 0 || alignOf(el) !== '' || indentOf(el) !== 0;
}

function structured(cell) {
  let paragraphs = 0;
  for (const c of cell.children) {
    if (CELL_STRUCTURE.has(c.localName)) return true;
    if (!CELL_BLOCKS.has(c.localName)) continue;
    paragraphs++;
    const sdt = c.getAttribute('data-orvelpage-sdt');
    if (sdt && SDT_ID.test(sdt)) return true;
    if (/^[0-8]$/.test(c.getAttribute('data-orvelpage-outline') || '')) return true;
    if (ownParagraphLook(c)) return true;
  }
  return paragraphs > 1;
}

function cellsOf(row, depth) {
  return Array.from(row.children).map((cell) => {
    const isStructured = structured(cell);
    const head = cell.localName === 'th';
    const c = {
      runs: isStructured ? [] : dropTrailingBreak(runsOf(cell)),
      head: head,
      align: alignOf(cell),
      colspan: Math.max(1, leadingInt(cell.getAttribute('colspan')) || 1),
      rowspan: Math.max(1, leadingInt(cell.getAttribute('rowspan')) || 1),
    };
    if (inlineValue(cell, 'background-color')) {
      const shade = hex(cell.style.backgroundColor);
      if (shade) c.shade = shade;
    }
    const borders = cellBordersOf(cell);
    if (borders) c.borders = borders;
    const under = text(cell.getAttribute('data-orvelpage-under'));
    if (under) {
      const lists = under.split(';').map((p) => borderList(p) || []);
      if (lists.some((l) => l.length)) c.underBorders = lists;
    }
    const valign = inlineValue(cell, 'vertical-align');
    if (valign === 'middle') c.valign = 'center';
    else if (valign === 'bottom') c.valign = 'bottom';
    const margins = marginList(cell.getAttribute('data-orvelpage-mar'));
    if (margins) c.margins = margins;
    const ragged = cell.getAttribute('data-orvelpage-ragged');
    if (ragged === 'before' || ragged === 'after') c.ragged = ragged;
    if (cell.hasAttribute('data-orvelpage-nowrap')) c.noWrap = true;
    const dir = cell.getAttribute('data-orvelpage-text-direction');
    if (TEXT_DIRECTIONS.includes(dir)) c.textDirection = dir;
    Object.assign(c, keptOf(cell));
    if (cell.hasAttribute('data-orvelpage-hide-mark')) c.hideMark = true;
    if (isStructured) c.blocks = cellBlocks(cell, depth);
    const layers = sdtLayers(cell.getAttribute('data-orvelpage-sdt-wrap') || '');
    if (layers.length) c.sdtWrap = layers;
    return c;
  });
}

// The blocks of a cell that holds more than text: each block element read as
// the body reads it, the loose nodes between them as a paragraph.
function cellBlocks(cell, depth) {
  const out = [];
  let loose = [];
  const flush = () => {
    if (!loose.length) return;
    const p = cell.ownerDocument.createElement('p');
    for (const n of loose) p.appendChild(n.cloneNode(true));
    loose = [];
    const runs = dropTrailingBreak(runsOf(p));
    if (runs.some((r) => (r.text && /\S/.test(r.text)) || r.picture)) out.push({ kind: 'p', style: 'Body', runs: runs });
  };
  for (const node of cell.childNodes) {
    if (node.nodeType === 1 && CELL_BLOCKS.has(node.localName)) {
      flush();
      out.push(...collectChildren([node], depth));
    } else if (node.nodeType === 1 || node.nodeType === 3) {
      loose.push(node);
    }
  }
  flush();
  return out;
}
