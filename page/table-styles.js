// TableStyles: the Word table styles a document keeps, drawn as CSS rules
// scoped to the tables that name them: borders of the table and between its
// cells, cell padding, fills, bold, italic, colour and size of the text, the
// header and total rows, the first and last columns, banded rows and columns
// and the four corner cells. Nothing here changes the flow, and nothing the
// sheet says is saved.
//
// Every text that reaches the sheet is either a fixed selector, a style id
// that passed ID, a look or offset that is a bounded integer, a colour that
// passed HEX, or a border built here from those; so a hostile id or XML value
// can never close a rule or a string.
(function (root) {
  'use strict';

  // A style id: 1 to 64 letters, digits, "_", "." or "-" (Unicode letters and
  // numbers).
  const ID = /^[\p{Alphabetic}\p{N}_.-]{1,64}$/u;
  const HEX = /^[0-9A-Fa-f]{6}$/;
  const MAX_PAIRS = 200;
  const MAX_BAND = 8;
  const W_NS = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';

  const LOOK = { firstRow: 0x20, lastRow: 0x40, firstCol: 0x80, lastCol: 0x100, noHBand: 0x200, noVBand: 0x400 };
  const NO_LOOK = LOOK.noHBand | LOOK.noVBand;
  const COND = ['wholeTable', 'band1Vert', 'band2Vert', 'band1Horz', 'band2Horz', 'firstCol', 'lastCol', 'firstRow',
    'lastRow', 'neCell', 'nwCell', 'seCell', 'swCell'];

  // The default Office theme of a new document.
  const THEME = {
    accent1: '4472C4', accent2: 'ED7D31', accent3: 'A5A5A5', accent4: 'FFC000', accent5: '5B9BD5', accent6: '70AD47',
    text1: '000000', dark1: '000000', background1: 'FFFFFF', light1: 'FFFFFF',
    text2: '44546A', dark2: '44546A', background2: 'E7E6E6', light2: 'E7E6E6',
  };
  const BORDER_STYLE = { single: 'solid', thick: 'solid', double: 'double', dotted: 'dotted', dashed: 'dashed',
    dashSmallGap: 'dashed', dotDash: 'dashed', dotDotDash: 'dashed' };
  const EDGES = ['top', 'left', 'start', 'bottom', 'right', 'end'];
  const TABLE_EDGES = ['top', 'left', 'start', 'bottom', 'right', 'end', 'insideH', 'insideV'];
  const SIDE = { start: 'left', end: 'right' };

  const ALL = 'thead,tbody,tfoot';
  const FIRST_BODY = 'tbody:first-of-type:not(thead ~ tbody)';
  const LAST = 'thead:last-child,tbody:last-child,tfoot:last-child';
  const LATER = 'thead ~ tbody,tbody ~ tbody,thead ~ tfoot,tbody ~ tfoot';
  const NOT_LAST = 'thead:not(:last-child),tbody:not(:last-child)';
  const OWN_BORDER = ':not([style*="border"])';
  const NOT_CUT = ':not([data-orvelpage-cut])';
  const NOT_TAIL = ':not([data-orvelpage-cont])';

  // ---- Reading the style XML --------------------------------------------

  function child(el, name) {
    if (!el) return null;
    for (let c = el.firstElementChild; c; c = c.nextElementSibling) if (c.localName === name) return c;
    return null;
  }

  function attr(el, name) {
    return el && el.hasAttribute(name) ? el.getAttribute(name) : null;
  }

  // The leading integer of a text, or null.
  function leadingInt(v) {
    const m = /^[+-]?\d+/.exec(v === null || v === undefined ? '' : String(v));
    return m ? parseInt(m[0], 10) : null;
  }

  // At most two decimals, no trailing zeros.
  function num(n) {
    return String(Math.round(n * 100) / 100);
  }

  // A colour with a theme tint or shade applied; `hex` itself unless it still
  // equals the named theme colour (Word saves a tinted colour's own hex).
  function themed(hex, theme, tint, shade) {
    if (typeof hex !== 'string' || !HEX.test(hex)) return hex;
    const base = Object.prototype.hasOwnProperty.call(THEME, theme) ? THEME[theme] : null;
    if (!base || hex.toUpperCase() !== base) return hex;
    const part = (v) => (typeof v === 'string' && /^[0-9A-Fa-f]{2}$/.test(v) ? parseInt(v, 16) / 255 : 1);
    const t = part(tint);
    const s = part(shade);
    if (t === 1 && s === 1) return hex;
    let out = '';
    for (let i = 0; i < 3; i++) {
      const c = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
      const v = Math.min(255, Math.max(0, Math.floor((c * t + 255 * (1 - t)) * s + 0.5)));
      out += v.toString(16).toUpperCase().padStart(2, '0');
    }
    return out;
  }

  function colourOf(hex) {
    return typeof hex === 'string' && HEX.test(hex) ? '#' + hex.toUpperCase() : null;
  }

  // A border element as CSS: null, "none", or "0.5pt solid #4472C4".
  function borderOf(el) {
    const val = attr(el, 'w:val');
    if (!val) return null;
    if (val === 'nil' || val === 'none') return 'none';
    let eighths = leadingInt(attr(el, 'w:sz'));
    if (!eighths) eighths = 4;
    let width = Math.min(96, Math.max(2, eighths)) / 8;
    const style = Object.prototype.hasOwnProperty.call(BORDER_STYLE, val) ? BORDER_STYLE[val] : 'solid';
    if (style === 'double') width = Math.max(2.25, width * 3);
    const colour = colourOf(themed(attr(el, 'w:color'), attr(el, 'w:themeColor'), attr(el, 'w:themeTint'),
      attr(el, 'w:themeShade'))) || '#000000';
    return num(width) + 'pt ' + style + ' ' + colour;
  }

  function emptyProps() {
    return { borders: {}, mar: {}, cell: {}, fill: undefined, bold: undefined, italic: undefined, color: undefined,
      size: undefined };
  }

  function onOff(el) {
    if (!el) return undefined;
    const v = attr(el, 'w:val');
    return !(v === '0' || v === 'false' || v === 'off');
  }

  // What a style or one of its conditional formats says.
  function propsOf(el) {
    const p = emptyProps();
    const tblPr = child(el, 'tblPr');
    const tcPr = child(el, 'tcPr');
    const rPr = child(el, 'rPr');
    const tblBorders = child(tblPr, 'tblBorders');
    for (const name of TABLE_EDGES) {
      const b = borderOf(child(tblBorders, name));
      if (b !== null) p.borders[SIDE[name] || name] = b;
    }
    const mar = child(tblPr, 'tblCellMar');
    for (const name of EDGES) {
      const e = child(mar, name);
      if (!e) continue;
      const w = leadingInt(attr(e, 'w:w'));
      const type = attr(e, 'w:type');
      if (w !== null && w >= 0 && w <= 2880 && (type === null || type === 'dxa')) p.mar[SIDE[name] || name] = Math.round(w / 20 * 100) / 100;
    }
    const tcBorders = child(tcPr, 'tcBorders');
    for (const name of EDGES) {
      const b = borderOf(child(tcBorders, name));
      if (b !== null) p.cell[SIDE[name] || name] = b;
    }
    const shd = child(tcPr, 'shd');
    if (shd) {
      const fill = colourOf(themed(attr(shd, 'w:fill'), attr(shd, 'w:themeFill'), attr(shd, 'w:themeFillTint'),
        attr(shd, 'w:themeFillShade')));
      if (fill) p.fill = fill;
      else if (attr(shd, 'w:fill') === 'auto' || attr(shd, 'w:val') === 'nil') p.fill = 'transparent';
    }
    p.bold = onOff(child(rPr, 'b'));
    p.italic = onOff(child(rPr, 'i'));
    const color = child(rPr, 'color');
    if (color) {
      const c = colourOf(themed(attr(color, 'w:val'), attr(color, 'w:themeColor'), attr(color, 'w:themeTint'),
        attr(color, 'w:themeShade')));
      if (c) p.color = c;
    }
    const sz = leadingInt(attr(child(rPr, 'sz'), 'w:val'));
    if (sz !== null && sz >= 2 && sz <= 400) p.size = sz / 2;
    return p;
  }

  // A base merged under a style: the style's values win.
  function mergeProps(base, own) {
    const pick = (k) => (own[k] !== undefined ? own[k] : base[k]);
    return {
      borders: Object.assign({}, base.borders, own.borders),
      mar: Object.assign({}, base.mar, own.mar),
      cell: Object.assign({}, base.cell, own.cell),
      fill: pick('fill'), bold: pick('bold'), italic: pick('italic'), color: pick('color'), size: pick('size'),
    };
  }

  function band(el) {
    const v = attr(el, 'w:val');
    if (v === null || !/^\d+$/.test(v)) return 0;
    const n = parseInt(v, 10);
    return n >= 1 && n <= MAX_BAND ? n : 0;
  }

  function parser() {
    const P = root.DOMParser;
    return P ? new P() : null;
  }

  // The wrapper element of `xml` parsed as XML with the prefix w bound, or
  // null when it is not well-formed.
  function wrapped(p, xml) {
    let doc;
    try {
      doc = p.parseFromString('<r xmlns:w="' + W_NS + '">' + xml + '</r>', 'application/xml');
    } catch {
      return null;
    }
    const top = doc && doc.documentElement;
    if (!top || top.localName !== 'r' || top.namespaceURI !== null) return null;
    const errors = doc.getElementsByTagName('parsererror');
    for (let i = 0; i < errors.length; i++) if (errors[i].namespaceURI !== W_NS) return null;
    return top;
  }

  function tableStyle(top) {
    const style = top ? top.firstElementChild : null;
    return style && style.localName === 'style' && attr(style, 'w:type') === 'table' ? style : null;
  }

  // ---- A quick reader for the plain XML the native side keeps ------------
  //
  // The engine's XML parser reads a few megabytes a second, and a document
  // may keep 256 KiB of styles. Kept styles are plain: elements and
  // attributes with the prefix w or none, and the five named references. This
  // reader takes exactly that and answers null for anything else (comments,
  // sections, declarations, other prefixes, numeric references, names outside
  // ASCII), which then goes to the engine's parser; what it accepts is
  // well-formed XML that the engine would read to the same elements and
  // attributes.

  function LiteElement(qname) {
    const colon = qname.indexOf(':');
    this.localName = colon < 0 ? qname : qname.slice(colon + 1);
    this.qname = qname;
    this.attrs = new Map();
    this.firstElementChild = null;
    this.nextElementSibling = null;
    this.last = null;
  }
  LiteElement.prototype.hasAttribute = function (name) { return this.attrs.has(name); };
  LiteElement.prototype.getAttribute = function (name) { return this.attrs.has(name) ? this.attrs.get(name) : null; };
  LiteElement.prototype.append = function (kid) {
    if (this.last) this.last.nextElementSibling = kid; else this.firstElementChild = kid;
    this.last = kid;
  };

  const LITE_NAME = '[A-Za-z_][A-Za-z0-9_.-]*(?::[A-Za-z_][A-Za-z0-9_.-]*)?';
  const LITE_REF = '&(?:amp|lt|gt|quot|apos);';
  const LITE_TEXT = new RegExp('^(?:[^<&]|' + LITE_REF + ')*$');
  const LITE_START = new RegExp('<(' + LITE_NAME + ')', 'y');
  const LITE_ATTR = new RegExp('\\s+(' + LITE_NAME + ')\\s*=\\s*(?:"((?:[^"<&]|' + LITE_REF + ')*)"|\'((?:[^\'<&]|' + LITE_REF + ')*)\')', 'y');
  const LITE_CLOSE = /\s*(\/?)>/y;
  const LITE_END = new RegExp('</(' + LITE_NAME + ')\\s*>', 'y');
  // Characters XML does not allow, and surrogates without their other half.
  const LITE_BAD_CHAR = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?:^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  const LITE_NEEDS_DECODING = /[&\t\n\r]/;
  const LITE_UNESCAPE = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

  function litePrefixOk(qname) {
    const colon = qname.indexOf(':');
    return colon < 0 ? qname !== 'xmlns' : qname.slice(0, colon) === 'w';
  }

  // The wrapper of `xml` read as content, or null outside the plain subset.
  function liteRead(xml) {
    if (LITE_BAD_CHAR.test(xml) || xml.indexOf(']]>') >= 0) return null;
    const top = new LiteElement('r');
    const stack = [top];
    let at = 0;
    // The next "&" at or after `at` (2^32 - 1 when there is none).
    let amp = -1;
    while (at < xml.length) {
      const lt = xml.indexOf('<', at);
      const end = lt < 0 ? xml.length : lt;
      if (amp < at) amp = xml.indexOf('&', at) >>> 0;
      if (amp < end && !LITE_TEXT.test(xml.slice(at, end))) return null;
      if (lt < 0) break;
      if (xml.charAt(lt + 1) === '/') {
        LITE_END.lastIndex = lt;
        const m = LITE_END.exec(xml);
        if (!m || stack.length < 2 || stack[stack.length - 1].qname !== m[1]) return null;
        stack.pop();
        at = LITE_END.lastIndex;
        continue;
      }
      LITE_START.lastIndex = lt;
      const m = LITE_START.exec(xml);
      if (!m || !litePrefixOk(m[1])) return null;
      const el = new LiteElement(m[1]);
      let pos = LITE_START.lastIndex;
      for (;;) {
        LITE_ATTR.lastIndex = pos;
        const a = LITE_ATTR.exec(xml);
        if (!a) break;
        if (!litePrefixOk(a[1]) || el.attrs.has(a[1])) return null;
        const raw = a[2] !== undefined ? a[2] : a[3];
        el.attrs.set(a[1], !LITE_NEEDS_DECODING.test(raw) ? raw
          : raw.replace(/\r\n?/g, '\n').replace(/[\t\n]/g, ' ').replace(/&(amp|lt|gt|quot|apos);/g, (r, n) => LITE_UNESCAPE[n]));
        pos = LITE_ATTR.lastIndex;
      }
      LITE_CLOSE.lastIndex = pos;
      const c = LITE_CLOSE.exec(xml);
      if (!c) return null;
      stack[stack.length - 1].append(el);
      if (!c[1]) stack.push(el);
      at = LITE_CLOSE.lastIndex;
    }
    return stack.length === 1 ? top : null;
  }

  // Each pair's style element, or null for a pair that is not a table style.
  // Plain pairs go through the quick reader. The rest are parsed by the
  // engine as one document, each inside an element whose name no pair can
  // know; when that is not well-formed or a pair reached past its own element
  // (a comment opened in one and closed in the next makes fewer of them),
  // each of them is parsed alone.
  function readPairs(p, pairs) {
    const out = pairs.map((pair) => liteRead(pair[1]));
    const rest = [];
    out.forEach((top, i) => { if (!top) rest.push(i); });
    const name = 'k' + Math.random().toString(36).slice(2) + Date.now().toString(36);
    const top = rest.length > 1
      ? wrapped(p, rest.map((i) => '<' + name + '>' + pairs[i][1] + '</' + name + '>').join(''))
      : null;
    if (top && top.childElementCount === rest.length &&
        Array.from(top.children).every((c) => c.localName === name && c.namespaceURI === null)) {
      Array.from(top.children).forEach((c, k) => { out[rest[k]] = c; });
    } else {
      for (const i of rest) out[i] = wrapped(p, pairs[i][1]);
    }
    return out.map(tableStyle);
  }

  function readStyle(el) {
    const cond = {};
    for (let c = el.firstElementChild; c; c = c.nextElementSibling) {
      if (c.localName !== 'tblStylePr') continue;
      const type = attr(c, 'w:type');
      if (type !== 'wholeTable' && COND.includes(type)) cond[type] = propsOf(c);
    }
    const tblPr = child(el, 'tblPr');
    const basedOn = attr(child(el, 'basedOn'), 'w:val');
    return {
      basedOn: basedOn,
      whole: propsOf(el),
      cond: cond,
      rowBand: band(child(tblPr, 'tblStyleRowBandSize')),
      colBand: band(child(tblPr, 'tblStyleColBandSize')),
    };
  }

  function resolved(own, base) {
    const b = base || { whole: emptyProps(), cond: {}, rowBand: 0, colBand: 0 };
    const cond = {};
    for (const type of COND) {
      if (!own.cond[type] && !b.cond[type]) continue;
      cond[type] = mergeProps(b.cond[type] || emptyProps(), own.cond[type] || emptyProps());
    }
    return {
      whole: mergeProps(b.whole, own.whole),
      cond: cond,
      rowBand: own.rowBand || b.rowBand || 1,
      colBand: own.colBand || b.colBand || 1,
    };
  }

  let lastList = null;
  let lastParsed = null;

  function sameList(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i][0] !== b[i][0] || a[i][1] !== b[i][1]) return false;
    return true;
  }

  // Style id -> { whole, cond, rowBand, colBand }, each style's based-on chain
  // merged in. Parsing the same pairs again gives the map already made (the
  // layout asks before every pass); callers only read it.
  function parse(list) {
    const pairs = Array.isArray(list) ? list.filter((e) => Array.isArray(e) && typeof e[0] === 'string' &&
      typeof e[1] === 'string' && ID.test(e[0])).map((e) => [e[0], e[1]]) : [];
    if (sameList(pairs, lastList)) return lastParsed;
    const raw = new Map();
    const p = pairs.length ? parser() : null;
    const styles = p ? readPairs(p, pairs) : [];
    styles.forEach((el, i) => { if (el) raw.set(pairs[i][0], readStyle(el)); });
    // Each style resolved once, in list order; the link that closes a cycle is
    // ignored. The chain is walked without recursion, however long it is.
    const out = new Map();
    for (const id of raw.keys()) {
      const chain = [];
      const onPath = new Set();
      let cur = id;
      while (raw.has(cur) && !out.has(cur) && !onPath.has(cur)) {
        chain.push(cur);
        onPath.add(cur);
        cur = raw.get(cur).basedOn;
      }
      let base = out.has(cur) ? out.get(cur) : null;
      for (let i = chain.length - 1; i >= 0; i--) {
        base = resolved(raw.get(chain[i]), base);
        out.set(chain[i], base);
      }
    }
    lastList = pairs;
    lastParsed = out;
    return out;
  }

  // ---- Usage --------------------------------------------------------------

  // [id, look, offset] of each styled table in `flow`, distinct, at most 200,
  // sorted by id, look (null as 0) and offset.
  function usageOf(flow) {
    const out = [];
    if (!flow || typeof flow.querySelectorAll !== 'function') return out;
    const seen = new Set();
    for (const t of flow.querySelectorAll('table[data-orvelpage-table-style]')) {
      if (out.length >= MAX_PAIRS) break;
      const id = t.getAttribute('data-orvelpage-table-style');
      if (!ID.test(id)) continue;
      const lookText = t.getAttribute('data-orvelpage-look');
      const look = lookText !== null && /^\d{1,5}$/.test(lookText) && Number(lookText) <= 0xffff ? Number(lookText) : null;
      const offText = t.getAttribute('data-orvelpage-row-offset');
      const offset = offText !== null && /^\d{1,6}$/.test(offText) ? Number(offText) : 0;
      const key = id + '\u0000' + look + '\u0000' + offset;
      if (seen.has(key)) continue;
      seen.add(key);
      out.push([id, look, offset]);
    }
    return out.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : (a[1] || 0) - (b[1] || 0) || a[2] - b[2]));
  }

  // ---- The sheet ----------------------------------------------------------

  function cells(suffixes, border) {
    const out = [];
    for (const s of suffixes) for (const tag of ['td', 'th']) out.push(tag + s + (border ? OWN_BORDER : ''));
    return out.join(',');
  }

  function paintOf(p) {
    const d = [];
    if (p.fill !== undefined) d.push('background-color:' + p.fill);
    if (p.bold !== undefined) d.push('font-weight:' + (p.bold ? 'bold' : 'normal'));
    if (p.italic !== undefined) d.push('font-style:' + (p.italic ? 'italic' : 'normal'));
    if (p.color !== undefined) d.push('color:' + p.color);
    if (p.size !== undefined) d.push('font-size:' + num(p.size) + 'pt');
    return d.join(';');
  }

  function cellBordersOf(p) {
    const d = [];
    for (const side of ['top', 'left', 'bottom', 'right']) if (p.cell[side] !== undefined) d.push('border-' + side + ':' + p.cell[side]);
    return d.join(';');
  }

  // The rules of one (style, look) group with its row offsets.
  function rulesFor(id, style, look, offsets) {
    const flags = look === null ? NO_LOOK : look;
    const has = (flag) => (flags & flag) !== 0;
    const prefix = '.flow table[data-orvelpage-table-style="' + id + '"]' +
      (look === null ? ':not([data-orvelpage-look])' : '[data-orvelpage-look="' + look + '"]');
    const out = [];
    function rule(cond, sections, rows, cellList, decls) {
      if (!decls) return;
      out.push(prefix + (cond ? ':where(' + cond + ')' : '') + ' > :where(' + sections + ') > :where(' + rows +
        ') > :where(' + cellList + '){' + decls + '}');
    }
    function pair(cond, sections, rows, suffixes, p) {
      rule(cond, sections, rows, cells(suffixes, false), paintOf(p));
      rule(cond, sections, rows, cells(suffixes, true), cellBordersOf(p));
    }
    function headerRows(suffix, p) {
      pair('', 'thead:first-of-type', 'tr:first-child', [suffix], p);
      pair(NOT_TAIL, FIRST_BODY, 'tr:first-child', [suffix], p);
    }
    const W = style.whole;
    const edge = (name) => W.borders[name] || 'none';
    const cond = style.cond;

    rule('', ALL, 'tr', cells([''], true), 'border:0 none');
    rule('', ALL, 'tr', cells([''], false), 'background-color:transparent;font-weight:normal');
    rule('', ALL, 'tr', cells([''], true), 'border-top:' + edge('insideH') + ';border-bottom:' + edge('insideH') +
      ';border-left:' + edge('insideV') + ';border-right:' + edge('insideV'));
    rule('', 'thead:first-of-type,' + FIRST_BODY, 'tr:first-child', cells([''], true), 'border-top:' + edge('top'));
    rule('', LAST, 'tr:last-child', cells([''], true), 'border-bottom:' + edge('bottom'));
    rule('', ALL, 'tr', cells([':first-child'], true), 'border-left:' + edge('left'));
    rule('', ALL, 'tr', cells([':last-child'], true), 'border-right:' + edge('right'));
    const pad = ['top', 'left', 'bottom', 'right'].filter((s) => W.mar[s] !== undefined)
      .map((s) => 'padding-' + s + ':' + num(W.mar[s]) + 'pt');
    rule('', ALL, 'tr', cells([''], false), pad.join(';'));
    rule('', ALL, 'tr', cells([''], false), paintOf(W));
    rule('', ALL, 'tr', cells([''], true), cellBordersOf(W));

    if (!has(LOOK.noVBand)) {
      const n = style.colBand;
      const from = has(LOOK.firstCol) ? 2 : 1;
      [['band1Vert', 0], ['band2Vert', n]].forEach(([type, shift]) => {
        if (!cond[type]) return;
        const suffixes = [];
        for (let r = 0; r < n; r++) suffixes.push(':nth-child(' + 2 * n + 'n+' + (from + shift + r) + ')');
        pair('', ALL, 'tr', suffixes, cond[type]);
      });
    }

    if (!has(LOOK.noHBand)) {
      const n = style.rowBand;
      const firstRow = has(LOOK.firstRow);
      const from = firstRow ? 2 : 1;
      const place = (k) => ((k % (2 * n)) + 2 * n) % (2 * n);
      const rowsFrom = (start, shift, d, extra) => {
        const list = [];
        for (let r = 0; r < n; r++) list.push('tr:nth-child(' + 2 * n + 'n+' + place(start + shift + r - d) + ')' + extra);
        return list.join(',');
      };
      [['band1Horz', 0], ['band2Horz', n]].forEach(([type, shift]) => {
        const p = cond[type];
        if (!p) return;
        for (const d of offsets) {
          const at = d === 0 ? ':not([data-orvelpage-row-offset])' : '[data-orvelpage-row-offset="' + d + '"]';
          if (firstRow) {
            // The first body row of a whole table (not a tail) is its header row.
            pair(at + NOT_TAIL, FIRST_BODY, rowsFrom(from, shift, d, ':not(:first-child)'), [''], p);
            pair(at + '[data-orvelpage-cont]', FIRST_BODY, rowsFrom(from, shift, d, ''), [''], p);
          } else {
            pair(at, FIRST_BODY, rowsFrom(from, shift, d, ''), [''], p);
          }
          pair(at, 'thead + tbody', rowsFrom(from - 1, shift, d, ''), [''], p);
        }
        if (type === 'band1Horz' && !firstRow) pair('', 'thead:first-of-type', 'tr:first-child', [''], p);
      });
    }

    if (has(LOOK.firstCol) && cond.firstCol) pair('', ALL, 'tr', [':first-child'], cond.firstCol);
    if (has(LOOK.lastCol) && cond.lastCol) pair('', ALL, 'tr', [':last-child'], cond.lastCol);
    if (has(LOOK.firstRow) && cond.firstRow) headerRows('', cond.firstRow);
    if (has(LOOK.lastRow) && cond.lastRow) pair(NOT_CUT, LAST, 'tr:last-child', [''], cond.lastRow);
    if (has(LOOK.firstRow) && has(LOOK.lastCol) && cond.neCell) headerRows(':last-child', cond.neCell);
    if (has(LOOK.firstRow) && has(LOOK.firstCol) && cond.nwCell) headerRows(':first-child', cond.nwCell);
    if (has(LOOK.lastRow) && has(LOOK.lastCol) && cond.seCell) pair(NOT_CUT, LAST, 'tr:last-child', [':last-child'], cond.seCell);
    if (has(LOOK.lastRow) && has(LOOK.firstCol) && cond.swCell) pair(NOT_CUT, LAST, 'tr:last-child', [':first-child'], cond.swCell);

    const direct = (name, sections, rows, suffix, decl) => {
      rule('[data-orvelpage-tb-edges~="' + name + '"]', sections, rows, cells([suffix], true), decl);
    };
    direct('insideH', ALL, 'tr:not(:first-child)', '', 'border-top:var(--ovb-insideH)');
    direct('insideH', LATER, 'tr:first-child', '', 'border-top:var(--ovb-insideH)');
    direct('insideH', ALL, 'tr:not(:last-child)', '', 'border-bottom:var(--ovb-insideH)');
    direct('insideH', NOT_LAST, 'tr:last-child', '', 'border-bottom:var(--ovb-insideH)');
    direct('insideV', ALL, 'tr', ':not(:first-child)', 'border-left:var(--ovb-insideV)');
    direct('insideV', ALL, 'tr', ':not(:last-child)', 'border-right:var(--ovb-insideV)');
    direct('top', 'thead:first-of-type,' + FIRST_BODY, 'tr:first-child', '', 'border-top:var(--ovb-top)');
    direct('bottom', LAST, 'tr:last-child', '', 'border-bottom:var(--ovb-bottom)');
    direct('left', ALL, 'tr', ':first-child', 'border-left:var(--ovb-left)');
    direct('right', ALL, 'tr', ':last-child', 'border-right:var(--ovb-right)');
    return out.join('\n');
  }

  // The model conversion writes a table's direct borders as "--doz-" custom
  // properties on the table; the rules above read them as "--ovb-".
  const DIRECT_BORDERS = '.flow table[data-orvelpage-tb-edges]{' +
    ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].map((e) => '--ovb-' + e + ':var(--doz-' + e + ')').join(';') + '}';

  function validTriple(t) {
    return Array.isArray(t) && typeof t[0] === 'string' && ID.test(t[0]) &&
      (t[1] === null || (Number.isInteger(t[1]) && t[1] >= 0 && t[1] <= 0xffff)) &&
      Number.isInteger(t[2]) && t[2] >= 0;
  }

  // The style sheet for the document's pairs and the triples of usageOf.
  function css(list, usage) {
    if (!Array.isArray(list) || !list.length || !Array.isArray(usage) || !usage.length) return '';
    const styles = parse(list);
    const groups = new Map();
    for (const t of usage.slice(0, MAX_PAIRS)) {
      if (!validTriple(t)) continue;
      const key = t[0] + '\u0000' + t[1];
      if (!groups.has(key)) groups.set(key, { id: t[0], look: t[1], offsets: new Set([0]) });
      if (t[2] > 0) groups.get(key).offsets.add(t[2]);
    }
    const texts = [];
    for (const g of groups.values()) {
      const style = styles.get(g.id);
      if (!style) continue;
      texts.push(rulesFor(g.id, style, g.look, Array.from(g.offsets).sort((a, b) => a - b)));
    }
    if (!texts.length) return '';
    texts.push(DIRECT_BORDERS);
    return texts.join('\n');
  }

  const TableStyles = {
    ID: ID,
    css: css,
    usageOf: usageOf,
    parse: parse,
    themed: themed,
  };

  root.TableStyles = TableStyles;
  if (typeof module !== 'undefined' && module.exports) module.exports = TableStyles;
})(typeof window !== 'undefined' ? window : globalThis);
