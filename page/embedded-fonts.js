// EmbeddedFonts: the fonts a Word file embeds, drawn on screen, and the note a
// PDF export adds when such a font could not be passed on. Word files cannot
// be opened in this build yet, so `build` finds no font table and answers
// empty; the reading of an embedded face (`deobfuscate`, with the key Word
// keeps in word/fontTable.xml) is in place for when they can.
(function (root) {
  'use strict';

  const SMALLEST = 12;                 // bytes of one embedded face
  const LARGEST = 16 * 1024 * 1024;    // bytes of one embedded face
  const ALL = 48 * 1024 * 1024;        // bytes of every embedded face together

  // The key of an obfuscated face: the GUID's 32 hexadecimal digits read from
  // the last pair to the first, 16 bytes; null when the text is no GUID.
  function keyOf(guid) {
    const hex = String(guid || '').replace(/[{}-]/g, '');
    if (!/^[0-9a-fA-F]{32}$/.test(hex)) return null;
    const key = new Uint8Array(16);
    for (let i = 0; i < 16; i += 1) key[i] = parseInt(hex.substr(30 - 2 * i, 2), 16);
    return key;
  }

  // The face of an `.odttf` part: its first 32 bytes XOR-ed with the key (the
  // operation is its own inverse). Null when the key is no GUID or the face is
  // outside 12 bytes to 16 MiB. A new array; the bytes given are not changed.
  function deobfuscate(bytes, guid) {
    const key = keyOf(guid);
    if (!key || !bytes || bytes.length < SMALLEST || bytes.length > LARGEST) return null;
    const out = new Uint8Array(bytes);
    for (let i = 0; i < 32 && i < out.length; i += 1) out[i] ^= key[i % 16];
    return out;
  }

  // { css, printCss, families, refused, listed } for the carried files.
  function build() {
    return { css: '', printCss: '', families: [], refused: [], listed: [] };
  }

  // The font shorthands to load before laying out again.
  function loads(families) {
    return (families || []).map((f) => (f.style === 'italic' ? 'italic ' : '') + (f.weight || 400) +
      ' 16px "' + String(f.family).replace(/"/g, '') + '"');
  }

  // The sentence a PDF export adds for embedded fonts drawn on screen only:
  // each family with the open font that replaces it, or an empty text.
  function pdfNote(listed, standIns) {
    const families = [];
    (Array.isArray(listed) ? listed : []).forEach((l) => {
      const name = typeof l === 'string' ? l : l && l.family;
      if (name && !families.includes(name)) families.push(name);
    });
    if (!families.length) return '';
    const pieces = families.map((family, i) => {
      const lower = family.toLowerCase();
      const pair = (Array.isArray(standIns) ? standIns : []).find((s) => s && String(s.word).toLowerCase() === lower);
      const font = pair ? pair.open : 'another font';
      return family + (i === 0 ? ' was replaced by ' : ' by ') + font;
    });
    const joined = pieces.length === 1 ? pieces[0]
      : pieces.slice(0, -1).join(', ') + ' and ' + pieces[pieces.length - 1];
    return joined + ' in the PDF, since ' +
      (families.length === 1 ? 'its licence does not allow it' : 'their licences do not allow them') +
      ' to be passed on.';
  }

  const EmbeddedFonts = { build, loads, pdfNote, deobfuscate, SMALLEST, LARGEST, ALL };

  root.EmbeddedFonts = EmbeddedFonts;
  if (typeof module !== 'undefined' && module.exports) module.exports = EmbeddedFonts;
})(typeof window !== 'undefined' ? window : globalThis);
