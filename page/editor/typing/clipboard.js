// Clipboard, paste and drop in the frame. What comes in from outside is rebuilt by the
// paste cleaner from the editor's own vocabulary, never inserted as its source markup;
// pictures come first; a drag from inside the document is a move left to the engine;
// raw markup reaching the engine any other way is refused. Going out, a copy or cut
// leaves hidden text off the clipboard and puts capitals there as typed.
(function (root) {
  'use strict';

  const { markDirty, scheduleLayout, state, toast } = EditorContext;

  // The largest picture taken in from a paste or a drop: the package's media limit for
  // opening, so whatever is taken in can be saved and opened again.
  const PICTURE_LIMIT = 536870912; // 512 MiB

  function sizeText(n) {
    if (n < 1024) return n + ' bytes';
    if (n < 1048576) return Math.ceil(n / 1024) + ' KB';
    if (n < 1073741824) return Math.ceil(n / 1048576) + ' MB';
    return (n / 1073741824).toFixed(1) + ' GB';
  }

  function pictureRefusal(name, bytes) {
    return 'The picture ' + (name || 'from the clipboard') + ' is ' + sizeText(bytes) +
      ', more than the ' + sizeText(PICTURE_LIMIT) + ' a document can hold, so it was not added.';
  }

  // The image files of a clipboard or a drop (a picture offered both as an item and as a
  // file counts once).
  function imageFiles(data) {
    if (!data) return [];
    const files = [];
    const seen = new Set();
    const add = (f) => {
      if (!f || !/^image\//i.test(f.type || '')) return;
      const key = f.name + '\u0000' + f.size + '\u0000' + f.type;
      if (seen.has(key)) return;
      seen.add(key);
      files.push(f);
    };
    Array.from(data.files || []).forEach(add);
    Array.from(data.items || []).forEach((item) => {
      if (item.kind === 'file' && typeof item.getAsFile === 'function') add(item.getAsFile());
    });
    return files;
  }

  function readAsDataUrl(file) {
    return new Promise((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null);
      reader.onerror = () => resolve(null);
      reader.readAsDataURL(file);
    });
  }

  // The pictures on a clipboard or in a drop, each { dataUrl, name, type, bytes }. Those
  // over the limit are said and left out; they are never read whole.
  async function picturesIn(data) {
    const files = imageFiles(data);
    const tooLarge = files.filter((f) => f.size > PICTURE_LIMIT);
    tooLarge.forEach((f) => toast(pictureRefusal(f.name, f.size), 'error'));
    if (tooLarge.length && tooLarge.length === files.length) return [];
    let pictures = [];
    if (!tooLarge.length) {
      try {
        pictures = (await ClipboardImages.imagesFrom(data)) || [];
      } catch {
        pictures = [];
      }
    }
    if (!pictures.length) {
      // Read here: the files that fit, one by one.
      for (const f of files) {
        if (f.size > PICTURE_LIMIT) continue;
        const dataUrl = await readAsDataUrl(f);
        if (dataUrl) pictures.push({ dataUrl, name: f.name || '', type: f.type, bytes: f.size });
      }
    }
    return pictures.filter((p) => {
      if (DocSanitise.svgDeclaresDtd(p.dataUrl)) {
        toast('The drawing ' + (p.name || 'from the clipboard') + ' declares entities of its own, which can make a small drawing take minutes to show, so it was not added.', 'error');
        return false;
      }
      if ((p.bytes || 0) <= PICTURE_LIMIT) return true;
      toast(pictureRefusal(p.name, p.bytes), 'error');
      return false;
    });
  }

  // The block after which inserted blocks go: the last block the selection touches, or
  // the flow's last element.
  function insertionPoint() {
    const blocks = Commands.selectedBlocks();
    if (blocks.length) return blocks[blocks.length - 1];
    return state.flow.lastElementChild;
  }

  function placeBlocks(nodes) {
    const after = insertionPoint();
    const frag = state.doc.createDocumentFragment();
    nodes.forEach((n) => frag.appendChild(n));
    const last = frag.lastChild;
    if (after && after.parentNode) after.parentNode.insertBefore(frag, after.nextSibling);
    else state.flow.appendChild(frag);
    if (last) {
      const r = state.doc.createRange();
      r.selectNodeContents(last);
      r.collapse(false);
      EditorCaret.selectRange(r);
    }
  }

  // A multi-block paste over a selection replaces it (marks it deleted while changes are
  // tracked), as every word processor does; the blocks then go after where it stood.
  function clearSelectionForBlocks() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount || sel.isCollapsed) return;
    if (EditorEvents.trackingOn()) {
      EditorReview.trackReplaceSelection();
      return;
    }
    if (!state.doc.execCommand || !state.doc.execCommand('delete', false)) sel.getRangeAt(0).deleteContents();
  }

  // The pictures of a paste or a drop (each already held to the media limit),
  // each as a figure paragraph with its name as its description, after the
  // blocks the selection touches.
  function insertPictures(pictures) {
    const nodes = pictures.map((pic) => {
      const p = state.doc.createElement('p');
      p.className = 's-figure';
      const img = state.doc.createElement('img');
      PictureSources.show(img, String(pic.dataUrl));
      img.alt = pic.name || '';
      p.appendChild(img);
      return p;
    });
    placeBlocks(nodes);
    // A large picture grows the file by about its size: the person is told.
    const notice = Paste.pictureNotice(pictures);
    if (notice) toast(notice);
    markDirty(true);
    EditorCaret.revealCaretAfterLayout();
    scheduleLayout();
  }

  function insertPlainText(text) {
    // Line ends from other systems (CR LF, CR) count as line feeds.
    const parts = String(text).replace(/\r\n?/g, '\n').split(/\n{2,}/);
    const tracked = EditorEvents.trackingOn();
    if (parts.length > 1) {
      clearSelectionForBlocks();
      const blocks = parts.map((part) => {
        const p = state.doc.createElement('p');
        p.className = 's-body';
        const t = part.trim();
        if (t) p.textContent = t;
        else p.appendChild(state.doc.createElement('br'));
        return p;
      });
      if (tracked) blocks.forEach((p) => EditorReview.trackPasted(p));
      placeBlocks(blocks);
      return;
    }
    // While tracking, what the text replaces is marked deleted and the text
    // from the caret's point on is marked inserted.
    if (tracked) EditorReview.trackReplaceSelection();
    const start = tracked ? EditorReview.caretPoint() : null;
    insertTextAtCaret(text);
    if (tracked) EditorReview.trackInsertedSince(start);
  }

  function insertTextAtCaret(text) {
    if (!state.doc.execCommand || !state.doc.execCommand('insertText', false, text)) {
      const sel = EditorCaret.frameSelection();
      if (!sel || !sel.rangeCount) return;
      const r = sel.getRangeAt(0);
      r.deleteContents();
      const node = state.doc.createTextNode(text);
      r.insertNode(node);
      EditorCaret.setCaret(node, node.length);
    }
  }

  function isPhrase(fragment) {
    const kids = Array.from(fragment.childNodes).filter((n) => n.nodeType === 1 || /\S/.test(n.data || ''));
    return kids.length === 1 && kids[0].nodeType === 1 && kids[0].tagName === 'P' &&
      kids[0].getAttribute('class') === 's-body' && !kids[0].hasAttribute('style');
  }

  function insertFragment(fragment) {
    if (EditorEvents.trackingOn()) {
      EditorReview.trackReplaceSelection();
      EditorReview.trackPasted(fragment);
    }
    Array.from(fragment.children).forEach((child) => BlockIds.freshen(child));
    const sel = EditorCaret.frameSelection();
    if (isPhrase(fragment) && sel && sel.rangeCount) {
      const r = sel.getRangeAt(0);
      r.deleteContents();
      const p = Array.from(fragment.children)[0];
      const nodes = Array.from(p.childNodes);
      const inner = state.doc.createDocumentFragment();
      nodes.forEach((n) => inner.appendChild(n));
      r.insertNode(inner);
      const last = nodes[nodes.length - 1];
      if (last) {
        const after = state.doc.createRange();
        after.setStartAfter(last);
        after.collapse(true);
        EditorCaret.selectRange(after);
      }
      return;
    }
    if (!EditorEvents.trackingOn()) clearSelectionForBlocks();
    placeBlocks(Array.from(fragment.childNodes).filter((n) => n.nodeType === 1));
  }

  function plural(n, one, many) {
    return n + (n === 1 ? one : many);
  }

  function insertFromClipboard(data) {
    const html = data ? data.getData('text/html') || '' : '';
    const text = data ? data.getData('text/plain') || '' : '';
    const plainRoad = () => {
      if (text) insertPlainText(text);
      return Boolean(text);
    };
    if (!html || state.pastePlain) {
      state.pastePlain = false;
      return plainRoad();
    }
    const cleaned = Paste.sanitise(html, state.doc);
    const fragment = cleaned && cleaned.fragment;
    if (!fragment || !fragment.childNodes.length) return plainRoad();
    if (cleaned.remoteImages > 0) {
      toast(plural(cleaned.remoteImages, ' picture was', ' pictures were') +
        " left out: they live on somebody else's server, and a document has to stand on its own.");
    }
    if (cleaned.localImages > 0) {
      toast(plural(cleaned.localImages, ' picture was', ' pictures were') +
        ' left out: they point at files on the computer they came from, which this document cannot carry.');
    }
    insertFragment(fragment);
    return true;
  }

  async function onPaste(e) {
    if (EditorEdit.formLocked() && EditorEvents.lockRefusesHere()) {
      e.preventDefault();
      return;
    }
    e.preventDefault();
    if (EditorContext.history) EditorContext.history.commit('paste');
    const data = e.clipboardData || (state.doc.defaultView && state.doc.defaultView.clipboardData) || null;
    // Read the text now: a clipboard's data is gone once the event has been handled.
    const held = holdTransfer(data);
    const loaded = state.loaded;
    const pictures = await picturesIn(data);
    if (state.loaded !== loaded) return;
    if (pictures.length) {
      EditorEdit.asOwnInput(() => insertPictures(pictures));
      if (EditorContext.history) EditorContext.history.settle();
      return;
    }
    if (EditorEdit.asOwnInput(() => insertFromClipboard(held))) {
      markDirty(true);
      EditorCaret.revealCaretAfterLayout();
      scheduleLayout();
      if (EditorContext.history) EditorContext.history.settle();
    }
  }

  // The texts of a transfer, kept for after an asynchronous step.
  function holdTransfer(data) {
    const kept = {
      'text/html': data ? data.getData('text/html') || '' : '',
      'text/plain': data ? data.getData('text/plain') || '' : '',
    };
    return { getData: (type) => kept[type] || '' };
  }

  function onDragStart() {
    state.internalDrag = true;
  }

  function onDragEnd() {
    state.internalDrag = false;
    state.allowRawInput = false;
  }

  function onDragOver(e) {
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = state.internalDrag ? 'move' : 'copy';
    state.allowRawInput = state.internalDrag;
  }

  const RAW_INPUTS = ['insertFromDrop', 'insertFromPaste', 'insertFromPasteAsQuotation', 'insertHTML'];

  function rawInputGuard(e) {
    if (e.defaultPrevented) return;
    if (RAW_INPUTS.includes(e.inputType) && !state.allowRawInput) e.preventDefault();
  }

  async function onDrop(e) {
    if (state.internalDrag && EditorEvents.trackingOn()) {
      trackedMove(e);
      return;
    }
    if (state.internalDrag) {
      if (EditorContext.history) EditorContext.history.commit('move');
      // The engine's move raises its own input events: they are this step's.
      EditorEdit.ownInputUntilNextTurn(() => {
        if (EditorContext.history) EditorContext.history.settle();
        state.allowRawInput = false;
        markDirty(true);
        scheduleLayout();
      });
      return;
    }
    if (EditorEdit.formLocked()) {
      e.preventDefault();
      return;
    }
    e.preventDefault();
    // The drop lands where it was let go.
    const at = EditorCaret.caretRangeAt(e.clientX, e.clientY);
    if (at && state.flow.contains(at.startContainer)) EditorCaret.selectRange(at);
    if (EditorContext.history) EditorContext.history.commit('drop');
    const data = e.dataTransfer;
    const held = holdTransfer(data);
    const loaded = state.loaded;
    const pictures = await picturesIn(data);
    if (state.loaded !== loaded) return;
    if (pictures.length) {
      EditorEdit.asOwnInput(() => insertPictures(pictures));
      if (EditorContext.history) EditorContext.history.settle();
      return;
    }
    if (!EditorEdit.asOwnInput(() => insertFromClipboard(held))) {
      if (!imageFiles(data).length) toast('Nothing was dropped that could be read.');
      return;
    }
    markDirty(true);
    scheduleLayout();
    if (EditorContext.history) EditorContext.history.settle();
  }

  // A move by drag while tracking: the engine's own move would remove the text
  // untracked, so the drop is made here: the dragged text is marked deleted
  // where it stood and goes in, marked inserted, where it was let go.
  function trackedMove(e) {
    e.preventDefault();
    state.allowRawInput = false;
    const sel = EditorCaret.frameSelection();
    const source = sel && sel.rangeCount && !sel.isCollapsed ? sel.getRangeAt(0).cloneRange() : null;
    const at = EditorCaret.caretRangeAt(e.clientX, e.clientY);
    const held = holdTransfer(e.dataTransfer);
    if (!source || !at || !state.flow.contains(at.startContainer) || EditorEdit.formLocked()) return;
    if (source.isPointInRange(at.startContainer, at.startOffset)) return;
    if (EditorContext.history) EditorContext.history.commit('move');
    Track.markDeleted(state.doc, source, EditorReview.trackAuthor(), EditorReview.changeRecords(), EditorReview.reviewTime());
    at.collapse(true);
    EditorCaret.selectRange(at);
    EditorEdit.asOwnInput(() => insertFromClipboard(held));
    markDirty(true);
    scheduleLayout();
    if (EditorContext.history) EditorContext.history.settle();
  }

  const MARKED_TEXT = '[data-orvelpage-hidden], [data-orvelpage-caps], [data-orvelpage-smallcaps]';

  // Copy and cut: hidden text stays off the clipboard, capitals go there as typed.
  function onCopyOrCut(e, cut) {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount || sel.isCollapsed || !e.clipboardData) return;
    const holder = state.doc.createElement('div');
    let crosses = false;
    for (let i = 0; i < sel.rangeCount; i++) {
      const r = sel.getRangeAt(i);
      holder.appendChild(r.cloneContents());
      const inside = r.commonAncestorContainer.nodeType === 3 ? r.commonAncestorContainer.parentElement : r.commonAncestorContainer;
      if (inside && inside.closest && inside.closest('[data-orvelpage-caps], [data-orvelpage-smallcaps]')) crosses = true;
    }
    // A picture shown by a short address leaves with its data: the address ends with the document.
    if (holder.querySelector(MARKED_TEXT) || holder.querySelector(PictureSources.SHOWN)) crosses = true;
    if (!crosses) {
      // The engine's own copy or cut. A locked form still cuts only inside a field.
      if (cut && EditorEdit.formLocked() && EditorEvents.lockRefusesHere()) {
        e.preventDefault();
        e.clipboardData.setData('text/html', holder.innerHTML);
        e.clipboardData.setData('text/plain', sel.toString());
      }
      return;
    }
    holder.querySelectorAll('[data-orvelpage-hidden]').forEach((n) => n.remove());
    e.clipboardData.setData('text/html', PictureSources.resolve(holder.innerHTML));
    let text = '';
    state.flow.setAttribute('data-orvelpage-copying', '1');
    try {
      text = sel.toString();
    } finally {
      state.flow.removeAttribute('data-orvelpage-copying');
    }
    e.clipboardData.setData('text/plain', text);
    e.preventDefault();
    if (cut && !(EditorEdit.formLocked() && EditorEvents.lockRefusesHere())) {
      if (EditorContext.history) EditorContext.history.commit('cut');
      // While tracking, what is cut stays, marked deleted, as the engine's own cut would leave it.
      if (EditorEvents.trackingOn()) {
        EditorReview.trackReplaceSelection();
        markDirty(true);
        scheduleLayout();
      } else {
        EditorEdit.asOwnInput(() => state.doc.execCommand('delete', false));
      }
    }
  }

  root.EditorClipboard = { insertFragment, insertFromClipboard, insertPlainText, onCopyOrCut, onDragEnd, onDragOver,
    onDragStart, onDrop, onPaste, pictureRefusal, picturesIn, rawInputGuard };
})(typeof window !== 'undefined' ? window : globalThis);
