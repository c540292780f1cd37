// Headers and footers: the model's header and footer blocks as the page's
// furniture parts (one small HTML part per role), and the parts read back.

const FURNITURE_ROLES = ['header', 'footer', 'headerFirst', 'footerFirst', 'headerEven', 'footerEven'];
const LINE_CLASSES = ['left', 'center', 'right'];
const PX_PER_MM = 96 / 25.4;

// A Word header's text is set in its own style, on the body text's by
// default: the runs carry only what differs from the body, so the part's own
// size is the body's (9 pt where the model has none).
function furnitureCss(model) {
  const look = bodyLook(model);
  const font = look.bodyFont || "'Noto Sans', 'Segoe UI', sans-serif";
  return [
    '.furniture { font-family: ' + font + '; font-size: ' + (look.bodySize || '9pt') + '; color: #16181d; }',
    '.furniture .line { display: flex; align-items: baseline; gap: 12px; }',
    // Each piece first takes the room its text needs, as a Word line's text
    // runs on past the tab stops it does not reach: a long title beside a
    // page number stays on one line. An empty piece gives its room to the
    // text beside it; with centred text the three share the line evenly, so
    // the centre stays in the middle.
    '.furniture .line > span { flex: 1 1 auto; min-width: 0; }',
    '.furniture .line > span:empty { flex-grow: 0; }',
    '.furniture .line:has(> .center:not(:empty)) > span { flex: 1 1 0; }',
    '.furniture .line > .center { text-align: center; }',
    '.furniture .line > .right { text-align: end; }',
    // A right-to-left paragraph begins at the right: its first piece there,
    // its last at the left.
    '.furniture .line[data-orvelpage-para-rtl] { direction: rtl; }',
    '.furniture img { vertical-align: middle; max-height: 25mm; }',
    // A Word file's links look as their runs say, as in the flow.
    '.furniture a[data-orvelpage-own-look] { color: inherit; text-decoration: none; }',
    '.furniture .s-shape { position: relative; display: inline-block; vertical-align: middle; }',
    '.furniture .s-shape img { max-height: none; }',
    // A header table spans the text's width in its own columns, its cells
    // drawn only by what the part gives them (fill, borders, room).
    '.furniture table { border-collapse: collapse; width: 100%; table-layout: fixed; }',
    '.furniture td, .furniture th { padding: 0; border: none; text-align: start; vertical-align: top; font-weight: inherit; }',
    '.furniture td > p, .furniture th > p { margin: 0; }',
    // Text set in capitals or small capitals, as in the flow.
    '.furniture [data-orvelpage-caps] { text-transform: uppercase; }',
    '.furniture [data-orvelpage-smallcaps] { font-variant: small-caps; }',
  ].join('\n');
}

function lineClass(align) { return align === 'center' || align === 'right' ? align : 'left'; }

// The placing function of a part's anchored drawings: their place on the page
// measured from the box the header or footer is drawn in.
function shapePlace(page, footer) {
  const p = isObject(page) ? page : {};
  const w = (finite(p.widthMm) && p.widthMm > 0 ? p.widthMm : 210) * PX_PER_MM;
  const h = (finite(p.heightMm) && p.heightMm > 0 ? p.heightMm : 297) * PX_PER_MM;
  const m = (Array.isArray(p.margins) && p.margins.length === 4 && p.margins.every(finite) ? p.margins : DEFAULT_MARGINS).map((x) => x * PX_PER_MM);
  const [top, right, bottom, left] = m;
  const distance = (mm, margin) => (numIn(mm, 0, 1000) ? mm * PX_PER_MM : Math.max(8, margin / 2.4));
  const headTop = distance(p.headerMm, top);
  const footBottom = distance(p.footerMm, bottom);
  const within = (pos, start, extent, size, near, far) => {
    const a = isObject(pos) ? pos.align : '';
    if (a === 'center') return start + (extent - size) / 2;
    if (far.includes(a)) return start + extent - size;
    if (near.includes(a)) return start;
    return start + (isObject(pos) && finite(pos.offset) ? pos.offset : 0);
  };
  return (block, width, height) => {
    const wrap = block.wrap;
    if (!isObject(wrap) || !wrap.mode) return '';
    const hp = isObject(wrap.h) ? wrap.h : {};
    const vp = isObject(wrap.v) ? wrap.v : {};
    const column = w - left - right;
    let across = [0, column];
    if (hp.from === 'page') across = [-left, w];
    else if (hp.from === 'leftMargin' || hp.from === 'insideMargin') across = [-left, left];
    else if (hp.from === 'rightMargin' || hp.from === 'outsideMargin') across = [column, right];
    const x = within(hp, across[0], across[1], width, ['left', 'inside'], ['right', 'outside']);
    const downs = { page: [0, h], margin: [top, h - top - bottom], topMargin: [0, top], bottomMargin: [h - bottom, bottom] };
    let y;
    if (has(downs, vp.from)) {
      const onPage = within(vp, downs[vp.from][0], downs[vp.from][1], height, ['top', 'inside'], ['bottom', 'outside']);
      y = footer ? 'calc(100% + ' + numText(onPage - (h - footBottom), 2) + 'px)' : numText(onPage - headTop, 2) + 'px';
    } else {
      y = numText(within(vp, 0, 0, height, ['top', 'inside'], ['bottom', 'outside']), 2) + 'px';
    }
    return 'position:absolute;left:' + numText(x, 2) + 'px;top:' + y + ';' + (wrap.mode === 'front' ? 'z-index:1;' : '');
  };
}

