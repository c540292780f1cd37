// The page's paragraph styles, and a Word document's style looks written into
// its own stylesheet and read back from it.

// Class, Word style and element of each paragraph style, in order.
const STYLES = Object.freeze([
  ['s-title', 'Title', 'h1'], ['s-subtitle', 'Subtitle', 'p'],
  ['s-h1', 'Heading1', 'h1'], ['s-h2', 'Heading2', 'h2'], ['s-h3', 'Heading3', 'h3'],
  ['s-h4', 'Heading4', 'h4'], ['s-h5', 'Heading5', 'h5'], ['s-h6', 'Heading6', 'h6'],
  ['s-quote', 'Quote', 'blockquote'], ['s-code', 'Code', 'pre'], ['s-caption', 'Caption', 'p'], ['s-body', 'Body', 'p'],
].map(([cls, name, tag]) => Object.freeze({ cls: cls, name: name, tag: tag })));
const BODY_STYLE = STYLES[STYLES.length - 1];

const STYLE_BY_NAME = new Map(STYLES.slice().reverse().map((s) => [s.name, s]));
function styleByName(name) { return STYLE_BY_NAME.get(name) || BODY_STYLE; }
function styleForClass(el) {
  const classes = el && el.classList;
  return (classes && STYLES.find((s) => classes.contains(s.cls))) || BODY_STYLE;
}

const MOST_HEADING_LISTS = 12;
const STYLE_KEPT = /^[A-Za-z0-9:=,;._-]{1,600}$/;
const LOOK_CLASS = {
  Body: 's-body', Title: 's-title', Subtitle: 's-subtitle', Quote: 's-quote', Code: 's-code', Caption: 's-caption',
  Heading1: 's-h1', Heading2: 's-h2', Heading3: 's-h3', Heading4: 's-h4', Heading5: 's-h5', Heading6: 's-h6',
};
// The note styles: where the page draws what each stands for. A note text
// look (with its direction) is drawn on the notes at the foot of the page or
// at the end; a note number look gives its family, emphasis and colour, its
// size kept beside.
const NOTE_LOOK = {
  FootnoteText: '.flow .page-notes > .page-note',
  EndnoteText: '.flow ol.s-footnotes:not([data-note-kind]) > li',
  FootnoteReference: '.flow .page-notes > .page-note > .page-note-number',
  EndnoteReference: '.flow ol.s-footnotes:not([data-note-kind]) > li::marker',
};
const NOTE_NUMBER_LOOK = ['FootnoteReference', 'EndnoteReference'];
// Word's number formats as the counter styles that draw them: the web
// engine's own, or those the document's stylesheet defines ("word-").
const COUNTER_STYLE = {
  decimal: 'decimal', lowerLetter: 'lower-alpha', upperLetter: 'upper-alpha', lowerRoman: 'lower-roman',
  upperRoman: 'upper-roman', decimalZero: 'decimal-leading-zero', none: 'none',
  ordinal: 'word-ordinal', cardinalText: 'word-cardinal-text', ordinalText: 'word-ordinal-text',
  decimalFullWidth: 'word-fullwidth', decimalFullWidth2: 'word-fullwidth', decimalEnclosedCircle: 'word-circled',
  chineseCounting: 'simp-chinese-informal', chineseCountingThousand: 'simp-chinese-informal',
  chineseLegalSimplified: 'simp-chinese-formal', taiwaneseCounting: 'trad-chinese-informal',
  taiwaneseCountingThousand: 'trad-chinese-informal', ideographLegalTraditional: 'trad-chinese-formal',
  ideographDigital: 'cjk-decimal', taiwaneseDigital: 'cjk-decimal', japaneseCounting: 'japanese-informal',
  japaneseLegal: 'japanese-formal', japaneseDigitalTenThousand: 'cjk-decimal', ideographTraditional: 'cjk-heavenly-stem',
  ideographZodiac: 'cjk-earthly-branch', koreanCounting: 'korean-hangul-formal', koreanLegal: 'korean-hanja-formal',
  aiueo: 'katakana', aiueoFullWidth: 'katakana', iroha: 'katakana-iroha', irohaFullWidth: 'katakana-iroha',
  hebrew1: 'hebrew', thaiNumbers: 'thai',
};

const LOOK_ALIGN = { left: 'start', right: 'end' };

function isHeadingLook(style) { return /^(Heading|Title|Subtitle)/.test(style); }

// A font name as a stylesheet may hold it: ASCII letters, digits, "_", space,
// "." and "-" only. A Word font named with its alternatives ("Open
// Sans;Arial;sans-serif") is the first of them.
function fontClean(font) { return fontNames(font)[0] || ''; }

