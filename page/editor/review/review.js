// Review: tracked changes, reviewer comments and the reviewer's name.
//
// Tracking is a property of the document (the manifest's trackChanges). While
// it is on, the frame's events call in here: deletions are intercepted and
// marked (nothing is removed and put back), insertions are observed (the
// caret's point before and after the input) and the text between is marked.
// The marks live in the flow (Track); their records in state.changes.
//
// Comments wrap the text they are about (Comments); their threads live in
// state.comments and are drawn in the comments pane with textContent only.
//
// Every comment, reply and change is signed with one name: the account's when
// signed in, else the name given on this device, asked for once in the bar
// above the document; "Unknown" until then. A change never waits for the
// name: it is recorded as "Unknown" and renamed once the name is known.
(function (root) {
  'use strict';

  const { el, markDirty, readStored, scheduleLayout, state, toast, writeStored } = EditorContext;

  const REVIEWER_KEY = 'ruvivudod.reviewer-name';
  const UNKNOWN_AUTHOR = 'Unknown';
  const UNTRACKED_QUIET = 8000; // ms between two "not tracked" messages
  const QUOTE_LIMIT = 140;      // characters of commented text shown in the pane

  const TRACKING_ON = 'Tracking changes. Typing and deletions are marked for review; formatting and paragraph breaks are not tracked yet.';
  const TRACKING_OFF = 'Changes are no longer tracked.';
  const NO_CHANGES = 'There are no tracked changes.';
  const NO_CHANGE_HERE = 'Put the caret in a change, or use Next to find one.';
  const NO_SELECTION_TO_COMMENT = 'Select the text to comment on first.';
  const NOTHING_TO_COMMENT = 'Select some text to comment on.';
  const NO_COMMENT_HERE = 'Put the caret in commented text, or pick a comment in the pane.';
  const NO_COMMENTS_TO_GO_TO = 'There are no comments to go to.';
  const DETACHED_QUOTE = 'The text this was about has been deleted.';
  const ACCOUNT_UNREAD_LINE = 'The account could not be checked, so this device needs a name of its own.';
  const SIGNED_OUT_LINE = 'You are not signed in.';

  // Tracking.
  let activeChange = null;      // the change last shown
  let untrackedToldAt = 0;      // when "not tracked" was last said (ms)

  // Comments.
  let activeComment = null;     // the thread being looked at

  // The reviewer's name, for the life of the window.
  let commentAuthor = '';       // the signed-in account's name, once found; never cleared
  let accountCheck = null;      // the account check in flight
  let accountChecked = false;   // an account check has answered
  let accountUnread = false;    // the last account check failed
  let askingName = null;        // the open question: { answer, focus }
  let namingChanges = null;     // the naming of "Unknown" changes, while it waits
  let unknownSince = 0;         // when changes began to be marked "Unknown" (ms); 0: none waiting
  let notNow = false;           // "Not now" was answered in this window
  let reviewerHere = null;      // the name last given in this window, for when storage keeps nothing

  // The page clock's time as the records keep it.
  function reviewTime() {
    return new Date().toISOString();
  }

  function changeRecords() {
    if (!state.changes || typeof state.changes !== 'object') state.changes = {};
    return state.changes;
  }

  function commentThreads() {
    if (!Array.isArray(state.comments)) state.comments = [];
    return state.comments;
  }

  // ---------------------------------------------------------------- reviewer name

  function keptReviewer() {
    return readStored(REVIEWER_KEY);
  }

  // Stores the name; when storage refuses, the name still holds for this
  // window (the next one asks again) rather than being asked for at every change.
  function keepReviewer(name) {
    reviewerHere = String(name);
    writeStored(REVIEWER_KEY, reviewerHere);
  }

  // The account's name, or "" when nobody is signed in or the account cannot be
  // read. One check at a time; a found name is kept for the window.
  function accountAuthor() {
    if (commentAuthor) return Promise.resolve(commentAuthor);
    if (!accountCheck) {
      const check = Promise.resolve()
        .then(() => Account.entitlements())
        .then((who) => {
          if (who && who.signedIn === true) {
            const name = typeof who.name === 'string' ? who.name.trim() : '';
            const user = typeof who.username === 'string' ? who.username.trim() : '';
            commentAuthor = name || user;
          }
          accountUnread = false;
        }, () => {
          accountUnread = true;
        })
        .then(() => {
          accountChecked = true;
          if (accountCheck === check) accountCheck = null;
        });
      accountCheck = check;
    }
    return accountCheck.then(() => commentAuthor);
  }

  // The name given on this device, "Unknown" when it was cleared or "Not now"
  // was answered, or null while the question is still to be asked.
  function deviceReviewer() {
    const stored = keptReviewer();
    const kept = stored === null ? reviewerHere : stored;
    if (kept) return kept;
    if (kept === '' || notNow) return UNKNOWN_AUTHOR;
    return null;
  }

  // The name for a comment or a reply: it may ask, with the keyboard in the bar.
  async function whoIsCommenting() {
    const name = await accountAuthor();
    if (name) return name;
    return deviceReviewer() || askReviewerName(true);
  }

  // Opens the question in the bar; resolves to the name given, or "Unknown"
  // for "Not now". The keyboard moves to the field only when `focus` is set,
  // so that keys typed in the document never land there.
  function askReviewerName(focus) {
    const field = el('reviewer-name-input');
    if (askingName) {
      if (focus && field) field.focus();
      return askingName.answer;
    }
    const bar = el('reviewer-bar');
    const ok = el('reviewer-name-ok');
    const later = el('reviewer-name-later');
    if (!bar || !field || !ok || !later) return Promise.resolve(UNKNOWN_AUTHOR);
    field.value = '';
    const line = el('reviewer-bar-account');
    if (line) line.textContent = accountUnread ? ACCOUNT_UNREAD_LINE : SIGNED_OUT_LINE;
    let settle = null;
    const answer = new Promise((resolve) => { settle = resolve; });
    const end = (name) => {
      ok.removeEventListener('click', onOk);
      later.removeEventListener('click', onLater);
      field.removeEventListener('keydown', onKey);
      const hadKeyboard = bar.contains(document.activeElement);
      bar.hidden = true;
      if (name) keepReviewer(name);
      else notNow = true;
      askingName = null;
      syncReviewerField();
      if (hadKeyboard) EditorEdit.focusFlow();
      settle(name || UNKNOWN_AUTHOR);
    };
    const take = () => {
      const name = field.value.trim();
      if (!name) {
        field.focus();
        return;
      }
      end(name);
    };
    function onOk() {
      take();
    }
    function onLater() {
      end('');
    }
    function onKey(e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        take();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        end('');
      }
    }
    ok.addEventListener('click', onOk);
    later.addEventListener('click', onLater);
    field.addEventListener('keydown', onKey);
    askingName = { answer };
    bar.hidden = false;
    if (focus) field.focus();
    return answer;
  }

  // The name for a tracked change, at once. When it is not known yet the
  // change is "Unknown", and a naming starts that renames the changes made
  // meanwhile once the account or the person answers (the bar opens without
  // taking the keyboard).
  function trackAuthor() {
    if (commentAuthor) return commentAuthor;
    if (accountChecked && !accountCheck) {
      const device = deviceReviewer();
      if (device) return device;
    }
    if (!unknownSince) unknownSince = Date.now() - 1000;
    if (!namingChanges) {
      const naming = (async () => {
        let name = await accountAuthor();
        if (!name) name = deviceReviewer() || await askReviewerName(false);
        nameUnknownChanges(name);
      })();
      namingChanges = naming;
      naming.finally(() => {
        if (namingChanges === naming) namingChanges = null;
      });
    }
    return UNKNOWN_AUTHOR;
  }

  // Gives `name` to the changes this window recorded as "Unknown" since the
  // naming began, in their records and on their marks. Comments keep theirs.
  function nameUnknownChanges(name) {
    const since = unknownSince;
    unknownSince = 0;
    if (!since || !name || name === UNKNOWN_AUTHOR) return;
    const records = changeRecords();
    const renamed = new Set();
    for (const id of Object.keys(records)) {
      const record = records[id];
      if (!record || record.author !== UNKNOWN_AUTHOR || !Track.madeHere(id)) continue;
      if (!(Date.parse(record.at) >= since)) continue;
      record.author = name;
      renamed.add(id);
    }
    if (!renamed.size || !state.doc) return;
    state.doc.querySelectorAll('[data-change]').forEach((e) => {
      if (renamed.has(e.getAttribute('data-change'))) e.setAttribute('data-author', name);
    });
    markDirty(true);
  }

  // The File page's field shows the stored name.
  function syncReviewerField() {
    const field = el('reviewer-name');
    if (field) field.value = keptReviewer() || '';
  }

  // ---------------------------------------------------------------- tracking

  function tracking() {
    return Boolean(state.manifest && state.manifest.trackChanges);
  }

  function showTrackingButton() {
    const button = el('btn-track');
    if (!button) return;
    button.setAttribute('aria-pressed', tracking() ? 'true' : 'false');
    button.classList.toggle('active', tracking());
  }

  function setTracking(on) {
    if (!state.ready || !state.manifest) return;
    state.manifest.trackChanges = Boolean(on);
    showTrackingButton();
    markDirty(true);
    toast(on ? TRACKING_ON : TRACKING_OFF);
  }

  function tellUntracked(what) {
    const now = Date.now();
    if (now - untrackedToldAt < UNTRACKED_QUIET) return;
    untrackedToldAt = now;
    toast(what + ' is not tracked yet, so it is not marked for review.');
  }

  // The selection's start as a point, or null.
  function caretPoint() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount || !state.flow) return null;
    const r = sel.getRangeAt(0);
    return Track.pointOf(state.doc, state.flow, r.startContainer, r.startOffset);
  }

  // The caret just before or after a marked text node, outside the deletion
  // mark that holds it directly.
  function caretBeside(node, before) {
    const parent = node.parentNode;
    const mark = parent && parent.nodeType === 1 && parent.localName === 'del' && parent.hasAttribute('data-change') ? parent : node;
    const r = state.doc.createRange();
    if (before) r.setStartBefore(mark);
    else r.setStartAfter(mark);
    r.collapse(true);
    EditorCaret.selectRange(r);
  }

  function caretAtPoint(point) {
    const at = Track.nodeAt(state.doc, point.block, point.offset);
    if (at) EditorCaret.setCaret(at.node, at.offset);
    else if (point.block.isConnected) EditorCaret.setCaret(point.block, 0);
  }

  // Marks a non-collapsed selection deleted, the caret after it.
  function trackReplaceSelection() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount || sel.isCollapsed || !state.flow) return;
    const range = sel.getRangeAt(0).cloneRange();
    const start = Track.pointOf(state.doc, state.flow, range.startContainer, range.startOffset);
    const marked = Track.markDeleted(state.doc, range, trackAuthor(), changeRecords(), reviewTime());
    if (marked.last) caretBeside(marked.last, false);
    else if (start) caretAtPoint(start);
  }

  // Marks the text between `start` and the caret inserted, when both lie in one
  // block and the caret is further on; the caret stays at its offset.
  function trackInsertedSince(start) {
    const end = caretPoint();
    if (!start || !end || !start.block || start.block !== end.block || !state.flow.contains(start.block)) return;
    if (end.offset <= start.offset) return;
    const from = Track.nodeAt(state.doc, start.block, start.offset);
    const to = Track.nodeAt(state.doc, end.block, end.offset);
    if (!from || !to) return;
    const range = state.doc.createRange();
    range.setStart(from.node, from.offset);
    range.setEnd(to.node, to.offset);
    // Putting the caret back makes the engine lay the document out at once: it
    // is put back only when the marking moved text (typing inside an own mark
    // moves nothing, and the caret stays where the engine left it).
    if (Track.markInserted(state.doc, range, trackAuthor(), changeRecords(), reviewTime())) caretAtPoint(end);
  }

  // Marks every text of pasted or dropped material inserted before it goes in,
  // each text node on its own, all with one author and one time.
  function trackPasted(material) {
    const doc = state.doc;
    const author = trackAuthor();
    const at = reviewTime();
    const walker = doc.createTreeWalker(material, 4);
    const texts = [];
    for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.data) texts.push(n);
    for (const n of texts) {
      const r = doc.createRange();
      r.selectNodeContents(n);
      Track.markInserted(doc, r, author, changeRecords(), at);
    }
  }

  // A collapsed selection grown by one character or one word. The engine's own
  // movement where it has one; otherwise by the text of the block, into the
  // block before or after at its edge.
  function extendSelection(sel, back, word) {
    if (typeof sel.modify === 'function') {
      sel.modify('extend', back ? 'backward' : 'forward', word ? 'word' : 'character');
      return;
    }
    const point = caretPoint();
    if (!point) return;
    const text = Track.blockText(state.doc, point.block);
    let to = point.offset;
    if (back) {
      if (word) {
        while (to > 0 && /\s/.test(text[to - 1])) to -= 1;
        while (to > 0 && !/\s/.test(text[to - 1])) to -= 1;
      } else if (to > 0) {
        to -= 1;
      }
    } else if (word) {
      while (to < text.length && /\s/.test(text[to])) to += 1;
      while (to < text.length && !/\s/.test(text[to])) to += 1;
    } else if (to < text.length) {
      to += 1;
    }
    let target = to === point.offset ? null : Track.nodeAt(state.doc, point.block, to);
    if (!target) {
      let next = back ? point.block.previousSibling : point.block.nextSibling;
      while (next && (next.nodeType !== 1 || next.hasAttribute('data-orvelpage-generated'))) {
        next = back ? next.previousSibling : next.nextSibling;
      }
      if (!next) return;
      const edge = Track.nodeAt(state.doc, next, back ? Infinity : 0);
      target = edge || { node: next, offset: back ? next.childNodes.length : 0 };
    }
    sel.extend(target.node, target.offset);
  }

  // Backspace or Delete while tracking. True when the key was dealt with here
  // (its own action is then prevented).
  function trackDelete(e) {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount || !state.flow) return false;
    const back = e.key === 'Backspace';
    if (sel.isCollapsed) extendSelection(sel, back, Boolean(e.ctrlKey || e.altKey));
    if (sel.isCollapsed) return true;
    const range = sel.getRangeAt(0).cloneRange();
    const start = Track.pointOf(state.doc, state.flow, range.startContainer, range.startOffset);
    const end = Track.pointOf(state.doc, state.flow, range.endContainer, range.endOffset);
    if (!start || !end) return false;
    if (start.block !== end.block) {
      if (back) sel.collapseToEnd();
      else sel.collapseToStart();
      tellUntracked('Joining paragraphs');
      return true;
    }
    if (EditorContext.history) EditorContext.history.commit('delete');
    const marked = Track.markDeleted(state.doc, range, trackAuthor(), changeRecords(), reviewTime());
    if (back && marked.first) caretBeside(marked.first, true);
    else if (!back && marked.last) caretBeside(marked.last, false);
    // Only own insertions went: the text after them moved up to where the
    // range began, which is where the caret belongs for either key.
    else caretAtPoint(start);
    markDirty(true);
    scheduleLayout();
    return true;
  }

  function changeIds() {
    return state.flow ? Track.ids(state.flow) : [];
  }

  // The node at the selection's start: the node just after the boundary when
  // the start is between nodes, so that a selection beginning just before a
  // mark (as showChange makes) names that mark.
  function selectionStartNode() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    const c = r.startContainer;
    if (c.nodeType === 1 && c.childNodes[r.startOffset]) return c.childNodes[r.startOffset];
    return c;
  }

  function showChange(id) {
    activeChange = id;
    const marks = state.flow ? Track.elementsFor(state.flow, id) : [];
    if (!marks.length) return;
    const r = state.doc.createRange();
    r.setStartBefore(marks[0]);
    r.setEndAfter(marks[marks.length - 1]);
    EditorCaret.selectRange(r);
    EditorCaret.scrollToElement(marks[0], 'center');
  }

  function stepChange(direction) {
    if (!state.ready) return;
    const ids = changeIds();
    if (!ids.length) {
      toast(NO_CHANGES);
      return;
    }
    const at = ids.indexOf(activeChange);
    const next = at < 0 ? (direction > 0 ? 0 : ids.length - 1) : (at + direction + ids.length) % ids.length;
    showChange(ids[next]);
  }

  // Accepts or rejects the change at the caret (else the one last shown), or
  // every change, as one undo step.
  function decideChange(accept, all) {
    if (!state.ready || !state.flow) return;
    if (EditorEdit.formLocked()) {
      toast(EditorEdit.FORM_LOCKED_MESSAGE);
      return;
    }
    if (all) {
      const groups = Track.groups(state.flow);
      if (!groups.size) {
        toast(NO_CHANGES);
        return;
      }
      if (EditorContext.history) EditorContext.history.commit(accept ? 'accept change' : 'reject change');
      for (const marks of groups.values()) Track.resolve(marks, accept);
      activeChange = null;
      markDirty(true);
      EditorContext.emit('repaginate');
      toast((accept ? 'Accepted ' : 'Rejected ') + groups.size + (groups.size === 1 ? ' change.' : ' changes.'));
      return;
    }
    const node = selectionStartNode();
    const here = node && state.flow.contains(node) ? Track.idAt(node) : null;
    const shown = activeChange && Track.elementsFor(state.flow, activeChange).length ? activeChange : null;
    const target = here || shown;
    if (!target) {
      toast(NO_CHANGE_HERE);
      return;
    }
    const ids = changeIds();
    const at = ids.indexOf(target);
    const following = at >= 0 && at + 1 < ids.length ? ids[at + 1] : null;
    if (EditorContext.history) EditorContext.history.commit(accept ? 'accept change' : 'reject change');
    if (accept) Track.accept(state.flow, target);
    else Track.reject(state.flow, target);
    markDirty(true);
    EditorContext.emit('repaginate');
    if (following) showChange(following);
    else activeChange = null;
  }

  // ---------------------------------------------------------------- comments

  function setCommentPane(open) {
    const pane = el('comments-pane');
    if (!pane) return;
    pane.hidden = !open;
    EditorPanes.fitSidePanes();
    const button = el('btn-comments-pane');
    if (button) button.setAttribute('aria-expanded', open ? 'true' : 'false');
    if (open) renderComments();
    if (state.ready) EditorContext.emit('applyZoom');
  }

  function showResolved() {
    const box = el('comments-show-resolved');
    return Boolean(box && box.checked);
  }

  // A time for the person's locale, medium date and short time; the stored
  // text when it cannot be read.
  let commentTimeFormat = null;

  function commentTime(at) {
    try {
      if (!commentTimeFormat) commentTimeFormat = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });
      return commentTimeFormat.format(new Date(at));
    } catch {
      return String(at || '');
    }
  }

  function commentEntry(entry, reply) {
    const box = document.createElement('div');
    box.className = reply ? 'comment-entry comment-reply' : 'comment-entry';
    const meta = document.createElement('span');
    meta.className = 'comment-meta';
    meta.textContent = (entry.author || 'Author') + ' · ' + commentTime(entry.at);
    box.appendChild(meta);
    if (entry.text) {
      const text = document.createElement('div');
      text.className = 'comment-text';
      text.textContent = entry.text;
      box.appendChild(text);
    }
    return box;
  }

  function paneButton(label, primary, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = primary ? 'btn-primary' : 'btn-secondary';
    b.textContent = label;
    b.addEventListener('click', onClick);
    return b;
  }

  // "Comment" on a draft or "Reply" on a thread: waits for the name, then
  // records the text.
  async function postComment(thread, box, button) {
    const text = box.value.trim();
    if (!text) {
      box.focus();
      return;
    }
    const loaded = state.loaded;
    button.disabled = true;
    const who = await whoIsCommenting();
    button.disabled = false;
    if (state.loaded !== loaded || !commentThreads().includes(thread)) return;
    if (!thread.text) {
      thread.text = text;
      thread.author = who;
      thread.at = reviewTime();
    } else {
      if (!Array.isArray(thread.replies)) thread.replies = [];
      thread.replies.push({ id: Comments.newId(), author: who, at: reviewTime(), text });
    }
    markDirty(true);
    renderComments();
  }

  function threadView(thread, elements) {
    const draft = !thread.text;
    const item = document.createElement('div');
    item.className = 'comment-thread' + (thread.id === activeComment ? ' is-active' : '') + (thread.resolved ? ' is-resolved' : '');
    const quote = document.createElement('div');
    const text = elements ? Comments.textOf(elements) : '';
    if (text) {
      quote.className = 'comment-quote';
      quote.textContent = text.length > QUOTE_LIMIT ? text.slice(0, QUOTE_LIMIT) + '…' : text;
    } else {
      quote.className = 'comment-detached';
      quote.textContent = DETACHED_QUOTE;
    }
    item.appendChild(quote);
    item.appendChild(commentEntry(thread, false));
    for (const reply of Array.isArray(thread.replies) ? thread.replies : []) {
      if (reply && typeof reply === 'object') item.appendChild(commentEntry(reply, true));
    }
    const box = document.createElement('textarea');
    box.placeholder = draft ? 'Write a comment' : 'Reply';
    box.setAttribute('aria-label', draft ? 'Comment' : 'Reply');
    item.appendChild(box);
    const actions = document.createElement('div');
    actions.className = 'comment-actions';
    const post = paneButton(draft ? 'Comment' : 'Reply', true, () => { postComment(thread, box, post); });
    actions.appendChild(post);
    if (!draft) {
      actions.appendChild(paneButton(thread.resolved ? 'Reopen' : 'Resolve', false, () => {
        thread.resolved = !thread.resolved;
        markDirty(true);
        renderComments();
      }));
    }
    actions.appendChild(paneButton(draft ? 'Cancel' : 'Delete', false, () => deleteComment(thread.id)));
    item.appendChild(actions);
    item.addEventListener('click', (e) => {
      if (e.target === box || actions.contains(e.target)) return;
      showComment(thread.id);
    });
    return { item, box };
  }

  // Draws the pane's list; `focusDraft` names a thread whose text box takes
  // the keyboard.
  function renderComments(focusDraft) {
    const flow = state.flow;
    const list = el('comments-list');
    if (!flow || !list) return;
    const threads = Comments.ordered(flow, commentThreads().filter((t) => t && typeof t === 'object'));
    const resolvedToo = showResolved();
    const shown = resolvedToo ? threads : threads.filter((t) => !t.resolved);
    const count = el('comments-count');
    if (count) count.textContent = threads.length ? threads.length + (threads.length === 1 ? ' comment' : ' comments') : '';
    list.replaceChildren();
    if (!shown.length) {
      const p = document.createElement('p');
      p.textContent = threads.length ? 'Every comment is resolved.' : 'No comments yet. Select text and choose New comment.';
      list.appendChild(p);
    }
    const byId = Comments.elementsById(flow);
    let focusBox = null;
    const items = document.createDocumentFragment();
    for (const thread of shown) {
      const view = threadView(thread, byId.get(thread.id));
      if (focusDraft && thread.id === focusDraft) focusBox = view.box;
      items.appendChild(view.item);
    }
    list.appendChild(items);
    if (focusBox) focusBox.focus();
    Comments.focus(flow, activeComment);
  }

  function commentAtCaret() {
    const node = selectionStartNode();
    if (!node || !state.flow || !state.flow.contains(node)) return null;
    return Comments.idsAt(node)[0] || null;
  }

  // A click on commented text makes its innermost comment the active one.
  function noteCommentAt(target) {
    const ids = Comments.idsAt(target);
    activeComment = ids.length ? ids[0] : null;
    Comments.focus(state.flow, activeComment);
    if (EditorPanes.commentPaneOpen()) renderComments();
  }

  function showComment(id) {
    activeComment = id;
    const first = Comments.select(state.doc, state.flow, id);
    if (first) EditorCaret.scrollToElement(first, 'center');
    Comments.focus(state.flow, id);
    if (EditorPanes.commentPaneOpen()) renderComments();
  }

  // Comments on the selection (a caret: the word around it); the thread is
  // recorded once the commenter's name is known, and its text box takes the
  // keyboard.
  async function newComment() {
    if (!state.ready || !EditorContext.history) return;
    if (EditorEdit.formLocked()) {
      toast(EditorEdit.FORM_LOCKED_MESSAGE);
      return;
    }
    const sel = EditorCaret.frameSelection();
    const range = sel && sel.rangeCount ? sel.getRangeAt(0) : null;
    if (!range || !state.flow.contains(range.commonAncestorContainer)) {
      toast(NO_SELECTION_TO_COMMENT);
      return;
    }
    const id = Comments.newId();
    EditorContext.history.commit('comment');
    if (!Comments.wrap(state.doc, state.flow, range.cloneRange(), id)) {
      toast(NOTHING_TO_COMMENT);
      return;
    }
    markDirty(true);
    const loaded = state.loaded;
    const author = await whoIsCommenting();
    if (state.loaded !== loaded) return;
    commentThreads().push({ id, author, at: reviewTime(), text: '', replies: [], resolved: false });
    activeComment = id;
    markDirty(true);
    scheduleLayout();
    setCommentPane(true);
    renderComments(id);
  }

  function deleteComment(id) {
    if (!state.ready || !state.flow) return;
    const target = (typeof id === 'string' && id) || activeComment || commentAtCaret();
    if (!target) {
      toast(NO_COMMENT_HERE);
      return;
    }
    if (EditorContext.history) EditorContext.history.commit('delete comment');
    Comments.unwrap(state.flow, target);
    state.comments = commentThreads().filter((t) => !t || t.id !== target);
    if (activeComment === target) activeComment = null;
    markDirty(true);
    scheduleLayout();
    renderComments();
  }

  function stepComment(direction) {
    if (!state.ready || !state.flow) return;
    const byId = Comments.elementsById(state.flow);
    const resolvedToo = showResolved();
    const threads = Comments.ordered(state.flow, commentThreads())
      .filter((t) => t && byId.has(t.id) && (resolvedToo || !t.resolved));
    if (!threads.length) {
      toast(NO_COMMENTS_TO_GO_TO);
      return;
    }
    const at = threads.findIndex((t) => t.id === activeComment);
    const next = at < 0 ? (direction > 0 ? 0 : threads.length - 1) : (at + direction + threads.length) % threads.length;
    showComment(threads[next].id);
  }

  // The threads a save keeps: those with text, or with a reply.
  function savedComments() {
    return commentThreads().filter((t) => t && typeof t === 'object' &&
      ((typeof t.text === 'string' && t.text.trim() !== '') || (Array.isArray(t.replies) && t.replies.length > 0)));
  }

  // A copy of the flow for a save, its pictures' data standing in (see
  // `PictureSources.markedCopy`): the wrappers of comments that are not saved
  // (drafts nobody wrote in) are left out, the text they held kept, and the
  // highlight of the comment in view is not written.
  function flowCopyForSave() {
    const made = PictureSources.markedCopy(state.flow);
    const copy = made.copy;
    Comments.focus(copy, null);
    const kept = new Set(savedComments().map((t) => t.id));
    for (const id of Comments.elementsById(copy).keys()) {
      if (!kept.has(id)) Comments.unwrap(copy, id);
    }
    return made;
  }

  // ---------------------------------------------------------------- the document and the controls

  // A document was opened: nothing is shown or active from the last one, and
  // an account check starts so the reviewer's name is known before it is needed.
  function reviewLoaded() {
    activeChange = null;
    activeComment = null;
    showTrackingButton();
    accountAuthor();
    if (EditorPanes.commentPaneOpen()) renderComments();
  }

  // A control that changes the document refuses in a locked form, as edit() does.
  function reviewEdit(fn) {
    return () => {
      if (!state.ready) return;
      if (EditorEdit.formLocked()) {
        toast(EditorEdit.FORM_LOCKED_MESSAGE);
        return;
      }
      fn();
    };
  }

  function wireReview() {
    const on = (id, type, fn) => {
      const node = el(id);
      if (node) node.addEventListener(type, fn);
    };
    on('btn-track', 'click', () => setTracking(!tracking()));
    on('btn-change-accept', 'click', () => decideChange(true, false));
    on('btn-change-reject', 'click', () => decideChange(false, false));
    on('btn-change-prev', 'click', () => stepChange(-1));
    on('btn-change-next', 'click', () => stepChange(1));
    on('btn-change-accept-all', 'click', () => decideChange(true, true));
    on('btn-change-reject-all', 'click', () => decideChange(false, true));
    on('btn-comment-new', 'click', reviewEdit(() => newComment()));
    on('btn-comment-prev', 'click', () => stepComment(-1));
    on('btn-comment-next', 'click', () => stepComment(1));
    on('btn-comments-pane', 'click', () => setCommentPane(!EditorPanes.commentPaneOpen()));
    on('btn-comment-delete', 'click', reviewEdit(() => deleteComment()));
    on('comments-close', 'click', () => setCommentPane(false));
    on('comments-show-resolved', 'change', () => renderComments());
  }

  root.EditorReview = { caretPoint, changeRecords, decideChange, deleteComment, flowCopyForSave, keepReviewer,
    newComment, noteCommentAt, renderComments, reviewLoaded, reviewTime, savedComments, setCommentPane, setTracking,
    stepChange, stepComment, syncReviewerField, tellUntracked, trackAuthor, trackDelete, trackInsertedSince,
    trackPasted, trackReplaceSelection, tracking, whoIsCommenting, wireReview };

})(typeof window !== 'undefined' ? window : globalThis);