function furnitureShape(block, place) {
  const shape = isObject(block.shape) ? block.shape : {};
  if (typeof shape.id !== 'string' || !SHAPE_ID.test(shape.id)) return '';
  const drawn = typeof shape.svg === 'string' && SVG_DATA.test(shape.svg);
  const w = sizeIn(block.widthPx, 96, 2);
  const h = sizeIn(block.heightPx, 96, 2);
  let inner = drawn ? '<img alt="" draggable="false" style="display:block;width:100%;height:100%"' + attr('src', shape.svg) + '>' : standInImg();
  const box = block.pageBox;
  if (isObject(box)) {
    const css = ['position:absolute', 'left:0', 'top:0', 'width:100%', 'height:100%', 'display:flex',
      'justify-content:' + (box.align === 'center' ? 'center' : box.align === 'right' ? 'flex-end' : 'flex-start'),
      'align-items:' + (box.valign === 'middle' ? 'center' : box.valign === 'bottom' ? 'flex-end' : 'flex-start'), 'line-height:1'];
    if (finite(box.sizePt) && box.sizePt > 0 && box.sizePt < 1000) css.push('font-size:' + numText(box.sizePt, 2) + 'pt');
    if (typeof box.color === 'string' && HEX6.test(box.color)) css.push('color:#' + box.color);
    if (box.bold === true) css.push('font-weight:bold');
    inner += '<span class="shape-page" style="' + css.join(';') + '"><span data-field="page"></span></span>';
  }
  const where = place(block, w, h);
  const tag = where ? 'div' : 'span';
  return '<' + tag + ' class="s-shape" contenteditable="false" data-orvelpage-shape="' + shape.id + '"' + (drawn ? '' : ' data-orvelpage-unshown="shape"') +
    ' style="width:' + numText(w, 2) + 'px;height:' + numText(h, 2) + 'px;' + where + '">' + inner + '</' + tag + '>';
}

// A line's runs cut into pieces at its tab characters.
function tabPieces(block) {
  const pieces = [[]];
  for (const run of list(block.runs)) {
    if (!isObject(run)) continue;
    const t = text(run.text);
    if (run.br === true || run.field || run.math || t.indexOf('\t') < 0) {
      pieces[pieces.length - 1].push(run);
      continue;
    }
    t.split('\t').forEach((part, i) => {
      if (i > 0) pieces.push([]);
      if (part) pieces[pieces.length - 1].push(Object.assign({}, run, { text: part }));
    });
  }
  const stops = tabList(block.tabs).length > 0;
  if (!stops) while (pieces.length > 1 && !pieces[0].length) pieces.shift();
  return { pieces: pieces, stops: stops };
}

function pieceHtml(runs) {
  if (!runs.length) return '';
  const html = runsHtml(runs);
  return html === '<br>' && !runs.some((r) => r.br === true) ? '' : html;
}

