// RegistryMenu: menu items built from the command registry. The registry is
// empty in this build, so there are none.
(function (root) {
  'use strict';

  const RegistryMenu = {
    build: () => [],
  };

  root.RegistryMenu = RegistryMenu;
  if (typeof module !== 'undefined' && module.exports) module.exports = RegistryMenu;
})(typeof window !== 'undefined' ? window : globalThis);
