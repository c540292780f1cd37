// Spelling: the page's own spell checker. It underlines misspelt words in the
// document frame with the engine's custom highlights, so the document itself
// is never touched: no element, attribute or style is added to it, undo,
// saving and recovery never see the checker, and the document is not marked
// modified. Words are found with Intl.Segmenter and asked of the native
// Hunspell checker (`spell_check_words`) in batches; answers are kept until
// `refresh()`. Each word is checked in the language its text is marked with
// (the nearest `lang` of its run or block), else the document's, with the
// dictionary that serves that language; the words of a language with none
// installed are left alone, and the checker says so once (`missing`). The
// blocks on screen are checked first, the rest in slices of
// at most 8 ms that give way to input; an edit re-checks only the blocks it
// changed. The misspelt words of the whole document are known, but only those
// within a screen of the one shown are in the highlight: the engine's cost of
// adding a range and of painting grows with the ranges a highlight holds, so
// a long document's thousands of underlines are drawn as they come near. A
// word is kept as where it lies (text node and offset); it becomes a range
// only while it is drawn, since the engine updates every live range of the
// document on every change to it, and a layout pass makes thousands.
// A dictionary judges the words of its own script only: Persian in a
// document checked in English is left alone, as it would be with no
// dictionary for it.
(function (root) {
  'use strict';

  const HIGHLIGHT = 'ruvivudod-misspelt';
  const SLICE_MS = 8;
  const REVEAL_MS = 30;        // from a scroll, a zoom or a slice to drawing what came near
  const BATCH = 2000;          // words in one spell_check_words (the native side takes 10,000)
  const LONGEST = 100;         // bytes; longer words are not judged
  const SUGGESTIONS = 5;
  const BLOCK_TAGS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'TD', 'TH', 'DT', 'DD',
    'BLOCKQUOTE', 'PRE', 'DIV', 'FIGCAPTION', 'CAPTION', 'ARTICLE', 'SECTION', 'ASIDE', 'HEADER', 'FOOTER']);
  const SKIP_TAGS = new Set(['SCRIPT', 'STYLE', 'MATH', 'SVG', 'CODE', 'KBD', 'SAMP', 'TEXTAREA', 'NOSCRIPT']);
  // Longhands only: the engine drops the text-decoration shorthand inside
  // ::highlight(), which would leave the words unmarked.
  const STYLE_RULE = '::highlight(' + HIGHLIGHT + '){text-decoration-line:underline;text-decoration-style:wavy;' +
    'text-decoration-color:#d93025;text-decoration-thickness:1.5px;text-decoration-skip-ink:none;text-underline-offset:2px}';

  // A token that is an address: a URL, a domain with a path, or an e-mail.
  const ADDRESS = /^(?:[a-z][a-z0-9+.-]*:\/\/|www\.|mailto:)|@[^@\s]+\.[^@\s]+|^[^\s/]+\.[a-z]{2,}\//i;
  const DIGIT = /\p{Nd}/u;
  const LETTER = /\p{L}/u;
  const EDGE_MARKS = /^['\u2019]+|['\u2019]+$/g;

  function utf8Length(text) {
    let n = 0;
    for (const ch of text) {
      const c = ch.codePointAt(0);
      n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return n;
  }

  // A test for the letters of the script a dictionary's language is written
  // in ("en_GB" → Latin), or null when it cannot be told (every word is then
  // judged).
  function scriptTest(code) {
    try {
      const script = new Intl.Locale(String(code).replace(/_/g, '-')).maximize().script;
      return script ? new RegExp('\\p{Script=' + script + '}', 'u') : null;
    } catch {
      return null;
    }
  }

  // Only a token holding one of these can be an address.
  const MAYBE_ADDRESS = /[/@]|www\.|mailto:/i;

  function isMark(c) {
    return c === "'" || c === '\u2019';
  }

  // The whitespace-delimited tokens of a text that are addresses, as
  // [start, end) pairs in order; none for most texts, which hold no address.
  function addressesIn(text) {
    const out = [];
    if (!MAYBE_ADDRESS.test(text)) return out;
    const token = /\S+/g;
    for (let m = token.exec(text); m; m = token.exec(text)) {
      if (ADDRESS.test(m[0])) out.push([m.index, m.index + m[0].length]);
    }
    return out;
  }

  // The words of a text that are to be checked, with their offsets: word-like
  // segments holding a letter and no digit, inside no address, apostrophes at
  // their ends dropped, over one character and at most 100 bytes.
  function wordsOf(text, segmenter) {
    const out = [];
    const addresses = addressesIn(text);
    let next = 0;  // the first address that may still hold a word
    for (const seg of segmenter.segment(text)) {
      if (!seg.isWordLike) continue;
      let word = seg.segment;
      let start = seg.index;
      if (isMark(word[0]) || isMark(word[word.length - 1])) {
        const trimmed = word.replace(EDGE_MARKS, '');
        start += word.indexOf(trimmed);
        word = trimmed;
      }
      if (word.length < 2 || !LETTER.test(word) || DIGIT.test(word)) continue;
      // A UTF-16 unit is at most 3 bytes of UTF-8.
      if (word.length * 3 > LONGEST && utf8Length(word) > LONGEST) continue;
      while (next < addresses.length && addresses[next][1] <= start) next += 1;
      if (next < addresses.length && addresses[next][0] <= start) continue;
      out.push({ word, start, end: start + word.length });
    }
    return out;
  }

  function canAttach(win) {
    return Boolean(win && win.CSS && win.CSS.highlights && typeof win.Highlight === 'function' &&
      typeof Intl === 'object' && typeof Intl.Segmenter === 'function');
  }

  function attach(options) {
    const doc = options && options.doc;
    const flow = options && options.flow;
    const invoke = options && options.invoke;
    const win = doc && doc.defaultView;
    if (!doc || !flow || typeof invoke !== 'function' || !canAttach(win)) return null;
    const checker = new Checker(doc, flow, invoke, options);
    checker.adoptSheet();
    return checker;
  }

  function Checker(doc, flow, invoke, options) {
    this.doc = doc;
    this.flow = flow;
    this.invoke = invoke;
    this.edit = typeof options.edit === 'function' ? options.edit : null;
    this.say = typeof options.say === 'function' ? options.say : null;
    this.missing = typeof options.missing === 'function' ? options.missing : null;
    this.language = String(options.language || 'en');  // the document's
    this.win = doc.defaultView;
    this.segmenter = null;
    this.enabled = false;
    this.dictionaries = new Map(); // language tag, lower case → { code (null: none), script }, or { pending }
    this.awaiting = new Map();     // language tag, lower case → the blocks that wait for its dictionary
    this.answers = new Map();      // dictionary code + ' ' + word → true (correct) or false
    this.ignored = new Set();      // words ignored for this session, in every language
    this.asked = new Set();        // the keys of words on their way to the native side
    this.blocks = new Map();       // block → its misspelt words [{word, code, a, b, range}]
    this.parsed = new WeakMap();   // block → { pieces, words } until the block changes, SETTLED once it needs none
    this.shown = new Set();        // blocks whose ranges are in the highlight
    this.order = null;             // the blocks in document order, until blocks come or go
    this.revealing = 0;            // a timer is set to draw what came near
    this.revealDue = 0;            // when that timer should have fired
    this.onMove = () => this.revealSoon();
    this.resizes = null;           // watches the frame's stage for zooms
    this.dirty = new Set();        // blocks to check
    this.waiting = new Set();      // blocks whose words are being asked
    this.timer = 0;
    this.soon = null;              // a zero-delay slice is posted on the channel
    this.channel = null;
    this.observer = null;
    this.generation = 0;           // bumped by refresh and disable: late answers are dropped
    this.highlight = new this.win.Highlight();
    this.highlight.priority = 1;
    this.sheet = null;
    // The checker's own figures (ms from its start), read by the benchmark:
    // when the dictionary was known, the blocks ordered, the first answer
    // came and the page's thread was first free (a layout of the document
    // may hold it), the first underlines, the whole document; the slices,
    // their time in all and the longest.
    this.stats = { checks: 0, words: 0, longest: 0, started: 0, firstPaint: 0, done: 0, slices: 0, busy: 0 };
  }

  Checker.prototype.setEnabled = function setEnabled(on) {
    if (on && !this.enabled) {
      this.enabled = true;
      this.install();
      this.start();
    } else if (!on && this.enabled) {
      this.enabled = false;
      this.stop();
    }
  };

  Checker.prototype.refresh = function refresh() {
    this.answers.clear();
    this.parsed = new WeakMap();  // a settled block was settled by the answers just dropped
    this.asked.clear();
    this.dictionaries.clear();    // a dictionary may have been added or removed
    if (!this.enabled) return;
    this.stop();
    this.enabled = true;
    this.install();
    this.start();
  };

  // The document's language, which the text marked with none is checked in;
  // taken by the next refresh (or start).
  Checker.prototype.setLanguage = function setLanguage(lang) {
    const next = String(lang || 'en');
    if (next === this.language) return;
    this.language = next;
    this.parsed = new WeakMap();
  };

  Checker.prototype.destroy = function destroy() {
    this.enabled = false;
    this.stop();
  };

  // The underline's style, as a sheet adopted by the frame's document (it is
  // no node of the document, so it is never saved). It is adopted once, when
  // the checker is attached and the frame holds at most the first pages, and
  // stays while checking is off (it styles only the checker's highlight,
  // which is then gone): a sheet adopted or dropped restyles every element of
  // the document, a second at a thousand pages.
  Checker.prototype.adoptSheet = function adoptSheet() {
    const win = this.win;
    if (!this.sheet && typeof win.CSSStyleSheet === 'function') {
      try {
        this.sheet = new win.CSSStyleSheet();
        this.sheet.replaceSync(STYLE_RULE);
      } catch {
        this.sheet = null;
      }
    }
    if (this.sheet && !this.doc.adoptedStyleSheets.includes(this.sheet)) {
      this.doc.adoptedStyleSheets = this.doc.adoptedStyleSheets.concat([this.sheet]);
    }
  };

  Checker.prototype.install = function install() {
    this.adoptSheet();
    this.win.CSS.highlights.set(HIGHLIGHT, this.highlight);
  };

  Checker.prototype.stop = function stop() {
    this.generation += 1;
    if (this.timer) this.win.clearTimeout(this.timer);
    this.timer = 0;
    this.soon = null;
    if (this.observer) this.observer.disconnect();
    this.observer = null;
    this.highlight.clear();
    this.shown.clear();
    this.order = null;
    this.listen(false);
    this.blocks.clear();
    this.dirty.clear();
    this.waiting.clear();
    this.awaiting.clear();
    // A dictionary still being asked for is asked again by the next start.
    for (const [tag, d] of Array.from(this.dictionaries)) if (d.pending) this.dictionaries.delete(tag);
    try {
      if (this.win.CSS.highlights.get(HIGHLIGHT) === this.highlight) this.win.CSS.highlights.delete(HIGHLIGHT);
    } catch {
      // the frame's document is gone
    }
  };

  Checker.prototype.start = function start() {
    this.stats = { checks: 0, words: 0, longest: 0, started: now(), firstPaint: 0, done: 0, slices: 0, busy: 0 };
    try {
      this.segmenter = new Intl.Segmenter(this.language, { granularity: 'word' });
    } catch {
      this.segmenter = new Intl.Segmenter('en', { granularity: 'word' });
    }
    this.win.setTimeout(() => {
      this.stats.free = now() - this.stats.started;
    }, 0);
    // The document's dictionary is asked for at once; the native side loads
    // it on its first use and the engine its word-break data on the first
    // segmenting: both start now, beside the first slice, rather than inside it.
    this.dictionaryOf(this.language);
    Array.from(this.segmenter.segment('warm up'));
    this.observe();
    this.listen(true);
    this.markAll();
    this.stats.marked = now() - this.stats.started;
    this.schedule(0);
  };

  // The dictionary that serves a language tag: { code, script } once known
  // (code null when none serves it), or null while it is being asked for;
  // the blocks that wait for it are checked again when the answer comes.
  Checker.prototype.dictionaryOf = function dictionaryOf(lang) {
    const tag = lang.toLowerCase();
    const known = this.dictionaries.get(tag);
    if (known) return known.pending ? null : known;
    const entry = { pending: true };
    const generation = this.generation;
    this.dictionaries.set(tag, entry);
    Promise.resolve().then(() => this.invoke('spell_resolve', { lang })).then((p) => p, () => null).then((prepared) => {
      if (generation !== this.generation || this.dictionaries.get(tag) !== entry) return;
      const code = prepared && typeof prepared.code === 'string' && prepared.code ? prepared.code : null;
      this.dictionaries.set(tag, { code, script: code ? scriptTest(code) : null });
      if (tag === this.language.toLowerCase() && !this.stats.resolved) this.stats.resolved = now() - this.stats.started;
      if (code) {
        Promise.resolve().then(() => this.invoke('spell_check_words', { code, words: [] })).catch(() => {});
      } else if (prepared && this.missing) {
        this.missing(lang, prepared);
      }
      const blocks = this.awaiting.get(tag);
      this.awaiting.delete(tag);
      if (blocks) blocks.forEach((b) => this.changed(b));
      this.schedule(0);
    });
    return null;
  };

  Checker.prototype.waitFor = function waitFor(lang, block) {
    const tag = lang.toLowerCase();
    let blocks = this.awaiting.get(tag);
    if (!blocks) this.awaiting.set(tag, (blocks = new Set()));
    blocks.add(block);
  };

  // The language of a node's text: the nearest `lang` within the flow, else
  // the document's.
  Checker.prototype.languageAt = function languageAt(node) {
    for (let n = node; n && n.nodeType === 1; n = n.parentNode) {
      if (n.hasAttribute('lang')) return n.getAttribute('lang');
      if (n === this.flow) break;
    }
    return this.language;
  };

  Checker.prototype.observe = function observe() {
    const MO = this.win.MutationObserver;
    this.observer = new MO((records) => {
      for (const r of records) {
        const block = this.blockOf(r.target);
        if (block) this.changed(block);
        if (r.type === 'childList') {
          this.order = null;
          r.addedNodes.forEach((n) => {
            if (n.nodeType === 1) this.blocksIn(n).forEach((b) => this.changed(b));
          });
          r.removedNodes.forEach((n) => this.forgetWithin(n));
        }
      }
      this.schedule(30);
    });
    this.observer.observe(this.flow, { subtree: true, childList: true, characterData: true });
  };

  Checker.prototype.changed = function changed(block) {
    this.parsed.delete(block);
    this.dirty.add(block);
  };

  // Blocks that left the document take their underlines with them.
  Checker.prototype.forgetWithin = function forgetWithin(node) {
    for (const block of Array.from(this.blocks.keys())) {
      if (block === node || (node.contains && node.contains(block))) this.clearBlock(block);
    }
  };

  Checker.prototype.blockOf = function blockOf(node) {
    let n = node && node.nodeType === 1 ? node : node && node.parentNode;
    while (n && n !== this.flow) {
      if (n.nodeType === 1 && BLOCK_TAGS.has(n.tagName)) return n;
      n = n.parentNode;
    }
    return n === this.flow ? this.flow : null;
  };

  Checker.prototype.blocksIn = function blocksIn(node) {
    const out = [];
    if (BLOCK_TAGS.has(node.tagName) || node === this.flow) out.push(node);
    node.querySelectorAll && node.querySelectorAll(Array.from(BLOCK_TAGS).join(',')).forEach((b) => out.push(b));
    if (!out.length) {
      const b = this.blockOf(node);
      if (b) out.push(b);
    }
    return out;
  };

  // Every block is to be checked, those on screen first: the blocks are in
  // document order, so the first one on screen is found by halving, and the
  // dirty set (which keeps its insertion order) starts there.
  Checker.prototype.markAll = function markAll() {
    const all = this.blocksIn(this.flow).filter((b) => b !== this.flow);
    this.order = all;
    let lo = 0;
    let hi = all.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.below(all[mid])) hi = mid;
      else lo = mid + 1;
    }
    let end = lo;
    while (end < all.length && end - lo < 200 && this.onScreen(all[end])) end += 1;
    all.slice(lo, end).forEach((b) => this.dirty.add(b));
    this.dirty.add(this.flow);
    all.forEach((b) => this.dirty.add(b));
  };

  // Whether a block ends below the top of the screen.
  Checker.prototype.below = function below(block) {
    const frame = this.win.frameElement;
    const r = block.getBoundingClientRect();
    if (!frame) return r.bottom > 0;
    const f = frame.getBoundingClientRect();
    const scale = frame.offsetHeight ? f.height / frame.offsetHeight : 1;
    return f.top + r.bottom * scale > 0;
  };

  // The next slice: after `delay` ms, or, with none, as the next task. A
  // chain of zero timers is held to 4 ms apiece by the engine, a third of
  // each slice, so a zero delay goes through a message channel instead; both
  // are tasks, so input waiting in between is handled first.
  Checker.prototype.schedule = function schedule(delay) {
    if (this.timer || this.soon || !this.enabled) return;
    if (!delay && typeof this.win.MessageChannel === 'function') {
      if (!this.channel) {
        this.channel = new this.win.MessageChannel();
        this.channel.port1.onmessage = () => {
          const run = this.soon;
          this.soon = null;
          if (run && run.generation === this.generation) this.work();
        };
      }
      this.soon = { generation: this.generation };
      this.channel.port2.postMessage(0);
      return;
    }
    this.timer = this.win.setTimeout(() => {
      this.timer = 0;
      this.work();
    }, delay);
  };

  // Whether a block is on screen: the frame is scaled and scrolled inside
  // the editor's window, so its box is measured there.
  Checker.prototype.onScreen = function onScreen(block) {
    const frame = this.win.frameElement;
    const top = frame && frame.ownerDocument && frame.ownerDocument.defaultView;
    const r = block.getBoundingClientRect();
    if (!frame || !top) return r.bottom > 0 && r.top < this.win.innerHeight;
    const f = frame.getBoundingClientRect();
    const scale = frame.offsetHeight ? f.height / frame.offsetHeight : 1;
    const y0 = f.top + r.top * scale;
    const y1 = f.top + r.bottom * scale;
    return y1 > 0 && y0 < top.innerHeight;
  };

  // The vertical span of the frame's own coordinates that lies within a
  // screen of the one shown (the frame is scaled and scrolled inside the
  // editor's window).
  Checker.prototype.nearSpan = function nearSpan() {
    const frame = this.win.frameElement;
    const top = frame && frame.ownerDocument && frame.ownerDocument.defaultView;
    if (!frame || !top) {
      const h = this.win.innerHeight;
      return { y0: -h, y1: 2 * h };
    }
    const f = frame.getBoundingClientRect();
    const scale = frame.offsetHeight && f.height ? f.height / frame.offsetHeight : 1;
    const h = top.innerHeight / scale;
    const y = -f.top / scale;
    return { y0: y - h, y1: y + 2 * h };
  };

  function near(block, span) {
    const r = block.getBoundingClientRect();
    return r.bottom > span.y0 && r.top < span.y1;
  }

  // A range over the word where it was found, or null when the text there
  // changed since (the block is then checked again soon).
  Checker.prototype.rangeOf = function rangeOf(m) {
    if (!m.a.node.isConnected || !m.b.node.isConnected) return null;
    const range = this.doc.createRange();
    try {
      range.setStart(m.a.node, m.a.offset);
      range.setEnd(m.b.node, m.b.offset);
    } catch {
      return null;
    }
    return range.toString().replace(EDGE_MARKS, '') === m.word ? range : null;
  };

  Checker.prototype.show = function show(block, marks) {
    if (!this.stats.firstPaint) this.stats.firstPaint = now() - this.stats.started;
    for (const m of marks) {
      m.range = this.rangeOf(m);
      if (m.range) this.highlight.add(m.range);
    }
    this.shown.add(block);
  };

  Checker.prototype.hide = function hide(block) {
    const marks = this.blocks.get(block);
    if (marks) {
      for (const m of marks) {
        if (m.range) this.highlight.delete(m.range);
        m.range = null;
      }
    }
    this.shown.delete(block);
  };

  // Puts the underlines of the blocks that came near the screen into the
  // highlight and takes out those of the blocks that left it.
  Checker.prototype.reveal = function reveal() {
    if (!this.enabled || !this.flow.isConnected) return;
    const span = this.nearSpan();
    for (const block of Array.from(this.shown)) {
      if (!block.isConnected || !near(block, span)) this.hide(block);
    }
    if (!this.order) this.order = this.blocksIn(this.flow).filter((b) => b !== this.flow);
    const all = this.order;
    let lo = 0;
    let hi = all.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (all[mid].getBoundingClientRect().bottom > span.y0) hi = mid;
      else lo = mid + 1;
    }
    for (let i = lo; i < all.length; i += 1) {
      const block = all[i];
      if (block.getBoundingClientRect().top >= span.y1) break;
      const marks = this.blocks.get(block);
      if (marks && !this.shown.has(block)) this.show(block, marks);
    }
  };

  // A timer, not an animation frame: the engine may hold back a frame's
  // animation frames for as long as it paints nothing new in it.
  Checker.prototype.revealSoon = function revealSoon() {
    if (this.revealing || !this.enabled) return;
    this.revealDue = now() + REVEAL_MS;
    this.revealing = this.win.setTimeout(() => {
      this.revealing = 0;
      this.reveal();
    }, REVEAL_MS);
  };

  // Scrolling, zooming and resizing the window bring other blocks near.
  Checker.prototype.listen = function listen(on) {
    const frame = this.win.frameElement;
    const top = frame && frame.ownerDocument && frame.ownerDocument.defaultView;
    const targets = [this.win].concat(top && top !== this.win ? [top] : []);
    for (const t of targets) {
      try {
        if (on) {
          t.addEventListener('scroll', this.onMove, { capture: true, passive: true });
          t.addEventListener('resize', this.onMove, { passive: true });
        } else {
          t.removeEventListener('scroll', this.onMove, { capture: true });
          t.removeEventListener('resize', this.onMove);
        }
      } catch {
        // the window is gone
      }
    }
    // A zoom scales the frame and resizes the stage around it.
    if (this.resizes) this.resizes.disconnect();
    this.resizes = null;
    const stage = frame && frame.parentElement;
    if (on && stage && top && typeof top.ResizeObserver === 'function') {
      this.resizes = new top.ResizeObserver(this.onMove);
      this.resizes.observe(stage);
    }
    if (!on && this.revealing) {
      this.win.clearTimeout(this.revealing);
      this.revealing = 0;
    }
  };

  // One slice: the dirty blocks on screen first, then the rest, for at most
  // 8 ms; the words not yet known are asked in one batch.
  Checker.prototype.work = function work() {
    // Most text is in the document's language: nothing is read before its
    // dictionary is known (the answer schedules the first slice), so that
    // no block is read twice.
    if (!this.enabled || !this.dictionaryOf(this.language)) return;
    const t0 = now();
    const generation = this.generation;
    const unknown = new Map();  // dictionary code → words
    let count = 0;
    const asking = [];
    for (const block of this.dirty) {
      if (now() - t0 > SLICE_MS || count >= BATCH) break;
      this.dirty.delete(block);
      if (!block.isConnected || !this.flow.contains(block)) {
        this.clearBlock(block);
        continue;
      }
      const words = this.paintBlock(block);
      let missing = false;
      for (const w of words) {
        if (!this.answers.has(w.key) && !this.ignored.has(w.word)) {
          missing = true;
          if (this.asked.has(w.key)) continue;
          let list = unknown.get(w.code);
          if (!list) unknown.set(w.code, (list = new Set()));
          if (!list.has(w.word)) {
            list.add(w.word);
            count += 1;
          }
        }
      }
      if (missing) {
        this.waiting.add(block);
        asking.push(block);
      }
    }
    const spent = now() - t0;
    if (spent > this.stats.longest) this.stats.longest = spent;
    this.stats.slices += 1;
    this.stats.busy += spent;
    unknown.forEach((list, code) => this.ask(code, Array.from(list), generation));
    // What is near is looked at again (pages laid out again move blocks):
    // at once for the first underlines, or when the timer is overdue behind
    // a run of slices; else soon.
    if ((!this.shown.size && this.blocks.size) || (this.revealing && now() >= this.revealDue)) {
      this.win.clearTimeout(this.revealing);
      this.revealing = 0;
      this.reveal();
    } else {
      this.revealSoon();
    }
    if (this.dirty.size) this.schedule(0);
    else if (!this.asked.size && !this.awaiting.size && !this.stats.done) this.stats.done = now() - this.stats.started;
  };

  Checker.prototype.ask = function ask(code, words, generation) {
    const keys = words.map((w) => code + ' ' + w);
    keys.forEach((k) => this.asked.add(k));
    this.stats.checks += 1;
    this.stats.words += words.length;
    Promise.resolve().then(() => this.invoke('spell_check_words', { code, words })).then((answers) => {
      if (generation !== this.generation) return;
      if (!this.stats.answered) this.stats.answered = now() - this.stats.started;
      const wrong = new Set();
      keys.forEach((k, i) => {
        this.asked.delete(k);
        const right = Array.isArray(answers) ? answers[i] !== false : true;
        this.answers.set(k, right);
        if (!right) wrong.add(k);
      });
      // A waiting block was painted with what was known then: it is painted
      // again only when one of its words turned out misspelt (or it still
      // waits for words asked in another batch).
      // They go before the blocks not checked yet: the first of them are
      // the ones on screen.
      const again = new Set();
      for (const b of this.waiting) {
        const known = this.parsed.get(b);
        if (!known || known.words.some((w) => wrong.has(w.key) || this.asked.has(w.key))) again.add(b);
        else this.settle(b, known.words);
      }
      this.waiting.clear();
      if (again.size) {
        this.dirty.forEach((b) => again.add(b));
        this.dirty = again;
      }
      this.schedule(0);
    }, (err) => {
      if (generation !== this.generation) return;
      // A failed check underlines nothing; the words are not asked again
      // until a refresh.
      console.error('spelling:', err);
      keys.forEach((k) => {
        this.asked.delete(k);
        this.answers.set(k, true);
      });
    });
  };

  // The text of a block (its own text nodes, not those of blocks inside it)
  // with where each piece came from and the language it is written in.
  Checker.prototype.textOf = function textOf(block) {
    const pieces = [];
    let text = '';
    const walk = (node, lang) => {
      for (let c = node.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) {
          pieces.push({ node: c, at: text.length, lang });
          text += c.data;
        } else if (c.nodeType === 1) {
          if (BLOCK_TAGS.has(c.tagName) || SKIP_TAGS.has(c.tagName.toUpperCase())) {
            text += '\n';
            continue;
          }
          if (c.isContentEditable === false && c.getAttribute('contenteditable') === 'false') { text += ' '; continue; }
          if (c.hasAttribute('data-orvelpage-generated') || c.classList.contains('page-gap')) { text += ' '; continue; }
          if (c.tagName === 'A' && /^(?:mailto:|[a-z]+:\/\/)/i.test(c.getAttribute('href') || '') &&
            ADDRESS.test(c.textContent || '')) { text += ' '; continue; }
          if (c.tagName === 'BR') { text += '\n'; continue; }
          walk(c, c.hasAttribute('lang') ? c.getAttribute('lang') : lang);
        }
      }
    };
    walk(block, this.languageAt(block));
    return { text, pieces };
  };

  // What a settled block keeps of its words.
  const SETTLED = Object.freeze({ pieces: Object.freeze([]), words: Object.freeze([]) });

  function locate(pieces, offset, end) {
    // The last piece that starts at or before the offset (at its end for an end).
    let lo = 0;
    let hi = pieces.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (pieces[mid].at < offset || (!end && pieces[mid].at === offset)) lo = mid;
      else hi = mid - 1;
    }
    const p = pieces[lo];
    return p ? { node: p.node, offset: Math.min(offset - p.at, p.node.data.length) } : null;
  }

  // The words of a block to ask about, each with the dictionary of its
  // language and its key; null while a dictionary is being asked for (the
  // block is checked again once it is known).
  Checker.prototype.wordsIn = function wordsIn(block, text, pieces) {
    const out = [];
    let waits = false;
    const found = new Map();  // language → its dictionary, or null while asked for
    let p = 0;
    for (const w of wordsOf(text, this.segmenter)) {
      while (p + 1 < pieces.length && pieces[p + 1].at <= w.start) p += 1;
      const lang = pieces[p].lang;
      if (!lang) continue;  // lang="": a language not known, nothing to check it with
      let dict = found.get(lang);
      if (dict === undefined) {
        dict = this.dictionaryOf(lang);
        found.set(lang, dict);
        if (!dict) {
          waits = true;
          this.waitFor(lang, block);
        }
      }
      if (!dict || !dict.code || (dict.script && !dict.script.test(w.word))) continue;
      w.code = dict.code;
      w.key = dict.code + ' ' + w.word;
      out.push(w);
    }
    return { words: out, waits };
  };

  // Underlines the block's words known to be misspelt; gives its words.
  Checker.prototype.paintBlock = function paintBlock(block) {
    let known = this.parsed.get(block);
    if (!known) {
      const { text, pieces } = this.textOf(block);
      const found = pieces.length ? this.wordsIn(block, text, pieces) : { words: [], waits: false };
      known = { pieces, words: found.words };
      if (!found.waits) this.parsed.set(block, known);
    }
    const { pieces, words } = known;
    const marks = [];
    for (const w of words) {
      if (this.answers.get(w.key) !== false || this.ignored.has(w.word)) continue;
      const a = locate(pieces, w.start, false);
      const b = locate(pieces, w.end, true);
      if (a && b) marks.push({ word: w.word, code: w.code, a, b, range: null });
    }
    // A block drawn a moment ago is drawn again at once (an edit does not
    // blink its underlines); others wait for the next look at what
    // is near, so a slice never measures the layout.
    const wasShown = this.shown.has(block);
    this.clearBlock(block);
    if (marks.length) {
      this.blocks.set(block, marks);
      if (wasShown) this.show(block, marks);
    } else {
      this.settle(block, words);
    }
    return words;
  };

  // A block with nothing to underline whose every word has its answer keeps
  // none of its words: that is most blocks once checked, and their words
  // were most of what the checker held (18 MB at 300 pages). Answers change
  // only towards right (Ignore, Add to dictionary) until a refresh drops them
  // all, and any change to the block reads its words again.
  Checker.prototype.settle = function settle(block, words) {
    if (this.blocks.has(block)) return;
    for (const w of words) {
      if (this.answers.get(w.key) !== true && !this.ignored.has(w.word)) return;
    }
    this.parsed.set(block, SETTLED);
  };

  Checker.prototype.clearBlock = function clearBlock(block) {
    if (this.shown.has(block)) this.hide(block);
    this.blocks.delete(block);
  };

  // How many misspelt words the document holds, drawn or not yet near.
  Checker.prototype.misspelt = function misspelt() {
    let n = 0;
    this.blocks.forEach((marks) => { n += marks.length; });
    return n;
  };

  // Every block that underlines the word is checked again (after Ignore or
  // Add to dictionary).
  Checker.prototype.recheckWord = function recheckWord(word) {
    for (const [block, marks] of this.blocks) {
      if (marks.some((m) => m.word === word)) this.dirty.add(block);
    }
    this.schedule(0);
  };

  // The misspelt word at a point of the frame's viewport, or, without a
  // point, at the frame's selection: { word, code (its dictionary), range }, or null.
  Checker.prototype.hitAt = function hitAt(x, y) {
    if (!this.enabled || !this.blocks.size) return null;
    let node = null;
    let offset = 0;
    if (typeof x === 'number' && typeof y === 'number') {
      if (typeof this.doc.caretRangeFromPoint === 'function') {
        const r = this.doc.caretRangeFromPoint(x, y);
        if (r) { node = r.startContainer; offset = r.startOffset; }
      } else if (typeof this.doc.caretPositionFromPoint === 'function') {
        const p = this.doc.caretPositionFromPoint(x, y);
        if (p) { node = p.offsetNode; offset = p.offset; }
      }
    } else {
      const sel = this.doc.getSelection();
      if (sel && sel.rangeCount) { node = sel.anchorNode; offset = sel.anchorOffset; }
    }
    if (!node) return null;
    const block = this.blockOf(node);
    const marks = block && this.blocks.get(block);
    if (!marks) return null;
    for (const m of marks) {
      const range = m.range || this.rangeOf(m);
      try {
        if (range && range.comparePoint(node, offset) === 0) return { word: m.word, code: m.code, range: range.cloneRange() };
      } catch {
        // the node left the document
      }
    }
    return null;
  };

  // The correction items for the word at a point (or the selection): a
  // promise of up to five suggestions that each replace the word (or a
  // disabled "No suggestions"), then Ignore and Add to dictionary, between
  // separators; null when no misspelt word is there.
  Checker.prototype.menuItems = function menuItems(x, y) {
    const hit = this.hitAt(x, y);
    if (!hit) return null;
    const code = hit.code;
    return Promise.resolve().then(() => this.invoke('spell_suggest', { code, word: hit.word })).then((list) => {
      const suggestions = (Array.isArray(list) ? list : []).filter((s) => typeof s === 'string' && s).slice(0, SUGGESTIONS);
      const items = suggestions.length
        ? suggestions.map((s) => ({ label: s, action: () => this.replace(hit, s) }))
        : [{ label: 'No suggestions', disabled: true }];
      items.push({ separator: true });
      items.push({ label: 'Ignore', action: () => this.ignore(hit.word) });
      items.push({ label: 'Add to dictionary', action: () => this.add(hit.word, hit.code) });
      items.push({ separator: true });
      return items;
    });
  };

  // Replaces the word as one edit (one undo step), when it still reads the same.
  Checker.prototype.replace = function replace(hit, text) {
    const range = hit.range;
    if (!range.startContainer.isConnected || range.toString().replace(EDGE_MARKS, '') !== hit.word) return false;
    const doc = this.doc;
    const run = () => {
      const sel = doc.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
      doc.execCommand('insertText', false, text);
    };
    if (this.edit) this.edit('Correct spelling', run)();
    else run();
    return true;
  };

  Checker.prototype.ignore = function ignore(word) {
    this.ignored.add(word);
    this.recheckWord(word);
  };

  Checker.prototype.add = function add(word, code) {
    return Promise.resolve().then(() => this.invoke('spell_add', { code, word })).then(() => {
      this.answers.set(code + ' ' + word, true);
      this.recheckWord(word);
    }, (err) => {
      const text = err && err.message ? err.message : String(err);
      if (this.say) this.say(text);
      else console.error('spelling:', text);
    });
  };

  function now() {
    return typeof performance !== 'undefined' ? performance.now() : Date.now();
  }

  const Spelling = {
    HIGHLIGHT,
    // The checker attached to a frame, or null when the engine cannot draw
    // custom highlights or segment words.
    attach,
    wordsOf,
  };

  root.Spelling = Spelling;
  if (typeof module !== 'undefined' && module.exports) module.exports = Spelling;
})(typeof window !== 'undefined' ? window : globalThis);
