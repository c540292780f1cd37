// ---- Recovery copies: written after each pause, offered after a crash, cleared on save ----
//
// A copy names its pictures instead of carrying them: a picture goes to the native
// side once per copy, and the copy's markup refers to it by the name a save gives it.
// A picture is digested once while the page is open (`recoveryNames`, `pictureNames`
// and the gateway's own names), an element that already has a name is not read, and
// the flow is copied node by node into a document without a window, so no picture's
// data is copied and nothing starts loading.

var recoveryNames = new Map();
var pictureNames = new WeakMap();
var pictureWatch = null;
var watchedFlow = null;
var changedPictures = [];
var recoverySent = new Set();
var inertDoc = null;

function inertDocument() {
  if (!inertDoc) inertDoc = document.implementation.createHTMLDocument('');
  return inertDoc;
}

function cancelAutosave() {
  if (autosaveTimer) clearTimeout(autosaveTimer);
  autosaveTimer = null;
}

function scheduleAutosave() {
  if (!state.ready) return;
  cancelAutosave();
  autosaveTimer = setTimeout(function () {
    autosaveTimer = null;
    if (state.dirty) writeRecoveryNow();
  }, AUTOSAVE_PAUSE);
}

function workingParts() {
  return {
    sectionFurniture: state.sectionFurniture || {},
    comments: typeof commentsForSave === 'function' ? commentsForSave() : (state.comments || []),
    changes: typeof liveChanges === 'function' ? liveChanges() : (state.changes || {}),
    carried: state.carried || {},
    carriedAssets: state.carriedAssets || {}
  };
}

function forgetChangedPictures() {
  var flow = state.flow;
  if (!flow) return;
  if (flow !== watchedFlow) {
    if (pictureWatch) pictureWatch.disconnect();
    pictureNames = new WeakMap();
    changedPictures = [];
    watchedFlow = flow;
    var View = flow.ownerDocument && flow.ownerDocument.defaultView;
    var MO = (View && View.MutationObserver) || (typeof MutationObserver !== 'undefined' ? MutationObserver : null);
    pictureWatch = MO ? new MO(function (records) {
      records.forEach(function (r) { changedPictures.push(r.target); });
    }) : null;
    if (pictureWatch) pictureWatch.observe(flow, { attributes: true, attributeFilter: ['src'], subtree: true });
    return;
  }
  if (pictureWatch) {
    pictureWatch.takeRecords().forEach(function (r) { changedPictures.push(r.target); });
  }
  changedPictures.forEach(function (node) { pictureNames.delete(node); });
  changedPictures = [];
}

// Node by node into the inert document; a named picture is made anew with its
// source replaced by the name, so its data is never copied.
function copyFlowNamed(named) {
  var doc = inertDocument();
  function copyNode(node) {
    if (node.nodeType === 1 && named.has(node)) {
      var img = doc.createElementNS(node.namespaceURI, String(node.localName).toLowerCase());
      for (var i = 0; i < node.attributes.length; i++) {
        var a = node.attributes[i];
        if (!a.namespaceURI && a.name === 'src') img.setAttribute('src', '../' + named.get(node));
        else if (a.namespaceURI) img.setAttributeNS(a.namespaceURI, a.name, a.value);
        else img.setAttribute(a.name, a.value);
      }
      return img;
    }
    var out = doc.importNode(node, false);
    for (var c = node.firstChild; c; c = c.nextSibling) out.appendChild(copyNode(c));
    return out;
  }
  return copyNode(state.flow);
}

function nameDataIn(text, nameOne) {
  if (text.indexOf('data:') < 0) return Promise.resolve(text);
  var urls = new Set();
  PageDoc.imgSrcMatches(text, PageDoc.IMG_VALUE.data, false).forEach(function (m) { urls.add(m.value); });
  PageDoc.cssUrlMatches(text, true).forEach(function (m) { urls.add(m.value); });
  var list = Array.from(urls);
  return Promise.all(list.map(nameOne)).then(function (names) {
    var byUrl = new Map();
    list.forEach(function (u, i) { byUrl.set(u, names[i]); });
    var out = PageDoc.replaceImgSrc(text, PageDoc.IMG_VALUE.data, false, function (head, value) {
      return head + '../' + byUrl.get(value) + '"';
    });
    return PageDoc.replaceCssUrl(out, true, function (quote, value) {
      return 'url("../' + byUrl.get(value) + '")';
    });
  });
}

