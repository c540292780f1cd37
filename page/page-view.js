// PageView: how the pages are looked at: "scroll" (one column of pages),
// "one" (a page at a time, turned instead of scrolled) or "two" (a spread of
// two pages, turned in pairs). Nothing here changes the flow, the pagination
// or what is saved; the choice is a preference kept in local storage.
//
// The flow is one editable column and cannot be in two places, so in "two" the
// caret's page is the live frame in its slot and the page facing it is a copy
// in a second frame, never edited. The copy holds only the spread's pages and
// those of the spreads either side: what comes before them gives way to one
// empty block as tall, so every page kept stands where it stands live.
(function (root) {
  'use strict';

  const KEY = 'page.view';
  const MODES = ['scroll', 'one', 'two'];
  const SPREAD_GAP = 24;
  const COPY_PAUSE_MS = 400;
  const WHEEL_TURN = 120;
  const QUIET_MS = 350;
  const SWIPE_PX = 32;
  // Pages kept in the copy before the spread and after it, so that a turn to
  // the next or the previous spread finds its facing page already there.
  const COPY_AROUND = 2;
  const FILLER = 'facing-filler';

  const s = {
    mode: 'scroll',
    shown: 0,
    wheel: 0,
    lastTurn: 0,
    touch: null,
    facing: null,
    copyTimer: null,
    copiedHeight: -1,
    // What the copy holds: its pages (lo..hi), the spread it was made for, the
    // live flow's child index of its first kept node, and where that node's
    // first element stood (in the frame's coordinates).
    copied: null,
    hooks: null,
  };

  function doc() {
    return root.document || null;
  }

  function byId(id) {
    const d = doc();
    return d ? d.getElementById(id) : null;
  }

  function hook(name, ...args) {
    const h = s.hooks && s.hooks[name];
    return typeof h === 'function' ? h(...args) : undefined;
  }

  function now() {
    return Date.now();
  }

  function readStored() {
    try {
      const v = root.localStorage.getItem(KEY);
      return MODES.includes(v) ? v : 'scroll';
    } catch {
      return 'scroll';
    }
  }

  function writeStored(v) {
    try {
      root.localStorage.setItem(KEY, v);
    } catch {
      // a window whose storage cannot be written keeps the choice until it closes
    }
  }

  function count() {
    return Math.max(1, Number(hook('pages')) || 1);
  }

  function zoom() {
    const z = Number(hook('zoom'));
    return z > 0 ? z : 1;
  }

  function active() {
    return s.mode === 'one' || s.mode === 'two';
  }

  function facingFrame() {
    if (s.facing) return s.facing;
    const stage = byId('doc-stage');
    if (!stage) return null;
    const f = doc().createElement('iframe');
    f.id = 'doc-facing';
    f.className = 'page-view-facing';
    f.title = 'Facing page';
    f.tabIndex = -1;
    f.hidden = true;
    f.addEventListener('load', () => facingLoaded(f));
    stage.appendChild(f);
    s.facing = f;
    return f;
  }

  function hideFacing() {
    if (s.facing) s.facing.hidden = true;
  }

  function setLabel(text) {
    const at = byId('page-view-at');
    if (at && at.textContent !== text) at.textContent = text;
  }

  function setTurnButtons(prevOff, nextOff) {
    const prev = byId('page-view-prev');
    const next = byId('page-view-next');
    if (prev) prev.disabled = prevOff;
    if (next) next.disabled = nextOff;
  }

  // Places the frames for the page shown; nothing in "scroll".
  function layout() {
    if (!active()) return;
    const frame = byId('doc-frame');
    const stage = byId('doc-stage');
    const scroller = byId('doc-scroll');
    if (!frame || !stage) return;
    const n = count();
    s.shown = Math.min(Math.max(0, s.shown), n - 1);
    const z = zoom();
    const top = Number(hook('pageTop', s.shown)) || 0;
    const height = (i) => Number(hook('pageHeight', i)) || 0;
    if (s.mode === 'one') {
      stage.style.width = (Number(hook('width')) || 0) * z + 'px';
      stage.style.height = height(s.shown) * z + 'px';
      frame.style.left = '0px';
      frame.style.transformOrigin = '0 0';
      frame.style.transform = 'translateY(' + -top * z + 'px) scale(' + z + ')';
      hideFacing();
      setLabel('Page ' + (s.shown + 1) + ' of ' + n);
      setTurnButtons(s.shown === 0, s.shown >= n - 1);
    } else {
      const first = s.shown - (s.shown % 2);
      const other = s.shown === first ? first + 1 : first;
      const pair = other < n;
      const w = (Number(hook('width')) || 0) * z;
      const slot = (i) => (i === first ? 0 : w + SPREAD_GAP);
      stage.style.width = 2 * w + SPREAD_GAP + 'px';
      stage.style.height = Math.max(height(s.shown), pair ? height(other) : 0) * z + 'px';
      frame.style.left = slot(s.shown) + 'px';
      frame.style.transformOrigin = '0 0';
      frame.style.transform = 'translateY(' + -top * z + 'px) scale(' + z + ')';
      if (pair) {
        const f = facingFrame();
        if (f) {
          f.hidden = false;
          f.style.width = frame.style.width;
          f.style.height = frame.style.height;
          f.style.left = slot(other) + 'px';
          f.style.transform = 'translateY(' + -(Number(hook('pageTop', other)) || 0) * z + 'px) scale(' + z + ')';
          const held = s.copied;
          if (!held || other < held.lo || other > held.hi) makeCopy();
          else if (frame.offsetHeight !== s.copiedHeight || held.first !== first) scheduleCopy();
        }
        setLabel('Pages ' + (first + 1) + '\u2013' + (first + 2) + ' of ' + n);
      } else {
        hideFacing();
        setLabel('Page ' + (first + 1) + ' of ' + n);
      }
      setTurnButtons(first === 0, first + 2 >= n);
    }
    if (scroller) scroller.scrollTop = 0;
  }

  function clearScrollLayout() {
    const frame = byId('doc-frame');
    if (frame) frame.style.left = '';
    hideFacing();
  }

  // The frame coordinates of an element's box: top and bottom.
  function spanOf(node) {
    const r = node.getBoundingClientRect();
    const y = node.ownerDocument.defaultView ? node.ownerDocument.defaultView.scrollY : 0;
    return { top: r.top + y, bottom: r.bottom + y };
  }

  // The live flow's child nodes from..to (indexes) that lie on the band of
  // heights [top, bottom): from the first element reaching into it to the
  // last element starting in it.
  function flowSpan(flow, top, bottom) {
    const nodes = flow.childNodes;
    let from = -1;
    let to = -1;
    for (let i = 0; i < nodes.length; i++) {
      const n = nodes[i];
      if (n.nodeType !== 1) continue;
      const b = spanOf(n);
      if (b.top >= bottom && b.bottom > b.top) break;
      if (from < 0 && b.bottom > top) from = i;
      if (from >= 0) to = i;
    }
    return { from, to };
  }

  // A positioned layer of the page (page boxes, line numbers) keeps the
  // children that lie on the band; a small one is kept whole.
  function layerCopy(layer, top, bottom) {
    const out = layer.cloneNode(false);
    for (const c of layer.childNodes) {
      if (c.nodeType === 1) {
        const b = spanOf(c);
        if (b.bottom < top || b.top > bottom) continue;
      }
      out.appendChild(c.cloneNode(true));
    }
    return out;
  }

  // The markup of the copy for pages lo..hi, and where its flow starts.
  function copyOf(flow, lo, hi) {
    const d = flow.ownerDocument;
    const top = Number(hook('pageTop', lo)) || 0;
    const bottom = (Number(hook('pageTop', hi)) || 0) + (Number(hook('pageHeight', hi)) || 0);
    const span = flowSpan(flow, top, bottom);
    const html = d.documentElement.cloneNode(false);
    if (d.head) html.appendChild(d.head.cloneNode(true));
    const body = d.body.cloneNode(false);
    html.appendChild(body);
    let offset = 0;
    let keptTop = null;
    for (const c of d.body.childNodes) {
      if (c === flow) {
        const f = flow.cloneNode(false);
        if (span.from > 0) {
          const first = flow.childNodes[span.from];
          const view = d.defaultView;
          const flowBox = spanOf(flow);
          const fcs = view.getComputedStyle(flow);
          const inner = flowBox.top + (parseFloat(fcs.borderTopWidth) || 0) + (parseFloat(fcs.paddingTop) || 0);
          keptTop = spanOf(first).top;
          const filler = d.createElement('div');
          filler.setAttribute('data-orvelpage-generated', FILLER);
          filler.setAttribute('contenteditable', 'false');
          const height = Math.max(0, keptTop - inner - (parseFloat(view.getComputedStyle(first).marginTop) || 0));
          filler.setAttribute('style', 'display:block;margin:0;padding:0;border:0;height:' + height + 'px');
          f.appendChild(filler);
          offset = span.from;
        }
        if (span.from >= 0) {
          for (let i = span.from; i <= span.to; i++) f.appendChild(flow.childNodes[i].cloneNode(true));
        }
        body.appendChild(f);
      } else if (c.nodeType === 1 && c.hasAttribute('data-orvelpage-generated') && c.childElementCount > 8) {
        body.appendChild(layerCopy(c, top, bottom));
      } else {
        body.appendChild(c.cloneNode(true));
      }
    }
    const markup = (d.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '') + html.outerHTML;
    return { markup, offset, keptTop };
  }

  function makeCopy() {
    if (s.copyTimer) {
      clearTimeout(s.copyTimer);
      s.copyTimer = null;
    }
    if (s.mode !== 'two') return;
    const f = facingFrame();
    const frame = byId('doc-frame');
    const flow = hook('flow');
    if (!f || !flow || !flow.ownerDocument.body) return;
    s.copiedHeight = frame ? frame.offsetHeight : -1;
    const n = count();
    const first = s.shown - (s.shown % 2);
    const lo = Math.max(0, first - COPY_AROUND);
    const hi = Math.min(n - 1, first + 1 + COPY_AROUND);
    const made = copyOf(flow, lo, hi);
    s.copied = { lo, hi, first, offset: made.offset, keptTop: made.keptTop };
    hook('copy', f, made.markup);
  }

  function scheduleCopy() {
    if (s.mode !== 'two') return;
    if (s.copyTimer) clearTimeout(s.copyTimer);
    s.copyTimer = setTimeout(() => {
      s.copyTimer = null;
      makeCopy();
    }, COPY_PAUSE_MS);
  }

  function show(i) {
    s.shown = Math.max(0, Math.min(count() - 1, Math.trunc(Number(i) || 0)));
    layout();
  }

  function setMode(mode) {
    if (!MODES.includes(mode)) return;
    const changed = mode !== s.mode;
    s.mode = mode;
    writeStored(mode);
    const d = doc();
    if (d) d.documentElement.dataset.pageView = active() ? 'pages' : 'scroll';
    const scroller = byId('doc-scroll');
    if (scroller) scroller.classList.toggle('page-view-pages', active());
    for (const [id, m] of [['btn-view-scroll', 'scroll'], ['btn-view-pages', 'one'], ['btn-view-two', 'two']]) {
      const b = byId(id);
      if (b) b.setAttribute('aria-pressed', m === mode ? 'true' : 'false');
    }
    if (active()) s.shown = Math.max(0, Number(hook('caretPage')) || 0);
    if (mode === 'two') makeCopy();
    else hideFacing();
    if (changed) {
      if (!active()) clearScrollLayout();
      hook('relayout');
      if (!active()) hook('revealCaret');
    } else {
      layout();
    }
  }

  function turn(by) {
    if (!active()) return false;
    const n = count();
    let target;
    if (s.mode === 'two') {
      const first = s.shown - (s.shown % 2);
      target = Math.min(Math.max(0, first + 2 * Math.sign(by)), n - 1);
      if (target - (target % 2) === first) return false;
    } else {
      target = Math.min(Math.max(0, s.shown + Math.sign(by)), n - 1);
      if (target === s.shown) return false;
    }
    s.lastTurn = now();
    show(target);
    return true;
  }

  function onWheel(e) {
    if (!active() || e.ctrlKey) return;
    e.preventDefault();
    s.wheel += e.deltaY;
    if (Math.abs(s.wheel) >= WHEEL_TURN && now() - s.lastTurn >= QUIET_MS) {
      const by = s.wheel > 0 ? 1 : -1;
      s.wheel = 0;
      turn(by);
    }
  }

  function onTouchStart(e) {
    s.touch = e.touches && e.touches.length === 1 ? { x: e.touches[0].clientX, y: e.touches[0].clientY } : null;
  }

  function onTouchEnd(e) {
    const start = s.touch;
    s.touch = null;
    if (!start || !active()) return;
    const t = e.changedTouches && e.changedTouches[0];
    if (!t) return;
    const dx = t.clientX - start.x;
    const dy = t.clientY - start.y;
    const d = Math.abs(dx) >= Math.abs(dy) ? dx : dy;
    if (Math.abs(d) < SWIPE_PX) return;
    turn(d < 0 ? 1 : -1);
  }

  function listenTurns(target) {
    target.addEventListener('wheel', onWheel, { passive: false });
    target.addEventListener('touchstart', onTouchStart, { passive: true });
    target.addEventListener('touchend', onTouchEnd, { passive: true });
  }

  function follow() {
    if (!active()) return;
    const page = Math.max(0, Number(hook('caretPage')) || 0);
    if (page === s.shown || now() - s.lastTurn <= QUIET_MS) return;
    if (s.mode === 'two' && page - (page % 2) === s.shown - (s.shown % 2)) scheduleCopy();
    show(page);
  }

  function showElement(element) {
    if (!active() || !element) return false;
    const y = Number(hook('flowTopOf', element)) || 0;
    show(Number(hook('pageAt', y)) || 0);
    return true;
  }

  function afterZoom() {
    layout();
  }

  // The place of a caret position as child indexes from the flow.
  function pathOf(flow, node) {
    const path = [];
    for (let n = node; n && n !== flow; n = n.parentNode) {
      const parent = n.parentNode;
      if (!parent) return null;
      path.unshift(Array.prototype.indexOf.call(parent.childNodes, n));
    }
    return path;
  }

  function followPath(flow, path) {
    let n = flow;
    for (const i of path) {
      if (!n.childNodes || i >= n.childNodes.length) break;
      n = n.childNodes[i];
    }
    return n;
  }

  function caretAt(d, x, y) {
    if (typeof d.caretRangeFromPoint === 'function') {
      const r = d.caretRangeFromPoint(x, y);
      return r ? { node: r.startContainer, offset: r.startOffset } : null;
    }
    if (typeof d.caretPositionFromPoint === 'function') {
      const p = d.caretPositionFromPoint(x, y);
      return p ? { node: p.offsetNode, offset: p.offset } : null;
    }
    return null;
  }

  function pressInCopy(e, copyDoc) {
    if (e.button !== 0) return;
    e.preventDefault();
    const live = hook('flow');
    if (!live) return;
    const liveDoc = live.ownerDocument;
    const Margin = root.MarginSelect;
    if (Margin && typeof Margin.press === 'function') {
      const relayed = new (liveDoc.defaultView.MouseEvent)('mousedown', {
        clientX: e.clientX, clientY: e.clientY, button: 0, detail: e.detail, shiftKey: e.shiftKey, bubbles: true,
      });
      if (Margin.press(relayed)) {
        s.lastTurn = 0;
        follow();
        return;
      }
    }
    const flow = copyDoc.querySelector('.flow') || copyDoc.getElementById('flow');
    const at = caretAt(copyDoc, e.clientX, e.clientY);
    if (!flow || !at || !flow.contains(at.node)) return;
    const path = pathOf(flow, at.node);
    if (!path) return;
    if (s.copied && s.copied.keptTop !== null) {
      // The filler stands for the live flow's nodes before the first kept one.
      if (path[0] === 0) return;
      path[0] += s.copied.offset - 1;
    }
    const node = followPath(live, path);
    const length = node.nodeType === 3 ? node.data.length : node.childNodes.length;
    live.focus({ preventScroll: true });
    const sel = liveDoc.getSelection();
    const r = liveDoc.createRange();
    r.setStart(node, Math.min(at.offset, length));
    r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
    s.lastTurn = 0;
    follow();
    scheduleCopy();
  }

  // The filler's height comes from the live layout, whose margins may
  // collapse otherwise than beside an empty block: the first kept element is
  // moved to exactly where it stands live.
  function alignFiller(flow) {
    const filler = flow.firstElementChild;
    if (!s.copied || s.copied.keptTop === null || !filler || filler.getAttribute('data-orvelpage-generated') !== FILLER) {
      return;
    }
    const first = filler.nextElementSibling;
    if (!first) return;
    const off = s.copied.keptTop - spanOf(first).top;
    if (Math.abs(off) >= 0.01) filler.style.height = Math.max(0, parseFloat(filler.style.height) + off) + 'px';
  }

  function facingLoaded(f) {
    const d = f.contentDocument;
    if (!d) return;
    const flow = d.querySelector('.flow');
    if (flow) {
      flow.setAttribute('contenteditable', 'false');
      flow.setAttribute('spellcheck', 'false');
      alignFiller(flow);
    }
    if (d.body) d.body.style.cursor = 'text';
    d.addEventListener('mousedown', (e) => pressInCopy(e, d), true);
    const Margin = root.MarginSelect;
    if (Margin && typeof Margin.mount === 'function') Margin.mount(d);
    listenTurns(d);
  }

  function mount(frameDoc) {
    if (!frameDoc) return;
    listenTurns(frameDoc);
    frameDoc.addEventListener('input', () => scheduleCopy());
    s.copied = null;
    if (active()) {
      s.shown = 0;
      if (s.mode === 'two') makeCopy();
      layout();
    }
  }

  function init(hooks) {
    s.hooks = hooks || {};
    const scroller = byId('doc-scroll');
    if (scroller) listenTurns(scroller);
    for (const [id, m] of [['btn-view-scroll', 'scroll'], ['btn-view-pages', 'one'], ['btn-view-two', 'two']]) {
      const b = byId(id);
      if (b) b.addEventListener('click', () => setMode(m));
    }
    const prev = byId('page-view-prev');
    const next = byId('page-view-next');
    if (prev) prev.addEventListener('click', () => turn(-1));
    if (next) next.addEventListener('click', () => turn(1));
    const stored = readStored();
    if (stored !== 'scroll') setMode(stored);
    else s.mode = 'scroll';
  }

  const PageView = {
    init,
    setMode,
    turn,
    show,
    follow,
    showElement,
    afterZoom,
    mount,
    active,
    mode: () => s.mode,
    shown: () => s.shown,
    facing: () => s.facing,
    SPREAD_GAP,
    COPY_PAUSE_MS,
    WHEEL_TURN,
    QUIET_MS,
    SWIPE_PX,
  };

  root.PageView = PageView;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageView;
})(typeof window !== 'undefined' ? window : globalThis);
