// Picture elements and inline drawings of the flow read into model blocks.

// State of one reading of the flow: the pictures of its inline drawings that
// the caller drew, and how many heading lists the document has. Set at the
// start of the reading and emptied at its end, also when it fails.
const readState = { drawings: null, lists: 0, source: null, size: null };

function aspectParts(img) {
  const m = /^([\d.]+)\s*(?:\/\s*([\d.]+))?$/.exec(inlineValue(img, 'aspect-ratio'));
  if (!m) return null;
  const a = parseFloat(m[1]);
  const b = m[2] === undefined ? 1 : parseFloat(m[2]);
  return a > 0 && b > 0 ? { a: a, b: b } : null;
}

function inlinePx(el, prop) {
  const m = /^([\d.]+)px$/.exec(inlineValue(el, prop));
  return m ? parseFloat(m[1]) : 0;
}

// The model's image block of a picture element.
function imageBlock(img) {
  const source = pictureSource(sourceOf(img));
  const standIn = img.hasAttribute('data-orvelpage-original');
  const ml = inlineValue(img, 'margin-left');
  const mr = inlineValue(img, 'margin-right');
  const align = ml === '0px' && mr === 'auto' ? 'left' : ml === 'auto' && mr === '0px' ? 'right' : '';
  const natural = naturalOf(img);
  const naturalW = natural.width || Number(img.getAttribute('width')) || 0;
  const naturalH = natural.height || Number(img.getAttribute('height')) || 0;
  const block = {
    kind: 'image',
    align: align,
    mime: source.mime || 'image/png',
    data: source.data || '',
    alt: img.getAttribute('alt') || '',
    widthPx: standIn ? 0 : naturalW,
    heightPx: standIn ? 0 : naturalH,
  };
  const d = drawnWidth(img);
  const shape = aspectParts(img);
  if (standIn) {
    block.widthPx = d;
    block.heightPx = d && shape ? d * shape.b / shape.a : inlinePx(img, 'height');
  } else if (d > 0) {
    if (shape) block.heightPx = d * shape.b / shape.a;
    else if (naturalW > 0 && naturalH > 0) block.heightPx = d * naturalH / naturalW;
    block.widthPx = d;
  }
  const c = cropOf(img);
  if (c) block.crop = c;
  const t = turnOf(img);
  if (t) block.turn = t;
  const line = lineOf(img);
  if (line) block.line = line;
  const preview = previewOf(img);
  if (preview) block.preview = preview;
  const chart = img.getAttribute('data-orvelpage-chart');
  if (chart && CHARTEX_ID.test(chart)) block.chartPart = { id: chart };
  const object = objectOf(img);
  if (object) block.object = object;
  // A picture that is a link stands in its link, inside the figure.
  const link = img.parentElement && img.parentElement.localName === 'a' ? img.parentElement : null;
  if (link && linkOk(link.getAttribute('href'))) block.link = link.getAttribute('href');
  const holder = link ? link.parentElement : img.parentElement;
  if (holder && holder.hasAttribute('data-keep-with-next')) block.keepNext = true;
  const wrap = wrapOf(img);
  if (wrap) {
    block.wrap = wrap;
    block.align = '';
  }
  return block;
}

// The wrap of a picture, text box, shape or chart element, or null.
function wrapOf(el) {
  const w = wrapper();
  const wrap = w ? w.fromImg(el) : null;
  return isObject(wrap) ? wrap : null;
}

// The inline drawings of an element: drawings of the document, not the
// editor's own (charts, generated layers).
function drawingsIn(el) {
  const all = el.namespaceURI === SVG_NS && el.localName === 'svg' ? [el] : Array.from(el.getElementsByTagName('svg'));
  return all.filter((svg) => svg.namespaceURI === SVG_NS && !svg.closest('.s-chart, [data-orvelpage-generated]'));
}

function drawingName(svg) {
  const title = Array.from(svg.children).find((c) => c.localName === 'title');
  const name = title ? title.textContent.trim() : '';
  return name || svg.getAttribute('aria-label') || '';
}

// A drawing as the picture its caller drew of it, else a caption naming it,
// so that it is not lost without a trace.
function drawingBlock(svg) {
  const picture = readState.drawings && typeof readState.drawings.get === 'function' ? readState.drawings.get(svg) : null;
  const name = drawingName(svg);
  if (isObject(picture) && typeof picture.data === 'string' && /^[A-Za-z0-9+/]+=*$/.test(picture.data)) {
    return { kind: 'image', align: '', mime: 'image/png', data: picture.data, alt: name,
      widthPx: finite(picture.widthPx) ? picture.widthPx : 0, heightPx: finite(picture.heightPx) ? picture.heightPx : 0 };
  }
  return captionBlock('[' + (name || 'Drawing') + ']');
}

function captionBlock(words) {
  return { kind: 'p', style: 'Caption', align: 'center', indentEm: 0, keepNext: false, keepTogether: false, runs: [{ text: words }] };
}
