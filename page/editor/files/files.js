// The files workflow: loading, opening, new documents, imports, saving, HTML export.
//
// Every way a document reaches the screen ends in `loadState`. Saves run one at a
// time, in the order they were asked for; what a save may claim afterwards is
// decided by the document generation (`state.loaded`) and the edit count
// (`state.revision`) it noted before writing.
(function (root) {
  'use strict';

  const { applyFormat, el, fileNames, formatId, invoke, markDirty, scheduleLayout, state, toast } = EditorContext;

  let writing = Promise.resolve();   // the save in flight; the next one waits for it
  let discarding = null;             // a document replaced unsaved, whose recovery copy goes once the next one is in
  let mounting = null;               // the rest of a long flow going in before the document is ready: saves wait for it
  let restGoing = null;              // the rest of a long flow going in while the document takes typing

  const COPY_TYPES = [
    { ext: 'pdf', name: 'PDF document' },
    { ext: 'md', name: 'Markdown' },
    { ext: 'html', name: 'HTML page' }
  ];

  // A failure of an open or a save, as the person is told it. The native side's
  // refusals name the file and the cause already and are said as they came; a
  // failure raised in the page is put after the file's name, so no notice reads
  // "Error: ..." or leaves the file unnamed.
  function fileFailure(label, what, err) {
    if (typeof err === 'string') return err;
    const text = EditorNotices.failureText(err);
    return text.indexOf(label) >= 0 ? text : label + ' ' + what + ': ' + text;
  }

  // An open that failed, said as an error notice.
  function failedToOpen(text) {
    toast(text, 'error');
  }

  function chosenName(id) {
    return (id && fileNames[id]) || '';
  }

  function leaveFilePage() {
    EditorFilePage.showBackstage(false);
  }

  function filePageValue(id) {
    const f = el(id);
    return f && typeof f.value === 'string' ? f.value : '';
  }

  function setFilePageValue(id, value) {
    const f = el(id);
    if (f && 'value' in f) f.value = value;
  }

  // The file the window shows now: the changed-on-disk bar watches it (once the
  // bar is installed at boot) and "Open containing folder" reads its state again.
  function trackedFile(id) {
    if (EditorContext.fileWatch) EditorContext.fileWatch.track(id || null);
    if (EditorFilePage.fileReveal) EditorFilePage.fileReveal.refresh();
  }

  // Records a document in the recent list (a document never saved has no id
  // and is not recorded), then draws the list again.
  function remember(id, title) {
    if (!id) return;
    invoke('remember_document', { id: id, title: title || 'Untitled' })
      .catch(() => { /* a handle the native side has forgotten: the list is a convenience */ })
      .then(() => EditorFilePage.renderRecent());
  }

  // ---- loading --------------------------------------------------------------------------

  // Every part of `loaded` cleaned against the format's vocabulary. The part
  // itself comes back parsed (`doc`, for the mount to take over) and as text:
  // the part as it was when nothing was removed, else the cleaned part without
  // its flow's content, which only `doc` holds.
  function cleanLoaded(loaded) {
    const vocab = OrvelFormats.vocabulary('page');
    const tallies = [];
    let html = loaded.html;
    let doc = null;
    if (typeof html === 'string') {
      const r = DocSanitise.cleanDocument(html, vocab);
      html = r.html;
      doc = r.doc;
      tallies.push(r.removed);
    }
    function part(v) {
      if (typeof v !== 'string') return v;
      const c = DocSanitise.cleanPart(v, vocab);
      tallies.push(c.removed);
      return c.html;
    }
    const furniture = {};
    const f = loaded.furniture && typeof loaded.furniture === 'object' ? loaded.furniture : {};
    Object.keys(f).forEach((k) => { furniture[k] = part(f[k]); });
    const sectionFurniture = {};
    const sf = loaded.sectionFurniture && typeof loaded.sectionFurniture === 'object' ? loaded.sectionFurniture : {};
    Object.keys(sf).forEach((id) => {
      const roles = sf[id] && typeof sf[id] === 'object' ? sf[id] : {};
      sectionFurniture[id] = {};
      Object.keys(roles).forEach((k) => { sectionFurniture[id][k] = part(roles[k]); });
    });
    return { html: html, doc: doc, furniture: furniture, sectionFurniture: sectionFurniture, removed: DocSanitise.addUp(tallies) };
  }

  function fillFilePage(manifest) {
    setFilePageValue('meta-title', manifest.title || '');
    setFilePageValue('meta-author', manifest.author && typeof manifest.author.name === 'string' ? manifest.author.name : '');
    setFilePageValue('meta-tags', Array.isArray(manifest.tags) ? manifest.tags.join(', ') : '');
    const box = el('embed-selected-font');
    if (box) box.checked = !(manifest.fontEmbedding && manifest.fontEmbedding.embedSelected === false);
    setFilePageValue('doc-language', manifest.lang || 'en');
    const track = el('btn-track');
    if (track) {
      track.setAttribute('aria-pressed', manifest.trackChanges ? 'true' : 'false');
      track.classList.toggle('active', !!manifest.trackChanges);
    }
    const fin = el('changes-final');
    if (fin) fin.checked = false;
  }

  function renameSectionMarks(renamed) {
    if (!state.flow) return;
    Object.keys(renamed).forEach((old) => {
      Array.prototype.forEach.call(state.flow.querySelectorAll('[data-section]'), (node) => {
        if (node.getAttribute('data-section') === old) node.setAttribute('data-section', renamed[old]);
      });
    });
  }

  // Makes `loaded` the document on screen. `beforeMount`, when given, is asked
  // once the part is cleaned, after input has had its turn: false leaves the
  // document on screen as it was and loadState answers false.
  async function loadState(loaded, beforeMount) {
    // What can fail is worked out before the editor's state is touched, so a
    // document that cannot be read leaves the one on screen, its file and its
    // unsaved state as they were (a save must never write it into the new file).
    // A section whose id cannot name its parts gets a safe one first; every part
    // is cleaned against the format's vocabulary before anything reads it.
    const renamed = DocIO.renameUnsafeSections(loaded);
    const manifest = loaded.manifest && typeof loaded.manifest === 'object' ? loaded.manifest : DocIO.defaultManifest('', '');
    if (!manifest.furniture) manifest.furniture = { pageNumbers: true, numberFrom: 1 };
    performance.mark('opening: load');
    const held = EditorFrame.holdPictures(loaded.html, loaded.heldPictures);
    const clean = cleanLoaded(Object.assign({}, loaded, { html: held.text }));
    performance.mark('opening: cleaned');
    const parsed = PageDoc.parse(clean.html);
    const geom = Paginate.geometry(manifest.page);
    if (beforeMount) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (!beforeMount()) return false;
    }
    // A new generation, so that late callbacks of the previous document can tell.
    state.loaded = (state.loaded || 0) + 1;
    const fmt = loaded.format && OrvelFormats.formatInfo('page', loaded.format) ? loaded.format : 'orvd';
    if (state.fmt) state.fmt.reset(fmt);
    state.importNotes = Array.isArray(loaded.importNotes) ? loaded.importNotes.slice() : [];
    state.lossAcknowledged = new Set();
    // The file it came from, watched from now on, and its name in the caption.
    state.path = loaded.id || '';
    trackedFile(state.path);
    state.docName = loaded.name || '';
    EditorFilePage.captionShows(state.docName);
    state.manifest = manifest;
    Outline.setNumbering(manifest.headingNumbers, manifest.headingLists);
    state.furniture = clean.furniture;
    state.sectionFurniture = clean.sectionFurniture;
    // The parts the editor does not draw, handed back by the next save.
    state.carried = loaded.carried && typeof loaded.carried === 'object' ? loaded.carried : {};
    state.comments = Array.isArray(loaded.comments) ? loaded.comments : [];
    state.changes = loaded.changes && typeof loaded.changes === 'object' && !Array.isArray(loaded.changes) ? loaded.changes : {};
    state.carriedAssets = loaded.carriedAssets && typeof loaded.carriedAssets === 'object' ? loaded.carriedAssets : {};
    // The part as read, without its flow (a save writes it back with the flow replaced;
    // kept whole, it would hold every picture of the flow a second time), and its geometry.
    // A part without the editor's flow (another program's page) is shown with
    // its body as the flow, and saved in a part of the editor's own around it.
    const envelope = parsed.regions.flow ? parsed : PageDoc.parse(PageDoc.blank({ title: manifest.title || '', page: manifest.page }));
    state.parsed = PageDoc.parse(PageDoc.serialise(envelope, { flow: '' }));
    state.geom = geom;
    // The mount. Until it is in, handlers and timers of the old document find
    // `ready` false; a font that loaded meanwhile asks for a layout afterwards.
    state.ready = false;
    EditorCitations.forgetCitationRange();
    const fontsBefore = !!state.fontsMoved;
    state.fontsMoved = false;
    // A long flow goes in with its first pages, which are drawn at once, and
    // the rest follows a run of blocks a frame. The document takes typing once
    // its first pages are in (see `restGoesIn`), unless the rest holds what
    // the opening brings up to date before any edit: then it is not ready
    // until the flow is whole, nothing edits it, and a save waits for it.
    const later = loaded.restFlow ? laterRuns(loaded.restFlow) : null;
    await EditorFrame.mount(clean.html, held.pictures, !state.converting, clean.doc, later && later.next);
    performance.mark('opening: first pages in');
    let early = false;
    if (EditorFrame.mountingRest) {
      const gen = state.loaded;
      EditorLayout.showFirstPages();
      performance.mark('opening: first pages laid out');
      early = !EditorFrame.restNeedsOpening();
      if (!early) {
        const rest = EditorFrame.mountRest(beforeMount);
        mounting = rest;
        const whole = await rest;
        if (mounting === rest) mounting = null;
        if (!whole) {
          if (state.loaded === gen) await loadState(await DocIO.blank('Untitled document'));
          return false;
        }
        performance.mark('opening: flow whole');
      }
    }
    state.ready = true;
    if (early) EditorFrame.takeEditsWhileMounting();
    state.unlocked = false;
    EditorEdit.showFormLock();
    renameSectionMarks(renamed);
    if (state.fontsMoved || fontsBefore) scheduleLayout();
    state.fontsMoved = false;
    // What cleaning took out, said once.
    if (clean.removed.length) {
      state.openedWithRemovals = DocSanitise.sentence(clean.removed);
      toast(state.openedWithRemovals);
    } else {
      state.openedWithRemovals = '';
    }
    // Block identity. A repair of repeated block ids marks the document modified;
    // that must outlive the "unmodified" at the end, or the repair would never be saved.
    const revisionBefore = state.revision || 0;
    EditorLayout.identifyBlocks();
    const repaired = (state.revision || 0) !== revisionBefore;
    const gen = state.loaded;
    // Charts and the fields that update on open, before the history exists, so
    // that no undo step takes them back.
    try {
      await EditorInsertDialogs.redrawCharts();
    } catch {
      // a chart that cannot be drawn again keeps the drawing it was saved with
    }
    Commands.refreshFields();
    EditorContext.history = EditorContext.emit('editorHistory');
    EditorContext.history.reset();
    // The controls that show the document's settings.
    fillFilePage(manifest);
    EditorReview.reviewLoaded();
    EditorPageSetup.syncPageSize();
    EditorPageSetup.syncMarginControl();
    EditorPageSetup.syncFurnitureControls();
    const heading = EditorTitle.headingTitle();
    state.autoTitle = manifest.title && manifest.title === heading ? manifest.title : null;
    // A long document's first pages show while the rest is laid out; a
    // Cancel meanwhile gives the open up, and what was half laid out gives
    // way to a new document (the one on screen before was given up at the mount).
    performance.mark('opening: blocks identified');
    if (early) {
      // A Cancel that came while the first pages went in gives the open up.
      if (beforeMount && !beforeMount()) {
        if (state.loaded === gen) await loadState(await DocIO.blank('Untitled document'));
        return false;
      }
      // The first pages laid out again, as typing will lay them out.
      EditorLayout.repaginate();
    } else {
      const laid = EditorLayout.layOutOpening(beforeMount);
      if (laid !== true && !(await laid)) {
        if (state.loaded === gen) await loadState(await DocIO.blank('Untitled document'));
        return false;
      }
      // The saved page index is compared on the next turn, the first layout done.
      setTimeout(() => { if (state.loaded === gen) EditorLinesStamp.compareLayoutStamp(); }, 0);
    }
    // The state the first undo goes back to is the document as laid out: its
    // page breaks, contents lists and numbers in place, so that undo compares
    // the flow with markup like its own (against the markup as mounted, nearly
    // every block differed, and the whole document was replaced and laid out
    // again).
    EditorContext.history.settle();
    EditorCitations.citationsAsSaved();
    // Unmodified (unless repaired), its format's controls gated, remembered in
    // the recent list, focused; a document replaced unsaved loses its copy now.
    markDirty(repaired);
    EditorRecovery.recoveryFailureCleared();
    applyFormat();
    remember(state.path, manifest.title);
    EditorRecovery.claimDocument();
    // Focus lays the whole flow out in the engine; nobody types into a conversion.
    performance.mark('opening: laid out');
    if (state.flow && !state.converting) state.flow.focus();
    takeTyping();
    // Checking starts on the pages as laid out, once keys typed meanwhile
    // have had their turn: the blocks on screen are known, and no check waits
    // behind the first layout of a long document (nor a check of each run
    // behind a long flow still going in).
    if (!early) setTimeout(() => { if (state.loaded === gen) EditorPageSetup.applySpelling(); }, 0);
    if (discarding) {
      const gone = discarding;
      discarding = null;
      EditorRecovery.clearRecovery(gone.id).catch(() => { /* a leftover copy is harmless */ });
    }
    if (early) restGoesIn(gen, beforeMount, later ? () => sayLaterRemovals(clean.removed, later.removed) : null);
    return true;
  }

  // The rest of a file read in pieces (`restFlow`, see DocIO.fromMarkdown):
  // each run of its flow cleaned as it comes, as its first pages were, into
  // nodes for the frame. `removed` gathers what cleaning took out.
  function laterRuns(restFlow) {
    const vocab = OrvelFormats.vocabulary('page');
    const removed = [];
    return {
      removed,
      next() {
        const markup = restFlow.next();
        if (markup === null) return null;
        const c = DocSanitise.cleanDocument(PageDoc.fromBody(markup, { title: '' }), vocab);
        removed.push(c.removed);
        const flow = c.doc.getElementById('flow');
        return flow ? Array.from(flow.childNodes) : [];
      },
    };
  }

  // What cleaning took out of a file read in pieces, said again once all of
  // it is in when its later runs had any.
  function sayLaterRemovals(first, later) {
    if (!later.some((r) => r.length)) return;
    state.openedWithRemovals = DocSanitise.sentence(DocSanitise.addUp([first].concat(later)));
    toast(state.openedWithRemovals);
  }

  // The rest of a long flow going in while the document on screen takes
  // typing: a run of blocks a frame, each held by the history as it comes
  // (`History.extend`), counted in the words, and put in at once by whatever
  // must read the whole document (`EditorFrame.wholeFlowNow`: a save, an
  // export, a recovery copy, an undo). Once it is all in, its blocks are
  // identified and the whole flow is laid out, as an opening lays it out.
  // `wanted()` (the opening card's Cancel) is asked only until the document
  // is first edited: from then on it is the person's, and goes in whole.
  async function restGoesIn(gen, wanted, onWhole) {
    const revision = state.revision || 0;
    const edited = () => (state.revision || 0) !== revision || state.dirty;
    let untouched = true;
    const stillWanted = () => {
      if (untouched && edited()) {
        untouched = false;
        EditorNotices.opening.keepOpen();
      }
      return !untouched || !wanted || wanted();
    };
    const rest = EditorFrame.mountRest(stillWanted).then(async (whole) => {
      const giveUp = async () => {
        toast('Opening ' + EditorNotices.opening.name + ' was cancelled');
        await loadState(await DocIO.blank('Untitled document'));
        return false;
      };
      if (state.loaded !== gen) return false;
      if (!whole) return giveUp();
      performance.mark('opening: flow whole');
      if (onWhole) onWhole();
      EditorLayout.identifyBlocks();
      const laid = EditorLayout.layOutOpening(() => state.loaded === gen && stillWanted());
      if (laid !== true && !(await laid)) return state.loaded === gen ? giveUp() : false;
      if (state.loaded !== gen) return false;
      setTimeout(() => { if (state.loaded === gen) EditorLinesStamp.compareLayoutStamp(); }, 0);
      EditorContext.history.settle();
      EditorPageSetup.applySpelling();
      performance.mark('opening: laid out whole');
      return true;
    });
    restGoing = rest;
    try {
      return await rest;
    } finally {
      if (restGoing === rest) restGoing = null;
    }
  }

  // Hides the opening card of show number `shown` once the flow on screen is
  // whole and laid out.
  function hideCardWhenWhole(shown) {
    const hide = () => EditorNotices.opening.hideIfShown(shown);
    if (restGoing) restGoing.then(hide, hide);
    else hide();
  }

  // Resolves once the flow on screen is whole and laid out (at once for
  // every flow but a long one whose rest is still going in).
  function whenWhole() {
    return restGoing || Promise.resolve(true);
  }

  // The shell holds the keys typed before the page takes typing (during start-up);
  // with the document mounted and focused they are let in, in the order typed.
  function takeTyping() {
    const shell = window.__ORVEL__;
    if (shell) shell.takesTyping();
    // The first turn in which a held key can go in.
    setTimeout(() => performance.mark('typing taken'), 0);
  }

  // ---- replacing the document on screen ---------------------------------------------------

  async function replaceGuard(action, open) {
    if (state.dirty) {
      const answer = await OrvelCloseGuard.ask('document', action);
      if (answer === 'cancel' || (answer !== 'save' && answer !== 'discard')) return false;
      if (answer === 'save') {
        if ((await save(false)) !== true) return false;
      } else {
        discarding = { id: state.path };
        EditorRecovery.cancelAutosave();
      }
    }
    try {
      await open();
    } finally {
      discarding = null;
      if (state.dirty) EditorRecovery.scheduleAutosave();
    }
    return true;
  }

  async function newDocument(template) {
    const loaded = await DocIO.blank((template && template.title) || 'Untitled document');
    if (template && typeof template.body === 'string') {
      loaded.html = PageDoc.serialise(PageDoc.parse(loaded.html), { flow: '\n' + template.body + '\n' });
    }
    loaded.format = EditorFilePage.newFormat;
    const style = EditorCitations.rememberedCitationStyle();
    if (style) loaded.manifest.citations = { style: style };
    await loadState(loaded);
    EditorFilePage.resetNewFormat();
    leaveFilePage();
    toast('New document');
  }

  // A two-answer question in the close guard's look.
  function askLarge(title, text, go) {
    return OrvelCloseGuard.question({
      title,
      titleId: 'ov-large-title',
      className: 'ov-large-question',
      body: [text],
      buttons: [[go, true, 'ov-close-guard-save'], ['Cancel', false, 'ov-close-guard-cancel']],
      cancel: false,
      focus: false,
    });
  }

  // Reads a package by id. One too large to open plainly is opened only when
  // the person says so; a conversion has nobody to ask, so there it fails with
  // the size sentence.
  async function readDocument(id, converting) {
    const holder = EditorFrame.pictureHolder();
    const held = (loaded) => {
      if (loaded) loaded.heldPictures = holder.pictures;
      return loaded;
    };
    try {
      return held(await DocIO.open(id, false, holder.hold));
    } catch (err) {
      const text = typeof err === 'string' ? err : (err && err.message) || '';
      if (converting || typeof err !== 'string' || text.indexOf(DocIO.TOO_LARGE) !== 0) throw err;
      const shown = EditorNotices.opening && EditorNotices.opening.box ? EditorNotices.opening.name : null;
      if (EditorNotices.opening) EditorNotices.opening.hide();
      const rest = text.slice(DocIO.TOO_LARGE.length);
      const go = await askLarge('This document is large',
        rest + ' Opening it anyway may be slow and use a lot of memory, and a part over 1 GB is still refused.', 'Open anyway');
      if (!go) return null;
      if (shown !== null && EditorNotices.opening) EditorNotices.opening.show(shown, true);
      holder.pictures.length = 0;
      return held(await DocIO.open(id, true, holder.hold));
    }
  }

  // The opening card's Cancel for one open of the file `label`, on both roads
  // (a package here, a Word file in word.js): a Cancel while the file is read
  // drops what the read brings, one before the mount leaves the document on
  // screen. `read(reading)` gives what the read brings, or null once Cancel was
  // pressed; `laying()` says the pages are being laid out and lets the card be
  // drawn; `mount(loaded)` lays it on screen unless Cancel came first,
  // answering whether it did; `cancelled()` says the open was cancelled and
  // answers false. In a conversion (`convert`) there is no card to cancel.
  function cancellableOpening(label, convert) {
    const card = EditorNotices.opening;
    return {
      read: (reading) => (convert ? reading : Promise.race([reading, card.whenCancelled()])),
      laying: (html) => (convert ? Promise.resolve() : card.step('Laying out the pages of ' + label, card.isLong(html))),
      mount: (loaded) => (convert ? loadState(loaded, null)
        : card.cancelled ? Promise.resolve(false) : loadState(loaded, () => !card.cancelled)),
      cancelled() {
        toast('Opening ' + label + ' was cancelled');
        return false;
      },
    };
  }

  // Opens a document by its file id; true once it is on screen. A failure is said
  // through `options.failed` when given (the launch says it over the new document
  // it makes), else as an error notice; `options.convert` throws it instead.
  async function openPath(id, options) {
    const o = options || {};
    const chosen = chosenName(id);
    // A conversion job names its input's format itself: a Word file under
    // another extension (a macro document, a template) is read as Word.
    if (o.as === 'docx' || (chosen && OrvelFormats.fromPath('page', chosen) === 'docx')) return EditorWord.openWord(id, o);
    const label = EditorTitle.fileLabel(id);
    let shown = 0;
    try {
      if (!o.convert) EditorNotices.opening.show(label);
      shown = EditorNotices.opening.shows;
      const opening = cancellableOpening(label, !!o.convert);
      const loaded = await opening.read(readDocument(id, !!o.convert));
      if (!loaded) {
        if (o.convert) throw new Error('the document could not be read');
        return opening.cancelled();
      }
      if (!loaded.name && chosen) loaded.name = chosen;
      loaded.format = 'orvd';
      await opening.laying(loaded.html);
      if (!(await opening.mount(loaded))) return opening.cancelled();
      hideCardWhenWhole(shown);
      leaveFilePage();
      const damaged = loaded.manifest && loaded.manifest.damaged;
      if (o.convert) {
        if (damaged && Array.isArray(o.collect)) o.collect.push({ kind: 'changed', what: damaged + ", so the document's settings are the defaults" });
        return true;
      }
      if (damaged) {
        toast(damaged + '. The document opened, but its settings are the defaults, and saving will write those over what was there.', 'error');
      } else {
        toast('Opened ' + label);
      }
      await EditorRecovery.offerRecovery(id);
      return true;
    } catch (err) {
      if (o.convert) throw err;
      (o.failed || failedToOpen)(fileFailure(label, 'could not be opened', err));
      return false;
    } finally {
      hideCardWhenWhole(shown);
    }
  }

  async function openBrowse() {
    const chosen = await EditorTitle.pickFile('Ruze or Word document', ['orvd', 'docx']);
    if (!chosen) return false;
    return replaceGuard('opening another document', () => { return openPath(chosen.id); });
  }

  async function importBrowse() {
    const chosen = await EditorTitle.pickFile('Text and HTML', ['html', 'htm', 'txt', 'md']);
    if (!chosen) return false;
    return replaceGuard('importing another document', async () => {
      try {
        const loaded = await DocIO.importFile(chosen.id, chosen.name);
        await loadState(loaded);
        leaveFilePage();
        toast(DocIO.importNotice(EditorTitle.fileLabel(chosen.id), loaded.imported || {}));
      } catch (err) {
        toast(EditorNotices.failureText(err), 'error');
      }
    });
  }

  // ---- the markup a save writes -------------------------------------------------------------

  // The model of `flow` (the flow or a copy of it) for the writers that take one,
  // each picture's source and size read as `PictureSources` keeps them: a picture shown by a
  // short address is written with its data.
  function flowModel(flow) {
    return DocModel.fromFlow(flow, state.manifest, { pictureSource: PictureSources.source, pictureSize: PictureSources.naturalSize });
  }

  function dropGeneratedIn(root) {
    Array.prototype.forEach.call(root.querySelectorAll('[data-orvelpage-generated]'), (n) => {
      if (n.parentNode) n.parentNode.removeChild(n);
    });
  }

  // The document's markup as a save writes it. `makeCopy`, when given, makes the
  // copy of the flow written: a node, or { copy, restore } as
  // `PictureSources.markedCopy` gives, whose `restore` puts the pictures' data
  // back into the markup written; without it the flow is copied so.
  function documentHtml(forExport, makeCopy) {
    const made = typeof makeCopy === 'function' ? makeCopy() : (state.flow ? PictureSources.markedCopy(state.flow) : null);
    const marked = Boolean(made && typeof made.restore === 'function');
    const copy = marked ? made.copy : made;
    if (!copy) throw new Error(EditorNotices.UNPLACEABLE);
    // A flow that could not be joined back into one is never written: a save,
    // an export or a recovery copy would keep the pieces of cut blocks. The
    // text travels as the commands' own refusals do, as the message itself.
    if (Paginate.normalise(copy) === false) {
      throw Paginate.NOT_WHOLE || 'The pages could not be joined back into one flow, so nothing was written. Try again after the next layout.';
    }
    dropGeneratedIn(copy);
    if (!state.parsed || !state.parsed.regions || !state.parsed.regions.flow) throw new Error(EditorNotices.UNPLACEABLE);
    if (forExport) {
      Array.prototype.forEach.call(copy.querySelectorAll('[data-orvelpage-hidden]'), (n) => {
        if (n.parentNode) n.parentNode.removeChild(n);
      });
    }
    const text = EditorTitle.withTitle(PageDoc.serialise(state.parsed, { flow: copy.innerHTML }));
    return marked ? made.restore(text) : text;
  }

  function withoutHiddenHtml(html) {
    const text = String(html);
    if (text.indexOf('data-orvelpage-hidden') < 0) return text;
    const doc = new DOMParser().parseFromString(text, 'text/html');
    Array.prototype.forEach.call(doc.querySelectorAll('[data-orvelpage-hidden]'), (n) => { n.parentNode.removeChild(n); });
    return (doc.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '') + doc.documentElement.outerHTML;
  }

  // ---- writing a package ---------------------------------------------------------------------

  // Writes the package to a target id. A package large enough to ask about is
  // written only when the person says so; in a conversion (`options.convert`)
  // nobody can answer, and it fails with the size sentence.
  async function writeOrvd(id, options) {
    const converting = !!(options && options.convert);
    const box = el('embed-selected-font');
    state.manifest.fontEmbedding = { embedSelected: box ? !!box.checked : !(state.manifest.fontEmbedding && state.manifest.fontEmbedding.embedSelected === false) };
    EditorDocumentDialogs.pruneSections();
    await EditorCitations.refreshCitationsPart();
    EditorLinesStamp.nameBlocks();
    let html = documentHtml(false, EditorReview.flowCopyForSave);
    let fontRecords;
    const prepared = await FontProducer.prepare({
      html: html, doc: state.doc, flow: state.flow, manifest: state.manifest,
      bundled: EditorFrame.bundledFace, invoke: invoke, fontEmbed: FontEmbed
    });
    if (prepared && typeof prepared.html === 'string') {
      html = prepared.html;
      fontRecords = prepared.records;
    }
    // The drawings and charts no longer shown leave the package with their files;
    // the document on screen keeps them for an undo.
    const furnitureTexts = [];
    [state.furniture].concat(Object.values(state.sectionFurniture || {})).forEach((parts) => {
      if (parts && typeof parts === 'object') Object.keys(parts).forEach((role) => { furnitureTexts.push(parts[role]); });
    });
    const kept = DocxParts.prune(state.carried || {}, state.carriedAssets || {}, DocxParts.shapeIds(state.flow, furnitureTexts));
    return DocIO.save({
      path: id,
      confirmBig: function (verdict) {
        if (converting) throw new Error(verdict.text);
        return askLarge('This document is large', verdict.text + ' Save it anyway?', 'Save anyway');
      },
      manifest: state.manifest,
      html: html,
      fontRecords: fontRecords,
      furniture: state.furniture,
      sectionFurniture: state.sectionFurniture,
      comments: EditorReview.savedComments(),
      changes: Track.live(state.flow, EditorReview.changeRecords()),
      carried: kept.carried,
      carriedAssets: kept.carriedAssets,
      // A conversion lays no pages out, so it records none: the package opens
      // without a page index to compare its first layout with.
      pageStarts: state.converting ? null : EditorLinesStamp.pageStartIds()
    });
  }

  // ---- saving -----------------------------------------------------------------------------

  function save(saveAs) {
    const run = writing.then(() => mounting).then(() => EditorFrame.wholeFlowNow()).then(() => { return saveNow(saveAs); });
    writing = run.then(() => {}, () => {});
    return run.then((v) => { return v === true; }, () => { return false; });
  }

  // The writer of a copy Save as makes when the chosen name ends in `ext`.
  function copyWriter(ext) {
    if (ext === 'pdf') return EditorExport.writePdf;
    if (ext === 'md') return EditorMarkdown.writeMarkdown;
    return writeHtml;
  }

  async function saveNow(saveAs) {
    const title = EditorTitle.adoptTitle();
    const current = formatId();
    const route = OrvelFormats.routeSave({ app: 'page', format: current, path: state.path, saveAs: !!saveAs });
    let target = current;
    let id = route.path;
    let chosen = null;
    if (route.action === 'pick') {
      const exts = route.extensions;
      const filters = exts.map((e) => {
        return { name: OrvelFormats.label('page', OrvelFormats.fromPath('page', 'x.' + e) || e), extensions: [e] };
      }).concat(COPY_TYPES.map((c) => { return { name: c.name + ' (.' + c.ext + ')', extensions: [c.ext] }; }));
      chosen = await EditorTitle.pickSave(exts.length > 1 ? 'Ruze or Word document' : 'Ruze',
        exts.concat(COPY_TYPES.map((c) => { return c.ext; })),
        (title || 'document') + '.' + exts[0], filters);
      if (!chosen) return false;
      const lower = String(chosen.name || '').toLowerCase();
      for (let i = 0; i < COPY_TYPES.length; i++) {
        if (lower.slice(-(COPY_TYPES[i].ext.length + 1)) === '.' + COPY_TYPES[i].ext) {
          // A copy: the document stays what and where it was.
          try {
            await copyWriter(COPY_TYPES[i].ext)(chosen.id);
          } catch (err) {
            toast(EditorNotices.failureText(err), 'error');
          }
          return false;
        }
      }
      target = OrvelFormats.fromPath('page', chosen.name) || current;
      id = chosen.id;
    }
    const plain = route.action === 'write';
    if (target === 'docx') {
      try {
        await EditorInsertDialogs.redrawCharts();
      } catch {
        // charts are written as they are drawn now
      }
      const notice = await EditorFilePage.savingLosses(target, plain && current === 'docx');
      const sentences = notice && Array.isArray(notice.sentences) ? notice.sentences : [];
      if (sentences.length) {
        const answer = await OrvelFormats.confirmLoss({
          intent: target !== current ? 'change' : 'save',
          losses: Array.isArray(notice.losses) ? notice.losses : sentences.map((s) => { return { label: s }; }),
          sentences: sentences,
          offerCopy: plain,
          targetLabel: OrvelFormats.label('page', target),
          fileLabel: 'Word file'
        });
        if (answer === 'cancel') return false;
        if (answer === 'copy') return saveNow(true);
        (notice.keys || []).forEach((k) => { state.lossAcknowledged.add(k); });
      }
    }
    // Saving over the open file asks first when another program changed it.
    if (plain && EditorContext.fileWatch && !(await EditorContext.fileWatch.beforeSave(state.path))) return false;
    const label = EditorTitle.fileLabel(id);
    try {
      const typed = filePageValue('meta-title').trim();
      if (typed) state.manifest.title = typed;
      state.manifest.author = { name: filePageValue('meta-author') };
      state.manifest.tags = filePageValue('meta-tags').split(',').map((t) => { return t.trim(); }).filter(Boolean);
      const generation = state.loaded;
      const revision = state.revision || 0;
      let written;
      let wordNotes = [];
      if (target === 'docx') {
        wordNotes = await EditorWord.writeDocx(id);
        written = true;
      } else {
        written = await writeOrvd(id);
        if (written === false) {
          toast('Not saved: ' + label + ' was left as it was');
          return false;
        }
      }
      if (state.loaded !== generation) {
        toast('Saved ' + label, 'success');
        return !state.dirty;
      }
      if (target !== current && state.fmt) state.fmt.convert(target, 'save-as');
      const previous = state.path;
      const moved = previous !== id;
      state.path = id;
      // The new name shows only once the document is in that file.
      if (chosen) {
        state.docName = chosen.name;
        EditorFilePage.captionShows(chosen.name);
      }
      trackedFile(id);
      // The File page stays open over a save; its counts name the new file.
      if (EditorFilePage.backstageOpen()) EditorPageSetup.showBackstageStats();
      const kept = (state.revision || 0) === revision;
      if (kept) {
        if (written && typeof written === 'object') state.manifest = written;
        markDirty(false);
        EditorRecovery.recoveryFailureCleared();
        EditorRecovery.clearRecovery(id).catch(() => {});
        if (moved) EditorRecovery.clearRecovery(previous || '').catch(() => {});
      } else {
        state.recovered = false;
        await EditorRecovery.writeRecoveryNow();
        if (state.recovered && moved) EditorRecovery.clearRecovery(previous || '').catch(() => {});
      }
      remember(id, state.manifest.title);
      if (kept) toast(EditorWord.wordSaved(label, wordNotes), 'success');
      else toast('Saved ' + label + ', but not what you typed while it was saving. Save again to include it.', 'success');
      return kept;
    } catch (err) {
      if (err && err.tooLarge) toast('Not saved: ' + err.message, 'error');
      else if (typeof err === 'string') toast('Save failed: ' + err, 'error');
      else toast(fileFailure(label, 'was not saved', err), 'error');
      return false;
    }
  }

  // ---- HTML export ----------------------------------------------------------------------------

  async function writeHtml(id) {
    try {
      await mounting;
      await EditorFrame.wholeFlowNow();
      await invoke('export_html', { id: id, text: documentHtml(true) });
      toast('Exported ' + EditorTitle.fileLabel(id), 'success');
    } catch (err) {
      toast(EditorNotices.failureText(err), 'error');
    }
  }

  async function exportHtml() {
    const title = EditorTitle.adoptTitle();
    const chosen = await EditorTitle.pickSave('HTML', ['html'], (title || 'document') + '.html');
    if (!chosen) return;
    await writeHtml(chosen.id);
  }

  root.EditorFiles = { cancellableOpening, chosenName, documentHtml, dropGeneratedIn, exportHtml, failedToOpen, flowModel, importBrowse,
    hideCardWhenWhole, leaveFilePage, loadState, newDocument, openBrowse, openPath, replaceGuard, save, trackedFile, whenWhole,
    withoutHiddenHtml, writeOrvd };

  EditorContext.on('openBrowse', openBrowse);
  EditorContext.on('save', save);
})(typeof window !== 'undefined' ? window : globalThis);
