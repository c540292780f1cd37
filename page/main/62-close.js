// ---- Close guard: the window asks before unsaved work is given up ----
//
// Boot installs it once: Save is a plain save that counts only when it saved;
// Don't save drops the recovery copy before the window goes.

function installCloseGuard() {
  if (typeof OrvelCloseGuard === 'undefined' || !OrvelCloseGuard) return null;
  return OrvelCloseGuard.install({
    what: 'document',
    isDirty: function () {
      if (typeof state.dirty !== 'boolean') throw new Error('the modified flag is not known');
      return state.dirty;
    },
    save: function () { return save(false).then(function (ok) { return ok === true; }); },
    discard: function () { return discardRecovery(); }
  });
}
