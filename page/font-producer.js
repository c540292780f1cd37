// FontProducer: the save's font embedding. This build embeds no font: the
// markup is written as it is, with no record of fonts asked for.
(function (root) {
  'use strict';

  const FontProducer = {
    prepare: (request) => Promise.resolve({ html: request.html, records: [] }),
  };

  root.FontProducer = FontProducer;
  if (typeof module !== 'undefined' && module.exports) module.exports = FontProducer;
})(typeof window !== 'undefined' ? window : globalThis);
