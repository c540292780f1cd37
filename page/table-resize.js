// PageTableResize: dragging a table's column border (or its right edge) with
// the mouse. The result is kept as the table's own column widths (what the
// native file, printing and the Word export read), and the whole drag is one
// step of undo: the caller records it in `begin`, before the first change.
//
// A table's grid is kept until the table changes, and widths move at most
// once per animation frame, so the pointer stays quick over long tables.
(function (root) {
  'use strict';

  // How near the pointer must be to a border, in screen pixels.
  const GRAB = 5;
  const CURSOR_CLASS = 'ruvivudod-col-resize';
  const CURSOR_RULE = 'html.' + CURSOR_CLASS + ', html.' + CURSOR_CLASS + ' * { cursor: col-resize !important; }';
  // Below this many points a drag has not moved yet.
  const SLOP_PT = 0.5;

  function attach(options) {
    const doc = options.doc;
    const win = doc.defaultView;
    const tables = options.tables;
    const flowOf = typeof options.flow === 'function' ? options.flow : () => options.flow;
    const call = (name) => { if (typeof options[name] === 'function') options[name](); };
    const grids = new WeakMap();
    let drag = null;
    let pending = null;
    let frame = 0;

    const style = doc.createElement('style');
    style.setAttribute('data-orvelpage-generated', 'resize');
    style.textContent = CURSOR_RULE;
    (doc.head || doc.documentElement).appendChild(style);

    // A table's grid stays until something inside it changes.
    const forget = new win.MutationObserver((records) => {
      for (const rec of records) {
        const node = rec.target.nodeType === 1 ? rec.target : rec.target.parentElement;
        for (let t = node ? node.closest('table') : null; t; t = t.parentElement ? t.parentElement.closest('table') : null) {
          grids.delete(t);
        }
      }
    });
    forget.observe(doc, { subtree: true, childList: true, attributes: true, attributeFilter: ['colspan', 'rowspan'] });

    function gridOf(table) {
      let g = grids.get(table);
      if (!g) {
        g = tables.grid(table);
        grids.set(table, g);
      }
      return g;
    }

    function showCursor(on) {
      doc.documentElement.classList.toggle(CURSOR_CLASS, !!on);
    }

    function zoomOf(table) {
      const shown = table.getBoundingClientRect().width;
      const layout = table.offsetWidth;
      return shown > 0 && layout > 0 ? shown / layout : 1;
    }

    // The border under the pointer: { table, index } (the border right of
    // grid column `index`), or null.
    function borderAt(e) {
      const flow = flowOf();
      let target = e.target;
      if (target && target.nodeType === 3) target = target.parentNode;
      if (!flow || !target || target.nodeType !== 1 || !flow.contains(target)) return null;
      const cell = target.closest('td, th');
      if (!cell || !flow.contains(cell)) return null;
      const table = cell.closest('table');
      if (!table) return null;
      const p = gridOf(table).pos.get(cell);
      if (!p) return null;
      const rect = cell.getBoundingClientRect();
      if (Math.abs(e.clientX - rect.right) <= GRAB) return { table: table, index: p.c + p.cs - 1 };
      if (p.c > 0 && Math.abs(e.clientX - rect.left) <= GRAB) return { table: table, index: p.c - 1 };
      return null;
    }

    // The widest a table may grow, in points: its cell's inner width less 14
    // pixels when it sits in a cell, else the flow's inner width.
    function roomFor(table) {
      const holder = table.parentNode && table.parentNode.closest ? table.parentNode.closest('td, th') : null;
      const box = holder || flowOf();
      const cs = win.getComputedStyle(box);
      let px = box.clientWidth - (parseFloat(cs.paddingLeft) || 0) - (parseFloat(cs.paddingRight) || 0);
      if (holder) px -= 14;
      return Math.max(tables.MIN_COLUMN_PT, px * 0.75);
    }

    // The pieces of a table cut across pages, in order: they share one set of
    // column widths, and the layout joins them back into the first.
    function piecesOf(table) {
      const sibling = (el, back) => {
        let p = back ? el.previousElementSibling : el.nextElementSibling;
        while (p && p.hasAttribute('data-orvelpage-generated')) p = back ? p.previousElementSibling : p.nextElementSibling;
        return p && p.localName === 'table' ? p : null;
      };
      let first = table;
      for (let p = sibling(first, true); first.hasAttribute('data-orvelpage-cont') && p; p = sibling(first, true)) first = p;
      const out = [first];
      for (let n = sibling(first, false); n && n.hasAttribute('data-orvelpage-cont'); n = sibling(n, false)) out.push(n);
      return out.includes(table) ? out : [table];
    }

    function startWidths(table, zoom) {
      const own = tables.columnWidths(table);
      if (!own) return tables.measureColumns(table);
      const sum = own.reduce((a, w) => a + w, 0);
      const shown = table.getBoundingClientRect().width / zoom * 0.75;
      return shown < sum * 0.999 ? own.map((w) => w * shown / sum) : own;
    }

    function onDown(e) {
      if (e.button !== 0 || e.detail > 1) return;
      const at = borderAt(e);
      if (!at) return;
      e.preventDefault();
      e.stopPropagation();
      const zoom = zoomOf(at.table);
      const widths = startWidths(at.table, zoom);
      const total = widths.reduce((a, w) => a + w, 0);
      drag = { table: at.table, pieces: piecesOf(at.table), index: at.index, widths: widths, x: e.clientX, zoom: zoom,
        limit: Math.max(roomFor(at.table), total), moved: false };
      showCursor(true);
    }

    function apply() {
      frame = 0;
      if (!drag || pending === null) return;
      const delta = pending;
      pending = null;
      if (!drag.moved) {
        drag.moved = true;
        call('begin');
      }
      const widths = tables.moveBorder(drag.widths, drag.index, delta, drag.limit);
      for (const piece of drag.pieces) tables.setColumnWidths(piece, widths);
      call('change');
    }

    function onMove(e) {
      if (!drag) {
        showCursor(!!borderAt(e));
        return;
      }
      if (!(e.buttons & 1)) {
        finish();
        return;
      }
      const delta = (e.clientX - drag.x) / drag.zoom * 0.75;
      if (!drag.moved && Math.abs(delta) < SLOP_PT) return;
      pending = delta;
      if (!frame) frame = win.requestAnimationFrame(apply);
    }

    function finish() {
      if (!drag) return;
      if (frame) {
        win.cancelAnimationFrame(frame);
        apply();
      }
      const moved = drag.moved;
      drag = null;
      pending = null;
      showCursor(false);
      if (moved) call('end');
    }

    doc.addEventListener('mousedown', onDown, true);
    doc.addEventListener('mousemove', onMove, true);
    doc.addEventListener('mouseup', finish, true);
    doc.documentElement.addEventListener('mouseleave', () => { if (!drag) showCursor(false); });
    win.addEventListener('blur', finish);
  }

  const PageTableResize = {
    GRAB: GRAB,
    attach: attach,
  };

  root.PageTableResize = PageTableResize;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageTableResize;
})(typeof window !== 'undefined' ? window : globalThis);
