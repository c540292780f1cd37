// One block of the model as the flow's markup.

const CAPTION_KINDS = ['figure', 'table', 'equation'];
const CAPTION_LABELS = { figure: 'Figure', table: 'Table', equation: 'Equation' };
const EMPTY_BODY = '<p class="s-body"><br></p>';
const SVG_DATA = /^data:image\/svg\+xml;base64,[A-Za-z0-9+/]+=*$/;

// The place of a wrapped picture, text box, shape or chart: the wrap module's
// markup over the base style, or the base style alone.
function placeMarkup(block, base, width) {
  const w = wrapper();
  const place = isObject(block.wrap) && w ? w.markup(block.wrap, base, { width: width }) : '';
  if (place) return place;
  return base ? ' style="' + base + '"' : '';
}

function sizeIn(v, fallback, decimals) { return finite(v) && v > 0 && v < 20000 ? roundTo(v, decimals) : fallback; }

// The picture the page shows for a drawing or chart it cannot draw; the box
// keeps the id under which a native save keeps its Word XML.
function standInImg() {
  return '<img alt="" draggable="false" style="display:block;width:100%;height:100%"' + attr('src', STAND_IN) + '>';
}

function blockHtml(block) {
  if (!isObject(block)) return '';
  switch (block.kind) {
    case 'pagebreak': return pageBreakHtml(block);
    case 'sectionmark':
      return typeof block.section === 'string' && block.section
        ? '<div class="s-sectionmark"' + attr('data-section', block.section) + ' data-orvelpage-continuous="1" contenteditable="false"></div>'
        : '';
    case 'rule': return '<hr>';
    case 'bibliography': return bibliographyHtml(block);
    case 'contents': return contentsHtml(block);
    case 'equation': return equationHtml(block);
    case 'chart': return chartHtml(block);
    case 'columns': return columnsHtml(block);
    case 'textbox': return textboxHtml(block);
    case 'shape': return shapeHtml(block);
    case 'image': return imageHtml(block);
    case 'list': return nested(block, listHtml);
    case 'table': return nested(block, tableHtml);
    default: return paragraphHtml(block);
  }
}

// A list or table inside at most MOST_NESTING others; a deeper one is written
// as a paragraph of its text.
function nested(block, write) {
  if (flowState.depth >= MOST_NESTING) return paragraphHtml({ kind: 'p', style: 'Body', runs: textRunsOf(block) });
  flowState.depth++;
  try {
    return write(block);
  } finally {
    flowState.depth--;
  }
}

// The runs of a list's items or a table's cells, one line each, walked
// without recursion.
function textRunsOf(block) {
  const out = [];
  const stack = [block];
  while (stack.length) {
    const b = stack.pop();
    if (!isObject(b)) continue;
    const lines = [];
    if (b.kind === 'list') lines.push(...list(b.items).map((i) => (isObject(i) ? list(i.runs) : [])));
    else if (b.kind === 'table') {
      for (const row of list(b.head).concat(list(b.rows))) {
        for (const cell of list(row)) {
          if (!isObject(cell)) continue;
          lines.push(list(cell.runs));
          for (let k = list(cell.blocks).length - 1; k >= 0; k--) stack.push(cell.blocks[k]);
        }
      }
    } else lines.push(list(b.runs));
    for (const runs of lines) {
      if (!runs.length) continue;
      if (out.length) out.push({ br: true });
      out.push(...runs.filter((r) => isObject(r) && typeof r.text === 'string' && r.text).map((r) => ({ text: r.text })));
    }
  }
  return out;
}

function pageBreakHtml(block) {
  if (typeof block.section === 'string' && block.section) {
    const brk = flowState.sectionBreaks.get(block.section);
    return '<div class="s-pagebreak s-sectionbreak" data-page-break="1"' + attr('data-section', block.section) +
      (brk === 'oddPage' || brk === 'evenPage' ? ' data-break="' + brk + '"' : '') + ' contenteditable="false"></div>';
  }
  return '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
}

