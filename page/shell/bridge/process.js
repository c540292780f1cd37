// `__ORVEL__.process`: ending the program (with an exit code, 0 unless given) and
// starting it again with the arguments it was started with (after an update).
(function (root) {
  'use strict';

  const shell = root.__ORVEL__;
  if (!shell || root !== root.top) return;
  Object.defineProperty(shell, 'process', {
    enumerable: true,
    value: Object.freeze({
      exit: (code) => shell.invoke('plugin:process|exit', { code: code === undefined ? 0 : code }),
      relaunch: () => shell.invoke('plugin:process|restart', {}),
    }),
  });
})(typeof window !== 'undefined' ? window : globalThis);
