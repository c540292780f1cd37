// Sections with pages of their own, inside a pass: every block of the flow is
// marked with its section and set in at its section's text width (one rule per
// distinct inset, in a stylesheet of the frame's own), and after the pass the
// generated elements are marked with the section of the page they belong to,
// so print puts each on its section's paper.
(function (root) {
  'use strict';

  const Flow = root.PaginateFlow || require('./paginate-flow.js');
  const { MARKS, docOf, styleOf, px, isGenerated } = Flow;
  const { GEN, SECT, INSET } = MARKS;

  const INSET_SHEET = 'ruvivudod-section-insets';

  function sheet(d, id, value) {
    let s = d.getElementById(id);
    if (!s) {
      s = d.createElement('style');
      s.id = id;
      s.setAttribute(GEN, value);
      (d.head || d.documentElement).appendChild(s);
    }
    return s;
  }

  function round2(v) {
    return Math.round(v * 100) / 100;
  }

  // Marks every block of the flow with its section and sets it in at that
  // section's width (`insets` from `PageGeometry.sectionLayout`). Answers a
  // function (el, sectionId) that sets in one more element the same way (a
  // notes block drawn later in the pass), or null without insets, when the
  // stylesheet an earlier pass left is emptied.
  function placeSections(flow, insets) {
    const d = docOf(flow);
    const s = sheet(d, INSET_SHEET, 'insets');
    s.textContent = '';
    if (!insets) return null;
    const keys = new Set();
    const rules = [];
    const setIn = (el, id) => {
      const inset = insets[id] || insets[''];
      if (!inset) return;
      const cs = styleOf(el);
      const ownLeft = cs ? px(cs.marginLeft) : 0;
      const ownRight = cs ? px(cs.marginRight) : 0;
      const box = !cs || cs.boxSizing === 'border-box' ? 0 :
        px(cs.paddingLeft) + px(cs.paddingRight) + px(cs.borderLeftWidth) + px(cs.borderRightWidth);
      const left = round2(ownLeft + inset.left);
      const right = round2(ownRight + inset.right);
      const width = round2(Math.max(0, inset.width - ownLeft - ownRight - box));
      const key = left + '_' + right + '_' + width;
      el.setAttribute(INSET, key);
      if (!keys.has(key)) {
        keys.add(key);
        rules.push('[' + INSET + '="' + key + '"]{margin-left:' + left + 'px!important;margin-right:' + right +
          'px!important;max-width:' + width + 'px!important}');
      }
    };
    let current = '';
    const marked = [];
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      const id = Object.prototype.hasOwnProperty.call(insets, current) ? current : '';
      c.setAttribute(SECT, id);
      if (!isGenerated(c)) marked.push([c, id]);
      if (c.hasAttribute('data-section') && c.hasAttribute('data-page-break')) current = c.getAttribute('data-section');
    }
    // Styles are read for every block first and written once, so the engine
    // lays the flow out once for the whole walk.
    for (const [c, id] of marked) setIn(c, id);
    s.textContent = rules.join('\n');
    // Writing the sheet, even unchanged, makes the engine style and lay out
    // the whole flow again (half a second in an 80-page document), so a late
    // element writes it only when it needs a rule no block had.
    return (el, id) => {
      const had = rules.length;
      setIn(el, id);
      if (rules.length !== had) s.textContent = rules.join('\n');
    };
  }

  // Gives each generated element the section of its page: a page-starting
  // spacer belongs to the page it begins, anything else to the block above.
  function markGenerated(flow) {
    let last = '';
    const kids = Array.from(flow.children);
    for (let i = 0; i < kids.length; i++) {
      const c = kids[i];
      if (!isGenerated(c)) {
        last = c.getAttribute(SECT) || '';
        continue;
      }
      let id = last;
      if (c.classList.contains('page-gap') && c.hasAttribute('data-page-start')) {
        for (let j = i + 1; j < kids.length; j++) {
          if (!isGenerated(kids[j])) { id = kids[j].getAttribute(SECT) || ''; break; }
        }
      }
      c.setAttribute(SECT, id);
    }
  }

  const PaginateSections = { placeSections, markGenerated };

  root.PaginateSections = PaginateSections;
  if (typeof module !== 'undefined' && module.exports) module.exports = PaginateSections;
})(typeof window !== 'undefined' ? window : globalThis);
