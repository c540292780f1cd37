// The manifest of a document made from a model, and the document-level facts
// a manifest keeps only to give them back to Word, each cleaned so that a
// value failing its check leaves no key behind.

const LANGUAGES = ['en', 'en-GB', 'en-US', 'fr', 'de', 'es', 'pt', 'it', 'nl'];
const SECTION_TEXT_DIRECTIONS = ['lrTb', 'tbRl', 'btLr', 'lrTbV', 'tbRlV', 'tbLrV'];
const PAGE_NAMES = { '210x297': 'A4', '148x210': 'A5', '215.9x279.4': 'Letter', '215.9x355.6': 'Legal' };
const PAPER_MM = { A4: [210, 297], A5: [148, 210], Letter: [215.9, 279.4], Legal: [215.9, 355.6], Tabloid: [279.4, 431.8] };
const DEFAULT_MARGINS = [25, 25, 25, 25];
// The formats a page number is printed in; decimal is what no format means.
const PAGE_NUMBER_FORMATS = ['decimal', 'lowerRoman', 'upperRoman', 'lowerLetter', 'upperLetter', 'arabicAbjad', 'arabicAlpha'];

function marginsOf(m) {
  return Array.isArray(m) && m.length === 4 && m.every(finite) ? m.slice() : DEFAULT_MARGINS.slice();
}

// The header and footer distances of a Word page (millimetres from the
// sheet's edges), kept for the Word file only, copied from `from` to `to`.
function pageDistances(from, to) {
  for (const key of ['headerMm', 'footerMm']) if (numIn(from[key], 0, 1000)) to[key] = from[key];
  return to;
}

function manifestPage(p) {
  const page = isObject(p) ? p : {};
  const w = finite(page.widthMm) && page.widthMm !== 0 ? page.widthMm : 210;
  const h = finite(page.heightMm) && page.heightMm !== 0 ? page.heightMm : 297;
  const landscape = page.landscape === true || w > h;
  const short = Math.min(w, h);
  const long = Math.max(w, h);
  const key = landscape ? numText(short, 1) + 'x' + numText(long, 1) : numText(w, 1) + 'x' + numText(h, 1);
  const custom = w >= 50 && w <= 2000 && h >= 50 && h <= 2000;
  const named = has(PAGE_NAMES, key) ? PAGE_NAMES[key] : '';
  const out = { size: named || (custom ? 'Custom' : 'A4'), orientation: landscape ? 'landscape' : 'portrait', margins: marginsOf(page.margins) };
  if (!named && custom) {
    out.widthMm = short;
    out.heightMm = long;
  }
  return pageDistances(page, out);
}

// The paper of a manifest page, short side first: Paginate's table when the
// layout is loaded, else the same sizes here.
function paperMm(page) {
  const paginate = neighbour('Paginate');
  if (paginate) return paginate.paperMm(page).mm;
  const p = isObject(page) ? page : {};
  if (has(PAPER_MM, p.size)) return PAPER_MM[p.size].slice();
  if (p.size === 'Custom' && numIn(p.widthMm, 50, 2000) && numIn(p.heightMm, 50, 2000)) {
    return [Math.min(p.widthMm, p.heightMm), Math.max(p.widthMm, p.heightMm)];
  }
  return PAPER_MM.A4.slice();
}

function modelPage(page) {
  const p = isObject(page) ? page : {};
  const [w, h] = paperMm(p);
  const landscape = p.orientation === 'landscape';
  return pageDistances(p, { widthMm: landscape ? h : w, heightMm: landscape ? w : h, margins: marginsOf(p.margins), landscape: landscape });
}

function nearestLanguage(tag) {
  if (typeof tag !== 'string' || !LANG_TAG.test(tag)) return '';
  const lower = tag.toLowerCase();
  const whole = LANGUAGES.find((l) => l.toLowerCase() === lower);
  if (whole) return whole;
  const first = lower.split('-')[0];
  return LANGUAGES.find((l) => l === first) || '';
}

// The model's keys for the languages of East Asian and of complex-script
// text, and the manifest's keys that keep them for the Word save.
const SCRIPT_LANGUAGES = [['langEastAsia', 'wordLangEastAsia'], ['langBidi', 'wordLangBidi']];

// The manifest's languages: the language box's nearest language beside the
// Word file's own tag (kept also when no offered language is near it, so
// that the save gives it back), and the two script languages.
function languageOf(model) {
  const out = {};
  if (typeof model.lang === 'string' && LANG_TAG.test(model.lang)) {
    const near = nearestLanguage(model.lang);
    if (near) out.lang = near;
    out.wordLang = model.lang;
  }
  for (const [key, kept] of SCRIPT_LANGUAGES) {
    if (typeof model[key] === 'string' && LANG_TAG.test(model[key])) out[kept] = model[key];
  }
  return out;
}