// One header or footer block as a line: { open, body, close } so that
// picture lines one after another can share one line.
function furnitureLine(block, place) {
  if (!isObject(block)) return null;
  if (block.kind === 'shape') {
    const shape = furnitureShape(block, place);
    if (!shape || shape.startsWith('<div')) return { open: '', body: shape, close: '' };
    return { open: '<div class="line"><span class="' + lineClass(block.align) + '">', body: shape, close: '</span></div>' };
  }
  if (block.kind === 'table') return { open: '', body: tableHtml(block), close: '' };
  if (block.kind === 'image') {
    const css = [];
    if (finite(block.widthPx) && block.widthPx > 0) css.push('width:' + roundTo(block.widthPx, 0) + 'px');
    if (finite(block.heightPx) && block.heightPx > 0) css.push('height:' + roundTo(block.heightPx, 0) + 'px');
    const look = pictureCss(block.crop, block.turn);
    if (look) css.push(look);
    const img = '<img' + attr('alt', text(block.alt)) + cropAttr(block.crop) + turnAttr(block.turn) +
      (css.length ? ' style="' + css.join(';') + '"' : '') + modelSource(block.mime, block.data, block.preview) + '>';
    return { open: '<div class="line"><span class="' + lineClass(block.align) + '">', body: linked(img, block.link), close: '</span></div>', picture: true };
  }
  const { pieces, stops } = tabPieces(block);
  let spans;
  if (pieces.length === 1) spans = [[lineClass(block.align), pieces[0]]];
  else if (pieces.length === 2) spans = [['left', pieces[0]], ['right', pieces[1]]];
  else {
    const rest = [];
    pieces.slice(2).forEach((p, i) => {
      if (i > 0 && stops) rest.push({ text: '\t' });
      rest.push(...p);
    });
    spans = [['left', pieces[0]], ['center', pieces[1]], ['right', rest]];
  }
  // The space around the line, which makes a footer taller in Word.
  const space = [['margin-top', ptIn(block.spaceBeforePt, 0, 200)], ['margin-bottom', ptIn(block.spaceAfterPt, 0, 200)]]
    .filter(([, v]) => v !== null && Number(v) > 0).map(([k, v]) => k + ':' + v + 'pt');
  const attrs = tabsAttr(block.tabs) + keptAttr(block.kept) + (block.rtl === true ? ' data-orvelpage-para-rtl="1"' : '') +
    (space.length ? ' style="' + space.join(';') + '"' : '');
  return { open: '<div class="line"' + attrs + '>', body: spans.map(([cls, runs]) => '<span class="' + cls + '">' + pieceHtml(runs) + '</span>').join(''), close: '</div>' };
}

// `options.ownLinkLook`: the links are drawn as their runs say (a Word
// file's).
function furnitureFromModel(model, options) {
  const pd = pageDoc();
  const m = isObject(model) ? model : {};
  const parts = {};
  if (!pd) return parts;
  const own = isObject(options) && options.ownLinkLook === true;
  try {
    flowState.ownLinkLook = own;
    furnitureParts(pd, m, parts);
  } finally {
    flowState.ownLinkLook = false;
  }
  return parts;
}

function furnitureParts(pd, m, parts) {
  const css = furnitureCss(m);
  for (const entry of list(m.furniture)) {
    if (!isObject(entry) || !FURNITURE_ROLES.includes(entry.role) || has(parts, entry.role)) continue;
    const place = shapePlace(m.page, entry.role.startsWith('footer'));
    const lines = [];
    for (const block of list(entry.blocks)) {
      const line = furnitureLine(block, place);
      if (!line) continue;
      const prev = lines[lines.length - 1];
      if (line.picture && prev && prev.picture) {
        prev.close = '';
        line.open = '';
      }
      lines.push(line);
    }
    // An empty part still stands for its role (Word names it in the
    // section), so it is kept as an empty part and goes back as it came.
    const body = lines.map((l) => l.open + l.body + l.close).join('');
    parts[entry.role] = pd.buildFurniture({ title: entry.role.startsWith('header') ? 'Header' : 'Footer', css: css,
      body: '<div class="furniture">' + body + '</div>' });
  }
}

function sectionFurnitureFromModel(model, options) {
  const pd = pageDoc();
  const m = isObject(model) ? model : {};
  const out = {};
  if (!pd) return out;
  for (const s of list(m.sections)) {
    if (!isObject(s) || typeof s.id !== 'string' || !s.id || !list(s.furniture).length) continue;
    const parts = furnitureFromModel(Object.assign({}, m, { furniture: s.furniture }), options);
    if (Object.keys(parts).length) Object.defineProperty(out, s.id, { value: parts, enumerable: true, writable: true, configurable: true });
  }
  return out;
}

// ---- reading the parts back ----------------------------------------------------------

function spanClass(el) {
  // A picture that is a link stands in its link, inside the span.
  const up = el.parentElement;
  const p = up && up.localName === 'a' ? up.parentElement : up;
  if (p && p.classList.contains('right')) return 'right';
  if (p && p.classList.contains('center')) return 'center';
  return '';
}

function shapeBlockOf(el) {
  const id = el.getAttribute('data-orvelpage-shape');
  el.remove();
  if (!id || !SHAPE_ID.test(id)) return null;
  return { kind: 'shape', shape: { id: id }, widthPx: leadingNumber(inlineValue(el, 'width')), heightPx: leadingNumber(inlineValue(el, 'height')) };
}

