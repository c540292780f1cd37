// Runs of the model as the flow's inline markup, grouped by content control
// and by the Word fields the page does not know.

const FIELDS = ['page', 'pages', 'title', 'author', 'date', 'heading'];
const XREF_SHOWS = ['label', 'number', 'text', 'page', 'position', 'hnumber'];
const CITE_KEY = /^[\w.:-]+$/;

// A line break at the end of a line draws nothing in HTML, so runs that end
// in one get a second; the reader drops one trailing break again. Runs of
// nothing but spaces collapse to no line at all, where Word sets a blank
// line: they too end in a break.
function runsHtml(runs) {
  let out = '';
  let lastBr = false;
  let group = null;
  let field = null;
  let fieldMark = false;
  let written = false;
  for (const run of runs) {
    if (!isObject(run)) continue;
    const g = typeof run.sdt === 'string' && SDT_ID.test(run.sdt) ? run.sdt : null;
    const f = typeof run.fld === 'string' && SDT_ID.test(run.fld) ? run.fld : null;
    if (field !== null && (f !== field || g !== group)) {
      out += fieldMark ? '</span></span>' : '</span>';
      field = null;
    }
    if (g !== group) {
      if (group !== null) out += '</span>';
      group = g;
      if (g !== null) {
        out += '<span' + attr('data-orvelpage-sdt', g) + (typeof run.sdtPr === 'string' && SDT_PR.test(run.sdtPr) ? attr('data-orvelpage-sdt-pr', run.sdtPr) : '') + '>';
      }
    }
    if (f !== null && field === null && typeof run.fldCode === 'string' && FIELD_CODE.test(run.fldCode)) {
      // A field lying whole in a bookmark (a form field in its own) is
      // inside the bookmark's span.
      fieldMark = typeof run.mark === 'string' && MARK_NAME.test(run.mark);
      if (fieldMark) out += '<span data-orvelpage-bookmark="' + run.mark + '">';
      out += '<span' + attr('data-orvelpage-field-code', run.fldCode) +
        (typeof run.fldForm === 'string' && FIELD_FORM.test(run.fldForm) ? attr('data-orvelpage-field-form', run.fldForm) : '') + '>';
      field = f;
    }
    const html = runHtml(run);
    if (html) {
      written = true;
      lastBr = html === '<br>';
    }
    if (html && f === null && typeof run.mark === 'string' && MARK_NAME.test(run.mark)) {
      out += '<span data-orvelpage-bookmark="' + run.mark + '">' + html + '</span>';
    } else {
      out += html;
    }
  }
  if (field !== null) out += fieldMark ? '</span></span>' : '</span>';
  if (group !== null) out += '</span>';
  if (!written) return '<br>';
  return lastBr || onlySpaces(runs) ? out + '<br>' : out;
}

function onlySpaces(runs) {
  return runs.every((run) => !isObject(run) ||
    (/^ *$/.test(text(run.text)) && !isObjectRun(run) && !run.cite));
}

function citeKeys(cite) { return text(cite).split(/\s+/).filter((k) => CITE_KEY.test(k)); }

function runHtml(run) {
  if (!isObject(run)) return '';
  if (run.br === true) return '<br>';
  if (typeof run.xref === 'string' && run.xref) {
    const show = XREF_SHOWS.includes(run.xrefShow) ? run.xrefShow : 'label';
    return '<span data-field="xref"' + attr('data-xref', idFor(run.xref)) + ' data-xref-show="' + show +
      '" contenteditable="false" class="doc-field">' + esc(text(run.text)) + '</span>';
  }
  if (isObject(run.picture)) return linked(inlinePictureHtml(run.picture), run.link);
  const keys = run.cite ? citeKeys(run.cite) : [];
  if (keys.length) {
    const located = locatorsFor(keys, run.citeLocators);
    return '<span class="doc-field" data-field="cite"' + attr('data-cite', keys.join(' ')) +
      (located ? attr('data-cite-locators', JSON.stringify(located)) : '') + citeMarks(run) + '>' + esc(text(run.text)) + '</span>';
  }
  // A field is drawn in its run's look: a header's 14 pt page number stays 14 pt.
  if (typeof run.field === 'string' && run.field) return FIELDS.includes(run.field) ? lookHtml(run, '<span data-field="' + run.field + '"></span>') : '';
  if (typeof run.math === 'string' && run.math) {
    return '<span class="s-math"' + attr('data-tex', run.math) + keptOmmlAttr(run.omml) + ' contenteditable="false">' +
      mathHtml(run.math, false) + '</span>';
  }
  if (typeof run.noteId === 'string' && run.noteId) {
    return '<sup class="footnote-ref"' + attr('data-note-id', run.noteId) +
      (flowState.noteKinds.get(run.noteId) === 'foot' ? ' data-note-kind="foot"' : '') + ' contenteditable="false">*</sup>';
  }
  return textRunHtml(run);
}

