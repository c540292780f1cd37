// Recovery copies: written after each pause, offered after a crash, cleared on save.
//
// A copy names its pictures instead of carrying them: a picture goes to the native
// side once per copy, and the copy's markup refers to it by the name a save gives it.
// A picture is digested once while the page is open (`recoveryNames`, the name kept
// on the element's `PictureSources` entry and the gateway's own names), an element
// that already has a name is not read, and the flow is copied into a document
// without a window with the named pictures made anew, so no picture's data is
// copied and nothing starts loading.
(function (root) {
  'use strict';

  const { AUTOSAVE_PAUSE, el, fileNames, formatId, invoke, markDirty, state, toast } = EditorContext;

  let recoveryNames = new Map();
  let recoverySent = new Set();
  let inertDoc = null;
  let recoveryFailure = '';   // the failed write of the recovery copy last said, until a copy or a save succeeds

  function inertDocument() {
    if (!inertDoc) inertDoc = document.implementation.createHTMLDocument('');
    return inertDoc;
  }

  // The copy is made over a few tasks rather than one: a key typed meanwhile is
  // taken between them (at 90 pages each step is some 20 ms, the whole copy
  // about 100).
  function nextTask() {
    return new Promise((resolve) => { setTimeout(resolve, 0); });
  }

  function cancelAutosave() {
    if (EditorContext.autosaveTimer) clearTimeout(EditorContext.autosaveTimer);
    EditorContext.autosaveTimer = null;
  }

  // A conversion writes no recovery copy: nobody edits its document, and a copy
  // would be offered for the input file the next time a person opens it.
  function scheduleAutosave() {
    if (!state.ready || EditorContext.conversionJob) return;
    cancelAutosave();
    EditorContext.autosaveTimer = setTimeout(() => {
      EditorContext.autosaveTimer = null;
      if (state.dirty) writeRecoveryNow();
    }, AUTOSAVE_PAUSE);
  }

  // Writes the recovery copy now instead of after the pause (the native side
  // asks for it before the process ends).
  function flushRecovery() {
    if (!state.ready || !state.dirty || EditorContext.conversionJob) return;
    cancelAutosave();
    writeRecoveryNow();
  }

  function workingParts() {
    return {
      sectionFurniture: state.sectionFurniture || {},
      comments: state.comments || [],
      changes: state.changes || {},
      carried: state.carried || {},
      carriedAssets: state.carriedAssets || {}
    };
  }

  function nameDataIn(text, nameOne) {
    if (text.indexOf('data:') < 0) return Promise.resolve(text);
    const urls = new Set();
    PageDoc.imgSrcMatches(text, PageDoc.IMG_VALUE.data, false).forEach((m) => { urls.add(m.value); });
    PageDoc.cssUrlMatches(text, true).forEach((m) => { urls.add(m.value); });
    const list = Array.from(urls);
    return Promise.all(list.map(nameOne)).then((names) => {
      const byUrl = new Map();
      list.forEach((u, i) => { byUrl.set(u, names[i]); });
      const out = PageDoc.replaceImgSrc(text, PageDoc.IMG_VALUE.data, false, (head, value) => {
        return head + '../' + byUrl.get(value) + '"';
      });
      return PageDoc.replaceCssUrl(out, true, (quote, value) => {
        return 'url("../' + byUrl.get(value) + '")';
      });
    });
  }

  async function recoveryParts() {
    await EditorFrame.wholeFlowNow();
    const next = new Map();
    const used = new Map();
    function nameOne(url) {
      const n = next.get(url) || recoveryNames.get(url);
      const got = n ? Promise.resolve(n) : DocIO.assetName(url);
      return got.then((name) => { next.set(url, name); used.set(name, url); return name; });
    }
    const named = new Map();
    const pending = [];
    Array.prototype.forEach.call(state.flow ? state.flow.querySelectorAll('img') : [], (img) => {
      const entry = PictureSources.entry(img);
      if (entry.src.slice(0, 5) !== 'data:') return;
      if (entry.name) {
        next.set(entry.src, entry.name);
        used.set(entry.name, entry.src);
        named.set(img, entry);
        return;
      }
      pending.push(nameOne(entry.src).then((n) => { entry.name = n; named.set(img, entry); }));
    });
    await Promise.all(pending);
    // A picture whose source changed while names were worked out keeps its source here
    // and is named from the text below.
    named.forEach((entry, img) => { if (!PictureSources.current(img, entry)) named.delete(img); });
    const copy = PictureSources.copy(state.flow, inertDocument(), (img) => {
      const entry = named.get(img);
      return entry ? '../' + entry.name : null;
    });
    await nextTask();
    let html = EditorFiles.documentHtml(false, () => { return copy; });
    await nextTask();
    html = await nameDataIn(html, nameOne);
    const furniture = {};
    const keys = Object.keys(state.furniture || {});
    for (let i = 0; i < keys.length; i++) {
      const f = state.furniture[keys[i]];
      furniture[keys[i]] = typeof f === 'string' ? await nameDataIn(f, nameOne) : f;
    }
    const parts = workingParts();
    const carriedAssets = {};
    const carriedAssetNames = {};
    const ca = parts.carriedAssets || {};
    const caKeys = Object.keys(ca);
    for (let k = 0; k < caKeys.length; k++) {
      const v = ca[caKeys[k]];
      if (typeof v === 'string' && v.slice(0, 5) === 'data:') carriedAssetNames[caKeys[k]] = await nameOne(v);
      else carriedAssets[caKeys[k]] = v;
    }
    parts.carriedAssets = carriedAssets;
    parts.carriedAssetNames = carriedAssetNames;
    return { html: html, furniture: furniture, working: parts, used: used, next: next };
  }

  function recoveryManifest(working) {
    const m = {};
    Object.keys(state.manifest || {}).forEach((k) => { m[k] = state.manifest[k]; });
    m.workingFormat = formatId();
    m.workingState = working;
    return m;
  }

  function savedIndicator(text) {
    const s = el('status-saved');
    if (!s) return;
    if (text) s.setAttribute('title', text); else s.removeAttribute('title');
  }

  // A recovery copy that cannot be written (a read-only folder, a full disk) is
  // said once as a notice, and its error stays on the save status's tooltip;
  // the next copy or save that succeeds clears it, and a later failure is said
  // again.
  function recoveryFailed(err) {
    const cause = err && typeof err.message === 'string' ? err.message : String(err);
    const text = 'Unsaved changes to ' + (state.docName || 'this document') +
      ' could not be kept in a recovery copy (' + cause + '), so save them to keep them.';
    savedIndicator('Recovery copy could not be written: ' + cause);
    if (!recoveryFailure) toast(text, 'error');
    recoveryFailure = text;
  }

  function recoveryFailureCleared() {
    recoveryFailure = '';
    savedIndicator('');
  }

  async function writeRecoveryNow() {
    const loaded = state.loaded;
    const dirty = state.dirty;
    try {
      const r = await recoveryParts();
      const args = {
        id: state.path || '',
        manifest: recoveryManifest(r.working),
        html: r.html,
        furniture: r.furniture
      };
      function assetsFor(all) {
        const out = {};
        r.used.forEach((url, name) => { if (all || !recoverySent.has(name)) out[name] = url; });
        return out;
      }
      args.assets = assetsFor(false);
      await nextTask();
      // Saved meanwhile (the save cleared the copies), or another document came
      // in: this copy would stand for nothing, or for the wrong file.
      if ((dirty && !state.dirty) || state.loaded !== loaded) return;
      try {
        await invoke('write_recovery', args);
      } catch (err) {
        if (String(err).indexOf('missing pictures') < 0) throw err;
        recoverySent = new Set();
        args.assets = assetsFor(true);
        await invoke('write_recovery', args);
      }
      Object.keys(args.assets).forEach((n) => { recoverySent.add(n); });
      recoveryNames = r.next;
      state.recovered = true;
      recoveryFailureCleared();
    } catch (err) {
      recoveryFailed(err);
    }
  }

  // Marks the document on screen open in this window. A window opened on a
  // document that another window has open says so: each keeps its own recovery
  // copy, and what is saved last is what the file holds.
  function claimDocument() {
    if (EditorContext.conversionJob) return;
    const id = state.path || '';
    const name = state.docName;
    Promise.resolve(invoke('claim_document', { id: id })).then((r) => {
      if (!r || r.elsewhere !== true || state.path !== id) return;
      toast((name || 'This document') + ' is open in another Ruze window too: each window keeps its own unsaved changes, and the one saved last is what the file holds.', 'error');
    }).catch(() => { /* the document is edited all the same */ });
  }

  function clearRecovery(id) {
    recoverySent = new Set();
    return Promise.resolve(invoke('clear_recovery', { id: id || '' }));
  }

  function discardRecovery() {
    cancelAutosave();
    return clearRecovery(state.path || '');
  }

  function recoveryText(copy) {
    const m = copy && copy.manifest && typeof copy.manifest === 'object' ? copy.manifest : {};
    const title = typeof m.title === 'string' && m.title ? m.title : 'a document';
    let when = copy.at;
    try { when = new Date(copy.at).toLocaleString(); } catch { /* keep the text as stored */ }
    const names = Array.isArray(copy.assets) ? copy.assets : [];
    const data = copy.assetData && typeof copy.assetData === 'object' ? copy.assetData : {};
    const lost = names.filter((n) => { return !Object.prototype.hasOwnProperty.call(data, n); }).length;
    let text = 'Ruze has a copy of ' + title + ' from ' + when + ' that was never saved.';
    if (lost === 1) text += ' 1 picture in it could not be restored and will show as missing.';
    else if (lost > 1) text += ' ' + lost + ' pictures in it could not be restored and will show as missing.';
    return text + ' Recover it, or discard it and open the file as it is on disk.';
  }

  // The recovery question is answered with one of its two buttons only: hiding it
  // otherwise (Escape) would leave the open waiting or let the next write replace the copy.
  function askRecovery(text) {
    return new Promise((resolve) => {
      const box = el('modal-recover');
      const detail = el('recover-detail');
      const open = el('recover-open');
      const discard = el('recover-discard');
      if (!box || !open || !discard) { resolve('discard-unasked'); return; }
      if (detail) detail.textContent = text;
      let done = false;
      const guard = new MutationObserver(() => {
        if (box.classList.contains('hidden') && !done) box.classList.remove('hidden');
      });
      function finish(answer) {
        done = true;
        guard.disconnect();
        open.removeEventListener('click', onOpen);
        discard.removeEventListener('click', onDiscard);
        document.removeEventListener('keydown', onKey, true);
        box.classList.add('hidden');
        resolve(answer);
      }
      function onOpen() { finish('recover'); }
      function onDiscard() { finish('discard'); }
      function onKey(ev) {
        if (ev.key === 'Escape' && !box.classList.contains('hidden')) { ev.preventDefault(); ev.stopPropagation(); }
      }
      open.addEventListener('click', onOpen);
      discard.addEventListener('click', onDiscard);
      document.addEventListener('keydown', onKey, true);
      box.classList.remove('hidden');
      guard.observe(box, { attributes: true, attributeFilter: ['class'] });
      try { open.focus(); } catch { /* focus is a courtesy */ }
    });
  }

  async function offerRecovery(path) {
    const id = path || '';
    let copy;
    try { copy = await invoke('read_recovery', { id: id }); } catch { return false; }
    if (!copy || typeof copy !== 'object') return false;
    const answer = await askRecovery(recoveryText(copy));
    if (answer === 'discard-unasked') return false;
    if (answer !== 'recover') {
      clearRecovery(id).catch(() => {});
      return false;
    }
    await restoreCopy(id, copy);
    toast('Recovered unsaved changes', 'success');
    return true;
  }

  // Puts a recovery copy on screen as the document `id` names (empty: one never
  // saved), with its changes not yet saved.
  async function restoreCopy(id, copy) {
    const manifest = copy.manifest && typeof copy.manifest === 'object' ? copy.manifest : {};
    const format = manifest.workingFormat;
    let working = manifest.workingState;
    const m = {};
    Object.keys(manifest).forEach((k) => { if (k !== 'workingFormat' && k !== 'workingState') m[k] = manifest[k]; });
    if (!working || typeof working !== 'object') working = id ? workingParts() : {};
    const data = copy.assetData && typeof copy.assetData === 'object' ? copy.assetData : {};
    const hasData = Object.keys(data).length > 0;
    let html = typeof copy.html === 'string' ? copy.html : '';
    let furniture = copy.furniture && typeof copy.furniture === 'object' ? copy.furniture : {};
    if (hasData) {
      html = DocIO.inlineAssets(html, data);
      const f2 = {};
      Object.keys(furniture).forEach((k) => { f2[k] = typeof furniture[k] === 'string' ? DocIO.inlineAssets(furniture[k], data) : furniture[k]; });
      furniture = f2;
    }
    let carriedAssets = working.carriedAssets && typeof working.carriedAssets === 'object' ? working.carriedAssets : {};
    if (working.carriedAssetNames && typeof working.carriedAssetNames === 'object') {
      const ca = {};
      Object.keys(carriedAssets).forEach((k) => { ca[k] = carriedAssets[k]; });
      Object.keys(working.carriedAssetNames).forEach((k) => {
        const n = working.carriedAssetNames[k];
        if (Object.prototype.hasOwnProperty.call(data, n)) ca[k] = data[n];
      });
      carriedAssets = ca;
    }
    const known = format && OrvelFormats.formatInfo('page', format);
    await EditorFiles.loadState({
      id: id,
      name: id ? state.docName : '',
      manifest: m,
      html: html,
      furniture: furniture,
      sectionFurniture: working.sectionFurniture || {},
      comments: working.comments || [],
      changes: working.changes || {},
      carried: working.carried || {},
      carriedAssets: carriedAssets,
      format: known ? format : 'orvd'
    });
    markDirty(true);
  }

  // The page's start after its web process ended and the window loaded it
  // again: the document it was working on comes back from its last recovery
  // copy without a question, else from its file, else a new document is made;
  // one sentence says what happened.
  async function reopenAfterCrash(facts) {
    const id = typeof facts.id === 'string' ? facts.id : '';
    const name = typeof facts.name === 'string' ? facts.name : '';
    if (id && name) {
      fileNames[id] = name;
      state.docName = name;
      EditorFilePage.captionShows(name);
    }
    const stopped = 'The editor ' + (facts.reason === 'memory' ? 'ran out of memory' : 'stopped unexpectedly') + ' and was restarted';
    if (facts.again === true) {
      // It stopped again right after the last restart: what was reopened then
      // is not reopened now, so a document that stops the editor cannot keep
      // it restarting. Its recovery copy stays where it was.
      await EditorFiles.newDocument(null);
      toast('The editor ' + (facts.reason === 'memory' ? 'ran out of memory' : 'stopped unexpectedly') +
        ' again soon after it was restarted, so the document was not reopened: a new document is open and its recovery copy is kept.', 'error');
      return;
    }
    const copy = facts.copy && typeof facts.copy === 'object' ? facts.copy : null;
    if (copy) {
      await restoreCopy(id, copy);
      const m = copy.manifest && typeof copy.manifest === 'object' ? copy.manifest : {};
      const title = name || (typeof m.title === 'string' && m.title ? m.title : 'the document');
      let when = copy.at;
      try { when = new Date(copy.at).toLocaleTimeString(); } catch { /* keep the text as stored */ }
      toast(stopped + ': ' + title + ' is back as its recovery copy kept it at ' + when + '.', 'error');
      return;
    }
    if (id && (await EditorFiles.openPath(id))) {
      toast(stopped + ': ' + (name || 'the document') + ' was opened again from its file.', 'error');
      return;
    }
    await EditorFiles.newDocument(null);
    toast(stopped + ' with a new document: there was no recovery copy to reopen.', 'error');
  }

  root.EditorRecovery = { cancelAutosave, claimDocument, clearRecovery, discardRecovery, flushRecovery, offerRecovery,
    recoveryFailureCleared, reopenAfterCrash, scheduleAutosave, writeRecoveryNow };

  EditorContext.on('scheduleAutosave', scheduleAutosave);
})(typeof window !== 'undefined' ? window : globalThis);
