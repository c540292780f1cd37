/* Paste: rebuilds HTML that arrives from outside (a paste, a drop, an imported HTML
 * file) from scratch out of the model's small vocabulary.
 *
 * Nothing is copied across: every element kept is made anew in the editor's
 * document, and whatever has no equivalent becomes its text. It counts what it left
 * out and words the notice after large pictures are added.
 */
(function (root) {
  'use strict';

  const HTML_NS = 'http://www.w3.org/1999/xhtml';
  const LARGE_PICTURE_BYTES = 8 * 1024 * 1024;
  // A picture taken in must open again: the package's opening limit for media.
  const MEDIA_LIMIT = 512 * 1024 * 1024;
  const MAX_SPAN = 64;

  const BLOCK_STYLE = {
    h1: 's-h1', h2: 's-h2', h3: 's-h3', h4: 's-h4', h5: 's-h5', h6: 's-h6',
    p: 's-body', div: 's-body', section: 's-body', article: 's-body',
    blockquote: 's-quote', pre: 's-code', figcaption: 's-caption'
  };
  const STYLE_TAG = {
    's-h1': 'h1', 's-h2': 'h2', 's-h3': 'h3', 's-h4': 'h4', 's-h5': 'h5', 's-h6': 'h6',
    's-quote': 'blockquote', 's-code': 'pre'
  };
  const INLINE_MARK = {
    strong: 'bold', b: 'bold', em: 'italic', i: 'italic', u: 'underline', ins: 'underline',
    s: 'strike', strike: 'strike', del: 'strike', sup: 'sup', sub: 'sub', code: 'code', mark: 'mark'
  };
  const REFUSED = new Set(['script', 'style', 'link', 'meta', 'iframe', 'object', 'embed', 'applet', 'form', 'input',
    'button', 'select', 'textarea', 'noscript', 'template', 'audio', 'video', 'source', 'canvas', 'map', 'area',
    'base', 'svg']);
  const BLOCKISH = 'h1, h2, h3, h4, h5, h6, p, div, section, article, blockquote, pre, figcaption, ul, ol, table, li, tr';
  const FIELD_KINDS = { cite: true, date: true };
  const PREVIEW_DATA = /^data:image\/(x-emf|x-wmf|tiff|vnd\.ms-photo)[;,]/i;
  const WIDTH_VALUE = /^\s*\d+(\.\d+)?(px|%)\s*$/;
  const HEIGHT_VALUE = /^\s*\d+(\.\d+)?px\s*$/;
  const RATIO_VALUE = /^\s*\d+(\.\d+)?(\s*\/\s*\d+(\.\d+)?)?\s*$/;

  function keptLink(v) { return /^(https?:|mailto:|tel:|#)/i.test(String(v)); }
  function unsafeLink(v) {
    const t = String(v).replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+/, '');
    return /^(javascript|vbscript|data):/i.test(t);
  }

  function lower(node) { return String(node.localName || '').toLowerCase(); }
  function refused(node) { return node.namespaceURI !== HTML_NS || REFUSED.has(lower(node)); }

  function styleOf(node, prop) {
    const s = node.style;
    if (!s) return '';
    const v = s.getPropertyValue ? s.getPropertyValue(prop) : '';
    return v ? String(v).trim() : '';
  }

  function copyMarks(m) {
    const o = {};
    Object.keys(m).forEach((k) => { o[k] = m[k]; });
    return o;
  }

  function Builder(doc) {
    this.doc = doc;
    this.frag = doc.createDocumentFragment();
    this.cur = null;
    this.wlist = null;
    this.counts = { remoteImages: 0, localImages: 0, refused: 0, unsafeLinks: 0 };
  }

  Builder.prototype.make = function (tag) { return this.doc.createElement(tag); };

  Builder.prototype.block = function (style) {
    const el = this.make(STYLE_TAG[style] || 'p');
    el.className = style;
    return el;
  };

  Builder.prototype.paragraph = function (style) {
    if (!this.cur) this.cur = this.block(style || 's-body');
    return this.cur;
  };

  Builder.prototype.close = function () {
    const p = this.cur;
    if (!p) return;
    this.cur = null;
    while (p.lastChild && p.lastChild.nodeType === 3 && !/\S/.test(p.lastChild.nodeValue)) p.removeChild(p.lastChild);
    if (p.firstChild) this.frag.appendChild(p);
  };

  function hasContent(el) {
    return !!el.firstChild;
  }

  // ---- inline runs ------------------------------------------------------------

  Builder.prototype.wrapText = function (text, marks) {
    let node = this.doc.createTextNode(text);
    const css = [];
    if (marks.color) css.push('color:' + marks.color);
    if (marks.background) css.push('background-color:' + marks.background);
    if (marks.size) css.push('font-size:' + marks.size);
    if (marks.family) css.push('font-family:' + marks.family);
    let el;
    if (css.length) { el = this.make('span'); el.setAttribute('style', css.join(';')); el.appendChild(node); node = el; }
    const order = [['code', 'code'], ['sub', 'sub'], ['sup', 'sup'], ['strike', 's'], ['underline', 'u'], ['italic', 'em'], ['bold', 'strong']];
    for (let i = 0; i < order.length; i++) {
      if (!marks[order[i][0]]) continue;
      el = this.make(order[i][1]);
      el.appendChild(node);
      node = el;
    }
    if (marks.link) { el = this.make('a'); el.setAttribute('href', marks.link); el.appendChild(node); node = el; }
    if (marks.field) {
      el = this.make('span');
      el.className = 'doc-field';
      el.setAttribute('data-field', marks.field);
      el.setAttribute('data-cite-unresolved', '1');
      el.appendChild(node);
      node = el;
    }
    return node;
  };

  Builder.prototype.marksOf = function (node, marks) {
    const m = copyMarks(marks);
    const tag = lower(node);
    const mark = INLINE_MARK[tag];
    if (mark === 'mark') {
      if (!m.background) m.background = '#fff176';
    } else if (mark) {
      m[mark] = true;
    }
    const weight = styleOf(node, 'font-weight');
    if (weight === 'bold' || weight === 'bolder' || (/^\d+$/.test(weight) && Number(weight) >= 600)) m.bold = true;
    const fs = styleOf(node, 'font-style');
    if (fs === 'italic' || fs === 'oblique') m.italic = true;
    const deco = (styleOf(node, 'text-decoration-line') + ' ' + styleOf(node, 'text-decoration')).toLowerCase();
    if (deco.indexOf('underline') >= 0) m.underline = true;
    if (deco.indexOf('line-through') >= 0) m.strike = true;
    const color = styleOf(node, 'color');
    if (color) m.color = color;
    const bg = styleOf(node, 'background-color');
    if (bg && bg.toLowerCase() !== 'transparent') m.background = bg;
    const size = styleOf(node, 'font-size');
    if (size) m.size = size;
    const family = styleOf(node, 'font-family');
    if (family) m.family = family;
    const va = styleOf(node, 'vertical-align');
    if (va === 'super') m.sup = true;
    if (va === 'sub') m.sub = true;
    if (tag === 'a' && node.hasAttribute('href')) {
      const href = node.getAttribute('href');
      if (keptLink(href)) m.link = href;
      else if (unsafeLink(href)) this.counts.unsafeLinks++;
    }
    if (tag === 'span' && FIELD_KINDS[node.getAttribute('data-field')] === true) m.field = node.getAttribute('data-field');
    return m;
  };

  Builder.prototype.picture = function (node) {
    const src = node.getAttribute('src') || '';
    if (/^data:image\//i.test(src)) {
      const img = this.make('img');
      img.setAttribute('src', src);
      const alt = node.getAttribute('alt');
      if (alt) img.setAttribute('alt', alt);
      const width = styleOf(node, 'width');
      const ratio = styleOf(node, 'aspect-ratio');
      const height = styleOf(node, 'height');
      const css = [];
      const original = node.getAttribute('data-orvelpage-original');
      let sized = false;
      if (original && PREVIEW_DATA.test(original)) {
        img.setAttribute('data-orvelpage-original', original);
        sized = true;
      }
      const crop = node.getAttribute('data-orvelpage-crop');
      if (crop && /^[\d.\s,-]+$/.test(crop)) { img.setAttribute('data-orvelpage-crop', crop); sized = true; }
      const rotate = node.getAttribute('data-orvelpage-rotate');
      if (rotate && /^-?\d+(\.\d+)?$/.test(rotate)) { img.setAttribute('data-orvelpage-rotate', rotate); sized = true; }
      const flip = node.getAttribute('data-orvelpage-flip');
      if (flip && /^(h|v|hv|vh)$/.test(flip)) { img.setAttribute('data-orvelpage-flip', flip); sized = true; }
      if (sized) {
        if (WIDTH_VALUE.test(width)) css.push('width:' + width.trim());
        if (RATIO_VALUE.test(ratio)) css.push('aspect-ratio:' + ratio.trim());
        else if (crop && HEIGHT_VALUE.test(height)) css.push('height:' + height.trim());
      }
      if (css.length) img.setAttribute('style', css.join(';'));
      // The wrap's style is written over the size, so it comes after it.
      if (node.hasAttribute('data-wrap')) {
        try {
          const wrap = PageWrap.fromImg(node);
          if (wrap) PageWrap.apply(img, wrap);
        } catch { /* a wrap that cannot be read stays in line */ }
      }
      return img;
    }
    if (src.trim()) {
      if (/^(\/\/|https?:\/\/)/i.test(src.trim())) this.counts.remoteImages++;
      else this.counts.localImages++;
    }
    return null;
  };

  // Fills `target` with the inline runs of `node`'s children.
  Builder.prototype.fill = function (target, node, marks, skip) {
    const kids = node.childNodes;
    for (let i = 0; i < kids.length; i++) {
      const k = kids[i];
      if (skip && skip(k)) continue;
      this.inline(target, k, marks, skip);
    }
  };

  Builder.prototype.inline = function (target, k, marks, skip) {
    if (k.nodeType === 3) {
      if (k.nodeValue.length) target.appendChild(this.wrapText(k.nodeValue, marks));
      return;
    }
    if (k.nodeType !== 1) return;
    if (refused(k)) { this.counts.refused++; return; }
    const tag = lower(k);
    if (tag === 'br') { target.appendChild(this.make('br')); return; }
    if (tag === 'img') { const img = this.picture(k); if (img) target.appendChild(img); return; }
    this.fill(target, k, this.marksOf(k, marks), skip);
  };

  // ---- blocks ---------------------------------------------------------------------

  const WORD_LIST = /mso-list\s*:\s*l\d+\s+level(\d+)/i;
  const WORD_MARKER = /mso-list\s*:\s*ignore/i;

  function markerNumber(marker) {
    const m = /^(\d+)[.)]$/.exec(marker);
    return m ? Number(m[1]) : null;
  }

  Builder.prototype.wordItem = function (node, levelText) {
    let markerEl = null;
    const all = node.querySelectorAll('[style]');
    for (let i = 0; i < all.length; i++) {
      if (WORD_MARKER.test(all[i].getAttribute('style'))) { markerEl = all[i]; break; }
    }
    const marker = markerEl ? String(markerEl.textContent).replace(/[\s\u00a0]+/g, '') : '';
    const numbered = /^(\d+|[A-Za-z]|[ivxlcdmIVXLCDM]+)[.)]$/.test(marker);
    let level = Math.min(Number(levelText) || 1, 9);
    if (level < 1) level = 1;
    this.close();
    if (!this.wlist || this.wlist.numbered !== numbered) {
      const list = this.make(numbered ? 'ol' : 'ul');
      if (numbered) {
        const n = markerNumber(marker);
        if (n !== null && n > 1) list.setAttribute('start', String(n));
      }
      this.wlist = { el: list, numbered: numbered };
      this.frag.appendChild(list);
    }
    const li = this.make('li');
    if (level > 1) li.style.marginLeft = ((level - 1) * 2) + 'em';
    this.fill(li, node, {}, (k) => { return k === markerEl; });
    if (hasContent(li)) this.wlist.el.appendChild(li);
  };

  Builder.prototype.listItems = function (src, into, depth) {
    const kids = src.children;
    for (let i = 0; i < kids.length; i++) {
      const item = kids[i];
      if (lower(item) !== 'li') continue;
      const li = this.make('li');
      if (depth > 0) li.style.marginLeft = (depth * 2) + 'em';
      this.fill(li, item, {}, (k) => { return k.nodeType === 1 && (lower(k) === 'ul' || lower(k) === 'ol'); });
      if (hasContent(li)) into.appendChild(li);
      const inner = item.children;
      for (let j = 0; j < inner.length; j++) {
        const t = lower(inner[j]);
        if (t === 'ul' || t === 'ol') this.listItems(inner[j], into, depth + 1);
      }
    }
  };

  function spanValue(v) {
    if (!/^\d+$/.test(String(v || ''))) return null;
    const n = Number(v);
    return n >= 2 && n <= MAX_SPAN ? String(n) : null;
  }

  Builder.prototype.table = function (src) {
    const rows = [];
    const kids = src.children;
    for (let i = 0; i < kids.length; i++) {
      const t = lower(kids[i]);
      if (t === 'tr') rows.push(kids[i]);
      else if (t === 'thead' || t === 'tbody' || t === 'tfoot') {
        const inner = kids[i].children;
        for (let j = 0; j < inner.length; j++) if (lower(inner[j]) === 'tr') rows.push(inner[j]);
      }
    }
    const table = this.make('table');
    const head = this.make('thead');
    const body = this.make('tbody');
    const self = this;
    rows.forEach((tr) => {
      const row = self.make('tr');
      let hasTh = false;
      const cells = tr.children;
      for (let c = 0; c < cells.length; c++) {
        const ct = lower(cells[c]);
        if (ct !== 'td' && ct !== 'th') continue;
        if (ct === 'th') hasTh = true;
        const cell = self.make(ct);
        const cs = spanValue(cells[c].getAttribute('colspan'));
        if (cs) cell.setAttribute('colspan', cs);
        const rs = spanValue(cells[c].getAttribute('rowspan'));
        if (rs) cell.setAttribute('rowspan', rs);
        self.fill(cell, cells[c], {});
        if (!cell.firstChild) cell.appendChild(self.make('br'));
        row.appendChild(cell);
      }
      if (!row.firstChild) return;
      if (hasTh && !body.firstChild) head.appendChild(row); else body.appendChild(row);
    });
    if (head.firstChild) table.appendChild(head);
    if (body.firstChild) table.appendChild(body);
    if (table.firstChild) this.frag.appendChild(table);
  };

  Builder.prototype.walk = function (parent, inherited) {
    const kids = Array.prototype.slice.call(parent.childNodes);
    for (let i = 0; i < kids.length; i++) {
      const k = kids[i];
      if (k.nodeType === 3) {
        if (/\S/.test(k.nodeValue) || (this.cur && this.cur.firstChild)) {
          this.paragraph(inherited).appendChild(this.doc.createTextNode(k.nodeValue));
        }
        continue;
      }
      if (k.nodeType !== 1) continue;
      if (refused(k)) { this.counts.refused++; continue; }
      const tag = lower(k);
      const wl = tag === 'p' ? WORD_LIST.exec(k.getAttribute('style') || '') : null;
      if (wl) { this.wordItem(k, wl[1]); continue; }
      this.wlist = null;
      if (tag === 'ul' || tag === 'ol') {
        this.close();
        const list = this.make(tag);
        this.listItems(k, list, 0);
        if (list.firstChild) this.frag.appendChild(list);
        continue;
      }
      if (tag === 'table') { this.close(); this.table(k); continue; }
      if (tag === 'hr') { this.close(); this.frag.appendChild(this.make('hr')); continue; }
      const own = BLOCK_STYLE[tag];
      const holdsBlocks = !!k.querySelector(BLOCKISH);
      if (own) {
        this.close();
        if (holdsBlocks) {
          this.walk(k, own === 's-body' ? inherited : own);
          this.close();
          continue;
        }
        const style = own === 's-body' && inherited ? inherited : own;
        const el = this.block(style);
        const align = styleOf(k, 'text-align');
        if (/^(left|right|center|justify|start|end)$/i.test(align)) el.style.textAlign = align.toLowerCase();
        this.fill(el, k, {});
        if (el.firstChild) this.frag.appendChild(el);
        continue;
      }
      if (holdsBlocks) { this.walk(k, inherited); continue; }
      this.inline(this.paragraph(inherited), k, {});
    }
  };

  function parsePage(html) {
    if (typeof DOMParser === 'undefined') throw new Error('no HTML parser here');
    return new DOMParser().parseFromString(String(html ?? ''), 'text/html');
  }

  function sanitise(html, doc) {
    const page = parsePage(html);
    const b = new Builder(doc);
    if (page.body) b.walk(page.body, null);
    b.close();
    const t = page.querySelector('title');
    return {
      fragment: b.frag,
      remoteImages: b.counts.remoteImages,
      localImages: b.counts.localImages,
      refused: b.counts.refused,
      unsafeLinks: b.counts.unsafeLinks,
      title: t ? String(t.textContent).trim() : ''
    };
  }

  function megabytes(bytes) {
    return (bytes / 1048576).toFixed(1).replace(/\.0$/, '');
  }

  function within(p) { return (Number(p && p.bytes) || 0) <= MEDIA_LIMIT; }

  function pictureNotice(pictures) {
    const large = (pictures || []).filter((p) => { return within(p) && (Number(p.bytes) || 0) >= LARGE_PICTURE_BYTES; });
    if (!large.length) return '';
    if (large.length === 1) {
      return 'Added a picture of ' + megabytes(large[0].bytes) + ' MB. The document carries it, so the file grows by about that much.';
    }
    const total = large.reduce((s, p) => { return s + Number(p.bytes); }, 0);
    return 'Added ' + large.length + ' large pictures, ' + megabytes(total) + ' MB in total. The document carries them, so the file grows by about that much.';
  }

  const Paste = {
    sanitise: sanitise,
    pictureNotice: pictureNotice,
    LARGE_PICTURE_BYTES: LARGE_PICTURE_BYTES,
    MEDIA_LIMIT: MEDIA_LIMIT
  };

  root.Paste = Paste;
  if (typeof module !== 'undefined' && module.exports) module.exports = Paste;
})(typeof window !== 'undefined' ? window : globalThis);