function inlinePictureHtml(p) {
  const clean = typeof p.data === 'string' ? p.data.replace(/\s+/g, '') : '';
  if (typeof p.mime !== 'string' || !MIME.test(p.mime) || !clean || !/^[A-Za-z0-9+/=]+$/.test(clean) || !base64Ok(clean)) return '';
  const style = [pictureStyle(p.widthPx, p.heightPx), pictureCss(p.crop, p.turn), lineCss(p.line)].filter(Boolean).join(';');
  return '<img class="doc-inline-picture"' + attr('alt', text(p.alt)) + cropAttr(p.crop) + turnAttr(p.turn) + lineAttr(p.line) + objectAttr(p) +
    (style ? ' style="' + style + '"' : '') + sourceAttrs(p.mime, clean, p.preview) + '>';
}

// A picture's markup inside its link, when it has one the flow may carry.
function linked(html, link) {
  return html && link && linkOk(link) ? '<a' + attr('href', link) + '>' + html + '</a>' : html;
}

// The marks of a text run as elements, from the inside out.
const MARK_ELEMENTS = [['mono', 'code'], ['sup', 'sup'], ['sub', 'sub'], ['strike', 's'], ['u', 'u'], ['i', 'em'], ['b', 'strong']];

function textRunHtml(run) {
  const t = text(run.text);
  if (!t) return '';
  let html = lookHtml(run, t.indexOf('\t') < 0 ? esc(t) : t.split('\t').map(esc).join('<span class="doc-tab">\t</span>'));
  // A link to a paragraph of the document follows the paragraph's id in the page.
  if (run.link && linkOk(run.link)) {
    const target = run.link.startsWith('#') ? run.link.slice(1) : '';
    const href = flowState.blockIds.has(target) ? '#' + idFor(target) : run.link;
    html = '<a' + attr('href', href) + (flowState.ownLinkLook || run.linkOwnLook === true ? ' data-orvelpage-own-look="1"' : '') + '>' + html + '</a>';
  }
  return run.change || run.comments ? reviewed(run, html) : html;
}

// A run's look (colour, size, face, language, script and the marks) round
// its inner markup.
function lookHtml(run, inner) {
  let html = inner;
  let look = '';
  if (typeof run.color === 'string' && HEX6.test(run.color)) look += ';color:#' + run.color;
  if (typeof run.highlight === 'string' && HEX6.test(run.highlight)) look += ';background-color:#' + run.highlight;
  if (numIn(run.sizePt, 1, 1638)) look += ';font-size:' + numText(run.sizePt, 2) + 'pt';
  const font = run.font ? fontStack(run.font, 'var(--body-font)') : '';
  if (font) look += ';font-family:' + font;
  if (look) html = '<span style="' + look.slice(1) + '">' + html + '</span>';
  let flags = '';
  if (typeof run.lang === 'string' && LANG_TAG.test(run.lang)) flags += ' lang="' + run.lang + '"';
  if (typeof run.langEastAsia === 'string' && LANG_TAG.test(run.langEastAsia)) flags += ' data-orvelpage-lang-east-asia="' + run.langEastAsia + '"';
  if (typeof run.langBidi === 'string' && LANG_TAG.test(run.langBidi)) flags += ' data-orvelpage-lang-bidi="' + run.langBidi + '"';
  if (scriptFontOk(run.fontCs)) flags += attr('data-orvelpage-font-cs', run.fontCs);
  if (scriptFontOk(run.fontEastAsia)) flags += attr('data-orvelpage-font-east-asia', run.fontEastAsia);
  if (typeof run.fontHint === 'string' && FONT_HINT.test(run.fontHint)) flags += ' data-orvelpage-font-hint="' + run.fontHint + '"';
  if (run.noProof === true) flags += ' data-orvelpage-noproof="1"';
  if (run.hidden === true) flags += ' data-orvelpage-hidden="1"';
  if (run.rtl === true) flags += ' data-orvelpage-rtl="1"';
  if (run.kept) flags += keptAttr(run.kept);
  if (run.caps === true) flags += ' data-orvelpage-caps="1"';
  else if (run.smallCaps === true) flags += ' data-orvelpage-smallcaps="1"';
  if (flags) html = '<span' + flags + '>' + html + '</span>';
  for (let k = 0; k < MARK_ELEMENTS.length; k++) {
    if (run[MARK_ELEMENTS[k][0]] === true) html = '<' + MARK_ELEMENTS[k][1] + '>' + html + '</' + MARK_ELEMENTS[k][1] + '>';
  }
  return html;
}

function reviewed(run, html) {
  let out = html;
  const change = typeof run.change === 'string' ? flowState.changeInfo.get(run.change) : null;
  if (change) {
    const tag = change.kind === 'del' ? 'del' : 'ins';
    out = '<' + tag + attr('data-change', run.change) + attr('data-author', text(change.author)) + '>' + out + '</' + tag + '>';
  }
  const ids = list(run.comments).filter((c) => typeof c === 'string' && c);
  if (ids.length) out = '<span' + attr('data-comment', ids.join(' ')) + '>' + out + '</span>';
  return out;
}
