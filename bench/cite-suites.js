// Citations and Markdown on material nobody here wrote, each beside a peer,
// from one run:
//
// - BibTeX: every .bib file of the shared corpus and of Debian's TeX Live
//   (texlive-base, texlive-bibtex-extra), read by the program's BibTeX import
//   (`build/bench/cite_suites bibtex`) and by `pandoc -f bibtex -t csljson`.
//   The expected items are biber's (`biber --tool --output-resolve`, the
//   biblatex backend: crossrefs resolved, accents decoded, names split). Per
//   reader: the items it kept, and how often its type, title, creators and
//   year are right. Titles compare without letter case (pandoc writes English
//   titles in sentence case), after typography is evened out on every side
//   (NFKC, dashes, quotes, rich-text tags); TeX commands are taken out of the
//   expected text only, so TeX left in a reader's text counts as wrong. The
//   expected type is biber's resolved entry type under biblatex's own
//   meaning of each type, in CSL's words (the table below).
// - CSL: every offered style on a set of cite clusters (single and grouped
//   cites, locators, per-cite prefixes and suffixes, repeats for positions,
//   rich text, "&" from the locale, display blocks) over works pandoc read
//   from the corpus's .bib files: citeproc run directly in the way its
//   documentation gives (processCitationCluster, its own HTML form, our
//   archive's styles and locales) beside the program's renderer
//   (`cite_suites render`). A fixture passes when every citation and every
//   bibliography entry agrees.
// - Markdown: the round trip of the model's block kinds and run marks
//   (tests/node/helpers/markdown-cases.js), and hostile text written as
//   Markdown by the program and by pandoc's gfm writer, rendered by cmark-gfm:
//   how many come out as live markup.
//
// Run: node bench/cite-suites.js [--section bibtex|csl|markdown] [--style ID]
// Needs pandoc, biber and cmark-gfm (apt-get install pandoc biber cmark-gfm
// texlive-bibtex-extra); a missing one skips its part with a note.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { JSDOM } = require('jsdom');

const ROOT = path.join(__dirname, '..');
const TOOL = path.join(ROOT, 'build', 'bench', 'cite_suites');
const ARCHIVE = path.join(ROOT, 'build', 'orvel-cite', 'archive', 'cite_archive.json');
const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'bibtex');
const BIB_DIRS = [CORPUS, '/usr/share/texlive/texmf-dist/bibtex/bib', '/usr/share/doc/texlive-doc'];

const args = process.argv.slice(2);
const only = args.includes('--section') ? args[args.indexOf('--section') + 1] : null;
const has = (cmd, flag) => spawnSync(cmd, [flag || '--version'], { encoding: 'utf8' }).status === 0;
const pct = (n, d) => (d ? (100 * n / d).toFixed(1) + ' %' : '—');
const ms = (f) => { const t = process.hrtime.bigint(); const r = f(); return [r, Number(process.hrtime.bigint() - t) / 1e6]; };

function bibFiles() {
  const out = [];
  const walk = (dir) => {
    let entries = [];
    try { entries = fs.readdirSync(dir, { withFileTypes: true }); } catch { return; }
    for (const e of entries) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/\.bib$/i.test(e.name)) out.push(p);
    }
  };
  BIB_DIRS.forEach(walk);
  // One copy of a file shipped twice.
  const seen = new Set();
  return out.filter((f) => { const k = path.basename(f) + ':' + fs.statSync(f).size; if (seen.has(k)) return false; seen.add(k); return true; }).sort();
}

// ---- evening out ---------------------------------------------------------------

function typographic(s) {
  return String(s ?? '').replace(/\u0131(?=[\u0300-\u036f])/g, 'i').normalize('NFKC')
    .replace(/<\/?(?:i|b|sup|sub|sc|span)(?:\s[^>]*)?>/g, '')
    .replace(/[\u2010-\u2015\u2212]/g, '-').replace(/[\u2018\u2019\u201a\u2032]/g, "'").replace(/[\u201c\u201d\u201e\u00ab\u00bb]/g, '"')
    .replace(/\s+/g, ' ').trim();
}

