// Writing a model into the flow: the body's blocks one per line, then the
// footnotes and the endnotes.

// State of one call of toFlow, set at its start and emptied at its end, also
// when it fails: note kinds, page ids, changes, kept table style ids, section
// breaks, the number of heading lists and how deep the writing is nested.
const flowState = {
  noteKinds: new Map(),
  ids: null,
  changeInfo: new Map(),
  keptTableStyleIds: new Set(),
  sectionBreaks: new Map(),
  // The ids of the model's blocks, which a link to a paragraph may name.
  blockIds: new Set(),
  lists: 0,
  depth: 0,
  // Word before 2013 (a compatibility mode below 15) sets a table's cell
  // text, not its border, at the table's indent: the border stands out by
  // the left cell room.
  outdent: false,
  // The space before and after the paragraph style of table text, in points:
  // Word sets it inside a cell, around the cell's paragraph.
  cellSpace: [0, 0],
  // The space after each paragraph style, in points, and the space after
  // the block written last: a table set below its paragraph starts that
  // much further down.
  styleAfter: new Map(),
  lastAfter: 0,
};

// The space after a block as its paragraph gives it: its own, else its
// style's, in points; 0 for what is not a paragraph.
const NOT_PARAGRAPHS = ['pagebreak', 'sectionmark', 'rule', 'bibliography', 'contents', 'equation', 'chart', 'columns',
  'textbox', 'shape', 'image', 'list', 'table'];
function spaceAfterOf(block) {
  if (!isObject(block) || NOT_PARAGRAPHS.includes(block.kind)) return 0;
  const own = block.spaceAfterPt;
  if (finite(own) && own >= 0 && own <= 200) return own;
  return flowState.styleAfter.get(typeof block.style === 'string' ? block.style : 'Body') || 0;
}

// The space before and after of the model's table text look, 0 to 200 pt.
function cellSpaceOf(m) {
  const look = list(m.looks).find((l) => isObject(l) && l.style === 'Table');
  const pt = (v) => (finite(v) && v > 0 && v <= 200 ? v : 0);
  return look ? [pt(look.beforePt), pt(look.afterPt)] : [0, 0];
}

// Whether a model's Word settings say its tables stand out by their cell
// room: a compatibility mode below 15, or none said in a Word file's settings.
function tablesOutdented(m) {
  const items = list((settingsOf(m).settings || {}).items);
  if (!items.length) return false;
  const compat = items.find((p) => p[0] === 'w:compat');
  const mode = compat ? /w:name="compatibilityMode"[^>]*w:val="(\d+)"/.exec(compat[1]) : null;
  return !mode || Number(mode[1]) < 15;
}

function emptyFlowState() {
  flowState.noteKinds.clear();
  flowState.ids = null;
  flowState.changeInfo.clear();
  flowState.keptTableStyleIds.clear();
  flowState.sectionBreaks.clear();
  flowState.blockIds.clear();
  flowState.lists = 0;
  flowState.depth = 0;
  flowState.outdent = false;
  flowState.cellSpace = [0, 0];
  flowState.styleAfter.clear();
  flowState.lastAfter = 0;
}

// A bookmark the Word writer named after a page id ("_Ref" and the id).
const WRITTEN_TARGET = /^_Ref([0-9A-HJKMNP-TV-Z]{26})$/;

// The page's id for a model id: one new id per model id during a call, so a
// block and each cross-reference to it share it; outside a call, as it is.
// A bookmark of this program's own naming gives back the id it was named
// after, so that a Word file saved again names its targets as before.
function collectBlockIds(blocks, depth) {
  if (depth > 64) return;
  for (const b of blocks) {
    if (!isObject(b)) continue;
    if (typeof b.id === 'string' && b.id) flowState.blockIds.add(b.id);
    for (const rows of [list(b.head), list(b.rows)]) {
      for (const row of rows) for (const cell of list(row)) if (isObject(cell)) collectBlockIds(list(cell.blocks), depth + 1);
    }
    collectBlockIds(list(b.blocks), depth + 1);
  }
}

function idFor(id) {
  if (!flowState.ids) return id;
  if (flowState.ids.has(id)) return flowState.ids.get(id);
  const ids = blockIds();
  const own = WRITTEN_TARGET.exec(id);
  const page = own ? own[1] : ids ? ids.mint() : id;
  flowState.ids.set(id, page);
  return page;
}

