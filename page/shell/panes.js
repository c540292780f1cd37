// Panes: side panes whose width the person drags, or sets from the keyboard.
//
// Panes.resizable({ handle, variable, key, min, max, initial, edge }) makes the
// handle a focusable separator that sets the CSS custom property `variable`
// on the root element, in CSS pixels clamped to [min, max]. `edge` "start"
// means the pane lies before the handle (it grows as the pointer moves right),
// "end" that it lies after it. The width is remembered under
// "vazovoduzed.pane." + key when a drag ends and on every key move; a double
// click forgets it and restores `initial`. Returns { set, reset, width,
// destroy }, or null without a handle.
(function (root) {
  'use strict';

  const PREFIX = 'vazovoduzed.pane.';
  const STEP = 10;
  const BIG_STEP = 50;

  function readWidth(key) {
    try {
      const raw = window.localStorage.getItem(PREFIX + key);
      const n = raw === null ? NaN : Number(raw);
      return Number.isFinite(n) ? n : null;
    } catch {
      return null;
    }
  }

  function storeWidth(key, value) {
    try {
      if (value === null) window.localStorage.removeItem(PREFIX + key);
      else window.localStorage.setItem(PREFIX + key, String(Math.round(value)));
    } catch {
      // A storage that refuses keeps the width for this window only.
    }
  }

  function clampWidth(value, min, max) {
    return Math.min(max, Math.max(min, value));
  }

  function resizable(options) {
    const o = options || {};
    const handle = o.handle;
    if (!handle) return null;
    const min = Number(o.min) || 0;
    const max = Math.max(min, Number(o.max) || min);
    const initial = clampWidth(Number(o.initial) || min, min, max);
    const towardsEnd = o.edge === 'end';
    const root = document.documentElement;
    const stored = o.key ? readWidth(o.key) : null;
    let current = clampWidth(stored === null ? initial : stored, min, max);

    function set(value, remember) {
      current = clampWidth(Math.round(value), min, max);
      root.style.setProperty(o.variable, current + 'px');
      handle.setAttribute('aria-valuenow', String(current));
      if (remember && o.key) storeWidth(o.key, current);
      return current;
    }

    handle.setAttribute('role', 'separator');
    handle.setAttribute('aria-orientation', 'vertical');
    handle.setAttribute('aria-valuemin', String(min));
    handle.setAttribute('aria-valuemax', String(max));
    if (!handle.hasAttribute('aria-label')) handle.setAttribute('aria-label', 'Resize the pane');
    handle.tabIndex = 0;
    set(current, false);

    let drag = null;
    function onDown(e) {
      if (e.button !== undefined && e.button !== 0) return;
      drag = { x: e.clientX, width: current, id: e.pointerId };
      if (handle.setPointerCapture && e.pointerId !== undefined) handle.setPointerCapture(e.pointerId);
      handle.classList.add('dragging');
      e.preventDefault();
    }
    function onMove(e) {
      if (!drag) return;
      const delta = e.clientX - drag.x;
      set(drag.width + (towardsEnd ? -delta : delta), false);
    }
    function onUp() {
      if (!drag) return;
      drag = null;
      handle.classList.remove('dragging');
      if (o.key) storeWidth(o.key, current);
    }
    function onKey(e) {
      const step = e.shiftKey ? BIG_STEP : STEP;
      let next = null;
      if (e.key === 'ArrowRight') next = current + (towardsEnd ? -step : step);
      else if (e.key === 'ArrowLeft') next = current + (towardsEnd ? step : -step);
      else if (e.key === 'Home') next = min;
      else if (e.key === 'End') next = max;
      if (next === null) return;
      e.preventDefault();
      set(next, true);
    }
    function reset() {
      if (o.key) storeWidth(o.key, null);
      set(initial, false);
    }

    handle.addEventListener('pointerdown', onDown);
    handle.addEventListener('pointermove', onMove);
    handle.addEventListener('pointerup', onUp);
    handle.addEventListener('pointercancel', onUp);
    handle.addEventListener('keydown', onKey);
    handle.addEventListener('dblclick', reset);

    return {
      set: (value) => set(value, true),
      reset,
      width: () => current,
      destroy() {
        handle.removeEventListener('pointerdown', onDown);
        handle.removeEventListener('pointermove', onMove);
        handle.removeEventListener('pointerup', onUp);
        handle.removeEventListener('pointercancel', onUp);
        handle.removeEventListener('keydown', onKey);
        handle.removeEventListener('dblclick', reset);
      },
    };
  }

  const Panes = { resizable, PREFIX };
  root.Panes = Panes;
  if (typeof module !== 'undefined' && module.exports) module.exports = Panes;
})(typeof window !== 'undefined' ? window : globalThis);
