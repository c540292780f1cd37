// The editor's hooks for the snapshot history: what a snapshot of the open document is,
// how one is put back, and the Undo and Redo buttons kept in step.

// The flow's markup (tab layout hints taken out, so a tab's drawn width alone is never a
// difference), the caret as offsets without node references, the page setup, and the
// pictures apart (see `flowMarkupAndPictures`).
function historySnapshot() {
  if (!state.flow) return null;
  const { html, pictures } = flowMarkupAndPictures(state.flow);
  const caret = Paginate.saveCaret(state.flow);
  const page = state.manifest && state.manifest.page ? JSON.parse(JSON.stringify(state.manifest.page)) : null;
  return { html: PageTabs.plain(html), caret, page, pictures };
}

// The flow's markup with each data-address picture's source given as a history
// reference, and those sources: the elements' own strings, so neither the markup
// nor the history copies a picture (30 photos are 160 MB of Base64, and a snapshot
// is read at every pause in typing). The flow is copied into an inert document,
// where a changed source loads nothing; a flow without such pictures is read as is.
function flowMarkupAndPictures(flow) {
  if (!flow.querySelector('img[src^="data:" i]')) return { html: flow.innerHTML, pictures: [] };
  const inert = flow.ownerDocument.createElement('template').content.ownerDocument;
  const copy = inert.importNode(flow, true);
  const pictures = [];
  for (const img of Array.from(copy.querySelectorAll('img[src^="data:" i]'))) {
    pictures.push(img.getAttribute('src'));
    img.setAttribute('src', History.pictureRef(pictures.length - 1));
  }
  return { html: copy.innerHTML, pictures };
}

function historyWrite(snapshot) {
  if (!state.flow) return;
  const now = state.manifest && state.manifest.page ? state.manifest.page : null;
  if (snapshot.page && JSON.stringify(snapshot.page) !== JSON.stringify(now)) {
    applyPage(snapshot.page);
  }
  const from = replaceFlowMarkup(state.flow, snapshot.html);
  rememberCitationSignature();
  repaginate(from ? { from } : undefined);
  Paginate.restoreCaret(state.flow, snapshot.caret);
  markDirty(true);
  syncRibbon();
}

// A child of the flow as the flow's markup writes it, or null for a kind of node
// this does not write.
function serialisedChild(node) {
  if (node.nodeType === 1) return node.outerHTML;
  if (node.nodeType === 3) {
    return node.data.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }
  if (node.nodeType === 8) return '<!--' + node.data + '-->';
  return null;
}

// Puts `html` into the flow as its markup, replacing only the run of children
// between the longest common beginning and end: an undo in a long document
// changes a few blocks, and the others keep their nodes and their layout. Answers
// the first block from which the layout must be redone (null when nothing
// changed).
function replaceFlowMarkup(flow, html) {
  const kids = Array.from(flow.childNodes);
  const parts = kids.map(serialisedChild);
  if (parts.includes(null)) {
    flow.innerHTML = html;
    return flow.firstElementChild;
  }
  let first = 0;
  let start = 0;
  while (first < parts.length && html.startsWith(parts[first], start)) {
    start += parts[first].length;
    first += 1;
  }
  let last = parts.length - 1;
  let end = html.length;
  while (last >= first && end - parts[last].length >= start && html.endsWith(parts[last], end)) {
    end -= parts[last].length;
    last -= 1;
  }
  const after = last + 1 < kids.length ? kids[last + 1] : null;
  const before = first > 0 ? kids[first - 1] : null;
  for (let k = first; k <= last; k++) kids[k].remove();
  const middle = html.slice(start, end);
  let from = null;
  if (middle) {
    const t = flow.ownerDocument.createElement('template');
    t.innerHTML = middle;
    from = t.content.firstElementChild;
    flow.insertBefore(t.content, after);
  }
  if (first > last && !middle) return null;
  const near = (node) => (node && node.nodeType !== 1 ? node.previousElementSibling || node.nextElementSibling : node);
  return from || near(after) || near(before) || flow.firstElementChild;
}

function historyChanged(st) {
  const undo = el('btn-undo');
  const redo = el('btn-redo');
  if (undo) undo.disabled = !st.canUndo;
  if (redo) redo.disabled = !st.canRedo;
}

// A new history for the document that has just become current.
function editorHistory() {
  return History.create({
    read: historySnapshot,
    write: historyWrite,
    onChange: historyChanged,
    caret: () => (state.flow ? Paginate.saveCaret(state.flow) : null),
  });
}