const GENERIC_FAMILIES = ['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui'];

// The families a font name lists, each cleaned, in order.
// The names a font names, each cut to letters, marks, digits, spaces, "_",
// "." and "-": in any script, since Chinese and Japanese documents name their
// faces in their own ("宋体", "ＭＳ 明朝"), and nothing a stylesheet reads
// as more than a name.
function fontNames(font) {
  return text(font).split(/[;,]/).map((f) => f.replace(/[^\p{L}\p{M}\p{N}_ .-]/gu, '').trim()).filter(Boolean);
}

// A font name as a stylesheet's list of families: each named family quoted,
// a generic one as it is, then `fallback` (a list the stylesheet knows). A
// name that lists its alternatives falls back on them, and a family that is
// not here on the document's own text font, not on the engine's serif face.
function fontStack(font, fallback) {
  const names = fontNames(font).map((f) => (GENERIC_FAMILIES.includes(f.toLowerCase()) ? f.toLowerCase() : "'" + f + "'"));
  if (!names.length) return '';
  return names.concat(fallback && !GENERIC_FAMILIES.includes(names[names.length - 1]) ? [fallback] : []).join(', ');
}

// The space between words where a Word font's stand-in (see WordFonts)
// has a wider one than the Word font: Aptos's space is 0.203 em, Liberation
// Sans's drawn 0.6 % smaller 0.276; Cambria's 0.22 em, Caladea's drawn 5 %
// larger 0.23. With its
// wider spaces a line ran longer than Word's and put its last word on the
// next line.
const STAND_IN_SPACING = { aptos: '-0.073em', cambria: '-0.0065em' };

function wordSpacingOf(font) {
  const first = fontNames(font)[0];
  return first ? STAND_IN_SPACING[first.toLowerCase()] || '' : '';
}

// A number within a range, to 0.1, as text; or null.
function checked(v, lo, hi) { return numIn(v, lo, hi) ? numText(roundTo(v, 1), 1) : null; }

// The body's last named face, for letters of a script the document's faces
// lack (Arabic, Persian), ahead of the generic family: left to the generic
// family, the engine that lays the pages out and the browser that prints them
// each chose a face of their own, broke such lines at other places, and the
// printed pages ran past their foot margin. DejaVu Sans is the face the
// desktop's own fallback gives such letters, so lines break as in the other
// programs that open the file here (Naskh alone, narrower, made a 113-page
// Persian book 102 pages); Noto Naskh Arabic holds the Qur'anic marks it lacks.
const SCRIPT_FACES = "'DejaVu Sans', 'Noto Naskh Arabic'";

function bodyLook(model) {
  const m = isObject(model) ? model : {};
  const out = {};
  const font = fontStack(m.bodyFont, "'Noto Sans', " + SCRIPT_FACES + ', sans-serif');
  if (font) out.bodyFont = font;
  const size = Number(m.bodySizePt);
  if (size >= 4 && size <= 72) out.bodySize = numText(roundTo(size * 2, 0) / 2, 1) + 'pt';
  const body = list(m.looks).find((l) => isObject(l) && l.style === 'Body');
  const leading = body ? lineHeightCss(body.lineHeight) : '';
  if (leading && !/pt$/.test(leading)) out.bodyLeading = leading;
  return out;
}

function rule(selector, declarations) { return selector + ' { ' + declarations.map((d) => d + ';').join(' ') + ' }'; }

