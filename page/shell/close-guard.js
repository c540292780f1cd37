/* OrvelCloseGuard: holds the window's close while there is unsaved work and asks
 * whether to save, not save, or stay. The application says what counts as unsaved,
 * how to save and what to drop when the work is given up. Its dialog is the page's
 * one question dialog (`question`): every other question asked in that look is it. */
(function (root) {
  'use strict';

  // A question in the close guard's look, as a modal dialog: resolves with
  // the answer of the button pressed, or `cancel` when the person presses
  // Escape. Options:
  //   title, titleId  the heading and its id (the dialog is labelled by it)
  //   className       classes beside "ov-close-guard"
  //   body            what goes between the heading and the buttons: texts
  //                   (each a paragraph) and elements
  //   buttons         [label, answer, class] in order
  //   cancel          the answer Escape gives
  //   focus           the answer of the button that takes the focus (the first's when absent)
  //   doc             the document (the page's when absent)
  // Without a document the answer is `cancel` at once.
  function question(options) {
    const o = options || {};
    const d = o.doc || (typeof document !== 'undefined' ? document : null);
    if (!d) return Promise.resolve(o.cancel);
    return new Promise((resolve) => {
      const dlg = d.createElement('dialog');
      dlg.className = 'ov-close-guard' + (o.className ? ' ' + o.className : '');
      dlg.setAttribute('aria-labelledby', o.titleId);
      const h = d.createElement('h2');
      h.id = o.titleId;
      h.textContent = o.title;
      dlg.appendChild(h);
      for (const part of o.body || []) {
        if (typeof part !== 'string') {
          dlg.appendChild(part);
          continue;
        }
        const p = d.createElement('p');
        p.textContent = part;
        dlg.appendChild(p);
      }
      const row = d.createElement('div');
      row.className = 'ov-close-guard-actions';
      let done = false;
      function finish(answer) {
        if (done) return;
        done = true;
        try { if (dlg.open && dlg.close) dlg.close(); } catch { /* closed already */ }
        dlg.remove();
        resolve(answer);
      }
      let focused = null;
      for (const [label, answer, cls] of o.buttons || []) {
        const btn = d.createElement('button');
        btn.type = 'button';
        btn.className = cls;
        btn.textContent = label;
        btn.addEventListener('click', () => { finish(answer); });
        row.appendChild(btn);
        if (!focused && (o.focus === undefined || o.focus === answer)) focused = btn;
      }
      dlg.appendChild(row);
      dlg.addEventListener('cancel', (ev) => { ev.preventDefault(); finish(o.cancel); });
      dlg.addEventListener('keydown', (ev) => {
        if (ev.key === 'Escape') { ev.preventDefault(); ev.stopPropagation(); finish(o.cancel); }
      });
      d.body.appendChild(dlg);
      if (typeof dlg.showModal === 'function') { try { dlg.showModal(); } catch { dlg.setAttribute('open', ''); } }
      else dlg.setAttribute('open', '');
      if (focused) focused.focus();
    });
  }

  function ask(what, action, doc) {
    return question({
      doc,
      title: 'Unsaved changes',
      titleId: 'ov-close-guard-title',
      body: ['This ' + (what || 'document') + ' has changes that are not saved. Save them before ' + (action || 'closing') + '?'],
      buttons: [['Save', 'save', 'ov-close-guard-save'], ["Don't save", 'discard', 'ov-close-guard-discard'],
        ['Cancel', 'cancel', 'ov-close-guard-cancel']],
      cancel: 'cancel',
    });
  }

  // `shell` is the application shell's global object (window.__ORVEL__ by default).
  function install(options, shell) {
    const o = options || {};
    const api = shell || (typeof window !== 'undefined' ? window.__ORVEL__ : null);
    const win = api && api.window && typeof api.window.getCurrent === 'function' ? api.window.getCurrent() : null;
    if (!win || typeof win.onCloseRequested !== 'function') return null;
    const what = o.what || 'document';
    let leaving = false;
    function dirty() {
      // A guard that cannot tell whether the work is saved asks as if it were not.
      try { return !!o.isDirty(); } catch { return true; }
    }
    function leave() {
      leaving = true;
      return Promise.resolve(win.destroy());
    }
    function onClose(ev) {
      if (leaving) return undefined;
      if (!dirty()) return undefined;
      if (ev && typeof ev.preventDefault === 'function') ev.preventDefault();
      const question = typeof o.ask === 'function' ? Promise.resolve(o.ask(what)) : ask(what);
      return question.then((answer) => {
        if (answer === 'save') {
          return Promise.resolve().then(() => { return o.save(); }).then((ok) => {
            if (ok === true) return leave();
            return undefined;
          }, () => { return undefined; });
        }
        if (answer === 'discard') {
          return Promise.resolve().then(() => { if (typeof o.discard === 'function') return o.discard(); })
            .catch(() => { /* a failed discard does not keep the window open */ })
            .then(leave);
        }
        return undefined;
      });
    }
    const unlisten = win.onCloseRequested(onClose);
    return { handler: onClose, unlisten: unlisten, leaving: function () { return leaving; } };
  }

  const OrvelCloseGuard = { install: install, ask: ask, question: question };
  root.OrvelCloseGuard = OrvelCloseGuard;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelCloseGuard;
})(typeof window !== 'undefined' ? window : globalThis);
