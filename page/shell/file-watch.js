// OrvelFileWatch: the bar that says another program changed the open file.
// This build watches the file the window shows through the native side
// (`file_watch`, the one before dropped with `file_unwatch`) but draws no bar:
// no outside change is ever waiting for an answer, so a save never asks.
(function (root) {
  'use strict';

  function install(options) {
    const invoke = options && options.invoke;
    let watched = null;
    const send = (cmd, id) => {
      if (!invoke) return;
      Promise.resolve(invoke(cmd, { id })).catch(() => { /* a file that cannot be watched is still edited */ });
    };
    return {
      // Makes `id` the file the window shows (null for none).
      track(id) {
        const next = id || null;
        if (next === watched) return;
        if (watched) send('file_unwatch', watched);
        watched = next;
        if (watched) send('file_watch', watched);
      },
      // Whether a save over `id` may go ahead: at once, with no change waiting.
      beforeSave: () => Promise.resolve(true),
    };
  }

  const OrvelFileWatch = { install };

  root.OrvelFileWatch = OrvelFileWatch;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelFileWatch;
})(typeof window !== 'undefined' ? window : globalThis);
