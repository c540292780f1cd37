// PageLines: Word's line numbers, drawn from the laid-out text: one number
// per line of a numbered block, in the margin beside the line. On screen they
// sit in a layer of their own after the pages; for print or export they are
// put inside the blocks they number, so they move with their lines, and taken
// out again afterwards. They are never part of the document.
(function (root) {
  'use strict';

  const LAYER = 'ruvivudod-line-numbers';
  const TWIP_PX = 96 / 1440;
  const AUTO_DISTANCE_TWIPS = 360;
  const NUMBER_COLOUR = '#6b7280';
  const BLOCK_TAGS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

  function generated(n) {
    return n.nodeType === 1 && n.hasAttribute('data-orvelpage-generated');
  }

  function num(v, fallback) {
    const n = Number(v);
    return Number.isFinite(n) ? n : fallback;
  }

  // One range per document measures every block. The engine keeps each live
  // range up to date on every change to the document until it is collected,
  // so a range per block left thousands behind to slow the next layout pass
  // (it tripled a pass at 2,000 blocks).
  const ranges = new WeakMap();

  function rangeFor(doc) {
    let r = ranges.get(doc);
    if (!r) {
      r = doc.createRange();
      ranges.set(doc, r);
    }
    return r;
  }

  // The line boxes of a block, top to bottom: rectangles of its content up to a
  // nested list (whose items have lines of their own), merged when they overlap
  // by more than half the smaller height.
  function lineBoxes(el) {
    const doc = el.ownerDocument;
    const view = doc.defaultView;
    const range = rangeFor(doc);
    const rects = [];
    // The text's own boxes and those of pictures in the line: a floated or
    // positioned object beside the lines is not a line (a picture the text
    // runs round would otherwise merge every line beside it into one).
    let ended = false;
    const walk = (node) => {
      for (let c = node.firstChild; c && !ended; c = c.nextSibling) {
        if (c.nodeType === 3) {
          range.selectNodeContents(c);
          for (const r of range.getClientRects()) rects.push(r);
          continue;
        }
        if (c.nodeType === 1 && (c.tagName === 'UL' || c.tagName === 'OL')) {
          ended = true;
          return;
        }
        if (c.nodeType !== 1 || generated(c)) continue;
        const cs = view.getComputedStyle(c);
        if (cs.float !== 'none' || cs.position === 'absolute' || cs.position === 'fixed' || cs.display === 'none') continue;
        if (c.tagName === 'IMG' || c.tagName === 'svg' || c.tagName === 'SVG' || c.tagName === 'CANVAS') {
          rects.push(c.getBoundingClientRect());
          continue;
        }
        walk(c);
      }
    };
    walk(el);
    for (let i = rects.length - 1; i >= 0; i--) {
      const r = rects[i];
      if (!(r.width > 0 && r.height > 0)) rects.splice(i, 1);
      else rects[i] = { top: r.top, bottom: r.bottom, left: r.left };
    }
    rects.sort((a, b) => a.top - b.top || a.left - b.left);
    const lines = [];
    for (const r of rects) {
      const last = lines[lines.length - 1];
      if (last) {
        const overlap = Math.min(last.bottom, r.bottom) - Math.max(last.top, r.top);
        if (overlap > Math.min(last.bottom - last.top, r.bottom - r.top) / 2) {
          last.top = Math.min(last.top, r.top);
          last.bottom = Math.max(last.bottom, r.bottom);
          continue;
        }
      }
      lines.push({ top: r.top, bottom: r.bottom });
    }
    if (lines.length) return lines;
    const box = el.getBoundingClientRect();
    if (!(box.height > 0)) return [];
    const cs = doc.defaultView.getComputedStyle(el);
    const size = num(parseFloat(cs.fontSize), NaN);
    let lh = num(parseFloat(cs.lineHeight), NaN);
    if (!Number.isFinite(lh)) lh = Number.isFinite(size) ? 1.4 * size : 16;
    const top = box.top + (parseFloat(cs.paddingTop) || 0);
    return [{ top, bottom: top + Math.min(lh, box.height) }];
  }

  // What was last measured of each block, per document: its lines relative
  // to its own box, whether it is shown, its font, its left margin. A layout
  // pass moves blocks up or down by page offsets without changing their
  // lines, so a block is measured again only when something inside it changed
  // (seen by a mutation observer), an attribute of an element holding it
  // changed, its box changed size, the style sheets changed or a font loaded;
  // otherwise its lines are the remembered ones moved to where its box now
  // is. Measuring every text node's line boxes on every pass cost about a
  // second at 2,000 blocks.
  const watches = new WeakMap();

  function watchOf(doc) {
    let w = watches.get(doc);
    if (w) return w;
    const view = doc.defaultView;
    const Observer = view && view.MutationObserver;
    w = { measured: new WeakMap(), changed: new WeakSet(), observer: null, sheets: null, flow: null };
    if (Observer && doc.documentElement) {
      w.observer = new Observer((records) => note(w, doc, records));
      w.observer.observe(doc.documentElement, { subtree: true, childList: true, characterData: true, attributes: true });
      if (doc.fonts && doc.fonts.addEventListener) doc.fonts.addEventListener('loadingdone', () => forget(w));
    }
    watches.set(doc, w);
    return w;
  }

  function forget(w) {
    w.measured = new WeakMap();
    w.changed = new WeakSet();
  }

  // The style sheets in force, in their order. The layout driver moves its
  // sheets to the end of the head on every pass, so it is their text that
  // says whether the style changed. The sheet that measures lines as they
  // print only takes away margins outside the blocks, which moves a block's
  // lines with it, and does not count.
  function styleKey(doc) {
    const parts = [];
    for (const s of doc.querySelectorAll('style, link[rel~="stylesheet"]')) {
      if (s.getAttribute('data-orvelpage-generated') === 'line-number-measure') continue;
      parts.push(s.tagName === 'LINK' ? s.href : s.textContent);
    }
    return parts.join('\u0000');
  }

  const NESTED_BLOCKS = 'p,li,h1,h2,h3,h4,h5,h6,ul,ol';

  // Takes the mutations since the last pass. The elements they happened in
  // and their ancestors are measured again, and so are the blocks inside an
  // element whose attributes changed (its class or style reaches them); a
  // change of the style sheets, or of the attributes of the page, the body
  // or the flow, forgets everything.
  function takeChanges(w, doc, flow) {
    if (!w.observer) return;
    w.flow = flow;
    note(w, doc, w.observer.takeRecords());
    const sheets = styleKey(doc);
    if (sheets !== w.sheets) {
      forget(w);
      w.sheets = sheets;
    }
  }

  function note(w, doc, records) {
    const head = doc.head;
    const flow = w.flow;
    for (const r of records) {
      let n = r.target.nodeType === 1 ? r.target : r.target.parentNode;
      if (!n || n.nodeType !== 1 || (head && head.contains(n))) continue;
      if (r.type === 'attributes') {
        if (n === flow || n === doc.body || n === doc.documentElement) {
          forget(w);
          continue;
        }
        if (n.firstElementChild) for (const d of n.querySelectorAll(NESTED_BLOCKS)) w.changed.add(d);
      }
      for (; n && n !== flow && n.nodeType === 1; n = n.parentNode) w.changed.add(n);
    }
  }

  // What is remembered of an element, emptied when it changed since.
  function recordOf(el, w) {
    let rec = w.observer ? w.measured.get(el) : null;
    if (rec && !w.changed.has(el)) return rec;
    rec = {};
    w.changed.delete(el);
    if (w.observer) w.measured.set(el, rec);
    return rec;
  }

  // A block's lines: measured, or remembered and moved to its box.
  function linesOf(el, rec) {
    const box = el.getBoundingClientRect();
    if (rec.lines && rec.width === box.width && rec.height === box.height) {
      return rec.lines.map((l) => ({ top: box.top + l.top, bottom: box.top + l.bottom }));
    }
    const lines = lineBoxes(el);
    rec.width = box.width;
    rec.height = box.height;
    rec.lines = lines.map((l) => ({ top: l.top - box.top, bottom: l.bottom - box.top }));
    return lines;
  }

  // The numbered blocks in reading order with their section id ('' for the
  // document's) and their top-level flow element.
  function blocksIn(flow) {
    const out = [];
    let section = '';
    const addList = (list, top) => {
      for (const li of list.children) {
        if (li.tagName !== 'LI' || generated(li)) continue;
        out.push({ el: li, section, top });
        for (const sub of li.children) if ((sub.tagName === 'UL' || sub.tagName === 'OL') && !generated(sub)) addList(sub, top);
      }
    };
    const addBlock = (el, top) => {
      if (generated(el)) return;
      if (BLOCK_TAGS.has(el.tagName)) out.push({ el, section, top });
      else if (el.tagName === 'UL' || el.tagName === 'OL') addList(el, top);
      else if (el.classList.contains('s-columns') || el.classList.contains('s-side')) {
        for (const c of el.children) addBlock(c, top);
      }
    };
    for (const c of flow.children) {
      if (c.hasAttribute('data-section') && (c.hasAttribute('data-page-break') || c.classList.contains('s-sectionbreak'))) {
        section = c.getAttribute('data-section') || '';
        continue;
      }
      addBlock(c, c);
    }
    return out;
  }

  function numbered(el) {
    if (el.hasAttribute('data-orvelpage-no-line-number')) return false;
    if (el.hidden || el.hasAttribute('data-orvelpage-hidden')) return false;
    const cs = el.ownerDocument.defaultView.getComputedStyle(el);
    return cs.display !== 'none' && cs.visibility !== 'hidden';
  }

  function numberingFor(config, section) {
    if (!section) return config.first || null;
    const s = (config.sections || {})[section];
    if (s && s.noLineNumbers) return null;
    if (s && s.lineNumbers) return s.lineNumbers;
    return config.first || null;
  }

  function anyNumbering(config) {
    if (!config) return false;
    if (config.first) return true;
    const secs = config.sections || {};
    return Object.keys(secs).some((id) => secs[id] && secs[id].lineNumbers && !secs[id].noLineNumbers);
  }

  function entries(doc, flow, config, options) {
    if (!flow || !anyNumbering(config)) return [];
    const pageAt = options && typeof options.pageAt === 'function' ? options.pageAt : () => 0;
    const view = doc.defaultView;
    const out = [];
    let count = null;   // {numbering, n, page}
    let lastSection = null;
    const w = watchOf(doc);
    takeChanges(w, doc, flow);
    const edges = new Map();
    for (const b of blocksIn(flow)) {
      const numbering = numberingFor(config, b.section);
      if (!numbering) {
        count = null;
        lastSection = b.section;
        continue;
      }
      const rec = recordOf(b.el, w);
      if (rec.shown === undefined) rec.shown = numbered(b.el);
      if (!rec.shown) continue;
      const restart = numbering.restart || 'newPage';
      const start = Math.max(0, num(numbering.start, 0));
      if (!count || (b.section !== lastSection &&
        (restart === 'newSection' || numbering !== count.numbering))) {
        count = { numbering, n: start, page: null, start };
      }
      lastSection = b.section;
      let edge = edges.get(b.top);
      if (edge === undefined) {
        const top = b.top === b.el ? rec : recordOf(b.top, w);
        if (top.marginLeft === undefined) top.marginLeft = parseFloat(view.getComputedStyle(b.top).marginLeft) || 0;
        edge = b.top.getBoundingClientRect().left - top.marginLeft;
        edges.set(b.top, edge);
      }
      const distance = (num(numbering.distance, 0) > 0 ? num(numbering.distance, 0) : AUTO_DISTANCE_TWIPS) * TWIP_PX;
      const step = Math.max(1, num(numbering.countBy, 1));
      for (const line of linesOf(b.el, rec)) {
        const page = pageAt(line.top);
        if (restart !== 'continuous' && restart !== 'newSection' && count.page !== null && page !== count.page) {
          count.n = count.start;
        }
        count.page = page;
        count.n += 1;
        if (count.n % step !== 0) continue;
        if (!rec.font) {
          const cs = view.getComputedStyle(b.el);
          rec.font = { size: cs.fontSize, family: String(cs.fontFamily).replace(/"/g, "'") };
        }
        out.push({
          host: b.el, top: line.top, bottom: line.bottom, edge, distance, label: String(count.n),
          fontSize: rec.font.size, fontFamily: rec.font.family,
        });
      }
    }
    return out;
  }

  function numberStyle(x, y, height, e) {
    return 'position:absolute;left:' + round2(x) + 'px;top:' + round2(y) + 'px;width:3em;margin-left:-3em;' +
      'text-align:right;white-space:nowrap;color:' + NUMBER_COLOUR + ';font-size:' + e.fontSize + ';font-family:' +
      e.fontFamily + ';line-height:' + round2(height) + 'px';
  }

  function round2(n) {
    return Math.round(n * 100) / 100;
  }

  function zoomOf(flow) {
    const drawn = flow.getBoundingClientRect().width;
    const z = flow.offsetWidth ? drawn / flow.offsetWidth : 1;
    return z > 0 ? z : 1;
  }

  function layerMarkup(doc, list, zoom) {
    const body = doc.body.getBoundingClientRect();
    return list.map((e) => {
      const x = (e.edge - body.left) / zoom - e.distance;
      const y = (e.top - body.top) / zoom;
      const h = Math.max(8, e.bottom - e.top) / zoom;
      return '<span style="' + numberStyle(x, y, h, e).replace(/"/g, '&quot;') + '">' + e.label + '</span>';
    }).join('');
  }

  function remove(doc) {
    const layer = doc && doc.getElementById(LAYER);
    if (layer) layer.remove();
  }

  // The markup each layer was last given: comparing it is cheaper than
  // reading the layer's markup back (nothing else writes into the layer).
  const written = new WeakMap();

  // Draws the screen layer; a layer that already holds the same numbers is
  // left as it is, so an unchanged layout writes nothing.
  function apply(doc, flow, config, options) {
    const list = entries(doc, flow, config, options);
    if (!list.length) {
      remove(doc);
      return 0;
    }
    const html = layerMarkup(doc, list, zoomOf(flow));
    let layer = doc.getElementById(LAYER);
    if (layer && layer.parentNode === doc.body && doc.body.lastElementChild === layer && written.get(layer) === html) {
      return list.length;
    }
    if (!layer) {
      layer = doc.createElement('div');
      layer.id = LAYER;
      layer.setAttribute('data-orvelpage-generated', 'line-numbers');
      layer.setAttribute('contenteditable', 'false');
      layer.setAttribute('aria-hidden', 'true');
      layer.setAttribute('style', 'position:absolute;left:0;top:0;width:0;height:0;pointer-events:none;' +
        'user-select:none;-webkit-user-select:none;z-index:2');
    }
    if (written.get(layer) !== html && layer.innerHTML !== html) layer.innerHTML = html;
    written.set(layer, html);
    if (layer.parentNode !== doc.body || doc.body.lastElementChild !== layer) doc.body.appendChild(layer);
    return list.length;
  }

  // Puts the numbers into their blocks; answers the function that takes them
  // out and gives each host its inline `position` back as it was.
  function attach(doc, flow, config, options) {
    const list = entries(doc, flow, config, options);
    const hosts = new Map();
    const added = [];
    const undo = () => {
      for (const n of added) n.remove();
      added.length = 0;
      for (const [host, before] of hosts) {
        if (before.style === null) host.removeAttribute('style');
        else if (host.getAttribute('style') !== before.style) host.setAttribute('style', before.style);
      }
      hosts.clear();
    };
    try {
      const zoom = zoomOf(flow);
      for (const e of list) {
        if (!hosts.has(e.host)) {
          hosts.set(e.host, { style: e.host.getAttribute('style') });
        }
      }
      // Measure every place before any number goes in: a number put in first
      // must not move the lines measured after it.
      const placed = list.map((e) => {
        const r = e.host.getBoundingClientRect();
        const bl = e.host.clientLeft || 0;
        const bt = e.host.clientTop || 0;
        return {
          e,
          x: (e.edge - r.left) / zoom - bl - e.distance,
          y: (e.top - r.top) / zoom - bt,
          h: Math.max(8, e.bottom - e.top) / zoom,
        };
      });
      for (const host of hosts.keys()) host.style.position = 'relative';
      for (const p of placed) {
        const span = doc.createElement('span');
        span.setAttribute('data-orvelpage-generated', 'line-number');
        span.setAttribute('contenteditable', 'false');
        span.setAttribute('style', numberStyle(p.x, p.y, p.h, p.e));
        span.textContent = p.e.label;
        p.e.host.appendChild(span);
        added.push(span);
      }
    } catch (err) {
      undo();
      throw err;
    }
    return undo;
  }

  const PageLines = { LAYER, apply, attach, remove, entries, lineBoxes, blocksIn };

  root.PageLines = PageLines;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageLines;
})(typeof window !== 'undefined' ? window : globalThis);
