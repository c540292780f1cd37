// Reading the flow into the model: the body's blocks, the notes, the sections
// and the document-level keys the manifest holds. The flow is only read, and
// a value failing its check is dropped without a message.

function fromFlow(flow, manifest, options) {
  const man = isObject(manifest) ? manifest : {};
  const o = isObject(options) ? options : {};
  let blocks = [];
  let notes = [];
  try {
    readState.drawings = o.drawings || null;
    readState.source = typeof o.pictureSource === 'function' ? o.pictureSource : null;
    readState.size = typeof o.pictureSize === 'function' ? o.pictureSize : null;
    readState.lists = headingListCount(man.headingNumbers, man.headingLists);
    if (flow) {
      blocks = collect(flow, null, 0);
      notes = notesOf(flow);
    }
  } finally {
    readState.drawings = null;
    readState.source = null;
    readState.size = null;
    readState.lists = 0;
  }
  const f = isObject(man.furniture) ? man.furniture : {};
  const doc = {
    title: typeof man.title === 'string' && man.title ? man.title : 'Untitled document',
    author: isObject(man.author) && typeof man.author.name === 'string' ? man.author.name : '',
    created: typeof man.created === 'string' ? man.created : '',
    notes: notes,
    sections: sectionsFrom(man.sections),
    numberFrom: finite(f.numberFrom) ? f.numberFrom : 0,
    numberFormat: typeof f.numberFormat === 'string' ? f.numberFormat : '',
    differentFirstPage: f.differentFirstPage === true,
    differentOddEven: f.differentOddEven === true,
  };
  Object.assign(doc, protectionOf(man), settingsOf(man), tableStylesOf(man), widowDefaultOf(man));
  doc.page = modelPage(man.page);
  doc.header = text(f.header);
  doc.footer = text(f.footer);
  doc.pageNumbers = f.pageNumbers !== false;
  doc.blocks = blocks;
  return wellFormed(doc);
}

function notesOf(flow) {
  const notes = [];
  for (const ol of flow.querySelectorAll('ol.s-footnotes')) {
    if (ol.closest('[data-orvelpage-generated]')) continue;
    const kind = ol.getAttribute('data-note-kind') === 'foot' ? 'foot' : 'end';
    for (const li of ol.children) {
      const id = li.getAttribute('data-note-id');
      if (id) notes.push({ id: id, kind: kind, runs: dropTrailingBreak(runsOf(li)) });
    }
  }
  return notes;
}

function sectionsFrom(sections) {
  const out = [];
  if (!isObject(sections)) return out;
  for (const id of Object.keys(sections)) {
    const s = isObject(sections[id]) ? sections[id] : {};
    const numbering = isObject(s.numbering) ? s.numbering : {};
    const furniture = isObject(s.furniture) ? s.furniture : {};
    const section = {
      id: id,
      break: ['oddPage', 'evenPage', 'continuous'].includes(s.break) ? s.break : 'nextPage',
      format: typeof numbering.format === 'string' ? numbering.format : '',
      differentFirstPage: furniture.differentFirstPage === true,
      hidden: furniture.hidden === true,
    };
    if (finite(numbering.restart)) section.restart = numbering.restart;
    if (isObject(s.page)) section.page = modelPage(s.page);
    const lines = cleanLineNumbers(s.lineNumbers);
    if (lines) section.lineNumbers = lines;
    if (s.noLineNumbers === true) section.noLineNumbers = true;
    if (isObject(s.direction)) section.direction = cleanDirection(s.direction);
    Object.assign(section, pageBordersOf(s));
    out.push(section);
  }
  return out;
}

// The blocks of a container's element children, `skip` left out.
function collect(parent, skip, depth) {
  return collectChildren(Array.from(parent.children).filter((c) => c !== skip), depth);
}

function collectChildren(children, depth) {
  const out = [];
  for (const child of children) {
    const from = out.length;
    readChild(child, out, depth);
    // A content control group of the element goes to each block it made.
    const sdt = child.getAttribute('data-orvelpage-sdt');
    if (sdt && SDT_ID.test(sdt) && out.length > from) {
      const firstHad = Boolean(out[from].sdt);
      for (let i = from; i < out.length; i++) if (!out[i].sdt) out[i].sdt = sdt;
      const pr = child.getAttribute('data-orvelpage-sdt-pr');
      if (!firstHad && pr && SDT_PR.test(pr)) out[from].sdtPr = pr;
    }
  }
  return out;
}