function contentsHtml(block) {
  const levels = leadingInt(block.levels);
  return '<nav class="s-contents" contenteditable="false"' + (levels >= 1 && levels <= 9 ? ' data-levels="' + levels + '"' : '') +
    (block.unpopulated === true ? ' data-unpopulated="1"' : '') + tocMarks(block) + '><ol></ol></nav>';
}

// An equation's MathML from its source, or the source itself as text.
function mathHtml(tex, display) {
  const eq = equations();
  const made = eq ? eq.render(tex, display ? undefined : { display: false }) : null;
  return isObject(made) && typeof made.mathml === 'string' && made.mathml ? made.mathml : esc(tex);
}

function equationHtml(block) {
  const tex = text(block.tex);
  return '<div class="s-equation" data-keep-together="1" contenteditable="false"' + attr('data-tex', tex) +
    keptOmmlAttr(block.omml) + '>' + mathHtml(tex, true) + '</div>';
}

// Word's own markup of an equation read from Word, kept on its box until the
// equation is redrawn from new source.
function keptOmmlAttr(omml) {
  return keptOmml(omml) ? attr('data-orvelpage-omml', omml) : '';
}

function chartHtml(block) {
  const c = charts();
  const id = isObject(block.chartPart) && typeof block.chartPart.id === 'string' && SHAPE_ID.test(block.chartPart.id) ? block.chartPart.id : '';
  const spec = isObject(block.chart) && c ? c.normalise(block.chart) : null;
  if (!id && !isObject(spec)) return '';
  const side = (v) => { const r = roundTo(Number(v), 0); return r >= 24 && r <= 4000 ? r : 0; };
  const w = side(block.widthPx);
  const h = side(block.heightPx);
  const sized = w > 0 && h > 0 && !(w === 560 && h === 300);
  // A chart kept from a Word file is drawn as Word draws it.
  const options = sized ? { width: w, height: h } : {};
  if (id) options.word = true;
  const svg = isObject(spec) ? c.toSvg(spec, options) : '';
  const drawn = typeof svg === 'string' && /^\s*<svg[\s>]/.test(svg);
  const room = isObject(block.wrap) ? '' : figureRoom(block);
  const base = [sized ? 'width:' + w + 'px' : '', room].filter(Boolean).join(';');
  let out = '<div class="s-chart" data-keep-together="1" contenteditable="false"' + (id ? ' data-orvelpage-chart="' + id + '"' : '');
  if (!drawn) out += ' data-orvelpage-unshown="chart"';
  if (sized) out += ' data-orvelpage-size="' + w + ',' + h + '"';
  out += isObject(block.wrap) ? placeMarkup(block, base || 'width:560px', sized ? w : 560) : (base ? ' style="' + base + '"' : '');
  if (isObject(spec)) {
    out += attr('data-chart', JSON.stringify(spec));
  }
  return out + '>' + (drawn ? svg : standInImg()) + '</div>';
}

function innerBlocks(blocks, without) {
  return list(blocks).filter((b) => isObject(b) && !without.includes(b.kind));
}

function innerHtml(blocks) {
  const html = blocks.map((b) => blockHtml(b)).filter(Boolean);
  return html.length ? html.join('') : EMPTY_BODY;
}

function columnsHtml(block) {
  const inner = innerBlocks(block.blocks, ['columns']);
  const gap = finite(block.gapMm) && block.gapMm > 0 && block.gapMm !== 6 ? numText(block.gapMm, 2) : '';
  const rule = block.rule === true ? ' data-rule="1"' : '';
  if (block.sidebar === 'left' || block.sidebar === 'right') {
    const k = clamp(leadingInt(block.sideBlocks) || 0, 0, inner.length);
    const strip = block.sidebar === 'left' ? inner.slice(0, k) : inner.slice(inner.length - k);
    const main = block.sidebar === 'left' ? inner.slice(k) : inner.slice(0, inner.length - k);
    return '<div class="s-columns" data-sidebar="' + block.sidebar + '"' + rule + (gap ? ' style="--side-gap: ' + gap + 'mm;"' : '') + '>' +
      '<div class="s-side">' + innerHtml(strip) + '</div>' + innerHtml(main) + '</div>';
  }
  const count = clamp(leadingInt(block.count) || 2, 2, 4);
  return '<div class="s-columns" data-columns="' + count + '"' + rule + (gap ? ' style="column-gap: ' + gap + 'mm;"' : '') + '>' +
    innerHtml(inner) + '</div>';
}

