// The edit wrapper and the form lock.
//
// Every edit the ribbon, the dialogs, the context menu and a few keys make runs
// through `edit(label, fn)`: refused while a Word form is locked, recorded as one undo
// step, the frame focused, then the document marked changed, laid out and the ribbon
// brought up to date. The form lock is Word's forms protection carried in the manifest
// (`protection`); while it is on only the form's fields change, whatever road an edit
// takes. Passwords are checked by DocProtect and never kept here.
(function (root) {
  'use strict';

  const { el, markDirty, scheduleLayout, state, toast } = EditorContext;

  const FORM_LOCKED_MESSAGE = 'This form is locked. Only its fields can be filled in.';
  const CANNOT_CHECK_MESSAGE = "This file's password was made in a way Ruze cannot check. Open it in Word to remove the protection.";

  let formLockWired = false;
  let passwordQuestion = null; // the open password question, at most one
  // Above 0 while the editor itself runs an engine command inside a recorded step: the
  // input events that command raises are that step's, not a burst of typing.
  let ownInput = 0;

  function asOwnInput(fn) {
    ownInput += 1;
    try {
      return fn();
    } finally {
      ownInput -= 1;
    }
  }

  // Counts the input events the engine raises until the next turn as the
  // editor's own (an engine move of dragged content raises them after the drop
  // handler has returned), then runs `after`.
  function ownInputUntilNextTurn(after) {
    ownInput += 1;
    setTimeout(() => {
      ownInput -= 1;
      after();
    }, 0);
  }

  // True while the form lock is on: forms protection, enforced, not unlocked this session.
  function formLocked() {
    const p = state.manifest && state.manifest.protection;
    return Boolean(p && p.edit === 'forms' && p.enforced === true && !state.unlocked);
  }

  function isFormLocked() {
    return formLocked();
  }

  // Gives the focus to the frame's window and then to the flow, so a caret put into new
  // content is shown and typing lands there (not on the ribbon button that was pressed).
  function focusFlow() {
    try {
      if (state.doc && state.doc.defaultView) state.doc.defaultView.focus();
    } catch {
      // a frame whose window cannot be focused is passed over
    }
    if (state.flow) state.flow.focus({ preventScroll: true });
  }

  // Focuses the frame and the flow, keeping the selection just made: focusing
  // an editable element may otherwise move the selection to its start.
  function focusFrameFlow() {
    const sel = state.doc.defaultView.getSelection();
    const kept = sel && sel.rangeCount ? sel.getRangeAt(0).cloneRange() : null;
    try { state.doc.defaultView.focus(); } catch { /* a frame that cannot take focus */ }
    if (state.flow) state.flow.focus({ preventScroll: true });
    if (kept && sel) {
      sel.removeAllRanges();
      sel.addRange(kept);
    }
  }

  function syncRibbon() {
    EditorContext.emit('syncRibbonState');
  }

  // The ribbon's state at the caret once the frame after a key is drawn: read
  // in the key, the caret's styles and the ribbon's own changes stood between
  // an Enter, a join or an undo and its pixels (6 to 12 ms at 300 pages). Many
  // asks before that frame are one.
  let ribbonSyncQueued = false;
  function syncRibbonAfterFrame() {
    if (ribbonSyncQueued) return;
    ribbonSyncQueued = true;
    afterFrameShown(() => {
      ribbonSyncQueued = false;
      syncRibbon();
    });
  }

  // Runs `fn` once the frame now due is on screen: in a task after the next
  // frame's callbacks. A task posted from the frame's own callback runs before
  // the engine hands that frame's pixels over, so the ribbon read there held an
  // undo's pixels up by its own time, and its changes, painted with the page's,
  // had the whole window painted again (15 to 20 ms at 300 pages).
  function afterFrameShown(fn) {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(fn, 0)));
  }

  // What follows every edit of the flow.
  function afterEdit() {
    markDirty(true);
    EditorCaret.revealCaretAfterLayout();
    scheduleLayout();
    syncRibbon();
  }

  // Watches the flow while an edit body runs, so a body that throws part way can be
  // told apart from one that threw before it changed anything.
  function watchFlow() {
    const flow = state.flow;
    const win = state.doc && state.doc.defaultView;
    const Observer = (win && win.MutationObserver) || MutationObserver;
    if (!flow || !Observer) return { changed: () => true, stop() {} };
    const observer = new Observer(() => {});
    observer.observe(flow, { subtree: true, childList: true, characterData: true, attributes: true });
    return {
      changed: () => observer.takeRecords().length > 0,
      stop: () => observer.disconnect(),
    };
  }

  // An edit body that threw: what it changed stays (and is one undo step away), the
  // document is marked changed so nothing is lost unsaved, and the person is told.
  function editFailed(label, err, changed) {
    console.error('edit "' + label + '" failed', err);
    if (changed) {
      afterEdit();
      toast('Some of this edit could not be done. What it changed is kept, and Ctrl+Z takes it back.', 'error');
    } else {
      toast('This edit could not be done. The document is unchanged.', 'error');
    }
  }

  // Runs `fn` as one edit of the flow; the shortcut table runs its editing rows the
  // same way (without the focus step).
  function runEdit(label, fn, args, thisArg, focus) {
    if (!state.ready) return;
    if (formLocked()) {
      toast(FORM_LOCKED_MESSAGE);
      return;
    }
    if (EditorContext.history) EditorContext.history.commit(label);
    if (focus) focusFlow();
    const watch = watchFlow();
    try {
      asOwnInput(() => fn.apply(thisArg, args));
    } catch (err) {
      const changed = watch.changed();
      watch.stop();
      editFailed(label, err, changed);
      return;
    }
    watch.stop();
    afterEdit();
  }

  // A handler that runs `fn` (given the handler's own arguments) as one edit.
  function edit(label, fn) {
    return function editHandler(...args) {
      runEdit(label, fn, args, this, true);
    };
  }

  // ---------------------------------------------------------------- the lock on screen

  function protectionOf(manifest) {
    return manifest && manifest.protection ? manifest.protection : null;
  }

  function wireFormLock() {
    if (formLockWired) return;
    formLockWired = true;
    const bind = (id, fn) => {
      const node = el(id);
      if (node) node.addEventListener('click', () => { fn(); });
    };
    bind('form-unlock', unlockForm);
    bind('form-remove-lock', removeProtection);
    bind('btn-unprotect-form', removeProtection);
    bind('btn-protect-form', protectForm);
  }

  function showFormLock() {
    wireFormLock();
    const on = formLocked();
    document.body.classList.toggle('form-locked', on);
    const bar = el('form-lock');
    if (bar) bar.hidden = !on;
    document.querySelectorAll('.ribbon-panel').forEach((panel) => {
      if (panel.getAttribute('data-tab') === 'view') return;
      if (on) panel.setAttribute('inert', '');
      else panel.removeAttribute('inert');
    });
    const unprotect = el('btn-unprotect-form');
    if (unprotect) unprotect.disabled = !protectionOf(state.manifest);
  }

  // ---------------------------------------------------------------- the password dialog

  // Shows the password dialog; resolves with the text entered, or null when it is closed
  // any other way than by an accepted OK. `verify(text)` resolves with what is wrong, or
  // "" to accept.
  function askPassword(options) {
    const opts = options || {};
    const modal = el('modal-password');
    const input = el('password-input');
    const again = el('password-again');
    const againRow = el('password-again-row');
    const error = el('password-error');
    const ok = el('password-ok');
    if (!modal || !input || !ok) return Promise.resolve(null);
    if (passwordQuestion) passwordQuestion.finish(null);
    return new Promise((resolve) => {
      let finished = false;
      let checking = false;
      const showError = (text) => {
        if (!error) return;
        error.textContent = text || '';
        error.hidden = !text;
      };
      const watcher = new MutationObserver(() => {
        if (modal.classList.contains('hidden')) finish(null);
      });
      const onKey = (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          e.stopPropagation();
          onOk();
        }
      };
      function finish(value) {
        if (finished) return;
        finished = true;
        watcher.disconnect();
        ok.removeEventListener('click', onOk);
        input.removeEventListener('keydown', onKey);
        if (again) again.removeEventListener('keydown', onKey);
        input.value = '';
        if (again) again.value = '';
        if (!modal.classList.contains('hidden')) EditorNotices.closeModal('modal-password');
        if (passwordQuestion && passwordQuestion.finish === finish) passwordQuestion = null;
        resolve(value);
      }
      async function onOk() {
        if (checking || finished) return;
        const text = input.value;
        if (opts.again && again && again.value !== text) {
          showError('The two passwords are different.');
          return;
        }
        if (typeof opts.verify === 'function') {
          checking = true;
          ok.disabled = true;
          showError('Checking…');
          let wrong = '';
          try {
            wrong = await opts.verify(text);
          } catch {
            wrong = 'This password cannot be checked here.';
          }
          checking = false;
          ok.disabled = false;
          if (finished) return;
          if (wrong) {
            showError(wrong);
            input.focus();
            input.select();
            return;
          }
        }
        finish(text);
      }
      const title = el('password-title');
      if (title) title.textContent = opts.title || 'Password';
      const message = el('password-message');
      if (message) message.textContent = opts.message || '';
      if (againRow) againRow.hidden = !opts.again;
      input.value = '';
      if (again) again.value = '';
      showError('');
      ok.disabled = false;
      passwordQuestion = { finish };
      watcher.observe(modal, { attributes: true, attributeFilter: ['class'] });
      ok.addEventListener('click', onOk);
      input.addEventListener('keydown', onKey);
      if (again) again.addEventListener('keydown', onKey);
      EditorNotices.openModal('modal-password');
    });
  }


  // Resolves true when the person may unlock or change the protection now. `what`
  // completes the sentence "... Enter it to {what}.".
  async function mayChangeProtection(what) {
    const protection = protectionOf(state.manifest);
    if (!protection || state.unlocked) return true;
    if (!DocProtect.hasPassword(protection)) return true;
    if (!DocProtect.canCheck(protection)) {
      toast(CANNOT_CHECK_MESSAGE, 'error');
      return false;
    }
    const asked = JSON.parse(JSON.stringify(protection));
    const answer = await askPassword({
      title: 'Password',
      message: 'This form is protected with a password. Enter it to ' + what + '.',
      verify: async (text) => {
        const result = await DocProtect.check(asked, text);
        if (result === 'ok') return '';
        if (result === 'unsupported') return 'This password cannot be checked here.';
        return 'That password is not right.';
      },
    });
    return answer !== null;
  }

  async function unlockForm() {
    if (!(await mayChangeProtection('unlock the form'))) return;
    state.unlocked = true;
    showFormLock();
    toast('Unlocked for this session. The file keeps its protection when it is saved.');
  }

  async function removeProtection() {
    if (!state.ready || !protectionOf(state.manifest)) return;
    const loaded = state.loaded;
    if (!(await mayChangeProtection('remove the protection'))) return;
    if (state.loaded !== loaded || !state.manifest) return; // another document came in meanwhile
    delete state.manifest.protection;
    state.unlocked = true;
    showFormLock();
    markDirty(true);
    toast('Protection removed. Save the file to keep it off.');
  }

  async function protectForm() {
    if (!state.ready || !state.manifest || formLocked()) return;
    const loaded = state.loaded;
    if (!(await mayChangeProtection('change the protection'))) return;
    const text = await askPassword({
      title: 'Protect form',
      message: 'Only the form fields can be filled in once it is protected. A password is optional; Word asks for the same one. It cannot be recovered if it is lost.',
      again: true,
    });
    if (text === null) return;
    toast(text ? 'Protecting the form…' : 'Protecting the form');
    let kept = [];
    try {
      kept = await DocProtect.make(text);
    } catch (err) {
      toast('The password could not be made: ' + (err && err.message ? err.message : String(err)), 'error');
      return;
    }
    if (state.loaded !== loaded || !state.manifest) return;
    state.manifest.protection = { edit: 'forms', enforced: true, kept };
    state.unlocked = false;
    showFormLock();
    markDirty(true);
    toast(text ? 'The form is protected with a password.' : 'The form is protected, with no password.');
  }

  root.EditorEdit = { FORM_LOCKED_MESSAGE, afterFrameShown, asOwnInput, askPassword, edit, focusFlow, focusFrameFlow, formLocked, isFormLocked,
    mayChangeProtection, get ownInput() { return ownInput; }, ownInputUntilNextTurn, protectForm, removeProtection,
    runEdit, showFormLock, syncRibbon, syncRibbonAfterFrame, unlockForm };
})(typeof window !== 'undefined' ? window : globalThis);
