// PagePhoneCommands: the command registry the phone ribbon and the document
// menu are built from. This build registers no command.
(function (root) {
  'use strict';

  const PagePhoneCommands = { COMMANDS: [] };

  root.PagePhoneCommands = PagePhoneCommands;
  if (typeof module !== 'undefined' && module.exports) module.exports = PagePhoneCommands;
})(typeof window !== 'undefined' ? window : globalThis);
