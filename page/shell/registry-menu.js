// RegistryMenu: menu items built from the command registry.
// Least form: the names the editor's core calls, doing nothing until the context-menu issue brings the module.
(function () {
  'use strict';

  const RegistryMenu = { build: () => [] };
  window.RegistryMenu = RegistryMenu;
  if (typeof module !== 'undefined') module.exports = RegistryMenu;
})();