async function recoveryParts() {
  var next = new Map();
  var used = new Map();
  function nameOne(url) {
    var n = next.get(url) || recoveryNames.get(url);
    var got = n ? Promise.resolve(n) : DocIO.assetName(url);
    return got.then(function (name) { next.set(url, name); used.set(name, url); return name; });
  }
  forgetChangedPictures();
  var named = new Map();
  var pending = [];
  Array.prototype.forEach.call(state.flow ? state.flow.querySelectorAll('img') : [], function (img) {
    var entry = pictureNames.get(img);
    if (!entry) {
      var src = img.getAttribute('src') || '';
      if (src.slice(0, 5) === 'data:') {
        entry = { src: src, name: null };
        pictureNames.set(img, entry);
        pending.push(nameOne(src).then(function (n) { entry.name = n; named.set(img, n); }));
      } else {
        pictureNames.set(img, { src: null, name: null });
      }
      return;
    }
    if (entry.name) {
      next.set(entry.src, entry.name);
      used.set(entry.name, entry.src);
      named.set(img, entry.name);
    }
  });
  await Promise.all(pending);
  // A picture whose source changed while names were worked out keeps its source here
  // and is named from the text below.
  forgetChangedPictures();
  named.forEach(function (n, img) { if (!pictureNames.has(img)) named.delete(img); });
  var html = documentHtml(false, function () { return copyFlowNamed(named); });
  html = await nameDataIn(html, nameOne);
  var furniture = {};
  var keys = Object.keys(state.furniture || {});
  for (var i = 0; i < keys.length; i++) {
    var f = state.furniture[keys[i]];
    furniture[keys[i]] = typeof f === 'string' ? await nameDataIn(f, nameOne) : f;
  }
  var parts = workingParts();
  var carriedAssets = {};
  var carriedAssetNames = {};
  var ca = parts.carriedAssets || {};
  var caKeys = Object.keys(ca);
  for (var k = 0; k < caKeys.length; k++) {
    var v = ca[caKeys[k]];
    if (typeof v === 'string' && v.slice(0, 5) === 'data:') carriedAssetNames[caKeys[k]] = await nameOne(v);
    else carriedAssets[caKeys[k]] = v;
  }
  parts.carriedAssets = carriedAssets;
  parts.carriedAssetNames = carriedAssetNames;
  return { html: html, furniture: furniture, working: parts, used: used, next: next };
}

function recoveryManifest(working) {
  var m = {};
  Object.keys(state.manifest || {}).forEach(function (k) { m[k] = state.manifest[k]; });
  m.workingFormat = state.fmt && typeof state.fmt.get === 'function' ? state.fmt.get() : 'orvd';
  m.workingState = working;
  return m;
}

function savedIndicator(text) {
  var s = el('status-saved');
  if (!s) return;
  if (text) s.setAttribute('title', text); else s.removeAttribute('title');
}

