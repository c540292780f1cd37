// PagePhoneCommands: the command registry.
// Least form: the names the editor's core calls, doing nothing until the narrow-window ribbon issue brings the module.
(function () {
  'use strict';

  const PagePhoneCommands = { COMMANDS: [] };
  window.PagePhoneCommands = PagePhoneCommands;
  if (typeof module !== 'undefined') module.exports = PagePhoneCommands;
})();
