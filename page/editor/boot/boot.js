// The editor's start: panes, then boot in its fixed order, and the page's
// scripting surface RuvivUdod.
(function (root) {
  'use strict';

  const { RIBBON_KEY, THEME_KEY, applyFormat, blockedToast, el, fileNames, formatId, invoke, markDirty, readStored,
    state, toast } = EditorContext;

  let bootStep = 'starting';   // what boot is doing, for the message when it fails

  // Reads the "#doc=" fragment: the percent-encoded address of a document part
  // to open. Only an address of the page's own origin is taken (a file page may
  // read only files), so a crafted link cannot make the editor fetch from
  // elsewhere. Answers { url } or { error } or null when there is no fragment.
  function docAddress(loc) {
    const hash = loc.hash || '';
    if (!hash.startsWith('#doc=')) return null;
    let raw;
    try {
      raw = decodeURIComponent(hash.slice(5));
    } catch {
      return { error: 'The address after #doc= is not percent-encoded text, so nothing was opened from it.' };
    }
    let url;
    try {
      url = new URL(raw, loc.href);
    } catch {
      return { error: raw + ' is not an address, so nothing was opened from it.' };
    }
    const pageOrigin = loc.origin;
    const same = pageOrigin && pageOrigin !== 'null'
      ? url.origin === pageOrigin
      : loc.protocol === 'file:' && url.protocol === 'file:';
    if (!same) return { error: raw + ' is not on this page\'s own site, so it was not opened.' };
    return { url: url.href };
  }

  function loadStored(key) {
    return readStored(key) || '';
  }

  // ---------------------------------------------------------------- phone host

  // A phone host (not part of this program) defines OrvelMobile with `phone`
  // set before the page loads; only then are these hooks set up. On the
  // desktop `phoneHost` is null and none of them runs.
  const phoneHost = root.OrvelMobile && root.OrvelMobile.phone ? root.OrvelMobile : null;

  // The flow takes typing unless the reading view is on or the host made the
  // page read-only; in the view the caret leaves it.
  function applyPhoneEditing() {
    const flow = state.flow;
    if (!flow) return;
    const html = document.documentElement;
    const editable = !phoneHost.view && !html.classList.contains('phone-readonly');
    flow.setAttribute('contenteditable', editable ? 'true' : 'false');
    if (phoneHost.view && state.doc && flow.contains(state.doc.activeElement)) flow.blur();
  }

  function setPhoneView(on, relayout) {
    phoneHost.view = Boolean(on);
    document.documentElement.classList.toggle('phone-view', phoneHost.view);
    applyPhoneEditing();
    if (relayout) {
      EditorFurniture.refreshChromeCss();
      EditorLayout.repaginate();
    }
    window.dispatchEvent(new CustomEvent('orvel-phone-view', { detail: { view: phoneHost.view } }));
  }

  function installPhoneHooks() {
    phoneHost.zoom = {
      get: () => state.effectiveZoom || state.zoom,
      set: (z) => EditorZoom.setZoom(z),
      paper: () => ({
        width: EditorPageSections.frameWidth() || (state.geom ? state.geom.width : 0),
        height: state.geom ? state.geom.height : 0,
      }),
    };
    root.__orvelSetView = (on) => setPhoneView(on, true);
  }

  // The end of boot under a phone host: the opened document takes the view's
  // editing, and the host hears that the editor has settled.
  function phoneSettled() {
    if (!phoneHost) return;
    applyPhoneEditing();
    window.dispatchEvent(new CustomEvent('orvel-phone-settled'));
  }

  // What the flow needs before it takes typing: the format, the theme, the
  // guard against closing unsaved work and the listeners the keys go through.
  function bootForTyping() {
    bootStep = 'reading the document format registry';
    state.fmt = OrvelFormats.track('page', 'orvd', { onChange: applyFormat });
    OrvelFormats.bindLabel(el('status-format'), 'page', state.fmt);
    OrvelFormats.watch(document, 'page', formatId, { onBlocked: blockedToast });

    bootStep = 'applying the theme';
    if (loadStored(THEME_KEY) === 'dark') {
      document.documentElement.setAttribute('data-theme', 'dark');
      const button = el('btn-theme');
      if (button) button.textContent = 'Light mode';
    }
    if (loadStored(RIBBON_KEY) === 'bottom') EditorPrefs.setRibbonPosition('bottom');

    bootStep = 'installing the close guard';
    OrvelCloseGuard.install({
      what: 'document',
      isDirty: () => state.dirty,
      save: () => EditorFiles.save(false).then((saved) => saved === true),
      discard: () => EditorRecovery.discardRecovery(),
    });
    bootStep = 'installing the changed-on-disk bar';
    EditorContext.fileWatch = OrvelFileWatch.install({
      invoke,
      after: document.querySelector('.ribbon'),
      doc(id) {
        if (!id || id !== state.path) return null;
        return {
          name: state.docName || EditorTitle.fileLabel(id),
          dirty: () => state.dirty,
          reload: () => Promise.resolve(EditorRecovery.discardRecovery()).then(() => EditorFiles.openPath(id)),
          markDirty: () => markDirty(true),
        };
      },
    });
    EditorFiles.trackedFile(state.path);

    bootStep = 'installing the page listeners';
    // Large pictures are shown by copies as large as the largest zoom draws
    // them; a conversion shows nothing and makes none.
    PictureSources.screenCopies({
      cover: () => EditorZoom.ZoomMath.MAX * (window.devicePixelRatio || 1),
      worker: 'screen-copy-worker.js',
      wanted: () => !state.converting,
    });
    EditorDialogFocus.watchDialogFocus();
    EditorDialogFocus.watchShellQuestions();
    EditorTypingHost.wireTypingHostWindow();
    document.addEventListener('keydown', EditorDialogFocus.onDialogKeyInWindow, true);
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') EditorFilePage.closeAllModals();
    });
    // The editor's shortcuts are the document's: a dialog that holds the keys
    // keeps them (its fields' own Ctrl+Z, Ctrl+C and Ctrl+V among them).
    window.addEventListener('keydown', (e) => {
      if ((e.ctrlKey || e.metaKey) && state.ready && !EditorDialogFocus.blockingDialog()) EditorShortcuts.handleShortcut(e);
    });
    document.addEventListener('keydown', EditorNotices.onDialogEnter);
    window.addEventListener('resize', () => {
      if (state.fitWidth || state.fitPage || PageView.mode() === 'two') EditorZoom.applyZoom();
    });
    window.addEventListener('beforeunload', (e) => {
      if (!state.dirty) return;
      e.preventDefault();
      e.returnValue = '';
    });
  }

  // The window's controls: icons, the ribbon, the File page and the account
  // panel, each a step of its own. A new document at start-up takes typing
  // before them, and they follow in turns of their own (`inTurns`), so keys
  // typed meanwhile go in between them, in order; the ribbon is shown once
  // all of it is wired (until then it is laid out but hidden, `ov-starting`).
  const CHROME_STEPS = [
    ['drawing the icons', () => EditorIcons.applyIcons()],
    ['wiring the ribbon', () => EditorRibbon.wireRibbon()],
    ['wiring the citation sidebar', () => {
      EditorCitations.wireCiteSidebar();
      EditorDocumentDialogs.watchNoteCancel();
    }],
    ['wiring the File page', () => {
      EditorFilePage.wireBackstage();
      EditorNotices.whenShown(EditorRibbonState.loadInstalledFonts);
    }],
    ['wiring the account panel', () => EditorFilePage.wireAccount()],
  ];

  let chromeBegun = false;
  async function wireChrome(inTurns) {
    chromeBegun = true;
    for (const [step, wire] of CHROME_STEPS) {
      if (inTurns) await new Promise((resolve) => setTimeout(resolve, 0));
      bootStep = step;
      wire();
    }
    // The ribbon is drawn: the next frame shows its controls.
    document.documentElement.classList.remove('ov-starting');
    state.controlsWired = true;
  }

  async function boot() {
    bootForTyping();

    bootStep = 'asking for a conversion job';
    EditorContext.conversionJob = await invoke('convert_job').catch(() => null);
    if (EditorContext.conversionJob) {
      await wireChrome(false);
      bootStep = 'running the conversion';
      await PageConvert.run(EditorContext.conversionJob, {
        invoke, state, fileNames, openPath: EditorFiles.openPath, writePdf: EditorExport.writePdf, writeDocx: EditorWord.writeDocx, writeOrvd: EditorFiles.writeOrvd, savingLosses: EditorFilePage.savingLosses, redrawCharts: EditorInsertDialogs.redrawCharts,
      });
      return;
    }

    // Set by the native side only on a start after the page's web process ended.
    const restart = window.__ORVEL_RESTART__;
    if (restart && typeof restart === 'object') {
      await wireChrome(false);
      bootStep = 'reopening the document after the editor stopped';
      await EditorRecovery.reopenAfterCrash(restart);
      bootStep = 'setting the zoom';
      EditorZoom.setZoom(1);
      bootStep = 'done';
      phoneSettled();
      return;
    }

    bootStep = 'asking for the document to open';
    const launch = await invoke('launch_document').catch(() => null);
    const fromAddress = docAddress(window.location);
    // A document opened at start-up finds the controls wired; a new one
    // takes typing first.
    const blank = !fromAddress && !(launch && launch.id);
    if (!blank) await wireChrome(false);
    if (fromAddress) {
      bootStep = 'opening the document at the page address';
      try {
        if (fromAddress.error) throw new Error(fromAddress.error);
        const record = await DocIO.openUrl(fromAddress.url);
        await EditorFiles.loadState(record);
      } catch (err) {
        toast(err && err.message ? err.message : String(err), 'error');
        await EditorFiles.newDocument(null);
      }
    } else if (launch && launch.id) {
      bootStep = 'opening ' + (launch.name || 'the document');
      state.docName = launch.name || '';
      EditorFilePage.captionShows(state.docName);
      if (launch.name) fileNames[launch.id] = launch.name;
      if (phoneHost) setPhoneView(Boolean(launch.view), false);
      // A launched file that cannot be opened leaves a new document, never an
      // empty window that takes no typing; why it was not opened is said over it.
      let failure = '';
      if (!(await EditorFiles.openPath(launch.id, { failed: (text) => { failure = text; } })) && !state.ready) {
        bootStep = 'making a new document';
        await EditorFiles.newDocument(null);
      }
      if (failure) toast(failure, 'error');
    } else {
      bootStep = 'making a new document';
      // Asked while the page is starting, so the reply handed over with the
      // page answers it; said once the new document is on screen.
      const refused = invoke('launch_refusal').catch(() => null);
      await EditorFiles.newDocument(null);
      await wireChrome(true);
      const refusal = await refused;
      if (refusal) toast(refusal, 'error');
      bootStep = 'offering a recovery copy';
      await EditorRecovery.offerRecovery('');
    }
    bootStep = 'setting the zoom';
    EditorZoom.setZoom(1);
    bootStep = 'done';
    phoneSettled();
  }

  // What happens when boot throws. In a conversion the native side ends the
  // process with the failure; otherwise the person gets a notice naming the
  // step that failed and a new blank document, never a dead page.
  async function bootFailed(err) {
    console.error(err);
    document.documentElement.classList.remove('ov-starting');
    const message = err && err.message ? err.message : String(err);
    const failedStep = bootStep;
    invoke('convert_done', {
      outcome: { ok: false, code: 'failed', error: 'Ruze could not start: ' + message, notes: [] },
    }).catch(() => {});
    const job = EditorContext.conversionJob || await invoke('convert_job').catch(() => null);
    if (job) return;
    const said = 'Ruze did not start cleanly: ' + failedStep + ' failed (' + message + ').';
    // A document already on screen stays; otherwise a new one is made, and the
    // notice says a blank document is open only once one is.
    if (state.ready) {
      toast(said, 'error');
      return;
    }
    try {
      await EditorFiles.newDocument(null);
      toast(said + ' A new blank document is open.', 'error');
    } catch (again) {
      console.error(again);
      toast(said + ' A new document could not be made either: ' + (again && again.message ? again.message : String(again)), 'error');
    }
    // A start that failed before its controls were wired wires them now, so
    // the ribbon it shows answers (once: a step that failed is not run again).
    if (!chromeBegun) await wireChrome(false).catch(console.error);
  }

  function start() {
    EditorFrame.preloadBodyFace();
    try {
      EditorPanes.setupPanes();
    } catch (err) {
      console.error('panes:', err);
    }
    return boot().catch(bootFailed);
  }

  // ---------------------------------------------------------------- scripting surface

  function publishSurface() {
    const surface = {
      saveBeforeUpdate() {
        if (!state.dirty) return Promise.resolve();
        return EditorFiles.save(false).then((saved) => {
          if (saved !== true) throw new Error('the document was not saved');
        });
      },
      toast,
      paginatedDocument: () => EditorExport.paginatedDocument(),
      paginatedDocuments: () => EditorExport.paginatedDocuments(),
      documentHtml: (forExport, copyMaker) => EditorFiles.documentHtml(forExport, copyMaker),
      withoutHiddenHtml: (html) => EditorFiles.withoutHiddenHtml(html),
      // Lays out again; the result stays inside (it holds the flow's elements).
      repaginate: (options) => { EditorLayout.repaginate(options); },
      pages: () => state.pages,
      scanForFormat: (target) => EditorFilePage.scanForFormat(target),
      openedWith: () => state.openedWithRemovals || '',
      pageStartIds: () => EditorLinesStamp.pageStartIds(),
      redrawCharts: () => EditorInsertDialogs.redrawCharts(),
      wordCount: () => Commands.wordCount(),
      isFormLocked: () => EditorEdit.isFormLocked(),
      unlockForm: () => EditorEdit.unlockForm(),
      protectForm: () => EditorEdit.protectForm(),
      removeProtection: () => EditorEdit.removeProtection(),
      isUnlocked: () => Boolean(state.unlocked),
      protectionNow: () => (state.manifest && state.manifest.protection) || null,
      model() {
        if (state.flow) Paginate.normalise(state.flow);
        const model = EditorFiles.flowModel(state.flow);
        EditorLayout.repaginate();
        return model;
      },
    };
    // Hooks for driving the editor from tests exist only when the program was
    // started with its test switch, which the shell reports on its interface object.
    const shell = window.__ORVEL__;
    if (shell && shell.testing === true) {
      Object.assign(surface, {
        mountForCheck: (html) => EditorFrame.mount(html),
        loadForCheck: (loaded) => EditorFiles.loadState(loaded),
        // A new document with this flow, through the same road as File > New.
        newDocumentForCheck: (body) => EditorFiles.newDocument({ title: 'Check', body }).then(() => EditorFiles.whenWhole()),
        bootedForCheck: () => bootStep === 'done',
        layoutTimesForCheck: () => EditorLayout.layoutTimes.slice(),
        layoutPendingForCheck: () => Boolean(EditorContext.repagTimer) || EditorLayout.openingUnderWay || EditorFrame.mountingRest ||
          EditorFrame.facesInFlight,
        spellingForCheck: () => state.spelling || null,
        historyDepthForCheck: () => (EditorContext.history ? EditorContext.history.state().depth : 0),
        historyQuietForCheck: () => EditorUndo.historyQuiet(),
        installedFontsForCheck: (families) => EditorRibbonState.setInstalledFonts(families),
        setManifestForCheck(patch) {
          state.manifest = Object.assign(state.manifest || {}, patch || {});
          EditorLayout.repaginate();
        },
        lockForCheck(protection) {
          if (!state.manifest) return;
          state.manifest.protection = protection;
          state.unlocked = false;
          EditorEdit.showFormLock();
        },
        insertNoteForCheck: (kind) => EditorDocumentDialogs.insertNote(kind),
        openXrefForCheck: () => EditorDocumentDialogs.openXrefDialog(),
        drawingPicturesForCheck: () => EditorInsertDialogs.drawingPictures(state.flow).then((found) => Array.from(found.values())),
        undoDepthForCheck: () => (EditorContext.history ? EditorContext.history.state().depth : 0),
        manifestForCheck: () => JSON.parse(JSON.stringify(state.manifest || null)),
        pruneSectionsForCheck: () => EditorDocumentDialogs.pruneSections(),
        pageMarginsForCheck: () => (state.pageGeoms || []).map((g) => [g.marginTop, g.marginBottom, g.top, g.bottom]),
        // The review records as the page holds them, and the Word save of the
        // open document over the file it came from.
        reviewForCheck: () => JSON.parse(JSON.stringify({ changes: state.changes || {}, comments: state.comments || [] })),
        writeDocxForCheck: () => EditorWord.writeDocx(state.path),
      });
    }
    root.RuvivUdod = surface;
    root.__orvelFlushRecovery = () => EditorRecovery.flushRecovery();
    if (phoneHost) installPhoneHooks();
  }


  publishSurface();
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();

  root.EditorBoot = { docAddress };
})(typeof window !== 'undefined' ? window : globalThis);
