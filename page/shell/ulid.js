// Ulid: mints block ids and the other ids the editor gives out (sections, comments,
// tracked changes, notes, captions). 26 characters of Crockford base32: ten for the
// time in milliseconds (48 bits), sixteen for 80 random bits from the engine's secure
// random source. Nothing reads the time part back; ids are compared, never parsed.
(function (root) {
  'use strict';

  const ALPHABET = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
  const MAX_TIME = 281474976710655; // 2^48 - 1
  const PATTERN = /^[0123456789ABCDEFGHJKMNPQRSTVWXYZ]{26}$/;

  function fail(message, code) {
    const err = new Error(message);
    if (code) err.code = code;
    return err;
  }

  // The random source: the engine's crypto object only. There is no fallback to
  // Math.random: an id that must be unique across every document a person writes is
  // never minted from a generator without that guarantee.
  function cryptoSource() {
    const c = (typeof root.crypto !== 'undefined' && root.crypto) ||
      (typeof globalThis !== 'undefined' && globalThis.crypto) || null;
    return c && typeof c.getRandomValues === 'function' ? c : null;
  }

  // The 10 time characters, most significant first.
  function encodeTime(now) {
    if (typeof now !== 'number' || !isFinite(now) || now < 0) {
      throw fail('a ULID needs a real time');
    }
    if (now > MAX_TIME) throw fail('time past the 48 bits a ULID has');
    let t = Math.floor(now);
    let out = '';
    for (let i = 0; i < 10; i++) {
      const mod = t % 32;
      out = ALPHABET.charAt(mod) + out;
      t = (t - mod) / 32;
    }
    return out;
  }

  // 16 characters from 16 random bytes, each byte's low 5 bits (uniform: 256 is a
  // multiple of 32).
  function encodeRandom() {
    const c = cryptoSource();
    if (!c) {
      throw fail('no crypto.getRandomValues here, so a unique id cannot be minted',
        'NO_SECURE_RANDOM');
    }
    const bytes = new Uint8Array(16);
    c.getRandomValues(bytes);
    let out = '';
    for (let i = 0; i < 16; i++) out += ALPHABET.charAt(bytes[i] & 31);
    return out;
  }

  // A new id for the time `now` in milliseconds (the page's clock when omitted).
  function ulid(now) {
    const time = encodeTime(now === undefined ? Date.now() : now);
    return time + encodeRandom();
  }

  // "Is this one of ours": exactly 26 characters of the alphabet, upper case only.
  function isUlid(s) {
    return typeof s === 'string' && PATTERN.test(s);
  }

  const Ulid = { ulid: ulid, isUlid: isUlid, encodeTime: encodeTime, ALPHABET: ALPHABET };

  root.Ulid = Ulid;
  if (typeof module !== 'undefined' && module.exports) module.exports = Ulid;
})(typeof window !== 'undefined' ? window : globalThis);
