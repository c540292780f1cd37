// The runs of an element's inline content: a walk of its nodes in document
// order carrying the marks down the tree, then neighbouring runs of the same
// marks merged.

const MARKS = ['b', 'i', 'u', 'strike', 'sup', 'sub', 'mono', 'color', 'highlight', 'sizePt', 'font', 'link', 'change', 'cite',
  'sdt', 'sdtPr', 'mark', 'fld', 'fldCode', 'fldForm', 'lang', 'langEastAsia', 'langBidi', 'fontCs', 'fontEastAsia', 'fontHint', 'noProof', 'hidden', 'caps', 'smallCaps', 'rtl', 'kept', 'linkOwnLook'];
const MARK_TAGS = { b: 'b', strong: 'b', i: 'i', em: 'i', u: 'u', s: 'strike', strike: 'strike', del: 'strike', sup: 'sup', sub: 'sub', code: 'mono' };
const OBJECT_KEYS = ['br', 'math', 'noteId', 'field', 'picture', 'xref'];
// Elements that stand as lines of their own inside what is read as one
// paragraph: their runs are parted from the runs around them by a break.
const LINE_TAGS = new Set(['p', 'div', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'pre', 'li', 'section', 'article',
  'figure', 'figcaption', 'details', 'summary', 'ul', 'ol', 'table', 'tr', 'td', 'th', 'nav', 'header', 'footer', 'aside']);

function sameMarks(a, b) {
  for (const k of MARKS) if (a[k] !== b[k]) return false;
  return list(a.comments).join(' ') === list(b.comments).join(' ');
}

function isObjectRun(r) { return OBJECT_KEYS.some((k) => Boolean(r[k])); }

// The marks an element adds for its content.
function marksOf(el, marks, counter) {
  const out = Object.assign({}, marks);
  const tag = el.localName;
  const change = (tag === 'ins' || tag === 'del') ? el.getAttribute('data-change') : null;
  if (has(MARK_TAGS, tag) && !(tag === 'del' && change)) out[MARK_TAGS[tag]] = true;
  if (tag === 'a') {
    const href = el.getAttribute('href');
    if (linkOk(href)) {
      out.link = href;
      if (el.hasAttribute('data-orvelpage-own-look')) out.linkOwnLook = true;
      else delete out.linkOwnLook;
    }
  }
  if (change) out.change = change;
  const comment = el.getAttribute('data-comment');
  if (comment) {
    const ids = list(out.comments).slice();
    for (const id of comment.split(/\s+/)) if (id && !ids.includes(id)) ids.push(id);
    out.comments = ids;
  }
  const sdt = el.getAttribute('data-orvelpage-sdt');
  if (sdt && SDT_ID.test(sdt)) {
    out.sdt = sdt;
    const pr = el.getAttribute('data-orvelpage-sdt-pr');
    if (pr && SDT_PR.test(pr)) out.sdtPr = pr;
    else delete out.sdtPr;
  }
  const code = el.getAttribute('data-orvelpage-field-code');
  if (code && FIELD_CODE.test(code)) {
    out.fld = 'fld' + (++counter.n);
    out.fldCode = code;
    const form = el.getAttribute('data-orvelpage-field-form');
    if (form && FIELD_FORM.test(form)) out.fldForm = form;
    else delete out.fldForm;
  }
  const mark = el.getAttribute('data-orvelpage-bookmark');
  if (mark && MARK_NAME.test(mark)) out.mark = mark;
  const lang = el.getAttribute('lang');
  if (lang && LANG_TAG.test(lang)) out.lang = lang;
  const eastAsia = el.getAttribute('data-orvelpage-lang-east-asia');
  if (eastAsia && LANG_TAG.test(eastAsia)) out.langEastAsia = eastAsia;
  const bidi = el.getAttribute('data-orvelpage-lang-bidi');
  if (bidi && LANG_TAG.test(bidi)) out.langBidi = bidi;
  const fontCs = el.getAttribute('data-orvelpage-font-cs');
  if (scriptFontOk(fontCs)) out.fontCs = fontCs;
  const fontEastAsia = el.getAttribute('data-orvelpage-font-east-asia');
  if (scriptFontOk(fontEastAsia)) out.fontEastAsia = fontEastAsia;
  const hint = el.getAttribute('data-orvelpage-font-hint');
  if (hint && FONT_HINT.test(hint)) out.fontHint = hint;
  if (el.hasAttribute('data-orvelpage-noproof')) out.noProof = true;
  if (el.hasAttribute('data-orvelpage-hidden')) out.hidden = true;
  if (el.hasAttribute('data-orvelpage-rtl')) out.rtl = true;
  if (el.hasAttribute('data-orvelpage-caps')) out.caps = true;
  if (el.hasAttribute('data-orvelpage-smallcaps')) out.smallCaps = true;
  const kept = el.getAttribute('data-orvelpage-kept');
  if (kept && KEPT_OK.test(kept)) out.kept = kept;
  if (el.hasAttribute('style') && el.style) styleMarks(el.style, out);
  return out;
}

