// EmbeddedFonts: the fonts a Word file embeds, drawn on screen, and the note a
// PDF export adds when such a font could not be passed on. The Word reader
// carries the font table (word/fontTable.xml), its relationships and the
// embedded faces (word/fonts/*.odttf) with the document; `build` reads the
// faces the document's text names, undoes Word's obfuscation with the key
// the table gives, honours each face's embedding permission (its OS/2
// fsType) and hands each face to `cut`, the native side's HarfBuzz pass, so
// that the engine only ever meets a font HarfBuzz rewrote.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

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

  const CARRIED = 'docx-parts/';
  const TABLE = 'word/fontTable.xml';
  const TABLE_RELS = 'word/_rels/fontTable.xml.rels';
  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const EMBEDS = [
    { tag: 'embedRegular', weight: 400, style: 'normal' },
    { tag: 'embedBold', weight: 700, style: 'normal' },
    { tag: 'embedItalic', weight: 400, style: 'italic' },
    { tag: 'embedBoldItalic', weight: 700, style: 'italic' },
  ];

  // The bytes of a carried data address, or null.
  function bytesOf(url) {
    const m = /^data:[^,]*;base64,/.exec(typeof url === 'string' ? url : '');
    if (!m) return null;
    try {
      return Text.toBytes(url.slice(m[0].length));
    } catch {
      return null;
    }
  }

  function textOf(url) {
    const bytes = bytesOf(url);
    return bytes ? new TextDecoder('utf-8').decode(bytes) : null;
  }

  // The relationship targets of the font table by id, as package paths.
  function targets(relsText) {
    const out = new Map();
    const doc = new DOMParser().parseFromString(relsText, 'application/xml');
    for (const rel of Array.from(doc.getElementsByTagName('Relationship'))) {
      const id = rel.getAttribute('Id');
      const target = rel.getAttribute('Target') || '';
      if (!id || rel.getAttribute('TargetMode') === 'External' || target.includes('..')) continue;
      out.set(id, target.charAt(0) === '/' ? target.slice(1) : 'word/' + target);
    }
    return out;
  }

  // The face's embedding permission from its OS/2 table: the fsType bits, or
  // null when the bytes are no TrueType or OpenType face.
  function fsType(bytes) {
    if (bytes.length < 12) return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const version = view.getUint32(0);
    if (version !== 0x00010000 && version !== 0x4F54544F && version !== 0x74727565) return null;
    const tables = view.getUint16(4);
    for (let i = 0; i < tables; i += 1) {
      const at = 12 + 16 * i;
      if (at + 16 > bytes.length) return null;
      if (view.getUint32(at) !== 0x4F532F32) continue;  // 'OS/2'
      const offset = view.getUint32(at + 8);
      return offset + 10 <= bytes.length ? view.getUint16(offset + 8) : null;
    }
    return 0;  // no OS/2 table: nothing restricts it
  }

  // Why a face with these fsType bits may not be drawn at all, or may be
  // drawn but not passed on in a PDF; empty when it may be both.
  function refusal(bits) {
    if ((bits & 0x000F) === 0x0002) return 'its licence does not allow it to be embedded';
    return '';
  }
  function screenOnly(bits) {
    if (bits & 0x0200) return 'its licence allows only its bitmaps to be embedded';
    if (bits & 0x0100) return 'its licence does not allow it to be cut to the characters used';
    return '';
  }

  // A family name as a font-face rule may carry it and the document names it.
  function familyOf(name) {
    return String(name || '').replace(/[\u0000-\u001f\u007f<>{}\\";]/g, '').trim().slice(0, 200);
  }

  // Whether the document's text names the family as a whole name, case
  // ignored (quoted in markup, the quote may be written "&quot;").
  function names(text, family) {
    const escaped = family.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    return new RegExp('(^|["\'`,:;\\s(])' + escaped + '(?=\\s*(["\'`,;)}!<&]|$))', 'i').test(text);
  }

  // The faces the carried files embed for the families the text names:
  // { faces: [{ family, weight, style, bytes, screenOnly }], refused }.
  function read(carried, naming) {
    const out = { faces: [], refused: [] };
    const files = carried && typeof carried === 'object' ? carried : {};
    const tableText = textOf(files[CARRIED + TABLE]);
    const relsText = textOf(files[CARRIED + TABLE_RELS]);
    if (!tableText || !relsText) return out;
    const rels = targets(relsText);
    const table = new DOMParser().parseFromString(tableText, 'application/xml');
    const text = String(naming || '');
    let total = 0;
    for (const font of Array.from(table.getElementsByTagNameNS(W, 'font'))) {
      const family = familyOf(font.getAttributeNS(W, 'name'));
      if (!family || !names(text, family)) continue;
      for (const kind of EMBEDS) {
        const embed = font.getElementsByTagNameNS(W, kind.tag)[0];
        if (!embed) continue;
        const face = { family, weight: kind.weight, style: kind.style };
        const refuse = (reason) => out.refused.push(Object.assign({ reason }, face));
        const path = rels.get(embed.getAttributeNS(R, 'id') || '');
        const raw = path ? bytesOf(files[CARRIED + path]) : null;
        if (!raw) {
          refuse('the file does not carry it');
          continue;
        }
        if (raw.length < SMALLEST || raw.length > LARGEST) {
          refuse('it is not between 12 bytes and 16 MiB');
          continue;
        }
        if (total + raw.length > ALL) {
          refuse('the embedded fonts together are larger than 48 MiB');
          continue;
        }
        const key = embed.getAttributeNS(W, 'fontKey');
        const bytes = /\.odttf$/i.test(path) || key ? deobfuscate(raw, key) : raw;
        const bits = bytes ? fsType(bytes) : null;
        if (bits === null) {
          refuse('it is not a font this editor can read');
          continue;
        }
        if (refusal(bits)) {
          refuse(refusal(bits));
          continue;
        }
        total += raw.length;
        out.faces.push(Object.assign({ bytes, screenOnly: screenOnly(bits) }, face));
      }
    }
    return out;
  }

  // Resolves { css, printCss, families, refused, listed } for the carried
  // files: the rules of the faces that may be drawn, of those that may also
  // go into a PDF, the faces declared, the faces refused ({ family, weight,
  // style, reason }) and the faces drawn on screen only (the same). All
  // empty when the carried files hold no font table. `cut(dataUrl)` resolves
  // the face rewritten by HarfBuzz (a face it refuses is refused with its
  // sentence).
  function build(carried, naming, cut) {
    const found = read(carried, naming);
    const out = { css: '', printCss: '', families: [], refused: found.refused, listed: [] };
    return Promise.all(found.faces.map((face) => Promise.resolve()
      .then(() => cut('data:font/ttf;base64,' + Text.fromBytes(face.bytes)))
      .then((url) => ({ face, url }), (err) => ({ face, error: err && err.message ? err.message : String(err) }))))
      .then((results) => {
        const css = [];
        const printCss = [];
        for (const { face, url, error } of results) {
          const declared = { family: face.family, weight: face.weight, style: face.style };
          if (error || typeof url !== 'string' || !/^data:font\/(ttf|otf);base64,/.test(url)) {
            out.refused.push(Object.assign({ reason: error || 'it could not be read' }, declared));
            continue;
          }
          const rule = FontEmbed.faceRule(face.family, face.weight, face.style === 'italic', url);
          css.push(rule);
          out.families.push(declared);
          if (face.screenOnly) out.listed.push(Object.assign({ reason: face.screenOnly }, declared));
          else printCss.push(rule);
        }
        out.css = css.join('\n');
        out.printCss = printCss.join('\n');
        return out;
      });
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
