// ---- Files workflow: loading, opening, new documents, imports, saving, HTML export ----
//
// Every way a document reaches the screen ends in `loadState`. Saves run one at a
// time, in the order they were asked for; what a save may claim afterwards is
// decided by the document generation (`state.loaded`) and the edit count
// (`state.revision`) it noted before writing.

var writing = Promise.resolve();
var discarding = null;
var newFormat = 'orvd';

var COPY_TYPES = [
  { ext: 'pdf', name: 'PDF document' },
  { ext: 'md', name: 'Markdown' },
  { ext: 'html', name: 'HTML page' }
];

var UNPLACEABLE = 'the text of this document could not be placed in its file, so nothing was written';

function filesHas(name) {
  return typeof window !== 'undefined' && typeof window[name] !== 'undefined' && window[name] !== null;
}

function failureText(err) {
  return String(err);
}

function chosenName(id) {
  if (!id || typeof fileNames === 'undefined' || !fileNames) return '';
  if (typeof fileNames.get === 'function') return fileNames.get(id) || '';
  return fileNames[id] || '';
}

function leaveFilePage() {
  if (typeof showBackstage === 'function') { showBackstage(false); return; }
  var b = el('backstage');
  if (b) b.classList.add('hidden');
}

function showCaption(name) {
  if (typeof captionShows === 'function') captionShows(name);
}

function filePageValue(id) {
  var f = el(id);
  return f && typeof f.value === 'string' ? f.value : '';
}

function setFilePageValue(id, value) {
  var f = el(id);
  if (f && 'value' in f) f.value = value;
}

function trackedFile(id) {
  if (typeof fileWatch !== 'undefined' && fileWatch && typeof fileWatch.track === 'function') {
    try { fileWatch.track(id || null); } catch (e) { /* the bar is not essential */ }
  }
  if (typeof fileReveal !== 'undefined' && fileReveal && typeof fileReveal.refresh === 'function') {
    try { fileReveal.refresh(); } catch (e) { /* idem */ }
  }
}

function rememberRecent(id, title) {
  if (!id) return;
  invoke('remember_document', { id: id, title: title || '' }).catch(function () { /* the list is a convenience */ });
}

// ---- loading --------------------------------------------------------------------------

function cleanLoaded(loaded) {
  var vocab = filesHas('OrvelFormats') ? OrvelFormats.vocabulary('page') : null;
  var tallies = [];
  var html = loaded.html;
  if (typeof html === 'string') {
    var r = DocSanitise.clean(html, vocab);
    html = r.html;
    tallies.push(r.removed);
  }
  function part(v) {
    if (typeof v !== 'string') return v;
    var c = DocSanitise.cleanPart(v, vocab);
    tallies.push(c.removed);
    return c.html;
  }
  var furniture = {};
  var f = loaded.furniture && typeof loaded.furniture === 'object' ? loaded.furniture : {};
  Object.keys(f).forEach(function (k) { furniture[k] = part(f[k]); });
  var sectionFurniture = {};
  var sf = loaded.sectionFurniture && typeof loaded.sectionFurniture === 'object' ? loaded.sectionFurniture : {};
  Object.keys(sf).forEach(function (id) {
    var roles = sf[id] && typeof sf[id] === 'object' ? sf[id] : {};
    sectionFurniture[id] = {};
    Object.keys(roles).forEach(function (k) { sectionFurniture[id][k] = part(roles[k]); });
  });
  return { html: html, furniture: furniture, sectionFurniture: sectionFurniture, removed: DocSanitise.addUp(tallies) };
}

