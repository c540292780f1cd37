// PageMarkdown: Markdown read into and written from the interchange model's
// block list. The model becomes flow HTML and a manifest in the interchange
// module; this module only converts between Markdown text and blocks.
//
// Reading covers a practical subset of CommonMark with pipe tables and
// strikethrough: ATX headings, fenced and indented code, thematic breaks,
// block quotes, flat lists, pipe tables, whole-line pictures held as data
// URLs, and inline code spans, emphasis and links. Setext headings, reference
// links, footnotes, HTML and nested lists are not read.
//
// Both readers are linear in the text: the block reader takes each line once,
// and the inline reader pairs code spans, parentheses, brackets and emphasis
// delimiters in one pass each over a paragraph, never searching forward from
// every opener.
(function (root) {
  'use strict';

  // Link targets kept on reading; anything else reads as literal text.
  const SAFE_TARGET = /^(?:https?:|mailto:|tel:|#)/i;
  // Pictures read from data URLs: the kinds the page shows (an SVG only as a
  // picture, never as a document), each held to the package's media limit.
  const PICTURE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/svg+xml']);
  const MEDIA_LIMIT = 512 * 1024 * 1024;

  const HEADING_MARKS = {
    Title: '#', Heading1: '#', Heading2: '##', Heading3: '###', Heading4: '####', Heading5: '#####', Heading6: '######',
  };
  const UNTITLED = 'Untitled document';

  // The separator row of a pipe table: white space, ":", "|" and "-" only,
  // with at least one "-".
  const TABLE_RULE = /^(?=[^-]*-)[\s:|-]*$/;

  const PUNCTUATION = /[!-/:-@[-`{-~]/;
  const ESCAPABLE = PUNCTUATION;

  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function list(v) { return Array.isArray(v) ? v : []; }
  function str(v) { return typeof v === 'string' ? v : ''; }
  function isSpace(c) { return c === undefined || /\s/.test(c); }
  function isPunct(c) { return c !== undefined && (PUNCTUATION.test(c) || /[\p{P}\p{S}]/u.test(c)); }

  // ---- inline reading -------------------------------------------------------

  // Code spans of a paragraph: a run of backticks opens one when a run of the
  // same length or longer comes later (the closing backticks are the first of
  // that run); otherwise its first backtick is literal and the rest is tried
  // again. Later runs are found with a tree of run lengths, so a text of many
  // unmatched runs stays linear. Answers a map from opening position to
  // {from, to, end}: the content is text[from, to), scanning resumes at end.
  const NONE = new Map();

  function codeSpans(text) {
    if (text.indexOf('`') < 0) return NONE;
    const starts = [];
    const lengths = [];
    for (let i = 0; i < text.length;) {
      if (text[i] !== '`') { i++; continue; }
      let j = i;
      while (text[j] === '`') j++;
      starts.push(i);
      lengths.push(j - i);
      i = j;
    }
    const spans = new Map();
    if (!starts.length) return spans;
    let size = 1;
    while (size < starts.length) size *= 2;
    const tree = new Array(2 * size).fill(0);
    for (let k = 0; k < lengths.length; k++) tree[size + k] = lengths[k];
    for (let k = size - 1; k > 0; k--) tree[k] = Math.max(tree[2 * k], tree[2 * k + 1]);
    // The first run after index `after` at least `n` long, or -1.
    function firstAtLeast(after, n) { return find(1, 0, size, after + 1, n); }
    function find(node, lo, hi, from, n) {
      if (hi <= from || tree[node] < n) return -1;
      if (hi - lo === 1) return lo;
      const mid = (lo + hi) >> 1;
      const left = find(2 * node, lo, mid, from, n);
      return left >= 0 ? left : find(2 * node + 1, mid, hi, from, n);
    }
    let escaped = false;
    let k = 0;
    for (let i = 0; i < text.length;) {
      const c = text[i];
      if (c === '\\' && !escaped) { escaped = true; i++; continue; }
      if (c !== '`') { escaped = false; i++; continue; }
      while (k < starts.length && starts[k] + lengths[k] <= i) k++;
      let n = starts[k] + lengths[k] - i;
      if (escaped) { escaped = false; i++; n--; if (!n) continue; }
      const found = firstAtLeast(k, n);
      if (found < 0) { i += 1; continue; }
      spans.set(i, { from: i + n, to: starts[found], end: starts[found] + n });
      i = starts[found] + n;
    }
    return spans;
  }

  // The matching ")" of every "(" outside code spans and escapes.
  function parenPairs(text, spans) {
    if (text.indexOf('](') < 0) return NONE;
    const pairs = new Map();
    const stack = [];
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (c === '\\' && i + 1 < text.length && ESCAPABLE.test(text[i + 1])) { i++; continue; }
      if (c === '`' && spans.has(i)) { i = spans.get(i).end - 1; continue; }
      if (c === '(') stack.push(i);
      else if (c === ')' && stack.length) pairs.set(stack.pop(), i);
    }
    return pairs;
  }

  // A node of the inline tree. One shape for all kinds keeps long paragraphs
  // of many small nodes compact.
  class Node {
    constructor(t, text, delim) {
      this.t = t;
      this.text = text;
      this.delim = delim;
      this.prev = null;
      this.next = null;
      this.kids = null;
      this.href = '';
      // as an entry of the delimiter stack
      this.ch = '';
      this.count = 0;
      this.orig = 0;
      this.canOpen = false;
      this.canClose = false;
      this.dprev = null;
      this.dnext = null;
    }
  }

  // Plain text runs up to the next character that can mean something.
  const SPECIAL = /[\\\n`<*_~[!\]&]/g;

  // Entity and numeric character references: the named ones a writer uses
  // for text, and any number.
  const ENTITY = /^&(?:#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6})|(amp|lt|gt|quot|apos|nbsp));/;
  const NAMED = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };
  function entityAt(text, i) {
    const m = ENTITY.exec(text.slice(i, i + 12));
    if (!m) return null;
    if (m[3]) return { text: NAMED[m[3]], length: m[0].length };
    const code = m[1] ? parseInt(m[1], 10) : parseInt(m[2], 16);
    const ok = code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    return { text: ok ? String.fromCodePoint(code) : '\ufffd', length: m[0].length };
  }

  // Parses the text into a tree of nodes: {t: 'text'|'code'|'br'|'em'|'strong'|'del'|'link', ...}.
  function parseInline(text, options) {
    const cell = Boolean(options && options.cell);
    const spans = codeSpans(text);
    const parens = parenPairs(text, spans);
    const top = { t: 'root', kids: [] };
    // Nodes in a doubly linked list at the top level while delimiters are open.
    let head = null;
    let tail = null;
    function append(node) {
      node.prev = tail;
      node.next = null;
      if (tail) tail.next = node; else head = node;
      tail = node;
      return node;
    }
    function addText(s) {
      if (!s) return;
      if (tail && tail.t === 'text' && !tail.delim) { tail.text += s; return; }
      append(new Node('text', s, false));
    }
    let delims = null;   // the delimiter stack (doubly linked), newest last
    const brackets = []; // open "[" and "![" nodes
    let linkedBelow = 0; // brackets below this index were opened before a link: they make no link
    let from = 0;
    function flush(to) { if (to > from) addText(text.slice(from, to)); }
    for (let i = 0; i < text.length;) {
      SPECIAL.lastIndex = i;
      const hit = SPECIAL.exec(text);
      if (!hit) break;
      i = hit.index;
      const c = text[i];
      flush(i);
      from = i;
      if (c === '\\') {
        if (i + 1 < text.length && ESCAPABLE.test(text[i + 1])) { addText(text[i + 1]); i += 2; from = i; } else i++;
        continue;
      }
      if (c === '\n') { append(new Node('br', '', false)); from = ++i; continue; }
      if (c === '&') {
        const e = entityAt(text, i);
        if (e) { addText(e.text); i += e.length; from = i; } else i++;
        continue;
      }
      if (c === '`') {
        const span = spans.get(i);
        if (!span) { i++; continue; }
        let body = text.slice(span.from, span.to).replace(/\n/g, ' ');
        if (body.length > 1 && body[0] === ' ' && body[body.length - 1] === ' ' && /[^ ]/.test(body)) body = body.slice(1, -1);
        append(new Node('code', body, false));
        i = from = span.end;
        continue;
      }
      if (cell && c === '<') {
        const m = /^<br\s*\/?>/i.exec(text.slice(i, i + 6));
        if (m) { append(new Node('br', '', false)); i += m[0].length; from = i; }
        else i++;
        continue;
      }
      if (c === '*' || c === '_' || c === '~') {
        let j = i;
        while (text[j] === c) j++;
        const n = j - i;
        const before = i > 0 ? text[i - 1] : undefined;
        const after = text[j];
        const leftFlank = !isSpace(after) && (!isPunct(after) || isSpace(before) || isPunct(before));
        const rightFlank = !isSpace(before) && (!isPunct(before) || isSpace(after) || isPunct(after));
        let canOpen = leftFlank;
        let canClose = rightFlank;
        if (c === '_') {
          canOpen = leftFlank && (!rightFlank || isPunct(before));
          canClose = rightFlank && (!leftFlank || isPunct(after));
        }
        if (c === '~' && n !== 2) { canOpen = false; canClose = false; }
        const node = append(new Node('text', text.slice(i, j), true));
        if (canOpen || canClose) {
          // The node is its own entry in the delimiter stack (dprev, dnext).
          node.ch = c;
          node.count = node.orig = n;
          node.canOpen = canOpen;
          node.canClose = canClose;
          node.dprev = delims;
          if (delims) delims.dnext = node;
          delims = node;
        }
        i = from = j;
        continue;
      }
      if (c === '!' && text[i + 1] !== '[') { i++; continue; }
      if (c === '[' || c === '!') {
        const image = c === '!';
        const node = append(new Node('text', image ? '![' : '[', true));
        brackets.push({ node, image, active: true, delimsBefore: delims });
        i = from = i + (image ? 2 : 1);
        continue;
      }
      if (c === ']') {
        linkedBelow = Math.min(linkedBelow, brackets.length);
        const opener = brackets.length ? brackets[brackets.length - 1] : null;
        if (opener) opener.active = opener.image || brackets.length - 1 >= linkedBelow;
        const close = parens.has(i + 1) ? parens.get(i + 1) : -1;
        if (!opener) { addText(']'); from = ++i; continue; }
        if (!opener.active || close < 0) {
          brackets.pop();
          addText(']');
          from = ++i;
          continue;
        }
        const target = text.slice(i + 2, close).trim();
        if (!opener.image && !SAFE_TARGET.test(target)) {
          brackets.pop();
          addText(']');
          from = ++i;
          continue;
        }
        brackets.pop();
        // The label: emphasis among its delimiters first, then its nodes move
        // under the link (or become the picture's plain alt text).
        processEmphasis(opener.delimsBefore);
        const kids = [];
        for (let n = opener.node.next; n; n = n.next) kids.push(n);
        const node = new Node(opener.image ? 'text' : 'link', opener.image ? plainText(kids) : '', false);
        if (!opener.image) { node.href = target; node.kids = kids; }
        opener.node.next = null;
        tail = opener.node.prev;
        if (tail) tail.next = null; else head = null;
        append(node);
        // Links hold no links: earlier openers become literal.
        if (!opener.image) linkedBelow = brackets.length;
        i = from = close + 1;
        continue;
      }
      i++;
    }
    flush(text.length);
    processEmphasis(null);
    for (let n = head; n; n = n.next) top.kids.push(n);
    return top;

    function removeDelim(d) {
      if (d.dprev) d.dprev.dnext = d.dnext;
      if (d.dnext) d.dnext.dprev = d.dprev;
      if (d === delims) delims = d.dprev;
    }

    // CommonMark's emphasis pass over the delimiters above `bottom`, with
    // lower bounds per kind of closer so that unmatched runs are not searched
    // again: linear in the number of delimiters.
    function processEmphasis(bottom) {
      let closer = delims;
      if (!closer || closer === bottom) return;
      while (closer.dprev !== bottom) closer = closer.dprev;
      const openersBottom = new Map();
      while (closer) {
        if (!closer.canClose) { closer = closer.dnext; continue; }
        const key = closer.ch + (closer.ch === '~' ? '' : (closer.canOpen ? 'o' : 'c') + (closer.orig % 3));
        const floor = openersBottom.has(key) ? openersBottom.get(key) : bottom;
        let opener = closer.dprev;
        let found = false;
        while (opener && opener !== bottom && opener !== floor) {
          if (opener.ch === closer.ch && opener.canOpen) {
            const odd = closer.ch !== '~' && (closer.canOpen || opener.canClose) &&
              (opener.orig + closer.orig) % 3 === 0 && !(opener.orig % 3 === 0 && closer.orig % 3 === 0);
            const tildes = closer.ch !== '~' || opener.count === closer.count;
            if (!odd && tildes) { found = true; break; }
          }
          opener = opener.dprev;
        }
        if (!found) {
          openersBottom.set(key, closer.dprev);
          const next = closer.dnext;
          if (!closer.canOpen) removeDelim(closer);
          closer = next;
          continue;
        }
        const use = closer.ch === '~' ? 2 : (closer.count >= 2 && opener.count >= 2 ? 2 : 1);
        opener.count -= use;
        closer.count -= use;
        opener.text = opener.text.slice(0, opener.text.length - use);
        closer.text = closer.text.slice(0, closer.text.length - use);
        const wrap = new Node(closer.ch === '~' ? 'del' : use === 2 ? 'strong' : 'em', '', false);
        wrap.kids = [];
        for (let n = opener.next; n && n !== closer; n = n.next) wrap.kids.push(n);
        // The wrapper takes the place of what it holds, between the two delimiters.
        wrap.prev = opener;
        wrap.next = closer;
        opener.next = wrap;
        closer.prev = wrap;
        // Delimiters between them are spent.
        let d = closer.dprev;
        while (d && d !== opener) { const before = d.dprev; removeDelim(d); d = before; }
        if (opener.count === 0) { unlink(opener); removeDelim(opener); }
        if (closer.count === 0) {
          const next = closer.dnext;
          unlink(closer);
          removeDelim(closer);
          closer = next;
        }
      }
      while (delims && delims !== bottom) removeDelim(delims);
    }

    function unlink(node) {
      if (node.prev) node.prev.next = node.next; else head = node.next;
      if (node.next) node.next.prev = node.prev; else tail = node.prev;
    }
  }

  function plainText(nodes) {
    let out = '';
    const stack = nodes.slice().reverse();
    while (stack.length) {
      const n = stack.pop();
      if (n.t === 'text' || n.t === 'code') out += n.text;
      else if (n.t === 'br') out += ' ';
      else if (n.kids) for (let k = n.kids.length - 1; k >= 0; k--) stack.push(n.kids[k]);
    }
    return out;
  }

  // The runs of inline Markdown text. A line feed in the text is a break;
  // options.cell also reads "<br>" as one (how a break inside a table cell is
  // written).
  function inlineRuns(text, options) {
    const source = String(text ?? '');
    SPECIAL.lastIndex = 0;
    if (!SPECIAL.test(source)) return source ? [{ text: source }] : [];
    const tree = parseInline(source, options);
    // Runs are joined as they are made: equal marks extend the last run's
    // pieces, which are joined once at the end.
    const runs = [];
    const pieces = [];
    const keys = [];
    function add(piece, marks, key) {
      if (runs.length && keys[keys.length - 1] === key) { pieces[pieces.length - 1].push(piece); return; }
      runs.push(Object.assign({ text: '' }, marks));
      keys.push(key);
      pieces.push([piece]);
    }
    const stack = [{ kids: tree.kids, k: 0, marks: {}, key: '' }];
    while (stack.length) {
      const top = stack[stack.length - 1];
      if (top.k >= top.kids.length) { stack.pop(); continue; }
      const n = top.kids[top.k++];
      if (n.t === 'br') { runs.push({ text: '', br: true }); keys.push('br'); pieces.push(['']); continue; }
      if (n.t === 'code') { add(n.text, Object.assign({ mono: true }, top.marks), 'm' + top.key); continue; }
      if (n.t === 'text') { if (n.text) add(n.text, top.marks, top.key); continue; }
      const marks = Object.assign({}, top.marks);
      if (n.t === 'em') marks.i = true;
      else if (n.t === 'strong') marks.b = true;
      else if (n.t === 'del') marks.strike = true;
      else if (n.t === 'link') marks.link = n.href;
      const key = (marks.b ? 'b' : '') + (marks.i ? 'i' : '') + (marks.strike ? 's' : '') + (marks.link ? 'l' + marks.link : '');
      stack.push({ kids: n.kids, k: 0, marks, key });
    }
    runs.forEach((r, k) => { if (!r.br) r.text = pieces[k].join(''); });
    return runs.filter((r) => r.br || r.text);
  }

  const MARKS = ['b', 'i', 'u', 'strike', 'sup', 'sub', 'mono', 'link'];

  function sameMarks(a, b) {
    for (const m of MARKS) {
      const x = a[m] || false;
      const y = b[m] || false;
      if (x !== y) return false;
    }
    return true;
  }

  // Neighbouring runs that agree on every mark are joined; runs left with no
  // text (other than breaks) are dropped.
  function mergeRuns(runs) {
    const out = [];
    for (const r of list(runs)) {
      if (!isObject(r)) continue;
      if (r.br) { out.push(r); continue; }
      if (!str(r.text) && !r.math) continue;
      const last = out[out.length - 1];
      if (last && !last.br && !last.math && !r.math && sameMarks(last, r)) {
        out[out.length - 1] = Object.assign({}, last, { text: last.text + r.text });
      } else {
        out.push(Object.assign({}, r));
      }
    }
    return out;
  }

  // ---- block reading --------------------------------------------------------

  function isBlank(line) { return !/\S/.test(line); }

  // The character of a fence line, or null. A backtick fence has no
  // backticks after it, so a line that opens with a code span stays text.
  function fenceOf(line) {
    const m = /^ {0,3}(`{3,}|~{3,})(.*)$/.exec(line);
    if (!m || (m[1][0] === '`' && m[2].indexOf('`') >= 0)) return null;
    return m[1][0];
  }

  function closesFence(line, ch, size) {
    const s = line.trim();
    if (s.length < size) return false;
    for (let k = 0; k < s.length; k++) if (s[k] !== ch) return false;
    return true;
  }

  function isIndented(line) { return /^(?: {4}|\t)/.test(line); }

  function lessIndent(line) {
    if (line[0] === '\t') return line.slice(1);
    let k = 0;
    while (k < 4 && line[k] === ' ') k++;
    return line.slice(k);
  }

  const HEADING = /^ {0,3}(#{1,6})[ \t]+(.*)$/;
  const HEADING_INDENTED = /^[ \t]*#{1,6}[ \t]/;

  // The line less a closing run of "#" that follows white space (or stands alone).
  function withoutClosingHashes(line) {
    const s = String(line).replace(/[ \t]+$/, '');
    let k = s.length;
    while (k > 0 && s[k - 1] === '#') k--;
    if (k === s.length) return s;
    if (k === 0) return '';
    if (s[k - 1] === ' ' || s[k - 1] === '\t') return s.slice(0, k).replace(/[ \t]+$/, '');
    return s;
  }

  // The line less a closing "|" (not an escaped one) and the white space after it.
  function withoutClosingBar(line) {
    const s = String(line).replace(/\s+$/, '');
    if (s.endsWith('|') && !s.endsWith('\\|')) return s.slice(0, -1);
    return s;
  }

  const RULE = /^[ \t]*(?:\*[ \t]*\*[ \t]*\*|-[ \t]*-[ \t]*-|_[ \t]*_[ \t]*_)[ \t*_-]*$/;
  function isRule(line) { return RULE.test(line); }

  const LIST_ITEM = /^[ \t]*([-*+]|\d{1,9}[.)])[ \t]+(.*)$/;
  const LIST_EMPTY = /^[ \t]*([-*+]|\d{1,9}[.)])[ \t]*$/;

  function listMarker(line) {
    const m = LIST_ITEM.exec(line) || (LIST_EMPTY.test(line) && /[ \t]$/.test(line) ? LIST_EMPTY.exec(line) : null);
    if (!m) return null;
    const ordered = /\d/.test(m[1][0]);
    const indent = /^[ \t]*/.exec(line)[0].replace(/\t/g, '    ').length;
    return { ordered, delim: m[1][m[1].length - 1], indent, number: ordered ? parseInt(m[1], 10) : 0, text: m[2] || '' };
  }

  function isQuote(line) { return /^[ \t]*>/.test(line); }

  function splitRow(line) {
    let s = String(line).replace(/^\s+/, '');
    if (s[0] === '|') s = s.slice(1);
    s = withoutClosingBar(s);
    const cells = [];
    let cur = '';
    for (let i = 0; i < s.length; i++) {
      const c = s[i];
      if (c === '\\' && s[i + 1] === '|') { cur += '|'; i++; continue; }
      if (c === '\\' && i + 1 < s.length) { cur += c + s[i + 1]; i++; continue; }
      if (c === '|') { cells.push(cur.trim()); cur = ''; continue; }
      cur += c;
    }
    cells.push(cur.trim());
    return cells;
  }

  function alignOf(cell) {
    const s = cell.replace(/\s/g, '');
    if (/^:-+:$/.test(s)) return 'center';
    if (/^-+:$/.test(s)) return 'right';
    return '';
  }

  function startsTable(lines, i) {
    return lines[i].indexOf('|') >= 0 && i + 1 < lines.length && TABLE_RULE.test(lines[i + 1]);
  }

  // A whole-line picture of a base64 data URL of a kind the page shows,
  // within the media limit: {mime, data, alt}; else null.
  function pictureLine(line) {
    const s = line.trim();
    if (!s.startsWith('![') || !s.endsWith(')')) return null;
    const m = /^!\[((?:\\.|[^\\\]])*)\]\(\s*data:([^;,\s]+);base64,([A-Za-z0-9+/=]*)\s*\)$/.exec(s);
    if (!m) return null;
    const mime = m[2].toLowerCase();
    if (!PICTURE_TYPES.has(mime) || !m[3]) return null;
    if (Math.floor(m[3].length * 3 / 4) > MEDIA_LIMIT) return null;
    return { mime, data: m[3], alt: plainText(parseInline(m[1]).kids) };
  }

  function paragraph(style, runs) { return { kind: 'p', style, runs }; }

  function codeBlock(lines) {
    const runs = [];
    lines.forEach((l, k) => {
      if (k) runs.push({ text: '', br: true });
      if (l) runs.push({ text: l, mono: true });
    });
    return paragraph('Code', runs);
  }

  function interrupts(lines, i) {
    const line = lines[i];
    if (isIndented(line)) return false;
    return HEADING_INDENTED.test(line) || fenceOf(line) !== null || isQuote(line) || listMarker(line) !== null ||
      isRule(line) || startsTable(lines, i);
  }

  // The block list of Markdown text.
  // `notes`, when given, receives a sentence for what the reading flattened.
  function fromMarkdown(text, notes) {
    return blockReader(text, notes).more(Infinity);
  }

  // Reads `text` a number of blocks at a time, as `fromMarkdown` reads it
  // whole: `more(count)` gives the next blocks, at most `count`, none once
  // the text is read (`done`). A long file's first pages are read first.
  function blockReader(text, notes) {
    const lines = String(text ?? '').replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n').split('\n');
    let i = 0;
    const skipBlank = () => { while (i < lines.length && isBlank(lines[i])) i++; };
    return {
      more(count) {
        const blocks = [];
        while (i < lines.length && blocks.length < count) readBlock(blocks);
        skipBlank();
        return blocks;
      },
      get done() {
        skipBlank();
        return i >= lines.length;
      },
    };

    function readBlock(blocks) {
      const line = lines[i];
      if (isBlank(line)) { i++; return; }
      const fence = fenceOf(line);
      if (fence) {
        // Closed by a line of at least as many of the same character and
        // nothing else, so a longer fence holds lines of a shorter one.
        const body = [];
        const size = /^[ \t]*(`+|~+)/.exec(line)[1].length;
        i++;
        while (i < lines.length && !closesFence(lines[i], fence, size)) body.push(lines[i++]);
        if (i < lines.length) i++;
        blocks.push(codeBlock(body));
        return;
      }
      if (isIndented(line)) {
        const body = [];
        while (i < lines.length && (isIndented(lines[i]) || isBlank(lines[i]))) body.push(lessIndent(lines[i++]));
        while (body.length && isBlank(body[body.length - 1])) body.pop();
        blocks.push(codeBlock(body));
        return;
      }
      const h = HEADING.exec(line);
      if (h) {
        blocks.push(paragraph('Heading' + h[1].length, inlineRuns(withoutClosingHashes(h[2]).trim())));
        i++;
        return;
      }
      if (isRule(line)) { blocks.push({ kind: 'rule' }); i++; return; }
      const picture = pictureLine(line);
      if (picture) { blocks.push(Object.assign({ kind: 'image' }, picture)); i++; return; }
      if (isQuote(line)) {
        const parts = [];
        while (i < lines.length && isQuote(lines[i])) parts.push(lines[i++].replace(/^[ \t]*> ?/, ''));
        blocks.push(paragraph('Quote', inlineRuns(parts.join(' ').trim())));
        return;
      }
      if (startsTable(lines, i)) {
        const head = splitRow(line);
        const aligns = splitRow(lines[i + 1]).map(alignOf);
        const cellOf = (t, k, isHead) => {
          const c = { runs: inlineRuns(t, { cell: true }), align: aligns[k] || '' };
          if (isHead) c.head = true;
          return c;
        };
        const table = { kind: 'table', head: [head.map((t, k) => cellOf(t, k, true))], rows: [] };
        i += 2;
        while (i < lines.length && !isBlank(lines[i]) && lines[i].indexOf('|') >= 0) {
          // Rows take the header's width: missing cells are empty, extra ones dropped.
          const cells = splitRow(lines[i++]).slice(0, head.length);
          while (cells.length < head.length) cells.push('');
          table.rows.push(cells.map((t, k) => cellOf(t, k, false)));
        }
        blocks.push(table);
        return;
      }
      const first = listMarker(line);
      if (first) {
        const items = [];
        let m;
        // Another marker ("*" after "-", ")" after ".") starts a new list.
        while (i < lines.length && !isRule(lines[i]) && (m = listMarker(lines[i])) && m.ordered === first.ordered &&
          m.delim === first.delim) {
          if (m.indent > first.indent + 1 && Array.isArray(notes) && !notes.includes(NESTED_NOTE)) notes.push(NESTED_NOTE);
          items.push({ runs: inlineRuns(m.text.trim()), level: 0 });
          i++;
        }
        const block = { kind: 'list', ordered: first.ordered, items };
        if (first.ordered && first.number > 1) block.start = first.number;
        blocks.push(block);
        return;
      }
      // A paragraph: this line and the next non-blank lines up to one that
      // starts a block.
      const parts = [line];
      i++;
      if (!interrupts(lines, i - 1)) {
        while (i < lines.length && !isBlank(lines[i]) && !interrupts(lines, i)) parts.push(lines[i++]);
      }
      let joined = '';
      parts.forEach((p, k) => {
        const body = p.replace(/^[ \t]+/, '').replace(/[ \t]+$/, '');
        if (k) joined += / {2,}$/.test(parts[k - 1]) ? '\n' : ' ';
        joined += body;
      });
      blocks.push(paragraph('Body', inlineRuns(joined)));
    }
  }

  function runsText(runs) {
    return list(runs).map((r) => (isObject(r) && !r.br ? str(r.text) : '')).join('');
  }

  // A whole model: blocks, a title (the given one, else the first block's
  // when that is a level 1 heading, else "Untitled document"), A4 paper.
  const NESTED_NOTE = 'nested list items were read as items of one level, since the markdown import reads lists flat';

  function modelFromMarkdown(text, title) {
    const notes = [];
    return modelOfBlocks(fromMarkdown(text, notes), title, notes);
  }

  // The whole model around `blocks` (a long file's first ones, when it is read
  // in pieces with `blockReader`).
  function modelOfBlocks(blocks, title, notes) {
    let t = str(title).trim();
    if (!t && blocks.length && blocks[0].kind === 'p' && blocks[0].style === 'Heading1') t = runsText(blocks[0].runs).trim();
    return {
      title: t || UNTITLED,
      author: '',
      page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25], landscape: false },
      header: '',
      footer: '',
      pageNumbers: true,
      blocks,
      importNotes: notes,
    };
  }

  // ---- writing --------------------------------------------------------------

  // A copy of any model value without hidden runs: in every array at any
  // depth, objects with `hidden` true and a `text` key are dropped.
  function withoutHidden(value) {
    if (Array.isArray(value)) {
      return value.filter((v) => !(isObject(v) && v.hidden === true && 'text' in v)).map(withoutHidden);
    }
    if (isObject(value)) {
      const out = {};
      for (const k of Object.keys(value)) out[k] = withoutHidden(value[k]);
      return out;
    }
    return value;
  }

  // "<", ">" and "&" are written as entities, so no text ever becomes HTML
  // for whatever renders the file.
  const TO_ESCAPE = /[\\`*_[\]~\n<>&]/;

  // Whether any array at any depth holds a hidden run (a copy is made only then).
  function holdsHidden(value) {
    const stack = [value];
    while (stack.length) {
      const v = stack.pop();
      if (Array.isArray(v)) {
        for (const x of v) {
          if (isObject(x) && x.hidden === true && 'text' in x) return true;
          if (x !== null && typeof x === 'object') stack.push(x);
        }
      } else if (isObject(v)) {
        for (const k in v) if (v[k] !== null && typeof v[k] === 'object') stack.push(v[k]);
      }
    }
    return false;
  }

  function escapeText(s) {
    const t = String(s);
    if (!TO_ESCAPE.test(t)) return t;
    return t.replace(/[\\`*_[\]~]/g, '\\$&').replace(/\r?\n/g, ' ')
      .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  // Escapes what would start a block at the start of a line of a block's text.
  function lineStart(line) {
    const m = /^([ \t]*)([\s\S]*)$/.exec(line);
    let rest = m[2];
    if (/^[#>|]/.test(rest)) rest = '\\' + rest;
    else if (/^[-+][ \t]/.test(rest) || /^[-+]$/.test(rest)) rest = '\\' + rest;
    else if (/^~~~/.test(rest)) rest = '\\' + rest;
    else {
      const d = /^(\d+)([.)])([ \t]|$)/.exec(rest);
      if (d) rest = d[1] + '\\' + rest.slice(d[1].length);
    }
    return rest;
  }

  // TeX as written, less any "<" that could open an HTML tag: a space after it
  // changes nothing in maths.
  function inertTex(tex) { return String(tex).replace(/<(?=[A-Za-z/!?])/g, '< '); }

  function blockText(runs, cell) {
    return runsMarkdown(runs, cell).split('\n').map(lineStart).join('\n');
  }

  function codeSpan(text) {
    const runs = String(text).match(/`+/g) || [];
    const longest = runs.reduce((n, r) => Math.max(n, r.length), 0);
    const fence = '`'.repeat(longest + 1);
    const pad = text[0] === '`' || text[text.length - 1] === '`' || !/[^ ]/.test(text) ||
      (text[0] === ' ' && text[text.length - 1] === ' ');
    return fence + (pad ? ' ' + text + ' ' : text) + fence;
  }

  const WRAPPERS = ['link', 'b', 'i', 'strike'];
  const DELIMS = { b: '**', i: '*', strike: '~~' };

  function carries(run, mark) {
    if (mark === 'link') return typeof run.link === 'string' && SAFE_TARGET.test(run.link.trim());
    return Boolean(run[mark]);
  }

  function body(run, cell) {
    if (run.mono) {
      const t = str(run.text).replace(/\r?\n/g, ' ');
      return codeSpan(cell ? t.replace(/\|/g, '\\|') : t);
    }
    let t = escapeText(str(run.text));
    if (cell) t = t.replace(/\|/g, '\\|').replace(/<(br\b)/gi, '\\<$1');
    return t;
  }

  // Inline Markdown of runs; `cell` writes breaks as "<br>" and escapes "|".
  function runsMarkdown(runs, cell, open) {
    const kept = list(runs).filter((r) => isObject(r) && (r.br || str(r.text) || (typeof r.math === 'string' && r.math)));
    return stretch(kept, open || [], Boolean(cell));
  }

  function stretch(runs, open, cell) {
    let out = '';
    let i = 0;
    while (i < runs.length) {
      const r = runs[i];
      if (r.br) { out += cell ? '<br>' : '  \n'; i++; continue; }
      if (typeof r.math === 'string' && r.math) { out += '$' + inertTex(r.math) + '$'; i++; continue; }
      const mark = WRAPPERS.find((w) => open.indexOf(w) < 0 && carries(r, w));
      if (!mark) { out += body(r, cell); i++; continue; }
      let j = i + 1;
      while (j < runs.length && !runs[j].br && carries(runs[j], mark) && (mark !== 'link' || runs[j].link === r.link)) j++;
      const inner = stretch(runs.slice(i, j), open.concat([mark]), cell);
      i = j;
      const m = /^(\s*)([\s\S]*?)(\s*)$/.exec(inner);
      if (!m[2]) { out += inner; continue; }
      if (mark === 'link') {
        const target = r.link.trim().replace(/\(/g, '%28').replace(/\)/g, '%29');
        out += m[1] + '[' + m[2] + '](' + target + ')' + m[3];
      } else {
        out += m[1] + DELIMS[mark] + m[2] + DELIMS[mark] + m[3];
      }
    }
    return out;
  }

  function level(item) {
    const n = parseInt(item && item.level, 10);
    return isFinite(n) ? Math.min(8, Math.max(0, n)) : 0;
  }

  // `other` writes the list with the other marker ("*" or ")"), so a list
  // right after one of its kind stays a list of its own.
  function listMarkdown(block, other) {
    const ordered = Boolean(block.ordered);
    const counters = [];
    let start = 1;
    if (ordered && typeof block.start === 'number' && block.start > 1) start = Math.floor(block.start);
    return list(block.items).map((item) => {
      const lv = level(item);
      counters.length = lv + 1;
      counters[lv] = counters[lv] === undefined ? (lv === 0 ? start : 1) : counters[lv] + 1;
      for (let k = 0; k < lv; k++) if (counters[k] === undefined) counters[k] = lv === 0 ? start : 1;
      const indent = ' '.repeat(lv * (ordered ? 3 : 2));
      const marker = ordered ? counters[lv] + (other ? ') ' : '. ') : (other ? '* ' : '- ');
      // An item's text that begins like a marker or a block is escaped, so
      // "- x" in an item is no list inside it.
      return indent + marker + lineStart(runsMarkdown(isObject(item) ? item.runs : [])).replace(/\n/g, '\n' + indent + '   ');
    }).join('\n');
  }

  // The lines of blocks inside a table cell, one per item, row or paragraph.
  function cellLines(blocks) {
    const lines = [];
    for (const b of list(blocks)) {
      if (!isObject(b)) continue;
      if (b.kind === 'list') for (const it of list(b.items)) lines.push([{ text: '- ' }].concat(list(isObject(it) ? it.runs : [])));
      else if (b.kind === 'table') {
        for (const row of list(b.head).concat(list(b.rows))) {
          const runs = [];
          list(row).forEach((c, k) => {
            if (k) runs.push({ text: ' | ' });
            runs.push(...list(isObject(c) ? c.runs : []));
          });
          lines.push(runs);
        }
      } else lines.push(list(b.runs));
    }
    return lines;
  }

  function cellMarkdown(cell) {
    if (!isObject(cell)) return '';
    if (Array.isArray(cell.blocks) && cell.blocks.length) {
      const runs = [];
      cellLines(cell.blocks).forEach((line, k) => {
        if (k) runs.push({ text: '', br: true });
        runs.push(...line);
      });
      return runsMarkdown(runs, true).trim();
    }
    return runsMarkdown(cell.runs, true).trim();
  }

  function separator(cell) {
    const a = isObject(cell) ? cell.align : '';
    if (a === 'center') return ':---:';
    if (a === 'right') return '---:';
    return '---';
  }

  function tableMarkdown(block) {
    const head = list(list(block.head)[0]);
    const rows = list(block.rows).map(list);
    const width = Math.max(head.length, 1, ...rows.map((r) => r.length));
    const line = (cells) => {
      const out = [];
      for (let k = 0; k < width; k++) out.push(cellMarkdown(cells[k]));
      return '| ' + out.join(' | ') + ' |';
    };
    const alignFrom = head.length ? head : (rows[0] || []);
    const seps = [];
    for (let k = 0; k < width; k++) seps.push(separator(alignFrom[k]));
    return [line(head), '| ' + seps.join(' | ') + ' |'].concat(rows.map(line)).join('\n');
  }

  // `context.list` is the kind of list written just before ("ordered" or
  // "bulleted", with whether it took the other marker), or null.
  function blockMarkdown(block, context) {
    const ctx = context || { list: null };
    if (!isObject(block)) return '';
    switch (block.kind) {
      case 'pagebreak':
      case 'rule':
        return '---';
      case 'textbox':
      case 'columns':
        return list(block.blocks).map((b) => written(b, ctx)).filter((s) => s !== '').join('\n\n');
      case 'equation':
        return '$$\n' + inertTex(str(block.tex)) + '\n$$';
      case 'image':
        return '![' + escapeText(str(block.alt)) + '](data:' + (str(block.mime) || 'image/png') + ';base64,' + str(block.data) + ')';
      case 'list': {
        const kind = block.ordered ? 'ordered' : 'bulleted';
        const other = Boolean(ctx.list && ctx.list.kind === kind && !ctx.list.other);
        const text = listMarkdown(block, other);
        if (text.trim()) ctx.list = { kind, other };
        return text;
      }
      case 'table':
        return tableMarkdown(block);
      default:
        break;
    }
    const style = str(block.style);
    if (style === 'Code') {
      const text = list(block.runs).map((r) => (isObject(r) ? (r.br ? '\n' : str(r.text)) : '')).join('');
      let fence = '```';
      const longest = (text.match(/^[ \t]*`{3,}/gm) || []).reduce((n, f) => Math.max(n, f.trim().length), 0);
      if (longest >= 3) fence = '`'.repeat(longest + 1);
      return fence + '\n' + text + '\n' + fence;
    }
    const text = blockText(block.runs).replace(/^[ \t]+/, '');
    if (!text) return '';
    // A heading's own closing hashes are text, not the closing sequence.
    if (HEADING_MARKS[style]) return HEADING_MARKS[style] + ' ' + text.replace(/(^|[ \t])(#+[ \t]*)$/, '$1\\$2');
    if (style === 'Quote') return '> ' + text.replace(/\n/g, '\n> ');
    if (style === 'Caption') return '*' + text + '*';
    if (style === 'Subtitle') return '## ' + text;
    return text;
  }

  // A block's Markdown; any block that writes something ends the run of lists.
  function written(block, ctx) {
    const text = blockMarkdown(block, ctx);
    if (text.trim() && isObject(block) && !['list', 'textbox', 'columns'].includes(block.kind)) ctx.list = null;
    return text;
  }

  // Markdown text of a model, ending in one line feed. Runs of blank lines
  // between blocks are squeezed to one; a code block keeps its own.
  function toMarkdown(model) {
    const given = isObject(model) ? model : {};
    const m = holdsHidden(given) ? withoutHidden(given) : given;
    const blocks = list(m.blocks);
    const parts = [];
    const title = str(m.title).trim();
    if (title && title !== UNTITLED) {
      const first = blocks[0];
      const same = isObject(first) && first.kind !== 'list' && first.kind !== 'table' &&
        (first.style === 'Title' || first.style === 'Heading1') && runsText(first.runs).trim() === title;
      if (!same) parts.push('# ' + lineStart(escapeText(title)));
    }
    const context = { list: null };
    for (const b of blocks) {
      const text = written(b, context);
      if (!text.trim()) continue;
      parts.push(isObject(b) && b.style === 'Code' && !['list', 'table'].includes(b.kind) ? text : text.replace(/\n{3,}/g, '\n\n'));
    }
    return parts.join('\n\n').replace(/\n+$/, '') + '\n';
  }

  // ---- losses ---------------------------------------------------------------

  // What writing this model as Markdown loses, as sentences in a fixed order.
  function exportLosses(model) {
    const m = isObject(model) ? model : {};
    const blocks = list(m.blocks).filter(isObject);
    const runs = [];
    let cellBlocks = false;
    const collect = (rs) => { for (const r of list(rs)) if (isObject(r)) runs.push(r); };
    for (const b of blocks) {
      collect(b.runs);
      for (const it of list(b.items)) if (isObject(it)) collect(it.runs);
      for (const row of list(b.head).concat(list(b.rows))) {
        for (const c of list(row)) {
          if (!isObject(c)) continue;
          collect(c.runs);
          if (Array.isArray(c.blocks) && c.blocks.length) {
            cellBlocks = true;
            for (const line of cellLines(c.blocks)) collect(line);
          }
        }
      }
    }
    const styles = new Set(blocks.map((b) => b.style));
    const some = (f) => runs.some(f);
    const rows = [
      [some((r) => r.color || r.highlight), 'Text and highlight colours'],
      [some((r) => r.sizePt || r.font), 'Font choices and point sizes'],
      [some((r) => r.u), 'Underline, which markdown cannot express'],
      [some((r) => r.sup || r.sub), 'Superscript and subscript'],
      [blocks.some((b) => b.align), 'Paragraph alignment'],
      [blocks.some((b) => b.indentEm), 'Indents'],
      [blocks.some((b) => b.kind === 'pagebreak'), 'Page breaks, written as a rule'],
      [styles.has('Title') && styles.has('Heading1'), 'The difference between the title and a level 1 heading'],
      [styles.has('Subtitle'), 'The subtitle style, written as a level 2 heading'],
      [styles.has('Caption'), 'Captions, written as italic text'],
      [Boolean(str(m.header) || str(m.footer)), 'The header and footer'],
      [cellBlocks, 'Lists and tables inside table cells, written as lines of the cell'],
      [Boolean(str(m.author)), 'The author, "' + str(m.author) + '", which markdown has nowhere to put'],
      [m.pageNumbers === true, 'Page numbering, since markdown has no pages to number'],
      [blocks.some((b) => b.kind === 'image' && (b.widthPx || b.heightPx)),
        'The size of a picture somebody resized: markdown has no size, so it returns at its natural size'],
      [blocks.some((b) => b.keepNext || b.keepTogether),
        'Keep-with-next and keep-together, which matter when this is turned back into pages'],
      [some((r) => typeof r.noteId === 'string' && r.noteId) || list(m.notes).length > 0,
        'Footnotes and endnotes, which are left out: this markdown has no notes'],
      [true, 'Page size, margins and orientation'],
    ];
    return rows.filter((r) => r[0]).map((r) => r[1]);
  }

  const PageMarkdown = {
    toMarkdown,
    withoutHidden,
    blockReader,
    fromMarkdown,
    modelFromMarkdown,
    modelOfBlocks,
    inlineRuns,
    mergeRuns,
    exportLosses,
    withoutClosingHashes,
    withoutClosingBar,
    TABLE_RULE,
  };

  root.PageMarkdown = PageMarkdown;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageMarkdown;
})(typeof window !== 'undefined' ? window : globalThis);
