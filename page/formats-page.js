/* The page's registration with OrvelFormats: its two formats, what the Word writer
 * carries, and the markup vocabulary the editor writes. Data only. */
(function (root) {
  'use strict';

  const CARRIED = [
    ['footnote', 'Footnotes'], ['endnote', 'Endnotes'], ['contents', 'Contents list'],
    ['citation', 'Citations and bibliography'], ['track-changes', 'Tracked changes'], ['comment', 'Comments'],
    ['equation', 'Equations'], ['equation-aligned', 'Aligned equations'], ['bold', 'Bold'], ['italic', 'Italic'],
    ['underline', 'Underline'], ['strikethrough', 'Strikethrough'], ['superscript', 'Superscript'],
    ['subscript', 'Subscript'], ['text-colour', 'Text colour'], ['highlight', 'Highlight'],
    ['text-language', 'Language of a stretch of text'], ['hidden-text', 'Hidden text', '[data-orvelpage-hidden]'],
    ['font', 'Font and size'], ['link', 'Links'], ['line-break', 'Line break'],
    ['paragraph-styles', 'Paragraph and heading styles'], ['code-block', 'Code block'], ['alignment', 'Alignment'],
    ['indent', 'Indent'], ['keep-lines', 'Keep with next, keep together'], ['bullet-list', 'Bulleted list'],
    ['numbered-list', 'Numbered list'], ['list-restart', 'Restarting or continuing a numbered list'], ['table', 'Tables'], ['table-border', 'Table borders'],
    ['table-look', 'Table cell look'], ['table-column-width', 'Table column widths'],
    ['heading-numbers', 'Heading numbers'], ['table-cell-list', 'Lists in table cells'],
    ['nested-table', 'Tables in table cells'], ['table-merge', 'Merged table cells'],
    ['table-header-row', 'Table header rows'], ['image', 'Pictures'], ['picture-wrap', 'Wrapped pictures'],
    ['picture-crop', 'Cropped pictures'], ['picture-turn', 'Turned and flipped pictures'], ['shape', 'Drawing shapes'],
    ['text-box', 'Text boxes'], ['page-break', 'Page break'], ['columns', 'Columns'], ['sidebar', 'Sidebar columns'],
    ['horizontal-rule', 'Horizontal rule'], ['header-footer', 'Header and footer'],
    ['page-setup', 'Page size, orientation and margins'], ['cross-reference', 'Cross-references'],
    ['line-spacing', 'Line spacing'], ['first-line-indent', 'First-line and hanging indent'],
    ['space-after', 'Space after a paragraph'], ['space-before', 'Space before a paragraph'],
    ['list-item-spacing', 'Spacing of a list item'], ['list-item-indent', 'Indent of a list item'],
    ['list-hang', "Hang of a list's markers", '[data-orvelpage-hang]'],
    ['furniture-picture', 'Pictures in headers and footers'], ['date-field', 'Date fields'], ['caption', 'Captions'],
    ['section-break', 'Section breaks'], ['different-first-page', 'A different first page'],
    ['odd-even-pages', 'Facing pages'],
    // Written as Word writes them: the SVG part in the blip's extension, a PNG beside it.
    ['svg', 'SVG pictures', 'img[src^="data:image/svg"]:not([data-orvelpage-original])']
  ];

  const BORDER_PROPS = [];
  ['border', 'border-top', 'border-right', 'border-bottom', 'border-left'].forEach((p) => { BORDER_PROPS.push(p + ':'); });
  ['width', 'style', 'color'].forEach((k) => { BORDER_PROPS.push('border-' + k + ':'); });
  ['top', 'right', 'bottom', 'left'].forEach((side) => {
    ['width', 'style', 'color'].forEach((k) => { BORDER_PROPS.push('border-' + side + '-' + k + ':'); });
  });

  const UNVERIFIED_NOTE = 'Nobody has run the Word writer on this yet, so what Word keeps of it is not known.';

  const OTHER_ROWS = [
    { id: 'cross-reference-plain', label: 'Cross-references to heading numbers', state: 'writer-gap', detect: 'fact:xref-plain',
      reason: "A reference to a heading's number, or to something that is gone, is not written as a field yet; it goes in as the text it shows, so Word will not update it." },
    { id: 'font-embedding', label: 'Embedded fonts', state: 'writer-gap', detect: 'fact:embedded-fonts',
      reason: 'Fonts are not embedded in Word files yet.' },
    { id: 'form-protection', label: 'Form lock', state: 'unverified', undetectable: 'the lock is in the manifest and not in the markup' },
    { id: 'no-proofing', label: 'Text not checked', state: 'unverified', detect: '[data-orvelpage-noproof]' },
    { id: 'document-language', label: 'Document language', state: 'unverified', detect: 'fact:language' },
    { id: 'gallery', label: 'Picture galleries', state: 'unverified', detect: '.s-gallery' },
    { id: 'chart', label: 'Charts', state: 'unverified', detect: '.s-chart' },
    { id: 'button-component', label: 'Buttons', state: 'unverified', detect: '.doc-button' },
    { id: 'card', label: 'Cards', state: 'unverified', detect: '.s-card' },
    { id: 'badge', label: 'Badges', state: 'unverified', detect: '.doc-badge' },
    { id: 'accordion', label: 'Accordions', state: 'unverified', detect: '.s-accordion' },
    { id: 'anchor', label: 'Anchors', state: 'unverified', detect: '.doc-anchor' },
    { id: 'page-background', label: 'Page background', state: 'unverified', detect: 'fact:print-backgrounds' },
    { id: 'paragraph-border', label: 'Borders on paragraphs', state: 'unverified',
      detect: BORDER_PROPS.map((p) => { return ':not(td):not(th)[style*="' + p + '"]'; }).join(', ') }
  ];

  const features = CARRIED.map((r) => {
    const row = { id: r[0], label: r[1], state: 'carried' };
    if (r[2]) row.detect = r[2];
    return row;
  }).concat(OTHER_ROWS.map((r) => {
    const row = {};
    Object.keys(r).forEach((k) => { row[k] = r[k]; });
    if (row.state === 'unverified') row.note = UNVERIFIED_NOTE;
    return row;
  }));

  const KNOWN = {
    tags: ['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'div', 'section', 'article', 'nav', 'blockquote', 'pre', 'figure',
      'figcaption', 'ul', 'ol', 'li', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'caption', 'colgroup', 'col',
      'strong', 'em', 'b', 'i', 'u', 's', 'del', 'ins', 'strike', 'sup', 'sub', 'code', 'mark', 'span', 'a', 'br', 'hr',
      'img', 'details', 'summary'],
    classes: ['cite-bibliography-empty', 'cite-bibliography-entry', 'doc-anchor', 'doc-badge', 'doc-button', 'doc-field',
      'doc-inline-picture', 'doc-tab', 'footnote-ref', 'page-gap', 'page-note', 'page-note-fill', 'page-note-number',
      'page-notes', 'pg-background', 'pg-foot', 'pg-head', 's-accordion', 's-body', 's-caption', 's-card', 's-chart',
      's-code', 's-columns', 's-contents', 's-equation', 's-figure', 's-footnotes', 's-gallery', 's-h1', 's-h2', 's-h3',
      's-h4', 's-h5', 's-h6', 's-math', 's-pagebreak', 's-quote', 's-sectionbreak', 's-sectionmark', 's-subtitle',
      's-textbox', 's-shape', 's-title', 'furniture', 'left', 'right', 'line', 'center'],
    attrs: ['data-anchor-h', 'data-anchor-v', 'data-docx-anchor', 'type', 'data-orvelpage-shape', 'data-orvelpage-crop',
      'data-orvelpage-rotate', 'data-orvelpage-flip', 'data-orvelpage-cite-data', 'data-orvelpage-chart',
      'data-orvelpage-bullet', 'data-orvelpage-bullet-data', 'data-orvelpage-chart-changed', 'data-orvelpage-size', 'data-orvelpage-object',
      'data-wrap', 'data-wrap-dist', 'data-wrap-side', 'data-orvelpage-colfill', 'data-orvelpage-cont',
      'data-orvelpage-cut', 'data-orvelpage-generated', 'data-orvelpage-picked', 'data-orvelpage-simple', 'data-author',
      'data-block-id', 'data-break', 'data-caption-kind', 'data-caption-number', 'data-change', 'data-chart',
      'data-chart-type', 'data-cite', 'data-cite-bibliography', 'data-cite-entry', 'data-cite-error',
      'data-cite-locators', 'data-cite-note', 'data-cite-note-html', 'data-cite-style', 'data-cite-unresolved',
      'data-close', 'data-columns', 'data-comment', 'data-dropped-key', 'data-field', 'data-field-locale',
      'data-footnote', 'data-icon', 'data-keep-together', 'data-keep-with-next', 'data-lang', 'lang', 'data-levels',
      'data-merged-ids', 'data-note-id', 'data-note-kind', 'data-note-number', 'data-page-break', 'data-page-start',
      'data-png', 'data-print-backgrounds', 'data-rule', 'data-section', 'data-style', 'data-tab', 'data-tex',
      'data-theme', 'data-toc-target', 'data-xref', 'data-xref-broken', 'data-xref-show', 'class', 'style', 'id', 'href',
      'src', 'alt', 'start', 'colspan', 'rowspan', 'width', 'height', 'contenteditable', 'spellcheck', 'open',
      'data-unpopulated', 'data-sidebar'],
    attrPrefixes: ['aria-', 'data-orvelpage-'],
    styleProps: ['text-align', 'color', 'background', 'background-color', 'font-family', 'font-size', 'font-style',
      'font-weight', 'text-decoration', 'margin-left', 'margin-right@img', 'float@img', 'clear@img', 'position@img',
      'z-index@img', 'margin@img', 'shape-outside@img', 'shape-margin@img', 'aspect-ratio@img', 'transform@img',
      'transform-origin@img', 'clip-path@img', 'outline@img', 'outline-offset@img', 'left@img', 'top@img', 'width', 'height', 'position@div', 'z-index@div',
      'left@div', 'top@div', 'margin@div', 'float@div', 'clear@div', 'margin-right@div', 'column-gap', 'text-indent',
      'line-height', 'margin-top', 'margin-bottom', 'padding-left', 'table-layout', 'vertical-align',
      'background-image', 'background-size', 'background-repeat', 'border-top', 'border-left', 'border-bottom',
      'border-right', 'padding-top', 'padding-right', 'padding-bottom', '--region-left', '--region-right', '--hang',
      '--hang-start', '--hang-format', '--bullet-picture'],
    ignoreInside: ['.s-chart', '.s-equation', '.s-math', '.s-shape', '[data-orvelpage-generated]', '.s-contents']
  };

  const SPEC = {
    formats: [
      { id: 'orvd', label: 'RuvivUdod document', short: 'RuvivUdod', ext: 'orvd', description: 'Everything RuvivUdod can do.', own: true },
      { id: 'docx', label: 'Word document', short: 'Word', ext: 'docx',
        description: 'Stays a Word file: opens and saves as .docx, and offers only what Word files carry.',
        capabilities: { features: features } }
    ],
    known: KNOWN
  };

  // Loaded alone (a page without the format registry) it registers nothing.
  if (root.OrvelFormats) root.OrvelFormats.register('page', SPEC);
  if (typeof module !== 'undefined' && module.exports) module.exports = SPEC;
})(typeof window !== 'undefined' ? window : globalThis);
