// PageTabs: Word's tab stops drawn in the flow. A paragraph that keeps tab
// stops (`data-orvelpage-tabs`) has each of its tab elements widened so the
// text after it starts at, ends at, is centred on or has its decimal point on
// the next stop, with the stop's leader drawn up to it. Positions count from
// the left edge of the text column, as Word counts them. Paragraphs without
// stops keep the stylesheet's plain tab width.
(function (root) {
  'use strict';

  const TWIP_PX = 96 / 1440;
  const MAX_STOPS = 64;
  const DEFAULT_GRID_PX = 48;
  const LINE_END_ROOM_PX = 0.05;
  const TOKEN = /^(left|center|right|decimal|bar):(-?\d{1,5})(?::(dot|hyphen|underscore|heavy|middleDot))?$/;
  const TAB_SELECTOR = '.doc-tab';
  const MARKS = ['style', 'contenteditable', 'data-orvelpage-leader'];

  // Each paragraph's key at its last layout: a pass over an unchanged
  // paragraph writes nothing.
  const lastKey = new WeakMap();

  function round2(n) {
    return Math.round(n * 100) / 100;
  }

  function parseStops(text) {
    const out = [];
    for (const token of String(text ?? '').split(/\s+/)) {
      const m = TOKEN.exec(token);
      if (!m || m[1] === 'bar') continue;
      out.push({ kind: m[1], px: Number(m[2]) * TWIP_PX, leader: m[3] || '' });
    }
    out.sort((a, b) => a.px - b.px);
    return out.slice(0, MAX_STOPS);
  }

  function stopsOf(p) {
    return p && p.getAttribute ? parseStops(p.getAttribute('data-orvelpage-tabs')) : [];
  }

  function nextStop(stops, x, grid) {
    for (const s of stops || []) if (s.px > x + 0.5) return s;
    const width = grid > 4 ? grid : DEFAULT_GRID_PX;
    return { kind: 'left', px: (Math.floor((x + 0.5) / width) + 1) * width, leader: '' };
  }

  // A tab element's opening tag, whatever marks it carries.
  const TAB_OPEN = /<span\b[^>]*\bclass="doc-tab"[^>]*>/g;

  // Markup without what the layout drew: tab widths and marker rooms.
  function plain(html) {
    return String(html ?? '').replace(TAB_OPEN, '<span class="doc-tab">')
      .replace(/(<li\b[^>]*?) style="([^"]*)"/g, (m, head, style) => {
        if (!style.includes(ROOM)) return m;
        const rest = style.replace(/\s*--marker-room:\s*[\d.]+px;?/g, '').trim();
        return rest ? head + ' style="' + rest + '"' : head;
      });
  }

  function clearMarks(tab) {
    for (const a of MARKS) if (tab.hasAttribute(a)) tab.removeAttribute(a);
  }

  function hasMarks(tab) {
    return MARKS.some((a) => tab.hasAttribute(a));
  }

  function tabsIn(p) {
    return Array.from(p.querySelectorAll(TAB_SELECTOR));
  }

  // The magnification the document is drawn at (laid out for paper, it is
  // drawn magnified): text set larger keeps more of each letter's advance,
  // so a tab measured at another magnification leaves its line too wide or
  // too narrow, and a contents line's page number went over to a line of
  // its own.
  function zoomOf(el) {
    const root = el.ownerDocument.documentElement;
    return (root && root.style && root.style.zoom) || '';
  }

  // The default stops' spacing in CSS pixels of the flow: the computed tab
  // size of `el`, which the engine gives magnified with the document.
  function gridOf(view, el) {
    const size = view.getComputedStyle(el).tabSize;
    const grid = parseFloat(size);
    if (!/px$/.test(size) || !Number.isFinite(grid)) return DEFAULT_GRID_PX;
    const zoom = parseFloat(zoomOf(el));
    return zoom > 0 ? grid / zoom : grid;
  }

  function keyOf(p, width) {
    return [zoomOf(p), p.getAttribute('data-orvelpage-tabs'), Math.round(width), p.getAttribute('style') || '',
      p.getAttribute('class') || '', p.innerHTML.replace(TAB_OPEN, '\u0001')].join('|');
  }

  // The left edge of the text column a paragraph sits in: its left border edge
  // less its left margin; for a list item, that of its outermost list.
  function columnLeft(p, view) {
    let host = p;
    for (let n = p.parentElement; n; n = n.parentElement) {
      if (n.tagName === 'UL' || n.tagName === 'OL') host = n;
      if (n.classList && n.classList.contains('flow')) break;
    }
    const r = host.getBoundingClientRect();
    const margin = parseFloat(view.getComputedStyle(host).marginLeft) || 0;
    return r.left - margin;
  }

  // The text nodes after a tab up to the next tab element, in order; text
  // inside either tab is left out.
  function textAfter(p, tab, next) {
    const walker = p.ownerDocument.createTreeWalker(p, 4 /* text */);
    const out = [];
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      if (tab.contains(t) || !(tab.compareDocumentPosition(t) & 4 /* following */)) continue;
      if (next && (next.contains(t) || next.compareDocumentPosition(t) & 4)) break;
      out.push(t);
    }
    return out;
  }

  function widthOn(range, line) {
    let w = 0;
    for (const r of range.getClientRects()) {
      if (r.width > 0 && r.top < line.bottom && r.bottom > line.top) w += r.width;
    }
    return w;
  }

  let canvas = null;

  // The width of a text node's first `at` characters. Some engines give a
  // part of a text node whole-pixel rectangles, a pixel off a decimal stop,
  // so the characters are measured in the node's own font instead, less the
  // part of the node after them, whose rectangle is measured whole.
  function prefixWidth(t, at, range, line, scale) {
    const doc = t.ownerDocument;
    const view = doc.defaultView;
    const parent = t.parentElement;
    if (!canvas) canvas = doc.createElement('canvas');
    const ctx = canvas.getContext && canvas.getContext('2d');
    if (ctx && parent && view) {
      const cs = view.getComputedStyle(parent);
      ctx.font = cs.font || [cs.fontStyle, cs.fontWeight, cs.fontSize, cs.fontFamily].join(' ');
      const spacing = parseFloat(cs.letterSpacing) || 0;
      return ctx.measureText(t.data.slice(0, at)).width + spacing * at;
    }
    within(range, t, at);
    return widthOn(range, line) / scale;
  }

  // One range per document measures every tab: the engine keeps each live
  // range up to date on every change to the document until it is collected,
  // and a range per tab slowed the layout pass that followed.
  const ranges = new WeakMap();

  function rangeFor(doc) {
    let r = ranges.get(doc);
    if (!r) {
      r = doc.createRange();
      ranges.set(doc, r);
    }
    return r;
  }

  // Sets `range` over the first `end` characters of the text node `t`. The
  // range is first put round the node's contents: a start set on its own,
  // in a node after where the range stood, was first placed in document
  // order against the old end, which walks the siblings between the two
  // (a tenth of a millisecond each in a flow of 18,000 blocks, and growing
  // with it, so that marking every list item of a long document took time
  // growing with the square of its length).
  function within(range, t, end) {
    range.selectNodeContents(t);
    range.setEnd(t, end);
  }

  // The width of the text after a tab on the tab's line, and, for a decimal
  // stop, the width of it up to its first "." or ",".
  function segmentAfter(p, tab, next, scale, decimal) {
    const doc = p.ownerDocument;
    const line = tab.getBoundingClientRect();
    const range = rangeFor(doc);
    let total = 0;
    let before = null;
    for (const t of textAfter(p, tab, next)) {
      if (decimal && before === null) {
        const at = t.data.search(/[.,]/);
        if (at >= 0) before = total + prefixWidth(t, at, range, line, scale);
      }
      range.selectNodeContents(t);
      total += widthOn(range, line) / scale;
    }
    return decimal ? (before === null ? total : before) : total;
  }

  function setTab(tab, width, leader) {
    const style = 'display: inline-block; width: ' + round2(Math.max(0, width)) + 'px;';
    if (tab.getAttribute('style') !== style) tab.setAttribute('style', style);
    if (tab.getAttribute('contenteditable') !== 'false') tab.setAttribute('contenteditable', 'false');
    if (leader) {
      if (tab.getAttribute('data-orvelpage-leader') !== leader) tab.setAttribute('data-orvelpage-leader', leader);
    } else if (tab.hasAttribute('data-orvelpage-leader')) {
      tab.removeAttribute('data-orvelpage-leader');
    }
  }

  // Lays out the tabs of the paragraphs together. A tab's width depends on
  // the tabs before it in its own paragraph only, so the first tab of every
  // paragraph is measured in one layout of the flow and then set, then the
  // second of each, and so on: the engine lays the flow out once per tab
  // position rather than once per tab. Each paragraph starts with all its
  // tabs at zero, so a tab's old width does not push the text it measures.
  function layoutAll(paragraphs) {
    const jobs = [];
    for (const p of paragraphs) {
      const tabs = tabsIn(p);
      if (!tabs.length) continue;
      const stops = stopsOf(p);
      if (!stops.length) {
        for (const t of tabs) clearMarks(t);
        continue;
      }
      jobs.push({ p, tabs, stops });
    }
    const ready = [];
    for (const job of jobs) {
      const view = job.p.ownerDocument.defaultView;
      const box = job.p.getBoundingClientRect();
      if (!box.width || !view) continue;
      if (lastKey.get(job.p) === keyOf(job.p, box.width) && job.tabs.every((t) => t.hasAttribute('style'))) continue;
      job.width = box.width;
      job.scale = job.p.offsetWidth ? box.width / job.p.offsetWidth : 1;
      job.left = columnLeft(job.p, view);
      const css = view.getComputedStyle(job.p);
      job.end = (box.right - job.left) / job.scale - (parseFloat(css.paddingRight) || 0) - (parseFloat(css.borderRightWidth) || 0);
      job.grid = gridOf(view, job.tabs[0]);
      ready.push(job);
    }
    let most = 0;
    for (const job of ready) {
      for (const t of job.tabs) setTab(t, 0, '');
      most = Math.max(most, job.tabs.length);
    }
    for (let i = 0; i < most; i++) {
      const widths = [];
      for (const job of ready) {
        if (i >= job.tabs.length) continue;
        const t = job.tabs[i];
        const next = job.tabs[i + 1];
        const x = (t.getBoundingClientRect().left - job.left) / job.scale;
        const stop = nextStop(job.stops, x, job.grid);
        // A right stop past the line's end (a contents line's page number
        // set beyond the margin) ends its text at the line's end, on the
        // same line, as Word and LibreOffice keep it: a twentieth of a pixel
        // short of it, since text that fills its line to the last fraction
        // went over to a line of its own once the document was drawn
        // magnified for paper, where the engine keeps finer fractions.
        const at = stop.kind === 'right' ? Math.min(stop.px, job.end - LINE_END_ROOM_PX) : stop.px;
        let width = at - x;
        if (stop.kind === 'right') width -= segmentAfter(job.p, t, next, job.scale, false);
        else if (stop.kind === 'center') width -= segmentAfter(job.p, t, next, job.scale, false) / 2;
        else if (stop.kind === 'decimal') width -= segmentAfter(job.p, t, next, job.scale, true);
        widths.push({ t, width, leader: stop.leader });
      }
      for (const w of widths) setTab(w.t, w.width, w.leader);
    }
    for (const job of ready) lastKey.set(job.p, keyOf(job.p, job.width));
  }

  // The room after a list marker, as Word leaves it. A level whose suffix is
  // a tab (Word's usual) moves the item's text to the next stop after its
  // marker: the item's own stops and its hanging indent, whichever comes
  // first past the marker, else the next default stop. After any marker,
  // "space" leaves a space and "nothing" nothing. The marker
  // floats in the hang, at least --marker-room wide (the hang when unset).
  const ROOM = '--marker-room';
  const lastRoom = new WeakMap();

  // The level's suffix from its outermost list's Word marks
  // ("align:suffix:restart" per level), "tab" when it says none.
  function suffixOf(li) {
    let top = li.parentElement;
    for (let n = top && top.parentElement; n; n = n.parentElement) {
      if (n.tagName === 'UL' || n.tagName === 'OL') top = n;
      if (n.classList && n.classList.contains('flow')) break;
    }
    const marks = (top && top.getAttribute('data-orvelpage-level-marks')) || '';
    const level = Number(li.getAttribute('data-orvelpage-level')) || 0;
    return (marks.split('|')[level] || '').split(':')[1] || 'tab';
  }

  // The item's first text node outside its nested lists.
  function firstText(li) {
    const walker = li.ownerDocument.createTreeWalker(li, 4 /* text */);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      if (t.parentElement.closest('ol, ul') !== li.parentElement) continue;
      if (t.data.trim()) return t;
    }
    return null;
  }

  // Where an item's first text begins, in window pixels, or null.
  function textLeft(li, range) {
    const t = firstText(li);
    if (!t) return null;
    within(range, t, 1);
    const r = range.getClientRects()[0];
    return r ? r.left : null;
  }

  function spaceWidth(li, view) {
    const doc = li.ownerDocument;
    if (!canvas) canvas = doc.createElement('canvas');
    const ctx = canvas.getContext && canvas.getContext('2d');
    const cs = view.getComputedStyle(li);
    if (!ctx) return (parseFloat(cs.fontSize) || 16) / 4;
    ctx.font = cs.font || [cs.fontStyle, cs.fontWeight, cs.fontSize, cs.fontFamily].join(' ');
    return ctx.measureText(' ').width;
  }

  // What decides an item's marker room besides its marker: a pass over an
  // item whose key is unchanged measures nothing.
  function roomKey(li, width) {
    const places = [];
    for (let n = li; n && (n.tagName === 'LI' || n.tagName === 'OL' || n.tagName === 'UL'); n = n.parentElement) {
      if (n.tagName === 'LI') places.push(Array.prototype.indexOf.call(n.parentElement.children, n));
      else places.push(n.getAttribute('start') || '', n.getAttribute('style') || '');
    }
    return [zoomOf(li), Math.round(width), li.getAttribute('data-orvelpage-tabs'), li.getAttribute('class') || '',
      (li.getAttribute('style') || '').replace(/--marker-room:[^;]*;?/, ''), suffixOf(li), places.join(','),
      (firstText(li) || {}).data].join('|');
  }

  function setRoom(li, px) {
    const v = px === null ? '' : round2(Math.max(0, px)) + 'px';
    if (li.style.getPropertyValue(ROOM) === v) return;
    if (v) li.style.setProperty(ROOM, v);
    else {
      li.style.removeProperty(ROOM);
      if (li.getAttribute('style') === '') li.removeAttribute('style');
    }
  }

  function layoutMarkers(flow) {
    const doc = flow.ownerDocument;
    const view = doc.defaultView;
    if (!view) return;
    const range = rangeFor(doc);
    const items = [];
    for (const li of flow.querySelectorAll('li')) {
      if (li.hasAttribute('data-orvelpage-nomarker') || li.closest('[data-orvelpage-generated], nav, .s-footnotes')) continue;
      if (li.closest('[dir="rtl"]')) continue;
      const set = li.style.getPropertyValue(ROOM) !== '';
      const suffix = suffixOf(li);
      const box = li.getBoundingClientRect();
      if (!box.width) continue;
      if (!set && suffix === 'tab' && !li.hasAttribute('data-orvelpage-tabs')) {
        // A marker within its hang leaves the text at the hang's end.
        const at = textLeft(li, range);
        const css = view.getComputedStyle(li);
        const inner = box.left + (parseFloat(css.borderLeftWidth) || 0) + (parseFloat(css.paddingLeft) || 0) * (li.offsetWidth ? box.width / li.offsetWidth : 1);
        if (at === null || at <= inner + 0.5) continue;
      }
      const key = roomKey(li, box.width);
      if (lastRoom.get(li) === key) continue;
      items.push({ li, suffix, key });
    }
    if (!items.length) return;
    for (const it of items) setRoom(it.li, 0);
    for (const it of items) {
      const { li } = it;
      const box = li.getBoundingClientRect();
      const scale = li.offsetWidth ? box.width / li.offsetWidth : 1;
      const css = view.getComputedStyle(li);
      const marker = view.getComputedStyle(li, '::before');
      const hang = -(parseFloat(marker.marginLeft) || 0);
      const left = columnLeft(li, view);
      // Positions in CSS pixels from the column's left edge.
      const indent = (box.left - left) / scale + (parseFloat(css.borderLeftWidth) || 0) + (parseFloat(css.paddingLeft) || 0);
      const start = indent - hang;
      let width = parseFloat(marker.width);
      const at = textLeft(li, range);
      if (at !== null && (at - left) / scale > indent + 0.5) width = Math.max(Number.isFinite(width) ? width : 0, (at - left) / scale - start);
      if (!Number.isFinite(width)) width = hang;
      const end = start + width;
      let room;
      if (it.suffix === 'nothing') room = width;
      else if (it.suffix === 'space') room = width + spaceWidth(li, view);
      else {
        let stop = null;
        for (const s of stopsOf(li)) if (s.px > end + 0.5) { stop = s.px; break; }
        if (indent > end + 0.5 && (stop === null || indent < stop)) stop = indent;
        if (stop === null) stop = nextStop([], end, gridOf(view, li)).px;
        room = stop - start;
      }
      // A marker within its hang followed by a tab leaves its text at the
      // hang's end; followed by a space or by nothing, the text follows
      // the marker as Word sets it, drawn back into the hang (the room
      // below the hang pulls the first line's indent in).
      it.room = it.suffix === 'tab' && room < hang + 0.25 ? null : room;
    }
    for (const it of items) {
      setRoom(it.li, it.room);
      lastRoom.set(it.li, it.key);
    }
  }

  function insideStops(tab) {
    const holder = tab.closest('[data-orvelpage-tabs]');
    return !!holder;
  }

  function apply(flow) {
    if (!flow) return;
    layoutMarkers(flow);
    for (const t of Array.from(flow.querySelectorAll(TAB_SELECTOR))) {
      if (hasMarks(t) && !insideStops(t)) clearMarks(t);
    }
    layoutAll(Array.from(flow.querySelectorAll('[data-orvelpage-tabs]')).filter((p) => !p.closest('[data-orvelpage-generated]')));
  }

  const PageTabs = { apply, plain, stopsOf, nextStop, parseStops };

  root.PageTabs = PageTabs;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageTabs;
})(typeof window !== 'undefined' ? window : globalThis);
