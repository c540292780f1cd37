// PageBase64: Base64 (RFC 4648, the standard alphabet, padded) of bytes and
// of text, and bytes back from it, for data URLs, package parts and form
// locks. Bytes go to the engine's encoder in slices, so no single call takes
// a whole font file as its arguments.
(function (root) {
  'use strict';

  const SLICE = 0x8000;
  const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

  // The Base64 of a Uint8Array.
  function fromBytes(bytes) {
    if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
    let binary = '';
    for (let i = 0; i < bytes.length; i += SLICE) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + SLICE));
    return btoa(binary);
  }

  // The Base64 of text's UTF-8.
  function fromText(text) {
    return fromBytes(new TextEncoder().encode(text));
  }

  // The bytes of Base64 text, white space ignored. Throws on text that is
  // not Base64.
  function toBytes(text) {
    const s = String(text || '').replace(/\s+/g, '');
    if (s.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(s)) throw new Error('not Base64');
    const pad = s.endsWith('==') ? 2 : s.endsWith('=') ? 1 : 0;
    const out = new Uint8Array(s.length / 4 * 3 - pad);
    let j = 0;
    for (let i = 0; i < s.length; i += 4) {
      let n = 0;
      for (let k = 0; k < 4; k++) {
        const c = s.charAt(i + k);
        n = (n << 6) | (c === '=' ? 0 : ALPHABET.indexOf(c));
      }
      if (j < out.length) out[j++] = (n >>> 16) & 255;
      if (j < out.length) out[j++] = (n >>> 8) & 255;
      if (j < out.length) out[j++] = n & 255;
    }
    return out;
  }

  const PageBase64 = { fromBytes: fromBytes, fromText: fromText, toBytes: toBytes };

  root.PageBase64 = PageBase64;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageBase64;
})(typeof window !== 'undefined' ? window : globalThis);