async function writeRecoveryNow() {
  try {
    var r = await recoveryParts();
    var args = {
      id: state.path || '',
      manifest: recoveryManifest(r.working),
      html: r.html,
      furniture: r.furniture
    };
    function assetsFor(all) {
      var out = {};
      r.used.forEach(function (url, name) { if (all || !recoverySent.has(name)) out[name] = url; });
      return out;
    }
    args.assets = assetsFor(false);
    try {
      await invoke('write_recovery', args);
    } catch (err) {
      if (String(err).indexOf('missing pictures') < 0) throw err;
      recoverySent = new Set();
      args.assets = assetsFor(true);
      await invoke('write_recovery', args);
    }
    Object.keys(args.assets).forEach(function (n) { recoverySent.add(n); });
    recoveryNames = r.next;
    state.recovered = true;
    savedIndicator('');
  } catch (err) {
    savedIndicator('Recovery copy could not be written: ' + (err && err.message ? err.message : String(err)));
  }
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
  var m = copy && copy.manifest && typeof copy.manifest === 'object' ? copy.manifest : {};
  var title = typeof m.title === 'string' && m.title ? m.title : 'a document';
  var when = copy.at;
  try { when = new Date(copy.at).toLocaleString(); } catch (e) { /* keep the text as stored */ }
  var names = Array.isArray(copy.assets) ? copy.assets : [];
  var data = copy.assetData && typeof copy.assetData === 'object' ? copy.assetData : {};
  var lost = names.filter(function (n) { return !Object.prototype.hasOwnProperty.call(data, n); }).length;
  var text = 'Ruze has a copy of ' + title + ' from ' + when + ' that was never saved.';
  if (lost === 1) text += ' 1 picture in it could not be restored and will show as missing.';
  else if (lost > 1) text += ' ' + lost + ' pictures in it could not be restored and will show as missing.';
  return text + ' Recover it, or discard it and open the file as it is on disk.';
}

// The recovery question is answered with one of its two buttons only: hiding it
// otherwise (Escape) would leave the open waiting or let the next write replace the copy.
function askRecovery(text) {
  return new Promise(function (resolve) {
    var box = el('modal-recover');
    var detail = el('recover-detail');
    var open = el('recover-open');
    var discard = el('recover-discard');
    if (!box || !open || !discard) { resolve('discard-unasked'); return; }
    if (detail) detail.textContent = text;
    var guard = new MutationObserver(function () {
      if (box.classList.contains('hidden') && !done) box.classList.remove('hidden');
    });
    var done = false;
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
    try { open.focus(); } catch (e) { /* focus is a courtesy */ }
  });
}

async function offerRecovery(path) {
  var id = path || '';
  var copy;
  try { copy = await invoke('read_recovery', { id: id }); } catch (e) { return false; }
  if (!copy || typeof copy !== 'object') return false;
  var answer = await askRecovery(recoveryText(copy));
  if (answer === 'discard-unasked') return false;
  if (answer !== 'recover') {
    clearRecovery(id).catch(function () {});
    return false;
  }
  var manifest = copy.manifest && typeof copy.manifest === 'object' ? copy.manifest : {};
  var format = manifest.workingFormat;
  var working = manifest.workingState;
  var m = {};
  Object.keys(manifest).forEach(function (k) { if (k !== 'workingFormat' && k !== 'workingState') m[k] = manifest[k]; });
  if (!working || typeof working !== 'object') working = id ? workingParts() : {};
  var data = copy.assetData && typeof copy.assetData === 'object' ? copy.assetData : {};
  var hasData = Object.keys(data).length > 0;
  var html = typeof copy.html === 'string' ? copy.html : '';
  var furniture = copy.furniture && typeof copy.furniture === 'object' ? copy.furniture : {};
  if (hasData) {
    html = DocIO.inlineAssets(html, data);
    var f2 = {};
    Object.keys(furniture).forEach(function (k) { f2[k] = typeof furniture[k] === 'string' ? DocIO.inlineAssets(furniture[k], data) : furniture[k]; });
    furniture = f2;
  }
  var carriedAssets = working.carriedAssets && typeof working.carriedAssets === 'object' ? working.carriedAssets : {};
  if (working.carriedAssetNames && typeof working.carriedAssetNames === 'object') {
    var ca = {};
    Object.keys(carriedAssets).forEach(function (k) { ca[k] = carriedAssets[k]; });
    Object.keys(working.carriedAssetNames).forEach(function (k) {
      var n = working.carriedAssetNames[k];
      if (Object.prototype.hasOwnProperty.call(data, n)) ca[k] = data[n];
    });
    carriedAssets = ca;
  }
  var known = format && typeof OrvelFormats !== 'undefined' && OrvelFormats.formatInfo('page', format);
  await loadState({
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
  toast('Recovered unsaved changes', 'success');
  return true;
}
