// Live: what the document derives from the rest of itself, kept right after
// every edit: contents lists, note numbers and note lists, caption numbers,
// cross-references, and the citations with their reference list. `structure`
// runs before the flow is measured, `pages` once page numbers are known.
// Every operation writes a value only when it differs from what the flow
// holds, and says whether it changed anything.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const CAPTION_KINDS = { figure: 'Figure', table: 'Table', equation: 'Equation' };
  const XREF_SHOW = {
    label: 'Label and number', number: 'Number only', text: 'Text', page: 'Page number',
    position: 'Above or below', hnumber: 'Heading number',
  };
  const MISSING = '[missing reference]';
  const NO_HEADINGS = 'Headings appear here as you add them.';
  const NO_CITATIONS = 'No citations yet.';
  const OUTSIDE = '[data-orvelpage-generated], [data-orvelpage-cont="1"]';
  const DESCRIBED = '.s-figure, .s-gallery, .s-chart, .s-equation';

  // Note ids that have had a marker, per flow: a note whose marker goes after
  // that was deleted by the person.
  const seenNotes = new WeakMap();
  let recovered = 0;

  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  const outline = () => (root.Outline && typeof root.Outline.scan === 'function' ? root.Outline : null);
  const blockIds = () => (root.BlockIds && typeof root.BlockIds.mint === 'function' ? root.BlockIds : null);
  const docModel = () => (root.DocModel && typeof root.DocModel === 'object' ? root.DocModel : null);

  // ---- Small writers --------------------------------------------------------------------

  function setAttr(el, name, value) {
    if (el.getAttribute(name) === value) return false;
    el.setAttribute(name, value);
    return true;
  }

  function dropAttr(el, name) {
    if (!el.hasAttribute(name)) return false;
    el.removeAttribute(name);
    return true;
  }

  // A field's text written anew. A caret or selection beside the element, or at the
  // end of its text, stays there: the engine holds a caret after a field that ends a
  // line at the end of the field's own text, and when that text was replaced it put
  // the caret at the field's start, so the words typed next went in front of the field.
  function setText(el, text) {
    if (el.textContent === text) return false;
    const doc = el.ownerDocument;
    const sel = doc.getSelection ? doc.getSelection() : null;
    const held = sel && sel.rangeCount ? [heldPoint(el, sel.anchorNode, sel.anchorOffset), heldPoint(el, sel.focusNode, sel.focusOffset)] : null;
    el.textContent = text;
    if (held && held[0] && held[1]) {
      const [a, f] = held.map((p) => (p === AT_END ? [el.firstChild || el, el.firstChild ? el.firstChild.length : 0] : p));
      if (sel.anchorNode !== a[0] || sel.anchorOffset !== a[1] || sel.focusNode !== f[0] || sel.focusOffset !== f[1]) {
        sel.setBaseAndExtent(a[0], a[1], f[0], f[1]);
      }
    }
    return true;
  }

  // A point of the selection as `setText` keeps it: as it is outside `el`, AT_END at
  // the end of its text, else null (the engine places it).
  const AT_END = 'end';
  function heldPoint(el, node, offset) {
    if (!node) return null;
    if (!el.contains(node)) return [node, offset];
    const rest = el.ownerDocument.createRange();
    rest.setStart(node, offset);
    rest.setEnd(el, el.childNodes.length);
    return rest.toString() === '' ? AT_END : null;
  }

  // A new note or caption id (the page's id maker, "N" where no minter is loaded).
  function newId() {
    return Text.newId('N');
  }

  const outside = (el) => !!el.closest(OUTSIDE);
  // Class tests on the attribute's text: the engine makes a class list
  // object for each element asked, which costs more than the test.
  function hasClass(el, name) {
    const cls = el.getAttribute('class');
    if (cls === null || cls.indexOf(name) < 0) return false;
    return cls === name || (' ' + cls.replace(/\s/g, ' ') + ' ').indexOf(' ' + name + ' ') >= 0;
  }

  // The flow's content elements that match, in document order.
  function content(flow, selector) {
    const out = [];
    for (const el of flow.querySelectorAll(selector)) if (!outside(el)) out.push(el);
    return out;
  }

  const isEditable = (el) => el.getAttribute('contenteditable') !== 'false';

  // ---- One pass -------------------------------------------------------------------------

  // What one pass reads once: the headings (one scan), the contents lists,
  // references and the elements that bear each block id (one query), the
  // flow's children in order, and what each reference's target shows.
  function Pass(flow) {
    this.flow = flow;
    this.headsCache = null;
    this.indexCache = null;
    this.orderCache = null;
    this.headIndexCache = null;
    this.entriesCache = null;
    this.shown = new Map();
    // What a pass after layout wrote, for the next one: [heading, page,
    // its row's page element] for each row, [reference, target, page] for
    // each reference to a page it wrote, and the references to a page it
    // left to their other half.
    this.rowPages = [];
    this.pageRefs = [];
    this.leftRefs = [];
  }

  // The flow's child that holds `el` (itself when it is one), or null.
  function topOf(flow, el) {
    let n = el;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n;
  }

  // Contents lists, references and id bearers, from one query of the flow,
  // and the blocks the layout cut: { navs, refs, ids, merged, cut }.
  const INDEXED = 'nav.s-contents, span[data-field="xref"], [data-block-id], [data-merged-ids]';

  Pass.prototype.index = function () {
    if (this.indexCache) return this.indexCache;
    const found = { navs: [], refs: [], ids: new Map(), merged: new Map(), cut: new Set() };
    for (const el of content(this.flow, INDEXED)) {
      const name = el.localName;
      if (name === 'span' && el.getAttribute('data-field') === 'xref') { found.refs.push(el); continue; }
      if (name === 'nav' && hasClass(el, 's-contents')) found.navs.push(el);
      const v = el.getAttribute('data-block-id');
      if (v && !found.ids.has(v)) found.ids.set(v, el);
      const m = el.getAttribute('data-merged-ids');
      if (m) for (const one of m.split(/\s+/)) if (one) found.merged.set(one, found.merged.has(one) ? null : el);
    }
    for (const el of this.flow.querySelectorAll(':scope > [data-orvelpage-cut="1"]')) found.cut.add(el);
    this.indexCache = found;
    return found;
  };

  // Whether `b` comes after `a` in the document. Blocks are compared by their
  // place among the flow's children, read once a pass: the engine's own
  // comparison walks every sibling in between.
  Pass.prototype.follows = function (a, b) {
    if (!this.orderCache) this.orderCache = childOrder(this.flow);
    const ta = topOf(this.flow, a);
    const tb = topOf(this.flow, b);
    if (ta && tb && ta !== tb && this.orderCache.has(ta) && this.orderCache.has(tb)) {
      return this.orderCache.get(tb) > this.orderCache.get(ta);
    }
    return !!(a.compareDocumentPosition(b) & 4);
  };

  // Each child of the flow -> its place, from one read of the children.
  function childOrder(flow) {
    const order = new Map();
    let k = 0;
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) order.set(c, k++);
    return order;
  }

  // The heading item of an element and its place among the h1 to h6 headings.
  Pass.prototype.head = function (el) {
    if (!this.headIndexCache) {
      this.headIndexCache = new Map();
      let k = 0;
      for (const h of this.heads()) {
        if (!/^h[1-6]$/.test(h.level)) continue;
        k += 1;
        if (!this.headIndexCache.has(h.el)) this.headIndexCache.set(h.el, { item: h, index: k });
      }
    }
    return this.headIndexCache.get(el) || null;
  };

  Pass.prototype.heads = function () {
    if (!this.headsCache) {
      const o = outline();
      this.headsCache = o ? o.scan(this.flow) : [];
    }
    return this.headsCache;
  };

  // The headings a contents list can show, each { el, cls, depth, text,
  // target }, with the page each is on once asked (`page`, filled by the
  // contents pass).
  Pass.prototype.entries = function () {
    if (!this.entriesCache) {
      const listedOf = outline() ? outline().listed : (h) => h.text;
      this.entriesCache = [];
      for (const h of this.heads()) {
        if (h.level === 'title' || h.el.textContent.trim() === '') continue;
        this.entriesCache.push({ el: h.el, cls: 'toc-' + h.level, depth: Number(String(h.level).replace(/\D/g, '')),
          text: listedOf(h), target: h.el.getAttribute('data-block-id') || '', page: undefined,
          byOutline: h.el.getAttribute('data-orvelpage-outline-heading') === '1' });
      }
    }
    return this.entriesCache;
  };

  // The element an id names: the first content element bearing it, else the
  // one block that took it over when blocks were joined.
  Pass.prototype.find = function (id) {
    if (!id) return null;
    const index = this.index();
    return index.ids.get(id) || index.merged.get(id) || null;
  };

  // What a target shows, read once a pass however many references name it.
  Pass.prototype.showing = function (target) {
    let got = this.shown.get(target);
    if (!got) {
      const caption = isCaption(target);
      got = { caption, text: caption ? captionText(target) : target.textContent.trim(), label: caption ? captionLabel(target) : null };
      if (!caption) got.label = got.text;
      this.shown.set(target, got);
    }
    return got;
  };

  // ---- Placing blocks -------------------------------------------------------------------

  function selectionIn(flow, doc) {
    const sel = doc.getSelection ? doc.getSelection() : null;
    if (!sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    return flow.contains(r.startContainer) ? { sel, range: r } : null;
  }

  function topBlock(flow, node) {
    let n = node;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n && n.nodeType === 1 ? n : null;
  }

  const furniture = (el) => el && el.nodeType === 1 && el.hasAttribute('data-orvelpage-generated');

  function caretTo(doc, node, atEnd) {
    const sel = doc.getSelection ? doc.getSelection() : null;
    if (!sel) return;
    const r = doc.createRange();
    r.selectNodeContents(node);
    r.collapse(!atEnd);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function placeAtCaret(flow, doc, node) {
    const at = selectionIn(flow, doc);
    let block = at ? topBlock(flow, at.range.startContainer) : null;
    while (block && furniture(block)) block = block.previousElementSibling;
    if (!block) {
      flow.appendChild(node);
    } else if (block !== node) {
      const empty = block.localName === 'p' && !block.textContent.trim() && !block.querySelector('img');
      if (empty) flow.insertBefore(node, block);
      else flow.insertBefore(node, block.nextSibling);
    }
    let next = node.nextElementSibling;
    while (next && furniture(next)) next = next.nextElementSibling;
    if (!next || !isEditable(next)) {
      const p = doc.createElement('p');
      p.className = 's-body';
      p.appendChild(doc.createElement('br'));
      flow.insertBefore(p, next || null);
      next = p;
    }
    caretTo(doc, next, false);
    return node;
  }

  function newContents(doc) {
    const nav = doc.createElement('nav');
    nav.className = 's-contents';
    nav.setAttribute('contenteditable', 'false');
    nav.appendChild(doc.createElement('ol'));
    return nav;
  }

  // ---- Contents lists -------------------------------------------------------------------

  function contentsPieces(nav) {
    const pieces = [nav];
    for (let n = nav.nextElementSibling; n; n = n.nextElementSibling) {
      if (furniture(n)) continue;
      if (n.getAttribute('data-orvelpage-cont') === '1' && n.localName === 'nav' && n.classList.contains('s-contents')) pieces.push(n);
      else break;
    }
    return pieces;
  }

  function directOl(el) {
    for (const c of el.children) if (c.localName === 'ol') return c;
    return null;
  }

  function rowParts(li) {
    let text = null;
    let page = null;
    for (let c = li.firstElementChild; c; c = c.nextElementSibling) {
      if (c.localName !== 'span') continue;
      if (!text && hasClass(c, 'toc-text')) text = c;
      else if (!page && hasClass(c, 'toc-page')) page = c;
    }
    return { text, page };
  }

  // The rows of a contents list and of its continuing pieces, each read once:
  // { cls, target, text, page, pageEl } (text and page null where the row
  // lacks them).
  function readRows(pieces) {
    const rows = [];
    for (const piece of pieces) {
      const ol = directOl(piece);
      for (let li = ol ? ol.firstElementChild : null; li; li = li.nextElementSibling) {
        if (li.localName !== 'li') continue;
        const parts = rowParts(li);
        rows.push({
          cls: li.getAttribute('class'), target: li.getAttribute('data-toc-target') || '',
          text: parts.text ? parts.text.textContent : null, pageEl: parts.page, page: parts.page ? parts.page.textContent : null,
        });
      }
    }
    return rows;
  }

  // Whether a contents list lists the headings that are headings only by
  // their Word outline level: Word's field does with \o or \u; one that
  // names only styles (\t) does not. The editor's own list does.
  function listsOutlineLevels(instr) {
    const words = String(instr || '').trim().split(/\s+/).filter(Boolean);
    return !words.length || words.includes('\\o') || words.includes('\\u');
  }

  function contents(flow, doc, pageOf, pass) {
    const p = pass || new Pass(flow);
    const entries = p.entries();
    let changed = false;
    for (const nav of p.index().navs) {
      changed = setAttr(nav, 'contenteditable', 'false') || changed;
      const deepest = Number(nav.getAttribute('data-levels'));
      const outlines = listsOutlineLevels(nav.getAttribute('data-orvelpage-toc-instr'));
      const shown = entries.filter((e) => (deepest >= 1 ? e.depth <= deepest : true) && (outlines || !e.byOutline));
      const pieces = contentsPieces(nav);
      if (!directOl(nav)) { nav.appendChild(doc.createElement('ol')); changed = true; }
      const rows = readRows(pieces);
      const kept = new Map();
      if (!pageOf) {
        for (const r of rows) {
          const key = r.target + '\u0001' + (r.text === null ? '' : r.text);
          if (r.page !== null && !kept.has(key)) kept.set(key, r.page);
        }
      }
      const wanted = shown.map((e) => {
        let page = '';
        if (pageOf) {
          if (e.page === undefined) {
            const n = pageOf(e.el);
            e.page = String(n ?? '');
          }
          page = e.page;
        } else {
          page = kept.get(e.target + '\u0001' + e.text) || '';
        }
        return { cls: e.cls, text: e.text, target: e.target, page };
      });
      const listed = wanted.length;
      if (!wanted.length) wanted.push({ cls: 'toc-empty', text: NO_HEADINGS, target: '', page: '' });
      const pageEls = [];
      changed = writeRows(nav, pieces, rows, wanted, doc, pageEls) || changed;
      if (pageOf) for (let k = 0; k < listed; k++) p.rowPages.push([shown[k].el, wanted[k].page, pageEls[k]]);
    }
    return changed;
  }

  // Writes the rows that differ; `pageEls` gets each row's page element.
  function writeRows(nav, pieces, rows, wanted, doc, pageEls) {
    let same = rows.length === wanted.length;
    let pagesSame = true;
    for (let k = 0; same && k < rows.length; k++) {
      const r = rows[k];
      const w = wanted[k];
      if (r.cls !== w.cls || r.text === null || r.page === null || r.text !== w.text || r.target !== w.target) same = false;
      else if (r.page !== w.page) pagesSame = false;
    }
    if (same) for (const r of rows) pageEls.push(r.pageEl);
    if (same && pagesSame) return false;
    if (same) {
      rows.forEach((r, k) => setText(r.pageEl, wanted[k].page));
      return true;
    }
    for (const piece of pieces.slice(1)) piece.remove();
    const ol = directOl(nav);
    ol.textContent = '';
    for (const w of wanted) {
      const li = doc.createElement('li');
      li.className = w.cls;
      if (w.target) li.setAttribute('data-toc-target', w.target);
      const t = doc.createElement('span');
      t.className = 'toc-text';
      t.textContent = w.text;
      const pg = doc.createElement('span');
      pg.className = 'toc-page';
      pg.textContent = w.page;
      pageEls.push(pg);
      li.append(t, pg);
      ol.appendChild(li);
    }
    return true;
  }

  // ---- Notes ----------------------------------------------------------------------------

  const isFootList = (ol) => ol.getAttribute('data-note-kind') === 'foot';
  const isFootMarker = (sup) => sup.getAttribute('data-note-kind') === 'foot';

  const ROMAN = [[1000, 'm'], [900, 'cm'], [500, 'd'], [400, 'cd'], [100, 'c'], [90, 'xc'], [50, 'l'], [40, 'xl'],
    [10, 'x'], [9, 'ix'], [5, 'v'], [4, 'iv'], [1, 'i']];

  function roman(n) {
    let out = '';
    let left = n;
    for (const [v, s] of ROMAN) while (left >= v) { out += s; left -= v; }
    return out;
  }

  function noteItems(ol) {
    const out = [];
    for (const li of ol.children) if (li.localName === 'li') out.push(li);
    return out;
  }

  // The last paragraph that holds running text: a marker given back goes at
  // its end.
  function lastParagraph(flow, doc, beforeList) {
    const ps = flow.querySelectorAll('p');
    for (let k = ps.length - 1; k >= 0; k--) {
      const p = ps[k];
      if (outside(p) || p.closest('ol.s-footnotes') || p.closest('[contenteditable="false"]')) continue;
      return p;
    }
    const p = doc.createElement('p');
    p.className = 's-body';
    flow.insertBefore(p, beforeList);
    return p;
  }

  function newMarker(doc, id, foot) {
    const sup = doc.createElement('sup');
    sup.className = 'footnote-ref';
    sup.setAttribute('data-note-id', id);
    sup.setAttribute('contenteditable', 'false');
    if (foot) sup.setAttribute('data-note-kind', 'foot');
    sup.textContent = '*';
    return sup;
  }

  const NUMBERED = 'sup.footnote-ref[data-note-id], [data-field="cite"][data-cite-note]';

  // Note lists, note markers (old ones with only their number too) and
  // note-style citations, in one query.
  const NOTE_PARTS = 'ol.s-footnotes, sup[data-note-id], sup.footnote-ref[data-footnote], [data-field="cite"][data-cite-note]';

  function notes(flow, doc) {
    let changed = false;
    const lists = [];
    const sups = [];
    const old = [];
    // What the numbers count, in document order: markers and note-style
    // citations. A marker without an id is an old one, given an id below.
    let ordered = [];
    for (const el of content(flow, NOTE_PARTS)) {
      if (el.localName === 'ol') { lists.push(el); continue; }
      ordered.push(el);
      if (el.localName !== 'sup') continue;
      if (el.hasAttribute('data-note-id')) sups.push(el);
      else if (el.hasAttribute('data-footnote') && hasClass(el, 'footnote-ref')) { old.push(el); sups.push(el); }
    }
    // Endnote markers of older files carry only their number.
    const firstEnd = lists.find((ol) => !isFootList(ol));
    for (const sup of old) {
      const id = newId();
      sup.setAttribute('data-note-id', id);
      changed = true;
      const n = Number(sup.getAttribute('data-footnote'));
      const li = firstEnd && Number.isInteger(n) && n >= 1 ? noteItems(firstEnd)[n - 1] : null;
      if (li && !li.getAttribute('data-note-id')) li.setAttribute('data-note-id', id);
    }
    const markers = new Map();
    for (const sup of sups) {
      if (!hasClass(sup, 'footnote-ref')) { sup.classList.add('footnote-ref'); changed = true; }
      const id = sup.getAttribute('data-note-id');
      if (!markers.has(id)) markers.set(id, sup);
    }
    let seen = seenNotes.get(flow);
    if (!seen) { seen = new Set(); seenNotes.set(flow, seen); }
    for (const ol of lists) {
      const foot = isFootList(ol);
      for (const li of noteItems(ol)) {
        let id = li.getAttribute('data-note-id');
        if (!id && li.textContent.trim()) { id = newId(); li.setAttribute('data-note-id', id); changed = true; }
        if (!id) continue;
        const sup = markers.get(id);
        if (sup) {
          if (!seen.has(id) && isFootMarker(sup) !== foot) {
            if (foot) sup.setAttribute('data-note-kind', 'foot'); else sup.removeAttribute('data-note-kind');
            changed = true;
          }
        } else if (!seen.has(id) && li.textContent.trim()) {
          const made = newMarker(doc, id, foot);
          lastParagraph(flow, doc, lists[0]).appendChild(made);
          markers.set(id, made);
          recovered += 1;
          changed = true;
          ordered = null;
        }
      }
    }
    for (const id of markers.keys()) seen.add(id);

    // Numbers: footnotes and note-style citations in one sequence, endnotes
    // apart, in Roman numerals while there are footnotes.
    // A marker given back stands where its paragraph ends: the order is read again.
    if (!ordered) ordered = content(flow, NUMBERED);
    const footMarkers = [];
    const endMarkers = [];
    for (const el of ordered) {
      if (el.localName === 'sup' && hasClass(el, 'footnote-ref') && !(el.getAttribute('data-field') === 'cite')) {
        (isFootMarker(el) ? footMarkers : endMarkers).push(el);
      }
    }
    let n = 0;
    for (const el of ordered) {
      if (el.getAttribute('data-field') === 'cite') {
        n += 1;
        changed = setAttr(el, 'data-note-number', String(n)) || changed;
      } else if (isFootMarker(el)) {
        n += 1;
        changed = setText(el, String(n)) || changed;
      }
    }
    const inRoman = footMarkers.length > 0;
    endMarkers.forEach((sup, k) => {
      const label = inRoman ? roman(k + 1) : String(k + 1);
      changed = setText(sup, label) || changed;
      changed = setAttr(sup, 'data-footnote', String(k + 1)) || changed;
    });

    // The note lists follow their markers.
    const all = new Set(markers.keys());
    for (const foot of [true, false]) {
      const ol = lists.find((l) => isFootList(l) === foot);
      if (!ol) continue;
      const order = new Map((foot ? footMarkers : endMarkers).map((sup, k) => [sup.getAttribute('data-note-id'), k]));
      const items = [];
      for (const li of noteItems(ol)) {
        const id = li.getAttribute('data-note-id');
        if (id && !all.has(id)) { li.remove(); changed = true; continue; }
        items.push(li);
      }
      // Each item's place read once, not in every comparison of the sort.
      const ranks = new Map(items.map((li) => {
        const id = li.getAttribute('data-note-id');
        return [li, id && order.has(id) ? order.get(id) : Infinity];
      }));
      const sorted = items.slice().sort((a, b) => ranks.get(a) - ranks.get(b));
      if (sorted.some((li, k) => li !== items[k])) {
        for (const li of sorted) ol.appendChild(li);
        changed = true;
      }
      if (!foot) changed = (inRoman ? setAttr(ol, 'type', 'i') : dropAttr(ol, 'type')) || changed;
      if (!noteItems(ol).length) { ol.remove(); changed = true; }
    }
    return changed;
  }

  // The flow's notes by id, kept between calls: the paginator asks for the
  // notes of every block it lays out, and a walk over the note lists for each
  // marker made a layout grow with the square of the notes (a tenth of a
  // second a page at 700 pages). An entry stands while it is still that note
  // in a note list of the flow's content; else the map is made again.
  const noteMaps = new WeakMap();

  function stillNote(flow, li, id) {
    const ol = li.parentElement;
    return li.isConnected && li.getAttribute('data-note-id') === id && !!ol && ol.localName === 'ol' &&
      hasClass(ol, 's-footnotes') && flow.contains(ol) && !outside(ol);
  }

  function noteFor(flow, marker) {
    const id = marker && marker.getAttribute ? marker.getAttribute('data-note-id') : null;
    if (!id) return null;
    const known = noteMaps.get(flow);
    const li = known && known.get(id);
    if (li && stillNote(flow, li, id)) return li;
    const map = new Map();
    for (const ol of content(flow, 'ol.s-footnotes')) {
      for (const item of noteItems(ol)) {
        const key = item.getAttribute('data-note-id');
        if (key && !map.has(key)) map.set(key, item);
      }
    }
    noteMaps.set(flow, map);
    return map.get(id) || null;
  }

  function insertNote(flow, doc, kind) {
    const at = selectionIn(flow, doc);
    if (!at) return null;
    const foot = kind === 'foot';
    const id = newId();
    const sup = newMarker(doc, id, foot);
    const r = at.range.cloneRange();
    r.collapse(false);
    r.insertNode(sup);
    const after = doc.createRange();
    after.setStartAfter(sup);
    after.collapse(true);
    at.sel.removeAllRanges();
    at.sel.addRange(after);
    let ol = content(flow, 'ol.s-footnotes').find((l) => isFootList(l) === foot);
    if (!ol) {
      ol = doc.createElement('ol');
      ol.className = 's-footnotes';
      if (foot) ol.setAttribute('data-note-kind', 'foot');
      flow.appendChild(ol);
    }
    const li = doc.createElement('li');
    li.setAttribute('data-note-id', id);
    ol.appendChild(li);
    notes(flow, doc);
    return li;
  }

  function takeRecoveredNotes() {
    const n = recovered;
    recovered = 0;
    return n;
  }

  // The footnote paragraphs drawn at the foot of the page that holds `block`.
  function footnotesIn(flow, doc, block) {
    if (!block || block.nodeType !== 1) return [];
    const found = [];
    const sel = 'sup.footnote-ref[data-note-kind="foot"], [data-field="cite"][data-cite-note]';
    if (block.matches(sel)) found.push(block);
    for (const el of block.querySelectorAll(sel)) if (!el.closest('[data-orvelpage-generated]')) found.push(el);
    const out = [];
    for (const el of found) {
      const p = doc.createElement('p');
      p.className = 'page-note';
      const num = doc.createElement('span');
      num.className = 'page-note-number';
      p.appendChild(num);
      if (el.getAttribute('data-field') === 'cite') {
        num.textContent = el.getAttribute('data-note-number') || '';
        const html = el.getAttribute('data-cite-note-html');
        if (html) p.append(...cleanHtml(doc, html).childNodes);
        else p.append(el.getAttribute('data-cite-note') || '');
      } else {
        num.textContent = el.textContent;
        const li = noteFor(flow, el);
        if (li) for (const c of li.childNodes) p.appendChild(c.cloneNode(true));
        p.setAttribute('data-note-id', el.getAttribute('data-note-id'));
      }
      out.push(p);
    }
    return out;
  }

  // ---- Captions -------------------------------------------------------------------------

  const kindOf = (cap) => {
    const k = cap.getAttribute('data-caption-kind');
    return k && own(CAPTION_KINDS, k) ? k : 'figure';
  };

  function labelSpan(cap) {
    for (const c of cap.children) if (c.localName === 'span' && c.getAttribute('data-field') === 'caption-label') return c;
    return null;
  }

  function captions(flow, doc) {
    let changed = false;
    const counts = { figure: 0, table: 0, equation: 0 };
    for (const cap of content(flow, 'p.s-caption[data-caption-kind]')) {
      const kind = kindOf(cap);
      counts[kind] += 1;
      let label = labelSpan(cap);
      if (!label) {
        label = doc.createElement('span');
        label.setAttribute('data-field', 'caption-label');
        label.setAttribute('contenteditable', 'false');
        cap.insertBefore(label, cap.firstChild);
        changed = true;
      }
      changed = setAttr(cap, 'data-caption-number', String(counts[kind])) || changed;
      changed = setText(label, CAPTION_KINDS[kind] + ' ' + counts[kind]) || changed;
    }
    return changed;
  }

  function describes(kind, el) {
    if (!el || el.nodeType !== 1) return false;
    if (kind === 'table') return el.localName === 'table';
    return el.matches(DESCRIBED) || !!el.querySelector('img');
  }

  function insertCaption(flow, doc, kind, text) {
    const k = own(CAPTION_KINDS, kind) ? kind : 'figure';
    const cap = doc.createElement('p');
    cap.className = 's-caption';
    cap.setAttribute('data-caption-kind', k);
    const label = doc.createElement('span');
    label.setAttribute('data-field', 'caption-label');
    label.setAttribute('contenteditable', 'false');
    label.textContent = CAPTION_KINDS[k];
    cap.append(label, ': ' + String(text ?? ''));
    if (blockIds()) cap.setAttribute('data-block-id', newId());
    const at = selectionIn(flow, doc);
    let block = at ? topBlock(flow, at.range.startContainer) : null;
    if (block && !describes(k, block)) {
      let next = block.nextElementSibling;
      while (next && furniture(next)) next = next.nextElementSibling;
      if (describes(k, next)) block = next;
    }
    if (!block) {
      flow.appendChild(cap);
    } else if (k === 'table' && describes(k, block)) {
      flow.insertBefore(cap, block);
      cap.setAttribute('data-keep-with-next', '1');
    } else {
      flow.insertBefore(cap, block.nextSibling);
      if (describes(k, block)) block.setAttribute('data-keep-with-next', '1');
    }
    captions(flow, doc);
    caretTo(doc, cap, true);
    return cap;
  }

  // ---- Cross-references -----------------------------------------------------------------

  function captionText(cap) {
    let text = '';
    const label = labelSpan(cap);
    for (const c of cap.childNodes) if (c !== label) text += c.textContent;
    return text.replace(/^\s*[:.\u2013\u2014-]\s*/, '').trim();
  }

  function captionLabel(cap) {
    const label = labelSpan(cap);
    return label ? label.textContent.trim() : '';
  }

  const isCaption = (el) => hasClass(el, 's-caption') && el.hasAttribute('data-caption-kind');
  const HEADING = /(^|\s)s-h[1-6](\s|$)/;
  const isHeading = (el) => HEADING.test(el.getAttribute('class') || '');

  function targets(flow) {
    const out = [];
    const blocks = [];
    for (const c of flow.children) {
      if (hasClass(c, 's-columns')) {
        for (const k of c.children) {
          if (hasClass(k, 's-side')) blocks.push(...k.children);
          else blocks.push(k);
        }
      } else {
        blocks.push(c);
      }
    }
    for (const el of blocks) {
      const caption = isCaption(el);
      if ((!caption && !isHeading(el)) || el.matches(OUTSIDE)) continue;
      const id = el.getAttribute('data-block-id') || '';
      if (caption) out.push({ id, el, kind: kindOf(el), text: captionText(el), label: captionLabel(el) });
      else {
        const t = el.textContent.trim();
        out.push({ id, el, kind: 'heading', text: t, label: t });
      }
    }
    return out;
  }

  // The text a reference shows, or null when its target is missing.
  function xrefText(ref, show, pass, pageOf) {
    const target = pass.find(ref.getAttribute('data-xref') || '');
    if (!target) return null;
    const shown = pass.showing(target);
    const caption = shown.caption;
    switch (show) {
      case 'number': {
        if (caption) return target.getAttribute('data-caption-number') || '';
        const h = pass.head(target);
        return String(h ? h.index : 0);
      }
      case 'hnumber': {
        const h = pass.head(target);
        return h && h.item.number ? h.item.number : ref.textContent;
      }
      case 'text': return shown.text;
      case 'page': {
        const n = pageOf ? pageOf(target) : null;
        if (n !== null && n !== undefined) return String(n);
        return ref.textContent || '?';
      }
      case 'position':
        return pass.follows(ref, target) ? 'below' : 'above';
      default: return shown.label;
    }
  }

  // Whether the layout cut a reference's block right after it: the rest of
  // the reference is then a copy at the start of the next page's piece, and
  // a text written into this half would be joined to that rest again.
  function cutAfter(flow, ref, cut) {
    if (!cut.size) return false;
    const block = topOf(flow, ref);
    if (!block || !cut.has(block)) return false;
    for (let n = ref; n && n !== block; n = n.parentNode) {
      for (let s = n.nextSibling; s; s = s.nextSibling) if (s.textContent !== '') return false;
    }
    return true;
  }

  function xrefs(flow, doc, pageOf, pass, onlyPages) {
    const p = pass || new Pass(flow);
    let changed = false;
    const index = p.index();
    for (const ref of index.refs) {
      const show = ref.getAttribute('data-xref-show') || 'label';
      const page = show === 'page';
      if ((page && !pageOf) || (onlyPages && !page)) continue;
      if (cutAfter(flow, ref, index.cut)) {
        // Its other half shows its page; a later pass looks at it again.
        if (page && pageOf) p.leftRefs.push(ref);
        continue;
      }
      const text = xrefText(ref, show, p, pageOf);
      if (page) {
        // What a pass after layout read, for the next one to compare.
        const target = p.find(ref.getAttribute('data-xref') || '');
        if (target) p.pageRefs.push([ref, target, pageText(pageOf(target))]);
      }
      if (text === null) {
        changed = setAttr(ref, 'data-xref-broken', '1') || changed;
        if (ref.textContent === '') { ref.textContent = MISSING; changed = true; }
      } else {
        changed = dropAttr(ref, 'data-xref-broken') || changed;
        changed = setText(ref, text) || changed;
      }
    }
    return changed;
  }

  function insertXref(flow, doc, id, show) {
    const at = selectionIn(flow, doc);
    if (!at) return null;
    const mode = show && own(XREF_SHOW, show) ? show : 'label';
    const span = doc.createElement('span');
    span.className = 'doc-field';
    span.setAttribute('data-field', 'xref');
    span.setAttribute('data-xref', String(id ?? ''));
    span.setAttribute('data-xref-show', mode);
    span.setAttribute('contenteditable', 'false');
    at.range.deleteContents();
    at.range.insertNode(span);
    const text = xrefText(span, mode, new Pass(flow), null);
    span.textContent = text || MISSING;
    const after = doc.createRange();
    after.setStartAfter(span);
    after.collapse(true);
    at.sel.removeAllRanges();
    at.sel.addRange(after);
    return span;
  }

  // ---- Citations ------------------------------------------------------------------------

  function locatorsOf(field) {
    try {
      const v = JSON.parse(field.getAttribute('data-cite-locators') || '{}');
      return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
    } catch {
      return {};
    }
  }

  function citationGroups(flow) {
    const fields = content(flow, '[data-field="cite"]');
    const groups = fields.map((f) => {
      const locs = locatorsOf(f);
      return (f.getAttribute('data-cite') || '').split(/\s+/).filter(Boolean).map((id) => {
        const l = own(locs, id) ? locs[id] : null;
        if (l && typeof l.locator === 'string' && l.locator.trim()) {
          return { id, locator: l.locator.trim(), label: typeof l.label === 'string' && l.label ? l.label : 'page' };
        }
        return id;
      });
    });
    return { fields, groups };
  }

  function newBibliography(doc, style) {
    const s = doc.createElement('section');
    s.setAttribute('data-cite-bibliography', '');
    s.setAttribute('contenteditable', 'false');
    if (style) s.setAttribute('data-cite-style', String(style));
    const h = doc.createElement('h2');
    h.className = 's-bibliography-heading';
    h.textContent = 'References';
    s.appendChild(h);
    return s;
  }

  const OPENING = /[\s([{"'\u2018\u201c\u00ab]$/;

  function applyCitations(flow, doc, fields, result, style) {
    const res = result && typeof result === 'object' ? result : {};
    const noteStyle = res.noteStyle === true;
    const texts = Array.isArray(res.citations) ? res.citations : [];
    const htmls = Array.isArray(res.citationsHtml) ? res.citationsHtml : [];
    const dm = docModel();
    let changed = false;
    (Array.isArray(fields) ? fields : []).forEach((field, k) => {
      if (!field || !flow.contains(field)) return;
      const text = typeof texts[k] === 'string' ? texts[k] : '';
      const kept = field.getAttribute('data-orvelpage-cite-shown');
      if (!noteStyle && kept && dm && typeof dm.citeFits === 'function' && dm.citeFits(field, style)) {
        for (const a of ['data-cite-unresolved', 'data-cite-note', 'data-cite-note-html']) changed = dropAttr(field, a) || changed;
        changed = setText(field, kept) || changed;
      } else if (text) {
        changed = dropAttr(field, 'data-cite-unresolved') || changed;
        if (noteStyle) {
          changed = setAttr(field, 'data-cite-note', text) || changed;
          const html = typeof htmls[k] === 'string' ? htmls[k] : '';
          changed = (html.includes('<') ? setAttr(field, 'data-cite-note-html', html) : dropAttr(field, 'data-cite-note-html')) || changed;
        } else {
          const wasNote = field.hasAttribute('data-cite-note');
          for (const a of ['data-cite-note', 'data-cite-note-html', 'data-note-number']) changed = dropAttr(field, a) || changed;
          changed = setText(field, text) || changed;
          if (wasNote) {
            const before = field.previousSibling;
            const prior = before && before.nodeType === 3 ? before.data : (before ? before.textContent : '');
            if (!OPENING.test(prior)) field.parentNode.insertBefore(doc.createTextNode(' '), field);
          }
        }
      } else if (!noteStyle) {
        for (const a of ['data-cite-note', 'data-cite-note-html']) changed = dropAttr(field, a) || changed;
      }
    });
    if (noteStyle) {
      changed = notes(flow, doc) || changed;
      for (const field of content(flow, '[data-field="cite"][data-cite-note]')) {
        changed = setText(field, field.getAttribute('data-note-number') || '') || changed;
        const before = field.previousSibling;
        if (before && before.nodeType === 3 && /[ \t\u00a0]+$/.test(before.data)) {
          before.data = before.data.replace(/[ \t\u00a0]+$/, '');
          changed = true;
        }
      }
    }
    changed = applyBibliography(flow, doc, res, style, noteStyle, dm) || changed;
    return changed;
  }

  function applyBibliography(flow, doc, res, style, noteStyle, dm) {
    let changed = false;
    const cited = [];
    for (const f of content(flow, '[data-field="cite"]')) {
      for (const id of (f.getAttribute('data-cite') || '').split(/\s+/)) if (id && !cited.includes(id)) cited.push(id);
    }
    const rendered = Array.isArray(res.bibliography) ? res.bibliography.filter((e) => e && typeof e === 'object') : [];
    for (const section of content(flow, 'section[data-cite-bibliography]')) {
      changed = setAttr(section, 'contenteditable', 'false') || changed;
      if (style) changed = setAttr(section, 'data-cite-style', String(style)) || changed;
      const pieces = [];
      for (let n = section.nextElementSibling; n; n = n.nextElementSibling) {
        if (furniture(n)) continue;
        if (n.getAttribute('data-orvelpage-cont') === '1' && n.localName === 'section') pieces.push(n);
        else break;
      }
      let entries = rendered.map((e) => ({ id: String(e.id || ''), text: String(e.text || ''), html: String(e.html || '') }));
      const kept = !noteStyle && dm && typeof dm.keptBibliography === 'function' ? dm.keptBibliography(section) : null;
      if (kept && typeof dm.bibPrint === 'function' && kept.print === dm.bibPrint(style, cited)) {
        entries = kept.entries.map((e, k) => ({ id: 'kept-' + k, text: String(e.text || ''), html: String(e.html || '') }));
      }
      const heading = section.querySelector(':scope > h1, :scope > h2, :scope > h3, :scope > h4');
      const now = [];
      for (const piece of [section].concat(pieces)) {
        for (const c of piece.children) if (c !== heading && !c.matches('h1, h2, h3, h4')) now.push(c.textContent);
      }
      const want = entries.length ? entries.map((e) => e.text) : [NO_CITATIONS];
      if (now.length === want.length && now.every((t, k) => t === want[k])) continue;
      for (const piece of pieces) piece.remove();
      for (const c of Array.from(section.children)) if (c !== heading) c.remove();
      if (!entries.length) {
        const p = doc.createElement('p');
        p.className = 'cite-bibliography-empty';
        p.textContent = NO_CITATIONS;
        section.appendChild(p);
      }
      for (const e of entries) {
        const p = doc.createElement('p');
        p.className = 'cite-bibliography-entry';
        p.setAttribute('data-cite-entry', e.id);
        const clean = e.html ? cleanHtml(doc, e.html) : null;
        const bare = (s) => s.replace(/\s+/g, '');
        if (clean && clean.textContent.trim() && bare(clean.textContent) === bare(e.text)) p.append(...clean.childNodes);
        else p.textContent = e.text;
        section.appendChild(p);
      }
      changed = true;
    }
    return changed;
  }

  // Rendered citation HTML reduced to inline emphasis: parsed inert (no
  // script runs, nothing loads), then copied element by element into a new
  // `div` of the document.
  function cleanHtml(doc, html) {
    const Parser = (doc.defaultView && doc.defaultView.DOMParser) || root.DOMParser;
    const out = doc.createElement('div');
    if (!Parser) { out.textContent = String(html ?? ''); return out; }
    const parsed = new Parser().parseFromString('<!DOCTYPE html><body>' + String(html ?? ''), 'text/html');
    const KEPT = new Set(['I', 'B', 'EM', 'STRONG', 'SUP', 'SUB', 'SPAN', 'SMALL']);
    const BREAKS = new Set(['DIV', 'P', 'LI', 'BR']);
    // Depth-first without recursion, so deep markup cannot exhaust the stack.
    const work = [];
    for (let c = parsed.body.lastChild; c; c = c.previousSibling) work.push([c, out]);
    while (work.length) {
      const [node, into] = work.pop();
      if (typeof node === 'string') { into.appendChild(doc.createTextNode(node)); continue; }
      if (node.nodeType === 3) { into.appendChild(doc.createTextNode(node.data)); continue; }
      if (node.nodeType !== 1) continue;
      const tag = node.tagName.toUpperCase();
      let target = into;
      const after = [];
      if (tag === 'SPAN' && (styled(node, 'italic') || styled(node, 'bold'))) {
        if (styled(node, 'italic')) { const i = doc.createElement('i'); target.appendChild(i); target = i; }
        if (styled(node, 'bold')) { const b = doc.createElement('b'); target.appendChild(b); target = b; }
      } else if (KEPT.has(tag)) {
        const e = doc.createElement(tag.toLowerCase());
        const cls = node.getAttribute('class');
        if (cls && /^[\w\s-]+$/.test(cls)) e.setAttribute('class', cls);
        target.appendChild(e);
        target = e;
      } else if (BREAKS.has(tag)) {
        after.push(' ');
      }
      if (/(^|\s)csl-left-margin(\s|$)/.test(node.getAttribute('class') || '')) after.push(' ');
      for (const s of after) work.push([s, into]);
      for (let c = node.lastChild; c; c = c.previousSibling) work.push([c, target]);
    }
    out.normalize();
    const walker = doc.createTreeWalker(out, 4);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) t.data = t.data.replace(/\s+/g, ' ');
    return out;
  }

  function styled(span, what) {
    const style = span.getAttribute('style') || '';
    if (what === 'italic') return /font-style\s*:\s*(italic|oblique)/i.test(style);
    return /font-weight\s*:\s*(bold|[6-9]00)\b/i.test(style);
  }

  // ---- What changed since the last pass ------------------------------------------------

  // Per flow, a watch over its edits since the last structure pass. Typing
  // changes nothing derived unless it is in a heading, a caption or another
  // block a derived value reads (a reference's target, a note list), or it
  // brings or takes away a derived element (a reference, a note marker, a
  // citation); for the rest the pass (a walk over every heading, note and
  // reference of the document) is skipped. A flow the watch has not seen
  // whole gets the whole pass. Not edits: what the passes write, the
  // paginator's pieces and spacers, its cuts (made between the two passes)
  // and its joins (made just before the structure pass, in the same task, so
  // that they wait there unread: the person's edits came in earlier tasks and
  // were read as they came).
  const watches = new WeakMap();
  const WATCHED_ATTRS = ['class', 'data-block-id', 'data-merged-ids', 'data-caption-kind', 'data-xref', 'data-xref-show',
    'data-note-id', 'data-note-kind', 'data-footnote', 'data-levels', 'data-field', 'data-cite', 'data-cite-note',
    'data-orvelpage-number-step', 'data-orvelpage-number-at', 'data-orvelpage-number-list', 'data-orvelpage-nonumber',
    'contenteditable', 'type'];
  const DERIVED_CLASS = /s-h|s-title|s-caption|s-contents|s-footnotes|footnote-ref|doc-field|s-columns/;
  const DERIVED_INSIDE = '[data-field], sup, [data-note-id], [data-block-id], nav, ol, section, [contenteditable]';

  function watchOf(flow, doc) {
    let w = watches.get(flow);
    if (w) return w;
    const Observer = (doc.defaultView && doc.defaultView.MutationObserver) || root.MutationObserver;
    if (typeof Observer !== 'function') return null;
    w = { dirty: true, targets: new Set(), cut: new Set(), obs: null, read: null };
    w.obs = new Observer((records) => absorb(flow, w, records, false));
    w.obs.observe(flow, { subtree: true, childList: true, characterData: true, attributes: true,
      attributeOldValue: true, attributeFilter: WATCHED_ATTRS });
    watches.set(flow, w);
    return w;
  }

  const pieceOrSpacer = (n) => n.nodeType === 1 && (n.hasAttribute('data-orvelpage-generated') ||
    n.getAttribute('data-orvelpage-cont') === '1' || (n.classList.contains('page-gap') && n.hasAttribute('data-page-start')));

  // Whether a derived value reads a top block's text: anything but a
  // paragraph, a heading or caption, a reference's target.
  function readBlock(block, w) {
    if (block.localName !== 'p' || DERIVED_CLASS.test(block.getAttribute('class') || '')) return true;
    if (block.hasAttribute('data-orvelpage-number-step')) return true;
    const id = block.getAttribute('data-block-id');
    if (id && w.targets.has(id)) return true;
    for (const m of (block.getAttribute('data-merged-ids') || '').split(/\s+/)) if (m && w.targets.has(m)) return true;
    return false;
  }

  function movedToPieces(flow, nodes) {
    for (const n of nodes) {
      const top = n.isConnected ? topOf(flow, n) : null;
      if (!top || !pieceOrSpacer(top)) return false;
    }
    return nodes.length > 0;
  }

  const derivedNode = (n) => n.nodeType === 1 && (n.matches(DERIVED_INSIDE) || !!n.querySelector(DERIVED_INSIDE));

  function absorb(flow, w, records, joining) {
    if (w.dirty) return;
    for (const r of records) {
      if (r.target === flow) {
        if (r.type !== 'childList') continue;
        // Blocks come and go: only the paginator's pieces and spacers may.
        for (const n of r.addedNodes) if (n.nodeType === 1 && !pieceOrSpacer(n)) { w.dirty = true; return; }
        for (const n of r.removedNodes) if (n.nodeType === 1 && !pieceOrSpacer(n)) { w.dirty = true; return; }
        continue;
      }
      const block = topOf(flow, r.target);
      if (!block || pieceOrSpacer(block) || (joining && w.cut.has(block))) continue;
      if (r.type === 'attributes') {
        if (r.attributeName !== 'class' || DERIVED_CLASS.test(r.oldValue || '') ||
            DERIVED_CLASS.test(r.target.getAttribute('class') || '')) { w.dirty = true; return; }
        continue;
      }
      // A contents list's rows are what the pass writes (and the paginator
      // moves between its pieces).
      if (block.matches('nav.s-contents')) continue;
      // The paginator cutting a block moves its tail into a piece: nothing
      // is edited. (A layout in steps cuts in one task and reads the flow in
      // a later one, so its cuts reach the watch as they come.)
      if (r.type === 'childList' && !r.addedNodes.length && movedToPieces(flow, r.removedNodes)) continue;
      if (readBlock(block, w)) { w.dirty = true; return; }
      for (const n of r.addedNodes) if (derivedNode(n)) { w.dirty = true; return; }
      for (const n of r.removedNodes) if (derivedNode(n)) { w.dirty = true; return; }
    }
  }

  // The edits waiting in the watch are read; true when the pass can be skipped.
  function unchangedSince(flow, doc) {
    const w = watchOf(flow, doc);
    if (!w) return false;
    absorb(flow, w, w.obs.takeRecords(), true);
    return !w.dirty;
  }

  // After the structure pass: its own writes are no edits, and the watch
  // starts over.
  function structureDone(flow, pass) {
    const w = watches.get(flow);
    if (!w) return;
    w.obs.takeRecords();
    w.dirty = false;
    w.read = null;
    w.targets.clear();
    for (const ref of pass.index().refs) w.targets.add(ref.getAttribute('data-xref') || '');
  }

  // Before the pass that follows layout: whether anything was edited since
  // the structure pass. The paginator's cuts made since are no edits: its
  // pieces and the blocks it cut now are passed over.
  function unchangedSinceLayout(flow, w) {
    if (w.dirty) return false;
    w.cut = new Set(flow.querySelectorAll(':scope > [data-orvelpage-cut="1"]'));
    absorb(flow, w, w.obs.takeRecords(), true);
    return !w.dirty;
  }

  // After the pass that follows layout: the paginator's cuts and the pass's
  // own writes are no edits; the blocks cut now are joined again before the
  // next structure pass.
  function pagesDone(flow) {
    const w = watches.get(flow);
    if (!w) return;
    w.obs.takeRecords();
    w.cut = new Set(flow.querySelectorAll(':scope > [data-orvelpage-cut="1"]'));
  }

  // ---- Passes ---------------------------------------------------------------------------

  // Before the flow is measured: captions, notes, then contents lists and
  // references with the pages they already show.
  function structure(flow, doc) {
    if (!flow || !doc) return false;
    if (unchangedSince(flow, doc)) return false;
    let changed = captions(flow, doc);
    changed = notes(flow, doc) || changed;
    const pass = new Pass(flow);
    changed = contents(flow, doc, null, pass) || changed;
    changed = xrefs(flow, doc, null, pass) || changed;
    structureDone(flow, pass);
    return changed;
  }

  // After layout: page numbers into contents lists and references. Only
  // references to pages: the others were written on the whole flow before
  // layout, and the layout's cut pieces hold halves of their targets.
  //
  // After a pass that changed nothing derived (typing in a plain paragraph),
  // the headings, rows and references are those the last pass after layout
  // read and wrote: only their pages are asked again, and only the pages that
  // moved are written.
  function pages(flow, doc, pageOf) {
    if (!flow || !doc || typeof pageOf !== 'function') return false;
    const w = watches.get(flow);
    if (w && w.read && unchangedSinceLayout(flow, w)) {
      const moved = movePages(flow, w.read, pageOf);
      if (moved !== null) {
        pagesDone(flow);
        return moved;
      }
    }
    const pass = new Pass(flow);
    let changed = contents(flow, doc, pageOf, pass);
    changed = xrefs(flow, doc, pageOf, pass, true) || changed;
    if (w) w.read = { rows: pass.rowPages, refs: pass.pageRefs, left: pass.leftRefs };
    pagesDone(flow);
    return changed;
  }

  const pageText = (n) => String(n ?? '');

  // The pages that moved written into the rows and references the last pass
  // wrote; whether any was. Null when one of them is gone, a reference to
  // write was cut by the layout right after it, or one the last pass left to
  // its other half is whole again: the whole pass is needed.
  function movePages(flow, read, pageOf) {
    for (const [el, , pageEl] of read.rows) if (!el.isConnected || !pageEl.isConnected) return null;
    for (const [ref, target] of read.refs) if (!ref.isConnected || !target.isConnected) return null;
    const asked = new Map();
    const pageFor = (el) => {
      if (!asked.has(el)) asked.set(el, pageText(pageOf(el)));
      return asked.get(el);
    };
    const rows = read.rows.filter((r) => pageFor(r[0]) !== r[1]);
    const refs = read.refs.filter((r) => pageFor(r[1]) !== r[2]);
    if (refs.length || read.left.length) {
      const cut = new Set(flow.querySelectorAll(':scope > [data-orvelpage-cut="1"]'));
      if (refs.some((r) => pageFor(r[1]) === '' || cutAfter(flow, r[0], cut))) return null;
      if (read.left.some((ref) => !ref.isConnected || !cutAfter(flow, ref, cut))) return null;
    }
    let changed = false;
    for (const r of rows) {
      r[1] = pageFor(r[0]);
      changed = setText(r[2], r[1]) || changed;
    }
    for (const r of refs) {
      r[2] = pageFor(r[1]);
      changed = dropAttr(r[0], 'data-xref-broken') || changed;
      changed = setText(r[0], r[2]) || changed;
    }
    return changed;
  }

  // Element -> its page (1-based): one more than the page-start spacers
  // before it; null for a missing or detached element. The pages of the
  // flow's children are read once, when the finder is made.
  function pageFinder(flow) {
    const pageOfBlock = new Map();
    let page = 1;
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      if (hasClass(c, 'page-gap') && c.hasAttribute('data-page-start')) page += 1;
      pageOfBlock.set(c, page);
    }
    return (el) => {
      if (!el || el.nodeType !== 1 || !flow.contains(el)) return null;
      const top = topOf(flow, el);
      return top && pageOfBlock.has(top) ? pageOfBlock.get(top) : null;
    };
  }

  const Live = {
    CAPTION_KINDS, XREF_SHOW, placeAtCaret, newContents, contents, notes, insertNote, noteFor, footnotesIn,
    takeRecoveredNotes, captions, insertCaption, targets, xrefs, insertXref, citationGroups, applyCitations,
    newBibliography, cleanHtml, structure, pages, pageFinder,
  };

  root.Live = Live;
  if (typeof module !== 'undefined' && module.exports) module.exports = Live;
})(typeof window !== 'undefined' ? window : globalThis);