function hasClass(el, name) { return el.classList && el.classList.contains(name); }

// Whether an element holds text other than white space.
function hasText(el) { return /\S/.test(el.textContent); }

function paraBlock(style, el, runs, extra) {
  return Object.assign({ kind: 'p', style: style, align: '', indentEm: 0, keepNext: false, keepTogether: false, runs: runs }, extra || {});
}

function readChild(child, out, depth) {
  const tag = child.localName;
  const deeper = depth < MOST_NESTING;
  if (hasClass(child, 's-columns') && deeper) { out.push(columnsBlock(child, depth + 1)); return; }
  if (child.hasAttribute('data-orvelpage-generated')) return;
  if (hasClass(child, 's-shape')) {
    const id = child.getAttribute('data-orvelpage-shape');
    if (!id || !SHAPE_ID.test(id)) return;
    const block = { kind: 'shape', shape: { id: id }, widthPx: leadingNumber(inlineValue(child, 'width')), heightPx: leadingNumber(inlineValue(child, 'height')) };
    const object = objectOf(child);
    if (object) block.object = object;
    const wrap = wrapOf(child);
    if (wrap) block.wrap = wrap;
    out.push(block);
    return;
  }
  if (hasClass(child, 's-textbox') && deeper) {
    const block = { kind: 'textbox', blocks: collect(child, null, depth + 1), widthPx: leadingNumber(inlineValue(child, 'width')),
      heightPx: child.isConnected ? Math.round(child.getBoundingClientRect().height) : 0 };
    textboxLookOf(child, block);
    const wrap = wrapOf(child);
    if (wrap) block.wrap = wrap;
    out.push(block);
    return;
  }
  if (tag === 'nav' && hasClass(child, 's-contents')) { out.push(contentsBlock(child)); return; }
  if (tag === 'ol' && hasClass(child, 's-footnotes')) return;
  if (tag === 'section' && child.hasAttribute('data-cite-bibliography')) { bibliographyBlocks(child, out); return; }
  if (child.hasAttribute('data-orvelpage-continuous')) {
    const section = child.getAttribute('data-section');
    if (section) out.push({ kind: 'sectionmark', section: section });
    return;
  }
  if (child.hasAttribute('data-page-break')) {
    const section = child.getAttribute('data-section');
    out.push(section ? { kind: 'pagebreak', section: section } : { kind: 'pagebreak' });
    return;
  }
  if (tag === 'hr') { out.push({ kind: 'rule' }); return; }
  if ((tag === 'ul' || tag === 'ol') && deeper) { out.push(listBlock(child, depth + 1)); return; }
  if (tag === 'table' && deeper) { out.push(tableBlock(child, depth + 1)); return; }
  if (tag === 'details' && deeper) { detailsBlocks(child, out); return; }
  if (hasClass(child, 's-equation')) {
    const tex = child.getAttribute('data-tex') || '';
    out.push({ kind: 'equation', tex: tex, omml: keptOmml(child.getAttribute('data-orvelpage-omml')) || ommlOf(tex, true) });
    return;
  }
  if (hasClass(child, 's-chart')) { out.push(chartBlock(child)); return; }
  if (hasClass(child, 's-gallery')) {
    for (const img of child.getElementsByTagName('img')) out.push(imageBlock(img));
    return;
  }
  if (pictureBlocks(child, out)) return;
  if (child.namespaceURI === SVG_NS && tag === 'svg') {
    for (const svg of drawingsIn(child)) out.push(drawingBlock(svg));
    return;
  }
  paragraphBlocks(child, out);
}

function leadingNumber(v) {
  const m = /^\s*(-?\d+(?:\.\d+)?)/.exec(text(v));
  return m ? parseFloat(m[1]) : 0;
}

