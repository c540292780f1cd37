// The phone ribbon. It starts only under a phone host; on the desktop it
// loads and does nothing.
(function () {
  'use strict';
})();
