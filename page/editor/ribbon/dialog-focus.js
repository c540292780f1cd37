// ---- Dialogs and the keyboard ------------------------------------------------
//
// A shown dialog (a `.modal` without `data-modeless`) holds the keyboard: its
// own controls take the keys, Tab goes round inside it, and the document
// behind it hears none (see `dialogKeyInFrame`). When a dialog is hidden, by
// whatever road (its buttons, Escape, a caller's class change), the focus goes
// back where it was when the dialog was shown, unless the dialog's own work has
// put it somewhere else on purpose. Both ends are watched on the dialogs'
// class attribute, so every road that shows or hides one is covered. The File
// page gives the keys back the same way.
(function (root) {
  'use strict';

  const { el, state } = EditorContext;

  // Per dialog shown: the element that had the focus before it (null for none)
  // and the document's selection then.
  const dialogReturns = new Map();

  // Controls in the window's chrome give the keys back to the document: a press
  // on them never meant to take the keys from it.
  const CHROME_CONTROLS = '.ribbon, .status-bar';

  // The shown dialog that holds the keyboard (the last in the markup when
  // several are up), or null.
  function blockingDialog() {
    const shown = document.querySelectorAll('.modal:not(.hidden):not([data-modeless])');
    return shown.length ? shown[shown.length - 1] : null;
  }

  // A control that can take the focus: in the page, enabled and not in a hidden part.
  function visibleControl(node) {
    return node instanceof HTMLElement && node.isConnected && !node.disabled && !node.closest('[hidden], .hidden');
  }

  // The controls of a dialog that Tab reaches, in order.
  function dialogControls(modal) {
    const all = modal.querySelectorAll('input:not([type="hidden"]), select, textarea, button, a[href], [tabindex]:not([tabindex="-1"])');
    return Array.from(all).filter(visibleControl);
  }

  // Gives a dialog the focus: the field its `data-first-field` names, else its
  // first field, else its main button, else its first button, else the dialog
  // itself.
  function focusInDialog(modal) {
    const fields = Array.from(modal.querySelectorAll('input:not([type="hidden"]), select, textarea')).filter(visibleControl);
    const named = fields.find((f) => f.id && f.id === modal.getAttribute('data-first-field'));
    const main = EditorNotices.dialogMainButton(modal);
    let target = named || fields[0] || (visibleControl(main) ? main : null) || dialogControls(modal)[0];
    if (!target) {
      target = modal.querySelector('.modal-content') || modal;
      if (!target.hasAttribute('tabindex')) target.setAttribute('tabindex', '-1');
    }
    try { target.focus({ preventScroll: true }); } catch { /* focus is a courtesy */ }
  }

  function dialogShown(modal) {
    const active = document.activeElement;
    const had = active && active !== document.body && !modal.contains(active) ? active : null;
    const sel = EditorCaret.frameSelection();
    dialogReturns.set(modal, { to: had, range: sel && sel.rangeCount ? sel.getRangeAt(0).cloneRange() : null });
    if (modal.classList.contains('modal') && !modal.contains(document.activeElement)) focusInDialog(modal);
  }

  // The document takes the keys again, its caret and selection as they are now,
  // or as they were when the dialog was shown if the selection was lost since.
  function focusDocumentAgain(range) {
    if (!state.ready || !state.doc || !state.flow) return;
    const sel = EditorCaret.frameSelection();
    if (sel && !sel.rangeCount && range && range.startContainer.isConnected && state.flow.contains(range.startContainer)) {
      sel.addRange(range);
    }
    EditorHome.focusFrameFlow();
  }

  function dialogHidden(modal) {
    const back = dialogReturns.get(modal) || { to: null, range: null };
    dialogReturns.delete(modal);
    const active = document.activeElement;
    const frame = el('doc-frame');
    // The dialog's work put the focus somewhere on purpose (the document, a field).
    if (active && active !== document.body && !modal.contains(active) && !active.closest(CHROME_CONTROLS)) return;
    const other = blockingDialog();
    if (other) {
      if (back.to && other.contains(back.to) && visibleControl(back.to)) back.to.focus({ preventScroll: true });
      else focusInDialog(other);
      return;
    }
    const to = back.to;
    if (to && to !== frame && visibleControl(to) && !to.closest(CHROME_CONTROLS)) {
      to.focus({ preventScroll: true });
      if (document.activeElement === to) return;
    }
    focusDocumentAgain(back.range);
  }

  // Watches every dialog's class attribute for the moments it is shown and
  // hidden; the File page's too, which gives the keys back the same way when it
  // closes (it takes no focus when it opens: its tab or item pressed has it).
  function watchDialogFocus() {
    const observer = new MutationObserver((records) => {
      if (!window.document) return; // the page is closing
      for (const r of records) {
        const modal = r.target;
        const wasHidden = /(^|\s)hidden(\s|$)/.test(r.oldValue || '');
        const hidden = modal.classList.contains('hidden');
        if (wasHidden && !hidden) dialogShown(modal);
        else if (!wasHidden && hidden) dialogHidden(modal);
      }
    });
    for (const modal of document.querySelectorAll('.modal, #backstage')) {
      observer.observe(modal, { attributes: true, attributeFilter: ['class'], attributeOldValue: true });
    }
  }

  // Keys in the window while a dialog holds the keyboard: Tab goes round inside
  // the dialog, and a key pressed outside every dialog (on the window itself, a
  // control behind the dialog) only brings the focus into it, Enter pressing its
  // main button; Escape goes on to close it.
  function onDialogKeyInWindow(e) {
    const modal = blockingDialog();
    if (!modal) return;
    // Shift+Tab may come as the toolkit's left tab, a key without a name.
    if (e.key === 'Tab' || e.keyCode === 9) {
      const controls = dialogControls(modal);
      if (!controls.length) { e.preventDefault(); return; }
      const at = controls.indexOf(document.activeElement);
      let next = null;
      if (at < 0) next = e.shiftKey ? controls[controls.length - 1] : controls[0];
      else if (!e.shiftKey && at === controls.length - 1) next = controls[0];
      else if (e.shiftKey && at === 0) next = controls[controls.length - 1];
      if (next) {
        e.preventDefault();
        next.focus({ preventScroll: true });
      }
      return;
    }
    // A key in a shown dialog's own control is that dialog's.
    const target = e.target instanceof Element ? e.target : null;
    if (target && target.closest('.modal:not(.hidden)')) return;
    if (e.key === 'Escape') return;
    // Not for the control behind the dialog that had the focus (Enter or Space
    // would press it).
    e.preventDefault();
    focusInDialog(modal);
    if (e.key === 'Enter') pressDialogMain(modal);
  }

  function pressDialogMain(modal) {
    const button = EditorNotices.dialogMainButton(modal);
    if (button && !button.disabled) button.click();
  }

  // A key that reaches the document while a dialog holds the keyboard (the focus
  // was put back behind it) is the dialog's: Enter presses its main button,
  // Escape closes it, any other key only gives the dialog the focus. Runs first,
  // in the frame window's capture phase.
  function dialogKeyInFrame(e) {
    const modal = blockingDialog();
    if (!modal) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.key === 'Escape') {
      EditorFilePage.closeAllModals();
      return;
    }
    focusInDialog(modal);
    if (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.metaKey && !e.altKey && !e.isComposing) pressDialogMain(modal);
  }

  // The shell's own questions (`dialog` elements: the close guard, the
  // changed-on-disk and format questions, the large-file question) are removed
  // once answered, which leaves the focus on nothing: the keys go back to the
  // document then, unless the answer put them somewhere or a dialog or the File
  // page is up.
  function watchShellQuestions() {
    new MutationObserver((records) => {
      if (!window.document) return; // the page is closing
      const gone = records.some((r) => Array.from(r.removedNodes).some((n) => n.nodeName === 'DIALOG'));
      const active = document.activeElement;
      if (!gone || (active && active !== document.body) || blockingDialog() || EditorFilePage.backstageOpen()) return;
      focusDocumentAgain(null);
    }).observe(document.body, { childList: true });
  }

  root.EditorDialogFocus = { blockingDialog, onDialogKeyInWindow, watchDialogFocus, watchShellQuestions };

  EditorContext.on('dialogKeyInFrame', dialogKeyInFrame);
})(typeof window !== 'undefined' ? window : globalThis);
