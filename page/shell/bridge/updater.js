// `__ORVEL__.updater`: asks the shell whether an update is offered (null when
// none, else { version, currentVersion, notes, date, downloads }), and has it
// download, verify and install the update the last check found.
(function (root) {
  'use strict';

  const shell = root.__ORVEL__;
  if (!shell || root !== root.top) return;
  Object.defineProperty(shell, 'updater', {
    enumerable: true,
    value: Object.freeze({
      check: (options) => shell.invoke('plugin:updater|check', options || {}),
      downloadAndInstall: () => shell.invoke('plugin:updater|download_and_install', {}),
    }),
  });
})(typeof window !== 'undefined' ? window : globalThis);
