// FontEmbed: what a save needs to embed a font: the code points text uses,
// the page's copy of the fixed repertoire every embedded font is cut to
// (font-repertoire.json, written at build time from the native side's list),
// and the font-face rule of an embedded face.
(function (root) {
  'use strict';

  const MARK = 'data-orvel-embedded-font';
  let repertoireLoad = null;

  // A promise of the repertoire as a Set of code points (empty when it could
  // not be read: every code point used is then asked for).
  function repertoire() {
    if (repertoireLoad) return repertoireLoad;
    repertoireLoad = (typeof fetch === 'function'
      ? fetch('font-repertoire.json').then((res) => (res.ok ? res.json() : null))
      : Promise.resolve(null)).then((json) => rangesToSet(json && json.ranges), () => new Set());
    return repertoireLoad;
  }

  function rangesToSet(ranges) {
    const set = new Set();
    (Array.isArray(ranges) ? ranges : []).forEach((r) => {
      if (!Array.isArray(r) || r.length !== 2) return;
      for (let c = r[0]; c <= r[1] && c - r[0] < 0x10000; c += 1) set.add(c);
    });
    return set;
  }

  // The distinct code points of a text outside the set, ascending.
  function codepoints(text, except) {
    const seen = new Set();
    for (const ch of String(text || '')) {
      const c = ch.codePointAt(0);
      if (c >= 0x20 && !(except && except.has(c))) seen.add(c);
    }
    return Array.from(seen).sort((a, b) => a - b);
  }

  function cssString(text) {
    return '"' + String(text).replace(/["\\]/g, '\\$&').replace(/[\n\r]/g, ' ') + '"';
  }

  // One font-face rule for an embedded face.
  function faceRule(family, weight, italic, dataUrl) {
    const format = /^data:font\/otf/i.test(dataUrl) ? 'opentype' : 'truetype';
    return '@font-face{font-family:' + cssString(family) + ';src:url("' + dataUrl + '") format("' + format +
      '");font-weight:' + weight + ';font-style:' + (italic ? 'italic' : 'normal') + ';font-display:block}';
  }

  // The markup with the embedded faces' style replaced: an earlier save's
  // style is taken out, and the new one (when there are rules) goes at the
  // end of the head.
  function withRules(html, rules) {
    const stripped = String(html).replace(new RegExp('<style[^>]*\\b' + MARK + '\\b[^>]*>[\\s\\S]*?</style>', 'gi'), '');
    if (!rules.length) return stripped;
    const style = '<style ' + MARK + '="">' + rules.join('\n') + '</style>';
    const at = stripped.search(/<\/head\s*>/i);
    if (at >= 0) return stripped.slice(0, at) + style + stripped.slice(at);
    return style + stripped;
  }

  const FontEmbed = { MARK, repertoire, rangesToSet, codepoints, faceRule, withRules };

  root.FontEmbed = FontEmbed;
  if (typeof module !== 'undefined' && module.exports) module.exports = FontEmbed;
})(typeof window !== 'undefined' ? window : globalThis);
