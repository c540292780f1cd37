// The paper view and touch zoom of a phone host. On the desktop it loads and
// does nothing.
(function () {
  'use strict';
})();
