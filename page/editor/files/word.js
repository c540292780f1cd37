// Word documents: opening and importing them (the reader's section) and
// writing them (below).
(function (root) {
  'use strict';

  const { el, invoke, state, toast } = EditorContext;

  // ---- Opening Word files ------------------------------------------------------

  // A Word file by id: the native reader gives the interchange model, which
  // becomes the editor's document (its part, headers and footers, comments,
  // tracked changes and the Word parts kept for the round trip). Outside a
  // conversion the opening card shows while it is read, "Opened ..." says how
  // many comments and tracked changes came with it, and the notes on what came
  // in differently open in the import-notes dialog; the answer is true, or
  // false after an error notice with the reader's text, the document on screen
  // left as it was; a Cancel on the card while the file is read, or before its
  // pages are laid out, answers false with the document on screen as it was.
  // In a conversion (`options.convert`) nothing is shown, the notes go to
  // `options.collect` and a failure is thrown.
  async function openWord(id, options) {
    const o = options || {};
    const label = EditorTitle.fileLabel(id);
    let shown = 0;
    try {
      if (!o.convert) EditorNotices.opening.show(label);
      shown = EditorNotices.opening.shows;
      const opening = EditorFiles.cancellableOpening(label, !!o.convert);
      let handed = await opening.read(invoke('import_docx', { id: id }));
      if (!handed) return opening.cancelled();
      let model = DocModel.fromHandover(handed);
      handed = null;
      performance.mark('opening: model read');
      const now = await invoke('now_iso');
      const manifest = DocModel.toManifest(model, now);
      // Settings that were not kept cannot ask Word to embed fonts: Word's own default is not to.
      if (!model.settings) manifest.fontEmbedding = { embedSelected: false };
      const modelFurniture = DocModel.furnitureFromModel(model, { ownLinkLook: true });
      const furniture = Object.keys(modelFurniture).length
        ? modelFurniture
        : DocIO.furnitureFromText(model.header || '', model.footer || '', model.pageNumbers !== false);
      const look = DocModel.bodyLook(model);
      const blank = PageDoc.blank({ title: manifest.title, page: manifest.page, lang: manifest.lang,
        bodyFont: look.bodyFont, bodySize: look.bodySize, bodyLeading: look.bodyLeading });
      const html = PageDoc.serialise(PageDoc.parse(blank), {
        flow: '\n' + DocModel.toFlow(model, { ownLinkLook: true }) + '\n',
        documentCss: '\n' + DocModel.styleCss(model) + '\n'
      });
      const review = DocModel.reviewOf(model);
      const carried = wordCarried(model, manifest);
      const notes = (Array.isArray(model.importNotes) ? model.importNotes : [])
        .filter((n) => typeof n === 'string' && /\S/.test(n));
      performance.mark('opening: flow made');
      const sectionFurniture = DocModel.sectionFurnitureFromModel(model, { ownLinkLook: true });
      // The model is read: what is left of it goes before the part is parsed
      // (for a long document it is several times the size of the part).
      model = null;
      await opening.laying(html);
      const loaded = {
        id: id, name: EditorFiles.chosenName(id), format: 'docx', importNotes: notes, manifest: manifest, html: html,
        furniture: furniture, sectionFurniture: sectionFurniture,
        comments: review.comments, changes: review.changes,
        carried: carried.carried, carriedAssets: carried.carriedAssets
      };
      if (!(await opening.mount(loaded))) return opening.cancelled();
      EditorFiles.hideCardWhenWhole(shown);
      if (state.flow && state.flow.querySelector('[data-field="cite"], section[data-cite-bibliography]')) EditorCitations.scheduleCitations(true, true);
      EditorFiles.leaveFilePage();
      if (o.convert) {
        if (Array.isArray(o.collect)) notes.forEach((n) => { o.collect.push({ kind: 'lost', what: n }); });
        return true;
      }
      toast(openedWordText(label, review), 'success');
      if (notes.length) showImportNotes(notes);
      return true;
    } catch (err) {
      if (o.convert) throw err;
      // The reader's own text, behind the words a conversion puts before it,
      // unless it names the file itself.
      const text = EditorNotices.failureText(err);
      (o.failed || EditorFiles.failedToOpen)(text.indexOf(label) >= 0 ? text : 'Ruze could not open ' + label + ': ' + text);
      return false;
    } finally {
      EditorFiles.hideCardWhenWhole(shown);
    }
  }

  // The citations part and the kept Word parts a Word file brings, carried
  // with the document and named in the manifest's parts.
  function wordCarried(model, manifest) {
    const kept = DocxParts.fromModel(model);
    const carried = Object.assign({}, kept.carried);
    const parts = Array.isArray(manifest.parts) ? manifest.parts.slice() : [];
    if (typeof model.citationsPart === 'string' && model.citationsPart) {
      carried['data/citations.json'] = model.citationsPart;
      parts.push({ file: 'data/citations.json', role: 'citations' });
    }
    if (typeof model.citationStyle === 'string' && /^[a-z0-9-]+$/.test(model.citationStyle)) {
      manifest.citations = Object.assign({}, manifest.citations, { style: model.citationStyle });
    }
    kept.parts.forEach((p) => parts.push(p));
    manifest.parts = parts;
    return { carried: carried, carriedAssets: kept.carriedAssets };
  }

  // "Opened Report.docx, with 2 comments and 1 tracked change".
  function openedWordText(label, review) {
    const comments = Array.isArray(review.comments) ? review.comments.length : 0;
    const changes = review.changes && typeof review.changes === 'object' ? Object.keys(review.changes).length : 0;
    const counts = [];
    if (comments) counts.push(comments + (comments === 1 ? ' comment' : ' comments'));
    if (changes) counts.push(changes + (changes === 1 ? ' tracked change' : ' tracked changes'));
    return 'Opened ' + label + (counts.length ? ', with ' + counts.join(' and ') : '');
  }

  // One sentence a line, each beginning in upper case and ending with one full stop.
  function importNoteSentence(note) {
    const text = note.charAt(0).toUpperCase() + note.slice(1);
    return /\.$/.test(text) ? text : text + '.';
  }

  function showImportNotes(notes) {
    const listEl = el('import-notes-list');
    if (!listEl) return;
    listEl.textContent = '';
    notes.forEach((n) => {
      const item = document.createElement('li');
      item.textContent = importNoteSentence(n);
      listEl.appendChild(item);
    });
    EditorNotices.openModal('modal-import-notes');
  }

  // Import Word: choose a Word file and open it, asking first about unsaved changes.
  async function importDocx() {
    const chosen = await EditorTitle.pickFile('Word document', ['docx']);
    if (!chosen) return false;
    return EditorFiles.replaceGuard('importing another document', () => openWord(chosen.id));
  }

  // ---- Writing Word files ------------------------------------------------------

  // The review records the Word file carries: the live change records and the
  // comment threads that say something.
  function wordReview() {
    return { changes: Object.values(Track.live(state.flow, EditorReview.changeRecords())), comments: EditorReview.savedComments() };
  }

  // What the Word file takes from the document beside its flow: the body font
  // and size of the theme, the style looks of the document's stylesheet, the
  // headers and footers, the review records, the Word settings the manifest
  // keeps and the Word parts carried since the file was opened (without the
  // drawings and charts no longer shown). Without them a Word file opened and
  // saved again came back in the writer's own fonts and spacing, without its
  // headers, theme or font table.
  function wordContext() {
    const man = state.manifest || {};
    const parse = (html) => new DOMParser().parseFromString(html, 'text/html');
    const theme = (state.parsed && state.parsed.themeCss) || '';
    const font = /--body-font:\s*'([^']+)'/.exec(theme);
    const size = /--body-size:\s*(\d+(?:\.\d+)?)pt\s*;/.exec(theme);
    const sectionFurniture = {};
    for (const sid of Object.keys(state.sectionFurniture || {})) {
      sectionFurniture[sid] = DocModel.furnitureToModel(state.sectionFurniture[sid], parse);
    }
    const texts = [];
    [state.furniture].concat(Object.values(state.sectionFurniture || {})).forEach((parts) => {
      if (parts && typeof parts === 'object') Object.keys(parts).forEach((role) => { texts.push(parts[role]); });
    });
    const kept = DocxParts.prune(state.carried || {}, state.carriedAssets || {}, DocxParts.shapeIds(state.flow, texts));
    const review = wordReview();
    const furniture = man.furniture || {};
    return Object.assign({
      citationsPart: EditorCitations.citationsPart() || '',
      citationStyle: man.citations && typeof man.citations.style === 'string' ? man.citations.style : '',
      bodyFont: font ? font[1] : '',
      bodySizePt: size ? Number(size[1]) : 0,
      looks: DocModel.looksOfCss((state.parsed && state.parsed.documentCss) || ''),
      headingNumbers: man.headingNumbers || [],
      headingLists: man.headingLists || [],
      header: typeof furniture.header === 'string' ? furniture.header : '',
      footer: typeof furniture.footer === 'string' ? furniture.footer : '',
      furniture: DocModel.furnitureToModel(state.furniture || {}, parse),
      sectionFurniture: sectionFurniture,
      changes: review.changes,
      comments: review.comments,
      lang: DocModel.wordLanguage(man),
    }, DocModel.scriptLanguagesOf(man), DocModel.scriptFontsOf(man), DocModel.lineNumbersOf(man), DocModel.pageBordersOf(man), DocModel.sectionDirectionOf(man), DocModel.protectionOf(man), DocModel.settingsOf(man),
    DocModel.tableStylesOf(man), DocModel.widowDefaultOf(man), DocxParts.toPayload(kept.carried, kept.carriedAssets));
  }

  // Writes the open document as a Word file to a target id and gives the
  // sentences of what the Word file could not hold (in a conversion,
  // `options.collect` also receives each as "lost"). A failure is thrown, the
  // file being left as it was.
  async function writeDocx(id, options) {
    const o = options || {};
    await EditorFrame.wholeFlowNow();
    if (state.flow) Paginate.normalise(state.flow);
    try {
      const model = DocxPayload.build(EditorFiles.flowModel(state.flow), wordContext());
      const reply = await invoke('export_docx', { id, doc: model });
      const notes = reply && Array.isArray(reply.notes) ? reply.notes.map(String) : [];
      if (Array.isArray(o.collect)) for (const what of notes) o.collect.push({ kind: 'lost', what });
      return notes;
    } finally {
      EditorLayout.repaginate();
    }
  }

  // The toast after a Word file was written: the notes follow "Saved".
  function wordSaved(label, notes) {
    return 'Saved ' + label + (notes && notes.length ? '. ' + notes.join(' ') : '');
  }

  // Export as Word: choose a target, then write it.
  async function exportDocx() {
    if (!state.ready) return;
    const chosen = await EditorTitle.pickSave('Word', ['docx'], (EditorTitle.adoptTitle() || 'document') + '.docx');
    if (!chosen) return;
    try {
      toast(wordSaved(EditorTitle.fileLabel(chosen.id), await writeDocx(chosen.id)), 'success');
    } catch (err) {
      toast(EditorNotices.failureText(err), 'error');
    }
  }

  root.EditorWord = { exportDocx, importDocx, openWord, wordSaved, writeDocx };
})(typeof window !== 'undefined' ? window : globalThis);
