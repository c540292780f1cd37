// Spelling: the page's own spell checker. It underlines misspelt words in the
// document frame with the engine's custom highlights, so the document itself
// is never touched: no element, attribute or style is added to it, undo,
// saving and recovery never see the checker, and the document is not marked
// modified. Words are found with Intl.Segmenter and asked of the native
// Hunspell checker (`spell_check_words`) in batches; answers are kept until
// `refresh()`. The blocks on screen are checked first, the rest in slices of
// at most 8 ms that give way to input; an edit re-checks only the blocks it
// changed.
(function (root) {
  'use strict';

  const HIGHLIGHT = 'ruvivudod-misspelt';
  const SLICE_MS = 8;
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

  // The words of a text that are to be checked, with their offsets: word-like
  // segments holding a letter and no digit, inside no address, apostrophes at
  // their ends dropped, over one character and at most 100 bytes.
  function wordsOf(text, segmenter) {
    const out = [];
    for (const seg of segmenter.segment(text)) {
      if (!seg.isWordLike) continue;
      let word = seg.segment;
      let start = seg.index;
      const trimmed = word.replace(EDGE_MARKS, '');
      if (trimmed !== word) {
        start += word.indexOf(trimmed);
        word = trimmed;
      }
      if (word.length < 2 || !LETTER.test(word) || DIGIT.test(word)) continue;
      if (utf8Length(word) > LONGEST) continue;
      // The whitespace-delimited token the word stands in.
      let a = start;
      let b = start + word.length;
      while (a > 0 && !/\s/.test(text[a - 1])) a -= 1;
      while (b < text.length && !/\s/.test(text[b])) b += 1;
      if (ADDRESS.test(text.slice(a, b))) continue;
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
    return new Checker(doc, flow, invoke, options);
  }

  function Checker(doc, flow, invoke, options) {
    this.doc = doc;
    this.flow = flow;
    this.invoke = invoke;
    this.edit = typeof options.edit === 'function' ? options.edit : null;
    this.say = typeof options.say === 'function' ? options.say : null;
    this.language = String(options.language || 'en');
    this.win = doc.defaultView;
    this.segmenter = null;
    this.enabled = false;
    this.code = null;              // the dictionary in use, once resolved
    this.answers = new Map();      // word → true (correct) or false
    this.ignored = new Set();      // words ignored for this session
    this.asked = new Set();        // words on their way to the native side
    this.blocks = new Map();       // block → its misspelt ranges [{word, range}]
    this.dirty = new Set();        // blocks to check
    this.waiting = new Set();      // blocks whose words are being asked
    this.timer = 0;
    this.observer = null;
    this.generation = 0;           // bumped by refresh and disable: late answers are dropped
    this.highlight = new this.win.Highlight();
    this.highlight.priority = 1;
    this.sheet = null;
    this.stats = { checks: 0, words: 0, longest: 0, started: 0, firstPaint: 0, done: 0 };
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
    this.asked.clear();
    if (!this.enabled) return;
    this.stop();
    this.enabled = true;
    this.install();
    this.start();
  };

  Checker.prototype.destroy = function destroy() {
    this.enabled = false;
    this.stop();
  };

  // The underline's style, as a sheet adopted by the frame's document (it is
  // no node of the document, so it is never saved).
  Checker.prototype.install = function install() {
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
    win.CSS.highlights.set(HIGHLIGHT, this.highlight);
  };

  Checker.prototype.stop = function stop() {
    this.generation += 1;
    if (this.timer) this.win.clearTimeout(this.timer);
    this.timer = 0;
    if (this.observer) this.observer.disconnect();
    this.observer = null;
    this.highlight.clear();
    this.blocks.clear();
    this.dirty.clear();
    this.waiting.clear();
    try {
      if (this.win.CSS.highlights.get(HIGHLIGHT) === this.highlight) this.win.CSS.highlights.delete(HIGHLIGHT);
    } catch {
      // the frame's document is gone
    }
    if (this.sheet && this.doc.adoptedStyleSheets) {
      this.doc.adoptedStyleSheets = this.doc.adoptedStyleSheets.filter((s) => s !== this.sheet);
    }
  };

  Checker.prototype.start = function start() {
    const generation = this.generation;
    this.stats = { checks: 0, words: 0, longest: 0, started: now(), firstPaint: 0, done: 0 };
    const go = (code) => {
      if (generation !== this.generation || !this.enabled) return;
      this.code = code;
      if (!code) return;
      try {
        this.segmenter = new Intl.Segmenter(this.language, { granularity: 'word' });
      } catch {
        this.segmenter = new Intl.Segmenter('en', { granularity: 'word' });
      }
      this.observe();
      this.markAll();
      this.schedule(0);
    };
    Promise.resolve().then(() => this.invoke('spell_resolve', { lang: this.language })).then(
      (prepared) => go(prepared && typeof prepared.code === 'string' ? prepared.code : null),
      () => go(null));
  };

  Checker.prototype.observe = function observe() {
    const MO = this.win.MutationObserver;
    this.observer = new MO((records) => {
      for (const r of records) {
        const block = this.blockOf(r.target);
        if (block) this.dirty.add(block);
        if (r.type === 'childList') {
          r.addedNodes.forEach((n) => {
            if (n.nodeType === 1) this.blocksIn(n).forEach((b) => this.dirty.add(b));
          });
          r.removedNodes.forEach((n) => this.forgetWithin(n));
        }
      }
      this.schedule(30);
    });
    this.observer.observe(this.flow, { subtree: true, childList: true, characterData: true });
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

  Checker.prototype.schedule = function schedule(delay) {
    if (this.timer || !this.enabled) return;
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

  // One slice: the dirty blocks on screen first, then the rest, for at most
  // 8 ms; the words not yet known are asked in one batch.
  Checker.prototype.work = function work() {
    if (!this.enabled || !this.code) return;
    const t0 = now();
    const generation = this.generation;
    const unknown = new Set();
    const asking = [];
    for (const block of this.dirty) {
      if (now() - t0 > SLICE_MS || unknown.size >= BATCH) break;
      this.dirty.delete(block);
      if (!block.isConnected || !this.flow.contains(block)) {
        this.clearBlock(block);
        continue;
      }
      const words = this.paintBlock(block);
      let missing = false;
      for (const w of words) {
        if (!this.answers.has(w.word) && !this.ignored.has(w.word)) {
          missing = true;
          if (!this.asked.has(w.word)) unknown.add(w.word);
        }
      }
      if (missing) {
        this.waiting.add(block);
        asking.push(block);
      }
    }
    const spent = now() - t0;
    if (spent > this.stats.longest) this.stats.longest = spent;
    if (!this.stats.firstPaint && this.blocks.size) this.stats.firstPaint = now() - this.stats.started;
    if (unknown.size) this.ask(Array.from(unknown), generation);
    if (this.dirty.size) this.schedule(0);
    else if (!this.asked.size && !this.stats.done) this.stats.done = now() - this.stats.started;
  };

  Checker.prototype.ask = function ask(words, generation) {
    words.forEach((w) => this.asked.add(w));
    this.stats.checks += 1;
    this.stats.words += words.length;
    Promise.resolve().then(() => this.invoke('spell_check_words', { code: this.code, words })).then((answers) => {
      if (generation !== this.generation) return;
      words.forEach((w, i) => {
        this.asked.delete(w);
        this.answers.set(w, Array.isArray(answers) ? answers[i] !== false : true);
      });
      this.waiting.forEach((b) => this.dirty.add(b));
      this.waiting.clear();
      this.schedule(0);
    }, (err) => {
      if (generation !== this.generation) return;
      // A failed check underlines nothing; the words are not asked again
      // until a refresh.
      console.error('spelling:', err);
      words.forEach((w) => {
        this.asked.delete(w);
        this.answers.set(w, true);
      });
    });
  };

  // The text of a block (its own text nodes, not those of blocks inside it)
  // with where each piece came from.
  Checker.prototype.textOf = function textOf(block) {
    const pieces = [];
    let text = '';
    const walk = (node) => {
      for (let c = node.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) {
          pieces.push({ node: c, at: text.length });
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
          walk(c);
        }
      }
    };
    walk(block);
    return { text, pieces };
  };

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

  // Underlines the block's words known to be misspelt; gives its words.
  Checker.prototype.paintBlock = function paintBlock(block) {
    const { text, pieces } = this.textOf(block);
    const words = pieces.length ? wordsOf(text, this.segmenter) : [];
    const marks = [];
    for (const w of words) {
      if (this.answers.get(w.word) !== false || this.ignored.has(w.word)) continue;
      const a = locate(pieces, w.start, false);
      const b = locate(pieces, w.end, true);
      if (!a || !b) continue;
      const range = this.doc.createRange();
      try {
        range.setStart(a.node, a.offset);
        range.setEnd(b.node, b.offset);
      } catch {
        continue;
      }
      marks.push({ word: w.word, range });
    }
    this.clearBlock(block);
    if (marks.length) {
      this.blocks.set(block, marks);
      marks.forEach((m) => this.highlight.add(m.range));
    }
    return words;
  };

  Checker.prototype.clearBlock = function clearBlock(block) {
    const old = this.blocks.get(block);
    if (old) old.forEach((m) => this.highlight.delete(m.range));
    this.blocks.delete(block);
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
  // point, at the frame's selection: { word, range }, or null.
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
      try {
        if (m.range.comparePoint(node, offset) === 0) return { word: m.word, range: m.range.cloneRange() };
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
    const code = this.code;
    return Promise.resolve().then(() => this.invoke('spell_suggest', { code, word: hit.word })).then((list) => {
      const suggestions = (Array.isArray(list) ? list : []).filter((s) => typeof s === 'string' && s).slice(0, SUGGESTIONS);
      const items = suggestions.length
        ? suggestions.map((s) => ({ label: s, action: () => this.replace(hit, s) }))
        : [{ label: 'No suggestions', disabled: true }];
      items.push({ separator: true });
      items.push({ label: 'Ignore', action: () => this.ignore(hit.word) });
      items.push({ label: 'Add to dictionary', action: () => this.add(hit.word) });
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

  Checker.prototype.add = function add(word) {
    const code = this.code;
    return Promise.resolve().then(() => this.invoke('spell_add', { code, word })).then(() => {
      this.answers.set(word, true);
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