function makeHistory() {
  if (typeof editorHistory === 'function') {
    var made = editorHistory();
    if (made && typeof made.reset === 'function') made.reset();
    return made;
  }
  if (!filesHas('History') || typeof History.create !== 'function') return null;
  var h = History.create({
    read: function () {
      if (!state.flow) return null;
      var html = state.flow.innerHTML;
      if (filesHas('PageTabs') && typeof PageTabs.plain === 'function') html = PageTabs.plain(html);
      var caret = filesHas('Paginate') && typeof Paginate.saveCaret === 'function' ? Paginate.saveCaret(state.flow) : null;
      var page = state.manifest && state.manifest.page ? JSON.parse(JSON.stringify(state.manifest.page)) : null;
      return { html: html, caret: caret, page: page };
    },
    write: function (snap) {
      if (!snap || !state.flow) return;
      var now = state.manifest && state.manifest.page ? JSON.stringify(state.manifest.page) : '';
      if (snap.page && JSON.stringify(snap.page) !== now && typeof applyPage === 'function') applyPage(snap.page);
      state.flow.innerHTML = snap.html;
      if (typeof repaginate === 'function') repaginate();
      if (filesHas('Paginate') && typeof Paginate.restoreCaret === 'function' && snap.caret) Paginate.restoreCaret(state.flow, snap.caret);
    },
    onChange: function (s) {
      var u = el('btn-undo');
      var r = el('btn-redo');
      if (u) u.disabled = !(s && s.canUndo);
      if (r) r.disabled = !(s && s.canRedo);
    }
  });
  if (h && typeof h.reset === 'function') h.reset();
  return h;
}

function fillFilePage(manifest) {
  setFilePageValue('meta-title', manifest.title || '');
  setFilePageValue('meta-author', manifest.author && typeof manifest.author.name === 'string' ? manifest.author.name : '');
  setFilePageValue('meta-tags', Array.isArray(manifest.tags) ? manifest.tags.join(', ') : '');
  var box = el('embed-selected-font');
  if (box) box.checked = !(manifest.fontEmbedding && manifest.fontEmbedding.embedSelected === false);
  setFilePageValue('doc-language', manifest.lang || 'en');
  var track = el('btn-track');
  if (track) {
    track.setAttribute('aria-pressed', manifest.trackChanges ? 'true' : 'false');
    track.classList.toggle('active', !!manifest.trackChanges);
  }
  var fin = el('changes-final');
  if (fin) fin.checked = false;
}

function renameSectionMarks(renamed) {
  if (!state.flow) return;
  Object.keys(renamed).forEach(function (old) {
    Array.prototype.forEach.call(state.flow.querySelectorAll('[data-section]'), function (node) {
      if (node.getAttribute('data-section') === old) node.setAttribute('data-section', renamed[old]);
    });
  });
}