// The look of a Word text box, as Word draws it: the shape under the text
// (its preview) as the box's background, the text inset and anchored as the
// shape says, at the shape's height. Empty for a box without one.
function textboxLook(block) {
  if (typeof block.preview !== 'string' || !SVG_DATA.test(block.preview)) return '';
  const room = (marginList(block.cellMargins) || [72, 144, 72, 144]).map((t) => numText(Math.max(t, 0) / 15, 2) + 'px');
  const css = ['background:url(' + block.preview + ') 0 0 / 100% 100% no-repeat', '-webkit-print-color-adjust:exact',
    'print-color-adjust:exact', 'border:none', 'box-sizing:border-box',
    'padding:' + room.join(' ')];
  // A box in the text's flow grows when its text runs longer than the
  // shape (our lines are not Word's to the point), so nothing after it is
  // drawn over; a floating one keeps the shape's height.
  const h = sizeIn(block.heightPx, 0, 2);
  if (h > 0) css.push((isObject(block.wrap) ? 'height:' : 'min-height:') + numText(h, 2) + 'px');
  if (block.align === 'middle' || block.align === 'bottom') {
    // "safe": text taller than its box runs on below it, never up out of it.
    css.push('display:flex', 'flex-direction:column', 'justify-content:safe ' + (block.align === 'middle' ? 'center' : 'flex-end'));
  }
  return ';' + css.join(';');
}

function textboxHtml(block) {
  const w = sizeIn(block.widthPx, 288, 0);
  return '<div class="s-textbox"' + placeMarkup(block, 'width:' + w + 'px' + textboxLook(block), block.widthPx) + '>' +
    innerHtml(innerBlocks(block.blocks, ['textbox', 'columns'])) + '</div>';
}

function shapeHtml(block) {
  const shape = isObject(block.shape) ? block.shape : {};
  if (typeof shape.id !== 'string' || !SHAPE_ID.test(shape.id)) return '';
  const w = sizeIn(block.widthPx, 96, 2);
  const h = sizeIn(block.heightPx, 96, 2);
  const drawn = typeof shape.svg === 'string' && SVG_DATA.test(shape.svg);
  return '<div class="s-shape" contenteditable="false" data-keep-together="1" data-orvelpage-shape="' + shape.id + '"' +
    objectAttr(block) + (drawn ? '' : ' data-orvelpage-unshown="shape"') + placeMarkup(block, 'width:' + numText(w, 2) + 'px;height:' + numText(h, 2) + 'px', block.widthPx) + '>' +
    (drawn ? '<img alt="" draggable="false" style="display:block;width:100%;height:100%"' + attr('src', shape.svg) + '>' : standInImg()) + '</div>';
}

// The source attributes of a model picture: its type and data once checked;
// a picture whose data cannot be drawn shows the placeholder and keeps an
// empty source, so the notice before a Word save names it.
function modelSource(mime, data, preview) {
  const type = typeof mime === 'string' && MIME.test(mime) ? mime : 'image/png';
  const clean = typeof data === 'string' ? data.replace(/\s+/g, '') : '';
  if (!base64Ok(clean)) return attr('src', STAND_IN) + attr('data-orvelpage-original', 'data:' + type + ';base64,');
  return sourceAttrs(type, clean, preview);
}

