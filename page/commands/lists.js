// CommandsLists: lists (a file of Commands, page/commands/): a list toggled
// on the selected blocks, numbering continued or restarted, an item nested or
// lifted, and what the Tab key does in a list or a table.
(function (root) {
  'use strict';

  const { state, TAB_CHAR, cellOf, elementOf, isEl, isGenerated, isList, isNotesList, isPlainList, keepingCaret,
    saveSelection, selection, setRange, styleTargets, tableOf } = root.CommandsFlow || require('./flow.js');
  const { flattenList, listItemAtCaret } = root.CommandsStyles || require('./styles.js');

  // ---- lists --------------------------------------------------------------------------------

  function newList(tag) { return state.doc.createElement(tag === 'OL' ? 'ol' : 'ul'); }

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
        const li = state.doc.createElement('li');
        while (b.firstChild) li.appendChild(b.firstChild);
        if (!li.firstChild) li.appendChild(state.doc.createElement('br'));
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
        const rest = state.doc.createElement(list.tagName.toLowerCase());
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
      const tr = state.doc.createElement('tr');
      const n = Math.max(1, gridColumns(table));
      for (let i = 0; i < n; i++) {
        const td = state.doc.createElement('td');
        td.appendChild(state.doc.createElement('br'));
        tr.appendChild(td);
      }
      row.parentNode.insertBefore(tr, row.nextSibling);
      cells = ownCells(table);
    }
    const r = state.doc.createRange();
    r.selectNodeContents(cells[at]);
    setRange(r);
  }

  function insertTab(r) {
    r.deleteContents();
    const span = state.doc.createElement('span');
    span.className = 'doc-tab';
    span.appendChild(state.doc.createTextNode(TAB_CHAR));
    r.insertNode(span);
    const after = state.doc.createRange();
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

  root.CommandsLists = { liftItem, nestItem, numbering, tabKey, toggleList };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsLists;
})(typeof window !== 'undefined' ? window : globalThis);
