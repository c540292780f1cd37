// CommandsMarks: character formatting (a file of Commands, page/commands/):
// bold, italic and the other marks through the engine's editing commands,
// colours, fonts and sizes, clearing, and the format painter's copy and paint.
(function (root) {
  'use strict';

  const { state, elementOf, isEl, selectedBlocks, selection, setRange } = root.CommandsFlow || require('./flow.js');
  const { align, applyStyle, currentStyle, setProp } = root.CommandsStyles || require('./styles.js');

  // ---- character formatting ---------------------------------------------------------------

  // The one way this layer runs an engine editing command. A refusal does nothing.
  function inline(command, value) {
    if (!state.doc || typeof state.doc.execCommand !== 'function') return false;
    try {
      state.doc.execCommand('styleWithCSS', false, true);
      return value === undefined ? state.doc.execCommand(command, false) : state.doc.execCommand(command, false, value);
    } catch {
      return false;
    }
  }

  // Whether the engine reports a mark as on over the selection.
  function engineState(command) {
    if (!state.doc || typeof state.doc.queryCommandState !== 'function') return false;
    try { return !!state.doc.queryCommandState(command); } catch { return false; }
  }

  function bold() { inline('bold'); }
  function italic() { inline('italic'); }
  function underline() { inline('underline'); }
  function strike() { inline('strikeThrough'); }
  function superscript() { inline('superscript'); }
  function subscript() { inline('subscript'); }
  function textColour(c) { inline('foreColor', c); }
  function highlight(c) { inline('hiliteColor', c); }

  function clearFormat() {
    inline('removeFormat');
    selectedBlocks().forEach((b) => { b.removeAttribute('style'); });
  }

  function fontFamily(family) {
    if (!family) return;
    inline('fontName', family);
  }

  function fontSize(pt) {
    const s = selection();
    const blocks = selectedBlocks();
    const value = pt ? String(pt) + 'pt' : '';
    const collapsed = !s || s.range.collapsed;
    const whole = !collapsed && blocks.length > 0 && (blocks.length > 1 ||
      s.range.toString().trim() === blocks[0].textContent.trim());
    if (collapsed || whole) {
      blocks.forEach((b) => {
        setProp(b, 'font-size', value);
        if (!whole) return;
        Array.prototype.forEach.call(b.querySelectorAll('[style]'), (inner) => {
          setProp(inner, 'font-size', '');
        });
      });
      return;
    }
    // Inside one block's text: wrap the selected content in a size span. A selection
    // that starts between blocks (no selected block) is left alone rather than putting
    // whole paragraphs inside a span.
    if (blocks.length !== 1 || !value) {
      if (blocks.length === 1 && !value) setProp(blocks[0], 'font-size', '');
      return;
    }
    try {
      const range = s.range;
      const span = state.doc.createElement('span');
      span.style.setProperty('font-size', value);
      span.appendChild(range.extractContents());
      range.insertNode(span);
      const r = state.doc.createRange();
      r.selectNodeContents(span);
      setRange(r);
    } catch { /* the range cannot be wrapped: nothing happens */ }
  }

  function noHighlight(c) {
    return /^(transparent|rgba\(0,\s*0,\s*0,\s*0\))$/.test(String(c || '').trim());
  }

  function copyFormat() {
    if (!state.doc) return null;
    const win = state.doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel || !sel.rangeCount || !sel.anchorNode) return null;
    const el = elementOf(sel.anchorNode);
    if (!state.flow || !isEl(el) || !state.flow.contains(el)) return null;
    const cs = win.getComputedStyle(el);
    const weight = cs.fontWeight;
    const deco = cs.textDecorationLine || cs.textDecoration || '';
    const px = parseFloat(cs.fontSize);
    return {
      style: currentStyle(),
      bold: weight === 'bold' || (!isNaN(Number(weight)) && Number(weight) >= 600),
      italic: cs.fontStyle === 'italic',
      underline: deco.indexOf('underline') >= 0,
      strike: deco.indexOf('line-through') >= 0,
      colour: cs.color || '',
      highlight: cs.backgroundColor || '',
      font: cs.fontFamily || '',
      sizePt: isFinite(px) ? Math.round(px * 0.75 * 10) / 10 : 0,
      align: cs.textAlign || '',
    };
  }

  // Paints a format record. Everything is set, never toggled: a mark the text still
  // has after clearing (a heading's bold) is not turned off by running its command.
  function pasteFormat(format) {
    if (!format) return;
    const s = selection();
    if (!s || s.range.collapsed) return;
    inline('removeFormat');
    [['bold', 'bold'], ['italic', 'italic'], ['underline', 'underline'], ['strike', 'strikeThrough']]
      .forEach((pair) => {
        if (format[pair[0]] && !engineState(pair[1])) inline(pair[1]);
      });
    if (format.colour) inline('foreColor', format.colour);
    if (format.highlight && !noHighlight(format.highlight)) inline('hiliteColor', format.highlight);
    if (format.font) inline('fontName', format.font);
    if (format.sizePt) fontSize(String(format.sizePt));
    if (format.style) applyStyle(format.style);
    if (format.align && format.align !== 'start') align(format.align);
  }

  root.CommandsMarks = { bold, clearFormat, copyFormat, fontFamily, fontSize, highlight, italic, pasteFormat, strike,
    subscript, superscript, textColour, underline };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsMarks;
})(typeof window !== 'undefined' ? window : globalThis);
