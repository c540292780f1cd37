// Builds the style archive the citation renderer embeds: the CSL styles that
// stand behind the offered style ids, every CSL locale, and the citeproc
// processor with its licence, from Debian's citation-style-language-styles
// and -locales and the npm citeproc package. A missing style fails the build.
//
//   node cite-archive.js OUT_DIR STYLE_DIR LOCALE_DIR CITEPROC_JS
'use strict';

const fs = require('fs');
const path = require('path');

// The archive names the renderer asks for, each with the file that holds
// it where Debian's collection names the style otherwise.
const STYLES = [
  'apa', 'modern-language-association', 'chicago-author-date',
  ['chicago-notes', 'chicago-note-bibliography'], 'harvard-cite-them-right', 'ieee',
  'vancouver', 'nature', 'american-medical-association', 'american-chemical-society',
  'american-political-science-association', 'american-sociological-association',
  'american-anthropological-association', 'association-for-computing-machinery',
  ['cse-name-year', 'council-of-science-editors-author-date'],
  ['cse-citation-sequence-brackets-8th-edition', 'council-of-science-editors-brackets'],
  ['iso-690-author-date', 'iso690-author-date-en'], ['iso-690-numeric', 'iso690-numeric-en'],
  'elsevier-harvard', 'elsevier-vancouver', 'bmj', 'cell', 'plos', 'royal-society-of-chemistry',
  ['springer-basic', 'springer-basic-brackets'], 'springer-basic-author-date',
  'springer-lecture-notes-in-computer-science', 'taylor-and-francis-chicago-author-date',
  ['nlm-citation-sequence-superscript', 'vancouver-superscript'], 'turabian-author-date',
];

function main() {
  const [outDir, styleDir, localeDir, citeproc] = process.argv.slice(2);
  if (!citeproc) throw new Error('usage: cite-archive.js OUT_DIR STYLE_DIR LOCALE_DIR CITEPROC_JS');
  const styles = {};
  for (const row of STYLES) {
    const [name, file] = Array.isArray(row) ? row : [row, row];
    const where = path.join(styleDir, file + '.csl');
    if (!fs.existsSync(where)) throw new Error(`the style ${name} is missing: no ${where}`);
    styles[name] = fs.readFileSync(where, 'utf8');
    // A dependent style renders as its parent, which comes along under its
    // own short name.
    const parent = /<link\b[^>]*rel="independent-parent"[^>]*>/.exec(styles[name]);
    const href = parent && /href="[^"]*\/([^"/]+)"/.exec(parent[0]);
    if (href && !styles[href[1]]) {
      const parentFile = path.join(styleDir, href[1] + '.csl');
      if (!fs.existsSync(parentFile)) throw new Error(`the style ${name} needs ${href[1]}: no ${parentFile}`);
      styles[href[1]] = fs.readFileSync(parentFile, 'utf8');
    }
  }
  const locales = {};
  for (const file of fs.readdirSync(localeDir).sort()) {
    const m = /^locales-(.+)\.xml$/.exec(file);
    if (m) locales[m[1]] = fs.readFileSync(path.join(localeDir, file), 'utf8');
  }
  if (!locales['en-US']) throw new Error(`no en-US locale in ${localeDir}`);
  fs.mkdirSync(outDir, { recursive: true });
  write(path.join(outDir, 'cite_archive.json'), JSON.stringify({ styles, locales }));
  write(path.join(outDir, 'citeproc.js'), fs.readFileSync(citeproc, 'utf8'));
  const licence = path.join(path.dirname(citeproc), 'LICENSE');
  if (fs.existsSync(licence)) write(path.join(outDir, 'citeproc-LICENSE'), fs.readFileSync(licence, 'utf8'));
}

// Writes only when the content differs, so an unchanged archive rebuilds nothing.
function write(file, text) {
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) return;
  fs.writeFileSync(file, text);
}

main();