function columnsBlock(child, depth) {
  const gapOf = (v) => { const m = /^\s*([\d.]+)\s*mm\s*$/.exec(v); return m && parseFloat(m[1]) > 0 ? parseFloat(m[1]) : 6; };
  if (child.hasAttribute('data-sidebar')) {
    const strip = Array.from(child.children).find((c) => hasClass(c, 's-side')) || null;
    const side = strip ? collect(strip, null, depth) : [];
    const main = collect(child, strip, depth);
    const right = child.getAttribute('data-sidebar') === 'right';
    return { kind: 'columns', count: 2, sidebar: right ? 'right' : 'left', sideBlocks: side.length, sideWidthPct: 30,
      gapMm: gapOf(inlineValue(child, '--side-gap')), rule: child.hasAttribute('data-rule'),
      blocks: right ? main.concat(side) : side.concat(main) };
  }
  return { kind: 'columns', count: clamp(leadingInt(child.getAttribute('data-columns')) || 2, 2, 4),
    gapMm: gapOf(inlineValue(child, 'column-gap')), rule: child.hasAttribute('data-rule'), blocks: collect(child, null, depth) };
}

function contentsBlock(child) {
  const block = { kind: 'contents' };
  const levels = leadingInt(child.getAttribute('data-levels'));
  if (levels >= 1 && levels <= 9) block.levels = levels;
  if (child.getAttribute('data-unpopulated') === '1') block.unpopulated = true;
  return Object.assign(block, tocMarksOf(child));
}

function bibliographyBlocks(child, out) {
  if (child.getAttribute('data-orvelpage-cont') === '1') return;
  const kids = Array.from(child.children);
  const heading = kids.find((c) => /^h[1-4]$/.test(c.localName));
  const headingAt = heading && hasText(heading) ? heading : null;
  if (headingAt) out.push(paraBlock('Heading' + headingAt.localName[1], headingAt, runsOf(headingAt), { keepNext: true }));
  const kept = bibMarksOf(child);
  // Word's kept entries shown as the list are its kept facts, not entries of
  // its own.
  const shownKept = (c) => kept.bibItems && /^kept-\d+$/.test(c.getAttribute('data-cite-entry') || '');
  const items = kids.filter((c) => c !== headingAt && !hasClass(c, 'cite-bibliography-empty') && !shownKept(c) && hasText(c))
    .map((c) => ({ runs: runsOf(c), level: 0 }));
  out.push(Object.assign({ kind: 'bibliography', items: items }, kept));
}

function detailsBlocks(child, out) {
  const summary = Array.from(child.children).find((c) => c.localName === 'summary');
  if (summary) out.push(paraBlock('Body', summary, runsOf(summary).map((r) => Object.assign(r, { b: true })), { keepNext: true }));
  for (const c of child.children) {
    if (c.localName === 'summary') continue;
    out.push(paraBlock(styleForClass(c).name, c, runsOf(c), { align: alignOf(c) }));
  }
}

function chartBlock(child) {
  const desc = parseJson(child.getAttribute('data-chart'));
  const spec = isObject(desc) ? desc : {};
  const name = typeof spec.title === 'string' && spec.title ? spec.title : 'Chart';
  const c = charts();
  const png = child.getAttribute('data-png');
  const id = child.getAttribute('data-orvelpage-chart');
  const size = c ? c.sizeOf(child) : null;
  const widthPx = isObject(size) && finite(size.width) ? size.width : 560;
  const heightPx = isObject(size) && finite(size.height) ? size.height : 300;
  const wrap = wrapOf(child);
  // A chart in its own line keeps its paragraph's spacing.
  const room = {};
  if (!wrap) {
    const { spaceBeforePt, spaceAfterPt } = spacingOf(child);
    if (spaceBeforePt !== undefined) room.spaceBeforePt = spaceBeforePt;
    if (spaceAfterPt !== undefined) room.spaceAfterPt = spaceAfterPt;
  }
  if (png && /^[A-Za-z0-9+/]+=*$/.test(png)) {
    const block = Object.assign({ kind: 'image', mime: 'image/png', data: png, alt: name, widthPx: widthPx, heightPx: heightPx }, room);
    if (wrap) block.wrap = wrap;
    if (id && SHAPE_ID.test(id)) block.chartPart = { id: id };
    if (c && c.wordChart(spec)) block.chart = c.normalise(spec);
    return block;
  }
  // A chart the page could not draw (a placeholder box) stays a chart: the id
  // of its kept Word parts and its table go back to Word as they came.
  if ((id && SHAPE_ID.test(id)) || isObject(desc)) {
    const block = Object.assign({ kind: 'chart', widthPx: widthPx, heightPx: heightPx }, room);
    if (isObject(desc)) block.chart = c ? c.normalise(desc) : desc;
    if (wrap) block.wrap = wrap;
    if (id && SHAPE_ID.test(id)) block.chartPart = { id: id };
    return block;
  }
  return captionBlock('[' + name + ']');
}

