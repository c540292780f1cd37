/* PageDoc: reads, builds and splices document parts and furniture parts as text.
 *
 * A document part is a standalone HTML page. The editor owns three regions of it
 * (the theme stylesheet, the document stylesheet and the contents of the flow
 * element) and splices everything else back byte for byte. No DOM, no state.
 *
 * Every scan here is one pass over the text, however malformed it is: opened
 * files are not trusted to be well formed, and a scan that restarts from every
 * unfinished start tag takes time in the square of the text's length.
 */
(function (root) {
  'use strict';

  const MARKERS = {
    THEME_START: '/* orvelpage:theme:start */',
    THEME_END: '/* orvelpage:theme:end */',
    DOC_START: '/* orvelpage:document:start */',
    DOC_END: '/* orvelpage:document:end */',
    FLOW_OPEN: '<article class="flow" id="flow">',
    FLOW_CLOSE: '</article>',
    FURN_START: '/* orvelpage:furniture:start */',
    FURN_END: '/* orvelpage:furniture:end */'
  };

  const DEFAULT_BODY_FONT = "'Noto Sans', 'Segoe UI', sans-serif";
  const HEADING_FONT = "'Segoe UI', system-ui, sans-serif";
  // The number format of a numbered list's levels by depth, as the Word
  // writer writes them and Word numbers them: 1., a., i., then again.
  const LEVEL_FORMATS = ['decimal', 'lower-alpha', 'lower-roman'];

  // Word's spelled-out and ordinal numbers, 1 to 99, as it writes them in
  // English ("Twenty-One", "Twenty-First", "21st").
  const ONES = ['', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten', 'Eleven', 'Twelve',
    'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen'];
  const TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];
  const ORDINAL_ONES = ['', 'First', 'Second', 'Third', 'Fourth', 'Fifth', 'Sixth', 'Seventh', 'Eighth', 'Ninth', 'Tenth',
    'Eleventh', 'Twelfth', 'Thirteenth', 'Fourteenth', 'Fifteenth', 'Sixteenth', 'Seventeenth', 'Eighteenth', 'Nineteenth'];
  const ORDINAL_TENS = ['', '', 'Twentieth', 'Thirtieth', 'Fortieth', 'Fiftieth', 'Sixtieth', 'Seventieth', 'Eightieth', 'Ninetieth'];
  function cardinalWords(n) { return n < 20 ? ONES[n] : TENS[Math.floor(n / 10)] + (n % 10 ? '-' + ONES[n % 10] : ''); }
  function ordinalWords(n) {
    if (n < 20) return ORDINAL_ONES[n];
    return n % 10 ? TENS[Math.floor(n / 10)] + '-' + ORDINAL_ONES[n % 10] : ORDINAL_TENS[n / 10];
  }
  function ordinalNumber(n) {
    const teen = n % 100 >= 11 && n % 100 <= 13;
    return n + (teen ? 'th' : ['th', 'st', 'nd', 'rd'][n % 10] || 'th');
  }
  // The counter styles of Word's number formats that the web engine has no
  // style of its own for.
  function wordCounterStyles() {
    const upTo = (fn) => Array.from({ length: 99 }, (_, i) => '"' + fn(i + 1) + '"').join(' ');
    const circled = Array.from({ length: 20 }, (_, i) => '"\\' + (0x2460 + i).toString(16) + '"').join(' ');
    const full = Array.from({ length: 10 }, (_, i) => '"\\' + (0xFF10 + i).toString(16) + '"').join(' ');
    return [
      '@counter-style word-ordinal { system: fixed; symbols: ' + upTo(ordinalNumber) + '; suffix: ""; fallback: decimal; }',
      '@counter-style word-cardinal-text { system: fixed; symbols: ' + upTo(cardinalWords) + '; suffix: ""; fallback: decimal; }',
      '@counter-style word-ordinal-text { system: fixed; symbols: ' + upTo(ordinalWords) + '; suffix: ""; fallback: decimal; }',
      '@counter-style word-circled { system: fixed; symbols: ' + circled + '; suffix: ""; fallback: decimal; }',
      '@counter-style word-fullwidth { system: numeric; symbols: ' + full + '; suffix: ""; }',
    ];
  }

  const Text = root.PageText || require('./text.js');
  const esc = Text.escapeHtml;

  function isSpace(c) {
    return c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';
  }
  function isLetter(c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  function isWordChar(c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c === '_';
  }

  // ---- regions ---------------------------------------------------------------

  function region(text, start, end) {
    const a = text.indexOf(start);
    if (a < 0) return null;
    const from = a + start.length;
    const b = text.indexOf(end, from);
    if (b < 0) return null;
    return { from: from, to: b, text: text.slice(from, b) };
  }

  const RAW_TEXT = { script: true, style: true, textarea: true, title: true };

  function findFlow(text) {
    const n = text.length;
    let i = text.indexOf('<');
    let flowName = null;
    let from = -1;
    let level = 0;
    let lastClose = -1;
    while (i >= 0 && i < n) {
      if (text.startsWith('<!--', i)) {
        const ce = text.indexOf('-->', i + 4);
        if (ce < 0) break;
        i = text.indexOf('<', ce + 3);
        continue;
      }
      const tag = Text.readTag(text, i);
      if (tag === Text.TAG_EOF) break;
      if (!tag) { i = text.indexOf('<', i + 1); continue; }
      if (flowName === null) {
        if (!tag.closing && tag.attrs.id === 'flow') {
          flowName = tag.name;
          from = tag.end;
          level = 1;
        }
      } else if (tag.name === flowName) {
        if (tag.closing) {
          level--;
          lastClose = i;
          if (level === 0) return { from: from, to: i, text: text.slice(from, i) };
        } else {
          level++;
        }
      }
      let next = tag.end;
      if (!tag.closing && RAW_TEXT[tag.name]) {
        const re = new RegExp('</' + tag.name, 'gi');
        re.lastIndex = next;
        const m = re.exec(text);
        if (!m) break;
        next = m.index;
      }
      i = text.indexOf('<', next);
    }
    if (flowName !== null && lastClose >= 0) return { from: from, to: lastClose, text: text.slice(from, lastClose) };
    return null;
  }

  function parse(html) {
    const text = String(html ?? '');
    const theme = region(text, MARKERS.THEME_START, MARKERS.THEME_END);
    const doc = region(text, MARKERS.DOC_START, MARKERS.DOC_END);
    const flow = findFlow(text);
    return {
      html: text,
      themeCss: theme ? theme.text : '',
      documentCss: doc ? doc.text : '',
      flow: flow ? flow.text : '',
      hasRegions: !!(theme && flow),
      regions: { theme: theme, doc: doc, flow: flow }
    };
  }

  function serialise(parsed, next) {
    next = next || {};
    let text = parsed.html;
    const edits = [];
    const r = parsed.regions || {};
    if (r.theme && next.themeCss !== undefined) edits.push({ from: r.theme.from, to: r.theme.to, text: String(next.themeCss) });
    if (r.doc && next.documentCss !== undefined) edits.push({ from: r.doc.from, to: r.doc.to, text: String(next.documentCss) });
    if (r.flow && next.flow !== undefined) edits.push({ from: r.flow.from, to: r.flow.to, text: String(next.flow) });
    edits.sort((a, b) => { return b.from - a.from; });
    let limit = Infinity;
    for (let k = 0; k < edits.length; k++) {
      const e = edits[k];
      if (e.to > limit) continue; // overlapping regions: the later one wins
      text = text.slice(0, e.from) + e.text + text.slice(e.to);
      limit = e.from;
    }
    return text;
  }

  // ---- the generated stylesheet ------------------------------------------------

  function num(x) {
    const v = Math.round(Number(x) * 1e6) / 1e6;
    return String(v);
  }

  function paperOf(page) {
    page = page || {};
    // Loaded after this file in the page; node loads it here.
    const mm = (root.PageGeometry || require('./paginate-geometry.js')).paperMm(page).mm;
    let w = mm[0];
    let h = mm[1];
    if (page.orientation === 'landscape') { const t = w; w = h; h = t; }
    return { w: w, h: h };
  }

  function marginsOf(page) {
    const m = page && Array.isArray(page.margins) ? page.margins : [];
    const out = [];
    for (let i = 0; i < 4; i++) {
      const v = Number(m[i]);
      out.push(isFinite(v) && m[i] !== null && m[i] !== '' ? v : 25);
    }
    return out;
  }

  function documentStylesheet(page, bodyFont, bodySize, bodyLeading) {
    const paper = paperOf(page);
    const m = marginsOf(page);
    const L = [];
    L.push(':root {');
    L.push('  --page-width: ' + num(paper.w) + 'mm;');
    L.push('  --page-height: ' + num(paper.h) + 'mm;');
    L.push('  --margin-top: ' + num(m[0]) + 'mm;');
    L.push('  --margin-right: ' + num(m[1]) + 'mm;');
    L.push('  --margin-bottom: ' + num(m[2]) + 'mm;');
    L.push('  --margin-left: ' + num(m[3]) + 'mm;');
    L.push('  --body-font: ' + (bodyFont || DEFAULT_BODY_FONT) + ';');
    L.push('  --body-size: ' + (bodySize || '11pt') + ';');
    L.push('  --body-leading: ' + (bodyLeading || '1.5') + ';');
    L.push('  --heading-font: ' + HEADING_FONT + ';');
    L.push('  --ink: #16181d;');
    L.push('  --accent: #c23049;');
    L.push('}');
    L.push('body { margin: 0; background: #fff; color: var(--ink); font-family: var(--body-font); font-size: var(--body-size); line-height: var(--body-leading); }');
    L.push('.flow { box-sizing: border-box; margin: 0 auto; width: ' + num(paper.w - m[1] - m[3]) + 'mm; padding: var(--margin-top) 0 var(--margin-bottom); }');
    L.push('.flow > * { margin: 0 0 0.55em; }');
    // A text box's blocks are spaced as the text's are, not by the engine's
    // own margins round its lists and paragraphs.
    L.push('.flow .s-textbox > * { margin: 0 0 0.55em; }');
    // A word longer than its line breaks at the line's end, as in Word,
    // where it ran on past the margin and off the page.
    L.push('.flow { overflow-wrap: break-word; }');
    // Letters stand at their fonts' own widths, unkerned, as Word sets them
    // unless a run asks for kerning: the engine's kerning made a line of
    // Calibri half a percent shorter than Word's, so it took a word more.
    L.push('.flow { font-kerning: none; }');
    L.push('.flow > .s-title { font-family: var(--heading-font); font-size: 2.2em; font-weight: 300; letter-spacing: -0.02em; line-height: 1.15; margin-bottom: 0.25em; }');
    L.push('.flow > .s-subtitle { font-family: var(--heading-font); font-size: 1.15em; font-weight: 400; color: #5b6270; margin-bottom: 1.6em; }');
    L.push('.flow > .s-h1 { font-family: var(--heading-font); font-size: 1.55em; font-weight: 600; line-height: 1.25; margin: 1.4em 0 0.4em; }');
    L.push('.flow > .s-h2 { font-family: var(--heading-font); font-size: 1.25em; font-weight: 600; margin: 1.2em 0 0.35em; }');
    L.push('.flow > .s-h3 { font-family: var(--heading-font); font-size: 1.05em; font-weight: 600; text-transform: uppercase; letter-spacing: 0.06em; margin: 1.1em 0 0.3em; }');
    L.push('.flow > .s-h4 { font-family: var(--heading-font); font-size: 1em; font-weight: 600; margin: 1em 0 0.3em; }');
    L.push('.flow > .s-h5 { font-family: var(--heading-font); font-size: 0.95em; font-weight: 600; font-style: italic; margin: 1em 0 0.25em; }');
    L.push('.flow > .s-h6 { font-family: var(--heading-font); font-size: 0.9em; font-weight: 600; color: #5b6270; margin: 1em 0 0.25em; }');
    L.push('.flow .doc-field { background: rgba(120, 140, 190, 0.10); border-radius: 2px; }');
    L.push('.flow .doc-tab { white-space: pre; tab-size: 0.5in; }');
    L.push('.flow li { tab-size: 0.5in; }');
    L.push('.flow td[data-orvelpage-nowrap], .flow th[data-orvelpage-nowrap] { white-space: nowrap; }');
    L.push('.flow > p.s-body[data-orvelpage-tabs] { text-align: left; }');
    L.push('.flow .doc-tab[data-orvelpage-leader] { position: relative; }');
    L.push('.flow .doc-tab[data-orvelpage-leader]::after { content: ""; position: absolute; left: 0; right: 0; pointer-events: none; }');
    L.push('.flow .doc-tab[data-orvelpage-leader="dot"]::after { bottom: 0.1em; height: 0.2em; background: radial-gradient(circle at 50% 50%, currentColor 0.045em, transparent 0.055em) 0 0 / 0.3em 100% repeat-x; }');
    L.push('.flow .doc-tab[data-orvelpage-leader="middleDot"]::after { bottom: 0.3em; height: 0.2em; background: radial-gradient(circle at 50% 50%, currentColor 0.045em, transparent 0.055em) 0 0 / 0.3em 100% repeat-x; }');
    L.push('.flow .doc-tab[data-orvelpage-leader="hyphen"]::after { bottom: 0.3em; height: 0.06em; background: repeating-linear-gradient(to right, currentColor 0 0.35em, transparent 0.35em 0.7em); }');
    L.push('.flow .doc-tab[data-orvelpage-leader="underscore"]::after { bottom: 0.06em; height: 0.05em; background: currentColor; }');
    L.push('.flow .doc-tab[data-orvelpage-leader="heavy"]::after { bottom: 0.06em; height: 0.12em; background: currentColor; }');
    L.push('.flow > .s-body { text-align: justify; hyphens: auto; }');
    L.push('.flow > .s-quote { margin: 1em 1.5em; font-style: italic; color: #444; }');
    L.push(".flow > .s-code { font-family: ui-monospace, 'JetBrains Mono', monospace; font-size: 0.88em; background: #f4f6fa; border: 1px solid #e1e6ef; border-radius: 4px; padding: 0.6em 0.8em; white-space: pre-wrap; }");
    L.push('.flow > .s-caption { font-size: 0.85em; color: #5b6270; text-align: center; }');
    L.push('.flow > .s-card { border: 1px solid #d5dbe6; border-radius: 6px; padding: 0.7em 0.9em; background: #fafbfd; }');
    L.push('@media screen { .flow > .s-card:has(> br:only-child)::before { content: "Type here"; color: #9aa3b2; } }');
    L.push('.flow > .s-accordion { border: 1px solid #d5dbe6; border-radius: 6px; padding: 0 0.9em; }');
    L.push('.flow > .s-accordion > summary { font-weight: 600; padding: 0.5em 0; }');
    L.push('.flow > .s-accordion > :not(summary) { margin: 0 0 0.55em; }');
    L.push('.flow > .s-gallery { display: grid; grid-template-columns: repeat(3, 1fr); gap: 0.4em; }');
    L.push('.flow > .s-gallery img { width: 100%; height: 9em; object-fit: cover; margin: 0; border-radius: 3px; }');
    L.push('.flow > .s-columns { column-gap: 6mm; margin: 0 0 0.4em; }');
    L.push('.flow > .s-columns[data-columns="2"] { column-count: 2; }');
    L.push('.flow > .s-columns[data-columns="3"] { column-count: 3; }');
    L.push('.flow > .s-columns[data-columns="4"] { column-count: 4; }');
    L.push('.flow > .s-columns[data-rule] { column-rule: 1px solid #c9d0dc; }');
    L.push('.flow > .s-columns > :first-child { margin-top: 0; }');
    L.push('@media screen { .flow > .s-columns { outline: 1px dashed rgba(120, 140, 190, 0.45); outline-offset: 3px; } }');
    L.push('.flow > .s-columns[data-sidebar] { display: flow-root; --side-w: 30%; --side-gap: 6mm; column-count: auto; }');
    L.push('.flow > .s-columns[data-sidebar] > .s-side { box-sizing: border-box; width: calc(var(--side-w) + var(--side-gap) / 2); }');
    L.push('.flow > .s-columns[data-sidebar="left"] > .s-side { float: left; padding-right: calc(var(--side-gap) / 2); }');
    L.push('.flow > .s-columns[data-sidebar="right"] > .s-side { float: right; padding-left: calc(var(--side-gap) / 2); }');
    L.push('.flow > .s-columns[data-sidebar="left"] > :not(.s-side) { margin-left: calc(var(--side-w) + var(--side-gap)); }');
    L.push('.flow > .s-columns[data-sidebar="right"] > :not(.s-side) { margin-right: calc(var(--side-w) + var(--side-gap)); }');
    L.push('.flow > .s-columns[data-sidebar] > .s-side > :first-child, .flow > .s-columns[data-sidebar] > .s-side + * { margin-top: 0; }');
    L.push('.flow > .s-columns[data-sidebar="left"][data-rule="1"] > .s-side { border-right: 1px solid #c9d0dc; }');
    L.push('.flow > .s-columns[data-sidebar="right"][data-rule="1"] > .s-side { border-left: 1px solid #c9d0dc; }');
    L.push('.flow .s-columns .s-equation, .flow .s-columns .s-chart, .flow .s-side .s-equation, .flow .s-side .s-chart { break-inside: avoid; }');
    L.push('.flow > [data-orvelpage-region] { margin-left: var(--region-left, 0); margin-right: var(--region-right, 0); }');
    L.push('.flow > .s-sectionmark { height: 0; margin: 0; padding: 0; }');
    L.push('.flow > .s-chart { margin: 0.7em 0; line-height: 0; max-width: 100%; }');
    L.push('.flow > .s-chart svg { display: block; width: 100%; height: auto; }');
    L.push('.flow > .s-equation { margin: 0.7em 0; text-align: center; }');
    L.push('@media screen { .flow > .s-equation { overflow-x: auto; } }');
    L.push(".flow math { font-family: 'Cambria Math', 'STIX Two Math', 'Latin Modern Math', 'DejaVu Math TeX Gyre', math; font-size: 1.1em; }");
    L.push('.flow .doc-badge { display: inline-block; padding: 0 0.55em; border-radius: 999px; background: #eef1f7; border: 1px solid #d5dbe6; font-size: 0.82em; line-height: 1.5; }');
    L.push('.flow a.doc-button { display: inline-block; padding: 0.2em 0.9em; border-radius: 4px; background: var(--accent); color: #fff; text-decoration: none; }');
    L.push('@media screen { .flow .doc-anchor::before { content: "#"; font-size: 0.75em; color: #8a93a6; vertical-align: super; } }');
    L.push('@media print { .flow .doc-anchor::before { content: none; } }');
    // An item's space after follows its own text, before the deeper items
    // nested in it, as Word spaces each item's paragraph.
    L.push('.flow li { margin-bottom: 0.2em; --item-after: 0.2em; --marker-room: initial; }');
    L.push('.flow li > ol, .flow li > ul { margin-top: var(--item-after); }');
    // List markers: the part draws them itself. Each level's text stands one
    // step (36pt) further in than the level above, its number hangs --hang
    // (18pt unless the list sets its own) to the left of it: where Word puts
    // them. Each level of a numbered list counts with its own counter, in
    // its own format: Word's usual "1.", "a.", "i." and so on, or what the
    // list says for the level (--marker-N, its whole number: the level text
    // with each level's counter in that level's format). A marker that
    // is wider than the hang, or followed by a space or by nothing, gets
    // the room Word leaves after it from PageTabs, as --marker-room.
    L.push(...wordCounterStyles());
    L.push('.flow ul, .flow ol { list-style: none; --hang: 18pt; padding-left: 36pt; }');
    L.push('.flow ol { --hang-start: 1; --hang-format: decimal; }');
    L.push('.flow li::before { float: left; min-width: var(--marker-room, var(--hang)); margin-left: calc(0px - var(--hang)); white-space: nowrap; }');
    // A marker room narrower than the hang (a marker followed by a space or
    // by nothing) draws the first line's text back to the marker's end.
    L.push('.flow li { text-indent: min(0px, var(--marker-room, var(--hang)) - var(--hang)); }');
    L.push('.flow li::before { text-indent: 0; }');
    L.push(".flow ul > li::before { content: var(--bullet-0, '\\2022'); }");
    // A Symbol bullet stands taller than most text faces: Word's line of
    // such an item reaches the bullet's ascent, where the text's alone is
    // lower (Calibri at 1.15 lines: 16 pt a line, not 15.5).
    L.push('.flow ul[style*="--bullet-rise-0"] > li:not([data-orvelpage-box])::after { content: ""; display: inline-block; height: var(--bullet-rise-0); }');
    L.push(".flow ul ul > li::before { content: var(--bullet-1, 'o'); }");
    L.push(".flow ul ul ul > li::before { content: var(--bullet-2, '\\25AA'); }");
    let deep = '.flow ul ul ul';
    for (let d = 3; d <= 8; d++) {
      deep += ' ul';
      L.push(deep + " > li::before { content: var(--bullet-" + d + ", '\\25AA'); }");
    }
    let nested = '.flow ol';
    for (let d = 0; d <= 8; d++) {
      L.push(nested + ' { ' + (d > 0 ? '--hang-format: ' + LEVEL_FORMATS[d % 3] + '; ' : '') +
        'counter-reset: level' + d + ' calc(var(' + (d > 0 ? '--start-' + d + ', 1' : '--hang-start') + ') - 1); }');
      L.push(nested + ' > li { counter-increment: level' + d + '; }');
      L.push(nested + ' > li::before { content: var(--marker-' + d + ', counter(level' + d + ', var(--hang-format)) "."); }');
      nested += ' ol';
    }
    L.push('.flow [data-orvelpage-bullet] li::before { content: ""; min-height: 1em; background: var(--bullet-picture) no-repeat 0 50% / auto 0.8em; }');
    L.push('.flow ol[type="a" s] { --hang-format: lower-alpha; }');
    L.push('.flow ol[type="A" s] { --hang-format: upper-alpha; }');
    L.push('.flow ol[type="i" s] { --hang-format: lower-roman; }');
    L.push('.flow ol[type="I" s] { --hang-format: upper-roman; }');
    for (let s = 2; s <= 99; s++) L.push('.flow ol[start="' + s + '"] { --hang-start: ' + s + '; }');
    L.push('.flow ol.s-footnotes { list-style: decimal; padding-left: 1.6em; counter-reset: none; }');
    L.push('.flow ol.s-footnotes > li { counter-increment: none; }');
    L.push('.flow ol.s-footnotes > li::before { content: none; }');
    L.push('.flow nav.s-contents li::before { content: none; }');
    // A table's columns are its own widths, or equal shares of its width:
    // never what the text typed into them asks for, which moved them at
    // every key. A word too long for its column breaks inside it.
    L.push('.flow table { border-collapse: collapse; width: 100%; max-width: 100%; font-size: 0.95em; table-layout: fixed; }');
    L.push('.flow th, .flow td { border: 1px solid #c9d0dc; padding: 4px 7px; text-align: left; vertical-align: top; overflow-wrap: break-word; }');
    L.push('.flow th { background: #eef1f7; font-weight: 600; }');
    // A Word table (one that carries Word's cell room) draws its header rows
    // as its other rows unless its cells or its style say otherwise.
    L.push('.flow table[data-orvelpage-cell-mar] th { background: none; font-weight: inherit; }');
    // Word gives a table no space of its own: the paragraph after it
    // follows its last row at once.
    L.push('.flow > table[data-orvelpage-cell-mar] { margin-bottom: 0; }');
    // A right-to-left table (Word's bidiVisual) runs its columns from the
    // right; its cells' text keeps its own direction.
    L.push('.flow table[data-orvelpage-table-rtl] { direction: rtl; }');
    L.push('.flow table[data-orvelpage-table-rtl] > * > tr > * { direction: ltr; }');
    L.push('.flow img { max-width: 100%; height: auto; display: block; margin: 0.4em auto; }');
    L.push('.flow img.doc-inline-picture { display: inline-block; margin: 0; vertical-align: baseline; }');
    // A drawing's picture fills its box: no picture's room above and below.
    L.push('.flow .s-shape > img { margin: 0; }');
    // A picture in front of or behind the text keeps its own size, as Word does.
    L.push('.flow img[data-wrap="front"], .flow img[data-wrap="behind"] { max-width: none; }');
    L.push('.flow td img.doc-inline-picture, .flow th img.doc-inline-picture { vertical-align: bottom; }');
    L.push('.flow [data-orvelpage-hidden] { display: none; }');
    L.push('.flow [data-orvelpage-caps] { text-transform: uppercase; }');
    L.push('.flow [data-orvelpage-smallcaps] { font-variant: small-caps; }');
    L.push('.flow[data-orvelpage-copying] [data-orvelpage-caps] { text-transform: none !important; }');
    L.push('.flow li[data-orvelpage-nomarker] { list-style: none !important; }');
    L.push('.flow li[data-orvelpage-nomarker]::before { content: none !important; }');
    L.push('.flow hr { border: 0; border-top: 1px solid #c9d0dc; margin: 1.2em 0; }');
    // A rule right under a paragraph or heading is that block's bottom
    // border, as a Word file has it: drawn a little below the text, within
    // the block's space after, where it stood a line's height off.
    L.push('.flow > :is(p, h1, h2, h3, h4, h5, h6) + hr { margin: 0 0 4pt; }');
    L.push('.flow a { color: var(--accent); }');
    // A link read from a Word file is drawn as its text is set there.
    L.push('.flow a[data-orvelpage-own-look] { color: inherit; text-decoration: none; }');
    L.push('.flow .footnote-ref { font-size: 0.72em; vertical-align: super; color: var(--accent); }');
    // A raised or lowered run makes its line no taller, as in Word: each
    // layout engine raised it by its own amount and grew the line by that.
    L.push('.flow sup, .flow sub { line-height: 0; }');
    L.push('@media print { @page { size: ' + num(paper.w) + 'mm ' + num(paper.h) + 'mm; margin: 0; } }');
    return '\n' + L.join('\n') + '\n';
  }

  // ---- new parts ---------------------------------------------------------------

  function blank(options) {
    const o = options || {};
    const title = (o.title ?? '') !== '' ? o.title : 'Untitled document';
    const lang = (o.lang ?? '') !== '' ? o.lang : 'en';
    const lines = [
      '<!DOCTYPE html>',
      '<html lang="' + esc(lang) + '">',
      '<head>',
      '<meta charset="utf-8">',
      '<meta name="generator" content="RuvivUdod">',
      '<title>' + esc(title) + '</title>',
      '<style>',
      MARKERS.THEME_START + documentStylesheet(o.page, o.bodyFont, o.bodySize, o.bodyLeading) + MARKERS.THEME_END,
      MARKERS.DOC_START + '\n' + MARKERS.DOC_END,
      '</style>',
      '</head>',
      '<body class="ruvivudod">',
      MARKERS.FLOW_OPEN,
      '<h1 class="s-title">' + esc(title) + '</h1>',
      '<p class="s-body">Start writing.</p>',
      MARKERS.FLOW_CLOSE,
      '</body>',
      '</html>'
    ];
    return lines.join('\n');
  }

  function fromBody(body, options) {
    return serialise(parse(blank(options)), { flow: '\n' + String(body ?? '') + '\n' });
  }

  // ---- language of the html tag --------------------------------------------------

  function setLanguage(html, lang) {
    const text = String(html);
    const value = esc(lang ?? '');
    // The first "<html" that is not inside a comment; comments count from the start.
    const re = /<html(?=[\s\/>]|$)/gi;
    let c = text.indexOf('<!--');
    let at = -1;
    let m;
    while ((m = re.exec(text))) {
      const pos = m.index;
      let inside = false;
      while (c >= 0 && c < pos) {
        const e = text.indexOf('-->', c + 4);
        if (e < 0) return text; // an unterminated comment hides the rest of the text
        if (pos < e + 3) { inside = true; re.lastIndex = e + 3; break; }
        c = text.indexOf('<!--', e + 3);
      }
      if (inside) continue;
      at = pos;
      break;
    }
    if (at < 0) return text;
    let found = null; // {kind: 'bare'|'quoted'|'unquoted', nameEnd, vFrom, vTo}
    const tag = Text.readTag(text, at, (name, from, to, quote, nameEnd) => {
      if (name !== 'lang') return false;
      if (from < 0) found = { kind: 'bare', nameEnd: nameEnd };
      else found = { kind: quote ? 'quoted' : 'unquoted', vFrom: from, vTo: to };
      return true;
    });
    if (!tag || tag === Text.TAG_EOF) return text;
    if (!found) return text.slice(0, at + 5) + ' lang="' + value + '"' + text.slice(at + 5);
    if (found.kind === 'bare') return text.slice(0, found.nameEnd) + '="' + value + '"' + text.slice(found.nameEnd);
    if (found.kind === 'unquoted' && !/^[A-Za-z0-9-]+$/.test(value)) {
      return text.slice(0, found.vFrom) + '"' + value + '"' + text.slice(found.vTo);
    }
    return text.slice(0, found.vFrom) + value + text.slice(found.vTo);
  }

  // ---- furniture parts -------------------------------------------------------------

  const DEFAULT_FURNITURE_CSS = [
    '',
    ".furniture { display: flex; align-items: baseline; justify-content: space-between; gap: 12px; font-family: 'Segoe UI', system-ui, sans-serif; font-size: 8.5pt; letter-spacing: 0.02em; color: #7a8291; }",
    '.furniture .left { flex: 1 1 auto; }',
    '.furniture .right { flex: 0 0 auto; font-variant-numeric: tabular-nums; }',
    ''
  ].join('\n');

  function buildFurniture(options) {
    const o = options || {};
    const title = (o.title ?? '') !== '' ? o.title : 'Page furniture';
    const css = o.css === undefined || o.css === null ? DEFAULT_FURNITURE_CSS : String(o.css);
    return [
      '<!DOCTYPE html>',
      '<html lang="en">',
      '<head>',
      '<meta charset="utf-8">',
      '<meta name="generator" content="RuvivUdod">',
      '<title>' + esc(title) + '</title>',
      '<style>',
      MARKERS.FURN_START,
      css,
      MARKERS.FURN_END,
      '</style>',
      '</head>',
      '<body class="ruvivudod-furniture">',
      String(o.body ?? ''),
      '</body>',
      '</html>'
    ].join('\n');
  }

  function blankFurniture(options) {
    const o = options || {};
    const body = [
      '<div class="furniture" data-orvelpage-simple="1">',
      '<span class="left">' + esc(o.text ?? '') + '</span>',
      '<span class="right">' + (o.pageNumbers === false ? '' : '<span data-field="page"></span>') + '</span>',
      '</div>'
    ].join('\n');
    return buildFurniture({ title: o.title, css: o.css, body: body });
  }

  function parseFurniture(html) {
    const text = String(html ?? '');
    const r = region(text, MARKERS.FURN_START, MARKERS.FURN_END);
    const css = r ? r.text : '';
    const open = text.indexOf('<div class="furniture"');
    let body;
    let simple = false;
    if (open >= 0) {
      const last = text.lastIndexOf('</div>');
      body = last >= open ? text.slice(open, last + 6) : '';
      simple = body.indexOf('data-orvelpage-simple="1"') >= 0;
    } else {
      const b = bodyOf(text);
      body = b === null ? text : b.trim();
    }
    return { html: text, css: css, body: body, simple: simple };
  }

  function furnitureText(html) {
    const body = parseFurniture(html).body;
    let t = stripTags(emptyFieldSpans(body));
    t = t.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
    return t.replace(/\s+/g, ' ').trim();
  }

  function setFurnitureText(html, text) {
    const p = parseFurniture(html);
    if (!p.simple) return p.html;
    const s = p.html;
    const open = '<span class="left">';
    const a = s.indexOf(open);
    if (a < 0) return s;
    const from = a + open.length;
    const b = s.indexOf('</span>', from);
    if (b < 0) return s;
    return s.slice(0, from) + esc(text) + s.slice(b);
  }

  // ---- fields ----------------------------------------------------------------------

  function fillFields(body, values) {
    const text = String(body ?? '');
    values = values || {};
    const n = text.length;
    // Landmarks, listed once: field attributes and closing tags.
    const fields = [];
    const fre = /data-field="([a-z]+)"/g;
    let m;
    while ((m = fre.exec(text))) fields.push({ at: m.index, name: m[1] });
    if (!fields.length) return text;
    const closes = [];
    const cre = /<\/[A-Za-z][A-Za-z0-9:-]*\s*>/g;
    while ((m = cre.exec(text))) closes.push({ at: m.index, end: m.index + m[0].length });
    function firstAtOrAfter(list, pos) {
      let lo = 0, hi = list.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (list[mid].at < pos) lo = mid + 1; else hi = mid;
      }
      return lo;
    }
    let out = '';
    let done = 0;
    let i = text.indexOf('<');
    while (i >= 0 && i < n) {
      if (!isLetter(text[i + 1] || '')) { i = text.indexOf('<', i + 1); continue; }
      const gt = text.indexOf('>', i);
      if (gt < 0) break;
      // the last field attribute inside this tag
      const k = firstAtOrAfter(fields, gt) - 1;
      let name = null;
      if (k >= 0 && fields[k].at > i) name = fields[k].name;
      if (name !== null && Object.prototype.hasOwnProperty.call(values, name)) {
        const ci = firstAtOrAfter(closes, gt + 1);
        if (ci >= closes.length) break;
        const cl = closes[ci];
        out += text.slice(done, gt + 1) + esc(values[name]) + text.slice(cl.at, cl.end);
        done = cl.end;
        i = text.indexOf('<', cl.end);
        continue;
      }
      if (name !== null) {
        const ci2 = firstAtOrAfter(closes, gt + 1);
        if (ci2 >= closes.length) break;
      }
      i = text.indexOf('<', gt + 1);
    }
    return out + text.slice(done);
  }

  // ---- one-pass scans ------------------------------------------------------------

  function bodyOf(html) {
    const text = String(html);
    const m = /<body/i.exec(text);
    if (!m) return null;
    const gt = text.indexOf('>', m.index);
    if (gt < 0) return null;
    const end = lastIndexOfCI(text, '</body>');
    if (end < 0 || end < gt + 1) return null;
    return text.slice(gt + 1, end);
  }

  function lastIndexOfCI(text, needle) {
    const re = new RegExp(needle.replace(/[\/]/g, '\\/'), 'gi');
    let last = -1;
    let m;
    while ((m = re.exec(text))) last = m.index;
    return last;
  }

  function titleOf(text) {
    text = String(text);
    const m = /<title/i.exec(text);
    if (!m) return undefined;
    const gt = text.indexOf('>', m.index);
    if (gt < 0) return undefined;
    const re = /<\/title>/gi;
    re.lastIndex = gt + 1;
    const e = re.exec(text);
    if (!e) return undefined;
    return text.slice(gt + 1, e.index);
  }

  function eachTag(text, start, fn) {
    text = String(text);
    const re = new RegExp(start.source, start.flags.indexOf('g') >= 0 ? start.flags : start.flags + 'g');
    re.lastIndex = 0;
    let m;
    while ((m = re.exec(text))) {
      const gt = text.indexOf('>', m.index + m[0].length);
      if (gt < 0) return;
      if (fn(m.index, m.index + m[0].length, gt) === true) return;
      re.lastIndex = gt + 1;
    }
  }

  function findTag(text, start, accept) {
    let hit = null;
    eachTag(text, start, (s, afterName, gt) => {
      const end = accept(s, afterName, gt);
      if (end !== -1 && end !== undefined && end !== null) { hit = [s, end]; return true; }
      return false;
    });
    return hit;
  }

  function replaceFirstTag(text, start, fn) {
    text = String(text);
    let out = null;
    eachTag(text, start, (s, afterName, gt) => {
      let inner = text.slice(afterName, gt);
      let slash = '';
      if (inner.charAt(inner.length - 1) === '/') { slash = '/'; inner = inner.slice(0, -1); }
      out = text.slice(0, s) + fn(inner, slash, text.slice(s, gt + 1)) + text.slice(gt + 1);
      return true;
    });
    return out === null ? text : out;
  }

  function stripTags(text) {
    text = String(text);
    let out = '';
    let done = 0;
    let i = text.indexOf('<');
    while (i >= 0) {
      const gt = text.indexOf('>', i + 1);
      if (gt < 0) break;
      if (gt === i + 1) { i = text.indexOf('<', i + 1); continue; } // "<>" is not a tag
      out += text.slice(done, i) + ' ';
      done = gt + 1;
      i = text.indexOf('<', gt + 1);
    }
    return out + text.slice(done);
  }

  function emptyFieldSpans(text) {
    text = String(text);
    let out = '';
    let done = 0;
    const re = /<span(?![A-Za-z0-9_])/gi;
    let m;
    while ((m = re.exec(text))) {
      const gt = text.indexOf('>', m.index + 5);
      if (gt < 0) break;
      const inner = text.slice(m.index + 5, gt);
      const fre = /data-field="([^"]*)"/gi;
      let f;
      let name = null;
      while ((f = fre.exec(inner))) name = f[1];
      re.lastIndex = gt + 1;
      if (name === null) continue;
      let k = gt + 1;
      while (k < text.length && isSpace(text[k])) k++;
      if (text.substr(k, 7).toLowerCase() === '</span>') {
        out += text.slice(done, m.index) + '{' + name + '}';
        done = k + 7;
        re.lastIndex = done;
      }
    }
    return out + text.slice(done);
  }

  function afterBodyStart(html, insert) {
    const text = String(html);
    const m = /<body(?=[\s>\/])/i.exec(text);
    if (!m) return text;
    const gt = text.indexOf('>', m.index);
    if (gt < 0) return text;
    return text.slice(0, m.index) + '<body' + text.slice(m.index + 5, gt + 1) + insert + text.slice(gt + 1);
  }

  function firstElement(text, open, close, ci) {
    text = String(text);
    let a, b;
    if (ci) {
      const ro = new RegExp(escapeRe(open), 'i');
      const mo = ro.exec(text);
      if (!mo) return null;
      a = mo.index;
      const rc = new RegExp(escapeRe(close), 'gi');
      rc.lastIndex = a + open.length;
      const mc = rc.exec(text);
      if (!mc) return null;
      b = mc.index;
    } else {
      a = text.indexOf(open);
      if (a < 0) return null;
      b = text.indexOf(close, a + open.length);
      if (b < 0) return null;
    }
    return [a, a + open.length, b, b + close.length];
  }

  function escapeRe(s) {
    return String(s).replace(/[.*+?^${}()|[\]\\\/]/g, '\\$&');
  }

  // ---- picture sources and CSS urls --------------------------------------------------

  // The first double quote at or after a place, remembered between calls so that a
  // run of unterminated values is not searched to the end of the text each time.
  let quoteMemo = { text: null, from: 0, at: -1 };
  function nextQuote(text, p) {
    const q = quoteMemo;
    if (q.text === text && p >= q.from && (q.at < 0 || p <= q.at)) return q.at;
    const at = text.indexOf('"', p);
    quoteMemo = { text: text, from: p, at: at };
    return at;
  }

  const IMG_VALUE = {
    data: function (text, at) {
      if (text.substr(at, 5).toLowerCase() !== 'data:') return -1;
      const q = nextQuote(text, at + 5);
      if (q < 0 || q === at + 5) return -1;
      return q;
    },
    any: function (text, at) {
      const q = nextQuote(text, at);
      if (q < 0 || q === at) return -1;
      return q;
    }
  };

  function imgSrcMatches(text, valueEnd, lazy) {
    text = String(text);
    const out = [];
    // Every source attribute, listed once: src=" after a non-word character.
    // (Found by their '="', which picture data never holds, so long values are skipped fast.)
    const srcs = [];
    for (let q = text.indexOf('="'); q >= 0; q = text.indexOf('="', q + 2)) {
      const at = q - 3;
      if (at < 0 || text.substr(at, 3).toLowerCase() !== 'src') continue;
      if (at > 0 && isWordChar(text[at - 1])) continue;
      srcs.push(at);
    }
    if (!srcs.length) return out;
    let m;
    // Starts that share one ">" share their candidates: each such group is judged
    // once, with the next accepted candidate and the last accepted one at hand.
    let group = null;
    let gtMemo = { from: Infinity, at: -1 };
    let si = 0;
    const ire = { lastIndex: 0 };
    function nextImg() {
      for (let lt = text.indexOf('<', ire.lastIndex); lt >= 0; lt = text.indexOf('<', lt + 1)) {
        if (text.substr(lt + 1, 3).toLowerCase() === 'img' && !isWordChar(text[lt + 4] || '')) {
          ire.lastIndex = lt + 4;
          return { index: lt };
        }
      }
      return null;
    }
    while ((m = nextImg())) {
      const start = m.index;
      const afterImg = start + 4;
      if (!(gtMemo.from <= afterImg && (gtMemo.at < 0 || afterImg <= gtMemo.at))) {
        gtMemo = { from: afterImg, at: text.indexOf('>', afterImg) };
      }
      const gt = gtMemo.at;
      const tagEnd = gt < 0 ? text.length : gt;
      if (!group || group.tagEnd !== tagEnd) {
        while (si < srcs.length && srcs[si] < afterImg) si++;
        const list = [];
        for (let k = si; k < srcs.length && srcs[k] + 5 <= tagEnd; k++) {
          const e = valueEnd(text, srcs[k] + 5);
          list.push({ at: srcs[k], end: e });
        }
        const nextOk = new Array(list.length + 1);
        nextOk[list.length] = -1;
        let lastOk = -1;
        for (let b = list.length - 1; b >= 0; b--) {
          nextOk[b] = list[b].end >= 0 ? b : nextOk[b + 1];
          if (lastOk < 0 && list[b].end >= 0) lastOk = b;
        }
        group = { tagEnd: tagEnd, list: list, nextOk: nextOk, lastOk: lastOk, lo: 0 };
      }
      const L = group.list;
      while (group.lo < L.length && L[group.lo].at < afterImg) group.lo++;
      const idx = lazy ? group.nextOk[group.lo] : (group.lastOk >= group.lo ? group.lastOk : -1);
      if (idx < 0) {
        if (gt < 0) break;
        continue;
      }
      const pick = L[idx];
      out.push({ index: start, head: text.slice(start, pick.at + 5), value: text.slice(pick.at + 5, pick.end), end: pick.end + 1 });
      ire.lastIndex = pick.end + 1;
    }
    return out;
  }

  function replaceImgSrc(text, valueEnd, lazy, fn) {
    text = String(text);
    const ms = imgSrcMatches(text, valueEnd, lazy);
    if (!ms.length) return text;
    let out = '';
    let done = 0;
    for (let i = 0; i < ms.length; i++) {
      const x = ms[i];
      out += text.slice(done, x.index) + fn(x.head, x.value, text.slice(x.index, x.end));
      done = x.end;
    }
    return out + text.slice(done);
  }

  function cssUrlMatches(text, dataOnly) {
    text = String(text);
    const out = [];
    const n = text.length;
    // "url(" found by its bracket, which picture data never holds.
    const re = { lastIndex: 0 };
    function nextUrl() {
      for (let b = text.indexOf('(', Math.max(re.lastIndex, 3)); b >= 0; b = text.indexOf('(', b + 1)) {
        if (text.substr(b - 3, 3).toLowerCase() === 'url') { re.lastIndex = b + 1; return { index: b - 3 }; }
      }
      return null;
    }
    let m;
    while ((m = nextUrl())) {
      const start = m.index;
      let i = start + 4;
      while (i < n && isSpace(text[i])) i++;
      let quote = '';
      if (text[i] === '"' || text[i] === "'") { quote = text[i]; i++; }
      // the value runs to the first ")", "'" or double quote
      let stop = -1;
      for (let j = i; j < n; j++) {
        const c = text[j];
        if (c === ')' || c === "'" || c === '"') { stop = j; break; }
      }
      if (stop < 0) break; // none after this "url(": no later one has any either
      let value = text.slice(i, stop);
      let end = -1;
      if (quote) {
        if (text[stop] === quote) {
          let k = stop + 1;
          while (k < n && isSpace(text[k])) k++;
          if (text[k] === ')') end = k + 1;
        }
      } else if (text[stop] === ')') {
        end = stop + 1;
        if (value === '' && i > start + 4) {
          // "url(" and blanks and ")": the pattern gives the last blank as the value
          value = text[i - 1];
        }
      }
      if (end < 0 || value === '') { re.lastIndex = start + 4; continue; }
      if (dataOnly && value.slice(0, 5).toLowerCase() !== 'data:') { re.lastIndex = start + 4; continue; }
      out.push({ index: start, quote: quote, value: value, end: end });
      re.lastIndex = end;
    }
    return out;
  }

  function replaceCssUrl(text, dataOnly, fn) {
    text = String(text);
    const ms = cssUrlMatches(text, dataOnly);
    if (!ms.length) return text;
    let out = '';
    let done = 0;
    for (let i = 0; i < ms.length; i++) {
      const x = ms[i];
      out += text.slice(done, x.index) + fn(x.quote, x.value, text.slice(x.index, x.end));
      done = x.end;
    }
    return out + text.slice(done);
  }

  const PageDoc = {
    parse: parse,
    serialise: serialise,
    blank: blank,
    fromBody: fromBody,
    documentStylesheet: documentStylesheet,
    setLanguage: setLanguage,
    buildFurniture: buildFurniture,
    blankFurniture: blankFurniture,
    parseFurniture: parseFurniture,
    furnitureText: furnitureText,
    setFurnitureText: setFurnitureText,
    DEFAULT_FURNITURE_CSS: DEFAULT_FURNITURE_CSS,
    fillFields: fillFields,
    titleOf: titleOf,
    bodyOf: bodyOf,
    eachTag: eachTag,
    findTag: findTag,
    replaceFirstTag: replaceFirstTag,
    stripTags: stripTags,
    emptyFieldSpans: emptyFieldSpans,
    afterBodyStart: afterBodyStart,
    firstElement: firstElement,
    imgSrcMatches: imgSrcMatches,
    replaceImgSrc: replaceImgSrc,
    cssUrlMatches: cssUrlMatches,
    replaceCssUrl: replaceCssUrl,
    IMG_VALUE: IMG_VALUE,
    MARKERS: MARKERS
  };

  root.PageDoc = PageDoc;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageDoc;
})(typeof window !== 'undefined' ? window : globalThis);