function toFlow(model) {
  const m = isObject(model) ? model : {};
  try {
    const notes = list(m.notes).filter((n) => isObject(n) && typeof n.id === 'string' && n.id);
    for (const n of notes) flowState.noteKinds.set(n.id, n.kind === 'foot' ? 'foot' : 'end');
    for (const c of list(m.changes)) if (isObject(c) && typeof c.id === 'string' && c.id) flowState.changeInfo.set(c.id, c);
    for (const [id] of list(tableStylesOf(m).tableStyles)) flowState.keptTableStyleIds.add(id);
    for (const s of list(m.sections)) if (isObject(s) && typeof s.id === 'string' && s.id) flowState.sectionBreaks.set(s.id, s.break);
    flowState.lists = headingListCount(m.headingNumbers, m.headingLists);
    flowState.outdent = tablesOutdented(m);
    flowState.cellSpace = cellSpaceOf(m);
    flowState.ids = new Map();
    const blocks = list(m.blocks);
    collectBlockIds(blocks, 0);
    const rooms = regionMargins(m, blocks);
    for (const look of list(m.looks)) {
      if (isObject(look) && typeof look.style === 'string' && finite(look.afterPt) && look.afterPt >= 0 && look.afterPt <= 200) flowState.styleAfter.set(look.style, look.afterPt);
    }
    const pieces = blocks.map((b, i) => {
      flowState.lastAfter = i > 0 ? spaceAfterOf(blocks[i - 1]) : 0;
      return withRegion(rooms[i], withSdt(b, blockHtml(b)));
    });
    for (const kind of ['foot', 'end']) {
      const mine = notes.filter((n) => flowState.noteKinds.get(n.id) === kind);
      if (!mine.length) continue;
      pieces.push('<ol class="s-footnotes"' + (kind === 'foot' ? ' data-note-kind="foot"' : '') + '>' +
        mine.map((n) => '<li' + attr('data-note-id', n.id) + '>' + runsHtml(list(n.runs)) + '</li>').join('') + '</ol>');
    }
    return pieces.join('\n');
  } finally {
    emptyFlowState();
  }
}

// A section's margins (top, right, bottom, left, millimetres), or null.
function sectionMargins(page) {
  const m = isObject(page) ? page.margins : null;
  return Array.isArray(m) && m.length === 4 && m.every(finite) ? m : null;
}

// The room each body block gets from a section that continues on the page
// after its marker: { id, left, right } or null.
function regionMargins(model, blocks) {
  const sections = new Map();
  for (const s of list(model.sections)) if (isObject(s) && typeof s.id === 'string' && s.id) sections.set(s.id, s);
  const docMargins = sectionMargins(model.page);
  let base = docMargins;
  let room = null;
  return blocks.map((b) => {
    const kind = isObject(b) ? b.kind : '';
    const section = isObject(b) && sections.has(b.section) ? sections.get(b.section) : null;
    if (section && (kind === 'pagebreak' || kind === 'sectionmark')) {
      const own = sectionMargins(section.page) || docMargins;
      if (kind === 'pagebreak') {
        base = own;
        room = null;
      } else {
        room = null;
        if (own && base) {
          const left = roundTo(own[3] - base[3], 2);
          const right = roundTo(own[1] - base[1], 2);
          if (Math.abs(left) >= 0.15 || Math.abs(right) >= 0.15) room = { id: section.id, left: left, right: right };
        }
      }
      return null;
    }
    return room;
  });
}

// Where the first start tag of some markup ends (after its ">"), reading
// quoted values whole; -1 when there is none.
function startTagEnd(html) {
  if (html[0] !== '<') return -1;
  let quote = '';
  for (let i = 1; i < html.length; i++) {
    const c = html[i];
    if (quote) { if (c === quote) quote = ''; } else if (c === '"' || c === "'") quote = c;
    else if (c === '>') return i + 1;
  }
  return -1;
}

function withRegion(room, html) {
  if (!room || !html) return html;
  const end = startTagEnd(html);
  if (end < 0) return html;
  const tag = html.slice(0, end);
  const props = '--region-left:' + numText(room.left, 2) + 'mm;--region-right:' + numText(room.right, 2) + 'mm;';
  const mark = attr('data-orvelpage-region', room.id);
  const style = / style="/.exec(tag);
  let out;
  if (style) out = tag.slice(0, style.index) + mark + ' style="' + props + tag.slice(style.index + 8);
  else out = tag.slice(0, tag.endsWith('/>') ? -2 : -1) + mark + ' style="' + props.slice(0, -1) + '"' + (tag.endsWith('/>') ? '/>' : '>');
  return out + html.slice(end);
}

// A block's content control group, put right after its first tag name.
function withSdt(block, html) {
  if (!isObject(block) || typeof block.sdt !== 'string' || !SDT_ID.test(block.sdt) || !html) return html;
  const m = /^<[a-zA-Z][a-zA-Z0-9]*/.exec(html);
  if (!m) return html;
  let marks = attr('data-orvelpage-sdt', block.sdt);
  if (typeof block.sdtPr === 'string' && SDT_PR.test(block.sdtPr)) marks += attr('data-orvelpage-sdt-pr', block.sdtPr);
  return m[0] + marks + html.slice(m[0].length);
}
