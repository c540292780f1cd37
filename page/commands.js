// Commands: the one place that knows how an edit of the document flow is made. Callers
// (ribbon, keys, context menu, dialogs) say what they want; an operation changes the
// flow's markup in the format's own vocabulary and returns a result. It records no undo
// step, marks nothing modified, lays nothing out and shows no message: the edit wrapper
// does that around each call, and callers word what the person is told.
//
// Block work is done on the elements directly; inline marks go through the engine's
// editing commands, kept behind `inline` and `engineState` so that everything else here
// runs (and is tested) without an engine.
(function (root) {
  'use strict';

  var BLOCK_STYLES = {
    title: { tag: 'H1', cls: 's-title', label: 'Title' },
    subtitle: { tag: 'P', cls: 's-subtitle', label: 'Subtitle' },
    h1: { tag: 'H1', cls: 's-h1', label: 'Heading 1' },
    h2: { tag: 'H2', cls: 's-h2', label: 'Heading 2' },
    h3: { tag: 'H3', cls: 's-h3', label: 'Heading 3' },
    h4: { tag: 'H4', cls: 's-h4', label: 'Heading 4' },
    h5: { tag: 'H5', cls: 's-h5', label: 'Heading 5' },
    h6: { tag: 'H6', cls: 's-h6', label: 'Heading 6' },
    body: { tag: 'P', cls: 's-body', label: 'Body' },
    quote: { tag: 'BLOCKQUOTE', cls: 's-quote', label: 'Quote' },
    code: { tag: 'PRE', cls: 's-code', label: 'Code' },
    caption: { tag: 'P', cls: 's-caption', label: 'Caption' },
  };

  var TEXT_BLOCK_TAGS = /^(P|H[1-6]|BLOCKQUOTE|PRE)$/;
  var BLOCKISH = 'p,h1,h2,h3,h4,h5,h6,blockquote,pre,ul,ol,li,table,div,details,figure,hr,section';
  var TAB_CHAR = '\t';
  var MAX_INDENT_EM = 12;

  var flowEl = null;
  var D = typeof document !== 'undefined' ? document : null;
  var lastUnit = null;

  function init(flow, doc) {
    flowEl = flow || null;
    if (doc) D = doc;
    else if (flow && flow.ownerDocument) D = flow.ownerDocument;
    lastUnit = null;
  }

  // ---- the flow as the layer sees it ----------------------------------------------

  function isEl(n) { return !!n && n.nodeType === 1; }
  function hasClass(el, c) { return isEl(el) && el.classList.contains(c); }
  function isGenerated(el) { return isEl(el) && el.hasAttribute('data-orvelpage-generated'); }
  function inFlow(node) { return !!flowEl && !!node && flowEl.contains(node); }
  function elementOf(node) { return node && node.nodeType === 3 ? node.parentNode : node; }

  function isColumns(el) { return hasClass(el, 's-columns') && el.parentNode === flowEl; }
  function isSide(el) { return hasClass(el, 's-side') && isColumns(el.parentNode); }
  function isTextBox(el) { return hasClass(el, 's-textbox') && el.parentNode === flowEl; }
  function isBlockHost(el) { return isEl(el) && (isColumns(el) || isSide(el) || isTextBox(el)); }

  function isUnit(el) { return isEl(el) && el.getAttribute('contenteditable') === 'false'; }
  function isList(el) { return isEl(el) && (el.tagName === 'UL' || el.tagName === 'OL'); }
  function isNotesList(el) { return isEl(el) && el.tagName === 'OL' && el.classList.contains('s-footnotes'); }
  function isPlainList(el) { return isList(el) && !isNotesList(el); }

  // A text block: P, H1..H6, BLOCKQUOTE or PRE that holds no picture and no table and
  // can be typed in.
  function isTextBlock(el) {
    return isEl(el) && TEXT_BLOCK_TAGS.test(el.tagName) && !isUnit(el) &&
      !el.querySelector('img, table');
  }

  // A block whose element a style or a list must never change: it holds blocks of its
  // own (a table, column block, text box, card, accordion, the notes list).
  function isContainer(el) {
    if (!isEl(el) || isUnit(el) || isPlainList(el)) return false;
    if (isNotesList(el) || isBlockHost(el)) return true;
    if (/^(TABLE|DETAILS|FIGURE|SECTION)$/.test(el.tagName)) return true;
    if (TEXT_BLOCK_TAGS.test(el.tagName)) return false;
    return !!el.querySelector(BLOCKISH);
  }

  function columnsOf(block) {
    if (!isEl(block)) return null;
    var p = block.parentNode;
    if (isColumns(p)) return p;
    if (isSide(p)) return p.parentNode;
    return null;
  }

  function blockOf(node) {
    if (!flowEl || !node) return null;
    var el = elementOf(node);
    if (!isEl(el) || el === flowEl || !flowEl.contains(el)) return null;
    while (el && el.parentNode !== flowEl && !isBlockHost(el.parentNode)) el = el.parentNode;
    return el && el.parentNode ? el : null;
  }

  // ---- the selection ----------------------------------------------------------------

  function selection() {
    if (!flowEl || !D) return null;
    var win = D.defaultView;
    var sel = win && win.getSelection ? win.getSelection() : (D.getSelection ? D.getSelection() : null);
    if (!sel || !sel.rangeCount) return null;
    var range = sel.getRangeAt(0);
    if (!inFlow(range.commonAncestorContainer)) return null;
    return { sel: sel, range: range };
  }

  function setRange(range) {
    var win = D && D.defaultView;
    var sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel) return;
    sel.removeAllRanges();
    sel.addRange(range);
  }

  // Whether an element starts after the range's end.
  function startsAfter(range, el) {
    try {
      var p = el.parentNode;
      var idx = Array.prototype.indexOf.call(p.childNodes, el);
      return range.comparePoint(p, idx) > 0;
    } catch (e) {
      return false;
    }
  }

  // The blocks the selection touches, in document order. When the end lies across a
  // block host's edge, the walk climbs out of the start's host and descends into the
  // end's, so the list stays in document order and never passes the range's end.
  function selectedBlocks() {
    var s = selection();
    if (!s) return [];
    var range = s.range;
    var start = blockOf(range.startContainer);
    if (!start) return [];
    var end = blockOf(range.endContainer);
    var out = [];
    var b = start;
    while (b) {
      if (!isGenerated(b)) {
        if (b !== start && startsAfter(range, b)) break;
        if (b !== start && end && isBlockHost(b) && b.contains(end) && b !== end) {
          // Descend into the host that holds the end.
          b = firstBlockIn(b);
          continue;
        }
        out.push(b);
        if (b === end) break;
      }
      var next = b.nextElementSibling;
      while (!next && b && b.parentNode && b.parentNode !== flowEl && isBlockHost(b.parentNode)) {
        b = b.parentNode; // climb out of a host whose blocks ran out
        next = b.nextElementSibling;
      }
      b = next;
    }
    return out;
  }

  function firstBlockIn(host) {
    var c = host.firstElementChild;
    while (c && isSide(c) && c.firstElementChild) c = c.firstElementChild;
    return c;
  }

  function cellOf(node) {
    var el = elementOf(node);
    while (el && el !== flowEl) {
      if (isEl(el) && (el.tagName === 'TD' || el.tagName === 'TH')) return el;
      el = el.parentNode;
    }
    return null;
  }

  function tableOf(cell) {
    var el = cell && cell.parentNode;
    while (el && el !== flowEl && el.tagName !== 'TABLE') el = el.parentNode;
    return el && el.tagName === 'TABLE' ? el : null;
  }

  function selectedCells() {
    var s = selection();
    if (!s) return [];
    var startCell = cellOf(s.range.startContainer);
    if (!startCell) return [];
    var endCell = cellOf(s.range.endContainer) || startCell;
    var table = tableOf(startCell);
    if (!table || tableOf(endCell) !== table) return [startCell];
    var cells = Array.prototype.slice.call(table.querySelectorAll('td, th'));
    var a = cells.indexOf(startCell);
    var b = cells.indexOf(endCell);
    if (a < 0 || b < 0) return [startCell];
    if (a > b) { var t = a; a = b; b = t; }
    return cells.slice(a, b + 1);
  }

  // ---- retagging and keeping the caret ------------------------------------------------

  function retag(el, tag, cls) {
    if (el.tagName === tag) {
      el.setAttribute('class', cls);
      return el;
    }
    var next = D.createElement(tag.toLowerCase());
    Array.prototype.forEach.call(el.attributes, function (a) {
      if (a.name !== 'class') next.setAttribute(a.name, a.value);
    });
    next.setAttribute('class', cls);
    while (el.firstChild) next.appendChild(el.firstChild);
    el.parentNode.replaceChild(next, el);
    return next;
  }

  function saveSelection() {
    var s = selection();
    if (!s) return null;
    var rec = {
      sc: s.range.startContainer, so: s.range.startOffset,
      ec: s.range.endContainer, eo: s.range.endOffset,
    };
    return {
      swap: function (old, next) {
        if (rec.sc === old) rec.sc = next;
        if (rec.ec === old) rec.ec = next;
      },
      restore: function () {
        if (!rec.sc.isConnected || !rec.ec.isConnected) return;
        try {
          var r = D.createRange();
          r.setStart(rec.sc, rec.so);
          r.setEnd(rec.ec, rec.eo);
          setRange(r);
        } catch (e) { /* an offset no longer valid: the engine's caret stays */ }
      },
    };
  }

  function keepingCaret(fn) {
    var win = D && D.defaultView;
    var sel = win && win.getSelection ? win.getSelection() : null;
    var rec = null;
    if (sel && sel.rangeCount) {
      var r0 = sel.getRangeAt(0);
      rec = [r0.startContainer, r0.startOffset, r0.endContainer, r0.endOffset];
    }
    var result = fn();
    if (rec) {
      try {
        var r = D.createRange();
        r.setStart(rec[0], rec[1]);
        r.setEnd(rec[2], rec[3]);
        setRange(r);
      } catch (e) { /* the caret stays where the engine put it */ }
    }
    return result;
  }

  function caretAt(block, result) {
    try {
      var r = D.createRange();
      r.setStart(block, 0);
      r.collapse(true);
      setRange(r);
    } catch (e) { /* nowhere to put it */ }
    return result;
  }

  function emptyParagraph() {
    var p = D.createElement('p');
    p.className = 's-body';
    p.appendChild(D.createElement('br'));
    return p;
  }

  // ---- what a style or a list acts on ---------------------------------------------------

  function intersects(range, node) {
    try { return range.intersectsNode(node); } catch (e) { return false; }
  }

  // A cell whose content is bare inline content (a new table's cells hold one br) is
  // given a body paragraph, so it has a text block a style or a list can act on.
  function paragraphInCell(cell, keep) {
    if (cell.querySelector(BLOCKISH)) return null;
    var p = D.createElement('p');
    p.className = 's-body';
    while (cell.firstChild) p.appendChild(cell.firstChild);
    if (!p.firstChild) p.appendChild(D.createElement('br'));
    cell.appendChild(p);
    if (keep) keep.swap(cell, p);
    return p;
  }

  // The text blocks and lists inside a container that the range touches, outermost
  // first, in document order.
  function targetsInside(container, range, keep, out) {
    var kids = Array.prototype.slice.call(container.children);
    kids.forEach(function (c) {
      if (isGenerated(c) || !intersects(range, c)) return;
      if (isUnit(c)) return;
      if (c.tagName === 'TD' || c.tagName === 'TH') {
        var p = paragraphInCell(c, keep);
        if (p) { out.push(p); return; }
        targetsInside(c, range, keep, out);
        return;
      }
      if (c.tagName === 'SUMMARY') return; // an accordion's heading keeps its element
      if (isPlainList(c) || (isTextBlock(c) && !isContainer(c))) { out.push(c); return; }
      if (TEXT_BLOCK_TAGS.test(c.tagName) && !c.querySelector(BLOCKISH)) { out.push(c); return; }
      targetsInside(c, range, keep, out);
    });
    return out;
  }

  // The selected blocks with every container replaced by the text blocks and lists
  // inside it that the selection touches. Units are left out.
  function styleTargets(keep) {
    var s = selection();
    var blocks = selectedBlocks();
    var out = [];
    blocks.forEach(function (b) {
      if (isUnit(b)) return;
      if (isContainer(b)) {
        if (s) targetsInside(b, s.range, keep, out);
        return;
      }
      out.push(b);
    });
    return out;
  }

  // ---- block styles and paragraph formatting ---------------------------------------------

  function flattenList(list, tag, cls, keep) {
    var made = [];
    Array.prototype.slice.call(list.children).forEach(function (item) {
      if (item.tagName !== 'LI') return;
      var el = D.createElement(tag.toLowerCase());
      el.className = cls;
      while (item.firstChild) el.appendChild(item.firstChild);
      if (!el.firstChild) el.appendChild(D.createElement('br'));
      if (keep) keep.swap(item, el);
      made.push(el);
    });
    var frag = D.createDocumentFragment();
    made.forEach(function (el) { frag.appendChild(el); });
    if (keep && made.length) keep.swap(list, made[0]);
    list.parentNode.replaceChild(frag, list);
    return made;
  }

  function applyStyle(name) {
    var style = Object.prototype.hasOwnProperty.call(BLOCK_STYLES, name) ? BLOCK_STYLES[name] : null;
    if (!style) return;
    var keep = saveSelection();
    var targets = styleTargets(keep);
    if (!targets.length) return;
    targets.forEach(function (b) {
      if (isUnit(b)) return;
      if (isPlainList(b)) { flattenList(b, style.tag, style.cls, keep); return; }
      var next = retag(b, style.tag, style.cls);
      if (keep && next !== b) keep.swap(b, next);
    });
    if (keep) keep.restore();
  }

  function styleKeyOf(block) {
    if (!isEl(block)) return '';
    var keys = Object.keys(BLOCK_STYLES);
    for (var i = 0; i < keys.length; i++) {
      var st = BLOCK_STYLES[keys[i]];
      if (block.tagName === st.tag && block.classList.contains(st.cls)) return keys[i];
    }
    return '';
  }

  function currentStyle() {
    var targets = styleTargets(null);
    var first = targets[0] || selectedBlocks()[0];
    if (!first) return '';
    if (isPlainList(first)) return '';
    return styleKeyOf(first);
  }

  function setProp(el, prop, value) {
    if (value === '' || value === null || value === undefined) el.style.removeProperty(prop);
    else el.style.setProperty(prop, String(value));
    if (el.getAttribute('style') !== null && !el.getAttribute('style').trim()) el.removeAttribute('style');
  }

  function align(how) {
    var cells = selectedCells();
    if (cells.length) {
      cells.forEach(function (c) { setProp(c, 'text-align', how || ''); });
      return;
    }
    selectedBlocks().forEach(function (b) { setProp(b, 'text-align', how || ''); });
  }

  function lineHeight(value) {
    selectedBlocks().forEach(function (b) { setProp(b, 'line-height', value || ''); });
  }

  function spaceAfter(em) {
    selectedBlocks().forEach(function (b) {
      if (em === '' || em === null || em === undefined) setProp(b, 'margin-bottom', '');
      else setProp(b, 'margin-bottom', String(em) + 'em');
    });
  }

  function firstLine(value) {
    selectedBlocks().forEach(function (b) {
      setProp(b, 'text-indent', value || '');
      if (!value) setProp(b, 'padding-left', '');
      else if (String(value).charAt(0) === '-' && !b.style.getPropertyValue('padding-left')) {
        setProp(b, 'padding-left', String(value).slice(1));
      }
    });
  }

  function listItemAtCaret() {
    var s = selection();
    if (!s) return null;
    var el = elementOf(s.range.startContainer);
    while (el && el !== flowEl) {
      if (el.tagName === 'LI') return el;
      el = el.parentNode;
    }
    return null;
  }

  function indent(deltaEm) {
    var li = listItemAtCaret();
    if (li) {
      if (deltaEm > 0) nestItem(li);
      else liftItem(li);
      return;
    }
    selectedBlocks().forEach(function (b) {
      var now = parseFloat(b.style.getPropertyValue('margin-left'));
      if (!isFinite(now)) now = 0;
      var next = Math.max(0, Math.min(MAX_INDENT_EM, now + Number(deltaEm)));
      setProp(b, 'margin-left', next === 0 ? '' : next + 'em');
    });
  }

  function flag(attr, on) {
    selectedBlocks().forEach(function (b) {
      if (on) b.setAttribute(attr, '1');
      else b.removeAttribute(attr);
    });
  }

  function keepWithNext(on) { flag('data-keep-with-next', on); }
  function keepTogether(on) { flag('data-keep-together', on); }

  function blocksHave(attr) {
    var blocks = selectedBlocks();
    return blocks.length > 0 && blocks.every(function (b) { return b.hasAttribute(attr); });
  }

  // ---- character formatting ---------------------------------------------------------------

  // The one way this layer runs an engine editing command. A refusal does nothing.
  function inline(command, value) {
    if (!D || typeof D.execCommand !== 'function') return false;
    try {
      D.execCommand('styleWithCSS', false, true);
      return value === undefined ? D.execCommand(command, false) : D.execCommand(command, false, value);
    } catch (e) {
      return false;
    }
  }

  // Whether the engine reports a mark as on over the selection.
  function engineState(command) {
    if (!D || typeof D.queryCommandState !== 'function') return false;
    try { return !!D.queryCommandState(command); } catch (e) { return false; }
  }

  function bold() { inline('bold'); }
  function italic() { inline('italic'); }
  function underline() { inline('underline'); }
  function strike() { inline('strikeThrough'); }
  function superscript() { inline('superscript'); }
  function subscript() { inline('subscript'); }
  function textColour(c) { inline('foreColor', c); }
  function highlight(c) { inline('hiliteColor', c); }

  function clearFormat() {
    inline('removeFormat');
    selectedBlocks().forEach(function (b) { b.removeAttribute('style'); });
  }

  function fontFamily(family) {
    if (!family) return;
    inline('fontName', family);
  }

  function fontSize(pt) {
    var s = selection();
    var blocks = selectedBlocks();
    var value = pt ? String(pt) + 'pt' : '';
    var collapsed = !s || s.range.collapsed;
    var whole = !collapsed && blocks.length > 0 && (blocks.length > 1 ||
      s.range.toString().trim() === blocks[0].textContent.trim());
    if (collapsed || whole) {
      blocks.forEach(function (b) {
        setProp(b, 'font-size', value);
        if (!whole) return;
        Array.prototype.forEach.call(b.querySelectorAll('[style]'), function (inner) {
          setProp(inner, 'font-size', '');
        });
      });
      return;
    }
    // Inside one block's text: wrap the selected content in a size span. A selection
    // that starts between blocks (no selected block) is left alone rather than putting
    // whole paragraphs inside a span.
    if (blocks.length !== 1 || !value) {
      if (blocks.length === 1 && !value) setProp(blocks[0], 'font-size', '');
      return;
    }
    try {
      var range = s.range;
      var span = D.createElement('span');
      span.style.setProperty('font-size', value);
      span.appendChild(range.extractContents());
      range.insertNode(span);
      var r = D.createRange();
      r.selectNodeContents(span);
      setRange(r);
    } catch (e) { /* the range cannot be wrapped: nothing happens */ }
  }

  function noHighlight(c) {
    return /^(transparent|rgba\(0,\s*0,\s*0,\s*0\))$/.test(String(c || '').trim());
  }

  function copyFormat() {
    if (!D) return null;
    var win = D.defaultView;
    var sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel || !sel.rangeCount || !sel.anchorNode) return null;
    var el = elementOf(sel.anchorNode);
    if (!flowEl || !isEl(el) || !flowEl.contains(el)) return null;
    var cs = win.getComputedStyle(el);
    var weight = cs.fontWeight;
    var deco = cs.textDecorationLine || cs.textDecoration || '';
    var px = parseFloat(cs.fontSize);
    return {
      style: currentStyle(),
      bold: weight === 'bold' || (!isNaN(Number(weight)) && Number(weight) >= 600),
      italic: cs.fontStyle === 'italic',
      underline: deco.indexOf('underline') >= 0,
      strike: deco.indexOf('line-through') >= 0,
      colour: cs.color || '',
      highlight: cs.backgroundColor || '',
      font: cs.fontFamily || '',
      sizePt: isFinite(px) ? Math.round(px * 0.75 * 10) / 10 : 0,
      align: cs.textAlign || '',
    };
  }

  // Paints a format record. Everything is set, never toggled: a mark the text still
  // has after clearing (a heading's bold) is not turned off by running its command.
  function pasteFormat(format) {
    if (!format) return;
    var s = selection();
    if (!s || s.range.collapsed) return;
    inline('removeFormat');
    [['bold', 'bold'], ['italic', 'italic'], ['underline', 'underline'], ['strike', 'strikeThrough']]
      .forEach(function (pair) {
        if (format[pair[0]] && !engineState(pair[1])) inline(pair[1]);
      });
    if (format.colour) inline('foreColor', format.colour);
    if (format.highlight && !noHighlight(format.highlight)) inline('hiliteColor', format.highlight);
    if (format.font) inline('fontName', format.font);
    if (format.sizePt) fontSize(String(format.sizePt));
    if (format.style) applyStyle(format.style);
    if (format.align && format.align !== 'start') align(format.align);
  }

  // ---- lists --------------------------------------------------------------------------------

  function newList(tag) { return D.createElement(tag === 'OL' ? 'ol' : 'ul'); }

  // Runs of targets that stand next to each other in one parent (generated elements
  // between them do not break a run).
  function runsOf(targets) {
    var runs = [];
    var run = null;
    targets.forEach(function (t) {
      if (run) {
        var prev = run[run.length - 1];
        var n = prev.nextElementSibling;
        while (n && isGenerated(n)) n = n.nextElementSibling;
        if (n === t) { run.push(t); return; }
      }
      run = [t];
      runs.push(run);
    });
    return runs;
  }

  function toggleList(kind) {
    var tag = kind === 'ordered' ? 'OL' : 'UL';
    var keep = saveSelection();
    var targets = styleTargets(keep);
    if (!targets.length) return;
    if (targets.every(function (t) { return t.tagName === tag; })) {
      targets.forEach(function (list) { flattenList(list, 'P', 's-body', keep); });
      if (keep) keep.restore();
      return;
    }
    runsOf(targets).forEach(function (run) {
      var list = newList(tag);
      run[0].parentNode.insertBefore(list, run[0]);
      run.forEach(function (b) {
        if (isPlainList(b)) {
          while (b.firstChild) {
            var c = b.firstChild;
            if (isEl(c) && c.tagName === 'LI') list.appendChild(c);
            else b.removeChild(c);
          }
          if (keep) keep.swap(b, list);
          b.parentNode.removeChild(b);
          return;
        }
        var li = D.createElement('li');
        while (b.firstChild) li.appendChild(b.firstChild);
        if (!li.firstChild) li.appendChild(D.createElement('br'));
        if (keep) keep.swap(b, li);
        list.appendChild(li);
        b.parentNode.removeChild(b);
      });
    });
    if (keep) keep.restore();
  }

  function listStart(ol) {
    var n = parseInt(ol.getAttribute('start'), 10);
    return isFinite(n) && n !== 0 ? n : 1;
  }

  function numbering(mode) {
    var lists = styleTargets(null).filter(function (t) { return t.tagName === 'OL' && !isNotesList(t); });
    lists.forEach(function (ol) {
      if (mode === 'restart') { ol.removeAttribute('start'); return; }
      var prev = ol.previousElementSibling;
      while (prev && !(prev.tagName === 'OL' && !isNotesList(prev))) prev = prev.previousElementSibling;
      if (!prev) { ol.removeAttribute('start'); return; }
      ol.setAttribute('start', String(listStart(prev) + prev.children.length));
    });
    return lists.length;
  }

  function nestItem(li) {
    var above = li && li.previousElementSibling;
    if (!above || above.tagName !== 'LI') return false;
    var tag = li.parentNode.tagName;
    keepingCaret(function () {
      var sub = above.lastElementChild;
      if (!sub || sub.tagName !== tag) {
        sub = newList(tag);
        above.appendChild(sub);
      }
      sub.appendChild(li);
      Array.prototype.slice.call(li.children).forEach(function (c) {
        if (!isList(c)) return;
        while (c.firstElementChild) sub.appendChild(c.firstElementChild);
        li.removeChild(c);
      });
    });
    return true;
  }

  function liftItem(li) {
    var list = li && li.parentNode;
    var parentItem = list && list.parentNode;
    if (!isEl(parentItem) || parentItem.tagName !== 'LI') return false;
    keepingCaret(function () {
      if (li.nextElementSibling) {
        var rest = D.createElement(list.tagName.toLowerCase());
        while (li.nextElementSibling) rest.appendChild(li.nextElementSibling);
        li.appendChild(rest);
      }
      parentItem.parentNode.insertBefore(li, parentItem.nextSibling);
      if (!list.querySelector(':scope > li')) list.parentNode.removeChild(list);
    });
    return true;
  }

  // The number of grid columns of a table, spans and row spans counted.
  function gridColumns(table) {
    var rows = Array.prototype.filter.call(table.querySelectorAll('tr'), function (tr) {
      return tr.closest('table') === table;
    });
    var carry = []; // remaining row span per grid column
    var widest = 0;
    rows.forEach(function (tr) {
      var col = 0;
      var width = 0;
      Array.prototype.forEach.call(tr.children, function (cell) {
        if (cell.tagName !== 'TD' && cell.tagName !== 'TH') return;
        while (carry[col] > 0) col++;
        var span = Math.max(1, parseInt(cell.getAttribute('colspan'), 10) || 1);
        var down = Math.max(1, parseInt(cell.getAttribute('rowspan'), 10) || 1);
        for (var k = 0; k < span; k++) carry[col + k] = down;
        col += span;
      });
      for (var i = 0; i < carry.length; i++) {
        if (carry[i] > 0) width = i + 1;
        if (carry[i] > 0) carry[i]--;
      }
      widest = Math.max(widest, width);
    });
    return widest;
  }

  function ownCells(table) {
    return Array.prototype.filter.call(table.querySelectorAll('td, th'), function (c) {
      return tableOf(c) === table;
    });
  }

  function moveCell(cell, back) {
    var table = tableOf(cell);
    if (!table) return;
    var cells = ownCells(table);
    var at = cells.indexOf(cell) + (back ? -1 : 1);
    if (at < 0) return;
    if (at >= cells.length) {
      // Past the last cell: a new row as wide as the table's grid.
      var row = cell.parentNode;
      var tr = D.createElement('tr');
      var n = Math.max(1, gridColumns(table));
      for (var i = 0; i < n; i++) {
        var td = D.createElement('td');
        td.appendChild(D.createElement('br'));
        tr.appendChild(td);
      }
      row.parentNode.insertBefore(tr, row.nextSibling);
      cells = ownCells(table);
    }
    var r = D.createRange();
    r.selectNodeContents(cells[at]);
    setRange(r);
  }

  function insertTab(r) {
    r.deleteContents();
    var span = D.createElement('span');
    span.className = 'doc-tab';
    span.appendChild(D.createTextNode(TAB_CHAR));
    r.insertNode(span);
    var after = D.createRange();
    after.setStartAfter(span);
    after.collapse(true);
    setRange(after);
  }

  function tabKey(back) {
    var s = selection();
    if (!s) return false;
    var el = elementOf(s.range.startContainer);
    var cell = cellOf(el);
    if (cell) { moveCell(cell, back); return true; }
    var li = listItemAtCaret();
    if (li) {
      if (back) liftItem(li);
      else nestItem(li);
      return true;
    }
    if (!back) insertTab(s.range);
    return true;
  }

  // ---- selection commands and the word count ---------------------------------------
  // None of these changes the document, so the ribbon runs them outside the edit
  // wrapper: selecting costs no undo step.

  // What the word count leaves out: generated blocks, hidden text, text marked deleted
  // by a tracked change, a chart's labels and any other drawing.
  var UNCOUNTED = '[data-orvelpage-generated], [data-orvelpage-hidden], del[data-change], .s-chart, svg';

  // Selects the whole flow; answers the flow's number of element children.
  function selectAll() {
    if (!flowEl || !D) return 0;
    var range = D.createRange();
    range.selectNodeContents(flowEl);
    setRange(range);
    return flowEl.childElementCount;
  }

  // The block a range starts at when it starts between blocks, at the flow itself
  // (as a range made by Select similar does).
  function blockAtRangeStart() {
    var win = D && D.defaultView;
    var sel = win && win.getSelection ? win.getSelection() : null;
    if (!flowEl || !sel || !sel.rangeCount) return null;
    var r = sel.getRangeAt(0);
    if (r.startContainer !== flowEl) return null;
    var node = flowEl.childNodes[r.startOffset];
    return isEl(node) && !isGenerated(node) ? node : null;
  }

  function alike(a, b) {
    return isEl(b) && !isGenerated(b) && a.nodeName === b.nodeName && a.getAttribute('class') === b.getAttribute('class');
  }

  // Selects the run of blocks around the caret that share its element and exact class
  // attribute: { count, elsewhere }. The run is taken among the block's own siblings
  // (so inside a column block or a text box, at that level); elsewhere counts the
  // matching siblings outside the run. A selection holds one range, so matches in two
  // places cannot both be selected.
  function selectSimilar() {
    var start = selectedBlocks()[0] || blockAtRangeStart();
    if (!start || !start.parentNode || !D) return { count: 0, elsewhere: 0 };
    var from = start;
    var to = start;
    var count = 1;
    var n;
    for (n = start.previousElementSibling; n && alike(start, n); n = n.previousElementSibling) { from = n; count++; }
    for (n = start.nextElementSibling; n && alike(start, n); n = n.nextElementSibling) { to = n; count++; }
    var matching = 0;
    for (n = start.parentNode.firstElementChild; n; n = n.nextElementSibling) if (alike(start, n)) matching++;
    var range = D.createRange();
    range.setStartBefore(from);
    range.setEndAfter(to);
    setRange(range);
    return { count: count, elsewhere: Math.max(0, matching - count) };
  }

  // Words and characters of the live flow, read without copying it (a copy would copy
  // every picture's data too, and this runs after every layout).
  function wordCount() {
    if (!flowEl) return { words: 0, chars: 0 };
    var parts = [];
    (function walk(node) {
      for (var c = node.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) parts.push(c.data);
        else if (c.nodeType === 1 && !c.matches(UNCOUNTED)) walk(c);
      }
    })(flowEl);
    var text = parts.join('').replace(/\s+/g, ' ').trim();
    return { words: text ? text.split(' ').length : 0, chars: text.length };
  }

  // Until the fields are built here, refreshing them has nothing to do.
  function refreshFields() {}

  var Commands = {
    init: init,
    BLOCK_STYLES: BLOCK_STYLES,
    blockOf: blockOf,
    selectedBlocks: selectedBlocks,
    selectedCells: selectedCells,
    // 1.132
    applyStyle: applyStyle,
    currentStyle: currentStyle,
    align: align,
    lineHeight: lineHeight,
    spaceAfter: spaceAfter,
    firstLine: firstLine,
    indent: indent,
    keepWithNext: keepWithNext,
    keepTogether: keepTogether,
    blocksHave: blocksHave,
    // 1.133
    bold: bold,
    italic: italic,
    underline: underline,
    strike: strike,
    superscript: superscript,
    subscript: subscript,
    textColour: textColour,
    highlight: highlight,
    clearFormat: clearFormat,
    fontFamily: fontFamily,
    fontSize: fontSize,
    copyFormat: copyFormat,
    pasteFormat: pasteFormat,
    // 1.134
    toggleList: toggleList,
    numbering: numbering,
    nestItem: nestItem,
    liftItem: liftItem,
    tabKey: tabKey,
    // selecting and counting
    selectAll: selectAll,
    selectSimilar: selectSimilar,
    wordCount: wordCount,
    refreshFields: refreshFields,
  };

  root.Commands = Commands;
  if (typeof module !== 'undefined' && module.exports) module.exports = Commands;
})(typeof window !== 'undefined' ? window : globalThis);