// Biber's text still holds TeX: what a reader should have made of it.
function fromTex(s) {
  return String(s ?? '')
    .replace(/\\(?:url|href)\{([^}]*)\}(?:\{([^}]*)\})?/g, (m, a, b) => (b === undefined ? a : b))
    .replace(/\\(?:enquote|mkbibquote)\{([^{}]*)\}/g, '"$1"').replace(/\\(?:ldots|dots|textellipsis)\b(?:\{\})?/g, '…')
    .replace(/\\[&%$#_{}]/g, (m) => m[1]).replace(/\\LaTeXe\b ?/g, 'LaTeX2ε').replace(/\\(?:TeX|LaTeX|BibTeX|XeTeX)\b ?/g, (m) => m.slice(1).trim())
    .replace(/\\slash\b ?/g, '/')
    .replace(/\\[A-Za-z]+\*?\s?/g, '').replace(/\\./g, '').replace(/[{}$]/g, '').replace(/[\^_]/g, '')
    .replace(/---?/g, '-').replace(/``|''/g, '"').replace(/~/g, ' ');
}

const titleKey = (s) => typographic(s).toLowerCase();
// A closing "and others" is said by some readers as a name and by biber as a
// mark on the list: either way it is no person.
const people = (list) => (Array.isArray(list) ? list : []).filter((n) => !(n && n.literal === 'others'));
const nameKey = (n) => typographic(n.literal || [n.given, n['dropping-particle'], n['non-dropping-particle'], n.family, n.suffix].filter(Boolean).join(' '));

// ---- biber's items ---------------------------------------------------------------

const BIBLATEX_TYPES = {
  article: 'article-journal', book: 'book', mvbook: 'book', inbook: 'chapter', bookinbook: 'chapter', suppbook: 'chapter',
  booklet: 'pamphlet', collection: 'book', mvcollection: 'book', incollection: 'chapter', suppcollection: 'chapter',
  dataset: 'dataset', manual: 'report', misc: 'document', online: 'webpage', patent: 'patent', periodical: 'periodical',
  suppperiodical: 'article-journal', proceedings: 'book', mvproceedings: 'book', inproceedings: 'paper-conference',
  reference: 'book', mvreference: 'book', inreference: 'entry-encyclopedia', report: 'report', software: 'software',
  thesis: 'thesis', unpublished: 'manuscript',
};

function biberItems(file, dir) {
  const out = path.join(dir, 'out.bltxml');
  try { fs.unlinkSync(out); } catch { /* none yet */ }
  const r = spawnSync('biber', ['--tool', '--output-resolve', '--output-format=biblatexml', '--output-file=out.bltxml',
    path.basename(file)], { encoding: 'utf8', cwd: dir, timeout: 600000 });
  if (!fs.existsSync(out)) return null;
  let doc;
  try {
    doc = new JSDOM(fs.readFileSync(out, 'utf8'), { contentType: 'text/xml' }).window.document;
  } catch {
    return null;  // biber stopped part way
  }
  const items = new Map();
  for (const e of doc.getElementsByTagNameNS('*', 'entry')) {
    const type = e.getAttribute('entrytype');
    if (type === 'set' || type === 'xdata') continue;
    const field = (name) => { const f = [...e.children].find((c) => c.localName === name); return f ? f.textContent : ''; };
    const names = (role) => {
      const list = [...e.children].find((c) => c.localName === 'names' && c.getAttribute('type') === role);
      if (!list) return [];
      return [...list.children].filter((c) => c.localName === 'name').map((n) => {
        const part = (t) => fromTex([...n.children].filter((c) => c.getAttribute('type') === t).map((c) => c.textContent).join(' '));
        return { given: part('given'), 'non-dropping-particle': part('prefix'), family: part('family'), suffix: part('suffix') };
      });
    };
    const sub = field('entrysubtype').toLowerCase();
    let csl = BIBLATEX_TYPES[type] || 'document';
    if (type === 'article' && sub === 'magazine') csl = 'article-magazine';
    if (type === 'article' && sub === 'newspaper') csl = 'article-newspaper';
    const title = fromTex(field('title')) + (field('subtitle') ? ': ' + fromTex(field('subtitle')) : '');
    // The date of the work, not of an event or a visit.
    const date = [...e.children].find((c) => c.localName === 'date' && !c.getAttribute('type'));
    const year = (/-?\d{1,4}/.exec(date ? date.textContent : field('year')) || [''])[0];
    items.set(e.getAttribute('id'), { type: csl, title, author: names('author'), editor: names('editor'), year });
  }
  return { items, status: r.status };
}

// ---- a reader's items against biber's -------------------------------------------

function score(tally, expected, got) {
  const byId = new Map();
  for (const it of got || []) if (it && typeof it.id === 'string') byId.set(it.id, it);
  for (const [id, want] of expected) {
    tally.expected++;
    const it = byId.get(id);
    if (!it) continue;
    tally.kept++;
    if (it.type === want.type) tally.type++;
    if (titleKey(it.title) === titleKey(want.title)) tally.title++;
    const names = (list) => people(list).map(nameKey).join(' | ');
    const wantNames = (list) => list.map(nameKey).join(' | ');
    if (names(it.author) === wantNames(want.author) && names(it.editor) === wantNames(want.editor)) tally.creators++;
    const year = it.issued && Array.isArray(it.issued['date-parts']) && Array.isArray(it.issued['date-parts'][0])
      ? String(it.issued['date-parts'][0][0]) : '';
    if (year === want.year) tally.year++;
  }
}

function bibtexSection() {
  console.log('## BibTeX: items and fields against biber\'s');
  if (!has('biber', '--version')) { console.log('biber is not installed: skipped'); return; }
  const files = bibFiles();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cite-suites-'));
  const blank = () => ({ files: 0, failed: 0, expected: 0, kept: 0, type: 0, title: 0, creators: 0, year: 0, ms: 0 });
  const ours = blank();
  const pandoc = blank();
  const withPandoc = has('pandoc');
  let filesRead = 0;
  for (const file of files) {
    // Biber reads what BibTeX reads; a file it cannot read has no expected items.
    const copy = path.join(dir, 'in.bib');
    fs.copyFileSync(file, copy);
    const biber = biberItems(copy, dir);
    if (!biber || !biber.items.size) continue;
    filesRead++;
    const [mine, ourMs] = ms(() => spawnSync(TOOL, ['bibtex', file], { encoding: 'utf8', maxBuffer: 1 << 30 }));
    const line = mine.status === 0 ? JSON.parse(mine.stdout.trim()) : { error: mine.stderr };
    ours.files++;
    ours.ms += ourMs;
    if (line.error) ours.failed++;
    score(ours, biber.items, line.items);
    if (withPandoc) {
      const [theirs, theirMs] = ms(() => spawnSync('pandoc', ['-f', 'bibtex', '-t', 'csljson', file], { encoding: 'utf8', maxBuffer: 1 << 30, timeout: 600000 }));
      pandoc.files++;
      pandoc.ms += theirMs;
      let items = null;
      try { items = theirs.status === 0 ? JSON.parse(theirs.stdout) : null; } catch { items = null; }
      if (!items) pandoc.failed++;
      score(pandoc, biber.items, items);
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
  console.log(filesRead + ' files that biber reads (of ' + files.length + ' found), ' + ours.expected + ' items');
  const row = (name, t) => console.log('| ' + [name, t.failed + ' of ' + t.files, pct(t.kept, t.expected), pct(t.type, t.kept), pct(t.title, t.kept),
    pct(t.creators, t.kept), pct(t.year, t.kept), (t.ms / 1000).toFixed(2) + ' s'].join(' | ') + ' |');
  console.log('| reader | files failed | items kept | type | title | creators | year | time |');
  console.log('|---|---|---|---|---|---|---|---|');
  row('ours', ours);
  if (withPandoc) row('pandoc', pandoc); else console.log('pandoc is not installed: no peer');
  console.log('(type, title, creators and year: of the items the reader kept)');
}

// ---- CSL --------------------------------------------------------------------------

function cslSection() {
  console.log('\n## CSL: the program\'s renderer beside citeproc run directly');
  if (!fs.existsSync(ARCHIVE) || !has('pandoc')) { console.log('needs the built archive and pandoc: skipped'); return; }
  const CSL = require('citeproc');
  const archive = JSON.parse(fs.readFileSync(ARCHIVE, 'utf8'));
  const offered = offeredStyles().filter(([id]) => !args.includes('--style') || id === args[args.indexOf('--style') + 1]);
  const works = fixtureWorks();
  const clusters = fixtureClusters(works);
  let pass = 0;
  let total = 0;
  const failures = [];
  for (const [id, archiveName] of offered) {
    for (const [name, all] of clusters) {
      total++;
      // As a document gives them: only the works it cites, in the order first cited.
      const cited = [];
      for (const g of all) for (const [k] of g) if (!cited.includes(k)) cited.push(k);
      const used = cited.map((k) => works[k]);
      const groups = all.map((g) => g.map(([k, located]) => [cited.indexOf(k), located]));
      const theirs = direct(CSL, archive, archive.styles[archiveName], used, groups);
      const req = { style: id, works: used.map((w) => [w.id, w]), groups };
      const r = spawnSync(TOOL, ['render'], { input: JSON.stringify(req), encoding: 'utf8', maxBuffer: 1 << 28 });
      const mine = JSON.parse(r.stdout || JSON.stringify({ error: 'no answer: ' + (r.error || r.stderr || r.signal) }));
      const same = !mine.error && !theirs.error && sameRender(mine, theirs);
      if (same) pass++;
      else if (failures.length < 8) failures.push(id + ' / ' + name + ': ' + (mine.error || theirs.error || firstDifference(mine, theirs)));
    }
  }
  console.log(total + ' fixtures (' + offered.length + ' offered styles × ' + clusters.length + ' clusters), ' + works.length + ' works read by pandoc from the corpus');
  console.log('| renderer | fixtures agreeing with citeproc run directly |');
  console.log('|---|---|');
  console.log('| citeproc run directly | ' + total + ' of ' + total + ' (the reference) |');
  console.log('| through the program | ' + pass + ' of ' + total + ' |');
  for (const f of failures) console.log('  differs: ' + f);
}

function offeredStyles() {
  const src = fs.readFileSync(path.join(ROOT, 'orvel-cite', 'src', 'orvel_cite', 'offered.cpp'), 'utf8');
  const ids = [...src.matchAll(/\{"([a-z0-9-]+)",\s*"/g)].map((m) => m[1]);
  const alias = { 'journal-of-hydrology': 'elsevier-harvard', 'environmental-modelling-and-software': 'elsevier-harvard' };
  return ids.map((id) => [id, alias[id] || id]);
}

function fixtureWorks() {
  const files = ['biblatex-examples.bib', 'bibtexparser-example.bib'].map((f) => path.join(CORPUS, f))
    .concat(['/usr/share/texlive/texmf-dist/bibtex/bib/base/xampl.bib']).filter((f) => fs.existsSync(f));
  const all = [];
  for (const f of files) {
    const r = spawnSync('pandoc', ['-f', 'bibtex', '-t', 'csljson', f], { encoding: 'utf8' });
    if (r.status === 0) all.push(...JSON.parse(r.stdout));
  }
  // Works of the kinds styles tell apart, with three or more authors among them.
  const wanted = ['aksin', 'angenendt', 'knuth:ct:a', 'westfahl:space', 'cotton', 'kastenholz', 'moraux', 'padhye', 'Cesar2013',
    'article-full', 'book-full', 'inproceedings-full', 'techreport-full', 'mastersthesis-full'];
  const byId = new Map(all.map((w) => [w.id, w]));
  const chosen = wanted.map((k) => byId.get(k)).filter(Boolean);
  // Rich text and an ampersand in a title, as reference managers write them.
  if (chosen[0]) chosen[0] = Object.assign({}, chosen[0], { title: 'On <i>E. coli</i> & H<sub>2</sub>O' });
  return chosen;
}

function fixtureClusters(works) {
  const n = works.length;
  const at = (k) => k % n;
  return [
    ['one cite each', works.map((w, k) => [[k, null]])],
    ['grouped, with locators and affixes', [[[at(0), { label: 'page', locator: '12', prefix: 'see', suffix: '' }],
      [at(1), { label: 'chapter', locator: '3', prefix: '', suffix: 'for a review' }]], [[at(2), null], [at(3), null]]]],
    ['repeats for positions', [[[at(0), null]], [[at(0), null]], [[at(0), { label: 'page', locator: '5', prefix: '', suffix: '' }]],
      [[at(1), null]], [[at(0), null]], [[at(2), null], [at(0), null]]]],
  ];
}

// citeproc as its documentation runs it: one engine, citations added in
// order with processCitationCluster, its HTML form, then the bibliography.
function direct(CSL, archive, xml, works, groups) {
  try {
    const items = {};
    for (const w of works) items[w.id] = w;
    const sys = { retrieveItem: (id) => items[id], retrieveLocale: (lang) => archive.locales[lang] || archive.locales['en-US'] };
    const engine = new CSL.Engine(sys, xml);
    engine.setOutputFormat('html');
    const note = /class="note"/.test(xml.slice(0, 2000));
    const pre = [];
    const texts = [];
    groups.forEach((g, k) => {
      const citation = {
        citationID: 'c' + k,
        citationItems: g.map(([index, located]) => {
          const c = { id: works[index].id };
          if (located && located.locator) { c.locator = located.locator; c.label = located.label; }
          if (located && located.prefix) c.prefix = located.prefix;
          if (located && located.suffix) c.suffix = located.suffix;
          return c;
        }),
        properties: { noteIndex: note ? k + 1 : 0 },
      };
      const [, updated] = engine.processCitationCluster(citation, pre, []);
      for (const [i, text] of updated) texts[i] = text;
      pre.push(['c' + k, note ? k + 1 : 0]);
    });
    let bibliography = null;
    if (engine.bibliography && engine.bibliography.tokens.length) {
      const made = engine.makeBibliography();
      bibliography = made ? made[1] : null;
    }
    return { citations_html: texts, bibliography };
  } catch (e) {
    return { error: String(e && e.message || e) };
  }
}

// The markup both forms share: citeproc's entry and margin divs and our
// margin spans are layout, not content.
function evened(html) {
  // One spelling of each entity: "&#38;" and "&amp;" are the same text.
  return String(html).replace(/&#38;/g, '&amp;').replace(/&#60;/g, '&lt;').replace(/&#62;/g, '&gt;').replace(/^\s*<div class="csl-entry">([\s\S]*)<\/div>\s*$/, '$1')
    .replace(/<(div|span) class="csl-(?:left-margin|right-inline|indent)">((?:(?!<\/?(?:div|span)\b)[\s\S])*)<\/\1>/g, ' $2 ')
    .replace(/\s+/g, ' ').replace(/ <\/div>/g, '</div>').replace(/<\/div> /g, '</div>').replace(/ <div/g, '<div').trim();
}

function sameRender(mine, theirs) {
  if (mine.citations_html.length !== theirs.citations_html.length) return false;
  for (let k = 0; k < mine.citations_html.length; k++) if (evened(mine.citations_html[k]) !== evened(theirs.citations_html[k])) return false;
  const want = (theirs.bibliography || []).map(evened);
  const got = (mine.bibliography || []).map((e) => evened(e.html));
  return JSON.stringify(want) === JSON.stringify(got);
}

function firstDifference(mine, theirs) {
  for (let k = 0; k < Math.max(mine.citations_html.length, theirs.citations_html.length); k++) {
    const a = evened(mine.citations_html[k]);
    const b = evened(theirs.citations_html[k]);
    if (a !== b) return 'citation ' + (k + 1) + ': ' + JSON.stringify(a) + ' against ' + JSON.stringify(b);
  }
  const want = (theirs.bibliography || []).map(evened);
  const got = (mine.bibliography || []).map((e) => evened(e.html));
  for (let k = 0; k < Math.max(want.length, got.length); k++) {
    if (want[k] !== got[k]) return 'entry ' + (k + 1) + ': ' + JSON.stringify(got[k]) + ' against ' + JSON.stringify(want[k]);
  }
  return 'the same';
}

// ---- Markdown ---------------------------------------------------------------------

function markdownSection() {
  console.log('\n## Markdown: round trip and live markup');
  const M = require('../page/markdown.js');
  const cases = require('../tests/node/helpers/markdown-cases.js');
  const all = cases.cases();
  const back = all.filter((c) => cases.same(c.model, M.fromMarkdown(M.toMarkdown({ title: 'Untitled document', blocks: c.model })))).length;
  console.log('round trip of the model\'s block kinds and run marks: ' + back + ' of ' + all.length + ' (' + pct(back, all.length) + ')');
  if (!has('cmark-gfm') || !has('pandoc')) { console.log('needs cmark-gfm and pandoc for live markup: skipped'); return; }
  const hostile = ['<script>alert(1)</script>', '<img src=x onerror=alert(1)>', 'a < b > c & d', '&lt;b&gt; stays text',
    '</p><iframe src="x">', '<!-- hidden -->', '<a href="javascript:x()">x</a>', '&amp; twice', '<br>', '<?php echo 1; ?>'];
  let ourLive = 0;
  let theirLive = 0;
  let ourSame = 0;
  let theirSame = 0;
  const live = (html) => /<(?!\/?(?:p|strong|em|del|code|pre|ul|ol|li|h[1-6]|blockquote|table|thead|tbody|tr|th|td|hr|br \/|a href="https?:)\b)[A-Za-z!?/]/.test(html);
  const text = (html) => new JSDOM(html).window.document.body.textContent.trim();
  for (const s of hostile) {
    const ours = M.toMarkdown({ title: 'Untitled document', blocks: [{ kind: 'p', style: 'Body', runs: [{ text: s }] }] });
    const ast = { 'pandoc-api-version': [1, 22, 2, 1], meta: {}, blocks: [{ t: 'Para', c: [{ t: 'Str', c: s }] }] };
    const theirs = spawnSync('pandoc', ['-f', 'json', '-t', 'gfm'], { input: JSON.stringify(ast), encoding: 'utf8' }).stdout;
    for (const [md, side] of [[ours, 'ours'], [theirs, 'pandoc']]) {
      const html = spawnSync('cmark-gfm', ['--unsafe', '-e', 'table', '-e', 'strikethrough'], { input: md, encoding: 'utf8' }).stdout;
      const isLive = live(html);
      const kept = text(html) === s;
      if (side === 'ours') { ourLive += isLive ? 1 : 0; ourSame += kept ? 1 : 0; } else { theirLive += isLive ? 1 : 0; theirSame += kept ? 1 : 0; }
    }
  }
  console.log('| writer | texts rendered as live markup by cmark-gfm | texts shown as typed |');
  console.log('|---|---|---|');
  console.log('| ours | ' + ourLive + ' of ' + hostile.length + ' | ' + ourSame + ' of ' + hostile.length + ' |');
  console.log('| pandoc -t gfm | ' + theirLive + ' of ' + hostile.length + ' | ' + theirSame + ' of ' + hostile.length + ' |');
}

if (!fs.existsSync(TOOL)) {
  console.error('build/bench/cite_suites is missing: build first');
  process.exit(1);
}
if (!only || only === 'bibtex') bibtexSection();
if (!only || only === 'csl') cslSection();
if (!only || only === 'markdown') markdownSection();
