// `__ORVEL__.updater`: asks the shell whether an update is offered (null when none).
(function (root) {
  'use strict';

  const shell = root.__ORVEL__;
  if (!shell || root !== root.top) return;
  Object.defineProperty(shell, 'updater', {
    enumerable: true,
    value: Object.freeze({
      check: (options) => shell.invoke('plugin:updater|check', options || {}),
    }),
  });
})(typeof window !== 'undefined' ? window : globalThis);
