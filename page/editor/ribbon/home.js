// The Home tab: clipboard and undo, the style gallery and its Styles panel,
// character formatting with the two colour split buttons, paragraph alignment
// and lists, and finding and selecting.
//
// Handlers made by edit(label, fn) record exactly one undo step each; the
// direct ones (paste hint, copy, undo, redo, find, select) record none.
(function (root) {
  'use strict';

  const { el, state, toast } = EditorContext;
  const { focusFrameFlow } = EditorEdit;

  const PASTE_HINT = 'Use Ctrl+V to paste, or Ctrl+Shift+V for plain text. The clipboard is only readable from a keystroke.';

  const TEXT_COLOURS = [
    ['Red', '#c62828'], ['Blue', '#1f5fae'], ['Green', '#2e7d32'], ['Orange', '#e65100'],
    ['Purple', '#6a1b9a'], ['Teal', '#00796b'], ['Grey', '#5b6270'], ['Black', '#16181d'],
  ];
  const HIGHLIGHT_COLOURS = [
    ['Yellow', '#fff176'], ['Green', '#b9f6ca'], ['Cyan', '#b2ebf2'], ['Pink', '#f8bbd0'],
    ['Orange', '#ffcc80'], ['Violet', '#d1c4e9'], ['Grey', '#e0e0e0'], ['Red', '#ffab91'],
  ];

  function homeClick(id, handler) {
    const n = el(id);
    if (n) n.addEventListener('click', handler);
  }

  function wireHome() {
    wireClipboardGroup();
    wireStyles();
    wireFontGroup();
    wireParagraphGroup();
    wireEditingGroup();
    EditorPainter.wireFormatPainter();
  }

  // ---- Clipboard ------------------------------------------------------------

  // The hint for the ribbon's Paste. The focus goes back to the document, so the
  // Ctrl+V it asks for lands there and not on the ribbon button.
  function homePasteHint() {
    if (EditorContextMenu.phonePaste()) return;
    toast(PASTE_HINT);
    if (state.ready) EditorEdit.focusFlow();
  }

  async function homePlainPaste() {
    const menu = el('paste-menu');
    if (menu) menu.open = false;
    const phone = OrvelPhoneClipboard.active();
    state.pastePlain = !!phone;
    if (EditorContextMenu.phonePaste()) return;
    if (!state.ready) return;
    let text = '';
    try {
      if (navigator.clipboard && typeof navigator.clipboard.readText === 'function') {
        text = await navigator.clipboard.readText();
      }
    } catch {
      text = '';
    }
    if (typeof text === 'string' && text) {
      EditorEdit.edit('paste', () => state.doc.execCommand('insertText', false, text))();
    } else {
      homePasteHint();
    }
  }

  function homeUndo(step) {
    if (!state.ready || !EditorContext.history) return;
    EditorContext.history[step]();
  }

  function wireClipboardGroup() {
    homeClick('btn-paste', homePasteHint);
    homeClick('btn-paste-keep', () => {
      const menu = el('paste-menu');
      if (menu) menu.open = false;
      homePasteHint();
    });
    homeClick('btn-paste-plain', homePlainPaste);
    homeClick('btn-paste-text', homePlainPaste);
    homeClick('btn-cut', EditorEdit.edit('cut', () => state.doc.execCommand('cut')));
    homeClick('btn-copy', () => {
      if (!state.ready || !state.doc) return;
      state.doc.execCommand('copy');
      EditorEdit.focusFlow();
    });
    homeClick('btn-undo', () => homeUndo('undo'));
    homeClick('btn-redo', () => homeUndo('redo'));
  }

  // ---- Styles ---------------------------------------------------------------

  function homeCloseStylePanel() {
    const more = el('style-more');
    if (more) more.open = false;
  }

  function wireStyles() {
    const menu = el('style-menu');
    const tiles = new Set(Array.from(document.querySelectorAll('.style-tile[data-style]'))
      .map((t) => t.getAttribute('data-style')));
    if (menu) {
      Object.keys(Commands.BLOCK_STYLES).forEach((key) => {
        if (tiles.has(key) || el('btn-style-' + key)) return;
        const b = document.createElement('button');
        b.type = 'button';
        b.id = 'btn-style-' + key;
        b.className = 'style-menu-item s-' + key;
        b.setAttribute('data-style', key);
        b.textContent = EditorRibbonState.styleLabel(key);
        menu.appendChild(b);
      });
    }
    document.querySelectorAll('.style-tile[data-style], .style-menu-item[data-style]').forEach((b) => {
      const key = b.getAttribute('data-style');
      const apply = EditorEdit.edit('style', () => Commands.applyStyle(key));
      b.addEventListener('click', () => {
        if (b.classList.contains('style-menu-item')) homeCloseStylePanel();
        apply();
      });
    });
  }

  // ---- Font -----------------------------------------------------------------

  function colourSplit(o) {
    const button = el(o.button);
    const menu = el(o.menu);
    const swatches = el(o.swatches);
    if (!button || !swatches) return;
    let current = o.colours[0][1];
    const close = () => { if (menu) menu.open = false; };
    const apply = EditorEdit.edit(o.label, (colour) => o.apply(colour));
    const show = () => {
      button.style.setProperty('--split-colour', current);
      swatches.querySelectorAll('.colour-swatch').forEach((s) => {
        s.setAttribute('aria-pressed', String(s.getAttribute('data-colour') === current));
      });
    };
    o.colours.forEach(([name, colour]) => {
      const s = document.createElement('button');
      s.type = 'button';
      s.className = 'colour-swatch';
      s.id = o.prefix + name.toLowerCase().replace(/\s+/g, '-');
      s.style.background = colour;
      s.setAttribute('data-colour', colour);
      s.title = name;
      s.setAttribute('aria-label', name + ' ' + o.noun);
      s.addEventListener('click', () => {
        current = colour;
        close();
        show();
        apply(colour);
      });
      swatches.appendChild(s);
    });
    const none = document.createElement('button');
    none.type = 'button';
    none.className = 'colour-none';
    none.id = o.noneId;
    none.textContent = o.noneLabel;
    none.addEventListener('click', () => {
      close();
      apply(o.noneValue);
    });
    swatches.appendChild(none);
    show();
    button.addEventListener('click', () => apply(current));
  }

  function wireFontGroup() {
    const family = el('font-family');
    if (family) {
      const run = EditorEdit.edit('font', (value) => Commands.fontFamily(value));
      family.addEventListener('change', () => { if (family.value) run(family.value); });
    }
    const size = el('font-size');
    if (size) {
      const run = EditorEdit.edit('size', (value) => Commands.fontSize(value));
      size.addEventListener('change', () => { if (size.value) run(size.value); });
    }
    [['btn-bold', 'bold', 'bold'], ['btn-italic', 'italic', 'italic'], ['btn-underline', 'underline', 'underline'],
      ['btn-strike', 'strike', 'strike'], ['btn-superscript', 'superscript', 'superscript'],
      ['btn-subscript', 'subscript', 'subscript'], ['btn-clear-format', 'clear', 'clearFormat']]
      .forEach(([id, label, op]) => homeClick(id, EditorEdit.edit(label, () => Commands[op]())));
    colourSplit({
      button: 'btn-text-colour', menu: 'text-colour-menu', swatches: 'text-colour-swatches',
      prefix: 'btn-text-colour-', noun: 'text', label: 'colour',
      noneId: 'btn-text-colour-auto', noneLabel: 'Automatic', noneValue: '#16181d',
      colours: TEXT_COLOURS, apply: (c) => Commands.textColour(c),
    });
    colourSplit({
      button: 'btn-highlight', menu: 'highlight-menu', swatches: 'highlight-swatches',
      prefix: 'btn-highlight-', noun: 'highlight', label: 'highlight',
      noneId: 'btn-highlight-none', noneLabel: 'No highlight', noneValue: 'transparent',
      colours: HIGHLIGHT_COLOURS, apply: (c) => Commands.highlight(c),
    });
  }

  // ---- Paragraph ------------------------------------------------------------

  function wireParagraphGroup() {
    [['btn-align-left', 'left'], ['btn-align-center', 'center'], ['btn-align-right', 'right'], ['btn-align-justify', 'justify']]
      .forEach(([id, how]) => homeClick(id, EditorEdit.edit('align', () => Commands.align(how))));
    homeClick('btn-bullets', EditorEdit.edit('list', () => Commands.toggleList('bullet')));
    homeClick('btn-numbering', EditorEdit.edit('list', () => Commands.toggleList('ordered')));
    homeClick('btn-indent-less', EditorEdit.edit('indent', () => Commands.indent(-2)));
    homeClick('btn-indent-more', EditorEdit.edit('indent', () => Commands.indent(2)));
  }

  // ---- Editing --------------------------------------------------------------

  function selectSimilarMessage(result) {
    if (!result || !result.count) return 'Nothing here is formatted like the block the caret is in.';
    const phrase = result.count === 1 ? 'One block' : result.count + ' blocks';
    if (result.elsewhere > 0) {
      return phrase + ' selected. ' + result.elsewhere +
        ' more like it are elsewhere in the document, and a selection can only hold one run.';
    }
    return phrase + ' selected.';
  }

  function homeSelect(value) {
    if (!value || !state.ready) return;
    if (value === 'all') {
      Commands.selectAll();
      focusFrameFlow();
      EditorRibbonState.syncRibbonState();
    } else if (value === 'similar') {
      const result = Commands.selectSimilar();
      focusFrameFlow();
      EditorRibbonState.syncRibbonState();
      toast(selectSimilarMessage(result));
    }
  }

  function wireEditingGroup() {
    homeClick('btn-home-find', () => EditorFind.openFind('find-what'));
    homeClick('btn-home-replace', () => EditorFind.openFind('find-with'));
    const select = el('select-menu');
    if (select) {
      select.addEventListener('change', () => {
        const value = select.value;
        select.value = '';
        homeSelect(value);
      });
    }
  }

  root.EditorHome = { focusFrameFlow, wireHome };
})(typeof window !== 'undefined' ? window : globalThis);
