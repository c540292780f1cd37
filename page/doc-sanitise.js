/* DocSanitise: checks a document part, or a header or footer part, when a document
 * is opened.
 *
 * It keeps the markup the editor writes, removes what runs, loads or navigates,
 * unwraps elements the editor does not write, strips attributes and classes it does
 * not write, and counts what it removed. A part that needs nothing removed comes
 * back as the very string that came in, so a document this program wrote is never
 * altered. The frame's own content policy blocks anything that slips past.
 */
(function () {
  'use strict';

  var SVG_NS = 'http://www.w3.org/2000/svg';
  var HTML_NS = 'http://www.w3.org/1999/xhtml';

  var REMOVED = new Set(['script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'form', 'input',
    'button', 'select', 'textarea', 'base', 'link', 'noscript', 'template', 'audio', 'video', 'source', 'track',
    'canvas', 'map', 'area', 'portal', 'dialog']);

  var DRAWING = new Set(['svg', 'g', 'path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'defs',
    'lineargradient', 'radialgradient', 'stop', 'text', 'tspan', 'title', 'desc']);

  var DRAWING_ATTRS = new Set(['viewbox', 'preserveaspectratio', 'xmlns', 'xmlns:xlink', 'version', 'width', 'height',
    'x', 'y', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'rx', 'ry', 'fx', 'fy', 'fr', 'd', 'points', 'transform', 'fill',
    'fill-opacity', 'fill-rule', 'clip-rule', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-linecap',
    'stroke-linejoin', 'stroke-miterlimit', 'stroke-dasharray', 'stroke-dashoffset', 'opacity', 'offset', 'stop-color',
    'stop-opacity', 'gradientunits', 'gradienttransform', 'spreadmethod', 'id', 'class', 'style', 'role', 'focusable',
    'color', 'visibility', 'display', 'shape-rendering', 'vector-effect', 'paint-order', 'text-anchor',
    'dominant-baseline', 'alignment-baseline', 'font-family', 'font-size', 'font-weight', 'font-style', 'font-variant',
    'letter-spacing', 'word-spacing', 'text-decoration', 'dx', 'dy', 'rotate', 'textlength', 'lengthadjust', 'lang',
    'xml:space']);

  var ALWAYS_REMOVED = new Set(['srcdoc', 'formaction', 'ping', 'xlink:href', 'action', 'background', 'poster', 'data']);
  var KEPT_UNKNOWN = new Set(['title', 'lang', 'target', 'rel', 'name', 'type', 'scope', 'dir']);
  // Attributes that load a list of addresses; the editor never writes them.
  var SOURCE_LISTS = new Set(['srcset', 'imagesrcset']);

  var DATA_PICTURE = /^\s*data:image\/(png|jpg|jpeg|gif|webp|bmp|avif|svg\+xml|x-emf|x-wmf|tiff|vnd\.ms-photo)[;,]/i;
  var CODE_SCHEME = /^(javascript|vbscript|livescript|mocha):/i;

  // Where the generated markup of layout lives: never kept from a file, layout makes it again.
  var GENERATED = '[data-orvelpage-generated]';
  // Subtrees the editor builds itself, not filtered by element name.
  var BUILT = '.s-chart, .s-equation, .s-math, .s-shape, .s-contents';
  var MATH_HOSTS = '.s-equation, .s-math';

  function alwaysRemoved(name) {
    return /^on[a-z]+$/i.test(name) || ALWAYS_REMOVED.has(name);
  }

  // A URL as the browser reads it: tabs and line breaks inside it are dropped and
  // leading controls and blanks are skipped.
  function schemeText(value) {
    return String(value).replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+/, '');
  }

  function runsCode(value) {
    var v = schemeText(value);
    if (CODE_SCHEME.test(v)) return true;
    return /^data:/i.test(v) && !DATA_PICTURE.test(v);
  }

  // ---- CSS ------------------------------------------------------------------------------

  // CSS escapes (\75 rl, \u rl) read as the characters they stand for.
  function decodeCss(text) {
    if (text.indexOf('\\') < 0) return text;
    return text.replace(/\\([0-9a-fA-F]{1,6})\s?|\\([^\n0-9a-fA-F])/g, function (m, hex, ch) {
      if (hex) {
        var cp = parseInt(hex, 16);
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
    var forms = [raw];
    var plain = stripComments(decodeCss(raw));
    if (plain !== raw) forms.push(plain);
    for (var f = 0; f < forms.length; f++) {
      var t = forms[f];
      if (/expression\s*\(/i.test(t) || /behavior\s*:/i.test(t) || /-moz-binding/i.test(t) ||
          /@import/i.test(t) || /javascript:/i.test(t) || /vbscript:/i.test(t)) return true;
      var re = /url\s*\(\s*(['"]?)\s*([^'")]*)/gi;
      var m;
      while ((m = re.exec(t))) {
        var v = m[2].trim();
        if (v.charAt(0) === '#') continue;
        if (dataOk(v)) continue;
        return true;
      }
      var is = /image-set\s*\(/gi;
      while ((m = is.exec(t))) {
        var rest = t.slice(m.index + m[0].length);
        var depth = 1;
        var end = rest.length;
        for (var i = 0; i < rest.length; i++) {
          var c = rest[i];
          if (c === '(') depth++;
          else if (c === ')') { depth--; if (!depth) { end = i; break; } }
        }
        var inner = rest.slice(0, end);
        var sre = /(['"])([^'"]*)\1/g;
        var s;
        while ((s = sre.exec(inner))) if (!dataOk(s[2].trim())) return true;
      }
    }
    return false;
  }

  function attrDataOk(v) { return /^data:image\//i.test(v); }
  function sheetDataOk(v) { return /^data:(image|font)\//i.test(v) || /^data:application\/(x-)?font/i.test(v) || /^data:application\/octet-stream/i.test(v); }

  // Splits a declaration list at ";" outside brackets and quotes, so a data address
  // (which holds ";base64,") stays whole.
  function splitDeclarations(text) {
    var out = [];
    var depth = 0;
    var quote = '';
    var start = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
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
    var c = decl.indexOf(':');
    return (c < 0 ? decl : decl.slice(0, c)).trim().toLowerCase();
  }

  // The style attribute: returns null when nothing was dropped, else the kept text.
  function scrubStyle(value, tally) {
    var pieces = splitDeclarations(String(value));
    var kept = [];
    var dropped = false;
    pieces.forEach(function (p) {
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

  // A stylesheet: @import rules and declarations that fetch from elsewhere go; an
  // embedded font or picture (a data address) stays. Returns null when unchanged.
  function scrubSheet(text, tally) {
    var out = '';
    var changed = false;
    var n = text.length;
    var i = 0;
    var declStart = 0; // start of the current declaration or prelude
    var depth = 0; // braces
    var paren = 0;
    var quote = '';
    function flush(to, terminator) {
      var piece = text.slice(declStart, to);
      var body = stripComments(piece).trim();
      if (/^@import\b/i.test(decodeCss(body))) {
        tally('style @import');
        changed = true;
      } else if (terminator !== '{' && body && reachesOut(piece, sheetDataOk)) {
        tally('style ' + propertyOf(stripComments(decodeCss(piece))));
        changed = true;
      } else {
        out += piece + (terminator === 'eof' ? '' : terminator);
        return;
      }
      if (terminator === '}') out += '}';
      else if (terminator === '{') out += '{';
    }
    while (i < n) {
      var c = text[i];
      if (quote) {
        if (c === '\\') { i += 2; continue; }
        if (c === quote || c === '\n') quote = '';
        i++;
        continue;
      }
      if (c === '/' && text[i + 1] === '*') {
        var e = text.indexOf('*/', i + 2);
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
        var pre = text.slice(declStart, i);
        if (/@import\b/i.test(decodeCss(stripComments(pre)))) {
          tally('style @import');
          changed = true;
          var close = text.indexOf('}', i);
          i = close < 0 ? n : close + 1;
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
    var self = this;
    this.tally = function (item) { self.counts.set(item, (self.counts.get(item) || 0) + 1); };
  }

  Cleaner.prototype.summary = function () {
    var list = [];
    this.counts.forEach(function (count, item) { list.push({ item: item, count: count }); });
    list.sort(function (a, b) { return b.count - a.count || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0); });
    return list;
  };

  Cleaner.prototype.keptAttr = function (name) {
    var v = this.vocab;
    if (v.attrs && v.attrs.has(name)) return true;
    if (KEPT_UNKNOWN.has(name)) return true;
    var pre = v.attrPrefixes || [];
    for (var i = 0; i < pre.length; i++) if (name.indexOf(pre[i]) === 0) return true;
    return false;
  };

  Cleaner.prototype.filterClasses = function (node) {
    var self = this;
    var value = node.getAttribute('class');
    var list = String(value).split(/\s+/).filter(Boolean);
    var kept = list.filter(function (c) {
      if (self.classes.has(c)) return true;
      self.tally('class ' + c);
      return false;
    });
    if (kept.length === list.length) return;
    if (kept.length) node.setAttribute('class', kept.join(' ')); else node.removeAttribute('class');
  };

  Cleaner.prototype.styleAttr = function (node) {
    var kept = scrubStyle(node.getAttribute('style'), this.tally);
    if (kept === null) return;
    if (kept) node.setAttribute('style', kept); else node.removeAttribute('style');
  };

  Cleaner.prototype.sourceList = function (node, name) {
    var value = node.getAttribute(name);
    var ok = String(value).split(',').every(function (c) {
      var url = c.trim().split(/\s+/)[0] || '';
      return !url || DATA_PICTURE.test(url);
    });
    if (ok) return false;
    node.removeAttribute(name);
    this.tally('attribute ' + name + ' that fetches');
    return true;
  };

  // Attribute rules for an element of the HTML flow (and MathML kept in equations).
  Cleaner.prototype.attributes = function (node, filtering, built) {
    var attrs = Array.prototype.slice.call(node.attributes);
    for (var i = 0; i < attrs.length; i++) {
      var name = attrs[i].name.toLowerCase();
      var real = attrs[i].name;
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
    var attrs = Array.prototype.slice.call(node.attributes);
    for (var i = 0; i < attrs.length; i++) {
      var real = attrs[i].name;
      var name = real.toLowerCase();
      if (!node.hasAttribute(real)) continue;
      var value = node.getAttribute(real);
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
    var ns = node.namespaceURI;
    var local = String(node.localName).toLowerCase();
    if (node.hasAttribute('data-orvelpage-generated')) { this.removeNode(node, '<' + local + '>'); return; }
    var built = !!(node.closest && node.closest(BUILT));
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
      var parent = node.parentNode;
      while (node.firstChild) parent.insertBefore(node.firstChild, node);
      parent.removeChild(node);
      this.tally('<' + local + '>');
      // its attributes went with it; its children are walked in their own turn
      return;
    }
    this.attributes(node, filtering, built);
  };

  Cleaner.prototype.sheet = function (node) {
    var next = scrubSheet(node.textContent || '', this.tally);
    if (next !== null) node.textContent = next;
  };

  Cleaner.prototype.walk = function (list, filtering) {
    for (var i = 0; i < list.length; i++) {
      var node = list[i];
      if (!node.isConnected) continue; // inside something removed earlier
      this.element(node, filtering);
    }
  };

  // Attribute rules without filtering, for the flow and the elements that hold it.
  Cleaner.prototype.envelopeAttributes = function (node) {
    var attrs = Array.prototype.slice.call(node.attributes);
    for (var i = 0; i < attrs.length; i++) {
      var real = attrs[i].name;
      var name = real.toLowerCase();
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
    var v = {};
    Object.keys(vocabulary).forEach(function (k) { v[k] = vocabulary[k]; });
    var classes = new Set(vocabulary.classes || []);
    var styles = doc.getElementsByTagName('style');
    for (var i = 0; i < styles.length; i++) {
      var re = /\.(-?[A-Za-z_][A-Za-z0-9_-]*)/g;
      var m;
      var text = styles[i].textContent || '';
      while ((m = re.exec(text))) classes.add(m[1]);
    }
    v.classes = classes;
    return v;
  }

  function result(input, cleaner, html) {
    var removed = cleaner.summary();
    if (!removed.length) return { html: input, removed: [], changed: false };
    return { html: html(), removed: removed, changed: true };
  }

  function clean(html, vocabulary) {
    var input = String(html);
    var doc = parser().parseFromString(input, 'text/html');
    var c = new Cleaner(withClassesOf(vocabulary, doc));
    var root = doc.documentElement;
    var head = doc.head;
    var body = doc.body;
    if (head) {
      var inHead = Array.prototype.slice.call(head.querySelectorAll('*'));
      inHead.forEach(function (node) {
        if (!node.isConnected) return;
        var name = String(node.localName).toLowerCase();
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
      c.envelopeAttributes(body);
      var flow = doc.getElementById('flow');
      if (flow && body.contains(flow)) {
        var holders = new Set();
        for (var p = flow; p && p !== body; p = p.parentNode) holders.add(p);
        var all = Array.prototype.slice.call(body.querySelectorAll('*'));
        var inside = [];
        var outside = [];
        all.forEach(function (node) {
          if (holders.has(node)) return;
          if (flow.contains(node)) inside.push(node); else outside.push(node);
        });
        holders.forEach(function (node) { c.envelopeAttributes(node); });
        c.walk(outside, false);
        c.walk(inside, true);
      } else {
        c.walk(Array.prototype.slice.call(body.querySelectorAll('*')), true);
      }
    }
    return result(input, c, function () {
      return (doc.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '') + root.outerHTML;
    });
  }

  function cleanFragment(html, vocabulary) {
    var input = String(html);
    var doc = parser().parseFromString('<!doctype html><body>' + input, 'text/html');
    var c = new Cleaner(vocabulary || null);
    c.walk(Array.prototype.slice.call(doc.body.querySelectorAll('*')), true);
    return result(input, c, function () { return doc.body.innerHTML; });
  }

  function cleanPart(html, vocabulary) {
    if (/^\s*(<!doctype|<html|<head|<meta|<style|<title|<!--)/i.test(String(html))) return clean(html, vocabulary);
    return cleanFragment(html, vocabulary);
  }

  function sentence(removed) {
    if (!removed || !removed.length) return '';
    var items = removed.slice(0, 6).map(function (r) {
      return r.item + (r.count > 1 ? ' (' + r.count + ')' : '');
    }).join(', ');
    if (removed.length > 6) items += ', and ' + (removed.length - 6) + ' more';
    return 'This file had markup that RuvivUdod does not write, and it was taken out when it was opened: ' +
      items + '. The file on disk is unchanged until you save.';
  }

  // Adds tallies of several parts by item; equal counts keep the order first met.
  function addUp(lists) {
    var order = [];
    var counts = new Map();
    lists.forEach(function (list) {
      (list || []).forEach(function (r) {
        if (!counts.has(r.item)) order.push(r.item);
        counts.set(r.item, (counts.get(r.item) || 0) + r.count);
      });
    });
    var out = order.map(function (item, i) { return { item: item, count: counts.get(item), at: i }; });
    out.sort(function (a, b) { return b.count - a.count || a.at - b.at; });
    return out.map(function (r) { return { item: r.item, count: r.count }; });
  }

  var DocSanitise = {
    clean: clean,
    cleanFragment: cleanFragment,
    cleanPart: cleanPart,
    sentence: sentence,
    addUp: addUp,
    scrubStyle: function (value) {
      var items = [];
      var kept = scrubStyle(value, function (i) { items.push(i); });
      return { style: kept === null ? String(value) : kept, removed: items };
    }
  };

  if (typeof window !== 'undefined') window.DocSanitise = DocSanitise;
  if (typeof module !== 'undefined') module.exports = DocSanitise;
})();
