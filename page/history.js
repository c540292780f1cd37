// History: the editor's own undo and redo, by snapshots. The engine's undo stack is
// never used: half of the editor's operations change the tree behind the engine's back.
// A snapshot is { html, caret, page, beside?, pictures? } read through the editor's
// hooks: `beside` is what the document keeps beside its flow that undo puts back
// too (its running headers and footers), as a text compared like the markup. An
// entry keeps the markup with every data-URI picture replaced by a reference into a pool
// shared by all entries, so a picture costs one copy however many steps name it.
// Only the entry on top of each stack keeps its markup whole; each one below keeps what
// differs from the entry above it, so a long document's hundred steps of typing cost
// about one copy of its markup, not a hundred.
//
// A reader may hand the pictures apart: `pictures` a list of data URIs and the markup's
// img sources `History.pictureRef(n)` for the n-th. The pool then holds those strings
// themselves (the document's own, when the reader took them from its elements), so the
// history holds no copy of a picture, and reading a snapshot serialises no picture.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');
  const LIMIT = 120;
  const TYPING_PAUSE = 600; // ms of quiet that ends a burst of typing
  const SETTLE_AFTER = 40;  // ms after a step that its settled state is taken, unless needed sooner
  const WHOLE_BELOW_TOP = 2; // entries below the top that may hold their markup whole until `compact`

  // An img source naming the n-th of a snapshot's `pictures`.
  const PICTURE_REF = 'ruvivudod-history-picture:';
  function pictureRef(n) { return PICTURE_REF + n; }


  function randomPart() {
    const digits = '0123456789abcdefghijklmnopqrstuvwxyz';
    const bytes = new Uint8Array(8);
    const c = (typeof root.crypto !== 'undefined' && root.crypto) ||
      (typeof globalThis !== 'undefined' && globalThis.crypto);
    if (c && typeof c.getRandomValues === 'function') c.getRandomValues(bytes);
    else for (let i = 0; i < 8; i++) bytes[i] = Math.floor(Math.random() * 256);
    let out = '';
    for (let j = 0; j < 8; j++) out += digits.charAt(bytes[j] % 36);
    return out;
  }

  // Finds "<img" start tags from left to right in either case the serialiser may write,
  // each spelling searched again only once the scan has passed its last find.
  function imgFinder(html) {
    let lower = -2;
    let upper = -2;
    return function next(from) {
      for (;;) {
        if (lower !== -1 && lower < from) lower = html.indexOf('<img', from);
        if (upper !== -1 && upper < from) upper = html.indexOf('<IMG', from);
        const i = lower < 0 ? upper : upper < 0 ? lower : Math.min(lower, upper);
        if (i < 0) return -1;
        const c = html.charAt(i + 4);
        if (c === '' || /[\s/>]/.test(c)) return i;
        from = i + 4;
      }
    };
  }

  // Rewrites the first double-quoted src of every <img start tag: fn(value) answers the
  // replacement, or null to keep it. Scans with indexOf: the markup of a long document
  // runs to megabytes and a regular expression over all of it is many times slower.
  //
  // `own` asks for a string of its own (an entry kept in the stack must not hold on to
  // the whole markup it was cut from); otherwise the pieces are concatenated and the
  // engine joins them once, when the markup is put into the flow.
  function mapImgSrc(html, fn, own) {
    const nextImg = imgFinder(html);
    let at = nextImg(0);
    if (at < 0) return html;
    const out = [];
    let changed = false;
    let done = 0;
    while (at >= 0) {
      let from = -1;
      let to = -1;
      const tag = Text.readTag(html, at, (name, start, stop, quote) => {
        if (name !== 'src') return false;
        if (quote === '"') { from = start; to = stop; }
        return true;
      });
      if (!tag || tag === Text.TAG_EOF) break;
      if (from >= 0) {
        const next = fn(html.slice(from, to));
        if (next !== null) {
          out.push(html.slice(done, from), next);
          changed = true;
          done = to;
        }
      }
      at = nextImg(tag.end);
    }
    if (!changed) return html;
    out.push(html.slice(done));
    if (own) return out.join('');
    let joined = '';
    for (let k = 0; k < out.length; k++) joined += out[k];
    return joined;
  }

  // A string of its own: a slice of a long markup would keep the whole of it alive.
  function ownCopy(text) {
    return text.length ? JSON.parse(JSON.stringify(text)) : '';
  }

  const CHUNK = 1024;

  // How `older` differs from `newer`: the lengths of their common start and end (which
  // never overlap) and, of its own, what `older` has between them.
  function deltaOf(older, newer) {
    const max = Math.min(older.length, newer.length);
    let start = 0;
    while (start + CHUNK <= max && older.substr(start, CHUNK) === newer.substr(start, CHUNK)) start += CHUNK;
    while (start < max && older.charCodeAt(start) === newer.charCodeAt(start)) start += 1;
    const room = max - start;
    let end = 0;
    while (end + CHUNK <= room &&
        older.substr(older.length - end - CHUNK, CHUNK) === newer.substr(newer.length - end - CHUNK, CHUNK)) end += CHUNK;
    while (end < room && older.charCodeAt(older.length - 1 - end) === newer.charCodeAt(newer.length - 1 - end)) end += 1;
    return { start: start, end: end, middle: ownCopy(older.slice(start, older.length - end)) };
  }

  function applyDelta(newer, delta) {
    return newer.slice(0, delta.start) + delta.middle + newer.slice(newer.length - delta.end);
  }

  // A stack of entries whose top holds its markup (`html`); the others hold
  // `delta`, their markup as it differs from the entry above, once `compact`
  // has run. Working out a delta reads both markups whole (a few ms for a long
  // document), so a push leaves it to `compact`, which the history runs in a
  // task after the step: the key that made the step does not wait for it.
  function entryStack() {
    const items = [];
    return {
      get length() { return items.length; },
      top: function () { return items[items.length - 1]; },
      push: function (entry) {
        items.push(entry);
        // Steps faster than their tasks: the markups held whole stay few.
        let whole = 0;
        for (let i = 0; i + 1 < items.length; i++) if (items[i].html !== null) whole += 1;
        if (whole > WHOLE_BELOW_TOP) this.compact();
      },
      pop: function () {
        const entry = items.pop();
        const below = items[items.length - 1];
        if (entry && below && below.html === null) {
          below.html = applyDelta(entry.html, below.delta);
          below.delta = null;
        }
        return entry;
      },
      // Every entry below the top that still holds its markup comes to hold
      // its delta, the lowest first: each is taken against the markup above it.
      compact: function () {
        for (let i = 0; i + 1 < items.length; i++) {
          const e = items[i];
          if (e.html === null) continue;
          e.delta = deltaOf(e.html, items[i + 1].html);
          e.html = null;
        }
      },
      // The bottom entry depends on none: it goes as it is.
      shift: function () { items.shift(); },
      forEach: function (fn) { items.forEach(fn); },
      markupLength: function () {
        let n = 0;
        items.forEach((e) => { n += e.html !== null ? e.html.length : e.delta.middle.length; });
        return n;
      },
    };
  }

  function create(options) {
    options = options || {};
    const read = options.read;
    const write = options.write;
    const onChange = options.onChange;
    const readCaret = options.caret;
    const setTimer = options.setTimeout || function (f, ms) { return setTimeout(f, ms); };
    const clearTimer = options.clearTimeout || function (t) { clearTimeout(t); };

    let past = entryStack();
    let future = entryStack();
    let timer = null;
    let settled = null;
    let lastStamp = null; // when the last key of typing was typed
    let suspended = false;
    let settleDue = null; // the timer that takes the settled state after a step
    let counter = 0;
    const pool = new Map();     // key -> data URI
    const reverse = new Map();  // data URI -> key
    const token = 'ruvivudod-history-' + randomPart() + ':';
    const tokenValue = new RegExp('^' + token.replace(/[-:]/g, '\\$&') + '(\\d+)$');

    // A reader may also give the markup alone; its writer then gets the markup back.
    let markupOnly = false;

    function snapshot() {
      const s = read ? read() : null;
      if (typeof s === 'string') {
        markupOnly = true;
        return { html: s, caret: null, page: null };
      }
      return s && typeof s.html === 'string' ? s : null;
    }

    function pack(snap, label) {
      const refs = new Set();
      const given = Array.isArray(snap.pictures) ? snap.pictures : [];
      const html = mapImgSrc(snap.html, (value) => {
        let uri = null;
        if (value.startsWith(PICTURE_REF)) {
          const n = Number(value.slice(PICTURE_REF.length));
          if (!Number.isInteger(n) || n < 0 || n >= given.length) return null;
          uri = String(given[n]);
        } else if (value.length < 6 || value.slice(0, 5).toLowerCase() !== 'data:') {
          return null;
        }
        let key = reverse.get(uri === null ? value : uri);
        if (key === undefined) {
          counter += 1;
          key = String(counter);
          // A handed picture is kept as it came. A value read from the markup gets a
          // copy of its own: it is a slice of the whole snapshot's markup, which the
          // pool would otherwise keep alive with it.
          const own = uri !== null ? uri : ownCopy(value);
          pool.set(key, own);
          reverse.set(own, key);
        }
        refs.add(key);
        return token + key;
      }, true);
      return { html: html, delta: null, refs: refs, caret: snap.caret, page: snap.page, beside: snap.beside, label: label || '' };
    }

    function unpack(entry) {
      const html = mapImgSrc(entry.html, (value) => {
        const m = tokenValue.exec(value);
        if (!m) return null;
        const uri = pool.get(m[1]);
        return uri === undefined ? null : uri;
      });
      return { html: html, caret: entry.caret, page: entry.page, beside: entry.beside };
    }

    function sweep() {
      const live = new Set();
      const note = (e) => { e.refs.forEach((k) => { live.add(k); }); };
      past.forEach(note);
      future.forEach(note);
      pool.forEach((uri, key) => {
        if (!live.has(key)) { pool.delete(key); reverse.delete(uri); }
      });
    }

    function tell() {
      if (typeof onChange === 'function') onChange(state());
    }

    function push(entry) {
      past.push(entry);
      while (past.length > LIMIT) past.shift();
      future = entryStack();
      sweep();
      tell();
    }

    function takeSettled() {
      dropSettleDue();
      settled = snapshot();
    }

    function dropSettleDue() {
      if (settleDue === null) return;
      clearTimer(settleDue);
      settleDue = null;
    }

    // After a recorded step (or an undo) the settled state is the document once the
    // step has run, so the next burst of typing is an entry of its own and not a copy
    // of the step's. The step runs in the same task as its commit, so the state is
    // taken in a task after it: a snapshot of a long document is a few ms that the
    // key of the step would otherwise wait for before its frame. Anything that comes
    // first and would change the document takes it at once (`settleIfDue`: typing
    // about to land, the next step, an undo).
    function queueSettle() {
      if (settleDue !== null) return;
      settleDue = setTimer(() => {
        settleDue = null;
        past.compact();
        future.compact();
        if (timer === null && !suspended) takeSettled();
      }, SETTLE_AFTER);
    }

    function settleIfDue() {
      if (settleDue === null) return;
      dropSettleDue();
      if (timer === null && !suspended) takeSettled();
    }

    function commit(label) {
      if (suspended) return;
      const due = settleDue !== null;
      dropSettleDue();
      const snap = snapshot();
      // Nothing changed since the step before: its settled state is this one.
      if (due && timer === null) settled = snap;
      if (!snap) return;
      const entry = pack(snap, label);
      const last = past.top();
      if (last && last.html === entry.html && last.beside === entry.beside) {
        if (entry.refs.size) sweep(); // drop keys this comparison alone introduced
        return;
      }
      push(entry);
      lastStamp = null;
      queueSettle();
    }

    // A burst of typing changed the flow; `stamp`, when given, is when the key
    // was typed (its event's time stamp, in ms).
    function typed(stamp) {
      if (suspended) return;
      // A key typed within a pause of the one before belongs to its burst even
      // when the pause timer has run meanwhile: a page held up (a long layout,
      // a slow frame) takes keys late, and cutting the burst there would make
      // one undo take back only the letters after the hold-up.
      const sameBurst = typeof stamp === 'number' && lastStamp !== null && stamp >= lastStamp &&
        stamp - lastStamp < TYPING_PAUSE;
      if (typeof stamp === 'number') lastStamp = stamp;
      // Typing in the flow took the settled state as it was about to land
      // (`willType`); typing reported before its change (the header box) takes it here.
      settleIfDue();
      if (timer === null && settled && !sameBurst) push(pack(settled, 'typing'));
      if (timer !== null) clearTimer(timer);
      timer = setTimer(() => {
        timer = null;
        takeSettled();
        tell();
      }, TYPING_PAUSE);
    }

    // Typing is about to change the flow. When this begins a burst, the settled state
    // takes the caret as it is now, so undoing the burst puts the caret where the
    // typing began, not where it stood when the document was last quiet (the start,
    // for a document just opened).
    function willType() {
      if (suspended) return;
      settleIfDue();
      if (timer !== null || !settled || typeof readCaret !== 'function') return;
      settled = { html: settled.html, caret: readCaret(), page: settled.page, beside: settled.beside, pictures: settled.pictures };
    }

    function flush() {
      if (timer === null) return;
      clearTimer(timer);
      timer = null;
      takeSettled();
    }

    function restore(entry) {
      suspended = true;
      try {
        const snap = unpack(entry);
        write(markupOnly ? snap.html : snap);
      } finally {
        suspended = false;
      }
    }

    // Moves one entry from `from` to the document, keeping the current
    // state on `to`, so undo and redo are the same step in mirror.
    function travel(from, to) {
      if (!from.length) return false;
      lastStamp = null;
      const due = settleDue !== null;
      dropSettleDue();
      const current = snapshot();
      if (due && timer === null) settled = current;
      const entry = from.pop();
      if (current) to.push(pack(current, ''));
      try {
        restore(entry);
      } finally {
        sweep();
        queueSettle();
        tell();
      }
      return true;
    }

    function undo() {
      flush();
      return travel(past, future);
    }

    function redo() {
      return travel(future, past);
    }

    function reset() {
      if (timer !== null) { clearTimer(timer); timer = null; }
      dropSettleDue();
      past = entryStack();
      future = entryStack();
      lastStamp = null;
      sweep();
      takeSettled();
      tell();
    }

    // The document grew at its end by `more` (the markup of blocks a long flow
    // puts in after it took typing; `pictures` as a reader hands them): every
    // state held gets them too, so that no undo or redo takes them away. An
    // entry held as its difference from the one above keeps it: both grew by
    // the same end.
    function extend(more, pictures) {
      if (!more) return;
      const packed = pack({ html: more, pictures: pictures }, '');
      const grow = (e) => {
        if (e.html !== null) e.html += packed.html;
        else e.delta.end += packed.html.length;
        packed.refs.forEach((k) => { e.refs.add(k); });
      };
      past.forEach(grow);
      future.forEach(grow);
      if (settled) {
        const had = Array.isArray(settled.pictures) ? settled.pictures : [];
        const given = Array.isArray(pictures) ? pictures : [];
        const tail = given.length && had.length ? mapImgSrc(more, (value) => {
          if (!value.startsWith(PICTURE_REF)) return null;
          const n = Number(value.slice(PICTURE_REF.length));
          return Number.isInteger(n) ? pictureRef(n + had.length) : null;
        }) : more;
        settled = Object.assign({}, settled, { html: settled.html + tail, pictures: had.concat(given) });
      }
      sweep();
    }

    // Takes the settled state now; for steps that finish after their task (a paste
    // that waits for its pictures).
    function settle() {
      if (timer === null && !suspended) takeSettled();
    }

    function state() {
      return { canUndo: past.length > 0, canRedo: future.length > 0, depth: past.length };
    }

    function stats() {
      let bytes = 0;
      pool.forEach((uri) => { bytes += uri.length; });
      return {
        depth: past.length, redoDepth: future.length, pictures: pool.size, pictureBytes: bytes,
        markupLength: past.markupLength() + future.markupLength(),
        // A step's settled state, or the end of a burst of typing, still to be taken.
        settling: settleDue !== null || timer !== null,
      };
    }

    return {
      commit: commit,
      typed: typed,
      willType: willType,
      flush: flush,
      undo: undo,
      redo: redo,
      reset: reset,
      extend: extend,
      settle: settle,
      state: state,
      stats: stats,
    };
  }

  const History = { create: create, pictureRef: pictureRef, LIMIT: LIMIT, TYPING_PAUSE: TYPING_PAUSE };

  root.History = History;
  if (typeof module !== 'undefined' && module.exports) module.exports = History;
})(typeof window !== 'undefined' ? window : globalThis);