// The Word file's own tag for as long as the language box still shows its
// nearest language (or, for a tag no offered language is near, still shows
// none); else the box's language.
function wordLanguage(manifest) {
  const m = isObject(manifest) ? manifest : {};
  const chosen = typeof m.lang === 'string' && m.lang ? m.lang : '';
  if (typeof m.wordLang === 'string' && LANG_TAG.test(m.wordLang)) {
    const near = nearestLanguage(m.wordLang);
    if (near === (chosen || 'en') || (!chosen && !near)) return m.wordLang;
  }
  return LANG_TAG.test(chosen) ? chosen : '';
}

// The model's keys for the document's families of complex-script and of East
// Asian text, and the manifest's keys that keep them for the Word save.
const SCRIPT_FONTS = [['bodyFontCs', 'wordFontCs'], ['bodyFontEastAsia', 'wordFontEastAsia']];

function fontsOf(model, pairs, from, to) {
  const out = {};
  for (const pair of pairs) {
    if (scriptFontOk(model[pair[from]])) out[pair[to]] = model[pair[from]];
  }
  return out;
}

// The model's script families from a manifest, each only when it is usable.
function scriptFontsOf(manifest) {
  return fontsOf(isObject(manifest) ? manifest : {}, SCRIPT_FONTS, 1, 0);
}

// The model's script languages from a manifest, each only when it is a tag.
function scriptLanguagesOf(manifest) {
  const m = isObject(manifest) ? manifest : {};
  const out = {};
  for (const [key, kept] of SCRIPT_LANGUAGES) {
    if (typeof m[kept] === 'string' && LANG_TAG.test(m[kept])) out[key] = m[kept];
  }
  return out;
}

function pairsOf(source, name, value, most) {
  return list(source).filter((p) => Array.isArray(p) && p.length === 2 && typeof p[0] === 'string' && name.test(p[0]) &&
    typeof p[1] === 'string' && value(p[1])).slice(0, most).map((p) => [p[0], p[1]]);
}

function protectionOf(source) {
  const p = isObject(source) ? source.protection : null;
  if (!isObject(p) || !['readOnly', 'comments', 'trackedChanges', 'forms'].includes(p.edit)) return {};
  const out = { edit: p.edit, enforced: p.enforced === true };
  const kept = pairsOf(p.kept, /^w:[A-Za-z]{2,40}$/, (v) => /^[A-Za-z0-9+/=_.-]{0,600}$/.test(v), 20);
  if (kept.length) out.kept = kept;
  return { protection: out };
}

// Whether the Word file asks for its fonts to be embedded (w:embedTrueTypeFonts
// in its settings): a document read from Word embeds its fonts only then, so that
// a Word file that never embedded them is not told on its next Word save that
// they are lost.
function embedsFonts(source) {
  const s = isObject(source) ? source.settings : null;
  if (!isObject(s)) return true;
  return list(s.items).some((p) => Array.isArray(p) && typeof p[0] === 'string' && /(^|:)embedTrueTypeFonts$/.test(p[0]) &&
    !/\bw:val="(0|false|off)"/.test(String(p[1])));
}

function settingsOf(source) {
  const s = isObject(source) ? source.settings : null;
  if (!isObject(s) || !Array.isArray(s.attrs) || !Array.isArray(s.items)) return {};
  const attrs = pairsOf(s.attrs, /^(xmlns(:[A-Za-z][\w.-]*)?|[A-Za-z][\w.-]*:[A-Za-z][\w.-]*)$/, (v) => v.length <= 600, 40);
  const items = pairsOf(s.items, /^[A-Za-z][\w.-]*:[A-Za-z][\w.-]*$/, (v) => v.length <= 65536, 300);
  if (!attrs.length || !items.length || items.reduce((n, p) => n + p[1].length, 0) > 262144) return {};
  return { settings: { attrs: attrs, items: items } };
}

function tableStylesOf(source) {
  const t = isObject(source) ? source.tableStyles : null;
  if (!Array.isArray(t)) return {};
  const styles = pairsOf(t, TABLE_STYLE_ID, (v) => v.length <= 32768 && v.startsWith('<w:style '), 100);
  if (!styles.length || styles.reduce((n, p) => n + p[1].length, 0) > 262144) return {};
  return { tableStyles: styles };
}

function widowDefaultOf(source) {
  const v = isObject(source) ? source.widowDefault : null;
  return ['on', 'off', 'unset'].includes(v) ? { widowDefault: v } : {};
}

function cleanLineNumbers(v) {
  if (!isObject(v)) return null;
  const valid = (n) => intIn(n, 0, MOST_TWIPS);
  const out = { countBy: valid(v.countBy) && v.countBy !== 0 ? v.countBy : 1 };
  if (valid(v.start)) out.start = v.start;
  if (valid(v.distance)) out.distance = v.distance;
  if (['newPage', 'newSection', 'continuous'].includes(v.restart)) out.restart = v.restart;
  return out;
}