function lineRuns(line) {
  const spans = {};
  for (const c of line.children) {
    if (c.localName !== 'span') continue;
    const cls = LINE_CLASSES.find((k) => c.classList.contains(k));
    if (cls && !spans[cls]) spans[cls] = c;
  }
  const runsIn = (cls) => (spans[cls] ? dropTrailingBreak(runsOf(spans[cls])) : []);
  const tab = () => ({ text: '\t' });
  const l = runsIn('left');
  const c = runsIn('center');
  const r = runsIn('right');
  const present = LINE_CLASSES.filter((k) => spans[k]);
  // The pieces joined by tab runs, and neighbouring runs of the same marks
  // merged again, so "Title\tPage" comes back as the one run it was.
  const joined = (...parts) => mergeRuns([].concat(...parts));
  if (line.hasAttribute('data-orvelpage-tabs') && present.length) {
    if (present.length === 1) return { runs: runsIn(present[0]), align: present[0] === 'left' ? '' : present[0] };
    if (present.length === 2) return { runs: joined(l, tab(), r), align: '' };
    return { runs: joined(l, tab(), c, tab(), r), align: '' };
  }
  if (!l.length && !c.length && !r.length) return { runs: dropTrailingBreak(runsOf(line)), align: '' };
  // One centred or right piece is a line of that alignment, as it was written.
  if (!l.length && (!c.length || !r.length)) return { runs: c.length ? c : r, align: c.length ? 'center' : 'right' };
  let runs = l;
  if (c.length || r.length) runs = runs.concat(tab(), c);
  if (r.length) runs = runs.concat(tab(), r);
  return { runs: joined(runs), align: '' };
}

function furnitureBlocks(root) {
  const blocks = [];
  for (const el of Array.from(root.querySelectorAll('.s-shape'))) {
    if (el.closest('.line')) continue;
    const b = shapeBlockOf(el);
    if (b) blocks.push(b);
  }
  // Lines and tables in their order; a part written by hand without lines
  // is one line.
  const pieces = Array.from(root.querySelectorAll('.line, table')).filter((el) => !el.parentElement.closest('table'));
  for (const line of pieces.length ? pieces : [root]) {
    if (line.localName === 'table') {
      blocks.push(tableBlock(line, 0));
      continue;
    }
    for (const el of Array.from(line.querySelectorAll('.s-shape'))) {
      const align = spanClass(el);
      const b = shapeBlockOf(el);
      if (!b) continue;
      if (align) b.align = align;
      blocks.push(b);
    }
    const pictures = Array.from(line.getElementsByTagName('img'));
    const { runs, align } = lineRuns(line);
    const words = runs.filter((r) => !r.picture);
    const space = {};
    const { spaceBeforePt, spaceAfterPt } = spacingOf(line);
    if (spaceBeforePt > 0) space.spaceBeforePt = spaceBeforePt;
    if (spaceAfterPt > 0) space.spaceAfterPt = spaceAfterPt;
    if (words.some((r) => (r.text && /\S/.test(r.text)) || r.field)) {
      const block = paraBlock('Body', line, words, Object.assign({ align: align }, space));
      Object.assign(block, tabsOf(line), keptOf(line));
      if (line.getAttribute('data-orvelpage-para-rtl') === '1') block.rtl = true;
      blocks.push(block);
    } else if (line !== root && !pictures.length && !line.querySelector('.s-shape') && (space.spaceBeforePt || space.spaceAfterPt)) {
      // An empty line with space of its own stands that high in the footer.
      blocks.push(paraBlock('Body', line, [], space));
    }
    for (const img of pictures) {
      const b = imageBlock(img);
      const w = inlinePx(img, 'width');
      const h = inlinePx(img, 'height');
      if (w > 0) b.widthPx = w;
      if (h > 0) b.heightPx = h;
      b.align = spanClass(img) || 'left';
      if (b.data) blocks.push(b);
    }
  }
  // Empty lines alone make no header or footer.
  return blocks.every((b) => b.kind === 'p' && !b.runs.length) ? [] : blocks;
}

function furnitureToModel(parts, parse) {
  const pd = pageDoc();
  const out = [];
  if (!pd || !isObject(parts) || typeof parse !== 'function') return out;
  for (const role of FURNITURE_ROLES) {
    if (!has(parts, role) || typeof parts[role] !== 'string') continue;
    const doc = parse(pd.parseFurniture(parts[role]).body);
    const root = doc.querySelector('.furniture') || doc.body;
    out.push({ role: role, blocks: root ? furnitureBlocks(root) : [] });
  }
  return wellFormed(out);
}
