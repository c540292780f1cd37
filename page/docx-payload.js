// DocxPayload: what a Word save adds to the model read from the flow (the
// citations, the body font, the style looks, the headers and footers, the
// review records, the heading numbering, the settings kept from the Word
// file and its kept parts), and the two questions the notice before a Word
// save asks: what the document holds that its markup does not show, and
// which pictures the Word file will not hold. It holds no reference to any
// document: the same functions serve every caller.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');
  const HEADINGS = 'h1, h2, h3, h4, h5, h6, .s-h1, .s-h2, .s-h3, .s-h4, .s-h5, .s-h6';

  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function list(v) { return Array.isArray(v) ? v : []; }
  function own(o, k) { return isObject(o) && Object.prototype.hasOwnProperty.call(o, k); }

  // Every string of a model made well formed, in place: one lone surrogate
  // would make the whole message to the native side unreadable.
  function wellFormed(value) {
    const stack = [value];
    while (stack.length) {
      const v = stack.pop();
      if (v === null || typeof v !== 'object') continue;
      for (const k of Object.keys(v)) {
        const x = v[k];
        if (typeof x === 'string') v[k] = x.toWellFormed();
        else if (x !== null && typeof x === 'object') stack.push(x);
      }
    }
    return value;
  }

  // A context value that counts: present and not null, false, 0 or empty
  // text (an empty list or object counts).
  function given(v) { return v !== undefined && v !== null && v !== false && v !== 0 && v !== ''; }

  function build(model, ctx) {
    const m = model;
    const c = isObject(ctx) ? ctx : {};
    for (const key of ['citationsPart', 'citationStyle', 'bodyFont']) m[key] = typeof c[key] === 'string' ? c[key] : '';
    m.bodySizePt = typeof c.bodySizePt === 'number' && isFinite(c.bodySizePt) ? c.bodySizePt : 0;
    m.looks = Array.isArray(c.looks) ? c.looks : [];
    m.header = typeof c.header === 'string' ? c.header : '';
    m.footer = typeof c.footer === 'string' ? c.footer : '';
    m.furniture = Array.isArray(c.furniture) ? c.furniture : [];
    for (const s of list(m.sections)) {
      if (!isObject(s)) continue;
      const mine = own(c.sectionFurniture, s.id) ? c.sectionFurniture[s.id] : null;
      if (Array.isArray(mine) && mine.length) s.furniture = mine;
    }
    m.changes = Array.isArray(c.changes) ? c.changes : [];
    m.comments = Array.isArray(c.comments) ? c.comments : [];
    for (const key of ['headingNumbers', 'headingLists']) {
      m[key] = Array.isArray(c[key]) ? c[key] : Array.isArray(m[key]) ? m[key] : [];
    }
    for (const key of ['lineNumbers', 'pageBorders', 'sectionDirection', 'lang', 'langEastAsia', 'langBidi', 'bodyFontCs', 'bodyFontEastAsia', 'protection', 'settings', 'tableStyles',
      'widowDefault']) {
      if (given(c[key])) m[key] = c[key];
    }
    for (const key of ['keptParts', 'keptRels', 'keptFragments', 'keptCharts']) m[key] = Array.isArray(c[key]) ? c[key] : [];
    return wellFormed(m);
  }

  // ---- facts -----------------------------------------------------------------------------

  // Cross-references the Word writer puts in as their text: one walk of the
  // flow, one map of the targets.
  function plainXrefs(flow) {
    if (!flow || typeof flow.querySelectorAll !== 'function') return 0;
    const targets = new Map();
    const refs = [];
    for (const el of flow.querySelectorAll('[data-block-id], span[data-field="xref"]')) {
      const id = el.getAttribute('data-block-id');
      if (id !== null) targets.set(id, el);
      if (el.localName === 'span' && el.getAttribute('data-field') === 'xref') refs.push(el);
    }
    let n = 0;
    for (const ref of refs) {
      const show = ref.getAttribute('data-xref-show') || 'label';
      const target = targets.get(ref.getAttribute('data-xref'));
      const caption = target && target.classList.contains('s-caption') && target.hasAttribute('data-caption-kind');
      if (!target || (show === 'number' && !caption)) n++;
    }
    return n;
  }

  // Whether the Word save writes a language other than the Word file's own:
  // the box still showing the language the open chose for the file's tag
  // (that tag itself, or its first subtag) gives the tag back unchanged.
  function languageChanged(m) {
    const lang = typeof m.lang === 'string' ? m.lang : '';
    if (!lang || lang === 'en') return false;
    const word = typeof m.wordLang === 'string' ? m.wordLang.toLowerCase() : '';
    return !word || (lang.toLowerCase() !== word && lang !== word.split('-')[0]);
  }

  function facts(manifest, flow) {
    const m = isObject(manifest) ? manifest : {};
    const furniture = isObject(m.furniture) ? m.furniture : {};
    const embedding = isObject(m.fontEmbedding) ? m.fontEmbedding : {};
    const layout = isObject(m.layout) ? m.layout : {};
    return {
      language: languageChanged(m) ? 1 : 0,
      'embedded-fonts': embedding.embedSelected === false ? 0
        : list(layout.fonts).filter((r) => isObject(r) && r.embedded === true).length,
      'different-first-page': furniture.differentFirstPage ? 1 : 0,
      'odd-even-pages': furniture.differentOddEven ? 1 : 0,
      'print-backgrounds': furniture.printBackgrounds === true ? 1 : 0,
      'xref-plain': plainXrefs(flow),
    };
  }

  // ---- picture sources -------------------------------------------------------------------

  // Each run of percent escapes decoded as UTF-8; a run that is not valid
  // UTF-8, and a "%" that begins no escape, stay as written.
  function decodePercent(s) {
    const decoder = new TextDecoder('utf-8', { fatal: true });
    return s.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
      const bytes = new Uint8Array(run.length / 3);
      for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(run.slice(i * 3 + 1, i * 3 + 3), 16);
      try { return decoder.decode(bytes); } catch { return run; }
    });
  }

  function shown(src) { return src.length <= 70 ? src : src.slice(0, 67) + '...'; }

  function pictureSource(src) {
    const s = (typeof src === 'string' ? src : String(src ?? '')).trim();
    if (!s) return { left: 'it has no source' };
    const uri = /^data:([^,]*),([\s\S]*)$/i.exec(s);
    if (!uri) {
      const detail = shown(s);
      if (/^https?:/i.test(s)) return { left: 'its source is a web address, which is not read into the file', detail: detail };
      if (/^blob:/i.test(s)) return { left: 'its source is a temporary browser address that cannot be read into the file', detail: detail };
      if (/^file:/i.test(s) || /^[A-Za-z]:[\\/]/.test(s) || /^[./\\]/.test(s)) return { left: 'its source is a file path, which is not read into the file', detail: detail };
      return { left: 'its source is not picture data RuvivUdod can read', detail: detail };
    }
    const header = uri[1].split(';').map((p) => p.trim());
    const mime = header[0].toLowerCase();
    if (!/^image\/[\w.+-]+$/.test(mime)) {
      return { left: 'its data is ' + (mime ? 'of type ' + mime + ', not an image' : 'not marked as an image') };
    }
    const rest = header.slice(1);
    if (rest.some((p) => p.toLowerCase() === 'base64')) {
      const data = uri[2].replace(/\s+/g, '');
      if (!data) return { left: 'its data is empty' };
      if (!/^[A-Za-z0-9+/]+={0,2}$/.test(data) || data.length % 4 !== 0) return { left: 'its data is damaged (not valid base64)' };
      return { mime: mime, data: data };
    }
    const charset = rest.find((p) => /^charset=/i.test(p));
    if (charset) {
      const name = charset.slice(8).replace(/^"/, '').replace(/"$/, '');
      if (!/^(utf-8|utf8|us-ascii)$/i.test(name)) return { left: 'its text is in the ' + name + ' encoding, which is not read' };
    }
    if (!uri[2]) return { left: 'its data is empty' };
    return { mime: mime, data: Text.fromText(decodePercent(uri[2])) };
  }

  // ---- pictures left out -----------------------------------------------------------------

  // `sourceOf(img)`, when given, reads a picture's source (the editor's
  // pictures can be shown by short addresses that stand for it).
  function picturesLeftOut(scopes, sourceOf) {
    const out = [];
    let n = 0;
    list(scopes).forEach((scope, place) => {
      if (!scope || typeof scope.querySelectorAll !== 'function') return;
      const inFlow = place === 0;
      let heading = null;
      for (const el of scope.querySelectorAll(inFlow ? 'img, ' + HEADINGS : 'img')) {
        if (el.localName !== 'img') { heading = el; continue; }
        n++;
        const source = pictureSource(el.getAttribute('data-orvelpage-original') || (sourceOf ? sourceOf(el) : el.getAttribute('src')));
        if (!source.left) continue;
        let where = 'in a header or footer';
        if (inFlow) where = heading ? 'after the heading "' + heading.textContent.trim().slice(0, 60) + '"' : 'before the first heading';
        out.push({ n: n, left: source.left, detail: source.detail || '', alt: el.getAttribute('alt') || '', where: where });
      }
    });
    return out;
  }

  const DocxPayload = {
    build: build,
    facts: facts,
    pictureSource: pictureSource,
    picturesLeftOut: picturesLeftOut,
  };

  root.DocxPayload = DocxPayload;
  if (typeof module !== 'undefined' && module.exports) module.exports = DocxPayload;
})(typeof window !== 'undefined' ? window : globalThis);
