// Image start tags read from HTML text as the web engine's tokenizer reads
// them, and previews put into old documents whose unshown pictures show only
// the placeholder.

const IMG_START = /<img(?=[\t\n\f\r />])/gi;
// The largest picture a preview is asked for: a data URL of 64 MiB.
const MOST_ORIGINAL = 64 * 1024 * 1024;

function isSpace(c) { return c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f'; }

// Every image start tag: { start, end, attrs } with attrs by lower-case name,
// each { value, at, end, quoted, bare }. A quoted value may hold ">"; an
// unquoted one ends at white space or ">", as the engine ends it.
function imgTags(html) {
  const s = text(html);
  const n = s.length;
  const out = [];
  IMG_START.lastIndex = 0;
  let m;
  while ((m = IMG_START.exec(s))) {
    const start = m.index;
    let i = start + 4;
    const attrs = {};
    for (;;) {
      while (i < n && (isSpace(s[i]) || s[i] === '/')) i++;
      if (i >= n || s[i] === '>') break;
      const nameAt = i;
      i++; // the first character belongs to the name, "=" included
      while (i < n && !isSpace(s[i]) && s[i] !== '/' && s[i] !== '>' && s[i] !== '=') i++;
      const name = s.slice(nameAt, i).toLowerCase();
      const nameEnd = i;
      let j = i;
      while (j < n && isSpace(s[j])) j++;
      let entry;
      if (s[j] !== '=') {
        entry = { value: '', at: nameEnd, end: nameEnd, quoted: false, bare: true };
      } else {
        j++;
        while (j < n && isSpace(s[j])) j++;
        const q = s[j];
        if (q === '"' || q === "'") {
          const close = s.indexOf(q, j + 1);
          const end = close < 0 ? n : close;
          entry = { value: s.slice(j + 1, end), at: j + 1, end: end, quoted: true, bare: false };
          j = close < 0 ? n : close + 1;
        } else {
          const at = j;
          while (j < n && !isSpace(s[j]) && s[j] !== '>') j++;
          entry = { value: s.slice(at, j), at: at, end: j, quoted: false, bare: false };
        }
        i = j;
      }
      if (!has(attrs, name)) Object.defineProperty(attrs, name, { value: entry, enumerable: true, writable: true, configurable: true });
    }
    const end = i >= n ? n : i + 1;
    out.push({ start: start, end: end, attrs: attrs });
    IMG_START.lastIndex = end;
  }
  return out;
}

// The width a tag is drawn at, for the preview's resolution.
function tagWidth(attrs) {
  const w = has(attrs, 'width') ? Number(attrs.width.value) : NaN;
  if (isFinite(w) && w !== 0) return w;
  const m = /(?:^|;)\s*width\s*:\s*([\d.]+)px/i.exec(has(attrs, 'style') ? attrs.style.value : '');
  return m ? parseFloat(m[1]) : 0;
}

// Gives each unshown picture its preview: `ask(original, width)` answers a
// preview data URL (asked once per picture, one after another). `isOpen`,
// when given, says whether the document is still being opened; once it says
// no, nothing more is asked and the text comes back as it was.
async function fillPreviews(html, ask, isOpen) {
  if (typeof html !== 'string' || html.indexOf('data-orvelpage-original') < 0 || typeof ask !== 'function') {
    return { html: html, made: 0 };
  }
  const answers = new Map();
  const edits = [];
  for (const tag of imgTags(html)) {
    const a = tag.attrs;
    if (!has(a, 'data-orvelpage-original')) continue;
    const original = a['data-orvelpage-original'].value;
    const type = /^data:([^;,]*)/.exec(original);
    if (!type || !UNSHOWN.test(type[1]) || original.length > MOST_ORIGINAL) continue;
    if (has(a, 'src') && PREVIEW.test(a.src.value)) continue;
    if (!answers.has(original)) {
      if (typeof isOpen === 'function' && !isOpen()) return { html: html, made: 0 };
      let answer = null;
      try {
        const got = await ask(original, tagWidth(a));
        if (typeof got === 'string' && PREVIEW.test(got)) answer = got;
      } catch {
        answer = null;
      }
      answers.set(original, answer);
    }
    const preview = answers.get(original);
    if (!preview) continue;
    if (!has(a, 'src')) edits.push({ from: tag.start + 4, to: tag.start + 4, put: ' src="' + preview + '"' });
    else if (a.src.bare) edits.push({ from: a.src.at, to: a.src.at, put: '="' + preview + '"' });
    else if (a.src.quoted) edits.push({ from: a.src.at, to: a.src.end, put: preview });
    else edits.push({ from: a.src.at, to: a.src.end, put: '"' + preview + '"' });
  }
  if (typeof isOpen === 'function' && !isOpen()) return { html: html, made: 0 };
  if (!edits.length) return { html: html, made: 0 };
  // The edits stand in document order and never overlap: the text is built
  // from the pieces between them in one pass.
  const pieces = [];
  let at = 0;
  for (const e of edits) {
    pieces.push(html.slice(at, e.from), e.put);
    at = e.to;
  }
  pieces.push(html.slice(at));
  return { html: pieces.join(''), made: edits.length };
}
