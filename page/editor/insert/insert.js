// The Insert tab: the Columns, Break and Chart menus, pictures and galleries,
// the table dialog, the components, the Date box, links and anchors, code,
// equations and the symbol menu with its recently used symbols.
//
// Handlers made by edit(label, fn) record exactly one undo step each; the
// direct ones open a dialog or a chooser, whose confirmation is the edit.
(function (root) {
  'use strict';

  const { el, readStored, state, writeStored } = EditorContext;

  const SYMBOLS_KEY = 'ruvivudod.symbols.recent';
  const RECENT_SYMBOLS = 12;

  // The symbol menu's categories, in menu order. ′ and ″ (U+2032, U+2033) stand
  // in two of them; the punctuation's third symbol is the non-breaking hyphen.
  const SYMBOL_CATEGORIES = [
    ['Currency', '€ £ $ ¢ ¥ ₹ ₽ ₩ ₪ ₦ ₨ ¤'],
    ['Math', '× ÷ ± ∓ ≤ ≥ ≈ ≠ ≡ ∝ ∞ √ ∛ ∑ ∏ ∫ ∂ ∇ ∈ ∉ ⊂ ⊃ ∪ ∩ ∅ ° \u2032 \u2033 ½ ¼ ¾ ⅓ ² ³ \u2074 \u2080 \u2081 \u2082'],
    ['Arrows', '→ ← ↑ ↓ ↔ ↕ ⇒ ⇐ ⇑ ⇓ ⇔ ↦ ↺ ↻ ➔ ⟶'],
    ['Greek', 'α β γ δ ε ζ η θ ι κ λ μ ν ξ π ρ σ τ φ χ ψ ω Γ Δ Θ Λ Ξ Π Σ Φ Ψ Ω'],
    ['General punctuation', '— – \u2011 … · • ‣ § ¶ † ‡ « » “ ” ‘ ’ \u2032 \u2033 ¡ ¿ ‰ ™ © ®'],
  ].map(([name, list]) => ({ name, symbols: list.split(' ') }));

  // The table dialog's bounds: a typed 10000000 would freeze the page.
  const TABLE_MAX_ROWS = 60;
  const TABLE_MAX_COLS = 20;
  const TABLE_DEFAULT_COUNT = 3;

  function insertTabClick(id, handler) {
    const n = el(id);
    if (n) n.addEventListener('click', handler);
  }

  function closeInsertMenu(id) {
    const menu = el(id);
    if (menu) menu.open = false;
  }

  function wireInsertTab() {
    wireStructureGroup();
    insertTabClick('btn-insert-image', () => EditorDocumentDialogs.insertPicture());
    insertTabClick('btn-insert-svg', () => EditorDocumentDialogs.insertPicture(['svg'], 'SVG drawings'));
    insertTabClick('btn-insert-gallery', () => EditorDocumentDialogs.insertGallery());
    insertTabClick('btn-insert-table', () => EditorNotices.openModal('modal-table'));
    insertTabClick('table-ok', EditorEdit.edit('table', insertTableFromDialog));
    wireChartMenu();
    insertTabClick('btn-insert-button', () => EditorDocumentDialogs.openLinkModal('button'));
    insertTabClick('btn-insert-card', EditorEdit.edit('card', () => Commands.insertCard()));
    insertTabClick('btn-insert-textbox', EditorEdit.edit('text box', insertTextBoxHere));
    insertTabClick('btn-insert-badge', EditorEdit.edit('badge', () => Commands.insertBadge()));
    insertTabClick('btn-insert-accordion', EditorEdit.edit('accordion', () => Commands.insertAccordion()));
    const date = el('insert-date');
    if (date) date.addEventListener('change', onDateBox);
    insertTabClick('btn-insert-link', () => EditorDocumentDialogs.openLinkModal('link'));
    insertTabClick('btn-insert-anchor', () => EditorDocumentDialogs.openAnchorDialog());
    insertTabClick('btn-insert-code', EditorEdit.edit('code', insertCodeBlock));
    insertTabClick('btn-insert-equation', () => EditorInsertDialogs.openEquation());
  }

  function wireStructureGroup() {
    const quick = [
      ['btn-columns-two', () => Commands.insertColumns(2)],
      ['btn-columns-three', () => Commands.insertColumns(3)],
      ['btn-columns-left', () => Commands.insertSidebar('left')],
      ['btn-columns-right', () => Commands.insertSidebar('right')],
    ];
    quick.forEach(([id, fn]) => {
      const run = EditorEdit.edit('columns', fn);
      insertTabClick(id, () => {
        closeInsertMenu('insert-columns');
        run();
      });
    });
    insertTabClick('btn-columns-custom', () => {
      closeInsertMenu('insert-columns');
      EditorInsertDialogs.openColumns();
    });
    insertTabClick('btn-insert-rule', EditorEdit.edit('rule', () => Commands.insertRule()));
    insertTabClick('btn-line-break', EditorEdit.edit('line break', () => state.doc.execCommand('insertLineBreak')));
    insertTabClick('btn-section-break', EditorEdit.edit('section break', insertSectionBreak));
    insertTabClick('btn-page-break', EditorEdit.edit('break', () => Commands.insertPageBreak()));
  }

  function wireChartMenu() {
    document.querySelectorAll('#insert-chart-menu [data-chart-type]').forEach((b) => {
      b.addEventListener('click', () => {
        closeInsertMenu('insert-chart');
        EditorInsertDialogs.openChart(b.getAttribute('data-chart-type'));
      });
    });
    insertTabClick('btn-chart-more', () => {
      closeInsertMenu('insert-chart');
      EditorInsertDialogs.openChart('stacked-column');
      const type = el('chart-type');
      if (type && !el('modal-chart').classList.contains('hidden')) type.focus();
    });
  }

  // ---- the section break, the text box, the code block, the Date box ---------

  function newSectionId() {
    try {
      return BlockIds.mint();
    } catch {
      return 'S' + Date.now().toString(36);
    }
  }

  // A page break that names the section after it; the section's settings are
  // edited later in the section dialog.
  function insertSectionBreak() {
    const id = newSectionId();
    const sections = Object.assign({}, state.manifest.sections || {});
    sections[id] = { break: 'nextPage' };
    state.manifest.sections = sections;
    Commands.insertPageBreak(id);
  }

  // A new text box floats at the right of the column, the text beside it.
  function newTextBoxWrap() {
    return {
      mode: 'square', side: '', dist: [0, 0, 12, 12],
      h: { from: 'column', align: 'right', offset: 0 },
      v: { from: 'paragraph', align: '', offset: 0 },
      extra: '',
    };
  }

  function insertTextBoxHere() {
    Commands.insertTextBox(newTextBoxWrap(), (box, wrap) => PageWrap.apply(box, wrap, {
      colWidth: state.flow ? state.flow.clientWidth : 0,
      width: parseFloat(box.style.width) || 288,
    }));
    EditorContext.emit('setContext', 'textbox');
  }

  function insertCodeBlock() {
    const pre = state.doc.createElement('pre');
    pre.className = 's-code';
    pre.appendChild(state.doc.createElement('br'));
    Commands.insertBlock(pre);
    const r = state.doc.createRange();
    r.setStart(pre, 0);
    r.collapse(true);
    const sel = state.doc.defaultView.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }

  // The box goes back to "Date" at once, so the same kind can be chosen twice.
  function onDateBox() {
    const box = el('insert-date');
    const kind = box.value;
    box.value = '';
    if (!kind) return;
    const lang = state.manifest && state.manifest.lang ? state.manifest.lang : '';
    EditorEdit.edit('date', () => Commands.insertDate(kind === 'live', lang))();
  }

  // ---- the table dialog ------------------------------------------------------

  // A count typed into the table dialog: a whole number in base 10, 3 for an
  // empty field, 0 or no number, else kept between 1 and `max`.
  function tableCount(text, max) {
    const n = parseInt(String(text ?? ''), 10);
    if (!n) return TABLE_DEFAULT_COUNT;
    return Math.min(max, Math.max(1, n));
  }

  function insertTableFromDialog() {
    const rows = tableCount(el('table-rows').value, TABLE_MAX_ROWS);
    const cols = tableCount(el('table-cols').value, TABLE_MAX_COLS);
    Commands.insertTable(rows, cols, el('table-header').checked);
    EditorNotices.closeModal('modal-table');
  }

  // ---- the symbol menu -------------------------------------------------------

  // The stored list, most recent first: its strings only, at most 12; nothing
  // when the key is absent, unreadable or not a list.
  function recentSymbols() {
    const text = readStored(SYMBOLS_KEY);
    if (!text) return [];
    let list;
    try {
      list = JSON.parse(text);
    } catch {
      return [];
    }
    if (!Array.isArray(list)) return [];
    return list.filter((s) => typeof s === 'string').slice(0, RECENT_SYMBOLS);
  }

  // A storage that refuses the write leaves the stored list, and so the menu's
  // recent row, as it was.
  function rememberSymbol(sym) {
    const list = [sym].concat(recentSymbols().filter((s) => s !== sym)).slice(0, RECENT_SYMBOLS);
    writeStored(SYMBOLS_KEY, JSON.stringify(list));
    buildSymbolMenu();
  }

  function symbolTile(sym, id) {
    const tile = document.createElement('button');
    tile.type = 'button';
    tile.className = 'symbol-tile';
    tile.id = id;
    tile.textContent = sym;
    tile.title = 'Insert ' + sym;
    const run = EditorEdit.edit('symbol', () => {
      state.doc.execCommand('insertText', false, sym);
      rememberSymbol(sym);
    });
    tile.addEventListener('click', () => {
      // The rebuilt menu no longer holds this tile, so the menus' own closing
      // rule cannot find it: the menu is closed here.
      closeInsertMenu('symbol-more');
      run();
    });
    return tile;
  }

  function symbolSection(menu, heading, symbols, idOf) {
    const head = document.createElement('div');
    head.className = 'symbol-heading';
    head.textContent = heading;
    const grid = document.createElement('div');
    grid.className = 'symbol-grid';
    symbols.forEach((sym) => grid.appendChild(symbolTile(sym, idOf())));
    menu.append(head, grid);
  }

  // Recent symbols first (when there are any), then each category. One counter
  // numbers every tile, so a category tile's id depends on the recent row.
  function buildSymbolMenu() {
    const menu = el('symbol-menu');
    if (!menu) return;
    menu.textContent = '';
    let n = 0;
    const recent = recentSymbols();
    if (recent.length) symbolSection(menu, 'Recent symbols', recent, () => 'btn-symbol-recent-' + n++);
    SYMBOL_CATEGORIES.forEach((c) => symbolSection(menu, c.name, c.symbols, () => 'btn-symbol-' + n++));
  }

  root.EditorInsert = { buildSymbolMenu, insertTabClick, recentSymbols, wireInsertTab };
})(typeof window !== 'undefined' ? window : globalThis);
