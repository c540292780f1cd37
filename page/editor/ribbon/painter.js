// The format painter: copies the formatting at the caret and puts it on the
// text selected next. One click paints once; a double click keeps painting
// until Escape or another click on the button. The paint happens when a
// selection has just been made (mouse button or key coming up), never when
// the button goes down, which would read the selection about to be replaced.
(function (root) {
  'use strict';

  const { el, state, toast } = EditorContext;

  // The frame's listeners reach the painter through these hooks; each is empty
  // until the painter is wired.
  const painterHooks = { paint: null, escape: null, keyPaint: null };

  // Frame documents already listened on.
  const painterDocs = new WeakSet();

  const PAINT_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'a', 'A']);

  // Does a key coming up finish a keyboard selection worth painting?
  function isPaintKey(event) {
    const ctrlA = (event.ctrlKey || event.metaKey) && (event.key === 'a' || event.key === 'A');
    if (!event.shiftKey && !ctrlA) return false;
    return PAINT_KEYS.has(event.key);
  }

  function wireFormatPainter() {
    const button = el('btn-format-painter');
    let held = null;
    let sticky = false;

    function say(text) {
      const slot = el('status-paginate');
      if (slot) slot.textContent = text;
    }

    function start(keep) {
      const format = state.ready ? Commands.copyFormat() : null;
      if (!format) {
        toast('Put the caret in the text whose formatting you want first');
        return;
      }
      held = format;
      sticky = keep;
      if (button) button.classList.add('active');
      if (state.flow) state.flow.classList.add('painting');
      say(sticky ? 'Painting formatting. Escape to stop.' : 'Select the text to paint.');
    }

    function stop() {
      held = null;
      sticky = false;
      if (button) button.classList.remove('active');
      if (state.flow) state.flow.classList.remove('painting');
      say('');
    }

    function paint() {
      if (!held || !state.doc) return;
      const sel = state.doc.defaultView.getSelection();
      if (!sel || !sel.rangeCount || sel.isCollapsed) return;
      if (!state.flow || !state.flow.contains(sel.anchorNode)) return;
      const kept = sel.getRangeAt(0).cloneRange();
      const format = held;
      EditorEdit.edit('paint', () => {
        const now = state.doc.defaultView.getSelection();
        // Focusing the flow can collapse a selection made while the pointer
        // was on the ribbon: put the painted range back first.
        if (!now.rangeCount || now.isCollapsed) {
          now.removeAllRanges();
          now.addRange(kept);
        }
        Commands.pasteFormat(format);
      })();
      if (!sticky) stop();
    }

    function escape(event) {
      if (event.key === 'Escape' && held) stop();
    }

    function keyPaint(event) {
      if (held && isPaintKey(event)) paint();
    }

    if (button) {
      button.addEventListener('click', () => {
        if (held) stop(); else start(false);
      });
      // A double click delivers two clicks first (start, stop); it ends on.
      button.addEventListener('dblclick', () => {
        if (held) stop();
        start(true);
      });
    }
    window.addEventListener('keydown', escape);
    painterHooks.paint = paint;
    painterHooks.escape = escape;
    painterHooks.keyPaint = keyPaint;
  }

  // Listens on a newly mounted frame document, once each, for the mouse button
  // and keys; every mouse-button-up in the flow reaches the document, so the
  // flow itself gets no listener (it would paint twice for one release).
  function bindPainter(doc) {
    if (!doc || painterDocs.has(doc)) return;
    painterDocs.add(doc);
    doc.addEventListener('mouseup', () => { if (painterHooks.paint) painterHooks.paint(); });
    doc.addEventListener('keydown', (e) => { if (painterHooks.escape) painterHooks.escape(e); });
    doc.addEventListener('keyup', (e) => { if (painterHooks.keyPaint) painterHooks.keyPaint(e); });
  }

  root.EditorPainter = { bindPainter, isPaintKey, painterHooks, wireFormatPainter };

  EditorContext.on('bindPainter', bindPainter);
})(typeof window !== 'undefined' ? window : globalThis);