// Pictures read as blocks: an image element, or a block holding pictures and
// no text (one image block per picture), or a figure, whose text becomes a
// caption after its pictures. False when the child is no such block.
function pictureBlocks(child, out) {
  if (child.localName === 'img') { out.push(imageBlock(child)); return true; }
  const imgs = child.getElementsByTagName('img');
  if (!imgs.length) return false;
  const figure = hasClass(child, 's-figure');
  if (!figure && hasText(child)) return false;
  // Pictures standing in one line of a paragraph (Word's pictures in line
  // with each other) stay that paragraph's.
  if (!figure && imgs.length > 1 && Array.prototype.every.call(imgs, (img) => hasClass(img, 'doc-inline-picture'))) return false;
  for (const img of imgs) out.push(imageBlock(img));
  if (figure && hasText(child)) {
    const runs = dropTrailingBreak(runsOf(child).filter((r) => !r.picture));
    if (runs.some((r) => r.text && /\S/.test(r.text))) out.push(paraBlock('Caption', child, runs));
  }
  return true;
}

function paragraphBlocks(child, out) {
  const style = styleForClass(child);
  const runs = dropTrailingBreak(runsOf(child));
  const size = /^([\d.]+)(pt|px)$/.exec(inlineValue(child, 'font-size'));
  if (size) {
    const pt = size[2] === 'pt' ? parseFloat(size[1]) : roundTo(parseFloat(size[1]) * 0.75, 0);
    for (const r of runs) if (!r.sizePt && !r.br) r.sizePt = pt;
  }
  const drawings = drawingsIn(child);
  if (drawings.length && !runs.some((r) => (r.text && /\S/.test(r.text)) || r.picture || r.field || r.noteId)) {
    for (const svg of drawings) out.push(drawingBlock(svg));
    return;
  }
  const block = paraBlock(style.name, child, runs, {
    align: alignOf(child),
    indentEm: indentOf(child),
    keepNext: child.hasAttribute('data-keep-with-next'),
    keepTogether: child.hasAttribute('data-keep-together'),
  });
  Object.assign(block, spacingOf(child), blockIdentity(child), headingNumberMarks(child, style.name, readState.lists),
    headingTocMarks(child), outlineMark(child, style.name), paraBoxOf(child));
  if (child.hasAttribute('data-orvelpage-no-line-number')) block.noLineNumbers = true;
  if (child.hasAttribute('data-orvelpage-no-widow-control')) block.noWidowControl = true;
  if (child.getAttribute('dir') === 'rtl') block.rtl = true;
  Object.assign(block, keptOf(child), tabsOf(child));
  out.push(block);
  for (const svg of drawings) out.push(drawingBlock(svg));
}

// A Word text box's look back from its style (see textboxLook): the shape
// drawn under the text, its insets in twips and its vertical anchor. The
// style text is read as written, or as the engine wrote it again.
function textboxLookOf(el, block) {
  const style = String(el.getAttribute('style') || '');
  const found = /background(?:-image)?\s*:\s*url\(\s*["']?(data:image\/svg\+xml;base64,[A-Za-z0-9+/]+=*)["']?\s*\)/.exec(style);
  if (!found) return;
  block.preview = found[1];
  const padding = /(?:^|;)\s*padding\s*:\s*([^;]+)/.exec(style);
  const sides = padding ? padding[1].trim().split(/\s+/) : [];
  const px = (i, side) => parseFloat(sides.length === 4 ? sides[i] : inlineValue(el, 'padding-' + side)) || 0;
  block.cellMargins = ['top', 'right', 'bottom', 'left'].map((side, i) => Math.round(px(i, side) * 15));
  const justify = /justify-content\s*:\s*(?:safe\s+)?([a-z-]+)/.exec(style);
  if (justify && justify[1] === 'center') block.align = 'middle';
  else if (justify && justify[1] === 'flex-end') block.align = 'bottom';
}
