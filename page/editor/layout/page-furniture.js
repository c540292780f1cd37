// Running headers and footers, page numbers and the page layer.
//
// Pages are drawn as a layer of boxes behind the flow; each box holds its
// page's background, header and footer, chosen from the document's furniture
// parts and its section's own, with their fields filled in. One function
// builds the layer for the screen and for export, so a PDF cannot get another
// header than the screen shows. Lengths are unscaled CSS px.
(function (root) {
  'use strict';

  const { GAP, PAGES_LAYER_ID, el, state } = EditorContext;

  const HEADER_CLEARANCE_PX = 6;
  const FURNITURE_EDGE_MIN_PX = 2;
  const MEASURE_CACHE_LIMIT = 200;
  const RESERVE_PAGE_COUNT = '888';
  // Page-number starts and section restarts are kept to what a Word page-number
  // start takes (0 to 32767), so a manifest asking for 1e10 numbers its pages
  // from the top of that range instead of building labels nobody can print.
  const PAGE_NUMBER_MAX = 32767;

  const furnitureMeasureCache = new Map();
  const furnitureParseCache = new Map();

  function furnitureSettings() {
    const f = state.manifest && state.manifest.furniture;
    return f && typeof f === 'object' ? f : {};
  }

  function sectionEntry(id) {
    const secs = state.manifest && state.manifest.sections;
    const e = id && secs && typeof secs === 'object' ? secs[id] : null;
    return e && typeof e === 'object' ? e : {};
  }

  function sectionFurnitureSettings(id) {
    const f = sectionEntry(id).furniture;
    return f && typeof f === 'object' ? f : {};
  }

  // A page-number start or restart as a whole number within the bounds, or
  // `fallback` when the value is not a number at all.
  function boundedPageNumber(value, fallback) {
    if (typeof value !== 'number' && typeof value !== 'string') return fallback;
    const n = Number(value);
    if (!Number.isFinite(n)) return fallback;
    return Math.min(PAGE_NUMBER_MAX, Math.max(0, Math.trunc(n)));
  }

  function numberFrom() {
    return boundedPageNumber(furnitureSettings().numberFrom, 1);
  }

  // The page numbers a layout needs for odd and even pages: the document's
  // first and each section's restart by section id.
  function pageNumbering() {
    const restarts = {};
    const secs = state.manifest && state.manifest.sections;
    if (secs && typeof secs === 'object') {
      for (const id of Object.keys(secs)) {
        const numbering = sectionEntry(id).numbering;
        const restart = numbering && typeof numbering.restart === 'number' ? boundedPageNumber(numbering.restart, null) : null;
        if (restart !== null) restarts[id] = restart;
      }
    }
    return { from: numberFrom(), restarts };
  }

  // A page's parts: its section's own for every role the section has, the
  // document's otherwise.
  function furnitureParts(sectionId) {
    const own = sectionId && state.sectionFurniture && state.sectionFurniture[sectionId];
    return Object.assign({}, state.furniture || {}, own && typeof own === 'object' ? own : {});
  }

  function hasPart(parts, role) {
    return typeof parts[role] === 'string';
  }

  // {css, body} of a furniture part's HTML text.
  function parseFurniturePart(html) {
    const text = typeof html === 'string' ? html : '';
    if (furnitureParseCache.has(text)) return furnitureParseCache.get(text);
    const p = PageDoc.parseFurniture(text) || {};
    const parsed = { css: String(p.css || ''), body: String(p.body || '') };
    if (furnitureParseCache.size > MEASURE_CACHE_LIMIT) furnitureParseCache.clear();
    furnitureParseCache.set(text, parsed);
    return parsed;
  }

  function fillFurnitureFields(body, values) {
    return PageDoc.fillFields(body, values);
  }

  // Roman numerals by place value: the thousands as that many "m", then one
  // table entry per digit of the hundreds, tens and units. The work and the
  // text grow with the number's thousands, never one step per unit.
  const ROMAN_DIGITS = [
    ['', 'c', 'cc', 'ccc', 'cd', 'd', 'dc', 'dcc', 'dccc', 'cm'],
    ['', 'x', 'xx', 'xxx', 'xl', 'l', 'lx', 'lxx', 'lxxx', 'xc'],
    ['', 'i', 'ii', 'iii', 'iv', 'v', 'vi', 'vii', 'viii', 'ix'],
  ];

  function romanNumeral(n) {
    const v = Math.max(1, Math.trunc(Number(n)) || 1);
    const rest = v % 1000;
    return 'm'.repeat(Math.floor(v / 1000)) + ROMAN_DIGITS[0][Math.floor(rest / 100)] +
      ROMAN_DIGITS[1][Math.floor(rest / 10) % 10] + ROMAN_DIGITS[2][rest % 10];
  }

  // Letters as Word counts pages in them: a to z, then aa to zz, aaa...; the
  // label is one letter repeated, as long as the number's rounds of 26.
  function letterNumeral(n) {
    const v = Math.max(1, Math.trunc(Number(n)) || 1);
    return String.fromCharCode(97 + (v - 1) % 26).repeat(Math.ceil(v / 26));
  }

  // Arabic letters in the old order of their number values (abjad) and in
  // the order of the alphabet, as Word counts pages in them: round the
  // letters, then each letter doubled.
  const ARABIC_LETTERS = {
    arabicAbjad: ['\u0623', '\u0628', '\u062C', '\u062F', '\u0647\u0640', '\u0648', '\u0632', '\u062D', '\u0637', '\u064A',
      '\u0643', '\u0644', '\u0645', '\u0646', '\u0633', '\u0639', '\u0641', '\u0635', '\u0642', '\u0631', '\u0634', '\u062A',
      '\u062B', '\u062E', '\u0630', '\u0636', '\u0638', '\u063A'],
    arabicAlpha: ['\u0623', '\u0628', '\u062A', '\u062B', '\u062C', '\u062D', '\u062E', '\u062F', '\u0630', '\u0631',
      '\u0632', '\u0633', '\u0634', '\u0635', '\u0636', '\u0637', '\u0638', '\u0639', '\u063A', '\u0641', '\u0642', '\u0643',
      '\u0644', '\u0645', '\u0646', '\u0647\u0640', '\u0648', '\u064A'],
  };

  function arabicNumeral(n, letters) {
    const v = Math.max(1, Math.trunc(Number(n)) || 1);
    return letters[(v - 1) % letters.length].repeat(Math.ceil(v / letters.length));
  }

  function formatPageNumber(n, format) {
    if (format === 'arabicAbjad' || format === 'arabicAlpha') return arabicNumeral(n, ARABIC_LETTERS[format]);
    if (format === 'lowerRoman') return romanNumeral(n);
    if (format === 'upperRoman') return romanNumeral(n).toUpperCase();
    if (format === 'lowerLetter') return letterNumeral(n);
    if (format === 'upperLetter') return letterNumeral(n).toUpperCase();
    return String(n);
  }

  // The first non-generated element after `node` among its siblings.
  function nextAuthorElement(node) {
    let n = node.nextElementSibling;
    while (n && n.hasAttribute('data-orvelpage-generated')) n = n.nextElementSibling;
    return n;
  }

  // Page number of an element: from the last layout's page marks, which count
  // every page a block taller than its page spans; without a layout, from the
  // page-starting spacers before it.
  function physicalPageOf(node) {
    if (state.pageFinder) {
      const p = state.pageFinder(node);
      if (p) return p;
    }
    let page = 1;
    for (let c = state.flow.firstElementChild; c; c = c.nextElementSibling) {
      if (c === node || c.contains(node)) break;
      if (c.classList.contains('page-gap') && c.hasAttribute('data-page-start')) page += 1;
    }
    return page;
  }

  // Per physical page: its section, whether it is the section's first page, its
  // number and its printed label.
  function computePageInfo() {
    const total = Math.max(1, state.pages || 1);
    const starts = [{ page: 1, id: null }];
    if (state.flow) {
      for (const c of Array.from(state.flow.children)) {
        if (!c.classList.contains('s-sectionbreak') || !c.hasAttribute('data-section')) continue;
        const next = nextAuthorElement(c);
        const page = next ? Math.min(physicalPageOf(next), total + 1) : total + 1;
        starts.push({ page, id: c.getAttribute('data-section') });
      }
    }
    const docFormat = furnitureSettings().numberFormat;
    const info = [];
    let number = numberFrom() - 1;
    for (let p = 1; p <= total; p++) {
      let sec = starts[0];
      for (const s of starts) if (s.page <= p) sec = s;
      const numbering = sec.id ? sectionEntry(sec.id).numbering : null;
      const restart = numbering && typeof numbering.restart === 'number' ? boundedPageNumber(numbering.restart, null) : null;
      if (sec.page === p && sec.id && restart !== null) number = restart;
      else number += 1;
      const format = (numbering && numbering.format) || docFormat || 'decimal';
      info.push({ index: p - 1, section: sec.id, first: sec.page === p, number, label: formatPageNumber(number, format) });
    }
    return info;
  }

  function pageInfoAt(index) {
    const info = state.pageInfo && state.pageInfo[index];
    return info || { index, section: null, first: index === 0, number: index + numberFrom(), label: String(index + numberFrom()) };
  }

  // The role a page draws for "header", "footer" or "background"; null when its
  // section hides its furniture.
  function furnitureRole(kind, index) {
    const info = pageInfoAt(index);
    const parts = furnitureParts(info.section);
    const doc = furnitureSettings();
    if (info.section) {
      const own = sectionFurnitureSettings(info.section);
      if (own.hidden) return null;
      if (own.differentFirstPage && info.first && hasPart(parts, kind + 'First')) return kind + 'First';
    } else if (doc.differentFirstPage && index === 0 && hasPart(parts, kind + 'First')) {
      return kind + 'First';
    }
    if (doc.differentOddEven && info.number % 2 === 0 && hasPart(parts, kind + 'Even')) return kind + 'Even';
    return kind;
  }

  // Today's date as the locale writes it, worked out once a day: the locale's
  // formatter is dear, and a layout fills the fields of every page.
  const dateField = { day: '', text: '' };

  function todayText() {
    const now = new Date();
    const day = now.getFullYear() + '-' + now.getMonth() + '-' + now.getDate();
    if (dateField.day !== day) {
      dateField.day = day;
      dateField.text = now.toLocaleDateString();
    }
    return dateField.text;
  }

  // The values of a page's fields. The date is worked out only when a field
  // asks for it: the locale's first date costs about 15 ms, on the path of the
  // first layout of every document, most of which show no date.
  function fieldValues(index, total) {
    const m = state.manifest || {};
    const author = m.author && typeof m.author === 'object' ? m.author.name : '';
    return {
      page: pageInfoAt(index).label,
      pages: String(total),
      title: typeof m.title === 'string' ? m.title : '',
      author: typeof author === 'string' ? author : '',
      get date() { return todayText(); },
      heading: (state.headingByPage && state.headingByPage[index]) || '',
    };
  }

  function resolveFields(body, index, total) {
    return fillFurnitureFields(body, fieldValues(index, total));
  }

  function furnitureBody(parts, role, kind) {
    const html = hasPart(parts, role) ? parts[role] : parts[kind];
    if (typeof html !== 'string' || !html) return '';
    return parseFurniturePart(html).body.trim();
  }

  // The filled markup a page draws for a kind; empty for none.
  function furnitureHtml(kind, index, total) {
    const role = furnitureRole(kind, index);
    if (!role) return '';
    const body = furnitureBody(furnitureParts(pageInfoAt(index).section), role, kind);
    return body ? resolveFields(body, index, total) : '';
  }

  // Every part's CSS, the document's and each section's, each distinct text once.
  function furnitureCss() {
    const seen = new Set();
    const out = [];
    const add = (parts) => {
      if (!parts || typeof parts !== 'object') return;
      for (const role of Object.keys(parts)) {
        if (typeof parts[role] !== 'string') continue;
        const css = parseFurniturePart(parts[role]).css.trim();
        if (css && !seen.has(css)) {
          seen.add(css);
          out.push(css);
        }
      }
    };
    add(state.furniture);
    for (const id of Object.keys(state.sectionFurniture || {})) add(state.sectionFurniture[id]);
    return out.join('\n');
  }

  function installFurnitureCss() {
    if (!state.doc) return;
    const s = EditorPageSections.frameSheet('ruvivudod-furniture-css', 'furniture');
    const css = furnitureCss();
    if (s.textContent !== css) s.textContent = css;
    EditorPageSections.toEndOfHead(s);
  }

  // Height of a header or footer drawn at a page's width, measured once per
  // kind, width, side edges and markup.
  function furnitureHeight(html, g, kind) {
    if (!html) return 0;
    const key = [kind, g.width, g.left, g.right, html].join('\u0000');
    if (furnitureMeasureCache.has(key)) return furnitureMeasureCache.get(key);
    const d = state.doc;
    const box = d.createElement('div');
    box.className = 'ruvivudod-page';
    box.setAttribute('data-orvelpage-generated', 'measure');
    box.style.cssText = 'visibility:hidden;top:-100000px;width:' + g.width + 'px;height:' + g.height +
      'px;--pg-l:' + g.left + 'px;--pg-r:' + g.right + 'px';
    const inner = d.createElement('div');
    inner.className = kind === 'header' ? 'pg-head' : 'pg-foot';
    inner.innerHTML = html;
    box.appendChild(inner);
    (d.getElementById(PAGES_LAYER_ID) || d.body).appendChild(box);
    const h = inner.getBoundingClientRect().height;
    box.remove();
    if (furnitureMeasureCache.size > MEASURE_CACHE_LIMIT) furnitureMeasureCache.clear();
    furnitureMeasureCache.set(key, h);
    return h;
  }

  // Distance from the paper's edge at which the text must begin (a header) or
  // end (a footer) for a header or footer h px tall.
  function furnitureNeed(g, kind, h) {
    if (!(h > 0)) return 0;
    const margin = kind === 'header' ? g.marginTop : g.marginBottom;
    const at = kind === 'header' ? g.headerAt : g.footerAt;
    if (g.furnitureFixed) return at + h;
    const edge = Math.max(FURNITURE_EDGE_MIN_PX, Math.min(at, margin - HEADER_CLEARANCE_PX - h));
    return edge + h + HEADER_CLEARANCE_PX;
  }

  function raiseReserve(reserve, extra) {
    if (!extra || typeof extra !== 'object') return reserve;
    const out = reserve || {};
    for (const id of Object.keys(extra)) {
      const entry = out[id] || (out[id] = { rest: { top: 0, bottom: 0 }, first: null });
      for (const variant of ['rest', 'first', 'even']) {
        const add = extra[id] && extra[id][variant];
        if (!add) continue;
        if (variant !== 'rest' && !entry[variant]) entry[variant] = Object.assign({}, entry.rest);
        const target = entry[variant];
        for (const edge of ['top', 'bottom']) {
          if (typeof add[edge] === 'number') target[edge] = Math.max(target[edge] || 0, add[edge]);
        }
      }
    }
    return Object.keys(out).length ? out : null;
  }

  // Where each section's headers and footers are reserved for, by section
  // id: a section that begins a page reserves on its own pages; one that
  // begins inside a page (continuous) on the document's, and on those of the
  // section whose page it begins on. Sections the flow does not mark reserve
  // on the document's.
  function reserveTargets(pages) {
    const targets = new Map();
    let current = '';
    const marks = state.flow ? state.flow.querySelectorAll(':scope > [data-section]') : [];
    for (const mark of marks) {
      const id = mark.getAttribute('data-section');
      if (!id || targets.has(id)) continue;
      if (mark.hasAttribute('data-orvelpage-continuous') && !(pages && pages[id])) {
        targets.set(id, current ? ['', current] : ['']);
      } else {
        targets.set(id, [id]);
        current = id;
      }
    }
    return targets;
  }

  // The room headers and footers need, by section id ('' for the document);
  // null when nothing has to be measured or measuring failed.
  function furnitureReserve(pages, extra) {
    let reserve = null;
    try {
      const doc = furnitureSettings();
      const ids = new Set(['']);
      for (const id of Object.keys((state.manifest && state.manifest.sections) || {})) if (id) ids.add(id);
      for (const id of Object.keys(state.sectionFurniture || {})) if (id) ids.add(id);
      const values = Object.assign(fieldValues(0, RESERVE_PAGE_COUNT), { pages: RESERVE_PAGE_COUNT });
      const out = {};
      const targets = reserveTargets(pages);
      for (const id of ids) {
        const own = id ? sectionFurnitureSettings(id) : doc;
        const ownPage = !!(id && pages && pages[id]);
        const keys = ownPage ? [id] : (id && targets.get(id)) || [''];
        // A section with pages of its own reserves for what it prints there,
        // nothing when it prints nothing.
        const ownSet = !!id && keys.length === 1 && keys[0] === id;
        if (ownSet && !out[id]) out[id] = { rest: { top: 0, bottom: 0 }, first: null };
        if (id && own.hidden) continue;
        const g = ownPage ? pages[id] : EditorPageSections.documentGeom();
        const parts = furnitureParts(id || null);
        for (const kind of ['header', 'footer']) {
          const edge = kind === 'header' ? 'top' : 'bottom';
          // Odd pages and even ones reserve each for the part they print.
          const needOf = (role) => {
            const body = furnitureBody(parts, role, kind);
            return body ? furnitureNeed(g, kind, furnitureHeight(fillFurnitureFields(body, values), g, kind)) : 0;
          };
          const evenDiffers = doc.differentOddEven && hasPart(parts, kind + 'Even');
          const firstDiffers = own.differentFirstPage && hasPart(parts, kind + 'First') && (!id || ownSet);
          const need = needOf(kind);
          const evenNeed = evenDiffers ? needOf(kind + 'Even') : 0;
          if (!need && !evenNeed && !firstDiffers) continue;
          const firstNeed = firstDiffers ? needOf(kind + 'First') : 0;
          for (const target of keys) {
            const entry = out[target] || (out[target] = { rest: { top: 0, bottom: 0 }, first: null });
            entry.rest[edge] = Math.max(entry.rest[edge], need);
            if (evenDiffers) {
              if (!entry.even) entry.even = {};
              entry.even[edge] = Math.max(entry.even[edge] || 0, evenNeed);
            }
            if (firstDiffers) {
              if (!entry.first) entry.first = {};
              // A first page whose part draws nothing reserves nothing there.
              entry.first[edge] = Math.max(entry.first[edge] || 0, firstNeed || 0.001);
            }
          }
        }
      }
      for (const id of Object.keys(out)) {
        const e = out[id];
        for (const variant of ['first', 'even']) {
          const v = e[variant];
          if (!v) continue;
          if (typeof v.top !== 'number') v.top = e.rest.top;
          if (typeof v.bottom !== 'number') v.bottom = e.rest.bottom;
        }
      }
      reserve = Object.keys(out).length ? out : null;
    } catch {
      return null;
    }
    return raiseReserve(reserve, extra);
  }

  // The flow's top padding is where the first page's text begins, and the
  // engine starts the first page there. The rule is written whether or not a
  // reserve moves it, so a part whose own stylesheet pads the flow otherwise
  // (or not at all) is still laid out where its pages are drawn.
  function placeFirstPageTop(reserve) {
    if (!state.doc) return;
    const g = EditorPageSections.documentGeom();
    const set = Paginate.deriveSet(g, reserve && reserve['']);
    const first = Paginate.pageOf(set, true, numberFrom());
    const s = EditorPageSections.frameSheet('ruvivudod-reserve', 'reserve');
    const css = '.flow{padding-top:' + first.top + 'px!important}';
    if (s.textContent !== css) s.textContent = css;
    EditorPageSections.toEndOfHead(s);
  }

  function pageBoxStyle(i, gap, from) {
    const g = EditorPageSections.pageGeom(i);
    const G = EditorPageSections.documentGeom();
    let s = 'top:' + (EditorPageSections.pageTop(i, gap) - (from ? EditorPageSections.pageTop(from, gap) : 0)) + 'px;';
    if (!state.sectionLayout) {
      if (g.top !== g.marginTop || g.bottom !== g.marginBottom) s += '--pg-t:' + g.top + 'px;--pg-b:' + g.bottom + 'px;';
      return s;
    }
    const sid = (state.pageSections && state.pageSections[i]) || '';
    const inset = state.sectionLayout.insets[sid] || state.sectionLayout.insets[''];
    if (inset && inset.pageLeft) s += 'left:' + inset.pageLeft + 'px;';
    const differs = ['width', 'height', 'top', 'right', 'bottom', 'left'].some((k) => g[k] !== G[k]);
    if (differs) {
      s += 'width:' + g.width + 'px;height:' + g.height + 'px;--pg-t:' + g.top + 'px;--pg-r:' + g.right +
        'px;--pg-b:' + g.bottom + 'px;--pg-l:' + g.left + 'px;--pg-ht:' + g.headerAt +
        'px;--pg-fb:' + g.footerAt + 'px;';
    }
    return s;
  }

  // The page borders a page draws: its section's own (a page of the first
  // section, the document's), on the pages they name. Each line is its space
  // from the paper's edge, or from the text's margin outward, as Word
  // measures it; Word's pictures along the edge are drawn as a double line.
  function pageBorderHtml(i) {
    const m = state.manifest || {};
    const info = pageInfoAt(i);
    const own = info.section ? m.sections && m.sections[info.section] : m;
    const v = DocModel.pageBordersOf(own).pageBorders || '';
    const parts = v.split('|');
    if (parts.length !== 6) return '';
    if ((parts[1] === 'firstPage' && !info.first) || (parts[1] === 'notFirstPage' && info.first)) return '';
    const g = EditorPageSections.pageGeom(i);
    const pt = 96 / 72;
    const LINES = { single: 'solid', thick: 'solid', dotted: 'dotted', double: 'double', triple: 'double', wave: 'solid',
      threeDEmboss: 'ridge', threeDEngrave: 'groove', outset: 'outset', inset: 'inset' };
    const margin = { top: g.marginTop, left: g.left, bottom: g.marginBottom, right: g.right };
    const css = ['position:absolute', 'pointer-events:none', 'box-sizing:border-box'];
    ['top', 'left', 'bottom', 'right'].forEach((name, k) => {
      const side = parts[k + 2];
      const [style, size, space, colour] = side ? side.split(':') : [];
      const line = !side ? null : LINES[style] || (/^(dash|dot)/.test(style) ? 'dashed' : /^th/.test(style) ? 'double' : null);
      const width = !side ? 0 : line ? +size / 8 : Math.min(+size / 2, 4.5);
      const at = !side ? margin[name] : parts[0] === 'page' ? +space * pt : Math.max(0, margin[name] - (+space + width) * pt);
      css.push(name + ':' + Math.round(at * 100) / 100 + 'px');
      if (side) css.push('border-' + name + ':' + width + 'pt ' + (line || 'double') + ' ' + (colour === 'auto' ? '#000000' : '#' + colour));
    });
    return '<div class="pg-border" style="' + PageText.escapeHtml(css.join(';')) + '"></div>';
  }

  // The layer's markup for pages `from` (0) to `pages` - 1. The fields count
  // `total` pages (`pages` when not given): a run of a longer document still
  // says how many the whole document has.
  function pageLayerHtml(pages, geom, gap, withBackground, forExport, from, total) {
    const prints = printsBackgrounds(withBackground);
    return pageLayerOpen(prints) + pageBoxesHtml(pages, gap, prints, forExport, from, total).join('') + '</div>';
  }

  function printsBackgrounds(withBackground) {
    return withBackground === undefined ? !!furnitureSettings().printBackgrounds : !!withBackground;
  }

  function pageLayerOpen(prints) {
    return '<div id="' + PAGES_LAYER_ID + '" data-orvelpage-generated="pages" data-print-backgrounds="' +
      (prints ? 'on' : 'off') + '">';
  }

  // The markup of each page box from `from` (0) to `pages` - 1, one string a page.
  function pageBoxesHtml(pages, gap, prints, forExport, from, total) {
    const start = from || 0;
    const count = total || pages;
    const boxes = [];
    for (let i = start; i < pages; i++) {
      const out = ['<div class="ruvivudod-page" style="' + PageText.escapeHtml(pageBoxStyle(i, gap, start)) + '">'];
      if (!forExport || prints) {
        const bg = furnitureHtml('background', i, count);
        if (bg) out.push('<div class="pg-background">' + bg + '</div>');
      }
      out.push(pageBorderHtml(i));
      const head = furnitureHtml('header', i, count);
      if (head) {
        const top = state.headTops && state.headTops[i];
        out.push('<div class="pg-head"' + (typeof top === 'number' ? ' style="top:' + top + 'px"' : '') + '>' + head + '</div>');
      }
      const foot = furnitureHtml('footer', i, count);
      if (foot) {
        const bottom = state.footBottoms && state.footBottoms[i];
        out.push('<div class="pg-foot"' + (typeof bottom === 'number' ? ' style="bottom:' + bottom + 'px"' : '') + '>' +
          foot + '</div>');
      }
      out.push('</div>');
      boxes.push(out.join(''));
    }
    return boxes;
  }

  // Slides headers and footers that do not fit their margin toward the paper's
  // edge and records those that still need more room than was reserved.
  // `only`: the pages painted anew (by index); the others keep what the last
  // fitting found for them. Without it every page is fitted.
  function fitHeaders(only) {
    const layer = state.doc && state.doc.getElementById(PAGES_LAYER_ID);
    const count = Math.max(1, state.pages || 1);
    const kept = (list) => {
      const out = new Array(count).fill(null);
      if (only && list) for (let i = 0; i < count && i < list.length; i++) if (!only.has(i)) out[i] = list[i];
      return out;
    };
    state.headTops = kept(state.headTops);
    state.footBottoms = kept(state.footBottoms);
    state.shortfalls = only && state.shortfalls ? state.shortfalls.filter((f) => f.page < count && !only.has(f.page)) : [];
    if (!layer) return;
    const boxes = Array.from(layer.children).filter((b) => b.classList.contains('ruvivudod-page'));
    const found = [];
    boxes.forEach((box, i) => {
      if (only && !only.has(i)) return;
      for (const child of box.children) {
        const kind = child.classList.contains('pg-head') ? 'header' : child.classList.contains('pg-foot') ? 'footer' : null;
        if (kind) found.push({ i, kind, node: child, h: child.getBoundingClientRect().height });
      }
    });
    for (const f of found) {
      const g = EditorPageSections.pageGeom(f.i);
      const margin = f.kind === 'header' ? g.marginTop : g.marginBottom;
      const text = f.kind === 'header' ? g.top : g.bottom;
      const preferred = f.kind === 'header' ? g.headerAt : g.footerAt;
      const clear = g.furnitureFixed ? 0 : HEADER_CLEARANCE_PX;
      const fits = margin - clear - f.h;
      const at = g.furnitureFixed ? preferred : Math.max(FURNITURE_EDGE_MIN_PX, Math.min(preferred, fits));
      if (f.h > 0 && at + f.h + clear > text + 0.5) {
        state.shortfalls.push({ page: f.i, kind: f.kind, need: at + f.h + clear });
      }
      if (at < preferred) {
        const v = Math.round(at);
        if (f.kind === 'header') {
          state.headTops[f.i] = v;
          f.node.style.top = v + 'px';
        } else {
          state.footBottoms[f.i] = v;
          f.node.style.bottom = v + 'px';
        }
      } else {
        // Painted with the slide of an earlier layout, it is back where it stands.
        f.node.style.removeProperty(f.kind === 'header' ? 'top' : 'bottom');
      }
    }
  }

  // The editor's chrome stylesheet for the document's geometry, kept last in
  // the head (a page setup appends the document's own stylesheet after it).
  function refreshChromeCss() {
    const chrome = state.doc && state.doc.getElementById('ruvivudod-chrome');
    if (!chrome) return;
    const css = EditorFrame.chromeCss(EditorPageSections.documentGeom());
    if (chrome.textContent !== css) chrome.textContent = css;
    EditorPageSections.toEndOfHead(chrome);
  }

  // The page layer last painted, its opening tag and each page box's markup: a
  // layout after typing (`reuse`) paints again only the pages whose box, header
  // or footer changed (a page added at the end, a page number), and the fitting
  // of the headers and footers of the other pages stands. Painting all 300 boxes
  // again costs the engine 30 ms at every slice of a layout that adds a page.
  const painted = { layer: null, open: '', boxes: [] };

  function paintPages(gap, reuse) {
    const d = state.doc;
    const layer = d && d.getElementById(PAGES_LAYER_ID);
    if (!layer) return;
    refreshChromeCss();
    installFurnitureCss();
    const prints = printsBackgrounds();
    const open = pageLayerOpen(prints);
    const boxes = pageBoxesHtml(Math.max(1, state.pages || 1), gap === undefined ? GAP : gap, prints);
    const guides = el('show-margins');
    const t = d.createElement('template');
    if (reuse && painted.layer === layer && painted.open === open &&
      layer.children.length === painted.boxes.length) {
      const changed = new Set();
      const old = Array.from(layer.children);
      boxes.forEach((html, i) => {
        if (painted.boxes[i] === html) return;
        t.innerHTML = html;
        if (old[i]) old[i].replaceWith(t.content.firstElementChild);
        else layer.appendChild(t.content.firstElementChild);
        changed.add(i);
      });
      for (let i = boxes.length; i < old.length; i++) old[i].remove();
      painted.boxes = boxes;
      if (changed.size || boxes.length !== old.length) fitHeaders(changed);
      d.body.classList.toggle('ruvivudod-guides', !!(guides && guides.checked));
      return;
    }
    state.headTops = null;
    state.footBottoms = null;
    t.innerHTML = open + boxes.join('') + '</div>';
    const fresh = t.content.firstElementChild;
    // The layer is filled again in place: a new layer put in beside the flow
    // had the engine lay the whole flow out again (12 to 17 s at 5,700 pages
    // of a long Markdown file, for two pages painted).
    for (const a of Array.from(layer.attributes)) if (!fresh.hasAttribute(a.name)) layer.removeAttribute(a.name);
    for (const a of Array.from(fresh.attributes)) if (layer.getAttribute(a.name) !== a.value) layer.setAttribute(a.name, a.value);
    const inside = d.createDocumentFragment();
    while (fresh.firstChild) inside.appendChild(fresh.firstChild);
    layer.replaceChildren(inside);
    painted.layer = layer;
    painted.open = open;
    painted.boxes = boxes;
    fitHeaders();
    d.body.classList.toggle('ruvivudod-guides', !!(guides && guides.checked));
  }

  root.EditorFurniture = { computePageInfo, pageNumbering, formatPageNumber, furnitureCss, furnitureReserve, furnitureSettings,
    installFurnitureCss, pageInfoAt, pageLayerHtml, paintPages, placeFirstPageTop, raiseReserve, refreshChromeCss, reserveTargets,
    sectionFurnitureSettings };
})(typeof window !== 'undefined' ? window : globalThis);
