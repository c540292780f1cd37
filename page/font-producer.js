// FontProducer: the save's font embedding. The selected font (the family of
// the document's body text) is embedded as font-face rules in the saved
// markup, each face used cut to the fixed repertoire plus the characters the
// document sets in it, so the document reads the same on an account that
// lacks the font. The records say what was asked, found and embedded, or why
// not; they go into the package's layout record.
(function (root) {
  'use strict';

  // The generic families, and the engine's own names for its default faces
  // (an element no style gives a family computes to "-webkit-standard").
  const GENERIC = /^(serif|sans-serif|monospace|system-ui|cursive|fantasy|ui-.*|math|emoji|fangsong|-webkit-.*)$/i;
  const MOST_ELEMENTS = 20000;   // elements whose style is read on one save

  function firstFamily(list) {
    const first = String(list || '').split(',')[0].trim();
    return first.replace(/^(['"])(.*)\1$/, '$2').trim();
  }

  // The body font: the first family of the first body block's computed font
  // (else the flow's), or '' for a generic family.
  function bodyFamily(doc, flow) {
    const win = doc && doc.defaultView;
    if (!win || !flow) return '';
    const block = flow.querySelector('.s-body') || flow;
    const family = firstFamily(win.getComputedStyle(block).fontFamily);
    return GENERIC.test(family) ? '' : family;
  }

  // The faces of the family the flow's text uses: key "weight/italic" →
  // { weight, italic, text }.
  function facesUsed(doc, flow, family) {
    const win = doc.defaultView;
    const faces = new Map();
    const want = family.toLowerCase();
    const walker = doc.createTreeWalker(flow, 4 /* NodeFilter.SHOW_TEXT */);
    const styles = new Map();
    let elements = 0;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const parent = n.parentElement;
      if (!parent || !n.data.trim()) continue;
      let face = styles.get(parent);
      if (face === undefined) {
        if (elements++ > MOST_ELEMENTS) break;
        const cs = win.getComputedStyle(parent);
        face = firstFamily(cs.fontFamily).toLowerCase() === want
          ? { weight: (cs.fontWeight === 'bold' || Number(cs.fontWeight) >= 600) ? 700 : 400, italic: /italic|oblique/.test(cs.fontStyle) }
          : null;
        styles.set(parent, face);
      }
      if (!face) continue;
      const key = face.weight + '/' + face.italic;
      if (!faces.has(key)) faces.set(key, { weight: face.weight, italic: face.italic, text: '' });
      faces.get(key).text += n.data;
    }
    return Array.from(faces.values());
  }

  function message(err) {
    return err && err.message ? err.message : String(err);
  }

  // One face: the page's own when it carries the family, else the installed
  // face (held only while it is cut). Resolves { rule, record }.
  async function embedFace(request, family, face, repertoire) {
    const { invoke, bundled, fontEmbed } = request;
    const record = { family, weight: face.weight, style: face.italic ? 'italic' : 'normal' };
    const codepoints = fontEmbed.codepoints(face.text, repertoire);
    let own = null;
    try {
      own = bundled ? await bundled(family, face.weight, face.italic) : null;
    } catch {
      own = null;
    }
    let cut;
    try {
      if (own) {
        record.source = 'page';
        cut = await invoke('subset_font_data', { sourceDataUrl: own.sourceDataUrl, faceIndex: own.faceIndex || 0, codepoints });
      } else {
        record.source = 'system';
        const resolved = await invoke('resolve_system_font', { families: [family], weight: face.weight, italic: face.italic });
        try {
          cut = await invoke('subset_system_font', { id: resolved.id, codepoints });
        } finally {
          invoke('release_system_font', { id: resolved.id }).catch(() => {});
        }
      }
    } catch (err) {
      return { rule: '', record: Object.assign(record, { embedded: false, reason: message(err) }) };
    }
    if (!cut || typeof cut.dataUrl !== 'string') {
      return { rule: '', record: Object.assign(record, { embedded: false, reason: 'The font could not be cut.' }) };
    }
    record.embedded = true;
    record.repertoire = cut.repertoire;
    return { rule: fontEmbed.faceRule(family, face.weight, face.italic, cut.dataUrl), record };
  }

  // { html, records }: the markup with the selected font embedded when the
  // document allows it and the face may be embedded.
  async function prepare(request) {
    const html = request && typeof request.html === 'string' ? request.html : '';
    const fontEmbed = request && request.fontEmbed;
    const manifest = (request && request.manifest) || {};
    if (!request || !request.doc || !request.flow || typeof request.invoke !== 'function' || !fontEmbed ||
      typeof fontEmbed.withRules !== 'function') {
      return { html, records: [] };
    }
    const family = bodyFamily(request.doc, request.flow);
    if (!family) return { html: fontEmbed.withRules(html, []), records: [] };
    if (manifest.fontEmbedding && manifest.fontEmbedding.embedSelected === false) {
      return { html: fontEmbed.withRules(html, []), records: [{ family, embedded: false, reason: 'Embedding the selected font is switched off for this document.' }] };
    }
    const faces = facesUsed(request.doc, request.flow, family);
    if (!faces.length) faces.push({ weight: 400, italic: false, text: '' });
    const repertoire = await fontEmbed.repertoire();
    const done = [];
    for (const face of faces) done.push(await embedFace(request, family, face, repertoire));
    const rules = done.map((d) => d.rule).filter(Boolean);
    return { html: fontEmbed.withRules(html, rules), records: done.map((d) => d.record) };
  }

  const FontProducer = { prepare, bodyFamily, firstFamily };

  root.FontProducer = FontProducer;
  if (typeof module !== 'undefined' && module.exports) module.exports = FontProducer;
})(typeof window !== 'undefined' ? window : globalThis);