async function loadState(loaded) {
  // 1-3: a new generation, its format and its import notes.
  state.loaded = (state.loaded || 0) + 1;
  var fmt = loaded.format && filesHas('OrvelFormats') && OrvelFormats.formatInfo('page', loaded.format) ? loaded.format : 'orvd';
  if (state.fmt && typeof state.fmt.reset === 'function') state.fmt.reset(fmt);
  state.importNotes = Array.isArray(loaded.importNotes) ? loaded.importNotes.slice() : [];
  state.lossAcknowledged = new Set();
  // 4-5: the file.
  state.path = loaded.id || '';
  trackedFile(state.path);
  state.docName = loaded.name || '';
  showCaption(state.docName);
  // 6: the manifest. A section whose id cannot name its parts gets a safe one first.
  var renamed = DocIO.renameUnsafeSections(loaded);
  var manifest = loaded.manifest && typeof loaded.manifest === 'object' ? loaded.manifest : DocIO.defaultManifest('', '');
  if (!manifest.furniture) manifest.furniture = { pageNumbers: true, numberFrom: 1 };
  state.manifest = manifest;
  if (filesHas('Outline') && typeof Outline.setNumbering === 'function') {
    try { Outline.setNumbering(manifest.headingNumbers, manifest.headingLists); } catch (e) { /* numbering is a view */ }
  }
  // 7: sanitise every part against the vocabulary.
  var clean = cleanLoaded(loaded);
  state.furniture = clean.furniture;
  state.sectionFurniture = clean.sectionFurniture;
  // 8: the parts the editor does not draw.
  state.carried = loaded.carried && typeof loaded.carried === 'object' ? loaded.carried : {};
  state.comments = Array.isArray(loaded.comments) ? loaded.comments : [];
  state.changes = loaded.changes && typeof loaded.changes === 'object' && !Array.isArray(loaded.changes) ? loaded.changes : {};
  state.carriedAssets = loaded.carriedAssets && typeof loaded.carriedAssets === 'object' ? loaded.carriedAssets : {};
  if (filesHas('Review') && typeof Review.clearCurrent === 'function') { try { Review.clearCurrent(); } catch (e) { /* view only */ } }
  if (typeof readReviewerName === 'function') { try { readReviewerName(); } catch (e) { /* not waited for */ } }
  // 9: the part as read and its geometry.
  state.parsed = PageDoc.parse(clean.html);
  state.geom = filesHas('Paginate') && typeof Paginate.geometry === 'function' ? Paginate.geometry(manifest.page) : state.geom;
  // 10: mount.
  state.ready = false;
  var fontsBefore = !!state.fontsMoved;
  state.fontsMoved = false;
  await mount(clean.html);
  state.ready = true;
  state.unlocked = false;
  if (typeof showFormLock === 'function') showFormLock();
  renameSectionMarks(renamed);
  // 11: fonts that finished loading while the document was mounted.
  if ((state.fontsMoved || fontsBefore) && typeof scheduleRepaginate === 'function') scheduleRepaginate();
  state.fontsMoved = false;
  // 12: what sanitising took out.
  if (clean.removed.length) {
    state.openedWithRemovals = DocSanitise.sentence(clean.removed);
    toast(state.openedWithRemovals);
  } else {
    state.openedWithRemovals = '';
  }
  // 13: block identity, then the stamp comparison on the next turn.
  if (typeof forgetCitationRange === 'function') forgetCitationRange();
  // A repair of repeated block ids marks the document modified; that must outlive
  // the "unmodified" of the last step, or the repair would never be saved.
  var revisionBefore = state.revision || 0;
  if (typeof identifyBlocks === 'function') identifyBlocks();
  var repaired = (state.revision || 0) !== revisionBefore;
  if (typeof compareLayoutStamp === 'function') {
    var gen = state.loaded;
    setTimeout(function () { if (state.loaded === gen) compareLayoutStamp(); }, 0);
  }
  // 14: charts and open-time fields, before the history exists.
  if (typeof redrawCharts === 'function') { try { await redrawCharts(); } catch (e) { /* a chart keeps its drawing */ } }
  if (filesHas('Commands') && typeof Commands.refreshFields === 'function') Commands.refreshFields();
  // 15: a new undo history.
  history = makeHistory();
  // 16: the controls that show the document's settings.
  if (typeof syncPageControls === 'function') syncPageControls();
  fillFilePage(manifest);
  var heading = typeof headingTitle === 'function' ? headingTitle() : '';
  state.autoTitle = manifest.title && manifest.title === heading ? manifest.title : null;
  if (typeof applySpelling === 'function') { try { applySpelling(); } catch (e) { /* spelling is optional */ } }
  // 17: lay out; citations as saved.
  if (typeof repaginate === 'function') await repaginate();
  if (typeof citationsAsSaved === 'function') { try { citationsAsSaved(); } catch (e) { /* rendering is the pane's */ } }
  // 18: unmodified, gated, remembered, focused; a discarded copy goes now.
  markDirty(repaired);
  if (typeof applyFormat === 'function') applyFormat();
  rememberRecent(state.path, manifest.title);
  if (state.flow && typeof state.flow.focus === 'function') { try { state.flow.focus(); } catch (e) { /* not focusable yet */ } }
  if (discarding) {
    var gone = discarding;
    discarding = null;
    clearRecovery(gone.id).catch(function () { /* a leftover copy is harmless */ });
  }
}

// ---- replacing the document on screen ---------------------------------------------------