function lookRules(look) {
  if (!isObject(look)) return [];
  const style = look.style;
  const font = fontClean(look.font);
  const size = checked(look.sizePt, 4, 96);
  const line = lineHeightCss(look.lineHeight);
  if (style === 'Table') {
    const decls = [];
    if (font) decls.push('font-family: ' + fontStack(look.font, 'var(--body-font)'));
    if (line) decls.push('line-height: ' + line);
    decls.push('padding: 0 5.4pt');
    const out = size !== null ? [rule('.flow table', ['font-size: ' + size + 'pt'])] : [];
    return out.concat(rule('.flow table td, .flow table th', decls));
  }
  const toc = /^TOC([1-9])$/.exec(text(style));
  if (toc) {
    const decls = [];
    if (font) decls.push('font-family: ' + fontStack(look.font, 'var(--body-font)'));
    if (size !== null) decls.push('font-size: ' + size + 'pt');
    if (typeof look.color === 'string' && HEX6.test(look.color)) decls.push('color: #' + look.color);
    if (look.bold === true) decls.push('font-weight: 700');
    if (look.italic === true) decls.push('font-style: italic');
    decls.push('margin: ' + (checked(look.beforePt, 0, 200) || '0') + 'pt 0 ' + (checked(look.afterPt, 0, 200) || '0') + 'pt');
    if (line) decls.push('line-height: ' + line);
    return [rule('.flow nav.s-contents .toc-h' + toc[1], decls)];
  }
  if (NOTE_NUMBER_LOOK.includes(style)) {
    const decls = [];
    if (font) decls.push('font-family: ' + fontStack(look.font, 'var(--body-font)'));
    if (look.bold === true) decls.push('font-weight: 700');
    if (look.italic === true) decls.push('font-style: italic');
    if (typeof look.color === 'string' && HEX6.test(look.color)) decls.push('color: #' + look.color);
    if (size !== null) decls.push('--orvelpage-size: ' + size + 'pt');
    return decls.length ? [rule(NOTE_LOOK[style], decls)] : [];
  }
  const note = has(NOTE_LOOK, style);
  if (!has(LOOK_CLASS, style) && !note) return [];
  const heading = isHeadingLook(style);
  const decls = [];
  if (font) decls.push('font-family: ' + fontStack(look.font, heading ? 'var(--heading-font)' : 'var(--body-font)'));
  if (font && wordSpacingOf(look.font)) decls.push('word-spacing: ' + wordSpacingOf(look.font));
  if (size !== null && style !== 'Body') decls.push('font-size: ' + size + 'pt');
  if (typeof look.color === 'string' && HEX6.test(look.color)) decls.push('color: #' + look.color);
  if (look.bold === true) decls.push('font-weight: 700');
  else if (look.bold === false || heading) decls.push('font-weight: 400');
  if (look.italic === true) decls.push('font-style: italic');
  else if (look.italic === false || heading) decls.push('font-style: normal');
  // Word's left and right count from the start of the line, so a style's
  // left edge is the right one in a paragraph set right to left.
  if (ALIGN_WORDS.includes(look.align)) decls.push('text-align: ' + (LOOK_ALIGN[look.align] || look.align));
  const before = checked(look.beforePt, 0, 200);
  const after = checked(look.afterPt, 0, 200);
  if (before !== null || after !== null) decls.push('margin: ' + (before || '0') + 'pt 0 ' + (after || '0') + 'pt');
  if (line) decls.push('line-height: ' + line);
  const first = checked(look.firstLinePt, -200, 200);
  if (first !== null && first !== '0') decls.push('text-indent: ' + first + 'pt');
  // A note's hanging lines stand in from its first, as Word draws them, on
  // the side its direction starts from.
  if (note && first !== null && first.startsWith('-')) decls.push('padding-inline-start: ' + first.slice(1) + 'pt');
  if (note && look.rtl === true) decls.push('direction: rtl');
  if (typeof look.kept === 'string' && STYLE_KEPT.test(look.kept)) decls.push('--orvelpage-kept: ' + look.kept.replace(/;/g, '|'));
  if (heading) decls.push('text-transform: none', 'letter-spacing: normal');
  return decls.length ? [rule(note ? NOTE_LOOK[style] : lookSelector(LOOK_CLASS[style]), decls)] : [];
}

// A paragraph style's look reaches its paragraphs in the text and in text
// boxes, as Word draws them.
function lookSelector(cls) { return '.flow > .' + cls + ', .flow .s-textbox > .' + cls; }

// The document's default tab stop in twips, from its kept settings, or 0.
function defaultTabOf(model) {
  const items = isObject(model) && isObject(model.settings) ? list(model.settings.items) : [];
  const pair = items.find((p) => Array.isArray(p) && p[0] === 'w:defaultTabStop' && typeof p[1] === 'string');
  if (!pair) return 0;
  const m = /^<w:defaultTabStop\s+w:val="(\d{1,5})"\s*\/>$/.exec(pair[1]);
  const n = m ? parseInt(m[1], 10) : 0;
  return n >= 120 && n <= 14400 ? n : 0;
}

// The paragraph styles the blocks use, nested blocks' included.
function usedStyles(blocks, out, depth) {
  const found = out || new Set();
  if ((depth || 0) > MOST_NESTING) return found;
  for (const b of list(blocks)) {
    if (!isObject(b)) continue;
    if (typeof b.style === 'string') found.add(b.style);
    usedStyles(b.blocks, found, (depth || 0) + 1);
  }
  return found;
}

