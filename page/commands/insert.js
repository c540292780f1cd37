// CommandsInsert: inserting blocks, units and page breaks (a file of
// Commands, page/commands/): a block after the caret's, pictures, tables,
// rules, cards, accordions, galleries, equations, charts, text boxes and page
// breaks, with the caret put where typing carries on.
(function (root) {
  'use strict';

  const PictureSources = root.PictureSources || require('../picture-sources.js');
  const { state, TEXT_BLOCK_TAGS, blockOf, elementOf, hasClass, inFlow, isGenerated, isNotesList, isTextBlock, isUnit,
    selectedBlocks, selection, setRange } = root.CommandsFlow || require('./flow.js');

  // ---- inserting blocks, units and page breaks ------------------------------------
  // A new block goes after the block that holds the caret, in that block's own parent
  // (a column block, sidebar strip or text box keeps it). A unit (contenteditable
  // "false") is never the last thing in the text: an empty paragraph follows it, and
  // the caret goes to the block after it so that typing carries on there.

  // The unit inserted last and the block the caret was put in after it, so that a
  // second insertion with the caret still there lands after the unit, not behind
  // that block.
  let lastUnit = null;

  // The next insertion goes after the caret's block again (another file's
  // operation has moved what the last unit stood beside).
  function forgetLastUnit() {
    lastUnit = null;
  }

  function emptyParagraph() {
    const p = state.doc.createElement('p');
    p.className = 's-body';
    p.appendChild(state.doc.createElement('br'));
    return p;
  }

  function caretAtStart(node) {
    const r = state.doc.createRange();
    r.setStart(node, 0);
    r.collapse(true);
    setRange(r);
  }

  function caretAfter(node) {
    const r = state.doc.createRange();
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
    let after = blocks.length ? blocks[blocks.length - 1] : lastAuthored(state.flow);
    if (caretAfterLastUnit(blocks)) after = lastUnit.unit;
    lastUnit = null;
    if (after && after.parentNode) after.parentNode.insertBefore(node, after.nextSibling);
    else if (state.flow) state.flow.appendChild(node);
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
    const p = state.doc.createElement('p');
    p.className = 's-figure';
    const img = state.doc.createElement('img');
    PictureSources.show(img, String(dataUrl));
    if (alt) img.setAttribute('alt', String(alt));
    p.appendChild(img);
    return insertBlock(p);
  }

  function setAlt(img, text) {
    if (!img) return;
    const t = String(text ?? '');
    if (t) img.setAttribute('alt', t);
    else img.removeAttribute('alt');
  }

  // A count of rows or columns: a whole number, at least 1.
  function atLeastOne(n) {
    const v = Math.floor(Number(n));
    return Number.isFinite(v) && v >= 1 ? v : 1;
  }

  function tableRow(cols, tag) {
    const tr = state.doc.createElement('tr');
    for (let c = 0; c < cols; c++) {
      const cell = state.doc.createElement(tag);
      cell.appendChild(state.doc.createElement('br'));
      tr.appendChild(cell);
    }
    return tr;
  }

  // `rows` counts the header row among them, as Word counts them.
  function insertTable(rows, cols, withHeader) {
    const r = atLeastOne(rows);
    const c = atLeastOne(cols);
    const table = state.doc.createElement('table');
    if (withHeader) {
      const thead = state.doc.createElement('thead');
      thead.appendChild(tableRow(c, 'th'));
      table.appendChild(thead);
    }
    const tbody = state.doc.createElement('tbody');
    const bodyRows = withHeader ? Math.max(1, r - 1) : r;
    for (let i = 0; i < bodyRows; i++) tbody.appendChild(tableRow(c, 'td'));
    table.appendChild(tbody);
    insertBlock(table);
    caretAtStart(table.querySelector('th, td'));
    return table;
  }

  function insertRule() {
    return insertBlock(state.doc.createElement('hr'));
  }

  function insertCard() {
    const card = state.doc.createElement('div');
    card.className = 's-card';
    card.appendChild(state.doc.createElement('br'));
    insertBlock(card);
    caretAtStart(card);
    return card;
  }

  // Written open and kept on one page, so a printed copy shows everything; its
  // heading's text is selected so that typing replaces it.
  function insertAccordion() {
    const details = state.doc.createElement('details');
    details.className = 's-accordion';
    details.setAttribute('open', '');
    details.setAttribute('data-keep-together', '1');
    const summary = state.doc.createElement('summary');
    summary.textContent = 'Heading';
    details.appendChild(summary);
    details.appendChild(emptyParagraph());
    insertBlock(details);
    const r = state.doc.createRange();
    r.selectNodeContents(summary.firstChild);
    setRange(r);
    return details;
  }

  function unitBox(cls) {
    const box = state.doc.createElement('div');
    box.className = cls;
    box.setAttribute('data-keep-together', '1');
    box.setAttribute('contenteditable', 'false');
    return box;
  }

  // `pictures`: [{ url, alt }], in order.
  function insertGallery(pictures) {
    const box = unitBox('s-gallery');
    (Array.isArray(pictures) ? pictures : []).forEach((pic) => {
      const img = state.doc.createElement('img');
      PictureSources.show(img, String(pic && pic.url));
      if (pic && pic.alt) img.setAttribute('alt', String(pic.alt));
      box.appendChild(img);
    });
    return insertBlock(box);
  }

  // Redraws an equation from its LaTeX: inline for one in the text (s-math), else
  // displayed.
  function setEquation(box, tex) {
    const src = String(tex ?? '');
    box.setAttribute('data-tex', src);
    // Word's own markup was of the source it came with.
    box.removeAttribute('data-orvelpage-omml');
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
    const box = state.doc.createElement('div');
    box.className = 's-textbox';
    box.setAttribute('style', 'width:288px');
    const p = emptyParagraph();
    box.appendChild(p);
    const blocks = selectedBlocks();
    let at = blocks.length ? blocks[blocks.length - 1] : lastAuthored(state.flow);
    while (at && at.parentNode && at.parentNode !== state.flow) at = at.parentNode;
    lastUnit = null;
    if (at && at.parentNode === state.flow) state.flow.insertBefore(box, at.nextSibling);
    else if (state.flow) state.flow.appendChild(box);
    if (wrap && apply) apply(box, wrap);
    if (!nextInText(box) && box.parentNode) box.parentNode.insertBefore(emptyParagraph(), box.nextSibling);
    caretAtStart(p);
    return box;
  }

  // The text box at or above a node, inside the flow.
  function textBoxOf(node) {
    let el = elementOf(node);
    while (el && el !== state.flow && inFlow(el)) {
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
    const r = state.doc.createRange();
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
    const br = state.doc.createElement('div');
    br.className = sectionId ? 's-pagebreak s-sectionbreak' : 's-pagebreak';
    br.setAttribute('data-page-break', '1');
    br.setAttribute('contenteditable', 'false');
    if (sectionId) br.setAttribute('data-section', String(sectionId));
    lastUnit = null;
    const s = selection();
    const block = s ? blockOf(s.range.startContainer) : null;
    if (!block) {
      if (!state.flow) return br;
      state.flow.appendChild(br);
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
    if (!copy.firstChild) copy.appendChild(state.doc.createElement('br'));
    parent.insertBefore(copy, block.nextSibling);
    parent.insertBefore(br, copy);
    caretAtStart(copy);
    return br;
  }

  root.CommandsInsert = { caretAfter, caretAtStart, emptyParagraph, forgetLastUnit, insertAccordion, insertBlock,
    insertCard, insertChart, insertEquation, insertGallery, insertImage, insertPageBreak, insertRule, insertTable,
    insertTextBox, nextAuthored, setAlt, setChart, setEquation, textBoxOf };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsInsert;
})(typeof window !== 'undefined' ? window : globalThis);
