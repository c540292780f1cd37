// Icons: the suite's icon set, line drawings on a 24-unit grid in the text colour.
//
// Icons.apply(id, name, options) puts the named icon into the element with that
// id (nothing when either is missing). The element's title, or its own words
// when it has none, becomes its title and accessible name; its content becomes
// the icon, followed by the words in a span when options.keepText is set. It
// gets the class ribbon-icon-btn, and with-label when the words are kept.
(function (root) {
  'use strict';

  const NS = 'http://www.w3.org/2000/svg';

  // Each icon is one or more path data strings.
  const PATHS = {
    cut: ['M6 7a2.5 2.5 0 100-.01M6 19.5a2.5 2.5 0 100-.01', 'M8 8.5l12 9M8 16.5l12-9'],
    copy: ['M9 8h11v12H9z', 'M15 8V4H4v12h5'],
    paste: ['M8 5H5v16h14V5h-3', 'M8 3h8v4H8z', 'M9 12h6M9 16h4'],
    pastePlain: ['M8 5H5v16h14V5h-3', 'M8 3h8v4H8z', 'M9 11h6M12 11v7'],
    undo: ['M9 14L4 9l5-5', 'M4 9h11a5 5 0 010 10h-3'],
    redo: ['M15 14l5-5-5-5', 'M20 9H9a5 5 0 000 10h3'],
    bold: ['M7 5h6a3.5 3.5 0 010 7H7zM7 12h7a3.5 3.5 0 010 7H7z'],
    italic: ['M10 5h8M6 19h8M14 5l-4 14'],
    underline: ['M7 4v7a5 5 0 0010 0V4', 'M5 20h14'],
    strike: ['M4 12h16', 'M16 7a4 3 0 00-4-2c-2.5 0-4 1.3-4 3 0 1.4 1 2.3 3 3', 'M8 17a4 3 0 004 2c2.5 0 4-1.3 4-3 0-1-.4-1.7-1.2-2.3'],
    clear: ['M6 5h11M11.5 5L9 15', 'M14 14l6 6M20 14l-6 6'],
    superscript: ['M4 8l8 10M12 8l-8 10', 'M16 5a2 2 0 114 0c0 1.5-4 3-4 4.5h4'],
    subscript: ['M4 6l8 10M12 6l-8 10', 'M16 15a2 2 0 114 0c0 1.5-4 3-4 4.5h4'],
    alignLeft: ['M4 6h16M4 10h10M4 14h16M4 18h10'],
    alignCenter: ['M4 6h16M7 10h10M4 14h16M7 18h10'],
    alignRight: ['M4 6h16M10 10h10M4 14h16M10 18h10'],
    justify: ['M4 6h16M4 10h16M4 14h16M4 18h16'],
    bullets: ['M9 6h11M9 12h11M9 18h11', 'M4.5 6h.01M4.5 12h.01M4.5 18h.01'],
    numbering: ['M10 6h10M10 12h10M10 18h10', 'M4 5l1.5-1v5M3.5 14a1.5 1.5 0 013 0c0 1-3 2-3 3h3'],
    indentMore: ['M10 6h10M10 12h10M10 18h10', 'M4 9l3 3-3 3'],
    indentLess: ['M10 6h10M10 12h10M10 18h10', 'M7 9l-3 3 3 3'],
    header: ['M5 3h14v18H5z', 'M8 7h8'],
    footer: ['M5 3h14v18H5z', 'M8 17h8'],
    painter: ['M5 4h12v5H5z', 'M17 6h2v5h-7v3', 'M11 14h2v7h-2z'],
    image: ['M4 5h16v14H4z', 'M4 16l5-5 4 4 2-2 5 5', 'M15 9.5a1.5 1.5 0 100-.01'],
    table: ['M4 5h16v14H4z', 'M4 10h16M4 15h16M10 5v14'],
    hr: ['M4 12h16', 'M8 7h8M8 17h8'],
    link: ['M10 14a4 4 0 005.6 0l3-3a4 4 0 00-5.6-5.6l-1 1', 'M14 10a4 4 0 00-5.6 0l-3 3a4 4 0 005.6 5.6l1-1'],
    tocPage: ['M5 3h14v18H5z', 'M8 7h5M8 11h8M8 15h8', 'M15 7h1'],
    refresh: ['M20 12a8 8 0 11-2.3-5.7', 'M20 4v5h-5'],
    commentAdd: ['M4 5h16v11H9l-5 4z', 'M12 8v5M9.5 10.5h5'],
    commentPrevious: ['M4 5h16v11H9l-5 4z', 'M13.5 8l-3 2.5 3 2.5'],
    commentNext: ['M4 5h16v11H9l-5 4z', 'M10.5 8l3 2.5-3 2.5'],
    comments: ['M3 4h13v9H7l-4 3z', 'M8 16h6l4 3v-3h3V7h-2'],
    commentDelete: ['M4 5h16v11H9l-5 4z', 'M10 8.5l4 4M14 8.5l-4 4'],
    trackChanges: ['M4 20h4L19 9l-4-4L4 16z', 'M13 7l4 4', 'M12 20h8'],
    acceptChange: ['M5 12l4.5 4.5L19 7'],
    rejectChange: ['M6 6l12 12M18 6L6 18'],
    changePrevious: ['M15 5l-7 7 7 7'],
    changeNext: ['M9 5l7 7-7 7'],
    acceptAll: ['M2 12l4.5 4.5L16 7', 'M11 16l1 1 9.5-9.5'],
    rejectAll: ['M4 6l10 10M14 6L4 16', 'M16 9l5 5M21 9l-5 5'],
    citation: ['M6 10a3 3 0 106 0V6H6z', 'M12 10c0 4-2 6-5 7', 'M14 10a3 3 0 106 0V6h-6z', 'M20 10c0 4-2 6-5 7'],
    bibliography: ['M5 4h11a3 3 0 013 3v13H8a3 3 0 01-3-3z', 'M9 9h6M9 13h6'],
    endnote: ['M5 3h14v18H5z', 'M8 7h8M8 11h8', 'M8 16h3M8 18.5h5'],
    footnoteMark: ['M4 6h10M4 10h10M4 14h6', 'M17 4v5M15 5.5l4 2M19 5.5l-4 2', 'M4 19h16'],
    rowAbove: ['M4 12h16v8H4z', 'M12 3v6M9 6h6'],
    rowBelow: ['M4 4h16v8H4z', 'M12 15v6M9 18h6'],
    columnLeft: ['M12 4h8v16h-8z', 'M3 12h6M6 9v6'],
    columnRight: ['M4 4h8v16H4z', 'M15 12h6M18 9v6'],
    deleteRow: ['M4 8h16v8H4z', 'M9 10l6 4M15 10l-6 4'],
    deleteColumn: ['M8 4h8v16H8z', 'M10 9l4 6M14 9l-4 6'],
    tableDelete: ['M4 5h16v14H4z', 'M4 10h16M10 5v14', 'M13 13l5 5M18 13l-5 5'],
    tableAdd: ['M4 5h11v11H4z', 'M4 10h11M9 5v11', 'M18 15v6M15 18h6'],
    cellMerge: ['M4 5h16v14H4z', 'M7 12h10M14 9l3 3-3 3M10 9l-3 3 3 3'],
    cellSplit: ['M4 5h16v14H4z', 'M12 5v14', 'M5 12h4M15 12h4'],
    rowHeader: ['M4 5h16v14H4z', 'M4 9h16', 'M5 5h14v4H5z'],
    pictureAlignLeft: ['M4 6h8v8H4z', 'M15 6h5M15 10h5M15 14h5M4 18h16'],
    pictureAlignCenter: ['M8 5h8v8H8z', 'M4 17h16M7 20h10'],
    pictureAlignRight: ['M12 6h8v8h-8z', 'M4 6h5M4 10h5M4 14h5M4 18h16'],
    pictureEarlier: ['M10 6h10v12H10z', 'M7 9l-3 3 3 3'],
    pictureLater: ['M4 6h10v12H4z', 'M17 9l3 3-3 3'],
    pictureDelete: ['M4 5h12v10H4z', 'M4 13l4-4 3 3', 'M15 16l5 5M20 16l-5 5'],
    wordCount: ['M4 7h6M7 7v10', 'M13 12h7M13 16h7M13 8h7'],
    theme: ['M20 14.5A8 8 0 119.5 4a6.5 6.5 0 0010.5 10.5z'],
    save: ['M5 4h11l3 3v13H5z', 'M8 4v5h7V4', 'M8 20v-6h8v6'],
    open: ['M3 7V5h6l2 2h9v3', 'M3 7v12h16l3-9H6z'],
    exportPdf: ['M6 3h9l4 4v14H6z', 'M14 3v5h5', 'M12 11v7M9 15l3 3 3-3'],
    pageSetup: ['M6 3h9l4 4v14H6z', 'M9 11h7M9 15h7'],
    folderExport: ['M3 6h6l2 2h10v11H3z', 'M12 11h6M15 8l3 3-3 3'],
    zoomIn: ['M10.5 4a6.5 6.5 0 100 13 6.5 6.5 0 000-13z', 'M15.5 15.5L21 21', 'M8 10.5h5M10.5 8v5'],
    zoomOut: ['M10.5 4a6.5 6.5 0 100 13 6.5 6.5 0 000-13z', 'M15.5 15.5L21 21', 'M8 10.5h5'],
    zoomLayer: ['M10.5 4a6.5 6.5 0 100 13 6.5 6.5 0 000-13z', 'M15.5 15.5L21 21'],
    continuousScroll: ['M6 2v7h12V2', 'M6 22v-9h12v9', 'M9 5h6M9 16h6'],
    singlePage: ['M6 3h12v18H6z', 'M9 8h6M9 12h6M9 16h4'],
    twoPages: ['M3 4h8v16H3zM13 4h8v16h-8z'],
    pagePrevious: ['M15 6l-6 6 6 6'],
    pageNext: ['M9 6l6 6-6 6'],
    find: ['M10.5 4a6.5 6.5 0 100 13 6.5 6.5 0 000-13z', 'M15.5 15.5L21 21'],
    replace: ['M4 8h11l-3-3', 'M20 16H9l3 3', 'M15 8l-3 3', 'M9 16l3-3'],
    select: ['M5 3l13 8-6 1.5L9 18z', 'M12 12.5l5 6'],
    orientation: ['M4 8h11v12H4z', 'M14 3a7 7 0 017 7', 'M19 8l2 2 2-2'],
    margins: ['M5 3h14v18H5z', 'M5 7h14M5 17h14M9 3v18M15 3v18'],
    lineHeight: ['M11 6h9M11 12h9M11 18h9', 'M5 4v16M3 6l2-2 2 2M3 18l2 2 2-2'],
    firstLine: ['M10 6h10M4 10h16M4 14h16M4 18h12'],
    spacing: ['M4 5h16M4 9h16', 'M4 15h16M4 19h16', 'M12 10.5v3'],
    keepWithNext: ['M4 5h16M4 9h10', 'M4 15h16M4 19h10', 'M18 9v6'],
    keepTogether: ['M4 6h16M4 10h16M4 14h16M4 18h12', 'M2 4v16'],
    pageNumber: ['M6 3h12v18H6z', 'M11 15l1.5-1v4'],
    oddEvenPages: ['M3 5h8v14H3zM13 5h8v14h-8z', 'M6 16h2M16 16h2'],
    print: ['M7 9V3h10v6', 'M7 17H4V9h16v8h-3', 'M7 14h10v7H7z'],
    spelling: ['M4 15l3.5-9 3.5 9M5.2 12h4.6', 'M13 14l3 3 5-6'],
    language: ['M12 3a9 9 0 100 18 9 9 0 000-18z', 'M3 12h18', 'M12 3c2.5 2.5 3.5 5.5 3.5 9s-1 6.5-3.5 9c-2.5-2.5-3.5-5.5-3.5-9s1-6.5 3.5-9z'],
    showFinal: ['M2 12s3.5-6 10-6 10 6 10 6-3.5 6-10 6-10-6-10-6z', 'M12 9.5a2.5 2.5 0 100 5 2.5 2.5 0 000-5z'],
    headings: ['M4 5h16M7 10h13M10 15h10M10 19h10'],
    marginGuides: ['M5 3h14v18H5z', 'M8 6h8v12H8z'],
    ribbonBottom: ['M3 4h18v16H3z', 'M3 15h18'],
    altText: ['M4 5h16v14H4z', 'M7 15l2.5-6 2.5 6M7.8 13h3.4', 'M14 10h4M14 14h4'],
    text: ['M5 6V4h14v2M12 4v16M9 20h6'],
    trash: ['M5 7h14M9 7V4h6v3M7 7l1 13h8l1-13'],
    wrapText: ['M4 6h16M4 10h7M4 14h7M4 18h16', 'M14 9h6v6h-6z'],
    quote: ['M6 10a3 3 0 106 0V6H6z', 'M12 10c0 4-2 6-5 7', 'M14 10a3 3 0 106 0V6h-6z', 'M20 10c0 4-2 6-5 7'],
    chevronDown: ['M6 9l6 6 6-6'],
    chevronRight: ['M9 6l6 6-6 6'],
    check: ['M5 12l4.5 4.5L19 7'],
    close: ['M6 6l12 12M18 6L6 18'],
    minimise: ['M6 12h12'],
    maximise: ['M6 6h12v12H6z'],
    restore: ['M8 8h10v10H8z', 'M6 16V6h10'],
  };

  function has(name) {
    return Object.prototype.hasOwnProperty.call(PATHS, name);
  }

  // The icon as an SVG element of the given document, or null for an unknown name.
  function svg(name, doc) {
    if (!has(name)) return null;
    const d = doc || document;
    const root = d.createElementNS(NS, 'svg');
    root.setAttribute('viewBox', '0 0 24 24');
    root.setAttribute('fill', 'none');
    root.setAttribute('stroke', 'currentColor');
    root.setAttribute('stroke-width', '1.5');
    root.setAttribute('stroke-linecap', 'round');
    root.setAttribute('stroke-linejoin', 'round');
    root.setAttribute('aria-hidden', 'true');
    root.setAttribute('focusable', 'false');
    root.setAttribute('class', 'ov-icon ov-icon-' + name);
    for (const data of PATHS[name]) {
      const path = d.createElementNS(NS, 'path');
      path.setAttribute('d', data);
      root.appendChild(path);
    }
    return root;
  }

  function apply(id, name, options) {
    const node = document.getElementById(id);
    if (!node || !has(name)) return;
    const words = node.textContent.replace(/\s+/g, ' ').trim();
    const label = node.getAttribute('title') || words;
    if (label) {
      node.setAttribute('title', label);
      node.setAttribute('aria-label', label);
    }
    node.textContent = '';
    node.appendChild(svg(name));
    node.classList.add('ribbon-icon-btn');
    if (options && options.keepText && words) {
      const span = document.createElement('span');
      span.textContent = words;
      node.appendChild(span);
      node.classList.add('with-label');
    }
  }

  const Icons = { apply, svg, has, names: () => Object.keys(PATHS) };
  root.Icons = Icons;
  root.ShellIcons = Icons;
  if (typeof module !== 'undefined' && module.exports) module.exports = Icons;
})(typeof window !== 'undefined' ? window : globalThis);