function styleCss(model) {
  const m = isObject(model) ? model : {};
  let rules = [];
  for (const look of list(m.looks)) rules = rules.concat(lookRules(look));
  // A Word paragraph that is a heading by its outline level alone, in a
  // document without that heading style, looks as its body text does: the
  // editor's own heading (bigger, capitals, letter-spaced) is not in the file.
  const body = list(m.looks).find((l) => isObject(l) && l.style === 'Body');
  const looked = new Set(list(m.looks).filter(isObject).map((l) => l.style));
  if (body) {
    for (const style of usedStyles(m.blocks)) {
      if (!isHeadingLook(style) || looked.has(style) || !has(LOOK_CLASS, style)) continue;
      // Drawn, not kept: `:where(*)` leaves the rule's weight as it is and
      // keeps it out of the looks read back from the stylesheet, so saving
      // adds no look the file never had.
      const drawn = lookRules(Object.assign({}, body, { style, sizePt: body.sizePt || m.bodySizePt }));
      rules = rules.concat(drawn.map((r) => {
        const at = r.indexOf(' { ');
        return r.slice(0, at).split(', ').map((sel) => sel + ':where(*)').join(', ') + r.slice(at);
      }));
    }
  }
  // A body line in points is the body paragraphs' own, not the page's
  // leading: the list items, which say no line of their own when theirs is
  // the body's, are spaced by it too.
  const bodyLine = body ? lineHeightCss(body.lineHeight) : '';
  if (/pt$/.test(bodyLine)) rules.push(rule('.flow > :is(ol, ul) li', ['line-height: ' + bodyLine]));
  rules = rules.concat(headingNumberCss(m.headingNumbers, m.blocks, m.headingLists));
  const tab = defaultTabOf(m);
  if (tab) rules.push(rule('.flow .doc-tab, .flow li', ['tab-size: ' + numText(tab / 1440, 3) + 'in']));
  return rules.join('\n');
}

const NOTE_SELECTORS = Object.keys(NOTE_LOOK).map((k) => NOTE_LOOK[k].replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
const LOOK_RULE = new RegExp('(\\.flow > \\.(s-[a-z0-9]+)(?:, \\.flow \\.s-textbox > \\.\\2)?|\\.flow nav\\.s-contents \\.toc-h([1-9])|(' + NOTE_SELECTORS.join('|') +
  '))\\s*\\{([^}]*)\\}', 'g');
const NUMBER_TEXT = '-?[\\d.]+';

function looksOfCss(css) {
  const out = [];
  const source = text(css);
  LOOK_RULE.lastIndex = 0;
  let m;
  while ((m = LOOK_RULE.exec(source))) {
    let style;
    if (m[3]) style = 'TOC' + m[3];
    else if (m[4]) style = Object.keys(NOTE_LOOK).find((k) => NOTE_LOOK[k] === m[4]);
    else style = Object.keys(LOOK_CLASS).find((k) => LOOK_CLASS[k] === m[2]);
    if (!style) continue;
    const look = { style: style };
    for (const piece of m[5].split(';')) {
      const colon = piece.indexOf(':');
      if (colon < 0) continue;
      const prop = piece.slice(0, colon).trim().toLowerCase();
      const value = piece.slice(colon + 1).trim();
      let v;
      switch (prop) {
        case 'font-family':
          v = /^'([^']*)'/.exec(value);
          if (v) look.font = v[1];
          break;
        case 'font-size':
        case '--orvelpage-size':
          v = new RegExp('^(' + NUMBER_TEXT + ')pt$').exec(value);
          if (v && isFinite(parseFloat(v[1]))) look.sizePt = parseFloat(v[1]);
          break;
        case 'color':
          v = /^#([0-9A-Fa-f]{6})$/.exec(value);
          if (v) look.color = v[1];
          break;
        case 'font-weight': look.bold = value === '700'; break;
        case 'font-style': look.italic = value === 'italic'; break;
        case 'text-align': look.align = value === 'start' ? 'left' : value === 'end' ? 'right' : value; break;
        case 'margin':
          v = new RegExp('^(' + NUMBER_TEXT + ')pt 0 (' + NUMBER_TEXT + ')pt$').exec(value);
          if (v && isFinite(parseFloat(v[1])) && isFinite(parseFloat(v[2]))) {
            look.beforePt = parseFloat(v[1]);
            look.afterPt = parseFloat(v[2]);
          }
          break;
        case 'line-height': look.lineHeight = value; break;
        case 'direction': if (value === 'rtl') look.rtl = true; break;
        case 'text-indent':
          v = new RegExp('^(' + NUMBER_TEXT + ')pt$').exec(value);
          if (v && isFinite(parseFloat(v[1]))) look.firstLinePt = parseFloat(v[1]);
          break;
        case '--orvelpage-kept':
          v = value.replace(/\|/g, ';');
          if (STYLE_KEPT.test(v)) look.kept = v;
          break;
        default: break;
      }
    }
    out.push(look);
  }
  return out;
}
