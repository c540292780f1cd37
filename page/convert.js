// PageConvert: the page's side of a headless conversion. This build converts
// nothing: a job handed to it ends at once with a failed outcome, so a
// conversion process never hangs.
(function (root) {
  'use strict';

  const PageConvert = {
    run(job, api) {
      return api.invoke('convert_done', {
        outcome: { ok: false, code: 'failed', error: 'Conversion is not available in this build yet.', notes: [] },
      }).catch(() => null);
    },
  };

  root.PageConvert = PageConvert;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageConvert;
})(typeof window !== 'undefined' ? window : globalThis);
