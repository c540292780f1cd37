// PageConvert: the page's side of a headless conversion.
// Least form; the conversion issue brings the whole module. A job handed to it
// ends at once with a failed outcome, so a conversion process never hangs.
(function () {
  'use strict';

  const PageConvert = {
    run(job, api) {
      return api.invoke('convert_done', {
        outcome: { ok: false, code: 'failed', error: 'Conversion is not available in this build yet.', notes: [] },
      }).catch(() => null);
    },
  };
  window.PageConvert = PageConvert;
  if (typeof module !== 'undefined') module.exports = PageConvert;
})();
