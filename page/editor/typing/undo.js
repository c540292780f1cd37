// The editor's hooks for the snapshot history: what a snapshot of the open document is,
// how one is put back, and the Undo and Redo buttons kept in step.
(function (root) {
  'use strict';

  const { el, markDirty, state } = EditorContext;

  // The flow's markup (tab layout hints taken out, so a tab's drawn width alone is never a
  // difference), the caret as offsets without node references, the page setup, the
  // running headers and footers (`furnitureSnapshot`), and the pictures apart (see
  // `flowMarkupAndPictures`).
  function historySnapshot() {
    if (!state.flow) return null;
    const { html, pictures } = keptRead.markup(state.flow);
    const caret = Paginate.saveCaret(state.flow);
    const page = state.manifest && state.manifest.page ? JSON.parse(JSON.stringify(state.manifest.page)) : null;
    return { html, caret, page, beside: furnitureSnapshot(), pictures };
  }

  // The flow's markup as last read (`flowMarkupAndPictures`), kept while
  // nothing but a layout pass has changed the flow since: a pass cuts blocks
  // again, moves spacers and marks page heads, none of which a snapshot holds
  // (see `flowMarkupAndPictures`); the derived content it writes is the
  // document's (`layoutDerived`). Enter, Backspace and Delete each take a
  // snapshot of the document before they change it, in the key's own task, and
  // reading all of a long flow for it was 3 to 9 ms of the key at 300 pages; it
  // is now read once after each change, when the step settles (see
  // `History.commit`), and the key that follows takes it as it was. A change of
  // any other kind (typing, a command, a script's) is seen by the observer and
  // the flow is read again. The flow's own attributes (the typing host's mark)
  // are none of its markup.
  //
  // Typed text is a change too, and Enter or a join right after typing read
  // the flow in its key: once the document has been quiet for a moment
  // (`READ_AGAIN_MS`, less than the time between two keys of steady typing)
  // the flow is read again in a task of its own.
  const READ_AGAIN_MS = 60;
  const keptRead = (() => {
    let flow = null;
    let watch = null;
    let value = null;
    let passes = 0;
    let again = null;
    const changed = (records) => records.some((r) => !(r.type === 'attributes' && r.target === flow));
    function forget() {
      value = null;
      if (again !== null) clearTimeout(again);
      again = setTimeout(() => {
        again = null;
        if (value || !watch || !flow || flow !== state.flow || !flow.isConnected || passes) return;
        if (changed(watch.takeRecords())) forget();
        else value = flowMarkupAndPictures(flow);
      }, READ_AGAIN_MS);
    }
    function watchFor(f) {
      if (flow === f && watch) return true;
      if (watch) watch.disconnect();
      flow = f;
      value = null;
      const view = f.ownerDocument.defaultView;
      watch = view ? new view.MutationObserver((records) => { if (!passes && changed(records)) forget(); }) : null;
      if (watch) watch.observe(f, { subtree: true, childList: true, characterData: true, attributes: true });
      return Boolean(watch);
    }
    // What changed since the last look: outside a pass, the document's changes.
    function look() {
      const records = watch.takeRecords();
      if (!passes && changed(records)) forget();
    }
    return {
      // Whether the flow is to be read again once the document is quiet.
      get waiting() { return again !== null; },
      markup(f) {
        if (!watchFor(f)) return flowMarkupAndPictures(f);
        look();
        if (!value) value = flowMarkupAndPictures(f);
        return value;
      },
      // A layout pass begins (`true`) or ends: what changed before it is the
      // document's, what it changed is its own.
      pass(begins) {
        if (!watch || !flow) return;
        if (begins) {
          if (!flow.isConnected) return;
          if (!passes) look();
          passes += 1;
        } else if (passes > 0) {
          // Counted whatever became of the flow meanwhile: a pass left counted
          // would take every later change for a pass's own.
          watch.takeRecords();
          passes -= 1;
        }
      },
      // Blocks put in at the flow's end from `first` on (a long flow going
      // in), whose markup is `html`: the read kept grows by them, unless
      // anything else changed meanwhile (or they hold pictures, numbered
      // apart), rather than the whole flow being read again after each run.
      grew(f, first, html, pictures) {
        if (f !== flow || !watch) return;
        const records = watch.takeRecords();
        const appended = (n) => n === first || Boolean(first.compareDocumentPosition(n) & first.DOCUMENT_POSITION_FOLLOWING);
        const only = records.every((r) => (r.type === 'childList' && r.target === flow && !r.removedNodes.length &&
          Array.prototype.every.call(r.addedNodes, appended)) || (r.type === 'attributes' && r.target === flow));
        if (!only || pictures.length) forget();
        else if (value && !passes) value = { html: value.html + html, pictures: value.pictures };
      },
      // Derived content written inside a pass (numbers, a contents list's
      // entries: see `Live.structure`) begins (`true`) or ends: what it wrote
      // is the document's.
      derived(begins) {
        if (!watch || !passes) return;
        const records = watch.takeRecords();
        if (!begins && changed(records)) forget();
      },
    };
  })();

  // The running headers and footers as a step holds them: the document's parts,
  // each section's own and the furniture settings, as one text. While the parts
  // are the same strings the text is the one made before, so the steps of a long
  // session share it (a header may hold a picture) and it is not written again at
  // every pause in typing.
  let furnitureKept = null;
  function furnitureSnapshot() {
    const parts = state.furniture || {};
    const sections = state.sectionFurniture || {};
    const settings = JSON.stringify((state.manifest && state.manifest.furniture) || {});
    const sameParts = (a, b) => Object.keys(a).length === Object.keys(b).length && Object.keys(a).every((k) => a[k] === b[k]);
    const k = furnitureKept;
    if (k && k.settings === settings && sameParts(parts, k.parts) && Object.keys(sections).length === Object.keys(k.sections).length &&
      Object.keys(sections).every((id) => k.sections[id] && sameParts(sections[id] || {}, k.sections[id]))) return k.text;
    const copy = (o) => Object.assign({}, o);
    const own = {};
    for (const id of Object.keys(sections)) own[id] = copy(sections[id] || {});
    const text = JSON.stringify({ parts, sections: own, settings: JSON.parse(settings) });
    furnitureKept = { parts: copy(parts), sections: own, settings, text };
    return text;
  }

  // Puts a step's headers and footers back; true when they differed from the
  // document's.
  function restoreFurniture(text) {
    if (typeof text !== 'string' || text === furnitureSnapshot()) return false;
    const kept = JSON.parse(text);
    state.furniture = kept.parts;
    state.sectionFurniture = kept.sections;
    if (state.manifest) state.manifest.furniture = kept.settings;
    const sections = {};
    for (const id of Object.keys(kept.sections)) sections[id] = Object.assign({}, kept.sections[id]);
    furnitureKept = { parts: Object.assign({}, kept.parts), sections, settings: JSON.stringify(kept.settings), text };
    EditorPageSetup.syncFurnitureControls(true);
    return true;
  }

  const DATA_PICTURE = PictureSources.DATA_PICTURE;

  // The flow's markup as the document holds it, tab hints taken out, with each
  // data-address picture's source given as a history reference, and those sources:
  // the elements' own strings, so neither the markup nor the history copies a
  // picture (30 photos are 160 MB of Base64, and a snapshot is read at every pause
  // in typing). A block layout cut across pages is written joined and what layout
  // put between blocks is left out (see `flowUnits`), so a layout that moved the
  // cuts after an edit changes nothing in the snapshot but the blocks edited, and
  // undo then replaces only those. A block's markup is kept until a change reaches
  // it (`markupMemo`, `unitMemo`), so a pause reads again only the blocks typing
  // or a layout changed.
  function flowMarkupAndPictures(flow, from) {
    const out = [];
    const pictures = [];
    const kept = markupMemo.of(flow);
    const keptUnits = unitMemo.of(flow);
    for (const unit of liveUnits(flow, from)) {
      const known = unitValue(unit, kept, keptUnits);
      if (known === undefined) continue;
      if (known === null) {
        // Never seen (a mark not found again): the block as it is, not kept; the
        // history takes the pictures' data out of markup itself.
        for (const n of unit.parts) {
          const text = plainChild(serialisedChild(n));
          if (text !== null) out.push(text);
        }
        continue;
      }
      if (typeof known === 'string') {
        out.push(known);
        continue;
      }
      // A block with pictures: its markup in pieces around the pictures' sources.
      out.push(known.pieces[0]);
      for (let k = 0; k < known.sources.length; k++) {
        pictures.push(known.sources[k]);
        out.push(History.pictureRef(pictures.length - 1), known.pieces[k + 1]);
      }
    }
    return { html: out.join(''), pictures };
  }

  // The flow's children as the blocks the document holds: each a record of its
  // nodes (`parts`), one child, or a cut block's head and continuations without
  // what layout put between them. What layout put between blocks belongs to none.
  function liveUnits(flow, from) {
    const { CUT, CONT } = PaginateFlow.MARKS;
    const units = [];
    let open = null;
    for (let n = from || flow.firstChild; n; n = n.nextSibling) {
      if (PaginateFlow.isGenerated(n)) continue;
      const el = n.nodeType === 1 ? n : null;
      if (open && el && el.hasAttribute(CONT)) {
        open.parts.push(n);
        if (!el.hasAttribute(CUT)) open = null;
        continue;
      }
      const unit = { parts: [n], cut: Boolean(el && (el.hasAttribute(CUT) || el.hasAttribute(CONT))) };
      units.push(unit);
      open = el && el.hasAttribute(CUT) ? unit : null;
    }
    return units;
  }

  // A block's markup as a snapshot holds it: a string, { pieces, sources } for a
  // block with pictures (see `pictureBlockMarkup`), undefined for a node this does
  // not write, or null when it cannot be kept (written as it is).
  function unitValue(unit, kept, keptUnits) {
    if (unit.cut) return joinedUnitValue(unit.parts, keptUnits);
    const n = unit.parts[0];
    let known = kept ? kept.get(n) : undefined;
    if (known !== undefined) return known;
    if (n.nodeType === 1 && (n.matches(DATA_PICTURE) || n.querySelector(DATA_PICTURE))) {
      const made = PictureSources.markedCopy(n);
      if (made.copy.nodeType === 1) withoutLaid(made.copy).removeAttribute(HEAD_MARK);
      known = pictureBlockMarkup(made);
      if (kept && known) kept.set(n, known);
      return known;
    }
    const text = plainChild(serialisedChild(n));
    if (text === null) return undefined;
    if (kept && n.nodeType === 1) kept.set(n, text);
    return text;
  }

  // A cut block's markup joined (`Paginate.normalise` on copies in an inert
  // document, where nothing loads), kept for its nodes until a change reaches any
  // of them or the block gains or loses a piece.
  function joinedUnitValue(parts, kept) {
    const record = kept ? kept.get(parts[0]) : undefined;
    if (record && record.parts.length === parts.length && parts.every((p, i) => record.parts[i] === p && kept.get(p) === record)) {
      return record.value;
    }
    const value = joinedParts(parts);
    if (kept && value !== null) {
      const made = { parts: parts.slice(), value };
      for (const p of parts) kept.set(p, made);
    }
    return value;
  }

  function joinedParts(parts) {
    if (!inertDoc) inertDoc = parts[0].ownerDocument.implementation.createHTMLDocument('');
    // Pieces that hold text alone (a plain paragraph, most cuts of a long
    // document) join as their texts do: the head without the layout's marks,
    // holding all of it. Copying every piece and joining the copies took ten
    // times as long, and undo after a layout that moved every cut after the
    // edit reads them all.
    if (parts.every((p) => p.nodeType === 1 && p.childElementCount === 0 && !p.hasAttribute(PaginateFlow.MARKS.COLFILL))) {
      const head = inertDoc.importNode(parts[0], false);
      for (const mark of LAYOUT_MARKS) head.removeAttribute(mark);
      head.textContent = parts.map((p) => p.textContent).join('');
      return plainChild(head.outerHTML);
    }
    const pictured = parts.some((p) => p.nodeType === 1 && (p.matches(DATA_PICTURE) || p.querySelector(DATA_PICTURE)));
    if (!pictured) {
      const box = inertDoc.createElement('div');
      for (const p of parts) box.appendChild(inertDoc.importNode(p, true));
      return Paginate.normalise(box) === false ? null : plainChild(withoutLaid(box).innerHTML);
    }
    // Each piece's marked copy, its marks numbered on from the pieces before it.
    let box = null;
    const sources = [];
    const shown = [];
    let mark = null;
    for (const p of parts) {
      const made = PictureSources.markedCopy(p);
      mark = made.mark;
      if (!box) box = made.copy.ownerDocument.createElement('div');
      const base = sources.length;
      if (made.sources.length) {
        for (const img of Array.from(made.copy.querySelectorAll('img')).concat(made.copy.localName === 'img' ? [made.copy] : [])) {
          const src = img.getAttribute('src');
          for (let k = 0; k < made.sources.length; k++) {
            if (src === made.mark(k)) { img.setAttribute('src', made.mark(base + k)); break; }
          }
        }
      }
      sources.push(...made.sources);
      shown.push(...made.shown);
      box.appendChild(made.copy);
    }
    if (Paginate.normalise(box) === false) return null;
    return pictureBlockMarkup({ copy: withoutLaid(box), mark, sources, shown }, true);
  }
  let inertDoc = null;
  // What a pass marks a block with, and `Paginate.normalise` takes off.
  const LAYOUT_MARKS = ['CUT', 'CONT', 'SECT', 'INSET', 'PICKED', 'HEAD', 'BOX_JOIN', 'BOX_GAP', 'GRID'].map((k) => PaginateFlow.MARKS[k]);
  // What a pass sets before it measures, on blocks and on the items and
  // cell paragraphs within them: boxes joined, lines on a grid and each
  // list marker's room.
  const LAID_MARKS = ['BOX_JOIN', 'BOX_GAP', 'GRID'].map((k) => PaginateFlow.MARKS[k]);
  const MARKER_ROOM = '--marker-room';
  const LAID = LAID_MARKS.map((m) => '[' + m + ']').concat('li[style*="' + MARKER_ROOM + '"]').join(', ');

  // A copy of `node` without what a pass set before it measured, or the
  // node itself when it holds none.
  function unlaid(node) {
    return node.matches(LAID) || node.querySelector(LAID) ? withoutLaid(node.cloneNode(true)) : node;
  }

  // `box` with what a pass set before it measured taken off, in place.
  function withoutLaid(box) {
    const marked = Array.from(box.querySelectorAll(LAID));
    if (box.matches(LAID)) marked.push(box);
    for (const el of marked) {
      for (const m of LAID_MARKS) el.removeAttribute(m);
      if (el.tagName === 'LI' && el.style.getPropertyValue(MARKER_ROOM)) {
        el.style.removeProperty(MARKER_ROOM);
        if (el.getAttribute('style') === '') el.removeAttribute('style');
      }
    }
    return box;
  }
  // The mark of a block that begins a page (`PaginateFlow.MARKS.HEAD`) moves
  // with the pages: no snapshot holds it, so a layout that moved a page's
  // start changes no block's markup.
  const HEAD_MARK = PaginateFlow.MARKS.HEAD;
  const HEAD_ATTRIBUTE = ' ' + HEAD_MARK + '=""';
  function withoutHeadMark(outer) {
    const at = outer.indexOf(HEAD_ATTRIBUTE);
    return at >= 0 && at < outer.indexOf('>') ? outer.slice(0, at) + outer.slice(at + HEAD_ATTRIBUTE.length) : outer;
  }

  // A block's marked copy (`PictureSources.markedCopy`) as { pieces, sources }:
  // its markup cut where each picture's source stands, and those sources, in
  // order (a picture shown by a short address by that address, so a step put
  // back shows it again without the engine reading its data); null if a mark is
  // not found again in the markup written.
  function pictureBlockMarkup(made, inner) {
    const { copy, mark } = made;
    const sources = made.sources.map((src, k) => made.shown[k] || src);
    const text = PageTabs.plain(inner ? copy.innerHTML : copy.outerHTML);
    const pieces = [];
    let at = 0;
    for (let k = 0; k < sources.length; k++) {
      const marked = mark(k);
      const found = text.indexOf(marked, at);
      if (found < 0) return null;
      pieces.push(text.slice(at, found));
      at = found + marked.length;
    }
    pieces.push(text.slice(at));
    return { pieces, sources };
  }

  // A block kept in pieces around its pictures' sources, as one markup.
  function joinedPictureBlock(known) {
    let text = known.pieces[0];
    for (let k = 0; k < known.sources.length; k++) text += known.sources[k] + known.pieces[k + 1];
    return text;
  }

  // Each block's markup as a snapshot holds it, kept until a change reaches the
  // block (see `BlockMemo`); a cut block's joined markup, kept by each of its pieces.
  const markupMemo = BlockMemo.create();
  const unitMemo = BlockMemo.create();

  function historyWrite(snapshot) {
    if (!state.flow) return;
    const now = state.manifest && state.manifest.page ? state.manifest.page : null;
    const pageChanged = Boolean(snapshot.page) && JSON.stringify(snapshot.page) !== JSON.stringify(now);
    if (pageChanged) EditorPageSetup.applyPage(snapshot.page);
    const furnitureBack = restoreFurniture(snapshot.beside);
    // A step made before a picture was shown by its screen copy names the
    // address the copy replaced.
    const from = replaceFlowMarkup(state.flow, PictureSources.live(snapshot.html), !pageChanged && !furnitureBack);
    // A block put back at a page's start begins it (see `PaginateFlow.MARKS.HEAD`).
    if (from) PaginateFlow.syncHeads(state.flow);
    EditorCitations.rememberCitationSignature();
    // Blocks put back are laid out once the frame that shows them is painted, as
    // typed text is: laid out first, a long document's undo was on screen only
    // after the layout (120 ms of 280 at 300 pages). A whole layout (nothing
    // matched, or the page setup came back) is made at once; headers and
    // footers put back alone are drawn again, and laid out when their room changed.
    if (furnitureBack && !from && !pageChanged) EditorPageSetup.furnitureChanged();
    else if (from && !pageChanged && !furnitureBack) EditorLayout.layoutAfterFrame(from);
    else EditorLayout.repaginate(from && !furnitureBack ? { from } : undefined);
    Paginate.restoreCaret(state.flow, snapshot.caret);
    EditorTypingHost.followTypingCaret();
    markDirty(true);
    EditorEdit.syncRibbonAfterFrame();
    buttonsAfterFrame = true;
  }

  // A child of the flow as the flow's markup writes it, or null for a kind of node
  // this does not write.
  function serialisedChild(node) {
    if (node.nodeType === 1) {
      const outer = unlaid(node).outerHTML;
      return node.hasAttribute(HEAD_MARK) ? withoutHeadMark(outer) : outer;
    }
    if (node.nodeType === 3) {
      return node.data.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    }
    if (node.nodeType === 8) return '<!--' + node.data + '-->';
    return null;
  }

  // Nodes of a flow (a run of its children, or a parsed run of a snapshot's) as the
  // blocks its markup holds, each with its nodes (`parts`) and the markup it is
  // compared by. A block layout cut across pages is one unit of its head, what layout
  // put between and its continuations, compared as the document holds it, so layout
  // that moved the cuts changes no block; another child is compared as it is written.
  // What layout put between blocks belongs to no unit.
  function flowUnits(nodes, written, inert) {
    const { CUT, CONT } = PaginateFlow.MARKS;
    const units = [];
    let open = null;
    const close = () => {
      if (!open) return;
      while (open.parts.length > 1 && PaginateFlow.isGenerated(open.parts[open.parts.length - 1])) open.parts.pop();
      if (open.parts.length > 1) open.text = joinedMarkup(open.parts, inert);
      open = null;
    };
    nodes.forEach((n, i) => {
      const el = n.nodeType === 1 ? n : null;
      if (PaginateFlow.isGenerated(n)) {
        if (open) open.parts.push(n);
        return;
      }
      if (open && el && el.hasAttribute(CONT)) {
        open.parts.push(n);
        if (!el.hasAttribute(CUT)) close();
        return;
      }
      close();
      const unit = { parts: [n], text: written[i] };
      units.push(unit);
      if (el && el.hasAttribute(CUT)) open = unit;
    });
    close();
    return units;
  }

  // A cut block's markup as the document holds it (see `Paginate.normalise`), joined
  // back on copies in the inert document (nothing loads there); null when its pieces
  // do not join.
  function joinedMarkup(parts, inert) {
    const box = inert.createElement('div');
    for (const p of parts) box.appendChild(inert.importNode(p, true));
    return Paginate.normalise(box) === false ? null : plainChild(withoutLaid(box).innerHTML);
  }

  // A unit's markup as undo compares it: the page numbers that the layout after
  // the undo writes again (a contents list's rows, references to pages) are no
  // difference, so a block that differs only there keeps its nodes. An edit that
  // moved any heading or figure to another page had the whole document replaced
  // from the contents list on, and laid out again.
  const LAID_PAGE = /(<span class="toc-page">)[^<]*(<\/span>)|(<span [^>]*data-xref-show="page"[^>]*>)[^<]*(<\/span>)/g;
  function comparedMarkup(unit) {
    if (unit.compared === undefined) unit.compared = unit.text === null ? null : unit.text.replace(LAID_PAGE, '$1$3$2$4');
    return unit.compared;
  }

  // A child's markup as the history's snapshots hold it: without the layout's
  // tab hints (see `historySnapshot`).
  function plainChild(text) {
    return text !== null && text.includes('doc-tab') ? PageTabs.plain(text) : text;
  }

  // Puts `html`, a snapshot's markup (cut blocks joined), into the flow, replacing
  // only the blocks between the longest common beginning and end, blocks compared as
  // the snapshot holds them (see `flowMarkupAndPictures`): an undo in a long document
  // changes a few blocks, and the others keep their nodes, their cuts and their
  // layout. The blocks read for the snapshot taken just before are not read again,
  // and only the markup between is parsed: after typing that added a line every page
  // after the edit is cut a line apart, and comparing the pages' pieces had undo read
  // and parse every block from the edit to the end (half a megabyte at 300 pages).
  // The run between is then matched again block by block, so blocks that differ only
  // in what the layout writes again (see `comparedMarkup`) keep their nodes too.
  // Answers the first block from which the layout must be redone (null when nothing
  // changed). With `holding`, the pages after the blocks put back stay where they
  // stand until that layout (see `EditorLayout.holdPagesAfter`).
  function replaceFlowMarkup(flow, html, holding) {
    const kept = markupMemo.of(flow);
    const keptUnits = unitMemo.of(flow);
    const units = liveUnits(flow);
    const parts = units.map((unit) => {
      const known = unitValue(unit, kept, keptUnits);
      if (known === undefined) return '';
      if (known === null) {
        const written = unit.parts.map((n) => plainChild(serialisedChild(n)));
        return written.includes(null) ? null : written.join('');
      }
      // A block with pictures, kept in pieces around their sources: joined with
      // them, as a snapshot of it holds it (written out again, every picture's
      // data was copied at each undo: 35 ms in a Word file of 44 pictures).
      return typeof known === 'object' ? joinedPictureBlock(known) : known;
    });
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
    if (first > last && start === end) return null;
    const t = flow.ownerDocument.createElement('template');
    t.innerHTML = html.slice(start, end);
    const inert = t.content.ownerDocument;
    const nowUnits = units.slice(first, last + 1).map((u, i) => ({ parts: u.parts, text: parts[first + i] }));
    const thenNodes = Array.from(t.content.childNodes);
    const thenWritten = thenNodes.map(serialisedChild);
    const then = thenWritten.includes(null) ? null : flowUnits(thenNodes, thenWritten, inert);
    let same = 0;
    let tail = 0;
    if (then) {
      const now = nowUnits;
      const alike = (a, b) => a.text !== null && (a.text === b.text || comparedMarkup(a) === comparedMarkup(b));
      while (same < now.length && same < then.length && alike(now[same], then[same])) same += 1;
      while (tail < now.length - same && tail < then.length - same &&
        alike(now[now.length - 1 - tail], then[then.length - 1 - tail])) tail += 1;
      // The same blocks: what changed is layout's alone, put back as written.
      if (same === now.length && same === then.length) same = tail = 0;
    }
    // The blocks that differ go; what layout put between them (a page's spacer, its
    // notes) stays, after the blocks put in: the flow after them then moves no more
    // than the blocks' own heights changed until the layout redoes those pages.
    // Taken out, every page after moved up by a spacer's height, and the engine
    // laid out the rest of the document again before the undo could be drawn
    // (50 ms at 300 pages).
    const lastOf = (u) => u.parts[u.parts.length - 1];
    const changed = units.slice(first + same, last + 1 - tail);
    const afterUnit = units[last + 1 - tail];
    const before = first + same > 0 ? lastOf(units[first + same - 1]) : null;
    const after = changed.length ? lastOf(changed[changed.length - 1]).nextSibling : afterUnit ? afterUnit.parts[0] : null;
    const fromThen = then && same > 0 ? lastOf(then[same - 1]).nextSibling : t.content.firstChild;
    const untilThen = then && tail > 0 ? then[then.length - tail].parts[0] : null;
    const hold = holding && changed.length ? holdFor(changed, fromThen, untilThen) : null;
    const refill = changed.length === 1 && changed[0].parts.length === 1 &&
      fromThen && fromThen.nextSibling === untilThen ? refilled(changed[0].parts[0], fromThen) : null;
    if (refill) {
      if (hold) hold();
      return refill;
    }
    const between = [];
    if (changed.length) {
      const stop = after;
      for (let n = changed[0].parts[0]; n && n !== stop;) {
        const next = n.nextSibling;
        if (PaginateFlow.isGenerated(n)) between.push(n);
        else n.remove();
        n = next;
      }
    }
    const middle = flow.ownerDocument.createDocumentFragment();
    for (let n = fromThen; n && n !== untilThen;) {
      const next = n.nextSibling;
      middle.appendChild(n);
      n = next;
    }
    const from = middle.firstElementChild;
    for (const g of between) middle.appendChild(g);
    flow.insertBefore(middle, after);
    if (hold) hold();
    const near = (node) => (node && node.nodeType !== 1 ? node.previousElementSibling || node.nextElementSibling : node);
    return from || near(after) || near(before) || flow.firstElementChild;
  }

  // The pages after the blocks of `units` held where they stand while the
  // nodes from `from` up to `until` (parsed, not yet in the flow) take their
  // place, or null.
  function holdFor(units, from, until) {
    const olds = [];
    for (const u of units) for (const p of u.parts) olds.push(p);
    const news = [];
    for (let n = from; n && n !== until; n = n.nextSibling) {
      if (n.nodeType === 1) news.push(state.doc.importNode(n, true));
      else if (n.nodeType !== 3 || n.data.trim()) return null;
    }
    return olds.every((n) => n.nodeType === 1) && news.length ? EditorLayout.holdPagesAfter(olds, news) : null;
  }

  // One block that differs from the snapshot's only within it (the words typed
  // in a paragraph) keeps its element: its content is the snapshot's, its text
  // node's text when each holds one text node. A block put in as a new element
  // made the engine work out the style of every block after it and lay them
  // out again, in the caret's restore and again in the frame (10 to 18 ms at
  // 300 pages), and took the typing host's focus with it. Answers the block,
  // or null when the two differ in the element itself (its name, its
  // attributes but the layout's page-start mark).
  function refilled(block, made) {
    if (block.nodeType !== 1 || made.nodeType !== 1 || block.localName !== made.localName ||
      block.namespaceURI !== made.namespaceURI) return null;
    const own = Array.from(block.attributes).filter((a) => a.name !== HEAD_MARK);
    if (own.length !== made.attributes.length || own.some((a) => made.getAttribute(a.name) !== a.value)) return null;
    const a = block.firstChild;
    const b = made.firstChild;
    if (a && b && a.nodeType === 3 && b.nodeType === 3 && !a.nextSibling && !b.nextSibling) {
      if (a.data !== b.data) a.data = b.data;
    } else {
      block.replaceChildren(...Array.from(made.childNodes));
    }
    return block;
  }

  // The Undo and Redo buttons in step with the history. After an undo or a redo
  // they change once its frame is on screen (see `EditorEdit.afterFrameShown`):
  // a button changed with the flow had the engine paint the window from the
  // ribbon down to the page, and the undo's pixels waited for it.
  let buttonsAfterFrame = false;
  let buttonsDue = null;
  function historyChanged(st) {
    const show = (now) => {
      const undo = el('btn-undo');
      const redo = el('btn-redo');
      if (undo && undo.disabled !== !now.canUndo) undo.disabled = !now.canUndo;
      if (redo && redo.disabled !== !now.canRedo) redo.disabled = !now.canRedo;
    };
    if (buttonsDue) {
      buttonsDue.st = st;
      return;
    }
    if (!buttonsAfterFrame) {
      show(st);
      return;
    }
    buttonsAfterFrame = false;
    const due = { st };
    buttonsDue = due;
    EditorEdit.afterFrameShown(() => {
      buttonsDue = null;
      show(due.st);
    });
  }

  // A new history for the document that has just become current.
  // Undo and redo put in first whatever of a long flow is still to come: a
  // step is put back whole, and the blocks it never saw must not come after it.
  function editorHistory() {
    const history = History.create({
      read: historySnapshot,
      write: historyWrite,
      onChange: historyChanged,
      caret: () => (state.flow ? Paginate.saveCaret(state.flow) : null),
    });
    const { undo, redo } = history;
    history.undo = () => {
      EditorFrame.wholeFlowNow();
      return undo();
    };
    history.redo = () => {
      EditorFrame.wholeFlowNow();
      return redo();
    };
    return history;
  }

  // Whether the history's work after a step is all done: its settled state
  // taken, and the flow read again for the next step's snapshot.
  function historyQuiet() {
    const history = EditorContext.history;
    return !(history && history.stats().settling) && !keptRead.waiting;
  }

  root.EditorUndo = { editorHistory, historyQuiet, historySnapshot, replaceFlowMarkup };

  // Blocks of a long flow put in after it took typing, from `first` to the
  // end: the history holds them from now on in every state.
  function flowGrew(flow, first) {
    const history = EditorContext.history;
    if (!history || !state.ready || flow !== state.flow) return;
    const { html, pictures } = flowMarkupAndPictures(flow, first);
    keptRead.grew(flow, first, html, pictures);
    history.extend(html, pictures);
  }

  EditorContext.on('editorHistory', editorHistory);
  EditorContext.on('flowGrew', flowGrew);
  EditorContext.on('layoutPass', (begins) => keptRead.pass(begins));
  EditorContext.on('layoutDerived', (begins) => keptRead.derived(begins));
})(typeof window !== 'undefined' ? window : globalThis);