// A section's Word page borders (see the model's `pageBorders`): the edge
// they are measured from, the pages they are on, then the top, left, bottom
// and right lines, each empty or Word's style (a line or a picture), size,
// space in points and colour.
const PAGE_BORDERS = /^(page|text)\|(allPages|firstPage|notFirstPage)((?:\|(?:[A-Za-z0-9]{1,40}:\d{1,2}:\d{1,2}:(?:auto|[0-9A-Fa-f]{6}))?){4})$/;

function cleanPageBorders(v) {
  const m = PAGE_BORDERS.exec(text(v));
  if (!m) return '';
  const sides = m[3].slice(1).split('|');
  const sound = sides.every((side) => {
    if (!side) return true;
    const [, size, space] = side.split(':');
    return +size >= 1 && +size <= 96 && +space <= 31;
  });
  return sound && sides.some(Boolean) ? v : '';
}

function pageBordersOf(model) {
  const b = cleanPageBorders(isObject(model) ? model.pageBorders : null);
  return b ? { pageBorders: b } : {};
}

function lineNumbersOf(model) {
  const l = cleanLineNumbers(isObject(model) ? model.lineNumbers : null);
  return l ? { lineNumbers: l } : {};
}

function cleanDirection(v) {
  if (!isObject(v)) return undefined;
  const out = {};
  if (v.bidi === true) out.bidi = true;
  if (SECTION_TEXT_DIRECTIONS.includes(v.textDirection)) out.textDirection = v.textDirection;
  if (typeof v.kept === 'string' && KEPT_OK.test(v.kept)) out.kept = v.kept;
  return out;
}

function sectionDirectionOf(model) {
  const d = cleanDirection(isObject(model) ? model.sectionDirection : null);
  return d && Object.keys(d).length ? { sectionDirection: d } : {};
}

function headingNumbersOf(model) {
  if (!Array.isArray(model.headingNumbers) || model.headingNumbers.length !== 6) return {};
  const out = { headingNumbers: model.headingNumbers };
  const lists = list(model.headingLists).filter((l) => Array.isArray(l) && l.length === 6).slice(0, MOST_HEADING_LISTS - 1);
  if (lists.length) out.headingLists = lists;
  return out;
}

function sectionsOf(model) {
  const sections = {};
  let made = 0;
  for (const s of list(model.sections)) {
    if (!isObject(s) || typeof s.id !== 'string' || !s.id) continue;
    const entry = { break: ['oddPage', 'evenPage', 'continuous'].includes(s.break) ? s.break : 'nextPage' };
    const numbering = {};
    if (finite(s.restart)) numbering.restart = Math.max(0, s.restart);
    if (PAGE_NUMBER_FORMATS.includes(s.format)) numbering.format = s.format;
    if (Object.keys(numbering).length) entry.numbering = numbering;
    const furniture = {};
    if (s.differentFirstPage === true) furniture.differentFirstPage = true;
    if (s.hidden === true) furniture.hidden = true;
    if (Object.keys(furniture).length) entry.furniture = furniture;
    if (isObject(s.page)) entry.page = manifestPage(s.page);
    const lines = cleanLineNumbers(s.lineNumbers);
    if (lines) entry.lineNumbers = lines;
    if (s.noLineNumbers === true) entry.noLineNumbers = true;
    if (isObject(s.direction)) entry.direction = cleanDirection(s.direction);
    Object.assign(entry, pageBordersOf(s));
    Object.defineProperty(sections, s.id, { value: entry, enumerable: true, writable: true, configurable: true });
    made++;
  }
  return made ? { sections: sections } : {};
}

function toManifest(model, now) {
  const m = isObject(model) ? model : {};
  const time = typeof now === 'string' ? now : '';
  const from = leadingInt(m.numberFrom);
  const furniture = {
    header: text(m.header),
    footer: text(m.footer),
    pageNumbers: m.pageNumbers !== false,
    numberFrom: isNaN(from) || from <= 0 ? 1 : from,
  };
  if (PAGE_NUMBER_FORMATS.includes(m.numberFormat) && m.numberFormat !== 'decimal') furniture.numberFormat = m.numberFormat;
  furniture.differentFirstPage = m.differentFirstPage === true;
  furniture.differentOddEven = m.differentOddEven === true;
  furniture.printBackgrounds = false;
  furniture.parts = {};
  const manifest = {
    format: 'vazovoduzed/page',
    version: '1.2.0',
    title: text(m.title) || 'Untitled document',
    author: { name: text(m.author) },
    created: typeof m.created === 'string' && m.created ? m.created : time,
    modified: time,
    tags: [],
    page: manifestPage(m.page),
    fontEmbedding: { embedSelected: embedsFonts(m) },
    furniture: furniture,
    parts: [{ file: 'content/document.html', role: 'flow' }],
  };
  return Object.assign(manifest, sectionsOf(m), headingNumbersOf(m), lineNumbersOf(m), pageBordersOf(m), sectionDirectionOf(m), languageOf(m),
    fontsOf(m, SCRIPT_FONTS, 0, 1),
    protectionOf(m), settingsOf(m), tableStylesOf(m), widowDefaultOf(m));
}