async function replaceGuard(action, open) {
  if (state.dirty && filesHas('OrvelCloseGuard')) {
    var answer = await OrvelCloseGuard.ask('document', action);
    if (answer === 'cancel' || (answer !== 'save' && answer !== 'discard')) return false;
    if (answer === 'save') {
      if ((await save(false)) !== true) return false;
    } else {
      discarding = { id: state.path };
      cancelAutosave();
    }
  }
  try {
    await open();
  } finally {
    discarding = null;
    if (state.dirty) scheduleAutosave();
  }
  return true;
}

async function newDocument(template) {
  var loaded = await DocIO.blank((template && template.title) || 'Untitled document');
  if (template && typeof template.body === 'string') {
    loaded.html = PageDoc.serialise(PageDoc.parse(loaded.html), { flow: '\n' + template.body + '\n' });
  }
  loaded.format = newFormat;
  try {
    var style = typeof localStorage !== 'undefined' ? localStorage.getItem('page.citation-style') : null;
    if (style) loaded.manifest.citations = { style: style };
  } catch (e) { /* storage not readable */ }
  await loadState(loaded);
  newFormat = 'orvd';
  if (typeof formatPicker !== 'undefined' && formatPicker && typeof formatPicker.select === 'function') formatPicker.select('orvd');
  leaveFilePage();
  toast('New document');
}

// A two-answer question in the close guard's look.
function askLarge(title, text, go) {
  return new Promise(function (resolve) {
    var dlg = document.createElement('dialog');
    dlg.className = 'ov-close-guard ov-large-question';
    dlg.setAttribute('aria-labelledby', 'ov-large-title');
    var h = document.createElement('h2');
    h.id = 'ov-large-title';
    h.textContent = title;
    var p = document.createElement('p');
    p.textContent = text;
    var row = document.createElement('div');
    row.className = 'ov-close-guard-actions';
    var done = false;
    function finish(v) {
      if (done) return;
      done = true;
      try { if (dlg.open && dlg.close) dlg.close(); } catch (e) { /* closed */ }
      dlg.remove();
      resolve(v);
    }
    var yes = document.createElement('button');
    yes.type = 'button';
    yes.className = 'ov-close-guard-save';
    yes.textContent = go;
    yes.addEventListener('click', function () { finish(true); });
    var no = document.createElement('button');
    no.type = 'button';
    no.className = 'ov-close-guard-cancel';
    no.textContent = 'Cancel';
    no.addEventListener('click', function () { finish(false); });
    row.appendChild(yes);
    row.appendChild(no);
    dlg.addEventListener('cancel', function (ev) { ev.preventDefault(); finish(false); });
    dlg.addEventListener('keydown', function (ev) { if (ev.key === 'Escape') { ev.preventDefault(); finish(false); } });
    dlg.appendChild(h);
    dlg.appendChild(p);
    dlg.appendChild(row);
    document.body.appendChild(dlg);
    if (typeof dlg.showModal === 'function') { try { dlg.showModal(); } catch (e) { dlg.setAttribute('open', ''); } }
    else dlg.setAttribute('open', '');
    no.focus();
  });
}

async function readDocument(id) {
  try {
    return await DocIO.open(id, false);
  } catch (err) {
    var text = typeof err === 'string' ? err : (err && err.message) || '';
    if (typeof err !== 'string' || text.indexOf(DocIO.TOO_LARGE) !== 0) throw err;
    var shown = opening && opening.box ? opening.name : null;
    if (opening) opening.hide();
    var rest = text.slice(DocIO.TOO_LARGE.length);
    var go = await askLarge('This document is large',
      rest + ' Opening it anyway may be slow and use a lot of memory, and a part over 1 GB is still refused.', 'Open anyway');
    if (!go) return null;
    if (shown !== null && opening) opening.show(shown);
    return DocIO.open(id, true);
  }
}

