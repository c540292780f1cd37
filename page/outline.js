// Outline: the document's headings with the numbers they show, for the
// outline pane, the contents lists, heading-number references and the
// running heading of each page. Heading numbers are not stored in the text:
// they are counted here from the document's numbered levels, as the page's
// own counters draw them.
(function (root) {
  'use strict';

  // Paragraph classes that make a block a heading, and the level each gives.
  const LEVELS = [['s-title', 'title'], ['s-h1', 'h1'], ['s-h2', 'h2'], ['s-h3', 'h3'], ['s-h4', 'h4'],
    ['s-h5', 'h5'], ['s-h6', 'h6']];
  const MAX_LISTS = 11;
  // A letter or Roman label longer than this is written in decimal, as the
  // Word reader writes list numbers.
  const MAX_LABEL = 64;

  let mainLevels = null;
  let moreLists = [];

  const isSix = (x) => Array.isArray(x) && x.length === 6;
  const whole = (v) => typeof v === 'number' && Number.isInteger(v);
  const levelOf = (x) => (x && typeof x === 'object' ? x : {});

  function setNumbering(levels, lists) {
    mainLevels = isSix(levels) ? levels : null;
    moreLists = mainLevels && Array.isArray(lists) ? lists.filter(isSix).slice(0, MAX_LISTS) : [];
  }

  const ROMAN = [[1000, 'm'], [900, 'cm'], [500, 'd'], [400, 'cd'], [100, 'c'], [90, 'xc'], [50, 'l'], [40, 'xl'],
    [10, 'x'], [9, 'ix'], [5, 'v'], [4, 'iv'], [1, 'i']];

  function roman(n) {
    if (n < 1 || n / 1000 > MAX_LABEL) return null;
    let out = '';
    let left = n;
    for (const [v, s] of ROMAN) while (left >= v) { out += s; left -= v; }
    return out;
  }

  function letters(n) {
    if (n < 1) return '';
    const times = Math.floor((n - 1) / 26) + 1;
    if (times > MAX_LABEL) return null;
    return String.fromCharCode(97 + ((n - 1) % 26)).repeat(times);
  }

  // One count in a level's number format; `legal` writes every count in decimal.
  function formatCount(n, fmt, legal) {
    if (legal) return String(n);
    let out;
    switch (fmt) {
      case 'lowerLetter': out = letters(n); break;
      case 'upperLetter': out = letters(n); if (out) out = out.toUpperCase(); break;
      case 'lowerRoman': out = roman(n); break;
      case 'upperRoman': out = roman(n); if (out) out = out.toUpperCase(); break;
      case 'decimalZero': return n >= 0 && n <= 9 ? '0' + n : String(n);
      case 'none': return '';
      default: return String(n);
    }
    if (out === null) return String(n);
    if (out.length > MAX_LABEL) return String(n);
    return out;
  }

  const startOf = (level) => (whole(level.start) && level.start >= 0 ? level.start : 1);

  // One label per head, counted through the main numbering and the further
  // lists. A head is { level: "h1".."h6", off, at, list, numLevel }.
  function numberLabels(levels, heads, lists) {
    const list = Array.isArray(heads) ? heads : [];
    if (!isSix(levels)) return list.map(() => '');
    const all = [levels].concat(Array.isArray(lists) ? lists.filter(isSix) : []).map((l) => l.map(levelOf));
    const counters = all.map((l) => l.map((lv) => startOf(lv) - 1));
    return list.map((head) => {
      const h = levelOf(head);
      const m = /^h([1-6])$/.exec(typeof h.level === 'string' ? h.level : '');
      if (!m || h.off) return '';
      const k = whole(h.numLevel) && h.numLevel >= 1 && h.numLevel <= 6 ? h.numLevel : Number(m[1]);
      const li = whole(h.list) && h.list >= 1 && h.list < all.length ? h.list : 0;
      const lv = all[li];
      const count = counters[li];
      count[k - 1] += 1;
      if (whole(h.at)) count[k - 1] = h.at;
      for (let d = k + 1; d <= 6; d++) {
        const r = lv[d - 1].restart;
        if (whole(r) && r >= 0 && r <= 9 && k > r) continue;
        count[d - 1] = startOf(lv[d - 1]) - 1;
      }
      const own = lv[k - 1];
      const text = typeof own.text === 'string' ? own.text : '';
      if (!text) return '';
      return text.replace(/%([1-6])/g, (_, d) => {
        const at = Number(d) - 1;
        const fmt = typeof lv[at].fmt === 'string' && lv[at].fmt ? lv[at].fmt : 'decimal';
        return formatCount(count[at], fmt, own.legal === true);
      }).trim();
    });
  }

  function listed(item) {
    return item && item.number ? item.number + ' ' + item.text : (item ? item.text : '');
  }

  const generated = (el) => el.hasAttribute('data-orvelpage-generated');

  // The flow's blocks in order: a columns block stands for its children and
  // their side part for its own.
  function blocksOf(flow) {
    const out = [];
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      if (hasClassText(c, 's-columns') && c.classList.contains('s-columns')) {
        for (const k of c.children) {
          if (k.classList.contains('s-side')) out.push(...k.children);
          else out.push(k);
        }
      } else {
        out.push(c);
      }
    }
    return out;
  }

  // A cheap first look at the class attribute's text, before the class list
  // (which the engine makes an object for) is asked.
  function hasClassText(el, text) {
    const cls = el.getAttribute('class');
    return cls !== null && cls.indexOf(text) >= 0;
  }

  function headingLevel(el) {
    const cls = el.getAttribute('class');
    if (cls === null || (cls.indexOf('s-h') < 0 && cls.indexOf('s-title') < 0)) return '';
    for (const [name, level] of LEVELS) if (el.classList.contains(name)) return level;
    return '';
  }

  function markNumber(el, name, pattern) {
    const v = el.getAttribute(name);
    return v !== null && pattern.test(v) ? Number(v) : undefined;
  }

  const textOf = (el) => el.textContent.replace(/\s+/g, ' ').trim() || '(empty)';

  // The headings of the flow in order, each { el, level, text, off, at, list,
  // numLevel, number }.
  function scan(flow) {
    const items = [];
    const counted = [];
    for (const el of blocksOf(flow)) {
      if (el.nodeType !== 1) continue;
      // Most blocks are neither headings nor counted: their class text and
      // one attribute tell.
      const level = headingLevel(el);
      if (!level && el.localName !== 'section' && !el.hasAttribute('data-orvelpage-number-step')) continue;
      if (generated(el)) continue;
      if (el.localName === 'section' && el.hasAttribute('data-cite-bibliography')) {
        if (el.getAttribute('data-orvelpage-cont') === '1') continue;
        const h = el.querySelector('h1, h2, h3, h4');
        if (h) {
          const digit = /^h([1-4])$/i.exec(h.localName);
          items.push({ el: h, level: digit ? Number(digit[1]) : 2, text: textOf(h), off: true, at: undefined,
            list: undefined, numLevel: undefined, number: '' });
        }
        continue;
      }
      if (el.getAttribute('data-orvelpage-cont') === '1') continue;
      const step = markNumber(el, 'data-orvelpage-number-step', /^[1-6]$/);
      if (!level && step !== undefined) {
        counted.push({ before: items.length, head: { level: 'h' + step, off: false, list: markNumber(el, 'data-orvelpage-number-list', /^\d{1,2}$/) } });
        continue;
      }
      if (!level) continue;
      items.push({
        el, level, text: textOf(el), off: el.hasAttribute('data-orvelpage-nonumber'),
        at: markNumber(el, 'data-orvelpage-number-at', /^\d{1,6}$/),
        list: markNumber(el, 'data-orvelpage-number-list', /^\d{1,2}$/),
        numLevel: markNumber(el, 'data-orvelpage-number-level', /^[1-6]$/), number: '',
      });
    }
    if (!mainLevels) return items;
    // Headings and counted paragraphs in the order they stand.
    const seq = [];
    const owner = [];
    let c = 0;
    for (let k = 0; k <= items.length; k++) {
      while (c < counted.length && counted[c].before === k) { seq.push(counted[c].head); owner.push(null); c += 1; }
      if (k < items.length) { seq.push(items[k]); owner.push(items[k]); }
    }
    const labels = numberLabels(mainLevels, seq, moreLists);
    owner.forEach((item, k) => { if (item && !item.off) item.number = labels[k]; });
    return items;
  }

  // The listed text with a space after a leading number that runs into a
  // letter ("1Access" reads "1 Access").
  function spaced(text) {
    return text.replace(/^(\d+(?:\.\d+)*\.?)(?=[A-Za-z\u00c0-\uffff])/, '$1 ');
  }

  // The pane of each list element: the items drawn and the handler of their
  // buttons, so that a pass that finds the same headings draws nothing.
  const drawn = new WeakMap();

  // `scanned`: the flow's headings when the caller has just scanned it (a
  // scan reads every block, 7 ms at 300 pages).
  function render(listEl, countEl, flow, onPick, scanned) {
    const items = scanned || scan(flow);
    const doc = listEl.ownerDocument;
    const count = items.length ? String(items.length) : '';
    if (countEl && countEl.textContent !== count) countEl.textContent = count;
    const key = items.map((it) => it.level + '\u0001' + spaced(listed(it))).join('\u0002');
    const pane = drawn.get(listEl);
    if (pane && pane.key === key && listEl.childNodes.length === pane.size) {
      pane.items = items;
      pane.onPick = onPick;
      return items;
    }
    const state = { key, items, onPick, size: 0 };
    drawn.set(listEl, state);
    listEl.textContent = '';
    if (!items.length) {
      const empty = doc.createElement('div');
      empty.className = 'outline-empty';
      empty.textContent = 'Headings appear here as you write them.';
      listEl.appendChild(empty);
    } else {
      items.forEach((it, k) => {
        const b = doc.createElement('button');
        b.type = 'button';
        b.className = 'outline-item lv-' + it.level;
        const text = spaced(listed(it));
        b.textContent = text;
        b.title = text;
        b.addEventListener('click', () => {
          const now = state.items[k];
          if (now && typeof state.onPick === 'function') state.onPick(now.el, b);
        });
        listEl.appendChild(b);
      });
    }
    state.size = listEl.childNodes.length;
    return items;
  }

  const Outline = { scan, render, listed, setNumbering, numberLabels, LEVELS };

  root.Outline = Outline;
  if (typeof module !== 'undefined' && module.exports) module.exports = Outline;
})(typeof window !== 'undefined' ? window : globalThis);
