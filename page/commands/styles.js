// CommandsStyles: block styles and paragraph formatting (a file of
// Commands, in page/commands/): a style applied to the selected blocks and
// read back, alignment, line height, spacing, first-line and block indents,
// the keep switches, and a list flattened into paragraphs.
(function (root) {
  'use strict';

  const { state, BLOCK_STYLES, MAX_INDENT_EM, elementOf, isEl, isPlainList, isUnit, retag, saveSelection,
    selectedBlocks, selectedCells, selection, styleTargets } = root.CommandsFlow || require('./flow.js');

  // ---- block styles and paragraph formatting ---------------------------------------------

  function flattenList(list, tag, cls, keep) {
    const made = [];
    Array.prototype.slice.call(list.children).forEach((item) => {
      if (item.tagName !== 'LI') return;
      const el = state.doc.createElement(tag.toLowerCase());
      el.className = cls;
      while (item.firstChild) el.appendChild(item.firstChild);
      if (!el.firstChild) el.appendChild(state.doc.createElement('br'));
      if (keep) keep.swap(item, el);
      made.push(el);
    });
    const frag = state.doc.createDocumentFragment();
    made.forEach((el) => { frag.appendChild(el); });
    if (keep && made.length) keep.swap(list, made[0]);
    list.parentNode.replaceChild(frag, list);
    return made;
  }

  function applyStyle(name) {
    const style = Object.prototype.hasOwnProperty.call(BLOCK_STYLES, name) ? BLOCK_STYLES[name] : null;
    if (!style) return;
    const keep = saveSelection();
    const targets = styleTargets(keep);
    if (!targets.length) return;
    targets.forEach((b) => {
      if (isUnit(b)) return;
      if (isPlainList(b)) { flattenList(b, style.tag, style.cls, keep); return; }
      const next = retag(b, style.tag, style.cls);
      if (keep && next !== b) keep.swap(b, next);
    });
    if (keep) keep.restore();
  }

  function styleKeyOf(block) {
    if (!isEl(block)) return '';
    const keys = Object.keys(BLOCK_STYLES);
    for (let i = 0; i < keys.length; i++) {
      const st = BLOCK_STYLES[keys[i]];
      if (block.tagName === st.tag && block.classList.contains(st.cls)) return keys[i];
    }
    return '';
  }

  function currentStyle() {
    const targets = styleTargets(null, true);
    const first = targets[0] || selectedBlocks()[0];
    if (!first) return '';
    if (isPlainList(first)) return '';
    // A cell of bare text reads as body text, which a style applied there makes it.
    if (first.tagName === 'TD' || first.tagName === 'TH') return 'body';
    return styleKeyOf(first);
  }

  function setProp(el, prop, value) {
    if (value === '' || value === null || value === undefined) el.style.removeProperty(prop);
    else el.style.setProperty(prop, String(value));
    if (el.getAttribute('style') !== null && !el.getAttribute('style').trim()) el.removeAttribute('style');
  }

  function align(how) {
    const cells = selectedCells();
    if (cells.length) {
      cells.forEach((c) => { setProp(c, 'text-align', how || ''); });
      return;
    }
    selectedBlocks().forEach((b) => { setProp(b, 'text-align', how || ''); });
  }

  function lineHeight(value) {
    selectedBlocks().forEach((b) => { setProp(b, 'line-height', value || ''); });
  }

  function spaceAfter(em) {
    selectedBlocks().forEach((b) => {
      if (em === '' || em === null || em === undefined) setProp(b, 'margin-bottom', '');
      else setProp(b, 'margin-bottom', String(em) + 'em');
    });
  }

  function firstLine(value) {
    selectedBlocks().forEach((b) => {
      setProp(b, 'text-indent', value || '');
      if (!value) setProp(b, 'padding-left', '');
      else if (String(value).charAt(0) === '-' && !b.style.getPropertyValue('padding-left')) {
        setProp(b, 'padding-left', String(value).slice(1));
      }
    });
  }

  function listItemAtCaret() {
    const s = selection();
    if (!s) return null;
    let el = elementOf(s.range.startContainer);
    while (el && el !== state.flow) {
      if (el.tagName === 'LI') return el;
      el = el.parentNode;
    }
    return null;
  }

  // A paragraph set in a size of its own holds its indent in ems of the
  // body's text, as the flow's markup writes it, so that the indent does not
  // follow the paragraph's size.
  const INDENT_IN_BODY_EMS = /^calc\((-?\d+(?:\.\d+)?) \* var\(--body-size\)\)$/;

  function indent(deltaEm) {
    const li = listItemAtCaret();
    if (li) {
      if (deltaEm > 0) CommandsLists.nestItem(li);
      else CommandsLists.liftItem(li);
      return;
    }
    selectedBlocks().forEach((b) => {
      const value = b.style.getPropertyValue('margin-left').trim();
      const inBody = INDENT_IN_BODY_EMS.exec(value);
      let now = parseFloat(inBody ? inBody[1] : value);
      if (!isFinite(now)) now = 0;
      const next = Math.max(0, Math.min(MAX_INDENT_EM, now + Number(deltaEm)));
      const ownSize = b.style.getPropertyValue('font-size') !== '';
      setProp(b, 'margin-left', next === 0 ? '' : ownSize ? 'calc(' + next + ' * var(--body-size))' : next + 'em');
    });
  }

  function flag(attr, on) {
    selectedBlocks().forEach((b) => {
      if (on) b.setAttribute(attr, '1');
      else b.removeAttribute(attr);
    });
  }

  function keepWithNext(on) { flag('data-keep-with-next', on); }
  function keepTogether(on) { flag('data-keep-together', on); }

  function blocksHave(attr) {
    const blocks = selectedBlocks();
    return blocks.length > 0 && blocks.every((b) => { return b.hasAttribute(attr); });
  }

  root.CommandsStyles = { align, applyStyle, blocksHave, currentStyle, firstLine, flattenList, indent, keepTogether,
    keepWithNext, lineHeight, listItemAtCaret, setProp, spaceAfter };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsStyles;
})(typeof window !== 'undefined' ? window : globalThis);
