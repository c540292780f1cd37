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

  const BlockMemo = root.BlockMemo || require('./block-memo.js');
  const PictureSources = root.PictureSources || require('./picture-sources.js');

  const BLOCK_STYLES = {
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

  const TEXT_BLOCK_TAGS = /^(P|H[1-6]|BLOCKQUOTE|PRE)$/;
  const BLOCKISH = 'p,h1,h2,h3,h4,h5,h6,blockquote,pre,ul,ol,li,table,div,details,figure,hr,section';
  const TAB_CHAR = '\t';
  const MAX_INDENT_EM = 12;

  let flowEl = null;
  let D = typeof document !== 'undefined' ? document : null;

  function init(flow, doc) {
    flowEl = flow || null;
    if (doc) D = doc;
    else if (flow && flow.ownerDocument) D = flow.ownerDocument;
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

  function blockOf(node) {
    if (!flowEl || !node) return null;
    let el = elementOf(node);
    if (!isEl(el) || el === flowEl || !flowEl.contains(el)) return null;
    while (el && el.parentNode !== flowEl && !isBlockHost(el.parentNode)) el = el.parentNode;
    return el && el.parentNode ? el : null;
  }

  // ---- the selection ----------------------------------------------------------------

  function selection() {
    if (!flowEl || !D) return null;
    const win = D.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : (D.getSelection ? D.getSelection() : null);
    if (!sel || !sel.rangeCount) return null;
    const range = sel.getRangeAt(0);
    if (!inFlow(range.commonAncestorContainer)) return null;
    return { sel: sel, range: range };
  }

  function setRange(range) {
    const win = D && D.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel) return;
    sel.removeAllRanges();
    sel.addRange(range);
  }

  // Whether an element starts after the range's end.
  function startsAfter(range, el) {
    try {
      const p = el.parentNode;
      const idx = Array.prototype.indexOf.call(p.childNodes, el);
      return range.comparePoint(p, idx) > 0;
    } catch {
      return false;
    }
  }

  // The blocks the selection touches, in document order. When the end lies across a
  // block host's edge, the walk climbs out of the start's host and descends into the
  // end's, so the list stays in document order and never passes the range's end.
  function selectedBlocks() {
    const s = selection();
    if (!s) return [];
    const range = s.range;
    const start = blockOf(range.startContainer);
    if (!start) return [];
    const end = blockOf(range.endContainer);
    const out = [];
    let b = start;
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
      let next = b.nextElementSibling;
      while (!next && b && b.parentNode && b.parentNode !== flowEl && isBlockHost(b.parentNode)) {
        b = b.parentNode; // climb out of a host whose blocks ran out
        next = b.nextElementSibling;
      }
      b = next;
    }
    return out;
  }

  function firstBlockIn(host) {
    let c = host.firstElementChild;
    while (c && isSide(c) && c.firstElementChild) c = c.firstElementChild;
    return c;
  }

  function cellOf(node) {
    let el = elementOf(node);
    while (el && el !== flowEl) {
      if (isEl(el) && (el.tagName === 'TD' || el.tagName === 'TH')) return el;
      el = el.parentNode;
    }
    return null;
  }

  function tableOf(cell) {
    let el = cell && cell.parentNode;
    while (el && el !== flowEl && el.tagName !== 'TABLE') el = el.parentNode;
    return el && el.tagName === 'TABLE' ? el : null;
  }

  function selectedCells() {
    const s = selection();
    if (!s) return [];
    const startCell = cellOf(s.range.startContainer);
    if (!startCell) return [];
    const endCell = cellOf(s.range.endContainer) || startCell;
    const table = tableOf(startCell);
    if (!table || tableOf(endCell) !== table) return [startCell];
    const cells = Array.prototype.slice.call(table.querySelectorAll('td, th'));
    let a = cells.indexOf(startCell);
    let b = cells.indexOf(endCell);
    if (a < 0 || b < 0) return [startCell];
    if (a > b) { const t = a; a = b; b = t; }
    return cells.slice(a, b + 1);
  }

  // ---- retagging and keeping the caret ------------------------------------------------

  function retag(el, tag, cls) {
    if (el.tagName === tag) {
      el.setAttribute('class', cls);
      return el;
    }
    const next = D.createElement(tag.toLowerCase());
    Array.prototype.forEach.call(el.attributes, (a) => {
      if (a.name !== 'class') next.setAttribute(a.name, a.value);
    });
    next.setAttribute('class', cls);
    while (el.firstChild) next.appendChild(el.firstChild);
    el.parentNode.replaceChild(next, el);
    return next;
  }

  function saveSelection() {
    const s = selection();
    if (!s) return null;
    const rec = {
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
          const r = D.createRange();
          r.setStart(rec.sc, rec.so);
          r.setEnd(rec.ec, rec.eo);
          setRange(r);
        } catch { /* an offset no longer valid: the engine's caret stays */ }
      },
    };
  }

  function keepingCaret(fn) {
    const win = D && D.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    let rec = null;
    if (sel && sel.rangeCount) {
      const r0 = sel.getRangeAt(0);
      rec = [r0.startContainer, r0.startOffset, r0.endContainer, r0.endOffset];
    }
    const result = fn();
    if (rec) {
      try {
        const r = D.createRange();
        r.setStart(rec[0], rec[1]);
        r.setEnd(rec[2], rec[3]);
        setRange(r);
      } catch { /* the caret stays where the engine put it */ }
    }
    return result;
  }

  // ---- what a style or a list acts on ---------------------------------------------------

  function intersects(range, node) {
    try { return range.intersectsNode(node); } catch { return false; }
  }

  // A cell whose content is bare inline content (a new table's cells hold one br) is
  // given a body paragraph, so it has a text block a style or a list can act on.
  function paragraphInCell(cell, keep) {
    if (cell.querySelector(BLOCKISH)) return null;
    const p = D.createElement('p');
    p.className = 's-body';
    while (cell.firstChild) p.appendChild(cell.firstChild);
    if (!p.firstChild) p.appendChild(D.createElement('br'));
    cell.appendChild(p);
    if (keep) keep.swap(cell, p);
    return p;
  }

  // The text blocks and lists inside a container that the range touches, outermost
  // first, in document order. Reading (`reading` true) never changes the flow: a cell
  // of bare inline content is taken as it is instead of being given its paragraph.
  function targetsInside(container, range, keep, out, reading) {
    const kids = Array.prototype.slice.call(container.children);
    kids.forEach((c) => {
      if (isGenerated(c) || !intersects(range, c)) return;
      if (isUnit(c)) return;
      if (c.tagName === 'TD' || c.tagName === 'TH') {
        if (reading && !c.querySelector(BLOCKISH)) { out.push(c); return; }
        const p = reading ? null : paragraphInCell(c, keep);
        if (p) { out.push(p); return; }
        targetsInside(c, range, keep, out, reading);
        return;
      }
      if (c.tagName === 'SUMMARY') return; // an accordion's heading keeps its element
      if (isPlainList(c) || (isTextBlock(c) && !isContainer(c))) { out.push(c); return; }
      if (TEXT_BLOCK_TAGS.test(c.tagName) && !c.querySelector(BLOCKISH)) { out.push(c); return; }
      targetsInside(c, range, keep, out, reading);
    });
    return out;
  }

  // The selected blocks with every container replaced by the text blocks and lists
  // inside it that the selection touches. Units are left out. With `reading` set
  // the flow is left exactly as it is (the ribbon asks on every caret move), and a
  // cell of bare content stands for itself.
  function styleTargets(keep, reading) {
    const s = selection();
    const blocks = selectedBlocks();
    const out = [];
    blocks.forEach((b) => {
      if (isUnit(b)) return;
      if (isContainer(b)) {
        if (s) targetsInside(b, s.range, keep, out, !!reading);
        return;
      }
      out.push(b);
    });
    return out;
  }

  // ---- block styles and paragraph formatting ---------------------------------------------

  function flattenList(list, tag, cls, keep) {
    const made = [];
    Array.prototype.slice.call(list.children).forEach((item) => {
      if (item.tagName !== 'LI') return;
      const el = D.createElement(tag.toLowerCase());
      el.className = cls;
      while (item.firstChild) el.appendChild(item.firstChild);
      if (!el.firstChild) el.appendChild(D.createElement('br'));
      if (keep) keep.swap(item, el);
      made.push(el);
    });
    const frag = D.createDocumentFragment();
    made.forEach((el) => { frag.appendChild(el); });
    if (keep && made.length) keep.swap(list, made[0]);
    list.parentNode.replaceChild(frag, list);
    return made;
  }

  function applyStyle(name) {
    const style = Object.prototype.hasOwnProperty.call(BLOCK_STYLES, name) ? BLOCK_STYLES[name] : null;
    if (!style) return;
    const keep = saveSelection();
    const targets = styleTargets(keep);
    if (!targets.length) return;
    targets.forEach((b) => {
      if (isUnit(b)) return;
      if (isPlainList(b)) { flattenList(b, style.tag, style.cls, keep); return; }
      const next = retag(b, style.tag, style.cls);
      if (keep && next !== b) keep.swap(b, next);
    });
    if (keep) keep.restore();
  }

  function styleKeyOf(block) {
    if (!isEl(block)) return '';
    const keys = Object.keys(BLOCK_STYLES);
    for (let i = 0; i < keys.length; i++) {
      const st = BLOCK_STYLES[keys[i]];
      if (block.tagName === st.tag && block.classList.contains(st.cls)) return keys[i];
    }
    return '';
  }

  function currentStyle() {
    const targets = styleTargets(null, true);
    const first = targets[0] || selectedBlocks()[0];
    if (!first) return '';
    if (isPlainList(first)) return '';
    // A cell of bare text reads as body text, which a style applied there makes it.
    if (first.tagName === 'TD' || first.tagName === 'TH') return 'body';
    return styleKeyOf(first);
  }

  function setProp(el, prop, value) {
    if (value === '' || value === null || value === undefined) el.style.removeProperty(prop);
    else el.style.setProperty(prop, String(value));
    if (el.getAttribute('style') !== null && !el.getAttribute('style').trim()) el.removeAttribute('style');
  }

  function align(how) {
    const cells = selectedCells();
    if (cells.length) {
      cells.forEach((c) => { setProp(c, 'text-align', how || ''); });
      return;
    }
    selectedBlocks().forEach((b) => { setProp(b, 'text-align', how || ''); });
  }

  function lineHeight(value) {
    selectedBlocks().forEach((b) => { setProp(b, 'line-height', value || ''); });
  }

  function spaceAfter(em) {
    selectedBlocks().forEach((b) => {
      if (em === '' || em === null || em === undefined) setProp(b, 'margin-bottom', '');
      else setProp(b, 'margin-bottom', String(em) + 'em');
    });
  }

  function firstLine(value) {
    selectedBlocks().forEach((b) => {
      setProp(b, 'text-indent', value || '');
      if (!value) setProp(b, 'padding-left', '');
      else if (String(value).charAt(0) === '-' && !b.style.getPropertyValue('padding-left')) {
        setProp(b, 'padding-left', String(value).slice(1));
      }
    });
  }

  function listItemAtCaret() {
    const s = selection();
    if (!s) return null;
    let el = elementOf(s.range.startContainer);
    while (el && el !== flowEl) {
      if (el.tagName === 'LI') return el;
      el = el.parentNode;
    }
    return null;
  }

  function indent(deltaEm) {
    const li = listItemAtCaret();
    if (li) {
      if (deltaEm > 0) nestItem(li);
      else liftItem(li);
      return;
    }
    selectedBlocks().forEach((b) => {
      let now = parseFloat(b.style.getPropertyValue('margin-left'));
      if (!isFinite(now)) now = 0;
      const next = Math.max(0, Math.min(MAX_INDENT_EM, now + Number(deltaEm)));
      setProp(b, 'margin-left', next === 0 ? '' : next + 'em');
    });
  }

  function flag(attr, on) {
    selectedBlocks().forEach((b) => {
      if (on) b.setAttribute(attr, '1');
      else b.removeAttribute(attr);
    });
  }

  function keepWithNext(on) { flag('data-keep-with-next', on); }
  function keepTogether(on) { flag('data-keep-together', on); }

  function blocksHave(attr) {
    const blocks = selectedBlocks();
    return blocks.length > 0 && blocks.every((b) => { return b.hasAttribute(attr); });
  }

  // ---- character formatting ---------------------------------------------------------------

  // The one way this layer runs an engine editing command. A refusal does nothing.
  function inline(command, value) {
    if (!D || typeof D.execCommand !== 'function') return false;
    try {
      D.execCommand('styleWithCSS', false, true);
      return value === undefined ? D.execCommand(command, false) : D.execCommand(command, false, value);
    } catch {
      return false;
    }
  }

  // Whether the engine reports a mark as on over the selection.
  function engineState(command) {
    if (!D || typeof D.queryCommandState !== 'function') return false;
    try { return !!D.queryCommandState(command); } catch { return false; }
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
    selectedBlocks().forEach((b) => { b.removeAttribute('style'); });
  }

  function fontFamily(family) {
    if (!family) return;
    inline('fontName', family);
  }

  function fontSize(pt) {
    const s = selection();
    const blocks = selectedBlocks();
    const value = pt ? String(pt) + 'pt' : '';
    const collapsed = !s || s.range.collapsed;
    const whole = !collapsed && blocks.length > 0 && (blocks.length > 1 ||
      s.range.toString().trim() === blocks[0].textContent.trim());
    if (collapsed || whole) {
      blocks.forEach((b) => {
        setProp(b, 'font-size', value);
        if (!whole) return;
        Array.prototype.forEach.call(b.querySelectorAll('[style]'), (inner) => {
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
      const range = s.range;
      const span = D.createElement('span');
      span.style.setProperty('font-size', value);
      span.appendChild(range.extractContents());
      range.insertNode(span);
      const r = D.createRange();
      r.selectNodeContents(span);
      setRange(r);
    } catch { /* the range cannot be wrapped: nothing happens */ }
  }

  function noHighlight(c) {
    return /^(transparent|rgba\(0,\s*0,\s*0,\s*0\))$/.test(String(c || '').trim());
  }

  function copyFormat() {
    if (!D) return null;
    const win = D.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel || !sel.rangeCount || !sel.anchorNode) return null;
    const el = elementOf(sel.anchorNode);
    if (!flowEl || !isEl(el) || !flowEl.contains(el)) return null;
    const cs = win.getComputedStyle(el);
    const weight = cs.fontWeight;
    const deco = cs.textDecorationLine || cs.textDecoration || '';
    const px = parseFloat(cs.fontSize);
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
    const s = selection();
    if (!s || s.range.collapsed) return;
    inline('removeFormat');
    [['bold', 'bold'], ['italic', 'italic'], ['underline', 'underline'], ['strike', 'strikeThrough']]
      .forEach((pair) => {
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
    const runs = [];
    let run = null;
    targets.forEach((t) => {
      if (run) {
        const prev = run[run.length - 1];
        let n = prev.nextElementSibling;
        while (n && isGenerated(n)) n = n.nextElementSibling;
        if (n === t) { run.push(t); return; }
      }
      run = [t];
      runs.push(run);
    });
    return runs;
  }

  function toggleList(kind) {
    const tag = kind === 'ordered' ? 'OL' : 'UL';
    const keep = saveSelection();
    const targets = styleTargets(keep);
    if (!targets.length) return;
    if (targets.every((t) => { return t.tagName === tag; })) {
      targets.forEach((list) => { flattenList(list, 'P', 's-body', keep); });
      if (keep) keep.restore();
      return;
    }
    runsOf(targets).forEach((run) => {
      const list = newList(tag);
      run[0].parentNode.insertBefore(list, run[0]);
      run.forEach((b) => {
        if (isPlainList(b)) {
          while (b.firstChild) {
            const c = b.firstChild;
            if (isEl(c) && c.tagName === 'LI') list.appendChild(c);
            else b.removeChild(c);
          }
          if (keep) keep.swap(b, list);
          b.parentNode.removeChild(b);
          return;
        }
        const li = D.createElement('li');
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
    const n = parseInt(ol.getAttribute('start'), 10);
    return isFinite(n) && n !== 0 ? n : 1;
  }

  function numbering(mode) {
    const lists = styleTargets(null, true).filter((t) => { return t.tagName === 'OL' && !isNotesList(t); });
    lists.forEach((ol) => {
      if (mode === 'restart') { ol.removeAttribute('start'); return; }
      let prev = ol.previousElementSibling;
      while (prev && !(prev.tagName === 'OL' && !isNotesList(prev))) prev = prev.previousElementSibling;
      if (!prev) { ol.removeAttribute('start'); return; }
      ol.setAttribute('start', String(listStart(prev) + prev.children.length));
    });
    return lists.length;
  }

  function nestItem(li) {
    const above = li && li.previousElementSibling;
    if (!above || above.tagName !== 'LI') return false;
    const tag = li.parentNode.tagName;
    keepingCaret(() => {
      let sub = above.lastElementChild;
      if (!sub || sub.tagName !== tag) {
        sub = newList(tag);
        above.appendChild(sub);
      }
      sub.appendChild(li);
      Array.prototype.slice.call(li.children).forEach((c) => {
        if (!isList(c)) return;
        while (c.firstElementChild) sub.appendChild(c.firstElementChild);
        li.removeChild(c);
      });
    });
    return true;
  }

  function liftItem(li) {
    const list = li && li.parentNode;
    const parentItem = list && list.parentNode;
    if (!isEl(parentItem) || parentItem.tagName !== 'LI') return false;
    keepingCaret(() => {
      if (li.nextElementSibling) {
        const rest = D.createElement(list.tagName.toLowerCase());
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
    const rows = Array.prototype.filter.call(table.querySelectorAll('tr'), (tr) => {
      return tr.closest('table') === table;
    });
    const carry = []; // remaining row span per grid column
    let widest = 0;
    rows.forEach((tr) => {
      let col = 0;
      let width = 0;
      Array.prototype.forEach.call(tr.children, (cell) => {
        if (cell.tagName !== 'TD' && cell.tagName !== 'TH') return;
        while (carry[col] > 0) col++;
        const span = Math.max(1, parseInt(cell.getAttribute('colspan'), 10) || 1);
        const down = Math.max(1, parseInt(cell.getAttribute('rowspan'), 10) || 1);
        for (let k = 0; k < span; k++) carry[col + k] = down;
        col += span;
      });
      for (let i = 0; i < carry.length; i++) {
        if (carry[i] > 0) width = i + 1;
        if (carry[i] > 0) carry[i]--;
      }
      widest = Math.max(widest, width);
    });
    return widest;
  }

  function ownCells(table) {
    return Array.prototype.filter.call(table.querySelectorAll('td, th'), (c) => {
      return tableOf(c) === table;
    });
  }

  function moveCell(cell, back) {
    const table = tableOf(cell);
    if (!table) return;
    let cells = ownCells(table);
    const at = cells.indexOf(cell) + (back ? -1 : 1);
    if (at < 0) return;
    if (at >= cells.length) {
      // Past the last cell: a new row as wide as the table's grid.
      const row = cell.parentNode;
      const tr = D.createElement('tr');
      const n = Math.max(1, gridColumns(table));
      for (let i = 0; i < n; i++) {
        const td = D.createElement('td');
        td.appendChild(D.createElement('br'));
        tr.appendChild(td);
      }
      row.parentNode.insertBefore(tr, row.nextSibling);
      cells = ownCells(table);
    }
    const r = D.createRange();
    r.selectNodeContents(cells[at]);
    setRange(r);
  }

  function insertTab(r) {
    r.deleteContents();
    const span = D.createElement('span');
    span.className = 'doc-tab';
    span.appendChild(D.createTextNode(TAB_CHAR));
    r.insertNode(span);
    const after = D.createRange();
    after.setStartAfter(span);
    after.collapse(true);
    setRange(after);
  }

  function tabKey(back) {
    const s = selection();
    if (!s) return false;
    const el = elementOf(s.range.startContainer);
    const cell = cellOf(el);
    if (cell) { moveCell(cell, back); return true; }
    const li = listItemAtCaret();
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
  const UNCOUNTED = '[data-orvelpage-generated], [data-orvelpage-hidden], del[data-change], .s-chart, svg';

  // Selects the whole flow; answers the flow's number of element children.
  function selectAll() {
    if (!flowEl || !D) return 0;
    const range = D.createRange();
    range.selectNodeContents(flowEl);
    setRange(range);
    return flowEl.childElementCount;
  }

  // The block a range starts at when it starts between blocks, at the flow itself
  // (as a range made by Select similar does).
  function blockAtRangeStart() {
    const win = D && D.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!flowEl || !sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    if (r.startContainer !== flowEl) return null;
    const node = flowEl.childNodes[r.startOffset];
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
    const start = selectedBlocks()[0] || blockAtRangeStart();
    if (!start || !start.parentNode || !D) return { count: 0, elsewhere: 0 };
    let from = start;
    let to = start;
    let count = 1;
    let n;
    for (n = start.previousElementSibling; n && alike(start, n); n = n.previousElementSibling) { from = n; count++; }
    for (n = start.nextElementSibling; n && alike(start, n); n = n.nextElementSibling) { to = n; count++; }
    let matching = 0;
    for (n = start.parentNode.firstElementChild; n; n = n.nextElementSibling) if (alike(start, n)) matching++;
    const range = D.createRange();
    range.setStartBefore(from);
    range.setEndAfter(to);
    setRange(range);
    return { count: count, elsewhere: Math.max(0, matching - count) };
  }

  // Elements whose edges part words: a paragraph's last word and the next one's
  // first are two words, though the flow's text runs them together.
  const WORD_BREAKS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'TD', 'TH', 'TR', 'DIV', 'BLOCKQUOTE',
    'PRE', 'UL', 'OL', 'TABLE', 'THEAD', 'TBODY', 'TFOOT', 'CAPTION', 'SECTION', 'ARTICLE', 'ASIDE', 'HEADER', 'FOOTER',
    'NAV', 'FIGURE', 'FIGCAPTION', 'DETAILS', 'SUMMARY', 'DL', 'DT', 'DD', 'HR', 'BR', 'ADDRESS']);

  function breaks(n) { return n.nodeType === 1 && WORD_BREAKS.has(n.nodeName); }

  // What a stretch of text adds to the count: its characters other than white
  // space, its runs of white space, whether it starts and ends with one, and its
  // words. Two stretches joined make one (a run of white space across the join
  // is one run), so a block's share is kept and the document's is added up.
  const NOTHING = { empty: true, solid: 0, gaps: 0, lead: false, trail: false, words: 0 };

  function shareOf(text) {
    if (!text) return NOTHING;
    const gaps = text.match(/\s+/g) || [];
    const spaced = gaps.reduce((sum, g) => sum + g.length, 0);
    return {
      empty: false,
      solid: text.length - spaced,
      gaps: gaps.length,
      lead: /^\s/.test(text),
      trail: /\s$/.test(text),
      words: (text.match(/\S+/g) || []).length,
    };
  }

  function joined(a, b) {
    if (a.empty) return b;
    if (b.empty) return a;
    return {
      empty: false,
      solid: a.solid + b.solid,
      gaps: a.gaps + b.gaps - (a.trail && b.lead ? 1 : 0),
      lead: a.lead,
      trail: b.trail,
      words: a.words + b.words,
    };
  }

  // Walks `root` and what it holds, handing each text node's text to `text` and
  // calling `edge` at each block edge. A loop, not a recursion, so no depth of
  // nesting can exhaust the stack.
  function walkText(root, text, edge) {
    let n = root;
    for (;;) {
      if (n.nodeType === 3) text(n.data);
      else if (n.nodeType === 1 && !n.matches(UNCOUNTED)) {
        if (breaks(n)) edge();
        if (n.firstChild) { n = n.firstChild; continue; }
      }
      // Leave n, and every element whose last child it was.
      for (;;) {
        if (breaks(n)) edge();
        if (n === root) return;
        if (n.nextSibling) { n = n.nextSibling; break; }
        n = n.parentNode;
      }
    }
  }

  // Each block of the flow's share, kept until something inside it changes
  // (the count runs after every layout: at 300 pages walking the whole text
  // took 40 ms a time). Only blocks whose edges part words are kept; the flow's
  // other children (text, inline elements) join their neighbours' runs.
  const countMemo = BlockMemo.create();
  let counted = null;

  function blockShare(block) {
    const kept = counted ? counted.get(block) : undefined;
    if (kept) return kept;
    let share = NOTHING;
    let run = [];
    walkText(block, (t) => run.push(t), () => {
      if (run.length) share = joined(share, shareOf(run.join('')));
      run = [];
    });
    if (counted) counted.set(block, share);
    return share;
  }

  // Words and characters of the live flow, read without copying it (a copy would
  // copy every picture's data too). Words are counted within the runs of text
  // between block edges; characters over the whole text with its white space
  // folded (a paragraph's end is not a character).
  function wordCount() {
    if (!flowEl) return { words: 0, chars: 0 };
    counted = countMemo.of(flowEl);
    let all = NOTHING;
    let run = [];
    const edge = () => {
      if (run.length) all = joined(all, shareOf(run.join('')));
      run = [];
    };
    for (let n = flowEl.firstChild; n; n = n.nextSibling) {
      if (breaks(n)) {
        edge();
        if (!n.matches(UNCOUNTED)) all = joined(all, blockShare(n));
      } else {
        walkText(n, (t) => run.push(t), edge);
      }
    }
    edge();
    const chars = all.solid ? all.solid + all.gaps - (all.lead ? 1 : 0) - (all.trail ? 1 : 0) : 0;
    return { words: all.words, chars: chars };
  }

  // ---- inserting blocks, units and page breaks ------------------------------------
  // A new block goes after the block that holds the caret, in that block's own parent
  // (a column block, sidebar strip or text box keeps it). A unit (contenteditable
  // "false") is never the last thing in the text: an empty paragraph follows it, and
  // the caret goes to the block after it so that typing carries on there.

  // The unit inserted last and the block the caret was put in after it, so that a
  // second insertion with the caret still there lands after the unit, not behind
  // that block.
  let lastUnit = null;

  function emptyParagraph() {
    const p = D.createElement('p');
    p.className = 's-body';
    p.appendChild(D.createElement('br'));
    return p;
  }

  function caretAtStart(node) {
    const r = D.createRange();
    r.setStart(node, 0);
    r.collapse(true);
    setRange(r);
  }

  function caretAfter(node) {
    const r = D.createRange();
    r.setStartAfter(node);
    r.collapse(true);
    setRange(r);
  }

  // The next and last author's elements, passing over what layout put in.
  function nextAuthored(el) {
    let n = el ? el.nextElementSibling : null;
    while (n && isGenerated(n)) n = n.nextElementSibling;
    return n;
  }

  // The element after `el` where writing carries on: the next author's element,
  // but never a notes list, which holds the notes after the text (hidden, or drawn
  // at its end) and takes no typing there; null when none.
  function nextInText(el) {
    const n = nextAuthored(el);
    return isNotesList(n) ? null : n;
  }

  function previousAuthored(el) {
    let n = el ? el.previousElementSibling : null;
    while (n && isGenerated(n)) n = n.previousElementSibling;
    return n;
  }

  function lastAuthored(parent) {
    let n = parent ? parent.lastElementChild : null;
    while (n && isGenerated(n)) n = n.previousElementSibling;
    return n;
  }

  // Whether the caret stands at the start of the block put after the last unit, with
  // that block still right behind the unit.
  function caretAfterLastUnit(blocks) {
    if (!lastUnit || !lastUnit.unit.isConnected || !inFlow(lastUnit.unit)) return false;
    const s = selection();
    if (!s || !s.range.collapsed || s.range.startOffset !== 0) return false;
    if (blocks.length !== 1 || blocks[0] !== lastUnit.block) return false;
    return previousAuthored(lastUnit.block) === lastUnit.unit;
  }

  function insertBlock(node) {
    const blocks = selectedBlocks();
    let after = blocks.length ? blocks[blocks.length - 1] : lastAuthored(flowEl);
    if (caretAfterLastUnit(blocks)) after = lastUnit.unit;
    lastUnit = null;
    if (after && after.parentNode) after.parentNode.insertBefore(node, after.nextSibling);
    else if (flowEl) flowEl.appendChild(node);
    if (isUnit(node) && node.parentNode) {
      let next = nextInText(node);
      if (!next) {
        next = emptyParagraph();
        node.parentNode.insertBefore(next, node.nextSibling);
      }
      if (!isUnit(next)) {
        caretAtStart(next);
        lastUnit = { unit: node, block: next };
      }
    }
    return node;
  }

  function insertImage(dataUrl, alt) {
    const p = D.createElement('p');
    p.className = 's-figure';
    const img = D.createElement('img');
    PictureSources.show(img, String(dataUrl));
    if (alt) img.setAttribute('alt', String(alt));
    p.appendChild(img);
    return insertBlock(p);
  }

  function setAlt(img, text) {
    if (!img) return;
    const t = text == null ? '' : String(text);
    if (t) img.setAttribute('alt', t);
    else img.removeAttribute('alt');
  }

  // A count of rows or columns: a whole number, at least 1.
  function atLeastOne(n) {
    const v = Math.floor(Number(n));
    return Number.isFinite(v) && v >= 1 ? v : 1;
  }

  function tableRow(cols, tag) {
    const tr = D.createElement('tr');
    for (let c = 0; c < cols; c++) {
      const cell = D.createElement(tag);
      cell.appendChild(D.createElement('br'));
      tr.appendChild(cell);
    }
    return tr;
  }

  // `rows` counts the header row among them, as Word counts them.
  function insertTable(rows, cols, withHeader) {
    const r = atLeastOne(rows);
    const c = atLeastOne(cols);
    const table = D.createElement('table');
    if (withHeader) {
      const thead = D.createElement('thead');
      thead.appendChild(tableRow(c, 'th'));
      table.appendChild(thead);
    }
    const tbody = D.createElement('tbody');
    const bodyRows = withHeader ? Math.max(1, r - 1) : r;
    for (let i = 0; i < bodyRows; i++) tbody.appendChild(tableRow(c, 'td'));
    table.appendChild(tbody);
    insertBlock(table);
    caretAtStart(table.querySelector('th, td'));
    return table;
  }

  function insertRule() {
    return insertBlock(D.createElement('hr'));
  }

  function insertCard() {
    const card = D.createElement('div');
    card.className = 's-card';
    card.appendChild(D.createElement('br'));
    insertBlock(card);
    caretAtStart(card);
    return card;
  }

  // Written open and kept on one page, so a printed copy shows everything; its
  // heading's text is selected so that typing replaces it.
  function insertAccordion() {
    const details = D.createElement('details');
    details.className = 's-accordion';
    details.setAttribute('open', '');
    details.setAttribute('data-keep-together', '1');
    const summary = D.createElement('summary');
    summary.textContent = 'Heading';
    details.appendChild(summary);
    details.appendChild(emptyParagraph());
    insertBlock(details);
    const r = D.createRange();
    r.selectNodeContents(summary.firstChild);
    setRange(r);
    return details;
  }

  function unitBox(cls) {
    const box = D.createElement('div');
    box.className = cls;
    box.setAttribute('data-keep-together', '1');
    box.setAttribute('contenteditable', 'false');
    return box;
  }

  // `pictures`: [{ url, alt }], in order.
  function insertGallery(pictures) {
    const box = unitBox('s-gallery');
    (Array.isArray(pictures) ? pictures : []).forEach((pic) => {
      const img = D.createElement('img');
      PictureSources.show(img, String(pic && pic.url));
      if (pic && pic.alt) img.setAttribute('alt', String(pic.alt));
      box.appendChild(img);
    });
    return insertBlock(box);
  }

  // Redraws an equation from its LaTeX: inline for one in the text (s-math), else
  // displayed.
  function setEquation(box, tex) {
    const src = tex == null ? '' : String(tex);
    box.setAttribute('data-tex', src);
    box.innerHTML = root.Equations.render(src, { display: !box.classList.contains('s-math') }).mathml;
    return box;
  }

  function insertEquation(tex) {
    return insertBlock(setEquation(unitBox('s-equation'), tex));
  }

  // Redraws a chart from its table. A chart kept from Word whose table changes
  // carries its kept id as changed from then on, so a Word save gives its picture.
  // `png`: Base64 text of its picture, or empty to drop the one it had.
  function setChart(box, spec, png) {
    const charts = root.PageCharts;
    const record = charts.normalise(spec);
    const json = JSON.stringify(record);
    if (box.hasAttribute('data-orvelpage-chart') && json !== box.getAttribute('data-chart')) {
      box.setAttribute('data-orvelpage-chart-changed', box.getAttribute('data-orvelpage-chart'));
      box.removeAttribute('data-orvelpage-chart');
    }
    box.setAttribute('data-chart', json);
    if (png) box.setAttribute('data-png', String(png));
    else box.removeAttribute('data-png');
    box.innerHTML = charts.toSvg(record, charts.drawOptions(box));
    return box;
  }

  function insertChart(spec, png) {
    return insertBlock(setChart(unitBox('s-chart'), spec, png));
  }

  // A text box goes into the flow itself, after the box or column block the caret is
  // in; `apply(box, wrap)` places it.
  function insertTextBox(wrap, apply) {
    const box = D.createElement('div');
    box.className = 's-textbox';
    box.setAttribute('style', 'width:288px');
    const p = emptyParagraph();
    box.appendChild(p);
    const blocks = selectedBlocks();
    let at = blocks.length ? blocks[blocks.length - 1] : lastAuthored(flowEl);
    while (at && at.parentNode && at.parentNode !== flowEl) at = at.parentNode;
    lastUnit = null;
    if (at && at.parentNode === flowEl) flowEl.insertBefore(box, at.nextSibling);
    else if (flowEl) flowEl.appendChild(box);
    if (wrap && apply) apply(box, wrap);
    if (!nextInText(box) && box.parentNode) box.parentNode.insertBefore(emptyParagraph(), box.nextSibling);
    caretAtStart(p);
    return box;
  }

  // The text box at or above a node, inside the flow.
  function textBoxOf(node) {
    let el = elementOf(node);
    while (el && el !== flowEl && inFlow(el)) {
      if (hasClass(el, 's-textbox')) return el;
      el = el.parentNode;
    }
    return null;
  }

  // The caret goes to the element after a break: an empty paragraph is put there
  // when there is none, it is a unit, or the notes stored after the text follow.
  function caretAfterBreak(breakEl) {
    let next = nextInText(breakEl);
    if (!next || isUnit(next)) {
      const p = emptyParagraph();
      breakEl.parentNode.insertBefore(p, next || breakEl.nextSibling);
      next = p;
    }
    caretAtStart(next);
    return breakEl;
  }

  function textBetween(a, aOffset, b, bOffset) {
    const r = D.createRange();
    r.setStart(a, aOffset);
    r.setEnd(b, bOffset);
    return r;
  }

  // A page break (with `sectionId`, a section break naming the section after it).
  // Where the caret is in its block decides the place: at the start of a block the
  // break goes before it, so that the block begins the new page; at the end, after
  // it, also after words written beside a picture; in the middle the block is split
  // as Enter would split it. Any other caret in a picture's block breaks before it.
  function insertPageBreak(sectionId) {
    const br = D.createElement('div');
    br.className = sectionId ? 's-pagebreak s-sectionbreak' : 's-pagebreak';
    br.setAttribute('data-page-break', '1');
    br.setAttribute('contenteditable', 'false');
    if (sectionId) br.setAttribute('data-section', String(sectionId));
    lastUnit = null;
    const s = selection();
    const block = s ? blockOf(s.range.startContainer) : null;
    if (!block) {
      if (!flowEl) return br;
      flowEl.appendChild(br);
      return caretAfterBreak(br);
    }
    const range = s.range;
    const parent = block.parentNode;
    const tail = inFlow(range.endContainer) && block.contains(range.endContainer) ?
      textBetween(range.endContainer, range.endOffset, block, block.childNodes.length) : null;
    const atEnd = !!tail && tail.toString() === '' && !tail.cloneContents().querySelector('img');
    // A caret after the text written beside a picture, at its paragraph's end, breaks
    // after that paragraph like any other: the words typed next begin the new page.
    const textAfterPicture = range.collapsed && atEnd && TEXT_BLOCK_TAGS.test(block.tagName) && !isUnit(block) &&
      !block.querySelector('table') && textBetween(block, 0, range.startContainer, range.startOffset).toString().trim() !== '';
    if (textAfterPicture) {
      parent.insertBefore(br, block.nextSibling);
      return caretAfterBreak(br);
    }
    if (!isTextBlock(block)) {
      parent.insertBefore(br, block);
      return br;
    }
    const atStart = textBetween(block, 0, range.startContainer, range.startOffset).toString() === '';
    if (atStart) {
      parent.insertBefore(br, block);
      caretAtStart(block);
      return br;
    }
    if (atEnd) {
      parent.insertBefore(br, block.nextSibling);
      return caretAfterBreak(br);
    }
    if (!range.collapsed) range.deleteContents();
    const rest = textBetween(range.startContainer, range.startOffset, block, block.childNodes.length).extractContents();
    const copy = block.cloneNode(false);
    ['data-block-id', 'data-merged-ids', 'id'].forEach((a) => copy.removeAttribute(a));
    copy.appendChild(rest);
    if (!copy.firstChild) copy.appendChild(D.createElement('br'));
    parent.insertBefore(copy, block.nextSibling);
    parent.insertBefore(br, copy);
    caretAtStart(copy);
    return br;
  }

  // ---- columns and sidebars ---------------------------------------------------------
  // A column block (div.s-columns, a child of the flow) holds flowing columns
  // (data-columns 2 to 4, a column-gap only when not the styles' 6 mm) or a sidebar
  // layout (data-sidebar, a strip div.s-side first, then the text; --side-gap).

  const DEFAULT_GAP_MM = 6;
  const MAX_GAP_MM = 30;

  function isPageBreakBlock(el) { return isEl(el) && el.hasAttribute('data-page-break'); }

  // The column block a block stands in (in its text or its strip), or null.
  function columnsAround(block) {
    if (!isEl(block)) return null;
    const p = block.parentNode;
    if (isColumns(p)) return p;
    if (isSide(p)) return p.parentNode;
    return null;
  }

  function columnCount(count) {
    const n = Math.round(Number(count));
    if (!Number.isFinite(n) || n === 0) return 2;
    return Math.min(4, Math.max(2, n));
  }

  // A gap worth writing: above 0, at most 30 mm, and not the default.
  function writtenGap(gapMm) {
    const g = Number(gapMm);
    return Number.isFinite(g) && g > 0 && g <= MAX_GAP_MM && g !== DEFAULT_GAP_MM ? g : null;
  }

  function tidyStyle(el) {
    const style = el.getAttribute('style');
    if (style !== null && !style.trim()) el.removeAttribute('style');
  }

  function stripOf(box) {
    return Array.prototype.find.call(box.children, (c) => c.classList.contains('s-side')) || null;
  }

  // Gives a sidebar layout back to flowing text: a left sidebar's blocks come first,
  // a right one's last.
  function dropSidebar(box) {
    const side = box.getAttribute('data-sidebar');
    box.removeAttribute('data-sidebar');
    box.style.removeProperty('--side-gap');
    tidyStyle(box);
    const strip = stripOf(box);
    if (!strip) return;
    while (strip.firstChild) {
      if (side === 'right') box.appendChild(strip.firstChild);
      else box.insertBefore(strip.firstChild, strip);
    }
    strip.remove();
  }

  function setColumns(box, count, options) {
    const o = options || {};
    if (box.hasAttribute('data-sidebar')) keepingCaret(() => dropSidebar(box));
    box.setAttribute('data-columns', String(columnCount(count)));
    const gap = writtenGap(o.gapMm);
    if (gap !== null) box.style.setProperty('column-gap', gap + 'mm');
    else box.style.removeProperty('column-gap');
    tidyStyle(box);
    if (o.rule === true) box.setAttribute('data-rule', '1');
    else box.removeAttribute('data-rule');
    return box;
  }

  // The blocks a column block takes in: the selected ones, less page breaks (which
  // stay where they are) and column blocks.
  function blocksToMove(blocks) {
    return blocks.filter((b) => !isPageBreakBlock(b) && !hasClass(b, 's-columns'));
  }

  function insertColumns(count, options) {
    const blocks = selectedBlocks();
    const host = columnsAround(blocks[0]);
    if (host) return setColumns(host, count, options);
    const box = D.createElement('div');
    box.className = 's-columns';
    setColumns(box, count, options);
    const s = selection();
    const moving = blocksToMove(blocks);
    if (s && !s.range.collapsed && moving.length) {
      lastUnit = null;
      return keepingCaret(() => {
        moving[0].parentNode.insertBefore(box, moving[0]);
        moving.forEach((b) => box.appendChild(b));
        return box;
      });
    }
    const p = emptyParagraph();
    box.appendChild(p);
    insertBlock(box);
    caretAtStart(p);
    return box;
  }

  function setSidebar(box, side, options) {
    const o = options || {};
    if (!box.hasAttribute('data-sidebar')) keepingCaret(() => {
      box.removeAttribute('data-columns');
      box.style.removeProperty('column-gap');
      const strip = D.createElement('div');
      strip.className = 's-side';
      let first = box.firstElementChild;
      while (first && isGenerated(first)) first = first.nextElementSibling;
      strip.appendChild(first || emptyParagraph());
      box.insertBefore(strip, box.firstChild);
      if (!nextAuthored(strip)) box.appendChild(emptyParagraph());
    });
    box.setAttribute('data-sidebar', side === 'right' ? 'right' : 'left');
    const gap = writtenGap(o.gapMm);
    if (gap !== null) box.style.setProperty('--side-gap', gap + 'mm');
    else if (Object.prototype.hasOwnProperty.call(o, 'gapMm')) box.style.removeProperty('--side-gap');
    tidyStyle(box);
    if (Object.prototype.hasOwnProperty.call(o, 'rule')) {
      if (o.rule === true) box.setAttribute('data-rule', '1');
      else box.removeAttribute('data-rule');
    }
    return box;
  }

  function insertSidebar(side, options) {
    const blocks = selectedBlocks();
    const host = columnsAround(blocks[0]);
    if (host) return setSidebar(host, side, options);
    const box = D.createElement('div');
    box.className = 's-columns';
    const strip = D.createElement('div');
    strip.className = 's-side';
    box.appendChild(strip);
    box.setAttribute('data-sidebar', side === 'right' ? 'right' : 'left');
    setSidebar(box, side, options);
    const s = selection();
    const moving = blocksToMove(blocks);
    if (s && !s.range.collapsed && moving.length) {
      lastUnit = null;
      return keepingCaret(() => {
        moving[0].parentNode.insertBefore(box, moving[0]);
        strip.appendChild(moving[0]);
        moving.slice(1).forEach((b) => box.appendChild(b));
        if (moving.length === 1) box.appendChild(emptyParagraph());
        return box;
      });
    }
    strip.appendChild(emptyParagraph());
    const text = emptyParagraph();
    box.appendChild(text);
    insertBlock(box);
    caretAtStart(text);
    return box;
  }

  // Takes a column block away, its blocks left in its place; answers the first of
  // them, or null when `box` is not a column block of the flow.
  function removeColumns(box) {
    if (!isColumns(box)) return null;
    lastUnit = null;
    return keepingCaret(() => {
      if (box.hasAttribute('data-sidebar')) dropSidebar(box);
      const first = box.firstElementChild;
      while (box.firstChild) box.parentNode.insertBefore(box.firstChild, box);
      box.remove();
      return first;
    });
  }

  function columnsAtSelection() {
    const first = selectedBlocks()[0];
    if (!first) return null;
    if (isColumns(first)) return first;
    return columnsAround(first);
  }

  // ---- inline insertions, links, dates and notes ----------------------------------

  // Moves the selection into `node`, or gives it the text `fallback` at a caret; puts
  // it at the range and the caret after it. Null without a selection in the flow.
  function wrapInline(node, fallback) {
    const s = selection();
    if (!s) return null;
    const r = s.range;
    if (!r.collapsed) node.appendChild(r.extractContents());
    else node.textContent = fallback;
    r.insertNode(node);
    caretAfter(node);
    return node;
  }

  function insertBadge() {
    const span = D.createElement('span');
    span.className = 'doc-badge';
    return wrapInline(span, 'Badge');
  }

  // A link drawn as a button: still a link, so a Word file gets a link.
  function insertButton(href, text) {
    const a = D.createElement('a');
    a.className = 'doc-button';
    a.setAttribute('href', String(href == null ? '' : href));
    return wrapInline(a, text ? String(text) : 'Button');
  }

  // The id an anchor called `name` gets: lower case, runs of anything but a to z and
  // 0 to 9 made one "-", none at the ends ("anchor" when nothing is left), and "-2",
  // "-3" … added until no element of the document has it.
  function anchorName(name) {
    const base = String(name == null ? '' : name).trim().toLowerCase()
      .replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '') || 'anchor';
    const taken = (id) => !!(D && D.getElementById(id));
    if (!taken(base)) return base;
    let n = 2;
    while (taken(base + '-' + n)) n++;
    return base + '-' + n;
  }

  function insertAnchor(name) {
    const s = selection();
    if (!s) return null;
    const a = D.createElement('a');
    a.className = 'doc-anchor';
    a.id = anchorName(name);
    const r = s.range.cloneRange();
    r.collapse(true);
    r.insertNode(a);
    return a;
  }

  // Answers the link, also when there was no selection to put it at.
  function insertLink(href, text) {
    const a = D.createElement('a');
    a.setAttribute('href', String(href == null ? '' : href));
    const s = selection();
    if (s && !s.range.collapsed) {
      a.appendChild(s.range.extractContents());
      s.range.insertNode(a);
      return a;
    }
    a.textContent = text ? String(text) : String(href == null ? '' : href);
    if (s) {
      s.range.insertNode(a);
      // The caret stays where it was, before the link, and does not select it.
      const r = D.createRange();
      r.setStartBefore(a);
      r.collapse(true);
      setRange(r);
    }
    return a;
  }

  const DATE_PARTS = { year: 'numeric', month: 'long', day: 'numeric' };

  // Today in the locale (the engine's own when empty, or when the engine refuses
  // the tag: a file can hold any text there).
  function dateText(locale) {
    const now = new Date();
    if (locale) {
      try {
        return new Intl.DateTimeFormat(String(locale), DATE_PARTS).format(now);
      } catch { /* a tag the engine refuses: the default locale below */ }
    }
    return new Intl.DateTimeFormat(undefined, DATE_PARTS).format(now);
  }

  // A fixed date is plain text; a live one a field that the opening of the
  // document rewrites (refreshFields).
  function insertDate(live, locale) {
    const text = dateText(locale);
    const s = selection();
    if (!s) return null;
    s.range.deleteContents();
    let node;
    if (live) {
      node = D.createElement('span');
      node.className = 'doc-field';
      node.setAttribute('data-field', 'date');
      node.setAttribute('data-field-locale', locale ? String(locale) : '');
      node.textContent = text;
    } else {
      node = D.createTextNode(text);
    }
    s.range.insertNode(node);
    caretAfter(node);
    return node;
  }

  // The fields that update when a document opens: live dates, each in its own
  // locale. Citations are left alone: they need the library. Answers the count.
  function refreshFields() {
    if (!flowEl) return 0;
    const fields = flowEl.querySelectorAll('[data-field="date"]');
    // A formatter is slow to make: one text per locale, and a field already
    // showing it is not written again.
    const texts = new Map();
    fields.forEach((f) => {
      const locale = f.getAttribute('data-field-locale') || '';
      if (!texts.has(locale)) texts.set(locale, dateText(locale));
      const text = texts.get(locale);
      if (f.textContent !== text) f.textContent = text;
    });
    return fields.length;
  }

  // A numbered note: a marker at the selection's end and an item in the flow's notes
  // list (made at the flow's end when there is none). Answers the marker.
  function insertFootnote(text) {
    let list = flowEl ? flowEl.querySelector('ol.s-footnotes') : null;
    if (!list && flowEl) {
      list = D.createElement('ol');
      list.className = 's-footnotes';
      flowEl.appendChild(list);
    }
    const n = (list ? Array.prototype.filter.call(list.children, (c) => c.tagName === 'LI').length : 0) + 1;
    const marker = D.createElement('sup');
    marker.className = 'footnote-ref';
    marker.setAttribute('data-footnote', String(n));
    marker.textContent = String(n);
    const s = selection();
    if (s) {
      const r = s.range.cloneRange();
      r.collapse(false);
      r.insertNode(marker);
    }
    if (list) {
      const li = D.createElement('li');
      li.textContent = text ? String(text) : 'Note ' + n;
      list.appendChild(li);
    }
    return marker;
  }

  // ---- citation fields ------------------------------------------------------------
  // A citation is a span of class doc-field with data-field "cite"; data-cite holds the
  // work ids in the order their parts are shown, data-cite-locators where it points in
  // each work (by id), and its text is "(" + the parts joined by "; " + ")". Nothing
  // here asks the library: a work's in-text text comes from the caller.

  const CITE_OPENERS = /[\s\u00a0([{\u201c\u2018"'/]/;
  let citeCollator = null;

  function citationOrder(a, b) {
    if (!citeCollator) citeCollator = new Intl.Collator(undefined, { sensitivity: 'base' });
    return citeCollator.compare(a || '', b || '');
  }

  function citationKeys(field) {
    if (!isEl(field)) return [];
    return (field.getAttribute('data-cite') || '').split(/\s+/).filter(Boolean);
  }

  function citationPart(inline) {
    const t = String(inline == null ? '' : inline).trim();
    return t.length >= 2 && t[0] === '(' && t[t.length - 1] === ')' ? t.slice(1, -1) : t;
  }

  function citationGroupText(parts) {
    const kept = (parts || []).filter((p) => typeof p === 'string' && p !== '');
    kept.sort(citationOrder);
    return '(' + kept.join('; ') + ')';
  }

  function citationLocators(field) {
    if (!isEl(field)) return {};
    const raw = field.getAttribute('data-cite-locators');
    if (!raw) return {};
    try {
      const v = JSON.parse(raw);
      return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
    } catch {
      return {};
    }
  }

  function writeLocators(field, all) {
    const keys = citationKeys(field);
    const kept = {};
    let any = false;
    keys.forEach((k) => {
      if (Object.prototype.hasOwnProperty.call(all, k)) { kept[k] = all[k]; any = true; }
    });
    if (any) field.setAttribute('data-cite-locators', JSON.stringify(kept));
    else field.removeAttribute('data-cite-locators');
  }

  // The parts the field shows: its text without the outer brackets, split at "; ".
  function shownParts(field) {
    const inner = citationPart(field.textContent || '');
    return inner ? inner.split('; ') : [];
  }

  function writeCitation(field, pairs) {
    const seen = new Set();
    const kept = [];
    pairs.forEach((p) => {
      if (!p || !p.key || seen.has(p.key)) return;
      seen.add(p.key);
      kept.push({ key: p.key, part: p.part || '' });
    });
    const sorted = kept.map((p, i) => ({ p, i }));
    sorted.sort((a, b) => citationOrder(a.p.part, b.p.part) || a.i - b.i);
    field.setAttribute('data-cite', sorted.map((x) => x.p.key).join(' '));
    field.textContent = '(' + sorted.map((x) => x.p.part || 'citation').join('; ') + ')';
  }

  const FIELDS_AND_MARKERS = '[data-field], .doc-field, sup.footnote-ref, sup[data-note-id]';

  // A collapsed range inside a field or a note marker moves beside it: before it
  // at its very start, else after it. A field made inside another was lost with
  // the typing inside it when the outer one was written again.
  function besideField(range) {
    let field = null;
    let e = elementOf(range.startContainer);
    for (let f = isEl(e) ? e.closest(FIELDS_AND_MARKERS) : null; f && f !== flowEl && inFlow(f);
      f = isEl(e) ? e.closest(FIELDS_AND_MARKERS) : null) {
      field = f;
      e = f.parentNode;
    }
    if (!field) return;
    const head = D.createRange();
    head.setStart(field, 0);
    head.setEnd(range.startContainer, range.startOffset);
    if (head.toString()) range.setStartAfter(field);
    else range.setStartBefore(field);
    range.collapse(true);
  }

  function insertCitation(work) {
    const works = (Array.isArray(work) ? work : [work]).filter((w) => w && typeof w.id === 'string' && w.id);
    if (!works.length) return null;
    const at = selection();
    if (!at) return null;
    const sel = at.sel;
    const range = at.range;
    range.deleteContents();
    besideField(range);
    const block = blockOf(range.startContainer);
    if (block) {
      const before = D.createRange();
      before.setStart(block, 0);
      before.setEnd(range.startContainer, range.startOffset);
      const text = before.toString();
      const last = text ? text[text.length - 1] : '';
      if (last && !CITE_OPENERS.test(last)) {
        const space = D.createTextNode(' ');
        range.insertNode(space);
        range.setStartAfter(space);
        range.collapse(true);
      }
    }
    const field = D.createElement('span');
    field.className = 'doc-field';
    field.setAttribute('data-field', 'cite');
    writeCitation(field, works.map((w) => ({ key: w.id, part: citationPart(w.inline) })));
    range.insertNode(field);
    range.setStartAfter(field);
    range.collapse(true);
    sel.removeAllRanges();
    sel.addRange(range);
    return field;
  }

  function setCitationLocator(field, key, locator, label) {
    if (!isEl(field) || !citationKeys(field).includes(key)) return false;
    const all = citationLocators(field);
    const had = Object.prototype.hasOwnProperty.call(all, key) ? JSON.stringify(all[key]) : null;
    const text = String(locator == null ? '' : locator).trim();
    if (text) all[key] = { locator: text, label: label || 'page' };
    else delete all[key];
    const now = Object.prototype.hasOwnProperty.call(all, key) ? JSON.stringify(all[key]) : null;
    if (now === had) return false;
    writeLocators(field, all);
    return true;
  }

  function addToCitation(field, work) {
    if (!isEl(field) || !work || typeof work.id !== 'string' || !work.id) return false;
    const keys = citationKeys(field);
    if (keys.includes(work.id)) return false;
    const parts = shownParts(field);
    const pairs = keys.map((k, i) => ({ key: k, part: parts[i] || '' }));
    pairs.push({ key: work.id, part: citationPart(work.inline) });
    writeCitation(field, pairs);
    return true;
  }

  function removeFromCitation(field, key) {
    if (!isEl(field)) return false;
    const keys = citationKeys(field);
    const at = keys.indexOf(key);
    if (at < 0) return false;
    if (keys.length === 1) {
      field.remove();
      return true;
    }
    const parts = shownParts(field);
    const pairs = keys.map((k, i) => ({ key: k, part: parts[i] || '' })).filter((p, i) => i !== at);
    writeCitation(field, pairs);
    writeLocators(field, citationLocators(field));
    return true;
  }

  function refreshCitations(resolved) {
    const counts = { resolved: 0, unresolved: 0 };
    if (!flowEl) return counts;
    const map = resolved && typeof resolved === 'object' ? resolved : {};
    function known(k) {
      return Object.prototype.hasOwnProperty.call(map, k) && typeof map[k] === 'string' && map[k] !== '' ? map[k] : null;
    }
    flowEl.querySelectorAll('[data-field="cite"]').forEach((field) => {
      const keys = citationKeys(field);
      const texts = keys.map(known);
      if (keys.length && texts.every((t) => t !== null)) {
        if (keys.length === 1) field.textContent = texts[0];
        else writeCitation(field, keys.map((k, i) => ({ key: k, part: citationPart(texts[i]) })));
        field.removeAttribute('data-cite-unresolved');
        counts.resolved += 1;
        return;
      }
      if (keys.length > 1 && texts.some((t) => t !== null)) {
        const parts = shownParts(field);
        writeCitation(field, keys.map((k, i) => ({ key: k, part: texts[i] !== null ? citationPart(texts[i]) : parts[i] || '' })));
      }
      field.setAttribute('data-cite-unresolved', '1');
      counts.unresolved += 1;
    });
    return counts;
  }

  const Commands = {
    init: init,
    BLOCK_STYLES: BLOCK_STYLES,
    blockOf: blockOf,
    selectedBlocks: selectedBlocks,
    selectedCells: selectedCells,
    // block styles and paragraph formatting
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
    // character formatting and the format painter's copy and paint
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
    // lists and the Tab key
    toggleList: toggleList,
    numbering: numbering,
    nestItem: nestItem,
    liftItem: liftItem,
    tabKey: tabKey,
    // selecting and counting
    selectAll: selectAll,
    selectSimilar: selectSimilar,
    wordCount: wordCount,
    // inserting blocks, units and page breaks
    insertBlock: insertBlock,
    insertImage: insertImage,
    setAlt: setAlt,
    insertTable: insertTable,
    insertRule: insertRule,
    insertCard: insertCard,
    insertAccordion: insertAccordion,
    insertGallery: insertGallery,
    insertEquation: insertEquation,
    setEquation: setEquation,
    insertChart: insertChart,
    setChart: setChart,
    insertTextBox: insertTextBox,
    textBoxOf: textBoxOf,
    insertPageBreak: insertPageBreak,
    // columns and sidebars
    insertColumns: insertColumns,
    setColumns: setColumns,
    insertSidebar: insertSidebar,
    setSidebar: setSidebar,
    removeColumns: removeColumns,
    columnsAtSelection: columnsAtSelection,
    // inline insertions, links, dates and notes
    insertBadge: insertBadge,
    insertButton: insertButton,
    anchorName: anchorName,
    insertAnchor: insertAnchor,
    insertLink: insertLink,
    insertDate: insertDate,
    refreshFields: refreshFields,
    insertFootnote: insertFootnote,
    // citation fields
    insertCitation: insertCitation,
    citationKeys: citationKeys,
    citationPart: citationPart,
    citationGroupText: citationGroupText,
    citationLocators: citationLocators,
    setCitationLocator: setCitationLocator,
    addToCitation: addToCitation,
    removeFromCitation: removeFromCitation,
    refreshCitations: refreshCitations,
  };

  root.Commands = Commands;
  if (typeof module !== 'undefined' && module.exports) module.exports = Commands;
})(typeof window !== 'undefined' ? window : globalThis);
