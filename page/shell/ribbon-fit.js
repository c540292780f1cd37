// RibbonFit: keeps the open ribbon panel within the window's width by moving
// controls into their group's More menu and back again; a panel is fitted
// again each time it opens.
//
// Markup contract:
//   data-shed="n"      on a control (or the label or split wrapper drawn for
//                      it): the order of leaving, 1 first, fractions between;
//                      a control without it never leaves.
//   data-floor="n"     on a group: how many sheddable controls it keeps while
//                      the panel can be made to fit by shedding elsewhere
//                      (default and minimum 1).
//   data-more-menu     the container inside a More where shed controls go,
//                      into a div.more-shed at its top.
//   data-permanent     a More shown even when nothing is shed; any other
//                      More is hidden while it holds nothing.
//
// A control is moved, never copied: every id stays unique at every width.
// The position it came from is held by an empty comment node.
(function (root) {
  'use strict';

  // ---- pure decisions ------------------------------------------------------

  // The order in which the sheddable controls of one panel leave.
  // items: [{ group, shed, index }] with `group` a key per group, `shed` the
  // control's order and `index` its place in the panel in document order.
  // floors: group key -> floor. Returns the items' positions in `items`.
  // First everything above the groups' floors goes, lowest shed first (on a
  // tie the control further right first); only then the controls the floors
  // kept, in the same order, so a group keeps its floor for as long as the
  // panel can be made to fit otherwise.
  function shedPlan(items, floors) {
    const byGroup = new Map();
    items.forEach((it, pos) => {
      if (!byGroup.has(it.group)) byGroup.set(it.group, []);
      byGroup.get(it.group).push(pos);
    });
    const cmp = (a, b) => (items[a].shed - items[b].shed) || (items[b].index - items[a].index);
    const first = [];
    const last = [];
    byGroup.forEach((list, group) => {
      const floor = Math.max(1, Math.floor(Number(floors && floors[group]) || 1));
      list.sort(cmp);
      const free = Math.max(0, list.length - floor);
      list.forEach((pos, i) => (i < free ? first : last).push(pos));
    });
    return first.sort(cmp).concat(last.sort(cmp));
  }

  function shedValue(node) {
    const v = parseFloat(node.getAttribute('data-shed'));
    return Number.isFinite(v) ? v : null;
  }

  // ---- the page ------------------------------------------------------------

  const homes = new Map();    // shed control -> comment marking its place
  let frameHandle = 0;
  let lastWidth = -1;

  function groupsOf(panel) {
    return Array.from(panel.querySelectorAll('.ribbon-group'));
  }

  // The menu a group's shed controls go to: its own More, or the Styles
  // panel for the style gallery.
  function moreMenuOf(group) {
    return group.querySelector('details.group-more [data-more-menu]') ||
      group.querySelector('details.style-more:not(.insert-dropdown) [data-more-menu]');
  }

  function moreOf(menu) {
    return menu ? menu.closest('details') : null;
  }

  // The controls of a group that may leave, in document order: those carrying
  // data-shed that are not inside another such control.
  function sheddable(group) {
    return Array.from(group.querySelectorAll('[data-shed]')).filter((n) => {
      const up = n.parentElement && n.parentElement.closest('[data-shed]');
      return !(up && group.contains(up)) && shedValue(n) !== null;
    });
  }

  function shedBox(menu) {
    let box = menu.querySelector(':scope > .more-shed');
    if (!box) {
      box = menu.ownerDocument.createElement('div');
      box.className = 'more-shed';
      menu.insertBefore(box, menu.firstChild);
    }
    return box;
  }

  function overflows(panel) {
    return panel.scrollWidth > panel.clientWidth + 1;
  }

  function restore(node) {
    const mark = homes.get(node);
    if (!mark) return;
    homes.delete(node);
    if (mark.parentNode) {
      mark.parentNode.insertBefore(node, mark);
      mark.parentNode.removeChild(mark);
    }
  }

  function syncMore(group) {
    const menu = moreMenuOf(group);
    const more = moreOf(menu);
    if (!more) return;
    const box = menu.querySelector(':scope > .more-shed');
    const holds = !!(box && box.firstChild);
    if (box && !holds) box.remove();
    if (!more.hasAttribute('data-permanent')) {
      more.hidden = !holds && !menuHoldsOther(menu);
      if (more.hidden) more.open = false;
    }
    const controls = sheddable(group);
    group.classList.toggle('ribbon-group-shed-all',
      controls.length > 0 && controls.every((c) => homes.has(c)));
  }

  // A More whose menu has content of its own beyond the shed box (none in the
  // ribbon today) stays shown.
  function menuHoldsOther(menu) {
    return Array.from(menu.children).some((c) => !c.classList.contains('more-shed'));
  }

  function placeShed(node, menu, index) {
    const box = shedBox(menu);
    node.setAttribute('data-shed-index', String(index));
    const after = Array.from(box.children).find((c) =>
      Number(c.getAttribute('data-shed-index')) > index);
    box.insertBefore(node, after || null);
  }

  function shed(it) {
    if (homes.has(it.node)) return;
    const mark = it.node.ownerDocument.createComment('shed');
    it.node.parentNode.insertBefore(mark, it.node);
    homes.set(it.node, mark);
    placeShed(it.node, moreMenuOf(it.g), it.index);
  }

  // One panel's controls in the order they leave, everything brought home.
  function prepare(panel) {
    const groups = groupsOf(panel);
    groups.forEach((g) => sheddable(g).forEach(restore));
    groups.forEach(syncMore);
    const items = [];
    const floors = {};
    groups.forEach((g, gi) => {
      if (!moreMenuOf(g)) return;
      floors[gi] = parseFloat(g.getAttribute('data-floor')) || 1;
      sheddable(g).forEach((node) => items.push({ group: gi, shed: shedValue(node), index: items.length, node, g }));
    });
    const plan = shedPlan(items, floors).map((pos) => items[pos]);
    return { panel, groups, plan, lo: 1, hi: plan.length };
  }

  // Sheds exactly the first k controls of the plan, the others at home.
  function apply(p, k) {
    p.plan.forEach((it, i) => { if (i >= k) restore(it.node); });
    p.plan.forEach((it, i) => { if (i < k) shed(it); });
    p.groups.forEach(syncMore);
  }

  // The fewest controls to shed so the open panel fits, found by halving for
  // all open panels at once: each round writes every panel's trial and then
  // measures them all, so a relayout costs a handful of layouts however many
  // controls move. (The More button that appears with the first shed
  // control can make one shed control worse than none; the search then
  // settles on a count that fits, never on one that overflows.)
  function relayout() {
    if (typeof document === 'undefined') return;
    const content = document.querySelector('.ribbon .ribbon-content');
    if (!content) return;
    // The open panel only: the others are not laid out while closed, and
    // each is fitted as it opens.
    const panels = Array.from(document.querySelectorAll('.ribbon .ribbon-panel.active')).map(prepare);
    // Those that overflow with everything at home search [1, all]; the
    // answer is the least count that fits, or all when none does.
    const searching = panels.filter((p) => p.panel.clientWidth > 0 && p.plan.length && overflows(p.panel));
    let open = searching.filter((p) => p.lo < p.hi);
    while (open.length) {
      open.forEach((p) => apply(p, (p.lo + p.hi) >> 1));
      open.forEach((p) => {
        const k = (p.lo + p.hi) >> 1;
        if (overflows(p.panel)) p.lo = k + 1; else p.hi = k;
      });
      open = open.filter((p) => p.lo < p.hi);
    }
    searching.forEach((p) => apply(p, p.hi));
    lastWidth = content.clientWidth;
  }

  function schedule() {
    if (frameHandle) return;
    frameHandle = requestAnimationFrame(() => {
      frameHandle = 0;
      const content = document.querySelector('.ribbon .ribbon-content');
      if (content && content.clientWidth !== lastWidth) relayout();
    });
  }

  // ---- Mores: placing, opening one at a time, closing -------------------

  const MORE = 'details.group-more';

  // A group's More, or the Styles panel, which is the style gallery's More.
  const PLACED = 'details.group-more, details.style-more:not(.insert-dropdown)';

  function placeMore(more) {
    const menu = more.querySelector(':scope > [data-more-menu], :scope > .group-more-menu');
    const summary = more.querySelector(':scope > summary');
    if (!menu || !summary) return;
    const win = more.ownerDocument.defaultView;
    const s = summary.getBoundingClientRect();
    menu.style.position = 'fixed';
    menu.style.right = 'auto';
    const w = menu.offsetWidth;
    const h = menu.offsetHeight;
    menu.style.left = Math.max(8, Math.min(s.left, win.innerWidth - w - 8)) + 'px';
    menu.style.top = Math.max(8, Math.min(s.bottom + 4, win.innerHeight - h - 8)) + 'px';
  }

  function openMenus(root) {
    return Array.from(root.querySelectorAll('.ribbon details[open]'));
  }

  function onToggle(event) {
    const more = event.target;
    if (!(more instanceof HTMLElement) || !more.open || !more.closest('.ribbon') || !more.matches(PLACED)) return;
    placeMore(more);
    if (!more.matches(MORE)) return;
    more.ownerDocument.querySelectorAll('.ribbon ' + MORE + '[open]').forEach((other) => {
      if (other !== more && !other.contains(more) && !more.contains(other)) other.open = false;
    });
  }

  function onPointerDown(event) {
    const doc = event.currentTarget.nodeType === 9 ? event.currentTarget : document;
    doc.querySelectorAll('.ribbon ' + MORE + '[open]').forEach((more) => {
      if (!more.contains(event.target)) more.open = false;
    });
  }

  function onKeyDown(event) {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    const doc = event.currentTarget.nodeType === 9 ? event.currentTarget : document;
    const open = openMenus(doc);
    const mores = open.filter((d) => d.matches(MORE));
    if (!mores.length) return;
    // The innermost open menu inside an open More, else the More itself.
    const inside = open.filter((d) => mores.some((m) => m !== d && m.contains(d)));
    const candidates = inside.length ? inside : mores;
    const innermost = candidates.find((d) => !candidates.some((o) => o !== d && d.contains(o)));
    innermost.open = false;
    const summary = innermost.querySelector(':scope > summary');
    if (summary) summary.focus();
    event.preventDefault();
  }

  // A window that is not shown (a conversion's) never fits its ribbon; one
  // that is shown later fits it then.
  function start() {
    if (typeof document === 'undefined' || !document.querySelector('.ribbon')) return;
    if (document.visibilityState === 'hidden') {
      document.addEventListener('visibilitychange', function shown() {
        if (document.visibilityState === 'hidden') return;
        document.removeEventListener('visibilitychange', shown);
        start();
      });
      return;
    }
    document.addEventListener('toggle', onToggle, true);
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('resize', schedule);
    const content = document.querySelector('.ribbon .ribbon-content');
    if (content && typeof ResizeObserver === 'function') new ResizeObserver(schedule).observe(content);
    // Only the open panel is laid out (the ribbon's style sheet skips the
    // others), so a panel is fitted as it opens, before it is drawn.
    const opened = new MutationObserver((records) => {
      if (records.some((r) => !/(^|\s)active(\s|$)/.test(r.oldValue || '') && r.target.classList.contains('active'))) relayout();
    });
    document.querySelectorAll('.ribbon .ribbon-panel').forEach((panel) => {
      opened.observe(panel, { attributes: true, attributeFilter: ['class'], attributeOldValue: true });
    });
    // Fitted before the first frame rather than now: a page that draws its
    // controls and icons as it starts asks for a fit once they are in, and a
    // fit now would lay the whole window out once more for nothing.
    schedule();
    // Web fonts change the width of every label once they arrive.
    if (document.fonts && document.fonts.ready) document.fonts.ready.then(relayout, () => {});
  }

  const RibbonFit = { relayout, shedPlan };

  root.RibbonFit = RibbonFit;
  if (typeof document !== 'undefined') {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
    else start();
  }
  if (typeof module !== 'undefined' && module.exports) module.exports = RibbonFit;
})(typeof window !== 'undefined' ? window : globalThis);
