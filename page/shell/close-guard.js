/* OrvelCloseGuard: holds the window's close while there is unsaved work and asks
 * whether to save, not save, or stay. The application says what counts as unsaved,
 * how to save and what to drop when the work is given up. */
(function (root) {
  'use strict';

  function ask(what, action, doc) {
    const d = doc || (typeof document !== 'undefined' ? document : null);
    if (!d) return Promise.resolve('cancel');
    return new Promise((resolve) => {
      const dlg = d.createElement('dialog');
      dlg.className = 'ov-close-guard';
      dlg.setAttribute('aria-labelledby', 'ov-close-guard-title');
      const h = d.createElement('h2');
      h.id = 'ov-close-guard-title';
      h.textContent = 'Unsaved changes';
      const p = d.createElement('p');
      p.textContent = 'This ' + (what || 'document') + ' has changes that are not saved. Save them before ' + (action || 'closing') + '?';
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
      let save = null;
      [['Save', 'save', 'ov-close-guard-save'], ["Don't save", 'discard', 'ov-close-guard-discard'],
        ['Cancel', 'cancel', 'ov-close-guard-cancel']].forEach((b) => {
        const btn = d.createElement('button');
        btn.type = 'button';
        btn.className = b[2];
        btn.textContent = b[0];
        btn.addEventListener('click', () => { finish(b[1]); });
        row.appendChild(btn);
        if (!save) save = btn;
      });
      dlg.addEventListener('cancel', (ev) => { ev.preventDefault(); finish('cancel'); });
      dlg.addEventListener('keydown', (ev) => {
        if (ev.key === 'Escape') { ev.preventDefault(); ev.stopPropagation(); finish('cancel'); }
      });
      dlg.appendChild(h);
      dlg.appendChild(p);
      dlg.appendChild(row);
      d.body.appendChild(dlg);
      if (typeof dlg.showModal === 'function') { try { dlg.showModal(); } catch { dlg.setAttribute('open', ''); } }
      else dlg.setAttribute('open', '');
      save.focus();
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

  const OrvelCloseGuard = { install: install, ask: ask };
  root.OrvelCloseGuard = OrvelCloseGuard;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelCloseGuard;
})(typeof window !== 'undefined' ? window : globalThis);
