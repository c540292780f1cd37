// The ribbon's state at the caret: contextual tabs, the open tab, font and
// size, paragraph spacing, keep options, style, alignment and marks, all read
// from the frame's selection and computed styles on every refresh.
//
// The refresh runs on every selection change, so it only reads the selection,
// computed styles and the selected blocks, and writes attributes and classes
// on the ribbon. It never copies the selection's contents: whether a picture
// is selected is answered by node intersection.
(function (root) {
  'use strict';

  const { el, invoke, state } = EditorContext;

  // Pure decisions, free of the page so they can be tested on their own.
  const RibbonState = (function () {
    const GENERIC = new Set(['serif', 'sans-serif', 'monospace', 'system-ui', 'ui-monospace', 'cursive', 'fantasy']);

    // The first family of a CSS font-family list, without one pair of quotes;
    // none for the engine's own names of its default faces (text no style gives
    // a family computes to "-webkit-standard", which is no font to show).
    function firstFamily(list) {
      let f = String(list || '').split(',')[0].trim();
      if (/^['"]/.test(f)) f = f.slice(1);
      if (/['"]$/.test(f)) f = f.slice(0, -1);
      return /^-webkit-/i.test(f) ? '' : f;
    }

    // A CSS family name for a family as the system names it.
    function cssFamily(name) {
      return "'" + String(name).replace(/\\/g, '\\\\').replace(/'/g, "\\'") + "'";
    }

    // Computed pixels to points, to the nearest half point.
    function points(px) {
      const v = Number(px) * 0.75;
      return Number.isFinite(v) ? Math.round(v * 2) / 2 : 0;
    }

    function isGeneric(family) {
      return GENERIC.has(String(family).toLowerCase());
    }

    // Is a family missing from the machine? Never while the installed families
    // are unknown, never for an empty or generic family.
    function familyMissing(family, installed) {
      return !!installed && !!family && !installed.has(family.toLowerCase()) && !isGeneric(family);
    }

    // The three paragraph boxes: how the value at the caret is measured, how
    // an option's value reads, how a value with no option is written.
    const SPACING = {
      'line-height': {
        label: 'Lines', tolerance: 0.02,
        measure: (cs, em) => (cs.lineHeight === 'normal' ? 1.2 : parseFloat(cs.lineHeight) / em),
        option: (v) => parseFloat(v),
        show: (v) => String(Math.round(v * 100) / 100),
      },
      'first-line': {
        label: 'Line 1', tolerance: 0.05,
        measure: (cs, em) => (parseFloat(cs.textIndent) || 0) / em,
        option: (v) => (v === '0' ? 0 : parseFloat(v)),
        show: (v) => (Math.round(v * 10) / 10 === 0 ? 'Flush' : String(Math.round(v * 10) / 10) + ' em'),
      },
      'space-after': {
        label: 'Space', tolerance: 0.03,
        measure: (cs, em) => (parseFloat(cs.marginBottom) || 0) / em,
        option: (v) => parseFloat(v),
        show: (v) => String(Math.round(v * 100) / 100) + ' em',
      },
    };

    // The values of the three boxes for a computed style (null: unknown).
    function spacingOf(cs) {
      const out = {};
      const em = cs ? parseFloat(cs.fontSize) : 0;
      Object.keys(SPACING).forEach((id) => {
        if (!cs || !(em > 0)) { out[id] = null; return; }
        const v = SPACING[id].measure(cs, em);
        out[id] = Number.isFinite(v) ? v : null;
      });
      return out;
    }

    // What one paragraph box shows: { value, label } where value is the option
    // value to choose ('' for none) and label the first option's text.
    function spacingChoice(id, optionValues, value) {
      const box = SPACING[id];
      if (value === null || value === undefined) return { value: '', label: box.label };
      const hit = optionValues.find((v) => v !== '' && Math.abs(box.option(v) - value) <= box.tolerance + 1e-9);
      return hit !== undefined ? { value: hit, label: box.label } : { value: '', label: box.show(value) };
    }

    function alignmentOf(textAlign) {
      if (textAlign === 'start' || textAlign === '-webkit-auto' || textAlign === '-webkit-left') return 'left';
      if (textAlign === 'end' || textAlign === '-webkit-right') return 'right';
      if (textAlign === '-webkit-center') return 'center';
      return textAlign;
    }

    return { firstFamily, cssFamily, points, familyMissing, isGeneric, spacingOf, spacingChoice, alignmentOf, SPACING };
  })();

  let installedFonts = null;

  const ALIGN_BUTTONS = { left: 'btn-align-left', center: 'btn-align-center', right: 'btn-align-right', justify: 'btn-align-justify' };

  // The name shown for a block style, or '' for a name not in the table.
  function styleLabel(key) {
    const table = Commands.BLOCK_STYLES;
    const entry = table && key && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : null;
    if (!entry) return '';
    return typeof entry === 'string' ? entry : entry.label || '';
  }

  function setContext(kind) {
    document.querySelectorAll('.ribbon-tab.contextual').forEach((tab) => {
      tab.classList.toggle('hidden', !kind || tab.getAttribute('data-context') !== kind);
    });
  }

  function highlightTab(name) {
    document.querySelectorAll('.ribbon-tab, .ribbon-panel').forEach((n) => {
      n.classList.toggle('active', n.getAttribute('data-tab') === name);
    });
  }

  function selectTab(name) {
    if (name === 'file') {
      EditorFilePage.showBackstage(true);
      return;
    }
    // Forget the File page's remembered tab first, so closing the page does not
    // put the old highlight back over the chosen one.
    EditorFilePage.forgetTabBeforeBackstage();
    if (EditorFilePage.backstageOpen()) EditorFilePage.showBackstage(false);
    highlightTab(name);
  }

  function frameRange() {
    const win = state.doc && state.doc.defaultView;
    const sel = win && win.getSelection();
    return sel && sel.rangeCount ? sel.getRangeAt(0) : null;
  }

  // A list item has no paragraph style of its own: the status bar names its list
  // ("Bulleted list", "Numbered list", as the Home tab's buttons do), else ''.
  function listLabelAtCaret() {
    const range = frameRange();
    const node = range && range.startContainer;
    const start = node && (node.nodeType === 1 ? node : node.parentElement);
    const item = start && inFlow(start) ? start.closest('li') : null;
    if (!item || !inFlow(item) || !item.parentElement) return '';
    const list = item.parentElement.tagName;
    if (list === 'OL') return 'Numbered list';
    return list === 'UL' ? 'Bulleted list' : '';
  }

  function inFlow(node) {
    return !!node && !!state.flow && (node === state.flow || state.flow.contains(node));
  }

  // Does a non-collapsed range take in a picture? Asked of the pictures under
  // the range's common ancestor, never by copying the range's contents.
  function rangeHoldsImage(range) {
    if (range.collapsed) return false;
    const ca = range.commonAncestorContainer;
    if (ca.nodeType !== 1) return false;
    const imgs = ca.getElementsByTagName('img');
    for (let i = 0; i < imgs.length; i++) {
      if (range.intersectsNode(imgs[i])) return true;
    }
    return false;
  }

  function contextAt() {
    const r = frameRange();
    if (!r) return '';
    let node = r.commonAncestorContainer;
    if (node.nodeType !== 1) node = node.parentElement;
    if (!inFlow(node)) return '';
    if (rangeHoldsImage(r) || node.closest('img')) return 'image';
    if (node.closest('table') && inFlow(node.closest('table'))) return 'table';
    if (node.closest('.s-textbox') && inFlow(node.closest('.s-textbox'))) return 'textbox';
    return '';
  }

  async function loadInstalledFonts() {
    let families;
    try {
      families = await invoke('list_system_fonts');
    } catch {
      return;
    }
    if (!Array.isArray(families) || !families.length) return;
    families = families.filter((f) => typeof f === 'string' && f);
    if (!families.length) return;
    if (!families.some((f) => f.toLowerCase() === EditorFrame.BUNDLED_FAMILY.toLowerCase())) families.unshift(EditorFrame.BUNDLED_FAMILY);
    installedFonts = new Set(families.map((f) => f.toLowerCase()));
    const box = el('font-family');
    if (!box) return;
    while (box.options.length > 1) box.remove(1);
    families.forEach((f) => {
      const o = document.createElement('option');
      o.textContent = f;
      o.value = RibbonState.cssFamily(f);
      box.appendChild(o);
    });
    showFontAtCaret();
  }

  // Sets the families the Font box counts as installed (for checks that drive
  // the page from outside), without rebuilding the box.
  function setInstalledFonts(families) {
    installedFonts = new Set((Array.isArray(families) ? families : []).map((f) => String(f).toLowerCase()));
    if (state.ready) showFontAtCaret();
  }

  function anchorElement() {
    const win = state.doc && state.doc.defaultView;
    const sel = win && win.getSelection();
    if (!sel || !sel.rangeCount || !sel.anchorNode) return null;
    const node = sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentElement;
    return inFlow(node) ? node : null;
  }

  function showFontAtCaret() {
    const node = anchorElement();
    if (!node) return;
    const cs = state.doc.defaultView.getComputedStyle(node);
    const family = RibbonState.firstFamily(cs.fontFamily);
    const fbox = el('font-family');
    if (fbox && document.activeElement !== fbox) {
      const low = family.toLowerCase();
      const match = Array.from(fbox.options).find((o) => o.value && RibbonState.firstFamily(o.value).toLowerCase() === low);
      const missing = RibbonState.familyMissing(family, installedFonts);
      fbox.title = missing
        ? 'Font family: ' + family + ' is not installed on this computer, so the text is shown in another font'
        : 'Font family';
      if (match && !missing) {
        fbox.value = match.value;
        fbox.options[0].textContent = 'Font';
      } else {
        fbox.value = '';
        fbox.options[0].textContent = family || 'Font';
      }
    }
    const sbox = el('font-size');
    if (sbox && document.activeElement !== sbox) {
      const pt = RibbonState.points(parseFloat(cs.fontSize));
      const match = Array.from(sbox.options).find((o) => o.value !== '' && Number(o.value) === pt);
      if (match) {
        sbox.value = match.value;
        sbox.options[0].textContent = 'pt';
      } else {
        sbox.value = '';
        sbox.options[0].textContent = pt ? String(pt) : 'pt';
      }
    }
  }

  // `block` is the first selected block when the caller has it already.
  function showSpacingAtCaret(block) {
    const b = block === undefined ? Commands.selectedBlocks()[0] : block;
    const cs = b && !/^(TABLE|UL|OL)$/.test(b.nodeName) ? state.doc.defaultView.getComputedStyle(b) : null;
    const values = RibbonState.spacingOf(cs);
    Object.keys(values).forEach((id) => {
      const box = el(id);
      if (!box || document.activeElement === box || !box.options.length) return;
      const choice = RibbonState.spacingChoice(id, Array.from(box.options).map((o) => o.value), values[id]);
      box.value = choice.value;
      box.options[0].textContent = choice.label;
    });
  }

  // Whether a text's element draws a mark, from its computed style.
  const MARK_DRAWN = {
    bold: (cs) => cs.fontWeight === 'bold' || parseInt(cs.fontWeight, 10) >= 600,
    italic: (cs) => /italic|oblique/.test(cs.fontStyle),
    underline: (cs, node) => textDecorations(cs, node).includes('underline'),
  };

  // Decorations drawn on an element's text, its ancestors' included.
  function textDecorations(cs, node) {
    if (typeof cs.webkitTextDecorationsInEffect === 'string') return cs.webkitTextDecorationsInEffect;
    const win = state.doc.defaultView;
    let out = '';
    for (let n = node; n && n !== state.flow.parentNode; n = n.parentElement) {
      out += ' ' + (n === node ? cs : win.getComputedStyle(n)).textDecorationLine;
    }
    return out;
  }

  // Text the person does not see, which the engine's answer may pass over.
  const UNDRAWN = '[data-orvelpage-hidden], [data-orvelpage-generated]';

  // How many selected texts are looked at before the engine is asked.
  const MARK_PROBE = 64;

  // The engine's command state for a mark. The engine answers for a long
  // selection by visiting all of it (a tenth of a second for a whole long
  // document), so a selection is first probed from its start: one selected
  // text drawn without the mark settles the answer as false.
  function markState(range, mark) {
    if (range && !range.collapsed) {
      const root = range.commonAncestorContainer;
      const walker = state.doc.createTreeWalker(root.nodeType === 1 ? root : root.parentNode, 4);
      let node = range.startContainer.nodeType === 3 ? range.startContainer : null;
      if (!node) {
        walker.currentNode = range.startContainer.childNodes[range.startOffset] || range.startContainer;
        node = walker.currentNode.nodeType === 3 ? walker.currentNode : walker.nextNode();
      } else {
        walker.currentNode = node;
      }
      const win = state.doc.defaultView;
      for (let i = 0; node && i < MARK_PROBE; i++, node = walker.nextNode()) {
        if (range.comparePoint(node, 0) > 0) break;
        let text = node.data;
        if (node === range.endContainer) text = text.slice(0, range.endOffset);
        if (node === range.startContainer) text = text.slice(range.startOffset);
        if (!text.trim() || !node.parentElement || node.parentElement.closest(UNDRAWN)) continue;
        if (!MARK_DRAWN[mark](win.getComputedStyle(node.parentElement), node.parentElement)) return false;
      }
    }
    return state.doc.queryCommandState(mark);
  }

  function syncRibbonState() {
    if (!state.ready || !state.doc || !state.flow) return;
    showFontAtCaret();
    const blocks = Commands.selectedBlocks();
    const b = blocks[0] || null;
    showSpacingAtCaret(b);

    const picked = EditorCaret.pickedImage();
    state.flow.querySelectorAll('img[data-orvelpage-picked]').forEach((img) => {
      if (img !== picked) img.removeAttribute('data-orvelpage-picked');
    });
    if (picked && !picked.hasAttribute('data-orvelpage-picked')) picked.setAttribute('data-orvelpage-picked', '');
    const order = el('image-order-group');
    if (order) order.hidden = !(picked && picked.closest('.s-gallery'));

    setContext(contextAt());

    const style = Commands.currentStyle();
    const status = el('status-style');
    if (status) status.textContent = styleLabel(style) || listLabelAtCaret();

    const keepNext = el('chk-keep-with-next');
    if (keepNext) {
      const byRule = !!b && Paginate.keepWithNext(b) && !b.hasAttribute('data-keep-with-next');
      keepNext.checked = byRule || (blocks.length > 0 && blocks.every((x) => x.hasAttribute('data-keep-with-next')));
      if (!EditorRibbon.notReady(keepNext)) {
        keepNext.disabled = byRule;
        keepNext.title = byRule ? 'A heading always keeps with the paragraph after it'
          : 'Keep this paragraph on the same page as the next one';
      }
    }
    const together = el('chk-keep-together');
    if (together) together.checked = blocks.length > 0 && blocks.every((x) => x.hasAttribute('data-keep-together'));

    document.querySelectorAll('.ribbon [data-style]').forEach((n) => {
      n.classList.toggle('active', n.getAttribute('data-style') === style);
    });

    if (b) {
      const align = RibbonState.alignmentOf(state.doc.defaultView.getComputedStyle(b).textAlign);
      Object.keys(ALIGN_BUTTONS).forEach((a) => {
        const btn = el(ALIGN_BUTTONS[a]);
        if (btn) btn.classList.toggle('active', a === align);
      });
    }

    try {
      const range = frameRange();
      const marks = ['bold', 'italic', 'underline'].map((m) => !picked && markState(range, m));
      ['btn-bold', 'btn-italic', 'btn-underline'].forEach((id, i) => {
        const btn = el(id);
        if (btn) btn.classList.toggle('active', !!marks[i]);
      });
    } catch { /* the engine could not answer for this selection: keep the marks shown */ }

    const page = el('status-page');
    if (page) page.textContent = 'Page ' + EditorLayout.currentPage() + ' of ' + state.pages;

    PageView.follow();
  }

  root.EditorRibbonState = { RibbonState, contextAt, highlightTab, inFlow, loadInstalledFonts, selectTab,
    setContext, setInstalledFonts, showFontAtCaret, showSpacingAtCaret, styleLabel, syncRibbonState };

  EditorContext.on('highlightTab', highlightTab);
  EditorContext.on('selectTab', selectTab);
  EditorContext.on('setContext', setContext);
  EditorContext.on('syncRibbonState', syncRibbonState);
})(typeof window !== 'undefined' ? window : globalThis);
