// `__ORVEL__.dialog`: the native message, ask and confirm boxes. Its open and save
// members exist so that a caller gets the shell's sentence saying that files are
// chosen with the application's own choosers; no path ever reaches the page here.
(function (root) {
  'use strict';

  const shell = root.__ORVEL__;
  if (!shell || root !== root.top) return;

  // `options` is a title text or { title, kind }; `buttons` is "ok", "yes-no" or
  // "ok-cancel".
  function message(text, options, buttons) {
    const opts = typeof options === 'string' ? { title: options } : (options || {});
    return shell.invoke('plugin:dialog|message', {
      message: String(text), title: opts.title || null, kind: opts.kind || 'info', buttons,
    });
  }

  Object.defineProperty(shell, 'dialog', {
    enumerable: true,
    value: Object.freeze({
      message: (text, options) => message(text, options, 'ok').then(() => {}),
      ask: (text, options) => message(text, options, 'yes-no'),
      confirm: (text, options) => message(text, options, 'ok-cancel'),
      open: (options) => shell.invoke('plugin:dialog|open', options || {}),
      save: (options) => shell.invoke('plugin:dialog|save', options || {}),
    }),
  });
})(typeof window !== 'undefined' ? window : globalThis);
