// PDF export: the laid-out document as standalone HTML built for paper, one
// document per run of pages on one paper, handed to the native side with
// `export_pdf`, which prints, joins and stamps them.
//
// The page breaks the editor laid out are the ones the browser takes: every
// page-starting spacer breaks the sheet and is exactly one top margin tall,
// and the page layer (backgrounds, headers, footers) is drawn at the same
// places as on screen, with no gap between pages.
(function (root) {
  'use strict';

  const { PAGES_LAYER_ID, invoke, state, toast } = EditorContext;

  const PAPER_NOTICE = 'This document is on more than one paper size, which Print would shrink to fit. ' +
    'Export PDF keeps each page on its paper; print the PDF.';

  // A geometry's paper as "WxH", each rounded to whole pixels.
  function paperOf(g) {
    return Math.round(g.width) + 'x' + Math.round(g.height);
  }

  // The first page's reserve padding: the rule the last layout wrote for where
  // the first page's text begins.
  function reservePaddingCss() {
    const s = state.doc && state.doc.getElementById('ruvivudod-reserve');
    return s ? s.textContent : '';
  }

  // The print stylesheet for pages 0 to `pages` - 1 with the document's
  // geometry `geom`; `run` (or null) appends the rules of one run.
  // The printing browser cuts its sheets every paper height rounded up to a
  // whole pixel (a sheet of 793.7 px takes 794 px of the document), so the page
  // layer's boxes stand there at those steps: at the layout's own tops each
  // sheet's header, footer and background sat 0.3 px higher than the last
  // one's, 36 px high on the hundredth A4 sheet. Answers page `i`'s top on
  // paper, counted from page `from`.
  function sheetTop(i, from) {
    let y = 0;
    for (let k = from; k < i; k++) y += Math.ceil(EditorPageSections.pageGeom(k).height);
    return y;
  }

  function pdfCss(geom, pages, run) {
    const count = Math.max(1, pages || 1);
    const last = count - 1;
    const minHeight = sheetTop(last, 0) + EditorPageSections.pageGeom(last).height - 1;
    // With sections on their own paper the flow is placed by the section
    // rules' margin; an offset on top of that would move it twice.
    const flowLeft = state.sectionLayout ? 0 : geom.left;
    const rules = [
      '@page{size:' + geom.width + 'px ' + geom.height + 'px;margin:0}',
      // What stands past the paper's edge (a picture wider than the page) is cut
      // off there, as on paper, rather than shrinking every page to fit it.
      'html,body{margin:0;padding:0;background:#ffffff;overflow-x:clip}',
      'body{position:relative;width:' + EditorPageSections.frameWidth() + 'px;min-height:' + minHeight + 'px}',
      '#' + PAGES_LAYER_ID + '{position:absolute;inset:0;z-index:0}',
      '.ruvivudod-page{position:absolute;left:0;width:' + geom.width + 'px;height:' + geom.height +
        'px;background:transparent}',
      '.ruvivudod-page .pg-head,.ruvivudod-page .pg-foot{position:absolute;left:var(--pg-l,' + geom.left +
        'px);right:var(--pg-r,' + geom.right + 'px)}',
      '.ruvivudod-page .pg-head{top:var(--pg-ht,' + geom.headerAt + 'px)}',
      '.ruvivudod-page .pg-foot{bottom:var(--pg-fb,' + geom.footerAt + 'px)}',
      '.ruvivudod-page .pg-background{position:absolute;inset:0;overflow:hidden;' +
        '-webkit-print-color-adjust:exact;print-color-adjust:exact}',
      // The flow's bottom padding (the screen's last bottom margin) is left
      // out: the printing browser keeps a block's end padding on the sheet of
      // its last lines, so a last page filled to its margin with a space
      // after its last paragraph printed that paragraph on a sheet of its own.
      '.flow{position:relative;z-index:1;margin:0;padding-bottom:0;width:' + geom.contentWidth + 'px;left:' + flowLeft + 'px}',
      '.s-pagebreak{height:0;margin:0;border:0}',
      // A page's text begins at its top margin: the spacer that stands for
      // the margin takes none of the flow's space under every block.
      '.page-gap[data-page-start]{display:block;break-before:page;height:' + geom.top + 'px!important;margin:0!important}',
      '.page-gap[data-page-start]+*{margin-top:0!important}',
      EditorPageSections.sectionPrintCss(),
      '.page-gap[data-page-start][data-gap-top]{height:var(--pg-gap-top)!important}',
      run ? runCss(run) : reservePaddingCss(),
    ];
    return rules.filter(Boolean).join('\n');
  }

  // The rules of one run of pages on one paper, appended last so they win.
  function runCss(run) {
    const g = run.geom;
    const height = sheetTop(run.to, run.from);
    return [
      '@page{size:' + g.width + 'px ' + g.height + 'px;margin:0}',
      'html,body{overflow:clip}',
      'body{width:' + g.width + 'px;min-height:' + (height - 1) + 'px}',
      // The first run keeps the first page's reserve; a piece of one paper
      // begins with the spacer that starts its first page, which holds that
      // page's top margin itself; a run on its own paper has its spacer left out.
      run.first ? reservePaddingCss() : '.flow{padding-top:' + (run.spacerKept ? 0 : g.top) + 'px!important}',
    ].filter(Boolean).join('\n');
  }

  // One standalone HTML document of pages `from` to `to` - 1 holding the flow
  // markup given.
  function printableDocument(flowHtml, from, to, run) {
    if (!state.parsed || !state.parsed.regions || !state.parsed.regions.flow) throw new Error(EditorNotices.UNPLACEABLE);
    const text = PageDoc.serialise(state.parsed, { flow: flowHtml });
    const doc = new DOMParser().parseFromString(text, 'text/html');
    for (const n of Array.from(doc.querySelectorAll('[data-orvelpage-hidden]'))) n.remove();
    const title = EditorTitle.adoptTitle();
    if (title) {
      let t = doc.head.querySelector('title');
      if (!t) {
        t = doc.createElement('title');
        doc.head.appendChild(t);
      }
      t.textContent = title;
    }
    const tables = state.doc && state.doc.getElementById('ruvivudod-table-styles');
    const wordLines = state.doc && state.doc.getElementById('ruvivudod-word-lines');
    // The page's own faces and the Word stand-ins, megabytes of data
    // addresses, go in once the document is checked and written out: parsed
    // and written again with it, they cost a long document's pieces a second.
    const faces = [EditorFrame.bundledCss, state.flow && state.flow.querySelector('math') ? EditorFrame.mathCss : '', EditorFrame.wordCss].join('\n');
    const facesMark = '/*faces ' + PageText.newId() + '*/';
    const style = doc.createElement('style');
    style.textContent = [
      facesMark, EditorFrame.embeddedPrintCss,
      tables ? tables.textContent : '', wordLines ? wordLines.textContent : '',
      EditorFurniture.furnitureCss(), EditorFrame.liveCss, pdfCss(EditorPageSections.documentGeom(), to, run),
    ].join('\n');
    doc.head.appendChild(style);
    const layer = doc.createElement('template');
    layer.innerHTML = EditorFurniture.pageLayerHtml(to, EditorPageSections.documentGeom(), 0, EditorFurniture.furnitureSettings().printBackgrounds === true, true, from,
      Math.max(to, state.pages || 1));
    const boxes = layer.content.querySelectorAll('.ruvivudod-page');
    // Summed as `sheetTop` sums, once: asked page by page it summed the
    // sheets above every page.
    for (let k = 0, y = 0; k < boxes.length; k++) {
      boxes[k].style.top = y + 'px';
      y += Math.ceil(EditorPageSections.pageGeom(from + k).height);
    }
    doc.body.insertBefore(layer.content, doc.body.firstChild);
    const made = EditorFrame.underPolicy(EditorFrame.serialise(doc));
    const at = made.indexOf(facesMark);
    return at < 0 ? made : made.slice(0, at) + faces + made.slice(at + facesMark.length);
  }

  // How long a PDF export waits for each set of faces before laying out without them.
  const FACE_WAIT_MS = 15000;

  let paperLayoutMs = 0;   // how long the last layout for paper took, for a conversion's stage times

  // The engine lays a line out in whole pixels of its own (a line of 19.8 px
  // is 19 px tall), where the printing browser and Word keep the fraction, so a
  // page laid out so held a line too many by its foot. Laid out for paper, the
  // document is drawn magnified in its frame and measured in its own pixels
  // as before: a line is then short by at most 1/PAPER_ZOOM px. Without
  // compositing the engine also rounds each letter's advance to whole pixels
  // at the size it sets the text in (60 letters of 11 pt Cambria came out 3 %
  // short of the printing browser's at 1, 0.3 % at 16, under 0.1 % at 64),
  // and a line 0.3 % short took a word more than the printed line holds. The
  // magnification is held to what the engine's lengths can reach.
  const PAPER_ZOOM = 64;
  const PAPER_ZOOM_REACH = 2e7;

  // How tall the flow can be once laid out for paper: its text stretched
  // over the pages (each page's margins added to its text's height), and a
  // page for every break that starts one. Measured as it stands, a flow of
  // 1,000 page breaks is a few lines, and magnified for that it outgrew the
  // engine's lengths once laid out: the blocks past them all stood at its
  // limit, and the layout was found wrong and done again spacer by spacer.
  // A contents list is filled in by the layout itself: before it, a Word
  // file's list of 20,000 headings is one line, and was magnified as one. It
  // counts as the entries it will hold, up to two lines for each heading.
  function paperHeight() {
    const flow = state.flow;
    if (!flow) return 0;
    const g = state.geom;
    const stretch = g && g.contentHeight > 0 ? g.height / g.contentHeight : 1;
    const breaks = flow.querySelectorAll('[data-page-break], [data-section]').length;
    let contents = 0;
    const lists = flow.querySelectorAll('nav.s-contents');
    if (lists.length) {
      const headings = flow.querySelectorAll('h1, h2, h3, h4, h5, h6').length;
      for (const nav of lists) contents += headings * 2 * Paginate.lineHeightOf(nav);
    }
    return (flow.scrollHeight + contents) * stretch + breaks * (g && g.height > 0 ? g.height : 0);
  }

  // Runs `fn` with the frame's document magnified for the layout for paper.
  function magnifiedForPaper(fn) {
    const root = state.doc && state.doc.documentElement;
    if (!root) return fn();
    const zoom = Math.max(1, Math.min(PAPER_ZOOM, Math.floor(PAPER_ZOOM_REACH / Math.max(1, paperHeight()))));
    if (zoom < 2) return fn();
    root.style.zoom = String(zoom);
    try {
      return fn();
    } finally {
      root.style.removeProperty('zoom');
      if (!root.getAttribute('style')) root.removeAttribute('style');
    }
  }

  // Lays the document out for paper; answers its page count.
  function layOutForPaper() {
    const started = performance.now();
    const result = EditorLayout.repaginate({ gap: 0 });
    paperLayoutMs = performance.now() - started;
    return result && result.pages ? result.pages : Math.max(1, state.pages || 1);
  }

  // The whole flow, laid out in `pages` pages, as one printable document, its
  // line numbers drawn. The flow is read through a copy with its pictures' data
  // standing in (see `PictureSources.markedCopy`), put back into the file made:
  // reading and parsing each photo's data again took a PDF of 30 photos 10 s.
  function wholePrintable(pages) {
    const detach = EditorLinesStamp.attachLineNumbers(0);
    try {
      const made = PictureSources.markedCopy(state.flow);
      return made.restore(printableDocument(made.copy.innerHTML, 0, pages, null));
    } finally {
      if (detach) detach();
    }
  }

  // The document laid out for paper as one standalone HTML file with the pages
  // already broken.
  function paginatedDocument() {
    return magnifiedForPaper(() => wholePrintable(layOutForPaper()));
  }

  // Consecutive pages on the same paper, in page order.
  function paperRuns(pages) {
    const runs = [];
    for (let i = 0; i < pages; i++) {
      const g = EditorPageSections.pageGeom(i);
      const paper = paperOf(g);
      const last = runs[runs.length - 1];
      if (last && last.paper === paper) last.to = i + 1;
      else runs.push({ paper, from: i, to: i + 1, geom: g });
    }
    return runs;
  }

  // The children of `flow` (a copy of the flow) cut where the paper changes: a page-starting spacer
  // whose section is on another paper than the part before it begins a new
  // part and is left out. Paper changes only at a section break, so no block
  // is split between two parts.
  function flowParts(runs, flow) {
    const sections = EditorPageSections.sectionPages() || {};
    const parts = [[]];
    let paper = runs[0].paper;
    for (const child of Array.from(flow.children)) {
      if (child.hasAttribute('data-page-start') && parts.length < runs.length) {
        const g = sections[child.getAttribute('data-orvelpage-sect') || ''] || EditorPageSections.documentGeom();
        if (paperOf(g) !== paper) {
          paper = paperOf(g);
          parts.push([]);
          continue;
        }
      }
      parts[parts.length - 1].push(child);
    }
    return placesAcross(parts).map((p) => p.join(''));
  }

  // A link from a run to a place in another run: the printing browser drops
  // a link whose target is not in its document, and writes a place only where
  // a link of its document leads. So such a link goes out as an address of
  // ELSEWHERE (the join makes it a link to the place again), and each run
  // names, with a link of no box, the places in it that links lead to. The
  // runs' children (`parts`) come back as their markup.
  const ELSEWHERE = 'https://elsewhere.ruvivudod.invalid/#';
  function placesAcross(parts) {
    const links = parts.map((children) => children.flatMap((c) => Array.from(c.querySelectorAll('a[href^="#"]'))));
    const wanted = new Set(links.flat().map((a) => a.getAttribute('href').slice(1)).filter(Boolean));
    return parts.map((children, k) => {
      const here = new Set(children.flatMap((c) => [c].concat(Array.from(c.querySelectorAll('[id]')))).map((e) => e.id).filter(Boolean));
      for (const a of links[k]) {
        const id = a.getAttribute('href').slice(1);
        if (id && !here.has(id)) a.setAttribute('href', ELSEWHERE + encodeURIComponent(id));
      }
      const named = Array.from(here).filter((id) => wanted.has(id));
      const anchors = named.map((id) => {
        const a = state.doc.createElement('a');
        a.setAttribute('href', '#' + id);
        a.style.display = 'none';
        return a.outerHTML;
      });
      return children.map((c) => c.outerHTML).concat(anchors);
    });
  }

  // The standalone HTML files for a PDF export, one per run of pages on one paper.
  // The pages are broken once, and each file is built once.
  function paginatedDocuments() {
    return magnifiedForPaper(paperDocuments);
  }

  function paperDocuments() {
    const pages = layOutForPaper();
    const runs = state.sectionLayout ? paperRuns(Math.max(1, state.pages || 1)) : [];
    if (runs.length < 2) return piecesOrWhole(pages);
    const made = PictureSources.markedCopy(state.flow);
    const parts = flowParts(runs, made.copy);
    return runs.map((run, k) => made.restore(printableDocument(parts[k] || '', run.from, run.to, Object.assign({ first: k === 0 }, run))));
  }

  // A document on one paper prints whole and tagged up to WHOLE_MOST pages.
  // A longer one is printed in pieces, side by side, and joined untagged:
  // the printing browser's time grows faster than the pages it prints (a
  // thousand pages took 4.6 s, two thousand 20.9 s), which puts printing it
  // whole at risk of the job's time limit, and four pieces print at once. A
  // piece holds at least PIECE_LEAST pages, and at most PIECE_MOST.
  const WHOLE_MOST = 400;
  const PIECE_LEAST = 20;
  const PIECE_MOST = 200;
  const PIECES_AT_ONCE = 4;

  // How many pieces `pages` pages are printed in: 1 for a document printed whole.
  function pieceCount(pages) {
    if (pages <= WHOLE_MOST) return 1;
    return Math.max(Math.ceil(pages / PIECE_MOST), Math.min(PIECES_AT_ONCE, Math.floor(pages / PIECE_LEAST)), 1);
  }

  // Whether the flow prints the same cut into pieces: nothing in one piece
  // may depend on another. A link to a place in the document needs its
  // target in the same file, and numbers the engine counts over the whole
  // flow (headings numbered from the flow's counters) would start again in
  // each piece.
  function cuttable(flow) {
    if (flow.querySelector('a[href^="#"]')) return false;
    const style = state.doc.defaultView.getComputedStyle(flow);
    return (style.counterReset || 'none') === 'none' && (style.counterIncrement || 'none') === 'none';
  }

  // Where the flow's children are cut into `count` pieces of about as much
  // markup each, so that the pieces printed side by side end together: the
  // indexes of the page-starting spacers that begin each piece after the first, with the
  // page (from 0) each one begins. The pages are the last layout's (`live`,
  // the flow it laid out, beside `flow`, the same children copied, whose
  // markup `sizes` gives), which counts the pages a block taller than its
  // page spans with no spacer between them. Pages that do not rise from
  // spacer to spacer are not cut at all: nothing, then.
  function pieceCuts(live, flow, sizes, pages, count) {
    if (!state.pageFinder || live.children.length !== flow.children.length) return [];
    const total = sizes.reduce((a, b) => a + b, 0);
    const cuts = [];
    let before = 0;
    let last = 0;
    for (let i = 0; i < flow.children.length; i++) {
      const c = flow.children[i];
      if (c.classList.contains('page-gap') && c.hasAttribute('data-page-start')) {
        let next = live.children[i].nextElementSibling;
        while (next && next.hasAttribute('data-orvelpage-generated')) next = next.nextElementSibling;
        const page = next ? state.pageFinder(next) - 1 : -1;
        if (!(page > last && page < pages)) return [];
        last = page;
        if (cuts.length + 1 < count && before >= ((cuts.length + 1) * total) / count) cuts.push({ at: i, page });
      }
      before += sizes[i];
    }
    return cuts;
  }

  // The printable documents of a layout in `pages` pages on one paper: the
  // whole, or its pieces.
  function piecesOrWhole(pages) {
    const count = pieceCount(pages);
    if (count < 2 || !state.flow || !cuttable(state.flow)) return [wholePrintable(pages)];
    const detach = EditorLinesStamp.attachLineNumbers(0);
    const out = [];
    try {
      const made = PictureSources.markedCopy(state.flow);
      const markup = Array.from(made.copy.children, (c) => c.outerHTML);
      const cuts = pieceCuts(state.flow, made.copy, markup.map((m) => m.length), pages, count);
      const geom = EditorPageSections.documentGeom();
      const bounds = cuts.length ? [{ at: 0, page: 0 }].concat(cuts, [{ at: markup.length, page: pages }]) : [];
      for (let k = 0; k + 1 < bounds.length; k++) {
        const part = markup.slice(bounds[k].at, bounds[k + 1].at).join('');
        const run = { paper: paperOf(geom), from: bounds[k].page, to: bounds[k + 1].page, geom, first: k === 0, spacerKept: true };
        out.push(made.restore(printableDocument(part, run.from, run.to, run)));
      }
    } finally {
      if (detach) detach();
    }
    return out.length ? out : [wholePrintable(pages)];
  }

  // Whether Print would have to shrink pages: the document's pages lie on more
  // than one paper.
  function onSeveralPapers() {
    const pages = EditorPageSections.sectionPages();
    if (!pages) return false;
    return new Set(Object.keys(pages).map((id) => paperOf(pages[id]))).size > 1;
  }

  // The file's properties sent with the PDF.
  function pdfMeta() {
    const m = state.manifest || {};
    const author = m.author && typeof m.author.name === 'string' ? m.author.name : '';
    return {
      title: EditorTitle.adoptTitle() || (typeof m.title === 'string' ? m.title : ''),
      author,
      created: typeof m.created === 'string' ? m.created : '',
    };
  }

  // Makes the editor inert while the native side prints: nothing in the window
  // takes a click or a key until the reply. Answers the function that ends it.
  function holdEditor() {
    const held = [];
    for (const node of Array.from(document.body.children)) {
      if (node.id === 'toast-container' || node.hasAttribute('inert')) continue;
      node.setAttribute('inert', '');
      held.push(node);
    }
    const swallow = (e) => {
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    window.addEventListener('keydown', swallow, true);
    document.body.setAttribute('aria-busy', 'true');
    return () => {
      window.removeEventListener('keydown', swallow, true);
      document.body.removeAttribute('aria-busy');
      for (const node of held) node.removeAttribute('inert');
    };
  }

  // Writes the open document as a PDF to a target id. In a conversion
  // (`options.convert`) it says nothing and throws its failure; `options.stages`
  // receives how long waiting for the faces, laying out, building the HTML
  // and printing took (ms).
  async function writePdf(id, options) {
    const o = options || {};
    if (!o.convert) toast('Rendering the PDF ...');
    const release = holdEditor();
    const begun = performance.now();
    try {
      await EditorFrame.wholeFlowNow();
      await EditorFrame.facesForPaper(FACE_WAIT_MS);
      const built = performance.now();
      let runs = paginatedDocuments();
      // The layout for paper reached text whose face nobody had asked for yet
      // (in furniture, or in blocks the screen never laid out): once it has
      // arrived, the pages are broken again with its metrics.
      if (EditorFrame.facesLoading()) {
        await EditorFrame.facesForPaper(FACE_WAIT_MS);
        runs = paginatedDocuments();
      }
      const args = { id, html: runs[0], meta: pdfMeta() };
      if (runs.length > 1) args.runs = runs;
      const sent = performance.now();
      await invoke('export_pdf', args);
      if (o.stages) {
        o.stages.faces = built - begun;
        o.stages.layout = paperLayoutMs;
        o.stages.html = sent - built - paperLayoutMs;
        o.stages.print = performance.now() - sent;
      }
      if (!o.convert) {
        const note = EmbeddedFonts.pdfNote(state.embeddedFontsListed || [], WordFonts.STAND_INS);
        toast('Saved ' + EditorTitle.fileLabel(id) + (note ? '. ' + note : ''), 'success');
      }
      return true;
    } catch (err) {
      if (o.convert) throw err;
      toast(EditorNotices.failureText(err), 'error');
      return false;
    } finally {
      release();
      // The screen's layout again; a conversion ends with the PDF instead.
      if (!o.convert) {
        EditorLayout.repaginate();
        if (state.flow) state.flow.focus({ preventScroll: true });
      }
    }
  }

  // Export PDF: choose a target, then write it.
  async function exportPdf() {
    if (!state.ready) return;
    const chosen = await EditorTitle.pickSave('PDF', ['pdf'], (EditorTitle.adoptTitle() || 'document') + '.pdf');
    if (!chosen) return;
    await writePdf(chosen.id);
  }

  root.EditorExport = { PAPER_NOTICE, exportPdf, onSeveralPapers, paginatedDocument, paginatedDocuments, writePdf };
})(typeof window !== 'undefined' ? window : globalThis);
