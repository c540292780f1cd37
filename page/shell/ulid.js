// Ulid: sortable unique ids from the clock and the random source.
// Least form; the editing issue brings the whole module.
(function () {
  'use strict';

  const ALPHABET = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';

  function mint() {
    let time = Date.now();
    let head = '';
    for (let i = 0; i < 10; i++) {
      head = ALPHABET[time % 32] + head;
      time = Math.floor(time / 32);
    }
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    let tail = '';
    for (let i = 0; i < 16; i++) tail += ALPHABET[bytes[i] % 32];
    return head + tail;
  }

  const Ulid = { mint };
  window.Ulid = Ulid;
  if (typeof module !== 'undefined') module.exports = Ulid;
})();