async function openPath(id, options) {
  var o = options || {};
  var chosen = chosenName(id);
  if (filesHas('OrvelFormats') && chosen && OrvelFormats.fromPath('page', chosen) === 'docx') {
    if (typeof openWord !== 'function') {
      var no = new Error('Word files cannot be opened in this build yet');
      if (o.convert) throw no;
      toast(failureText(no), 'error');
      return false;
    }
    return openWord(id, o);
  }
  var label = fileLabel(id);
  try {
    if (!o.convert) opening.show(label);
    var loaded = await readDocument(id);
    if (!loaded) {
      if (o.convert) throw new Error('the document could not be read');
      toast('Opening ' + label + ' was cancelled');
      return false;
    }
    if (!loaded.name && chosen) loaded.name = chosen;
    loaded.format = 'orvd';
    await opening.step('Laying out the pages of ' + label);
    await loadState(loaded);
    opening.hide();
    leaveFilePage();
    var damaged = loaded.manifest && loaded.manifest.damaged;
    if (o.convert) {
      if (damaged && Array.isArray(o.collect)) o.collect.push({ kind: 'changed', what: damaged + ", so the document's settings are the defaults" });
      return true;
    }
    if (damaged) {
      toast(damaged + '. The document opened, but its settings are the defaults, and saving will write those over what was there.', 'error');
    } else {
      toast('Opened ' + label);
    }
    await offerRecovery(id);
    return true;
  } catch (err) {
    if (o.convert) throw err;
    toast(failureText(err), 'error');
    return false;
  } finally {
    opening.hide();
  }
}

async function openBrowse() {
  var chosen = await pickFile('Ruze or Word document', ['orvd', 'docx']);
  if (!chosen) return false;
  return replaceGuard('opening another document', function () { return openPath(chosen.id); });
}

async function importBrowse() {
  var chosen = await pickFile('Text and HTML', ['html', 'htm', 'txt', 'md']);
  if (!chosen) return false;
  return replaceGuard('importing another document', async function () {
    try {
      var loaded = await DocIO.importFile(chosen.id, chosen.name);
      await loadState(loaded);
      leaveFilePage();
      toast(DocIO.importNotice(fileLabel(chosen.id), loaded.imported || {}));
    } catch (err) {
      toast(failureText(err), 'error');
    }
  });
}

// ---- the markup a save writes -------------------------------------------------------------

function dropGeneratedIn(root) {
  Array.prototype.forEach.call(root.querySelectorAll('[data-orvelpage-generated]'), function (n) {
    if (n.parentNode) n.parentNode.removeChild(n);
  });
}

function documentHtml(forExport, makeCopy) {
  var copy = typeof makeCopy === 'function' ? makeCopy() : (state.flow ? state.flow.cloneNode(true) : null);
  if (!copy) throw new Error(UNPLACEABLE);
  // A flow that could not be joined back into one is never written: a save,
  // an export or a recovery copy would keep the pieces of cut blocks. The
  // text travels as the commands' own refusals do, as the message itself.
  if (filesHas('Paginate') && typeof Paginate.normalise === 'function' && Paginate.normalise(copy) === false) {
    throw Paginate.NOT_WHOLE || 'The pages could not be joined back into one flow, so nothing was written. Try again after the next layout.';
  }
  dropGeneratedIn(copy);
  if (!state.parsed || !state.parsed.regions || !state.parsed.regions.flow) throw new Error(UNPLACEABLE);
  if (forExport) {
    Array.prototype.forEach.call(copy.querySelectorAll('[data-orvelpage-hidden]'), function (n) {
      if (n.parentNode) n.parentNode.removeChild(n);
    });
  }
  var text = PageDoc.serialise(state.parsed, { flow: copy.innerHTML });
  return typeof withTitle === 'function' ? withTitle(text) : text;
}

function withoutHiddenHtml(html) {
  var text = String(html);
  if (text.indexOf('data-orvelpage-hidden') < 0) return text;
  var doc = new DOMParser().parseFromString(text, 'text/html');
  Array.prototype.forEach.call(doc.querySelectorAll('[data-orvelpage-hidden]'), function (n) { n.parentNode.removeChild(n); });
  return (doc.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '') + doc.documentElement.outerHTML;
}

