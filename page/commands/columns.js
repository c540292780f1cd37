// CommandsColumns: columns and sidebars (a file of Commands, page/commands/):
// a column block made around the selected blocks or at the caret, its columns
// or sidebar set, and the column block taken away again.
(function (root) {
  'use strict';

  const { state, hasClass, isColumns, isEl, isGenerated, isSide, keepingCaret, selectedBlocks,
    selection } = root.CommandsFlow || require('./flow.js');
  const { caretAtStart, emptyParagraph, forgetLastUnit, insertBlock,
    nextAuthored } = root.CommandsInsert || require('./insert.js');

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
    const box = state.doc.createElement('div');
    box.className = 's-columns';
    setColumns(box, count, options);
    const s = selection();
    const moving = blocksToMove(blocks);
    if (s && !s.range.collapsed && moving.length) {
      forgetLastUnit();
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
      const strip = state.doc.createElement('div');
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
    const box = state.doc.createElement('div');
    box.className = 's-columns';
    const strip = state.doc.createElement('div');
    strip.className = 's-side';
    box.appendChild(strip);
    box.setAttribute('data-sidebar', side === 'right' ? 'right' : 'left');
    setSidebar(box, side, options);
    const s = selection();
    const moving = blocksToMove(blocks);
    if (s && !s.range.collapsed && moving.length) {
      forgetLastUnit();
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
    forgetLastUnit();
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

  root.CommandsColumns = { columnsAtSelection, insertColumns, insertSidebar, removeColumns, setColumns, setSidebar };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsColumns;
})(typeof window !== 'undefined' ? window : globalThis);
