// The document's own context menu: what a right-click (or the menu key, or
// Shift+F10) in the document offers for text, a list, a table, a picture or
// a link, with the spelling suggestions first and a citation's own items
// last; and the phone host's paste. The shared menu draws it; PageMenu
// decides which standard items go where; this side reads the place clicked
// and does what the items say.
(function (root) {
  'use strict';

  const { el, markDirty, state, toast } = EditorContext;

  const MENU_PASTE_REFUSED = 'Use Ctrl+V to paste, or Ctrl+Shift+V for plain text. The clipboard is only readable from a keystroke.';
  const NO_CITE_PANE = 'The citation pane is not available in this window.';
  const NOT_HERE = 'This is not available here.';

  // The items for a right-click at `target` in the document: null (nothing of
  // its own) outside the flow, else the items or a promise of them.
  function documentMenu(event, target) {
    if (!state.ready || !state.flow || !target) return null;
    const node = EditorObjectTabs.elementOfNode(target);
    if (!node || !EditorRibbonState.inFlow(node)) return null;
    const place = menuPlace(event, node);
    const sel = EditorCaret.frameSelection();
    const anchor = node.closest('a[href]');
    const link = anchor && EditorRibbonState.inFlow(anchor) ? anchor : null;
    const facts = {
      context: place,
      selected: place === 'image' || !!(sel && sel.rangeCount && !sel.isCollapsed),
      link,
      canCite: !!EditorCitations.citeSidebar,
    };
    const items = PageMenu.build(PagePhoneCommands.COMMANDS, facts, menuActions(node, link))
      .concat(citationFieldItems(node));
    return withSpelling(event, items);
  }

  // The place clicked, made the selection where the ribbon's commands need it:
  // a picture is selected whole; a cell outside the selection gets the caret.
  function menuPlace(event, node) {
    const img = node.closest('img');
    if (img && EditorRibbonState.inFlow(img)) {
      EditorCaret.selectUnit(img);
      return 'image';
    }
    const found = node.closest('td, th');
    const cell = found && EditorRibbonState.inFlow(found) ? found : null;
    if (cell) {
      const sel = EditorCaret.frameSelection();
      const inside = !!(sel && sel.rangeCount && sel.anchorNode && node.contains(sel.anchorNode));
      if (!inside) {
        let r = null;
        if (event && typeof event.clientX === 'number' && event.type !== 'keydown') {
          const at = EditorCaret.caretRangeAt(event.clientX, event.clientY);
          if (at && cell.contains(at.startContainer)) r = at;
        }
        if (!r) {
          r = state.doc.createRange();
          r.selectNodeContents(cell);
          r.collapse(true);
        }
        if (sel) {
          sel.removeAllRanges();
          sel.addRange(r);
        }
      }
      return 'table';
    }
    const item = node.closest('li');
    return item && EditorRibbonState.inFlow(item) ? 'list' : 'text';
  }

  // Selects the cell, the row or the whole table around a node. Not an edit:
  // no undo step, nothing marked modified.
  function selectInTable(node, what) {
    const e = EditorObjectTabs.elementOfNode(node);
    const around = e && e.closest(what === 'table' ? 'table' : what === 'row' ? 'tr' : 'td, th');
    if (!around || !EditorRibbonState.inFlow(around)) return;
    const r = state.doc.createRange();
    if (what === 'table') r.selectNode(around);
    else r.selectNodeContents(around);
    EditorCaret.selectRange(r);
  }

  // The ribbon control a registry command presses, or null.
  function registryControl(id) {
    const command = PagePhoneCommands.COMMANDS.find((c) => c.id === id);
    return command ? el(command.control) : null;
  }

  function menuActions(node, link) {
    return {
      run(id) {
        const control = registryControl(id);
        if (control) control.click();
      },
      blocked(id) {
        const control = registryControl(id);
        return !control || control.disabled ? NOT_HERE : false;
      },
      active(id) {
        const control = registryControl(id);
        return !!control && (control.classList.contains('active') || control.getAttribute('aria-pressed') === 'true');
      },
      cut: EditorEdit.edit('cut', () => state.doc.execCommand('cut')),
      copy() {
        EditorEdit.focusFlow();
        state.doc.execCommand('copy');
      },
      paste: (plain) => menuPaste(plain),
      newLink: () => EditorDocumentDialogs.openLinkModal('link'),
      editLink: () => EditorDocumentDialogs.openLinkModal('link', link),
      removeLink: EditorEdit.edit('link', () => {
        if (!link || !EditorRibbonState.inFlow(link) || link === state.flow) return;
        while (link.firstChild) link.parentNode.insertBefore(link.firstChild, link);
        link.remove();
      }),
      altText() {
        EditorRibbonState.setContext('image');
        EditorRibbonState.selectTab('ctx-image');
        const field = el('image-alt');
        if (!field) return;
        field.focus();
        field.select();
      },
      select: (what) => selectInTable(node, what),
      cite() {
        EditorCitations.captureCiteSelection();
        EditorCitations.citeSidebar.open();
      },
    };
  }

  // "Paste" and "Paste as plain text" from the menu. The engine lets a page
  // read the clipboard only from a keystroke; when it refuses, the person is
  // told which keys to use rather than nothing happening.
  function menuPaste(plain) {
    if (!state.ready) return;
    EditorEdit.focusFlow();
    state.pastePlain = !!plain;
    if (phonePaste()) return;
    let done = false;
    try {
      done = state.doc.execCommand('paste');
    } catch {
      done = false;
    }
    if (done) return;
    state.pastePlain = false;
    toast(MENU_PASTE_REFUSED);
  }

  // The names of a citation's works, in the order of its keys: the parts of
  // its shown text when there are as many as keys, else the keys themselves.
  function citationWorkNames(shown, keys) {
    const parts = Commands.citationPart(shown).split('; ');
    return parts.length === keys.length ? parts : keys.slice();
  }

  // The items of a citation field: add a reference, or take out one of its works.
  function citationFieldItems(node) {
    const found = node.closest('[data-field="cite"]');
    const field = found && EditorRibbonState.inFlow(found) ? found : null;
    if (!field) return [];
    const items = [{ separator: true }, {
      label: 'Add a reference to this citation', icon: 'quote', disabled: EditorCitations.citeSidebar ? false : NO_CITE_PANE,
      action: () => {
        if (!EditorRibbonState.inFlow(field)) return;
        const r = state.doc.createRange();
        r.selectNodeContents(field);
        r.collapse(false);
        EditorCaret.selectRange(r);
        EditorCitations.captureCiteSelection();
        EditorCitations.citeSidebar.open();
      },
    }];
    const keys = Commands.citationKeys(field);
    const names = citationWorkNames(field.textContent || '', keys);
    keys.forEach((key, i) => items.push({
      label: 'Remove ' + names[i] + ' from this citation', icon: 'trash', disabled: false,
      action: () => {
        if (!state.ready || !EditorRibbonState.inFlow(field)) return;
        EditorContext.history.commit('citation');
        if (!Commands.removeFromCitation(field, key)) return;
        markDirty(true);
        EditorLayout.repaginate();
        if (EditorCitations.citeSidebar) EditorCitations.citeSidebar.documentChanged();
      },
    }));
    return items;
  }

  // The spelling items in front of the standard ones: on an underlined word, a
  // promise of the checker's corrections followed by the standard items (the
  // standard items alone if asking fails); where the document's language has
  // no dictionary, the offer to download it. A menu from the keyboard has no
  // point, and the checker looks at the selection.
  function withSpelling(event, standard) {
    const box = el('spellcheck');
    if (!state.spelling || (box && !box.checked)) return standard;
    const fromMouse = event && event.type === 'contextmenu' && (event.clientX || event.clientY);
    const items = fromMouse ? state.spelling.menuItems(event.clientX, event.clientY) : state.spelling.menuItems();
    if (items) return Promise.resolve(items).then((own) => own.concat(standard), () => standard);
    if (state.spellMissing) {
      return [{ label: 'Download the ' + EditorPageSetup.languageName() + ' dictionary…', icon: 'spelling', disabled: false,
        action: () => EditorPageSetup.openDictionaries() }, { separator: true }].concat(standard);
    }
    return standard;
  }

  // Hands a paste to a phone host's clipboard bridge: true when the bridge took
  // it. On the desktop the bridge is never active and this answers false.
  function phonePaste() {
    if (!OrvelPhoneClipboard.active() || !state.flow) return false;
    state.flow.focus({ preventScroll: true });
    OrvelPhoneClipboard.paste(state.flow, { plain: state.pastePlain }).then((took) => {
      if (took) return;
      state.pastePlain = false;
      toast('There is nothing on the clipboard to paste.');
    });
    return true;
  }

  root.EditorContextMenu = { documentMenu, phonePaste, selectInTable };

  EditorContext.on('documentMenu', documentMenu);
})(typeof window !== 'undefined' ? window : globalThis);