// ---- writing a package ---------------------------------------------------------------------

async function writeOrvd(id) {
  var box = el('embed-selected-font');
  state.manifest.fontEmbedding = { embedSelected: box ? !!box.checked : !(state.manifest.fontEmbedding && state.manifest.fontEmbedding.embedSelected === false) };
  if (typeof pruneSections === 'function') pruneSections();
  if (typeof refreshCitationsPart === 'function') await refreshCitationsPart();
  var html = documentHtml();
  var fontRecords;
  if (filesHas('FontProducer') && typeof FontProducer.prepare === 'function') {
    var prepared = await FontProducer.prepare({
      html: html, doc: state.doc, flow: state.flow, manifest: state.manifest,
      bundled: typeof bundledFace === 'function' ? bundledFace : undefined, invoke: invoke,
      fontEmbed: typeof FontEmbed !== 'undefined' ? FontEmbed : undefined
    });
    if (prepared && typeof prepared.html === 'string') {
      html = prepared.html;
      fontRecords = prepared.records;
    }
  }
  // The drawings and charts no longer shown leave the package with their files;
  // the document on screen keeps them for an undo.
  var furnitureTexts = [];
  [state.furniture].concat(Object.values(state.sectionFurniture || {})).forEach(function (parts) {
    if (parts && typeof parts === 'object') Object.keys(parts).forEach(function (role) { furnitureTexts.push(parts[role]); });
  });
  var kept = DocxParts.prune(state.carried || {}, state.carriedAssets || {}, DocxParts.shapeIds(state.flow, furnitureTexts));
  return DocIO.save({
    path: id,
    confirmBig: function (verdict) {
      return askLarge('This document is large', verdict.text + ' Save it anyway?', 'Save anyway');
    },
    manifest: state.manifest,
    html: html,
    fontRecords: fontRecords,
    furniture: state.furniture,
    sectionFurniture: state.sectionFurniture,
    comments: typeof commentsForSave === 'function' ? commentsForSave() : state.comments,
    changes: typeof liveChanges === 'function' ? liveChanges() : state.changes,
    carried: kept.carried,
    carriedAssets: kept.carriedAssets,
    pageStarts: typeof pageStartIds === 'function' ? pageStartIds() : undefined
  });
}

// ---- saving -----------------------------------------------------------------------------

function save(saveAs) {
  var run = writing.then(function () { return saveNow(saveAs); });
  writing = run.then(function () {}, function () {});
  return run.then(function (v) { return v === true; }, function () { return false; });
}

function copyWriter(ext) {
  if (ext === 'pdf') return typeof writePdf === 'function' ? writePdf : null;
  if (ext === 'md') return typeof writeMarkdown === 'function' ? writeMarkdown : null;
  if (ext === 'html') return writeHtml;
  return null;
}

