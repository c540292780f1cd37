/* OrvelCloseGuard: holds the window's close while there is unsaved work and asks
 * whether to save, not save, or stay. The application says what counts as unsaved,
 * how to save and what to drop when the work is given up. */
(function () {
  'use strict';

  function ask(what, action, doc) {
    var d = doc || (typeof document !== 'undefined' ? document : null);
    if (!d) return Promise.resolve('cancel');
    return new Promise(function (resolve) {
      var dlg = d.createElement('dialog');
      dlg.className = 'ov-close-guard';
      dlg.setAttribute('aria-labelledby', 'ov-close-guard-title');
      var h = d.createElement('h2');
      h.id = 'ov-close-guard-title';
      h.textContent = 'Unsaved changes';
      var p = d.createElement('p');
      p.textContent = 'This ' + (what || 'document') + ' has changes that are not saved. Save them before ' + (action || 'closing') + '?';
      var row = d.createElement('div');
      row.className = 'ov-close-guard-actions';
      var done = false;
      function finish(answer) {
        if (done) return;
        done = true;
        try { if (dlg.open && dlg.close) dlg.close(); } catch (e) { /* closed already */ }
        dlg.remove();
        resolve(answer);
      }
      var save = null;
      [['Save', 'save', 'ov-close-guard-save'], ["Don't save", 'discard', 'ov-close-guard-discard'],
        ['Cancel', 'cancel', 'ov-close-guard-cancel']].forEach(function (b) {
        var btn = d.createElement('button');
        btn.type = 'button';
        btn.className = b[2];
        btn.textContent = b[0];
        btn.addEventListener('click', function () { finish(b[1]); });
        row.appendChild(btn);
        if (!save) save = btn;
      });
      dlg.addEventListener('cancel', function (ev) { ev.preventDefault(); finish('cancel'); });
      dlg.addEventListener('keydown', function (ev) {
        if (ev.key === 'Escape') { ev.preventDefault(); ev.stopPropagation(); finish('cancel'); }
      });
      dlg.appendChild(h);
      dlg.appendChild(p);
      dlg.appendChild(row);
      d.body.appendChild(dlg);
      if (typeof dlg.showModal === 'function') { try { dlg.showModal(); } catch (e) { dlg.setAttribute('open', ''); } }
      else dlg.setAttribute('open', '');
      save.focus();
    });
  }

  // `shell` is the application shell's global object (window.__ORVEL__ by default).
  function install(options, shell) {
    var o = options || {};
    var api = shell || (typeof window !== 'undefined' ? window.__ORVEL__ : null);
    var win = api && api.window && typeof api.window.getCurrent === 'function' ? api.window.getCurrent() : null;
    if (!win || typeof win.onCloseRequested !== 'function') return null;
    var what = o.what || 'document';
    var leaving = false;
    function dirty() {
      // A guard that cannot tell whether the work is saved asks as if it were not.
      try { return !!o.isDirty(); } catch (e) { return true; }
    }
    function leave() {
      leaving = true;
      return Promise.resolve(win.destroy());
    }
    function onClose(ev) {
      if (leaving) return undefined;
      if (!dirty()) return undefined;
      if (ev && typeof ev.preventDefault === 'function') ev.preventDefault();
      var question = typeof o.ask === 'function' ? Promise.resolve(o.ask(what)) : ask(what);
      return question.then(function (answer) {
        if (answer === 'save') {
          return Promise.resolve().then(function () { return o.save(); }).then(function (ok) {
            if (ok === true) return leave();
            return undefined;
          }, function () { return undefined; });
        }
        if (answer === 'discard') {
          return Promise.resolve().then(function () { if (typeof o.discard === 'function') return o.discard(); })
            .catch(function () { /* a failed discard does not keep the window open */ })
            .then(leave);
        }
        return undefined;
      });
    }
    var unlisten = win.onCloseRequested(onClose);
    return { handler: onClose, unlisten: unlisten, leaving: function () { return leaving; } };
  }

  var OrvelCloseGuard = { install: install, ask: ask };
  if (typeof window !== 'undefined') window.OrvelCloseGuard = OrvelCloseGuard;
  if (typeof module !== 'undefined') module.exports = OrvelCloseGuard;
})();
