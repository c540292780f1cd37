// WordFonts: open substitutes for Word's core fonts, metric-compatible so a
// Word document keeps its line and page breaks on a machine without them.
// They are served from the page's own fonts/ as data addresses (the document
// frame takes fonts only so); each face tries the installed Word font of that
// name first unless `local` is false. A stand-in whose lines of text are
// shorter or longer than the Word font's is drawn at the size that gives a
// line the Word font's length (`adjust`: a line of Caladea is 5 % shorter
// than one of the Cambria Word has), so a line holds the words it holds in
// Word; such a face is always the stand-in, never an installed font drawn at
// that size. Aptos has no open twin: Liberation Sans drawn 0.6 % small
// gives a line of its letters Aptos's length (measured over Word's own
// widths of the letters English text uses), and its spaces are narrower, as
// the document's styles draw them (`spaced`).
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const STAND_INS = [
    { word: 'Calibri', open: 'Carlito', file: 'Carlito' },
    { word: 'Cambria', open: 'Caladea', file: 'Caladea', adjust: '105%' },
    { word: 'Arial', open: 'Liberation Sans', file: 'LiberationSans' },
    { word: 'Times New Roman', open: 'Liberation Serif', file: 'LiberationSerif' },
    { word: 'Courier New', open: 'Liberation Mono', file: 'LiberationMono' },
    { word: 'Aptos', open: 'Liberation Sans', file: 'LiberationSans', adjust: '99.4%', spaced: true },
  ];
  const FACES = [
    { name: 'Regular', weight: 400, style: 'normal' },
    { name: 'Bold', weight: 700, style: 'normal' },
    { name: 'Italic', weight: 400, style: 'italic' },
    { name: 'BoldItalic', weight: 700, style: 'italic' },
  ];
  const loaded = new Map();   // file name → promise of its data address

  function escapeRe(s) {
    return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }

  // The stand-ins whose Word family the text names (as a whole name, case ignored).
  function named(text) {
    const t = String(text || '');
    return STAND_INS.filter((s) => new RegExp('(^|["\'`,:;\\s(])' + escapeRe(s.word) + '(?=\\s*(["\'`,;)}!<]|$))', 'i').test(t));
  }

  function dataUrl(file) {
    if (!loaded.has(file)) {
      loaded.set(file, fetch('fonts/' + file).then((res) => {
        if (!res.ok) throw new Error('fonts/' + file + ' answered ' + res.status);
        return res.arrayBuffer();
      }).then((buf) => {
        return 'data:font/ttf;base64,' + Text.fromBytes(new Uint8Array(buf));
      }).catch((err) => {
        loaded.delete(file);
        throw err;
      }));
    }
    return loaded.get(file);
  }

  // { css, families }: the rules for the Word fonts the text names; empty
  // text when none are needed or none could be served.
  function load(text, options) {
    const local = !(options && options.local === false);
    const wanted = named(text);
    if (!wanted.length || typeof fetch !== 'function') return Promise.resolve({ css: '', families: [] });
    const rules = [];
    const families = [];
    return Promise.all(wanted.map((s) => Promise.all(FACES.map((f) =>
      dataUrl(s.file + '-' + f.name + '.ttf').then((url) => {
        const src = (local && !s.adjust && !s.spaced ? 'local("' + s.word + '"),' : '') + 'url("' + url + '") format("truetype")';
        rules.push('@font-face{font-family:"' + s.word + '";src:' + src + ';font-weight:' + f.weight +
          ';font-style:' + f.style + (s.adjust ? ';size-adjust:' + s.adjust : '') + ';font-display:block}');
        return true;
      }, () => false))).then((got) => {
      if (got.some(Boolean)) families.push(s.word);
    }))).then(() => ({ css: rules.join('\n'), families }));
  }

  // The font shorthands of every face of those families under their Word names.
  function loads(families) {
    const out = [];
    (families || []).forEach((family) => FACES.forEach((f) => {
      out.push((f.style === 'italic' ? 'italic ' : '') + f.weight + ' 16px "' + family + '"');
    }));
    return out;
  }

  const WordFonts = { STAND_INS, load, loads, named };

  root.WordFonts = WordFonts;
  if (typeof module !== 'undefined' && module.exports) module.exports = WordFonts;
})(typeof window !== 'undefined' ? window : globalThis);