async function saveNow(saveAs) {
  var title = typeof adoptTitle === 'function' ? adoptTitle() : (state.manifest && state.manifest.title) || '';
  var current = typeof formatId === 'function' ? formatId() : 'orvd';
  var route = OrvelFormats.routeSave({ app: 'page', format: current, path: state.path, saveAs: !!saveAs });
  var target = current;
  var id = route.path;
  var chosen = null;
  if (route.action === 'pick') {
    var exts = route.extensions;
    var filters = exts.map(function (e) {
      return { name: OrvelFormats.label('page', OrvelFormats.fromPath('page', 'x.' + e) || e), extensions: [e] };
    }).concat(COPY_TYPES.map(function (c) { return { name: c.name + ' (.' + c.ext + ')', extensions: [c.ext] }; }));
    chosen = await pickSave(exts.length > 1 ? 'Ruze or Word document' : 'Ruze',
      exts.concat(COPY_TYPES.map(function (c) { return c.ext; })),
      (title || 'document') + '.' + exts[0], filters);
    if (!chosen) return false;
    var lower = String(chosen.name || '').toLowerCase();
    for (var i = 0; i < COPY_TYPES.length; i++) {
      if (lower.slice(-(COPY_TYPES[i].ext.length + 1)) === '.' + COPY_TYPES[i].ext) {
        var writer = copyWriter(COPY_TYPES[i].ext);
        if (!writer) { toast('Save failed: ' + COPY_TYPES[i].name + ' copies cannot be written in this build yet', 'error'); return false; }
        await writer(chosen.id);
        return false;
      }
    }
    target = OrvelFormats.fromPath('page', chosen.name) || current;
    id = chosen.id;
  }
  var plain = route.action === 'write';
  if (target === 'docx') {
    if (typeof redrawCharts === 'function') { try { await redrawCharts(); } catch (e) { /* drawn as they are */ } }
    if (typeof savingLosses === 'function') {
      var notice = await savingLosses(target, plain && current === 'docx');
      var sentences = notice && Array.isArray(notice.sentences) ? notice.sentences : [];
      if (sentences.length) {
        var answer = await OrvelFormats.confirmLoss({
          intent: target !== current ? 'change' : 'save',
          losses: Array.isArray(notice.losses) ? notice.losses : sentences.map(function (s) { return { label: s }; }),
          sentences: sentences,
          offerCopy: plain,
          targetLabel: OrvelFormats.label('page', target),
          fileLabel: 'Word file'
        });
        if (answer === 'cancel') return false;
        if (answer === 'copy') return saveNow(true);
        (notice.keys || []).forEach(function (k) { state.lossAcknowledged.add(k); });
      }
    }
  }
  if (plain && typeof fileWatch !== 'undefined' && fileWatch && typeof fileWatch.beforeSave === 'function') {
    if (!(await fileWatch.beforeSave(state.path))) return false;
  }
  if (chosen) {
    state.docName = chosen.name;
    showCaption(chosen.name);
    if (typeof backstageOpen === 'function' && backstageOpen() && typeof showDocumentStats === 'function') showDocumentStats();
  }
  var label = fileLabel(id);
  try {
    var typed = filePageValue('meta-title').trim();
    if (typed) state.manifest.title = typed;
    state.manifest.author = { name: filePageValue('meta-author') };
    state.manifest.tags = filePageValue('meta-tags').split(',').map(function (t) { return t.trim(); }).filter(Boolean);
    var generation = state.loaded;
    var revision = state.revision || 0;
    var written;
    if (target === 'docx') {
      if (typeof writeDocx !== 'function') throw new Error('Word files cannot be written in this build yet');
      written = await writeDocx(id);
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
    var previous = state.path;
    var moved = previous !== id;
    state.path = id;
    trackedFile(id);
    var kept = (state.revision || 0) === revision;
    if (kept) {
      if (written && typeof written === 'object') state.manifest = written;
      markDirty(false);
      clearRecovery(id).catch(function () {});
      if (moved) clearRecovery(previous || '').catch(function () {});
    } else {
      state.recovered = false;
      await writeRecoveryNow();
      if (state.recovered && moved) clearRecovery(previous || '').catch(function () {});
    }
    rememberRecent(id, state.manifest.title);
    if (kept) toast('Saved ' + label, 'success');
    else toast('Saved ' + label + ', but not what you typed while it was saving. Save again to include it.', 'success');
    return kept;
  } catch (err) {
    if (err && err.tooLarge) toast('Not saved: ' + err.message, 'error');
    else toast('Save failed: ' + failureText(err), 'error');
    return false;
  }
}

// ---- HTML export ----------------------------------------------------------------------------

async function writeHtml(id) {
  try {
    await invoke('export_html', { id: id, text: documentHtml(true) });
    toast('Exported ' + fileLabel(id), 'success');
  } catch (err) {
    toast(failureText(err), 'error');
  }
}

async function exportHtml() {
  var title = typeof adoptTitle === 'function' ? adoptTitle() : '';
  var chosen = await pickSave('HTML', ['html'], (title || 'document') + '.html');
  if (!chosen) return;
  await writeHtml(chosen.id);
}