function styleMarks(style, out) {
  const weight = style.fontWeight;
  if (weight === 'bold' || weight === 'bolder' || Number(weight) >= 600) out.b = true;
  if (style.fontStyle === 'italic') out.i = true;
  const line = style.textDecorationLine || style.textDecoration || '';
  if (/underline/.test(line)) out.u = true;
  if (/line-through/.test(line)) out.strike = true;
  if (style.color) out.color = hex(style.color);
  if (style.backgroundColor) out.highlight = hex(style.backgroundColor);
  const size = /^([\d.]+)(pt|px)$/.exec(style.fontSize || '');
  if (size) out.sizePt = size[2] === 'pt' ? parseFloat(size[1]) : roundTo(parseFloat(size[1]) * 0.75, 0);
  if (style.fontFamily) {
    const font = style.fontFamily.split(',')[0].replace(/["']/g, '').trim();
    if (font) out.font = font;
  }
}

// The marks of a field's look, without the structure it stands in (links,
// changes, content controls, bookmarks, complex fields), which the field's
// own markup does not carry.
const STRUCTURE_MARKS = new Set(['link', 'change', 'cite', 'sdt', 'sdtPr', 'mark', 'fld', 'fldCode', 'fldForm', 'comments']);

function lookOf(run, marks) {
  const look = {};
  for (const k of Object.keys(marks)) if (!STRUCTURE_MARKS.has(k)) look[k] = marks[k];
  return withMarks(run, look);
}

function withMarks(run, marks) {
  for (const k of Object.keys(marks)) {
    const v = marks[k];
    if (v === undefined || v === '' || v === false) continue;
    run[k] = Array.isArray(v) ? v.slice() : v;
  }
  return run;
}

// An inline picture's run, or null for a picture without data; a picture
// inside a link keeps the link.
function pictureRun(img, marks) {
  const source = pictureSource(sourceOf(img));
  if (!source.data || !source.mime) return null;
  const standIn = img.hasAttribute('data-orvelpage-original');
  const attrNum = (name) => { const n = Number(img.getAttribute(name)); return n > 0 ? n : 0; };
  const natural = naturalOf(img);
  const width = drawnWidth(img) || attrNum('width') || (standIn ? 0 : natural.width);
  const shape = aspectParts(img);
  let height;
  if (width && shape) height = width * shape.b / shape.a;
  else height = inlinePx(img, 'height') || attrNum('height') ||
    (!standIn && width && natural.width && natural.height ? roundTo(width * natural.height / natural.width, 0) : 0);
  const picture = { mime: source.mime, data: source.data, widthPx: width, heightPx: height, alt: img.getAttribute('alt') || '' };
  const c = cropOf(img);
  if (c) picture.crop = c;
  const t = turnOf(img);
  if (t) picture.turn = t;
  const line = lineOf(img);
  if (line) picture.line = line;
  const preview = previewOf(img);
  if (preview) picture.preview = preview;
  const object = objectOf(img);
  if (object) picture.object = object;
  const run = { text: '', picture: picture };
  if (marks && linkOk(marks.link)) run.link = marks.link;
  return run;
}

// The run an element stands for, when it is one inline object; undefined
// when the walk goes on into its children, null when it gives nothing.
function objectRun(el, marks, options) {
  const tag = el.localName;
  if (el.namespaceURI === SVG_NS || el.hasAttribute('data-orvelpage-generated')) return null;
  if (options.skipLists && (tag === 'ul' || tag === 'ol')) return null;
  if (tag === 'br') return withMarks({ text: '', br: true }, marks);
  if (tag === 'img') return pictureRun(el, marks);
  if (tag === 'sup' && el.classList.contains('footnote-ref') && el.getAttribute('data-note-id')) {
    return { text: '', noteId: el.getAttribute('data-note-id') };
  }
  const field = el.getAttribute('data-field');
  if (field === 'caption-label') return null;
  if (field === 'xref' && el.getAttribute('data-xref')) {
    const show = el.getAttribute('data-xref-show');
    return withMarks({ text: el.textContent, xref: el.getAttribute('data-xref'), xrefShow: XREF_SHOWS.includes(show) ? show : 'label' }, marks);
  }
  if (FIELDS.includes(field)) return lookOf(field === 'date' ? { text: el.textContent, field: 'date' } : { text: '', field: field }, marks);
  if (field === 'cite') {
    const keys = text(el.getAttribute('data-cite')).split(/\s+/).filter(Boolean);
    if (!keys.length) return withMarks({ text: el.textContent }, marks);
    const note = el.getAttribute('data-cite-note');
    const run = withMarks({ text: note || el.textContent }, marks);
    run.cite = keys.join(' ');
    const located = locatorsFor(keys, parseJson(el.getAttribute('data-cite-locators')));
    if (located) run.citeLocators = located;
    return Object.assign(run, citeMarksOf(el));
  }
  if (el.classList && el.classList.contains('s-math')) {
    const tex = el.getAttribute('data-tex') || '';
    return { text: '', math: tex, omml: keptOmml(el.getAttribute('data-orvelpage-omml')) || ommlOf(tex, false) };
  }
  return undefined;
}

// The OMML of one equation as Word wrote it, or '' for anything else; the
// Word writer checks it again.
function keptOmml(omml) {
  return typeof omml === 'string' && omml.length <= 1048576 && omml.startsWith('<m:oMath>') &&
    omml.endsWith('</m:oMath>') ? omml : '';
}

function ommlOf(tex, display) {
  const eq = equations();
  const made = eq ? eq.render(tex, display ? undefined : { display: false }) : null;
  return isObject(made) && typeof made.omml === 'string' ? made.omml : '';
}

function runsOf(el, options) {
  const o = options || {};
  const counter = { n: 0 };
  const out = [];
  let pendingBreak = false;
  const push = (run) => {
    if (pendingBreak && out.length && !out[out.length - 1].br) out.push({ text: '', br: true });
    pendingBreak = false;
    out.push(run);
  };
  const start = {};
  const ownLang = el.getAttribute && el.getAttribute('lang');
  if (ownLang && LANG_TAG.test(ownLang)) start.lang = ownLang;
  // Frames: [node, marks] to read, or [null, null] where a line of its own ends.
  const stack = [];
  for (let c = el.lastChild; c; c = c.previousSibling) stack.push([c, start]);
  while (stack.length) {
    const [node, marks] = stack.pop();
    if (node === null) { pendingBreak = true; continue; }
    if (node.nodeType === 3) {
      if (node.data) push(withMarks({ text: node.data }, marks));
      continue;
    }
    if (node.nodeType !== 1) continue;
    const run = objectRun(node, marks, o);
    if (run === null) continue;
    if (run) { push(run); continue; }
    const inner = marksOf(node, marks, counter);
    if (LINE_TAGS.has(node.localName)) {
      if (out.length) pendingBreak = true;
      stack.push([null, null]);
    }
    for (let c = node.lastChild; c; c = c.previousSibling) stack.push([c, inner]);
  }
  return mergeRuns(out);
}

function mergeRuns(runs) {
  const merged = [];
  for (const r of runs) {
    const last = merged[merged.length - 1];
    if (last && !isObjectRun(last) && !isObjectRun(r) && !last.cite && !r.cite && sameMarks(last, r)) last.text += r.text;
    else merged.push(r);
  }
  const kept = merged.filter((r) => r.text !== '' || isObjectRun(r));
  let prev = null;
  for (const r of kept) {
    if (prev && r.sdt && prev.sdt === r.sdt) delete r.sdtPr;
    if (prev && r.fld && prev.fld === r.fld) {
      delete r.fldCode;
      delete r.fldForm;
    }
    prev = r;
  }
  return kept;
}

// A line break at the end of a line draws nothing: one trailing break run is
// the writer's own or the editor's, and is no line of the text.
function dropTrailingBreak(runs) {
  if (runs.length && runs[runs.length - 1].br === true) runs.pop();
  return runs;
}
