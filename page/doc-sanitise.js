/* DocSanitise: checks a document part, or a header or footer part, when a document
 * is opened.
 *
 * It keeps the markup the editor writes, removes what runs, loads or navigates,
 * unwraps elements the editor does not write, strips attributes and classes it does
 * not write, and counts what it removed. A part that needs nothing removed comes
 * back as the very string that came in, so a document this program wrote is never
 * altered. The frame's own content policy blocks anything that slips past.
 */
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const HTML_NS = 'http://www.w3.org/1999/xhtml';

  const REMOVED = new Set(['script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'form', 'input',
    'button', 'select', 'textarea', 'base', 'link', 'noscript', 'template', 'audio', 'video', 'source', 'track',
    'canvas', 'map', 'area', 'portal', 'dialog']);

  const DRAWING = new Set(['svg', 'g', 'path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'defs',
    'lineargradient', 'radialgradient', 'stop', 'text', 'tspan', 'title', 'desc']);

  const DRAWING_ATTRS = new Set(['viewbox', 'preserveaspectratio', 'xmlns', 'xmlns:xlink', 'version', 'width', 'height',
    'x', 'y', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'rx', 'ry', 'fx', 'fy', 'fr', 'd', 'points', 'transform', 'fill',
    'fill-opacity', 'fill-rule', 'clip-rule', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-linecap',
    'stroke-linejoin', 'stroke-miterlimit', 'stroke-dasharray', 'stroke-dashoffset', 'opacity', 'offset', 'stop-color',
    'stop-opacity', 'gradientunits', 'gradienttransform', 'spreadmethod', 'id', 'class', 'style', 'role', 'focusable',
    'color', 'visibility', 'display', 'shape-rendering', 'vector-effect', 'paint-order', 'text-anchor',
    'dominant-baseline', 'alignment-baseline', 'font-family', 'font-size', 'font-weight', 'font-style', 'font-variant',
    'letter-spacing', 'word-spacing', 'text-decoration', 'dx', 'dy', 'rotate', 'textlength', 'lengthadjust', 'lang',
    'xml:space']);

  const ALWAYS_REMOVED = new Set(['srcdoc', 'formaction', 'ping', 'xlink:href', 'action', 'background', 'poster', 'data']);
  const KEPT_UNKNOWN = new Set(['title', 'lang', 'target', 'rel', 'name', 'type', 'scope', 'dir']);
  // Attributes that load a list of addresses; the editor never writes them.
  const SOURCE_LISTS = new Set(['srcset', 'imagesrcset']);

  const DATA_PICTURE = /^\s*data:image\/(png|jpg|jpeg|gif|webp|bmp|avif|svg\+xml|x-emf|x-wmf|tiff|vnd\.ms-photo)[;,]/i;
  const CODE_SCHEME = /^(javascript|vbscript|livescript|mocha):/i;

  // How deep a part's markup may nest below its body. The engine lays out every
  // level and the pages are cut by walking them, so thousands of nested elements
  // keep the editor busy for minutes; nothing the editor or a word processor
  // writes comes near this.
  const MAX_DEPTH = 40;
  const TOO_DEEP = 'nesting past ' + MAX_DEPTH + ' levels';
  // Kept where they stand below that depth: they hold nothing to lift out.
  const KEPT_DEEP = new Set(['img', 'br']);

  // How much text one drawing may hold. The engine lays out a drawing's text in
  // time that grows with the square of its length (30,000 characters take two
  // minutes), so a drawing past this is shown as the placeholder picture and its
  // own data kept beside it, as for pictures the engine cannot draw at all.
  const MAX_DRAWING_TEXT = 2000;
  const STAND_IN = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 120"><rect x="1" y="1" width="238" height="118" ' +
    'fill="#f2f2f2" stroke="#999"/><text x="120" y="56" font-family="sans-serif" font-size="13" text-anchor="middle" ' +
    'fill="#555">A picture RuvivUdod</text><text x="120" y="76" font-family="sans-serif" font-size="13" ' +
    'text-anchor="middle" fill="#555">cannot show</text></svg>');
  const SLOW_DRAWING = 'drawing with more than ' + MAX_DRAWING_TEXT + ' characters of text, shown as a placeholder';
  // An SVG picture that declares a DTD of its own (entity declarations, any
  // internal subset) never reaches the engine, as the native XML reader refuses
  // a DTD: three levels of nested entities (287 bytes) took the engine 15 to
  // 28 s to draw, four never finished. It becomes the placeholder, its data
  // dropped, so neither a save nor an export hands it to another renderer.
  const DECLARES_DTD = /<!entity|<!doctype[^>[]*\[/i;
  const ENTITY_DRAWING = 'SVG picture that declares entities, shown as a placeholder';

  // Subtrees the editor builds itself, not filtered by element name.
  const BUILT = '.s-chart, .s-equation, .s-math, .s-shape, .s-contents';
  const MATH_HOSTS = '.s-equation, .s-math';

  function alwaysRemoved(name) {
    return /^on[a-z]+$/i.test(name) || ALWAYS_REMOVED.has(name);
  }

  // A URL as the browser reads it: tabs and line breaks inside it are dropped and
  // leading controls and blanks are skipped.
  function schemeText(value) {
    return String(value).replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+/, '');
  }

  function runsCode(value) {
    const v = schemeText(value);
    if (CODE_SCHEME.test(v)) return true;
    return /^data:/i.test(v) && !DATA_PICTURE.test(v);
  }

  // ---- CSS ------------------------------------------------------------------------------

  // CSS escapes (\75 rl, \u rl) read as the characters they stand for.
  function decodeCss(text) {
    if (text.indexOf('\\') < 0) return text;
    return text.replace(/\\([0-9a-fA-F]{1,6})\s?|\\([^\n0-9a-fA-F])/g, (m, hex, ch) => {
      if (hex) {
        const cp = parseInt(hex, 16);
        if (!cp || cp > 0x10ffff) return '\ufffd';
        return String.fromCodePoint(cp);
      }
      return ch;
    });
  }

  function stripComments(text) {
    return text.indexOf('/*') < 0 ? text : text.replace(/\/\*[\s\S]*?(\*\/|$)/g, '');
  }

  // Whether a piece of CSS reaches outside the document. `dataOk` says which data
  // addresses may stay.
  function reachesOut(raw, dataOk) {
    const forms = [raw];
    const plain = stripComments(decodeCss(raw));
    if (plain !== raw) forms.push(plain);
    for (let f = 0; f < forms.length; f++) {
      const t = forms[f];
      if (/expression\s*\(/i.test(t) || /behavior\s*:/i.test(t) || /-moz-binding/i.test(t) ||
          /@import/i.test(t) || /javascript:/i.test(t) || /vbscript:/i.test(t)) return true;
      const re = /url\s*\(\s*(['"]?)\s*([^'")]*)/gi;
      let m;
      while ((m = re.exec(t))) {
        const v = m[2].trim();
        if (v.charAt(0) === '#') continue;
        if (dataOk(v)) continue;
        return true;
      }
      const is = /image-set\s*\(/gi;
      while ((m = is.exec(t))) {
        const rest = t.slice(m.index + m[0].length);
        let depth = 1;
        let end = rest.length;
        for (let i = 0; i < rest.length; i++) {
          const c = rest[i];
          if (c === '(') depth++;
          else if (c === ')') { depth--; if (!depth) { end = i; break; } }
        }
        const inner = rest.slice(0, end);
        const sre = /(['"])([^'"]*)\1/g;
        let s;
        while ((s = sre.exec(inner))) if (!dataOk(s[2].trim())) return true;
      }
    }
    return false;
  }

  function attrDataOk(v) { return /^data:image\//i.test(v) && !svgDeclaresDtd(v); }
  function sheetDataOk(v) {
    if (svgDeclaresDtd(v)) return false;
    return /^data:(image|font)\//i.test(v) || /^data:application\/(x-)?font/i.test(v) || /^data:application\/octet-stream/i.test(v);
  }

  // Splits a declaration list at ";" outside brackets and quotes, so a data address
  // (which holds ";base64,") stays whole.
  function splitDeclarations(text) {
    const out = [];
    let depth = 0;
    let quote = '';
    let start = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quote) {
        if (c === '\\') { i++; continue; }
        if (c === quote) quote = '';
        continue;
      }
      if (c === '"' || c === "'") quote = c;
      else if (c === '(') depth++;
      else if (c === ')') { if (depth) depth--; }
      else if (c === ';' && !depth) { out.push(text.slice(start, i)); start = i + 1; }
    }
    out.push(text.slice(start));
    return out;
  }

  function propertyOf(decl) {
    const c = decl.indexOf(':');
    return (c < 0 ? decl : decl.slice(0, c)).trim().toLowerCase();
  }

  // The style attribute: returns null when nothing was dropped, else the kept text.
  function scrubStyle(value, tally) {
    const pieces = splitDeclarations(String(value));
    const kept = [];
    let dropped = false;
    pieces.forEach((p) => {
      if (!p.trim()) return;
      if (reachesOut(p, attrDataOk)) {
        tally('style ' + propertyOf(p));
        dropped = true;
        return;
      }
      kept.push(p.trim());
    });
    return dropped ? kept.join('; ') : null;
  }

  // The comments of a piece of CSS, in order. What is dropped from a stylesheet
  // keeps them: the markers that bound the editor's own regions are comments, and
  // a part whose markers went would no longer be one of the editor's own.
  function commentsOf(piece) {
    const found = piece.match(/\/\*[\s\S]*?\*\//g);
    return found ? found.join('') : '';
  }

  const IMPORT_ADDRESS_LIMIT = 80;   // characters of an imported address named in the notice

  // The removal item of an @import: it names the address it would have fetched,
  // cut short when long, so the notice says what went.
  function importItem(rule) {
    const plain = decodeCss(stripComments(rule));
    const m = /@import\s*(?:url\(\s*(['"]?)([^'")]*)\1\s*\)|(['"])([^'"]*)\3)/i.exec(plain);
    const address = m ? String(m[2] !== undefined ? m[2] : m[4]).trim().replace(/[\u0000-\u001f\u007f]/g, '') : '';
    if (!address) return 'style @import';
    const shown = address.length > IMPORT_ADDRESS_LIMIT ? address.slice(0, IMPORT_ADDRESS_LIMIT - 1) + '\u2026' : address;
    return 'style @import of ' + shown;
  }

  // A stylesheet: @import rules and declarations that fetch from elsewhere go; an
  // embedded font or picture (a data address) stays. Returns null when unchanged.
  function scrubSheet(text, tally) {
    let out = '';
    let changed = false;
    const n = text.length;
    let i = 0;
    let declStart = 0; // start of the current declaration or prelude
    let depth = 0; // braces
    let paren = 0;
    let quote = '';
    function flush(to, terminator) {
      const piece = text.slice(declStart, to);
      const body = stripComments(piece).trim();
      if (/^@import\b/i.test(decodeCss(body))) {
        tally(importItem(piece));
        changed = true;
      } else if (terminator !== '{' && body && reachesOut(piece, sheetDataOk)) {
        tally('style ' + propertyOf(stripComments(decodeCss(piece))));
        changed = true;
      } else {
        out += piece + (terminator === 'eof' ? '' : terminator);
        return;
      }
      out += commentsOf(piece);
      if (terminator === '}') out += '}';
      else if (terminator === '{') out += '{';
    }
    while (i < n) {
      const c = text[i];
      if (quote) {
        if (c === '\\') { i += 2; continue; }
        if (c === quote || c === '\n') quote = '';
        i++;
        continue;
      }
      if (c === '/' && text[i + 1] === '*') {
        const e = text.indexOf('*/', i + 2);
        i = e < 0 ? n : e + 2;
        continue;
      }
      if (c === '"' || c === "'") { quote = c; i++; continue; }
      if (c === '(') { paren++; i++; continue; }
      if (c === ')') { if (paren) paren--; i++; continue; }
      if (paren) { i++; continue; }
      if (c === ';' || c === '}') {
        flush(i, c);
        if (c === '}' && depth) depth--;
        declStart = i + 1;
      } else if (c === '{') {
        // A prelude: a selector or an at-rule. An @import before a block is dropped too.
        const pre = text.slice(declStart, i);
        if (/@import\b/i.test(decodeCss(stripComments(pre)))) {
          tally(importItem(pre));
          changed = true;
          const close = text.indexOf('}', i);
          const end = close < 0 ? n : close + 1;
          out += commentsOf(text.slice(declStart, end));
          i = end;
          declStart = i;
          continue;
        }
        out += pre + '{';
        depth++;
        declStart = i + 1;
      }
      i++;
    }
    if (declStart < n) flush(n, 'eof');
    return changed ? out : null;
  }

  // ---- the walk ---------------------------------------------------------------------------

  function Cleaner(vocabulary) {
    this.vocab = vocabulary || null;
    this.classes = vocabulary && vocabulary.classes ? new Set(vocabulary.classes) : null;
    this.counts = new Map();
    const self = this;
    this.tally = function (item) { self.counts.set(item, (self.counts.get(item) || 0) + 1); };
  }

  Cleaner.prototype.summary = function () {
    const list = [];
    this.counts.forEach((count, item) => { list.push({ item: item, count: count }); });
    list.sort((a, b) => { return b.count - a.count || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0); });
    return list;
  };

  Cleaner.prototype.keptAttr = function (name) {
    const v = this.vocab;
    if (v.attrs && v.attrs.has(name)) return true;
    if (KEPT_UNKNOWN.has(name)) return true;
    const pre = v.attrPrefixes || [];
    for (let i = 0; i < pre.length; i++) if (name.indexOf(pre[i]) === 0) return true;
    return false;
  };

  Cleaner.prototype.filterClasses = function (node) {
    const self = this;
    const value = node.getAttribute('class');
    const list = String(value).split(/\s+/).filter(Boolean);
    const kept = list.filter((c) => {
      if (self.classes.has(c)) return true;
      self.tally('class ' + c);
      return false;
    });
    if (kept.length === list.length) return;
    if (kept.length) node.setAttribute('class', kept.join(' ')); else node.removeAttribute('class');
  };

  Cleaner.prototype.styleAttr = function (node) {
    const kept = scrubStyle(node.getAttribute('style'), this.tally);
    if (kept === null) return;
    if (kept) node.setAttribute('style', kept); else node.removeAttribute('style');
  };

  Cleaner.prototype.sourceList = function (node, name) {
    const value = node.getAttribute(name);
    const ok = String(value).split(',').every((c) => {
      const url = c.trim().split(/\s+/)[0] || '';
      return !url || DATA_PICTURE.test(url);
    });
    if (ok) return false;
    node.removeAttribute(name);
    this.tally('attribute ' + name + ' that fetches');
    return true;
  };

  // Attribute rules for an element of the HTML flow (and MathML kept in equations).
  Cleaner.prototype.attributes = function (node, filtering, built) {
    const attrs = Array.prototype.slice.call(node.attributes);
    for (let i = 0; i < attrs.length; i++) {
      const name = attrs[i].name.toLowerCase();
      const real = attrs[i].name;
      if (!node.hasAttribute(real)) continue;
      if (alwaysRemoved(name)) { node.removeAttribute(real); this.tally('attribute ' + name); continue; }
      if (name === 'href' || name === 'src') {
        if (runsCode(node.getAttribute(real))) { node.removeAttribute(real); this.tally('attribute ' + name + ' that runs code'); }
        continue;
      }
      if (SOURCE_LISTS.has(name)) { if (this.sourceList(node, real)) continue; }
      if (name === 'style') { this.styleAttr(node); continue; }
      if (!filtering || built || !this.vocab) continue;
      if (name === 'class') { if (this.classes) this.filterClasses(node); continue; }
      if (!this.keptAttr(name)) { node.removeAttribute(real); this.tally('attribute ' + name); }
    }
  };

  // Attribute rules of a kept inline drawing element.
  Cleaner.prototype.drawingAttributes = function (node, filtering, built) {
    const attrs = Array.prototype.slice.call(node.attributes);
    for (let i = 0; i < attrs.length; i++) {
      const real = attrs[i].name;
      const name = real.toLowerCase();
      if (!node.hasAttribute(real)) continue;
      const value = node.getAttribute(real);
      if (name === 'href' || name === 'xlink:href') {
        if (!/^#[\w:.-]+$/.test(String(value).trim())) {
          node.removeAttribute(real);
          this.tally('attribute ' + name + ' that leaves the document');
        }
        continue;
      }
      if (alwaysRemoved(name)) { node.removeAttribute(real); this.tally('attribute ' + name); continue; }
      if (name === 'style') { this.styleAttr(node); continue; }
      if (name === 'class') {
        if (filtering && !built && this.vocab && this.classes) this.filterClasses(node);
        continue;
      }
      if (!DRAWING_ATTRS.has(name) && name.indexOf('data-') !== 0 && name.indexOf('aria-') !== 0) {
        node.removeAttribute(real);
        this.tally('attribute ' + name);
        continue;
      }
      if (reachesOut(String(value), attrDataOk)) {
        node.removeAttribute(real);
        this.tally('attribute ' + name + ' that fetches');
      }
    }
  };

  Cleaner.prototype.removeNode = function (node, item) {
    node.parentNode.removeChild(node);
    this.tally(item);
  };

  Cleaner.prototype.element = function (node, filtering) {
    const ns = node.namespaceURI;
    const local = String(node.localName).toLowerCase();
    if (node.hasAttribute('data-orvelpage-generated')) { this.removeNode(node, '<' + local + '>'); return; }
    const built = !!(node.closest && node.closest(BUILT));
    if (ns === SVG_NS) {
      if (!DRAWING.has(local)) { this.removeNode(node, '<' + local + '>'); return; }
      this.drawingAttributes(node, filtering, built);
      return;
    }
    if (ns !== HTML_NS) {
      if (!(node.closest && node.closest(MATH_HOSTS))) { this.removeNode(node, '<' + local + '>'); return; }
      this.attributes(node, filtering, true);
      return;
    }
    if (REMOVED.has(local)) { this.removeNode(node, '<' + local + '>'); return; }
    if (local === 'meta' && node.getAttribute('http-equiv')) { this.removeNode(node, '<meta http-equiv>'); return; }
    if (local === 'style') this.sheet(node);
    if (filtering && this.vocab && !built && this.vocab.tags && !this.vocab.tags.has(local) && node.id !== 'flow') {
      const parent = node.parentNode;
      while (node.firstChild) parent.insertBefore(node.firstChild, node);
      parent.removeChild(node);
      this.tally('<' + local + '>');
      // its attributes went with it; its children are walked in their own turn
      return;
    }
    this.attributes(node, filtering, built);
  };

  // Flattens what nests deeper than MAX_DEPTH below `top`: below an element at
  // that depth only the text, pictures and line breaks stay, in their order;
  // the markup around them goes, and a drawing or formula goes whole. The
  // content is taken out of the document before it is read, so no change is
  // made deep in the tree (the engine's cost of each grows with the depth), and
  // nothing recurses however deep the part goes.
  Cleaner.prototype.flatten = function (top) {
    const doc = top.ownerDocument;
    const all = top.querySelectorAll('*');
    const depth = new Map([[top, 0]]);
    const holders = [];
    for (let i = 0; i < all.length; i++) {
      const node = all[i];
      const d = (depth.get(node.parentNode) || 0) + 1;
      depth.set(node, d);
      if (d === MAX_DEPTH && node.firstElementChild) holders.push(node);
    }
    let gone = 0;
    function keep(n) {
      if (n.nodeType !== 1) return 1; // FILTER_ACCEPT
      if (n.namespaceURI !== HTML_NS) { gone++; return 2; } // FILTER_REJECT: the drawing with all inside it
      if (!KEPT_DEEP.has(String(n.localName).toLowerCase())) gone++;
      return 1;
    }
    for (let i = 0; i < holders.length; i++) {
      const holder = holders[i];
      const taken = doc.createDocumentFragment();
      while (holder.firstChild) taken.appendChild(holder.firstChild);
      const kept = [];
      const walk = doc.createTreeWalker(taken, 1 | 4, keep); // elements and text
      for (let n = walk.nextNode(); n; n = walk.nextNode()) {
        if (n.nodeType === 3) kept.push(doc.createTextNode(n.data));
        else if (KEPT_DEEP.has(String(n.localName).toLowerCase())) kept.push(n.cloneNode(false));
      }
      for (let k = 0; k < kept.length; k++) holder.appendChild(kept[k]);
    }
    for (let i = 0; i < gone; i++) this.tally(TOO_DEEP);
  };

  // The characters of text an SVG drawing (an element, or SVG source) holds.
  function drawingText(svg) {
    let n = 0;
    const texts = svg.getElementsByTagNameNS(SVG_NS, 'text');
    for (let i = 0; i < texts.length; i++) n += (texts[i].textContent || '').length;
    return n;
  }

  // An SVG picture's source from its data URL, or null when it is not one.
  function svgSource(src) {
    const m = /^\s*data:image\/svg\+xml((?:;[^,;]*)*),/i.exec(String(src));
    if (!m) return null;
    const data = String(src).slice(m[0].length);
    try {
      if (/;base64/i.test(m[1])) return new TextDecoder().decode(Text.toBytes(data));
      return decodeURIComponent(data);
    } catch {
      return null;
    }
  }

  // An SVG data address's bytes as a binary string (each byte one character),
  // or null when it is no SVG data address or its data cannot be read.
  function svgBytes(src) {
    const m = /^\s*data:image\/svg\+xml((?:;[^,;]*)*),/i.exec(String(src));
    if (!m) return null;
    const data = String(src).slice(m[0].length);
    try {
      if (/;base64/i.test(m[1])) return Text.toBinary(data.replace(/\s+/g, ''));
      return data.replace(/%([0-9a-f]{2})/gi, (all, hex) => String.fromCharCode(parseInt(hex, 16)));
    } catch {
      return null;
    }
  }

  // Whether an SVG data address declares a DTD (NUL bytes skipped, so UTF-16
  // text reads as its letters).
  function svgDeclaresDtd(src) {
    const bytes = svgBytes(src);
    return bytes !== null && DECLARES_DTD.test(bytes.indexOf('\0') < 0 ? bytes : bytes.replace(/\0/g, ''));
  }

  function base64Svg(text) {
    return 'data:image/svg+xml;base64,' + Text.fromText(text);
  }

  // Drawings too slow to lay out become the placeholder picture: an inline
  // drawing turns into a picture of it, an SVG picture keeps its own data in
  // data-orvelpage-original (what a save and the interchange model read back).
  Cleaner.prototype.slowDrawings = function (top) {
    const doc = top.ownerDocument;
    const inline = Array.prototype.slice.call(top.getElementsByTagNameNS(SVG_NS, 'svg'));
    for (let i = 0; i < inline.length; i++) {
      const svg = inline[i];
      if (!svg.isConnected || (svg.closest && svg.closest(BUILT)) || drawingText(svg) <= MAX_DRAWING_TEXT) continue;
      const img = doc.createElement('img');
      img.setAttribute('src', STAND_IN);
      img.setAttribute('alt', '');
      if (!svg.getAttribute('xmlns')) svg.setAttribute('xmlns', SVG_NS);
      img.setAttribute('data-orvelpage-original', base64Svg(svg.outerHTML));
      svg.parentNode.replaceChild(img, svg);
      this.tally(SLOW_DRAWING);
    }
    const pictures = Array.prototype.slice.call(top.getElementsByTagName('img'));
    for (let i = 0; i < pictures.length; i++) {
      const img = pictures[i];
      if (svgDeclaresDtd(img.getAttribute('src')) || svgDeclaresDtd(img.getAttribute('data-orvelpage-original'))) {
        img.setAttribute('src', STAND_IN);
        img.removeAttribute('data-orvelpage-original');
        this.tally(ENTITY_DRAWING);
        continue;
      }
      if (img.hasAttribute('data-orvelpage-original')) continue;
      const text = svgSource(img.getAttribute('src'));
      if (text === null || text.length <= MAX_DRAWING_TEXT) continue;
      const parsed = parser().parseFromString(text, 'image/svg+xml');
      if (drawingText(parsed) <= MAX_DRAWING_TEXT) continue;
      img.setAttribute('data-orvelpage-original', base64Svg(text));
      img.setAttribute('src', STAND_IN);
      this.tally(SLOW_DRAWING);
    }
  };

  Cleaner.prototype.sheet = function (node) {
    const next = scrubSheet(node.textContent || '', this.tally);
    if (next !== null) node.textContent = next;
  };

  Cleaner.prototype.walk = function (list, filtering) {
    for (let i = 0; i < list.length; i++) {
      const node = list[i];
      if (!node.isConnected) continue; // inside something removed earlier
      this.element(node, filtering);
    }
  };

  // Attribute rules without filtering, for the flow and the elements that hold it.
  Cleaner.prototype.envelopeAttributes = function (node) {
    const attrs = Array.prototype.slice.call(node.attributes);
    for (let i = 0; i < attrs.length; i++) {
      const real = attrs[i].name;
      const name = real.toLowerCase();
      if (alwaysRemoved(name)) { node.removeAttribute(real); this.tally('attribute ' + name); continue; }
      if ((name === 'href' || name === 'src') && runsCode(node.getAttribute(real))) {
        node.removeAttribute(real);
        this.tally('attribute ' + name + ' that runs code');
        continue;
      }
      if (SOURCE_LISTS.has(name)) { this.sourceList(node, real); continue; }
      if (name === 'style') this.styleAttr(node);
    }
  };

  function parser() {
    if (typeof DOMParser !== 'undefined') return new DOMParser();
    throw new Error('no HTML parser here');
  }

  function withClassesOf(vocabulary, doc) {
    if (!vocabulary) return null;
    const v = {};
    Object.keys(vocabulary).forEach((k) => { v[k] = vocabulary[k]; });
    const classes = new Set(vocabulary.classes || []);
    const styles = doc.getElementsByTagName('style');
    for (let i = 0; i < styles.length; i++) {
      const re = /\.(-?[A-Za-z_][A-Za-z0-9_-]*)/g;
      let m;
      const text = styles[i].textContent || '';
      while ((m = re.exec(text))) classes.add(m[1]);
    }
    v.classes = classes;
    return v;
  }

  function result(input, cleaner, html) {
    const removed = cleaner.summary();
    if (!removed.length) return { html: input, removed: [], changed: false };
    return { html: html(), removed: removed, changed: true };
  }

  function serialiseDocument(doc) {
    return (doc.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '') + doc.documentElement.outerHTML;
  }

  function clean(html, vocabulary) {
    const input = String(html);
    const cleaned = cleanParsed(input, vocabulary);
    return result(input, cleaned.cleaner, () => serialiseDocument(cleaned.doc));
  }

  // As `clean`, for a caller that takes the cleaned document over (`doc`)
  // rather than parsing the markup again. `html` is the input when nothing was
  // removed; otherwise the cleaned document's markup with the flow's content
  // left out (its flow element stays, empty), since writing a long flow out
  // only to read it again held the document several times over.
  function cleanDocument(html, vocabulary) {
    const input = String(html);
    const cleaned = cleanParsed(input, vocabulary);
    const out = result(input, cleaned.cleaner, () => {
      const doc = cleaned.doc;
      const flow = doc.getElementById('flow');
      if (!flow || !flow.firstChild) return serialiseDocument(doc);
      const empty = flow.cloneNode(false);
      flow.parentNode.replaceChild(empty, flow);
      const text = serialiseDocument(doc);
      empty.parentNode.replaceChild(flow, empty);
      return text;
    });
    out.doc = cleaned.doc;
    return out;
  }

  // Parses a whole part and cleans it in place: the document and its tally.
  function cleanParsed(input, vocabulary) {
    const doc = parser().parseFromString(input, 'text/html');
    const c = new Cleaner(withClassesOf(vocabulary, doc));
    const root = doc.documentElement;
    const head = doc.head;
    const body = doc.body;
    if (head) {
      const inHead = Array.prototype.slice.call(head.querySelectorAll('*'));
      inHead.forEach((node) => {
        if (!node.isConnected) return;
        const name = String(node.localName).toLowerCase();
        if (node.hasAttribute('data-orvelpage-generated')) { c.removeNode(node, '<' + name + '>'); return; }
        if (node.namespaceURI === HTML_NS && name === 'meta') {
          if (node.getAttribute('http-equiv')) c.removeNode(node, '<meta http-equiv>');
          return;
        }
        if (node.namespaceURI === HTML_NS && name === 'style') { c.sheet(node); return; }
        if (node.namespaceURI === HTML_NS && name === 'title') return;
        c.removeNode(node, '<' + name + '>');
      });
    }
    if (root) c.envelopeAttributes(root);
    if (body) {
      c.flatten(body);
      c.slowDrawings(body);
      c.envelopeAttributes(body);
      const flow = doc.getElementById('flow');
      if (flow && body.contains(flow)) {
        const holders = new Set();
        for (let p = flow; p && p !== body; p = p.parentNode) holders.add(p);
        const all = Array.prototype.slice.call(body.querySelectorAll('*'));
        const inside = [];
        const outside = [];
        all.forEach((node) => {
          if (holders.has(node)) return;
          if (flow.contains(node)) inside.push(node); else outside.push(node);
        });
        holders.forEach((node) => { c.envelopeAttributes(node); });
        c.walk(outside, false);
        c.walk(inside, true);
      } else {
        c.walk(Array.prototype.slice.call(body.querySelectorAll('*')), true);
      }
    }
    return { doc: doc, cleaner: c };
  }

  function cleanFragment(html, vocabulary) {
    const input = String(html);
    const doc = parser().parseFromString('<!doctype html><body>' + input, 'text/html');
    const c = new Cleaner(vocabulary || null);
    c.flatten(doc.body);
    c.slowDrawings(doc.body);
    c.walk(Array.prototype.slice.call(doc.body.querySelectorAll('*')), true);
    return result(input, c, () => { return doc.body.innerHTML; });
  }

  function cleanPart(html, vocabulary) {
    if (/^\s*(<!doctype|<html|<head|<meta|<style|<title|<!--)/i.test(String(html))) return clean(html, vocabulary);
    return cleanFragment(html, vocabulary);
  }

  function sentence(removed) {
    if (!removed || !removed.length) return '';
    let items = removed.slice(0, 6).map((r) => {
      return r.item + (r.count > 1 ? ' (' + r.count + ')' : '');
    }).join(', ');
    if (removed.length > 6) items += ', and ' + (removed.length - 6) + ' more';
    return 'This file had markup that RuvivUdod does not write, and it was taken out when it was opened: ' +
      items + '. The file on disk is unchanged until you save.';
  }

  // Adds tallies of several parts by item; equal counts keep the order first met.
  function addUp(lists) {
    const order = [];
    const counts = new Map();
    lists.forEach((list) => {
      (list || []).forEach((r) => {
        if (!counts.has(r.item)) order.push(r.item);
        counts.set(r.item, (counts.get(r.item) || 0) + r.count);
      });
    });
    const out = order.map((item, i) => { return { item: item, count: counts.get(item), at: i }; });
    out.sort((a, b) => { return b.count - a.count || a.at - b.at; });
    return out.map((r) => { return { item: r.item, count: r.count }; });
  }

  const DocSanitise = {
    clean: clean,
    cleanDocument: cleanDocument,
    cleanFragment: cleanFragment,
    cleanPart: cleanPart,
    sentence: sentence,
    addUp: addUp,
    svgDeclaresDtd: svgDeclaresDtd,
    scrubStyle: function (value) {
      const items = [];
      const kept = scrubStyle(value, (i) => { items.push(i); });
      return { style: kept === null ? String(value) : kept, removed: items };
    }
  };

  root.DocSanitise = DocSanitise;
  if (typeof module !== 'undefined' && module.exports) module.exports = DocSanitise;
})(typeof window !== 'undefined' ? window : globalThis);