// The room Word gives a picture or a chart alone in its paragraph's line:
// the paragraph's spacing, as CSS. Empty when the model says nothing of it.
function figureRoom(block) {
  const before = ptIn(block.spaceBeforePt, 0, 200);
  const after = ptIn(block.spaceAfterPt, 0, 200);
  if (isObject(block.wrap) || (before === null && after === null)) return '';
  return 'margin:' + (before || 0) + 'pt 0 ' + (after || 0) + 'pt';
}

function imageHtml(block) {
  const css = [pictureStyle(block.widthPx, block.heightPx)];
  const room = figureRoom(block);
  if (!isObject(block.wrap)) {
    if (block.align === 'left') css.push('margin-left:0px;margin-right:auto');
    else if (block.align === 'right') css.push('margin-left:auto;margin-right:0px');
    if (room) css.push('margin-top:0px;margin-bottom:0px');
  }
  css.push(pictureCss(block.crop, block.turn), lineCss(block.line));
  const style = css.filter(Boolean).join(';');
  const place = isObject(block.wrap) ? placeMarkup(block, style, block.widthPx) : (style ? ' style="' + style + '"' : '');
  const img = '<img' + attr('alt', text(block.alt)) + cropAttr(block.crop) + turnAttr(block.turn) + lineAttr(block.line) + chartAttr(block) + objectAttr(block) + place +
    modelSource(block.mime, block.data, block.preview) + '>';
  return '<p class="s-figure"' + (room ? ' style="' + room + '"' : '') + (block.keepNext === true ? ' data-keep-with-next="1"' : '') + '>' + linked(img, block.link) + '</p>';
}

// The attributes of a paragraph from its style on (step 3 of the writer).
function paragraphAttrs(block, keepGroup) {
  let out = '';
  if (typeof block.id === 'string' && block.id) out += attr('data-block-id', idFor(block.id));
  if (keepGroup) {
    if (block.keepNext === true) out += ' data-keep-with-next="1"';
    if (block.keepTogether === true) out += ' data-keep-together="1"';
    if (block.noLineNumbers === true) out += ' data-orvelpage-no-line-number="1"';
    if (block.noWidowControl === true) out += ' data-orvelpage-no-widow-control="1"';
    out += tabsAttr(block.tabs);
  }
  const box = paraBoxMarkup(block);
  const css = paragraphCss(block).concat(box.css);
  if (css.length) out += ' style="' + css.join(';') + '"';
  out += box.attr;
  if (block.rtl === true) out += ' dir="rtl"';
  out += keptAttr(block.kept);
  if (['before', 'after', 'both'].includes(block.spaceAuto)) out += ' data-orvelpage-space-auto="' + block.spaceAuto + '"';
  if (numIn(block.lineMultiple, 0.5, 5) && /pt$/.test(lineHeightCss(block.lineHeight))) out += ' data-orvelpage-line-multiple="' + numText(block.lineMultiple, 4) + '"';
  else if (block.lineExact === true && /pt$/.test(lineHeightCss(block.lineHeight))) out += ' data-orvelpage-line-exact="1"';
  out += numberMarksAttrs(block, flowState.lists);
  out += tocMarksAttr(block.tocMarks);
  if (!headingLevelOf(block.style) && intIn(block.outline, 0, 8)) out += ' data-orvelpage-outline="' + block.outline + '"';
  if (headingLevelOf(block.style) && block.outlineHeading === true) out += ' data-orvelpage-outline-heading="1"';
  return out;
}

function paragraphHtml(block) {
  if (CAPTION_KINDS.includes(block.captionKind)) {
    const label = '<span data-field="caption-label" contenteditable="false">' + CAPTION_LABELS[block.captionKind] + '</span>';
    return '<p class="s-caption" data-caption-kind="' + block.captionKind + '"' + paragraphAttrs(block, false) + '>' + label +
      list(block.runs).map((r) => runHtml(r)).join('') + '</p>';
  }
  const row = styleByName(block.style);
  return '<' + row.tag + ' class="' + row.cls + '"' + paragraphAttrs(block, true) + '>' + runsHtml(list(block.runs)) + '</' + row.tag + '>';
}
