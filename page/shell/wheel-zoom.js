// OrvelWheelZoom: Ctrl (Cmd on macOS) + wheel and touchpad-pinch zoom.
//
// attach({ get, set, min, max, scroller, enabled }) watches the window's
// document; add(target, toTop) watches another document too (a frame's),
// with toTop(event) giving the pointer in window coordinates. For each zoom
// event the engine's own page zoom is always stopped; when enabled, the
// factor is multiplied, clamped to [min, max], handed to set(value, at), and
// the scroller is moved so the point under the pointer stays where it was.
// Returns { add, remove, detach, handle(event, toTop) }.
(function (root) {
  'use strict';

  const NOTCH = 100;        // pixels of wheel travel per mouse-wheel notch
  const STEP = 1.1;         // zoom per notch
  const MAX_NOTCHES = 3;
  const LINE = 16;          // pixels per line in line delta mode
  const PAGE = 800;         // pixels per page in page delta mode
  const PINCH = 0.01;       // exponent per pixel of a smooth delta
  const EPSILON = 1e-9;

  function isMac(nav) {
    return /Mac|iPhone|iPad/.test((nav && (nav.platform || nav.userAgent)) || '');
  }

  // The zoom factor of one wheel event: a mouse wheel moves by notches of
  // 100 pixels, 1.1 each, at most three an event; anything finer (a
  // touchpad, a pinch) zooms smoothly by e^(-delta x 0.01).
  function wheelFactor(deltaY, deltaMode) {
    let px = Number(deltaY) || 0;
    if (deltaMode === 1) px *= LINE;
    else if (deltaMode === 2) px *= PAGE;
    if (px === 0) return 1;
    if (Math.abs(px) >= NOTCH) {
      const notches = Math.min(MAX_NOTCHES, Math.abs(px) / NOTCH);
      const f = Math.pow(STEP, notches);
      return px < 0 ? f : 1 / f;
    }
    return Math.exp(-px * PINCH);
  }

  function clamp(v, lo, hi) {
    return Math.min(hi, Math.max(lo, v));
  }

  function attach(options) {
    const o = options || {};
    const min = Number.isFinite(o.min) ? o.min : 0.25;
    const max = Number.isFinite(o.max) ? o.max : 2.5;
    const mac = isMac(typeof navigator !== 'undefined' ? navigator : null);
    const watched = new Map();   // event target -> listener

    function isZoomEvent(event) {
      return mac ? (event.metaKey || event.ctrlKey) : event.ctrlKey;
    }

    function handle(event, toTop) {
      if (!isZoomEvent(event)) return false;
      event.preventDefault();
      if (typeof o.enabled === 'function' && o.enabled(event) === false) return true;
      const before = Number(o.get());
      if (!(before > 0)) return true;
      const next = clamp(before * wheelFactor(event.deltaY, event.deltaMode), min, max);
      if (Math.abs(next - before) < EPSILON) return true;
      const at = toTop ? toTop(event) : { x: event.clientX, y: event.clientY };
      const scroller = typeof o.scroller === 'function' ? o.scroller() : null;
      let keep = null;
      if (scroller && at) {
        const box = scroller.getBoundingClientRect();
        const ox = at.x - box.left;
        const oy = at.y - box.top;
        keep = { ox, oy, left: scroller.scrollLeft + ox, top: scroller.scrollTop + oy };
      }
      o.set(next, at);
      if (keep) {
        const after = Number(o.get());
        const ratio = after / before;
        scroller.scrollLeft = keep.left * ratio - keep.ox;
        scroller.scrollTop = keep.top * ratio - keep.oy;
      }
      return true;
    }

    function add(target, toTop) {
      if (!target || watched.has(target)) return;
      const listener = (event) => handle(event, toTop);
      watched.set(target, listener);
      target.addEventListener('wheel', listener, { capture: true, passive: false });
    }

    function remove(target) {
      const listener = watched.get(target);
      if (!listener) return;
      watched.delete(target);
      try {
        target.removeEventListener('wheel', listener, { capture: true });
      } catch { /* a document that went away with its frame */ }
    }

    function detach() {
      Array.from(watched.keys()).forEach(remove);
    }

    if (typeof window !== 'undefined' && !o.noWindow) add(window, null);
    return { add, remove, detach, handle };
  }

  const OrvelWheelZoom = { attach, wheelFactor };
  root.OrvelWheelZoom = OrvelWheelZoom;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelWheelZoom;
})(typeof window !== 'undefined' ? window : globalThis);
