// PageWrap: pictures, text boxes, drawing shapes and charts with the text
// running round them, between paragraphs, or behind or in front of it.
//
// The wrap lives on the element as data attributes, the source of truth; the
// inline style is rebuilt from them every time it is set, so a browser without
// the editor still draws a floated picture. What Word's anchor says that the
// editor cannot show travels untouched in `data-docx-anchor`.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const MODES = ['square', 'tight', 'through', 'top-bottom', 'behind', 'front'];
  const FLOATING = new Set(['square', 'tight', 'through']);
  const OUT_OF_FLOW = new Set(['behind', 'front']);
  const OWNED = ['float', 'clear', 'position', 'z-index', 'left', 'top', 'display', 'margin-top', 'margin-bottom',
    'margin-left', 'margin-right', 'shape-outside', 'shape-margin'];
  const WRAP_ATTRS = ['data-wrap', 'data-wrap-side', 'data-wrap-dist', 'data-anchor-h', 'data-anchor-v'];
  const BEHIND_FRONT_SELECTOR = ['img', '.s-textbox', '.s-shape', '.s-chart']
    .map((s) => s + '[data-wrap="behind"],' + s + '[data-wrap="front"]').join(',');
  // Word's wrap polygon is drawn on a square of this many units a side.
  const POLY_SQUARE = 21600;
  const POLY_MAX_POINTS = 4096;

  function round2(n) {
    return Math.round(n * 100) / 100;
  }

  function px(n) {
    return round2(n) + 'px';
  }

  function finite(v) {
    const n = Number(v);
    return Number.isFinite(n) ? n : 0;
  }

  function validMode(mode) {
    return MODES.includes(mode);
  }

  function posText(p) {
    if (!p) return '';
    const from = p.from || '';
    if (p.align) return from + ':align:' + p.align;
    return from + ':offset:' + round2(finite(p.offset));
  }

  function posParse(text) {
    const parts = String(text ?? '').split(':');
    if (parts.length < 3) return { from: parts[0] || '', offset: 0 };
    if (parts[1] === 'align') return { from: parts[0], align: parts[2], offset: 0 };
    return { from: parts[0], offset: finite(parts[2]) };
  }

  // A length of a computed or inline style ("12px", "auto", "") as px, 0 when none.
  function lengthPx(v) {
    const n = parseFloat(v);
    return Number.isFinite(n) ? n : 0;
  }

  function fromStyle(img) {
    const s = img && img.style;
    if (!s) return null;
    const margins = () => [lengthPx(s.marginTop), lengthPx(s.marginBottom), lengthPx(s.marginLeft), lengthPx(s.marginRight)];
    if (s.position === 'absolute') {
      return {
        mode: lengthPx(s.zIndex) < 0 ? 'behind' : 'front', side: '', dist: [0, 0, 0, 0],
        h: { from: 'column', offset: lengthPx(s.left) }, v: { from: 'page', offset: lengthPx(s.top) }, extra: '',
      };
    }
    const fl = s.cssFloat || s.float;
    if (fl === 'left' || fl === 'right') {
      return {
        mode: 'square', side: fl === 'left' ? 'right' : 'left', dist: margins(),
        h: { from: 'column', align: fl, offset: 0 }, v: { from: 'paragraph', offset: 0 }, extra: '',
      };
    }
    if (s.clear === 'both') {
      const m = margins();
      let align = 'center';
      if (s.marginLeft === '0px' && s.marginRight === 'auto') align = 'left';
      else if (s.marginLeft === 'auto' && s.marginRight === '0px') align = 'right';
      return {
        mode: 'top-bottom', side: '', dist: [m[0], m[1], 0, 0],
        h: { from: 'column', align, offset: 0 }, v: { from: 'paragraph', offset: 0 }, extra: '',
      };
    }
    return null;
  }

  function fromImg(img) {
    if (!img || !img.getAttribute) return null;
    const mode = img.getAttribute('data-wrap');
    if (!validMode(mode)) return fromStyle(img);
    const dist = String(img.getAttribute('data-wrap-dist') || '').split(',');
    return {
      mode,
      side: img.getAttribute('data-wrap-side') || '',
      dist: [0, 1, 2, 3].map((i) => finite(dist[i])),
      h: posParse(img.getAttribute('data-anchor-h')),
      v: posParse(img.getAttribute('data-anchor-v')),
      extra: img.getAttribute('data-docx-anchor') || '',
    };
  }

  function distOf(wrap) {
    const d = Array.isArray(wrap.dist) ? wrap.dist : [];
    return [0, 1, 2, 3].map((i) => finite(d[i]));
  }

  function attrsOf(wrap) {
    if (!wrap || !validMode(wrap.mode)) return {};
    const out = { 'data-wrap': wrap.mode };
    if (wrap.side) out['data-wrap-side'] = wrap.side;
    const d = distOf(wrap);
    if (d.some((n) => n !== 0)) out['data-wrap-dist'] = d.map(round2).join(',');
    for (const [name, p] of [['data-anchor-h', wrap.h], ['data-anchor-v', wrap.v]]) {
      const t = posText(p);
      if (t && t !== ':offset:0') out[name] = t;
    }
    if (wrap.extra) out['data-docx-anchor'] = String(wrap.extra);
    return out;
  }

  // The side the object floats to: "left" or "right".
  function floatSide(wrap, opts) {
    if (wrap.side === 'left') return 'right';
    if (wrap.side === 'right') return 'left';
    const h = wrap.h || {};
    if (h.align === 'right' || h.align === 'outside') return 'right';
    if (h.align === 'left' || h.align === 'inside' || h.align === 'center') return 'left';
    const o = opts || {};
    if (o.colWidth > 0 && finite(h.offset) + finite(o.width) / 2 > o.colWidth / 2) return 'right';
    return 'left';
  }

  // The polygon Word kept for a tight or through wrap, as points, or null. A
  // polygon that cannot be read (not JSON, under three points, over the limit,
  // a point that is not two finite numbers) gives none: the wrap is square.
  function polygonOf(wrap) {
    if (!wrap || (wrap.mode !== 'tight' && wrap.mode !== 'through') || !wrap.extra) return null;
    let parsed;
    try {
      parsed = JSON.parse(String(wrap.extra));
    } catch {
      return null;
    }
    const poly = parsed && typeof parsed === 'object' ? parsed.poly : null;
    if (!Array.isArray(poly) || poly.length < 3 || poly.length > POLY_MAX_POINTS) return null;
    const points = [];
    for (const p of poly) {
      if (!Array.isArray(p) || p.length < 2) return null;
      const x = p[0];
      const y = p[1];
      if (typeof x !== 'number' || typeof y !== 'number' || !Number.isFinite(x) || !Number.isFinite(y)) return null;
      points.push([x, y]);
    }
    return points;
  }

  function shapeFor(wrap) {
    const points = polygonOf(wrap);
    if (!points) return '';
    const pct = (n) => round2(n / (POLY_SQUARE / 100)) + '%';
    return 'polygon(' + points.map((p) => pct(p[0]) + ' ' + pct(p[1])).join(', ') + ')';
  }

  function styleFor(wrap, opts) {
    if (!wrap || !validMode(wrap.mode)) return {};
    const [t, b, l, r] = distOf(wrap);
    const h = wrap.h || {};
    if (FLOATING.has(wrap.mode)) {
      const side = floatSide(wrap, opts);
      const out = { float: side, 'margin-top': px(t), 'margin-bottom': px(b) };
      if (side === 'left') {
        out['margin-left'] = '0px';
        out['margin-right'] = px(r);
      } else {
        out['margin-left'] = px(l);
        out['margin-right'] = '0px';
      }
      const shape = shapeFor(wrap);
      if (shape) {
        out['shape-outside'] = shape + ' border-box';
        out['shape-margin'] = px(side === 'left' ? r : l);
      }
      return out;
    }
    if (wrap.mode === 'top-bottom') {
      const atLeft = h.align === 'left' || h.align === 'inside' || (!h.align && finite(h.offset) > 0);
      const atRight = h.align === 'right' || h.align === 'outside';
      return {
        clear: 'both', 'margin-top': px(t), 'margin-bottom': px(b),
        'margin-left': atLeft ? (h.align ? '0px' : px(finite(h.offset))) : 'auto',
        'margin-right': atRight ? '0px' : 'auto',
      };
    }
    return {
      position: 'absolute', 'z-index': wrap.mode === 'behind' ? '-1' : '1', left: '0px', top: '0px',
      'margin-top': '0px', 'margin-bottom': '0px', 'margin-left': '0px', 'margin-right': '0px',
    };
  }

  function apply(img, wrap, opts) {
    if (!img) return img;
    const valid = wrap && validMode(wrap.mode);
    for (const a of WRAP_ATTRS) img.removeAttribute(a);
    if (!valid) img.removeAttribute('data-docx-anchor');
    for (const p of OWNED) img.style.removeProperty(p);
    // All four margins are owned, so the shorthand is too (some style
    // implementations keep it after its longhands are removed).
    img.style.removeProperty('margin');
    if (valid) {
      const attrs = attrsOf(wrap);
      for (const name of Object.keys(attrs)) img.setAttribute(name, attrs[name]);
      const style = styleFor(wrap, opts);
      for (const name of Object.keys(style)) img.style.setProperty(name, style[name]);
    }
    if (img.getAttribute('style') !== null && !img.getAttribute('style').trim()) img.removeAttribute('style');
    return img;
  }

  // The text with trailing white space taken off and one ";" at its end, in
  // one backward scan (a regular expression over a long run of blanks took
  // quadratic time).
  function withSemicolon(style) {
    const text = String(style ?? '');
    let end = text.length;
    while (end > 0 && /\s/.test(text[end - 1])) end -= 1;
    const body = text.slice(0, end);
    return body.endsWith(';') ? body : body + ';';
  }

  function markup(wrap, baseStyle, opts) {
    const base = String(baseStyle ?? '');
    if (!wrap || !validMode(wrap.mode)) return base.trim() ? ' style="' + Text.escapeHtml(base) + '"' : '';
    const attrs = attrsOf(wrap);
    let out = '';
    for (const name of Object.keys(attrs)) out += ' ' + name + '="' + Text.escapeHtml(attrs[name]) + '"';
    const style = styleFor(wrap, opts);
    let css = base.trim() ? withSemicolon(base) : '';
    for (const name of Object.keys(style)) css += name + ':' + style[name] + ';';
    return out + ' style="' + Text.escapeHtml(css) + '"';
  }

  function strayShape(img) {
    if (!img || !img.style) return false;
    const has = img.style.getPropertyValue('shape-outside') || img.style.getPropertyValue('shape-margin');
    if (!has) return false;
    return !shapeFor(fromImg(img));
  }

  function isFloat(img) {
    return !!img && !!img.getAttribute && FLOATING.has(img.getAttribute('data-wrap'));
  }

  function isBehindFront(img) {
    return !!img && !!img.getAttribute && OUT_OF_FLOW.has(img.getAttribute('data-wrap'));
  }

  function generated(node) {
    return !!node && node.nodeType === 1 && node.hasAttribute('data-orvelpage-generated');
  }

  function floatingBox(node) {
    return !!node && node.nodeType === 1 && node.matches(BEHIND_FRONT_SELECTOR);
  }

  // The flow's block holding a node (its child of the flow).
  function blockOf(flow, node) {
    let n = node;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n;
  }

  // The paragraph an object is anchored in: after a picture or shape (its
  // figure's, in a figure), before a text box (after, when none is before).
  function anchorOf(flow, obj) {
    const isBox = obj.classList.contains('s-textbox');
    const own = blockOf(flow, obj.closest('figure') || obj) || obj;
    const after = () => {
      let n = own.nextElementSibling;
      while (n && generated(n)) n = n.nextElementSibling;
      return n;
    };
    const before = () => {
      let n = own.previousElementSibling;
      while (n && (generated(n) || floatingBox(n))) n = n.previousElementSibling;
      return n;
    };
    const found = isBox ? before() || after() : after();
    return found || own;
  }

  function sizeOf(obj) {
    const r = obj.getBoundingClientRect();
    if (r.width || r.height) return { width: r.width, height: r.height };
    return { width: finite(obj.getAttribute('width')), height: finite(obj.getAttribute('height')) };
  }

  function placeAnchored(flow, pages) {
    if (!flow) return 0;
    const list = Array.isArray(pages) ? pages : [];
    const fr = flow.getBoundingClientRect();
    const view = flow.ownerDocument.defaultView;
    const cs = view ? view.getComputedStyle(flow) : null;
    const padL = cs ? lengthPx(cs.paddingLeft) : 0;
    const padR = cs ? lengthPx(cs.paddingRight) : 0;
    let placed = 0;
    for (const obj of Array.from(flow.querySelectorAll(BEHIND_FRONT_SELECTOR))) {
      const wrap = fromImg(obj);
      if (!wrap) continue;
      const anchor = anchorOf(flow, obj);
      const ar = anchor.getBoundingClientRect();
      let page = list[0] || null;
      for (const p of list) if (p.top <= ar.top) page = p;
      const { width, height } = sizeOf(obj);
      const h = wrap.h || {};
      const v = wrap.v || {};
      const hb = h.from === 'page' && page
        ? { left: page.left, width: page.width }
        : { left: fr.left + padL, width: fr.width - padL - padR };
      let vb;
      if (v.from === 'page' && page) vb = { top: page.top, height: page.height };
      else if (v.from === 'margin' && page) {
        vb = { top: page.top + finite(page.marginTop), height: page.height - finite(page.marginTop) - finite(page.marginBottom) };
      } else vb = { top: ar.top, height: ar.height };
      let x;
      if (h.align === 'right' || h.align === 'outside') x = hb.left + hb.width - width;
      else if (h.align === 'center') x = hb.left + (hb.width - width) / 2;
      else if (h.align === 'left' || h.align === 'inside') x = hb.left;
      else x = hb.left + finite(h.offset);
      let y;
      if (v.align === 'bottom' || v.align === 'outside') y = vb.top + vb.height - height;
      else if (v.align === 'center') y = vb.top + (vb.height - height) / 2;
      else if (v.align === 'top' || v.align === 'inside') y = vb.top;
      else y = vb.top + finite(v.offset);
      const left = px(x - fr.left);
      const top = px(y - fr.top);
      if (obj.style.left !== left) obj.style.left = left;
      if (obj.style.top !== top) obj.style.top = top;
      placed += 1;
    }
    return placed;
  }

  const PageWrap = {
    MODES,
    OWNED,
    BEHIND_FRONT_SELECTOR,
    posText,
    posParse,
    fromImg,
    fromStyle,
    attrsOf,
    styleFor,
    shapeFor,
    apply,
    markup,
    withSemicolon,
    strayShape,
    isFloat,
    isBehindFront,
    placeAnchored,
  };

  root.PageWrap = PageWrap;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageWrap;
})(typeof window !== 'undefined' ? window : globalThis);
