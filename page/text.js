// PageText: the page's one copy of each text primitive. HTML escaping, the tag
// scanner (one start or end tag read at its "<"), Base64 (RFC 4648, the
// standard alphabet) of bytes and of text and bytes back from it, and the id
// maker for the ids the editor gives out. Every page module that escapes,
// scans a tag, writes or reads Base64 or makes an id calls these; none keeps
// a copy of its own.
(function (root) {
  'use strict';

  // ---- HTML escaping -----------------------------------------------------------------

  // Ampersand, less-than, greater-than and the double quote, in that order.
  const NEEDS_ESCAPE = /[&<>"]/;

  // Text made safe for element content and for a double-quoted attribute
  // value; null and undefined give ''.
  function escapeHtml(text) {
    const t = String(text === null || text === undefined ? '' : text);
    if (!NEEDS_ESCAPE.test(t)) return t;
    return t
      .replace(/&/g, '&amp;')
      .replace(/</g, '&lt;')
      .replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;');
  }

  // ---- the tag scanner ---------------------------------------------------------------

  function isSpace(c) {
    return c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';
  }
  function isLetter(c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  function isNameChar(c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c === ':' || c === '-';
  }

  // What readTag answers when the text ends before the tag does. A browser
  // drops the rest of the text in that case, and no later start can be
  // finished either.
  const TAG_EOF = Object.freeze({ eof: true });
  const NAME_END = /[\s=>/]/g;
  const VALUE_END = /[\s>]/g;

  // The tag whose "<" is at `at`: { name, closing, attrs, end } (names lower
  // case, `end` just past its ">"), null when what starts there is not a tag,
  // or TAG_EOF. Quoted attribute values are stepped over; only short names and
  // values are kept (a name over 64 characters reads as '', a value over 256
  // as ''), and the first of a repeated attribute holds.
  //
  // `visit(name, from, to, quote, nameEnd)`, when given, is told of each
  // attribute in order, with where its value lies in `text` whatever its
  // length (from and to -1 for a name without a value; quote '"', "'" or '')
  // and where its name ends; once it answers true it is told of no more.
  function readTag(text, at, visit) {
    const n = text.length;
    let i = at + 1;
    let closing = false;
    if (text[i] === '/') { closing = true; i++; }
    const s = i;
    while (i < n && isNameChar(text[i])) i++;
    if (i === s || !isLetter(text[s])) return null;
    const name = text.slice(s, i).toLowerCase();
    const attrs = {};
    for (;;) {
      while (i < n && isSpace(text[i])) i++;
      if (i >= n) return TAG_EOF;
      const c = text[i];
      if (c === '>') return { name: name, closing: closing, attrs: attrs, end: i + 1 };
      if (c === '/' || c === '=') { i++; continue; }
      const ns = i;
      NAME_END.lastIndex = i;
      i = NAME_END.exec(text) ? NAME_END.lastIndex - 1 : n;
      const aname = i - ns <= 64 ? text.slice(ns, i).toLowerCase() : '';
      let j = i;
      while (j < n && isSpace(text[j])) j++;
      const nameEnd = i;
      let value = '';
      let from = -1;
      let to = -1;
      let quote = '';
      if (text[j] === '=') {
        j++;
        while (j < n && isSpace(text[j])) j++;
        if (j >= n) return TAG_EOF;
        const q = text[j];
        if (q === '"' || q === "'") {
          const close = text.indexOf(q, j + 1);
          if (close < 0) return TAG_EOF;
          value = close - j <= 257 ? text.slice(j + 1, close) : '';
          from = j + 1;
          to = close;
          quote = q;
          i = close + 1;
        } else {
          const vs = j;
          VALUE_END.lastIndex = j;
          j = VALUE_END.exec(text) ? VALUE_END.lastIndex - 1 : n;
          value = j - vs <= 256 ? text.slice(vs, j) : '';
          from = vs;
          to = j;
          i = j;
        }
      }
      if (!Object.prototype.hasOwnProperty.call(attrs, aname)) attrs[aname] = value;
      if (visit && visit(aname, from, to, quote, nameEnd)) visit = null;
    }
  }

  // The index just past the ">" of the tag that begins at `at` (its "<"); -1
  // when what begins there is not a tag or the text ends first.
  function tagEnd(text, at) {
    const tag = readTag(text, at);
    return tag && tag !== TAG_EOF ? tag.end : -1;
  }

  // ---- Base64 ------------------------------------------------------------------------

  // Bytes go to the engine's encoder in slices, so no single call takes a
  // whole font file as its arguments.
  const SLICE = 0x8000;

  // The Base64 of a Uint8Array, padded.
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

  // The bytes of Base64 text as a binary string (each byte one character),
  // read as the engine reads a data address: white space is passed over and
  // the padding may be left off. Throws "not Base64" on anything else.
  function toBinary(text) {
    try {
      return atob(String(text === null || text === undefined ? '' : text));
    } catch {
      throw new Error('not Base64');
    }
  }

  // The bytes of Base64 text, read as toBinary reads it.
  function toBytes(text) {
    if (typeof Uint8Array.fromBase64 === 'function') {
      try {
        return Uint8Array.fromBase64(String(text === null || text === undefined ? '' : text));
      } catch {
        throw new Error('not Base64');
      }
    }
    const chars = toBinary(text);
    const out = new Uint8Array(chars.length);
    for (let i = 0; i < chars.length; i++) out[i] = chars.charCodeAt(i);
    return out;
  }

  // ---- ids ---------------------------------------------------------------------------

  function randomTail(n) {
    let s = '';
    while (s.length < n) s += Math.floor(Math.random() * 36).toString(36);
    return s;
  }

  // A new id for a comment, a tracked change or another record the editor
  // names: a ULID from the page's minter (BlockIds.mint), or, where no minter
  // is loaded (a module run on its own), `prefix`, the time in milliseconds in
  // base 36 and six random base-36 characters.
  function newId(prefix) {
    const minter = root.BlockIds;
    if (minter && typeof minter.mint === 'function') {
      try {
        const id = minter.mint();
        if (typeof id === 'string' && id) return id;
      } catch {
        // the minter refused (no secure random source): the id below
      }
    }
    return String(prefix || '') + Date.now().toString(36) + randomTail(6);
  }

  const PageText = { escapeHtml, readTag, tagEnd, TAG_EOF, fromBytes, fromText, toBinary, toBytes, newId };

  root.PageText = PageText;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageText;
})(typeof window !== 'undefined' ? window : globalThis);
