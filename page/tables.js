// PageTables: rows, columns and cells of the editor's tables. Cells may be
// merged across rows and columns, so everything works from a grid in which
// each position names the cell that covers it. The functions change the
// table in place and never touch the selection; a refusal comes back as
// { ok: false, message } for the caller to show.
//
// Widths are in points (one CSS pixel is 0.75 pt). A table has widths of its
// own when it has a colgroup with one col per grid column (each a share of
// the table in per cent) and a style width in points with a fixed layout.
(function (root) {
  'use strict';

  // The narrowest a column is made, in points.
  const MIN_COLUMN_PT = 24;
  // The widest span read: the engine's own limit for a column span.
  const MOST_COLSPAN = 1000;

  const NOT_IN_TABLE = 'Put the caret in the table first.';
  const TOO_FEW = 'Select two or more cells to merge.';
  const ACROSS_HEAD = 'A header row and the rows under it cannot be merged.';
  const NOT_MERGED = 'This cell is not merged.';
  const NO_ROWS = 'This table has no rows.';
  const HEAD_SPANS = 'The first row has a merged cell that reaches into the next row, so it cannot be a header row.';

  function span(cell, name, most) {
    const v = String(cell.getAttribute(name) || '').trim();
    if (!/^\d+$/.test(v)) return 1;
    const n = parseInt(v, 10);
    return n < 1 ? 1 : Math.min(n, most);
  }

  function setSpan(cell, name, n) {
    if (n > 1) cell.setAttribute(name, String(n));
    else cell.removeAttribute(name);
  }

  function isCell(node) {
    return !!node && node.nodeType === 1 && (node.localName === 'td' || node.localName === 'th');
  }

  function inHead(row) {
    return !!row && !!row.parentNode && row.parentNode.localName === 'thead';
  }

  // The table's rows in reading order, header rows first (the table's own
  // rows only, never those of a table inside a cell).
  function rowsOf(table) {
    const head = [];
    const body = [];
    const foot = [];
    for (const child of table.children) {
      if (child.localName === 'tr') body.push(child);
      else if (child.localName === 'thead' || child.localName === 'tbody' || child.localName === 'tfoot') {
        const into = child.localName === 'thead' ? head : child.localName === 'tfoot' ? foot : body;
        into.push(...rowsIn(child));
      }
    }
    return head.concat(body, foot);
  }

  function rowsIn(group) {
    return Array.from(group.children).filter((r) => r.localName === 'tr');
  }

  function cellsOf(row) {
    return Array.from(row.children).filter(isCell);
  }

  // { rows, m, pos, width }: m[r][c] is the cell covering (r, c); pos maps a
  // cell to { r, c, rs, cs } with its row span cut to the rows left.
  function grid(table) {
    const rows = rowsOf(table);
    const m = rows.map(() => []);
    const pos = new Map();
    rows.forEach((row, r) => {
      let c = 0;
      for (const cell of cellsOf(row)) {
        while (m[r][c]) c += 1;
        const rs = Math.min(span(cell, 'rowspan', 65534), rows.length - r);
        const cs = span(cell, 'colspan', MOST_COLSPAN);
        pos.set(cell, { r: r, c: c, rs: rs, cs: cs });
        for (let i = r; i < r + rs; i++) for (let j = c; j < c + cs; j++) m[i][j] = cell;
        c += cs;
      }
    });
    const width = m.reduce((most, row) => Math.max(most, row.length), 0);
    return { rows: rows, m: m, pos: pos, width: width };
  }

  // The smallest rectangle holding a and b and every cell reaching into it.
  function rectangle(g, a, b) {
    const pa = g.pos.get(a);
    const pb = g.pos.get(b);
    if (!pa || !pb) return null;
    let r0 = Math.min(pa.r, pb.r);
    let c0 = Math.min(pa.c, pb.c);
    let r1 = Math.max(pa.r + pa.rs, pb.r + pb.rs) - 1;
    let c1 = Math.max(pa.c + pa.cs, pb.c + pb.cs) - 1;
    for (let changed = true; changed;) {
      changed = false;
      for (let r = r0; r <= r1; r++) {
        for (let c = c0; c <= c1; c++) {
          const cell = g.m[r][c];
          if (!cell) continue;
          const p = g.pos.get(cell);
          if (p.r < r0 || p.c < c0 || p.r + p.rs - 1 > r1 || p.c + p.cs - 1 > c1) {
            r0 = Math.min(r0, p.r);
            c0 = Math.min(c0, p.c);
            r1 = Math.max(r1, p.r + p.rs - 1);
            c1 = Math.max(c1, p.c + p.cs - 1);
            changed = true;
          }
        }
      }
    }
    return { r0: r0, c0: c0, r1: r1, c1: c1 };
  }

  function hasContent(cell) {
    return (cell.textContent || '').trim() !== '' || !!cell.querySelector('img, table');
  }

  function emptyCell(doc, tag) {
    const cell = doc.createElement(tag);
    cell.appendChild(doc.createElement('br'));
    return cell;
  }

  function fail(message) {
    return { ok: false, message: message };
  }

  function merge(table, a, b) {
    const g = grid(table);
    const rect = rectangle(g, a, b);
    if (!rect) return fail(NOT_IN_TABLE);
    const cells = [];
    for (let r = rect.r0; r <= rect.r1; r++) {
      for (let c = rect.c0; c <= rect.c1; c++) {
        const cell = g.m[r][c];
        if (cell && !cells.includes(cell)) cells.push(cell);
      }
    }
    if (cells.length < 2) return fail(TOO_FEW);
    if (new Set(cells.map((c) => c.parentNode.parentNode)).size > 1) return fail(ACROSS_HEAD);
    const keep = cells[0];
    const doc = keep.ownerDocument;
    let filled = hasContent(keep);
    for (const other of cells.slice(1)) {
      if (hasContent(other)) {
        if (filled) keep.appendChild(doc.createElement('br'));
        else keep.textContent = '';
        while (other.firstChild) keep.appendChild(other.firstChild);
        filled = true;
      }
      other.remove();
    }
    if (!hasContent(keep)) {
      keep.textContent = '';
      keep.appendChild(doc.createElement('br'));
    }
    setSpan(keep, 'colspan', rect.c1 - rect.c0 + 1);
    setSpan(keep, 'rowspan', rect.r1 - rect.r0 + 1);
    return { ok: true, cell: keep };
  }

  function split(table, cell) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return fail(NOT_IN_TABLE);
    if (p.rs === 1 && p.cs === 1) return fail(NOT_MERGED);
    const doc = cell.ownerDocument;
    const column = new Map(g.pos);
    for (let r = p.r; r < p.r + p.rs; r++) {
      const row = g.rows[r];
      for (let c = p.c; c < p.c + p.cs; c++) {
        if (r === p.r && c === p.c) continue;
        const made = emptyCell(doc, inHead(row) ? 'th' : 'td');
        const before = cellsOf(row).find((x) => column.has(x) && column.get(x).c > c);
        row.insertBefore(made, before || null);
        column.set(made, { c: c });
      }
    }
    cell.removeAttribute('colspan');
    cell.removeAttribute('rowspan');
    return { ok: true, cell: cell };
  }

  function renamed(cell, tag) {
    const made = cell.ownerDocument.createElement(tag);
    for (const a of Array.from(cell.attributes)) made.setAttribute(a.name, a.value);
    while (cell.firstChild) made.appendChild(cell.firstChild);
    cell.replaceWith(made);
    return made;
  }

  function hasHeader(table) {
    return Array.from(table.children).some((c) => c.localName === 'thead' && rowsIn(c).length > 0);
  }

  function toggleHeader(table) {
    const doc = table.ownerDocument;
    const heads = Array.from(table.children).filter((c) => c.localName === 'thead');
    const head = heads.find((h) => rowsIn(h).length > 0);
    if (head) {
      let body = Array.from(table.children).find((c) => c.localName === 'tbody');
      if (!body) {
        body = doc.createElement('tbody');
        table.appendChild(body);
      }
      const first = body.firstChild;
      for (const row of rowsIn(head)) {
        for (const cell of cellsOf(row)) if (cell.localName === 'th') renamed(cell, 'td');
        body.insertBefore(row, first);
      }
      head.remove();
      return { ok: true, header: false };
    }
    const g = grid(table);
    if (!g.rows.length) return fail(NO_ROWS);
    const row = g.rows[0];
    if (cellsOf(row).some((c) => g.pos.get(c).rs > 1)) return fail(HEAD_SPANS);
    for (const h of heads) h.remove();
    for (const cell of cellsOf(row)) if (cell.localName === 'td') renamed(cell, 'th');
    const made = doc.createElement('thead');
    made.appendChild(row);
    const lead = Array.from(table.children).filter((c) => c.localName === 'caption' || c.localName === 'colgroup').pop();
    table.insertBefore(made, lead ? lead.nextSibling : table.firstChild);
    return { ok: true, header: true };
  }

  function insertRow(table, cell, after) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return null;
    const at = after ? p.r + p.rs : p.r;
    const model = g.rows[after ? p.r + p.rs - 1 : p.r];
    const doc = table.ownerDocument;
    const row = doc.createElement('tr');
    const tag = inHead(model) ? 'th' : 'td';
    const grown = new Set();
    for (let c = 0; c < g.width; c++) {
      const cover = at < g.rows.length ? g.m[at][c] : null;
      const cp = cover ? g.pos.get(cover) : null;
      if (cp && cp.r < at) {
        if (!grown.has(cover)) {
          grown.add(cover);
          setSpan(cover, 'rowspan', cp.rs + 1);
        }
        c = cp.c + cp.cs - 1;
        continue;
      }
      row.appendChild(emptyCell(doc, tag));
    }
    model.parentNode.insertBefore(row, after ? model.nextSibling : model);
    return row;
  }

  function insertColumn(table, cell, after) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return false;
    const widths = columnWidths(table);
    const at = after ? p.c + p.cs : p.c;
    const doc = table.ownerDocument;
    const grown = new Set();
    g.rows.forEach((row, r) => {
      const cover = at < g.width ? g.m[r][at] : undefined;
      const cp = cover ? g.pos.get(cover) : null;
      if (cp && cp.c < at) {
        if (!grown.has(cover)) {
          grown.add(cover);
          setSpan(cover, 'colspan', cp.cs + 1);
        }
        return;
      }
      if (cp && cp.r < r) return;
      const source = at < g.width ? cover : g.m[r][g.width >= 2 ? g.width - 2 : 0];
      const header = source ? source.localName === 'th' : inHead(row);
      let made;
      if (header) {
        made = doc.createElement('th');
        made.textContent = 'Column';
      } else {
        made = emptyCell(doc, 'td');
      }
      const before = cellsOf(row).find((x) => g.pos.has(x) && g.pos.get(x).c >= at);
      row.insertBefore(made, before || null);
    });
    if (widths) {
      const side = after ? at - 1 : at;
      const half = widths[side] / 2;
      widths[side] = half;
      widths.splice(at, 0, half);
      setColumnWidths(table, widths);
    }
    return true;
  }

  function deleteRow(table, cell) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return false;
    const r = p.r;
    const row = g.rows[r];
    const next = g.rows[r + 1];
    const nextCells = next ? cellsOf(next) : [];
    for (const c of cellsOf(row)) {
      const cp = g.pos.get(c);
      if (cp.rs <= 1 || !next) continue;
      const before = nextCells.find((x) => g.pos.get(x).c > cp.c);
      next.insertBefore(c, before || null);
      setSpan(c, 'rowspan', cp.rs - 1);
    }
    const shortened = new Set();
    for (let c = 0; c < g.width; c++) {
      const cover = g.m[r][c];
      if (!cover || shortened.has(cover)) continue;
      const cp = g.pos.get(cover);
      if (cp.r < r) {
        shortened.add(cover);
        setSpan(cover, 'rowspan', cp.rs - 1);
      }
    }
    const group = row.parentNode;
    row.remove();
    if (group && group !== table && !rowsIn(group).length) group.remove();
    return true;
  }

  function deleteColumn(table, cell) {
    const g = grid(table);
    const p = g.pos.get(cell);
    if (!p) return false;
    const widths = columnWidths(table);
    const seen = new Set();
    for (let r = 0; r < g.rows.length; r++) {
      const cover = g.m[r][p.c];
      if (!cover || seen.has(cover)) continue;
      seen.add(cover);
      const cp = g.pos.get(cover);
      if (cp.cs > 1) setSpan(cover, 'colspan', cp.cs - 1);
      else cover.remove();
    }
    if (widths) {
      if (widths.length > 2) {
        const total = widths.reduce((a, w) => a + w, 0);
        widths.splice(p.c, 1);
        const rest = widths.reduce((a, w) => a + w, 0);
        setColumnWidths(table, widths.map((w) => w * total / rest));
      } else {
        dropWidths(table);
      }
    }
    return true;
  }

  function dropWidths(table) {
    for (const c of Array.from(table.children)) if (c.localName === 'colgroup') c.remove();
    table.style.removeProperty('width');
    table.style.removeProperty('table-layout');
    if (table.getAttribute('style') === '') table.removeAttribute('style');
  }

  // A length in points from "12pt" or "16px", or null.
  function points(v) {
    const m = /^\s*(\d+(?:\.\d+)?|\.\d+)\s*(pt|px)\s*$/.exec(String(v || ''));
    if (!m) return null;
    const n = parseFloat(m[1]) * (m[2] === 'px' ? 0.75 : 1);
    return n > 0 ? n : null;
  }

  // The table's own widths in points, or null.
  function columnWidths(table) {
    const group = Array.from(table.children).find((c) => c.localName === 'colgroup');
    if (!group) return null;
    const cols = Array.from(group.children).filter((c) => c.localName === 'col');
    if (!cols.length || cols.length !== grid(table).width) return null;
    const total = points(table.style.width);
    if (total === null) return null;
    const widths = cols.map((col) => {
      const w = String(col.style.width || '').trim();
      const pct = /^(\d+(?:\.\d+)?|\.\d+)%$/.exec(w);
      if (pct) return total * parseFloat(pct[1]) / 100;
      return points(w) || 0;
    });
    return widths.every((w) => w > 0) ? widths : null;
  }

  // A number with at most `places` decimals and no trailing zeros.
  function decimal(n, places) {
    const t = n.toFixed(places);
    return t.indexOf('.') < 0 ? t : t.replace(/0+$/, '').replace(/\.$/, '');
  }

  function setColumnWidths(table, widths) {
    const doc = table.ownerDocument;
    let group = Array.from(table.children).find((c) => c.localName === 'colgroup');
    if (!group) {
      group = doc.createElement('colgroup');
      const first = Array.from(table.children).find((c) => c.localName !== 'caption');
      table.insertBefore(group, first || null);
    }
    group.textContent = '';
    const total = widths.reduce((a, w) => a + w, 0);
    for (const w of widths) {
      const col = doc.createElement('col');
      col.setAttribute('style', 'width:' + decimal(w / total * 100, 3) + '%');
      group.appendChild(col);
    }
    table.style.width = decimal(Math.round(total * 20) / 20, 2) + 'pt';
    table.style.tableLayout = 'fixed';
  }

  // Widths in points as the table is drawn, for a table without its own.
  function measureColumns(table) {
    const g = grid(table);
    const shown = table.getBoundingClientRect().width;
    const layout = table.offsetWidth || shown || 1;
    const zoom = shown && layout ? shown / layout : 1;
    const widths = [];
    let known = 0;
    let open = 0;
    for (let c = 0; c < g.width; c++) {
      let w = null;
      for (let r = 0; r < g.rows.length && w === null; r++) {
        const cell = g.m[r][c];
        if (cell && g.pos.get(cell).cs === 1) w = cell.getBoundingClientRect().width / zoom * 0.75;
      }
      widths.push(w);
      if (w === null) open += 1; else known += w;
    }
    const rest = open ? Math.max(MIN_COLUMN_PT, (layout * 0.75 - known) / open) : 0;
    return widths.map((w) => (w === null ? rest : w));
  }

  // The widths after moving the border right of column `index` by `delta`
  // points. The table's right edge (the last border) grows at most to
  // `limit` (or its own wider width); any other border moves between two
  // columns that share their sum.
  function moveBorder(widths, index, delta, limit) {
    const out = widths.slice();
    if (index >= out.length - 1) {
      let w = Math.max(MIN_COLUMN_PT, out[index] + delta);
      if (typeof limit === 'number' && Number.isFinite(limit)) {
        const room = Math.max(0, limit - widths.reduce((a, x) => a + x, 0));
        w = Math.max(MIN_COLUMN_PT, Math.min(w, out[index] + room));
      }
      out[index] = w;
      return out;
    }
    const sum = out[index] + out[index + 1];
    const left = Math.max(MIN_COLUMN_PT, Math.min(sum - MIN_COLUMN_PT, out[index] + delta));
    out[index] = left;
    out[index + 1] = sum - left;
    return out;
  }

  const PageTables = {
    MIN_COLUMN_PT: MIN_COLUMN_PT,
    grid: grid,
    rectangle: rectangle,
    merge: merge,
    split: split,
    toggleHeader: toggleHeader,
    hasHeader: hasHeader,
    insertRow: insertRow,
    insertColumn: insertColumn,
    deleteRow: deleteRow,
    deleteColumn: deleteColumn,
    columnWidths: columnWidths,
    setColumnWidths: setColumnWidths,
    measureColumns: measureColumns,
    moveBorder: moveBorder,
  };

  root.PageTables = PageTables;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageTables;
})(typeof window !== 'undefined' ? window : globalThis);
