// OrvelFileWatch: the bar that says another program changed or removed the
// open file.
//
// The window shows one file at a time; `track(id)` watches it through the
// native side (`file_watch`, the one before dropped with `file_unwatch`). The
// native side's "file-changed" events ({id, change}: "changed", "removed" or
// "same") for that file put up the bar after the given element: a changed
// file can be reloaded (the document's `reload`) or kept as it is on screen;
// a removed one kept, marked changed so that saving writes it again. A change
// left unanswered makes the next save ask first (`beforeSave`): "Save over
// it" tells the native side to take the file as it now is (`file_keep`).
(function (root) {
  'use strict';

  const TITLE = 'Changed by another program';

  function failureText(err) {
    return err && typeof err.message === 'string' ? err.message : String(err);
  }

  // Asks whether to save over the other program's version: true to save.
  function askSaveOver(name) {
    return (root.OrvelCloseGuard || require('./close-guard.js')).question({
      title: TITLE,
      titleId: 'ov-file-watch-ask-title',
      className: 'ov-file-watch-ask',
      body: [name + ' was changed by another program after it was opened here. Saving writes what is on screen over those changes.'],
      buttons: [['Save over it', true, 'ov-close-guard-save'], ['Cancel', false, 'ov-close-guard-cancel']],
      cancel: false,
      focus: false,
    });
  }

  function makeBar(after) {
    const bar = document.createElement('div');
    bar.className = 'ov-file-watch-bar';
    bar.setAttribute('role', 'alert');
    bar.hidden = true;
    const text = document.createElement('span');
    text.className = 'ov-file-watch-text';
    const actions = document.createElement('span');
    actions.className = 'ov-file-watch-actions';
    const reload = document.createElement('button');
    reload.type = 'button';
    reload.className = 'btn-primary ov-file-watch-reload';
    reload.textContent = 'Reload';
    const keep = document.createElement('button');
    keep.type = 'button';
    keep.className = 'btn-secondary ov-file-watch-keep';
    keep.textContent = 'Keep what is on screen';
    actions.append(reload, keep);
    bar.append(text, actions);
    if (after && after.parentNode) after.parentNode.insertBefore(bar, after.nextSibling);
    else document.body.insertBefore(bar, document.body.firstChild);
    return { bar, text, reload, keep };
  }

  // options: invoke(command, args); after, the element the bar follows;
  // doc(id), { name, dirty(), reload() → whether it read the file again,
  // markDirty() } for the open document's file, else null; say(text), where
  // a failed reload is told (optional); shell, the application shell's
  // object (window.__ORVEL__ when not given).
  function install(options) {
    const o = options || {};
    const invoke = o.invoke;
    const shell = o.shell || root.__ORVEL__ || null;
    let watched = null;
    let pending = null; // { id, change } not answered yet
    const ui = typeof document !== 'undefined' && document.body ? makeBar(o.after) : null;

    const send = (cmd, id) => {
      if (!invoke) return Promise.resolve();
      return Promise.resolve(invoke(cmd, { id })).catch(() => {
        // a file that cannot be watched is still edited
      });
    };

    function docOf(id) {
      return typeof o.doc === 'function' ? o.doc(id) : null;
    }

    function hide() {
      if (ui) ui.bar.hidden = true;
    }

    function show() {
      const doc = pending && docOf(pending.id);
      if (!ui || !doc) return hide();
      const removed = pending.change === 'removed';
      ui.text.textContent = doc.name + (removed
        ? ' was moved or deleted by another program. It is still open here; saving writes it again.'
        : ' was changed by another program.' + (doc.dirty() ? ' Reloading drops the changes made here.' : ''));
      ui.reload.hidden = removed;
      ui.bar.hidden = false;
    }

    function onChange(event) {
      const p = event && event.payload;
      if (!p || typeof p.id !== 'string' || p.id !== watched) return;
      if (p.change === 'same') {
        pending = null;
        hide();
        return;
      }
      if (p.change !== 'changed' && p.change !== 'removed') return;
      pending = { id: p.id, change: p.change };
      show();
    }

    if (ui) {
      ui.reload.addEventListener('click', () => {
        const doc = pending && docOf(pending.id);
        if (!doc) return hide();
        const id = pending.id;
        ui.reload.disabled = true;
        Promise.resolve().then(() => doc.reload()).then((read) => {
          if (read !== false && pending && pending.id === id) {
            pending = null;
            hide();
          }
        }, (err) => {
          if (typeof o.say === 'function') o.say(failureText(err));
        }).finally(() => {
          ui.reload.disabled = false;
        });
      });
      ui.keep.addEventListener('click', () => {
        const doc = pending && docOf(pending.id);
        hide();
        if (doc) doc.markDirty();
      });
    }

    if (shell && shell.event && typeof shell.event.listen === 'function') {
      Promise.resolve(shell.event.listen('file-changed', onChange)).catch(() => {});
    }

    return {
      // Makes `id` the file the window shows (null for none).
      track(id) {
        const next = id || null;
        if (next === watched) return;
        if (watched) send('file_unwatch', watched);
        watched = next;
        pending = null;
        hide();
        if (watched) send('file_watch', watched);
      },
      // Whether a save over `id` may go ahead: at once when no outside change
      // waits for an answer, else after the person says "Save over it".
      beforeSave(id) {
        if (!pending || pending.id !== id) return Promise.resolve(true);
        const doc = docOf(id);
        return askSaveOver(doc ? doc.name : 'The file').then((yes) => {
          if (!yes) return false;
          return send('file_keep', id).then(() => {
            if (pending && pending.id === id) pending = null;
            hide();
            return true;
          });
        });
      },
      // The outside change waiting for an answer, or null.
      pending: () => (pending ? { id: pending.id, change: pending.change } : null),
      // For the tests and the shell: a "file-changed" event as it arrives.
      handle: onChange,
    };
  }

  const OrvelFileWatch = { install, TITLE };

  root.OrvelFileWatch = OrvelFileWatch;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelFileWatch;
})(typeof window !== 'undefined' ? window : globalThis);
