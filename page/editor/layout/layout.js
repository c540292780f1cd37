// The layout driver: when the open document is laid out again, and one
// complete layout from the room for headers and footers to the status bar.
//
// Every layout writes the per-page fields of `state` (pages, pageGeoms,
// pageSections, pageStarts, pageInfo, headingByPage, headTops, footBottoms,
// shortfalls, reserveKey, sectionLayout, lastLayoutMs, documentHeight).
(function (root) {
  'use strict';

  const { GAP, PAGES_LAYER_ID, el, markDirty, state, toast } = EditorContext;

  const SLOW_LAYOUT_MS = 150;
  const LONG_PAUSE_MS = 600;
  const LAYOUT_PAUSE_MS = 90;
  const MAX_LAYOUT_CORRECTIONS = 2;
  const LAYOUT_TIMES_KEPT = 200;

  // When the last layouts ran, { start, end } in ms of the wall clock, for the
  // typing benchmark to set beside each key; how long the last one took, whole.
  const layoutTimes = [];
  let lastLayoutCost = 0;

  function wallNow() {
    return performance.timeOrigin + performance.now();
  }

  // Typing slows no key by a layout: the layout after typing runs once typing
  // pauses (and not while keys are still queued), starts from the page before the
  // edited block and stops where the pages come back to the old ones. Past its
  // budget it stops at the next old page start, ending a short page there (every
  // page before is laid out, every page after is as it was), and the rest goes on
  // in a task of its own (`postLayoutSlice`), so a key typed meanwhile is taken
  // and painted after one slice, not after the whole layout.
  const RESUMED_LAYOUT_BUDGET_MS = 8;
  // A slice that goes on from the one before, no key typed between them (a key
  // makes the waiting slice stale). A slice costs the engine about three
  // layouts of the flow whatever its budget (25 ms at 250 pages): with the first
  // slice's budget, the rest of a layout that moved every later page of 250 took
  // 48 slices and 3.3 s; with this one 23 to 26 slices and 1.7 to 2.1 s, each
  // slice a median 10 ms longer.
  const CONTINUED_LAYOUT_BUDGET_MS = 24;
  // On: the engine's cost of taking the old spacers out (every block below them
  // moving up the page, 0.1 to 0.4 s at 300 pages) is gone since the pass holds
  // their room with a stand-in until its own spacers are in (see
  // `PagePass.normaliseTo`); its engine test compares it with whole passes.
  const LAYOUT_FROM_EDIT = true;

  // What the scheduled layout must cover: the blocks typing changed since the last
  // layout, from the earliest to the latest, or (`layoutWhole`) everything.
  let layoutFrom = null;
  let layoutLast = null;
  let layoutWhole = false;
  // The last layout's pass, and what it was laid out with, for a layout that
  // goes on from it.
  let lastPass = null;
  let lastPassKey = '';

  // Asks for a layout once typing pauses: 90 ms, longer as layouts take longer,
  // and 600 ms after a slow pass, so a long document stays responsive. `from`:
  // the block typing changed, when that is all that changed.
  function scheduleRepaginate(from) {
    noteLayoutNeed(from);
    if (EditorContext.repagTimer) clearTimeout(EditorContext.repagTimer);
    EditorContext.repagTimer = setTimeout(runScheduledLayout, typingPause());
  }

  // How long typing must pause before a layout runs. A layout that starts after
  // the pause holds up a key typed while it runs, so the pause grows with what a
  // layout costs: at 300 pages a slice after Enter takes 60 to 70 ms, and after
  // a pause of 90 ms it ran into the next key of steady typing (a key every
  // 150 ms) nearly every time. A layout after typing can take little time in
  // its pass and much in the engine's layout of the flow that follows it: the
  // whole layout counts, and the dearest of the last few: the last slice of a
  // layout cut short can be cheap where the first slice of the next is not.
  const PAUSE_PER_LAYOUT_MS = 3;
  const PAUSE_LAYOUTS_SEEN = 4;
  function typingPause() {
    let cost = Math.max(state.lastLayoutMs || 0, lastLayoutCost);
    for (const t of layoutTimes.slice(-PAUSE_LAYOUTS_SEEN)) cost = Math.max(cost, t.end - t.start);
    if (cost > SLOW_LAYOUT_MS) return LONG_PAUSE_MS;
    return Math.max(LAYOUT_PAUSE_MS, Math.round(cost * PAUSE_PER_LAYOUT_MS));
  }

  // Asks for a layout from `from` as soon as the next frame is painted: the
  // change is on screen first, and a key typed meanwhile is taken before the
  // layout. A page that paints no frame (a hidden window) lays out after a
  // short wait all the same.
  const AFTER_FRAME_WAIT_MS = 200;
  function layoutAfterFrame(from) {
    noteLayoutNeed(from);
    if (EditorContext.repagTimer) clearTimeout(EditorContext.repagTimer);
    const waiting = setTimeout(runScheduledLayout, AFTER_FRAME_WAIT_MS);
    EditorContext.repagTimer = waiting;
    requestAnimationFrame(() => {
      if (EditorContext.repagTimer !== waiting) return;
      clearTimeout(waiting);
      postLayoutSlice();
    });
  }

  function noteLayoutNeed(from) {
    if (!from) {
      layoutWhole = true;
      return;
    }
    const follows = (a, b) => Boolean(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
    if (!layoutFrom || !layoutFrom.isConnected || follows(from, layoutFrom)) layoutFrom = from;
    if (!layoutLast || !layoutLast.isConnected || follows(layoutLast, from)) layoutLast = from;
  }

  // Keys typed faster than the page takes them wait in the engine's queue; a
  // layout started then would hold all of them up. A key that reaches the flow
  // this late after it was typed says the queue is not empty, and the layout
  // waits for a short pause more.
  const INPUT_BEHIND_MS = 50;
  let inputBehind = false;

  function noteInputLag(e) {
    const w = state.doc && state.doc.defaultView;
    inputBehind = Boolean(w && e && e.timeStamp > 0 && w.performance.now() - e.timeStamp > INPUT_BEHIND_MS);
  }

  // `continued`: run as the next slice of a layout cut short, no key typed since.
  function runScheduledLayout(continued) {
    if (inputBehind) {
      inputBehind = false;
      EditorContext.repagTimer = setTimeout(runScheduledLayout, typingPause());
      return;
    }
    EditorContext.repagTimer = null;
    if (!layoutWhole && layoutFrom && layoutFrom === layoutLast && movedNothing(layoutFrom)) {
      layoutFrom = null;
      layoutLast = null;
      scheduleWordCount();
      refreshOutline();
      return;
    }
    if (!layoutWhole && !layoutFrom) {
      // Only the rest of a layout cut short waits: it goes back one page, to the
      // page it ended short.
      const next = shortPageHead();
      if (next) repaginate({ from: next, last: next, back: 1, continued: continued === true });
      return;
    }
    const from = layoutWhole ? null : layoutFrom;
    const last = layoutLast;
    layoutWhole = false;
    layoutFrom = null;
    layoutLast = null;
    repaginate(from ? { from, last } : undefined);
  }

  // Letters typed inside a line move nothing on any page while the block keeps
  // its height, yet each pause in typing asked for a layout from the edit (at
  // 300 pages about 40 ms, in which the next key waited). So the caret's block
  // is noted after each layout with its height and neighbours; a layout asked
  // for that block alone is not made while it has the same height, the same
  // neighbours, is not cut across pages, holds no heading (a heading's words run
  // in the headers of the pages after it, which a layout draws), and derived
  // content and tab stops brought up to date change nothing.
  const CUT_MARK = PaginateFlow.MARKS.CUT;
  const HEADINGS = Outline.LEVELS.map(([name]) => '.' + name).concat('section[data-cite-bibliography]').join(', ');
  const CONT_MARK = PaginateFlow.MARKS.CONT;
  let settled = null;

  function noteSettledBlock() {
    const block = blockAtCaret();
    settled = block && !block.hasAttribute(CUT_MARK) && !block.hasAttribute(CONT_MARK) ? {
      block,
      height: block.getBoundingClientRect().height,
      before: block.previousSibling,
      after: block.nextSibling,
      blocks: state.flow.childNodes.length,
    } : null;
  }

  function movedNothing(block) {
    const was = settled;
    if (!was || was.block !== block || !block.isConnected || block.parentNode !== state.flow || !lastPass) return false;
    if (block.previousSibling !== was.before || block.nextSibling !== was.after || state.flow.childNodes.length !== was.blocks) return false;
    if (block.hasAttribute(CUT_MARK) || block.hasAttribute(CONT_MARK) || shortPageHead()) return false;
    if (block.matches(HEADINGS) || block.querySelector(HEADINGS)) return false;
    if (Math.abs(block.getBoundingClientRect().height - was.height) > 0.01) return false;
    return PaginateFlow.changesBy(state.flow, () => layoutBeforeMeasuring(state.flow)).length === 0;
  }

  // An Enter or a join in a long flow makes its page's text a line taller or
  // shorter, and every block after it moved with it on the key's own frame (at
  // 300 pages the engine spent more on moving the 2,000 blocks below than on
  // the edit), though the layout after typing puts them all where they belong
  // anyway. So before such an edit the change in height is measured on copies
  // of the new blocks, out of the flow, and the spacer that begins the next page
  // takes it up: the pages after stay where they stand until that layout, which
  // takes the spacer out with every other (its height is what the pass holds in
  // their room). `olds`: the adjacent blocks of the flow the edit replaces;
  // `news`: detached copies of what takes their place. Answers the function
  // that sets the spacer once the edit is made, or null when nothing needs
  // holding or it cannot be measured (a short flow, sections, a page with notes,
  // pictures, a cut block, a page break in between).
  const HOLD_MIN_BLOCKS = 200;
  const HOLD_REFUSES = 'img, svg, math, video, iframe, canvas, object, [data-orvelpage-generated]';
  const HOLD_INHERITED = ['overflow-wrap', 'word-break', 'line-break', '-webkit-line-break', '-webkit-nbsp-mode',
    'white-space', 'hyphens', '-webkit-hyphens', 'direction', 'text-align'];
  let measurer = null;

  // It stays in the frame's body once made, empty between measurements: put in
  // and taken out at each key, it had the engine paint the whole view again
  // (a few ms of every such key's frame).
  function measuringFlow() {
    const doc = state.doc;
    if (measurer && measurer.ownerDocument === doc && measurer.isConnected) return measurer;
    // The flow's own styles reach its blocks through its class; out of view,
    // of no size, and laid out on its own, so measuring lays out nothing else.
    measurer = doc.createElement('article');
    measurer.className = 'flow';
    measurer.setAttribute('aria-hidden', 'true');
    measurer.setAttribute('data-orvelpage-generated', 'measure');
    measurer.style.cssText = 'position:absolute;left:0;top:0;height:0;margin:0;padding:0;overflow:hidden;' +
      'visibility:hidden;contain:strict;pointer-events:none';
    doc.body.appendChild(measurer);
    return measurer;
  }

  function holdPagesAfter(olds, news) {
    const flow = state.flow;
    if (!flow || !state.doc || !lastPass || state.sectionLayout || flow.childElementCount < HOLD_MIN_BLOCKS) return null;
    const first = olds[0];
    const last = olds[olds.length - 1];
    for (let i = 0; i < olds.length; i++) {
      const b = olds[i];
      if (b.parentNode !== flow || (i > 0 && olds[i - 1].nextElementSibling !== b)) return null;
      if (b.hasAttribute(CUT_MARK) || b.hasAttribute(CONT_MARK) || b.matches(HOLD_REFUSES) || b.querySelector(HOLD_REFUSES)) return null;
    }
    if (news.some((n) => n.nodeType !== 1 || n.matches(HOLD_REFUSES) || n.querySelector(HOLD_REFUSES))) return null;
    const follower = last.nextElementSibling;
    let spacer = follower;
    while (spacer && !PaginateFlow.isGenerated(spacer) && !spacer.hasAttribute('data-page-break')) spacer = spacer.nextElementSibling;
    if (!follower || !spacer || !spacer.classList.contains('page-gap') || !spacer.hasAttribute('data-page-start') ||
      !spacer.style.height) return null;
    const box = flow.getBoundingClientRect();
    const oldSpan = follower.getBoundingClientRect().top - first.getBoundingClientRect().top;
    const m = measuringFlow();
    const cs = flow.ownerDocument.defaultView.getComputedStyle(flow);
    // The flow's width, and the editing rules by which an editable flow breaks
    // its lines, which its blocks inherit; set only when they change, or the
    // measuring flow's style is worked out again at every key.
    const width = (box.width - PaginateFlow.px(cs.paddingLeft) - PaginateFlow.px(cs.paddingRight)) + 'px';
    const inherited = HOLD_INHERITED.map((name) => cs.getPropertyValue(name));
    const setup = width + '|' + inherited.join('|');
    if (m.dataset.setup !== setup) {
      m.dataset.setup = setup;
      m.style.width = width;
      HOLD_INHERITED.forEach((name, i) => m.style.setProperty(name, inherited[i]));
    }
    // What follows stands on the last new block as on the last old one: its
    // top margin meets the bottom margin above it.
    const after = follower.cloneNode(false);
    after.style.height = '1px';
    for (const n of news) m.appendChild(n);
    m.appendChild(after);
    for (const n of m.querySelectorAll('[id]')) n.removeAttribute('id');
    const newSpan = after.getBoundingClientRect().top - news[0].getBoundingClientRect().top;
    m.replaceChildren();
    const delta = newSpan - oldSpan;
    const height = PaginateFlow.px(spacer.style.height);
    if (!Number.isFinite(delta) || Math.abs(delta) < 1 / 128 || height - delta < 0) return null;
    return () => {
      if (spacer.isConnected) spacer.style.height = (height - delta) + 'px';
    };
  }

  // The first block after a page that a layout ended short when its budget ran
  // out, or null: the layout goes on from there.
  function shortPageHead() {
    const spacer = state.flow && state.flow.querySelector(':scope > [data-orvelpage-short]');
    const next = spacer && spacer.nextElementSibling;
    return next && !next.hasAttribute('data-orvelpage-generated') ? next : null;
  }

  // The next slice runs in a task posted on a message channel (a timer would wait
  // 4 ms at least): the engine takes the input that came meanwhile and paints its
  // frame first. A key typed before the task runs makes it stale: the layout then
  // waits for the pause in typing (`scheduleRepaginate`) and goes on from there.
  let sliceChannel = null;
  let sliceSeq = 0;

  function postLayoutSlice() {
    if (!sliceChannel) {
      sliceChannel = new MessageChannel();
      sliceChannel.port1.onmessage = (e) => {
        if (EditorContext.repagTimer && EditorContext.repagTimer.slice === e.data) runScheduledLayout(true);
      };
    }
    sliceSeq += 1;
    EditorContext.repagTimer = { slice: sliceSeq };
    sliceChannel.port2.postMessage(sliceSeq);
  }

  function forgetWaitingLayout() {
    if (EditorContext.repagTimer) clearTimeout(EditorContext.repagTimer);
    EditorContext.repagTimer = null;
    inputBehind = false;
    layoutWhole = false;
    layoutFrom = null;
    layoutLast = null;
  }

  // Runs a layout that is waiting for typing to pause at once.
  function layoutIfPending() {
    if (!EditorContext.repagTimer) return;
    clearTimeout(EditorContext.repagTimer);
    inputBehind = false;
    runScheduledLayout();
  }

  // The flow's block (its child) holding the caret, or null.
  function blockAtCaret() {
    const sel = state.doc && state.doc.getSelection();
    let node = sel && sel.anchorNode;
    while (node && node.parentNode !== state.flow) node = node.parentNode;
    return node && node.nodeType === 1 ? node : null;
  }

  // Derived content and tab stops are laid into the flow before it is measured.
  function layoutBeforeMeasuring(flow) {
    EditorContext.emit('layoutDerived', true);
    Live.structure(flow, state.doc);
    EditorContext.emit('layoutDerived', false);
    PageTabs.apply(flow);
    const boxes = joinBoxes(flow);
    const heights = snapToGrid(flow);
    const css = (boxes.size ? boxCss(boxes) : '') + (heights.size ? gridCss(heights) : '');
    const sheet = flow.ownerDocument.getElementById(WORD_LINES_SHEET);
    if (css || sheet) {
      const s = sheet || EditorPageSections.frameSheet(WORD_LINES_SHEET, 'word-lines');
      if (s.textContent !== css) s.textContent = css;
    }
  }

  // The rules of paragraph boxes and grid lines, in a sheet of their own that
  // a document with neither goes without (rules that match by attribute alone
  // are tried on every element the engine styles). The print takes it too.
  const WORD_LINES_SHEET = 'ruvivudod-word-lines';

  // A paragraph's Word borders and fill (the custom properties its mark
  // comes with): drawn behind its text by a box that stands out of the text
  // by the left and right lines' room, as Word draws them, while the top and
  // bottom lines' room is the paragraph's own. Paragraphs of one box draw one
  // box: the lines between them are left out, or drawn as the box's between
  // line, and the lower one's box reaches up over the space between them
  // (`gaps`, whole pixels). A page's first block starts its box at its own
  // top.
  function boxCss(gaps) {
    const box = '.flow [data-orvelpage-box]';
    // A list item's marker is its ::before: its box is its ::after, and
    // reaches out over the hang to the marker, as Word draws it.
    const drawn = (mark) => '.flow :not(li)' + mark + '::before,.flow li' + mark + '::after';
    const out = [
      box + '{position:relative;z-index:0;padding-top:var(--box-pt,0pt);padding-bottom:var(--box-pb,0pt)}',
      drawn('[data-orvelpage-box]') + '{content:"";position:absolute;z-index:-1;pointer-events:none;top:0;bottom:0;' +
        'left:calc(0pt - var(--box-l,0pt));right:calc(0pt - var(--box-r,0pt));border-top:var(--box-top,none);' +
        'border-bottom:var(--box-bottom,none);border-left:var(--box-left,none);border-right:var(--box-right,none);' +
        'background:var(--box-fill,transparent);-webkit-print-color-adjust:exact;print-color-adjust:exact}',
      '.flow li[data-orvelpage-box]::after{left:calc(0pt - var(--box-l,0pt) - max(0pt, var(--hang)))}',
      '.flow [data-orvelpage-box-join~="up"]{padding-top:var(--box-bt,0pt)}',
      drawn('[data-orvelpage-box-join~="up"]') + '{border-top:var(--box-between,none)}',
      '.flow [data-orvelpage-box-join~="down"]{padding-bottom:0}',
      drawn('[data-orvelpage-box-join~="down"]') + '{border-bottom:none}',
    ];
    for (const n of gaps) if (n > 0) out.push(drawn('[data-orvelpage-box-gap="' + n + '"]') + '{top:-' + n + 'px}');
    out.push('.flow>[data-orvelpage-head][data-orvelpage-box]::before{top:0}');
    return out.join('\n') + '\n';
  }

  // The widest space between two paragraphs of one box that the box reaches
  // over, in pixels (96 pt).
  const MOST_BOX_GAP = 128;

  // One rule for each line height a grid gave (px, in the marks' text).
  function gridCss(heights) {
    const out = [];
    for (const h of heights) out.push('.flow [' + GRID_MARK + '="' + h + '"]{line-height:' + h + 'px!important}');
    return out.join('\n') + '\n';
  }

  const MOST_GRID_LINES = 8;

  // The line pitch of a Word line grid (w:docGrid of a type with lines) in
  // a section's kept settings, in px; 0 without one.
  function pitchOf(direction) {
    const kept = direction && typeof direction.kept === 'string' ? direction.kept : '';
    const m = /(?:^|;)docGrid=type:(?:lines|linesAndChars|snapToChars)(?:,[^;]*)?,linePitch:(\d{1,7})/.exec(kept);
    const twips = m ? parseInt(m[1], 10) : 0;
    return twips >= 100 && twips <= 31680 ? twips / 15 : 0;
  }

  // Each section's grid pitch by id; a section that states no direction of
  // its own has the document's (its first section's).
  function sectionPitches() {
    const m = state.manifest || {};
    const base = pitchOf(m.sectionDirection);
    const by = new Map();
    const sections = m.sections && typeof m.sections === 'object' ? m.sections : {};
    for (const id of Object.keys(sections)) {
      const d = sections[id] && sections[id].direction;
      by.set(id, d ? pitchOf(d) : base);
    }
    return { base, by, any: base > 0 || Array.from(by.values()).some((v) => v > 0) };
  }

  const GRID_MARK = PaginateFlow.MARKS.GRID;
  let gridMarked = false;
  const GRID_OWN = /^(?:P|H[1-6])$/;
  const GRID_INNER = 'li, td, th, td > p, th > p';
  // What a cell holds when its one paragraph did not come in as plain text.
  const CELL_BLOCKS = 'p, div, ul, ol, table, h1, h2, h3, h4, h5, h6';
  const NO_SNAP = /(?:^|;)snapToGrid=0(?:;|$)/;
  const LINE_MULTIPLE = 'data-orvelpage-line-multiple';
  const LINE_EXACT = 'data-orvelpage-line-exact';
  const CJK = /[\u2e80-\u9fff\uf900-\ufaff\uff00-\uffef\u3000-\u303f]/;
  const PX_OF = { px: 1, pt: 4 / 3 };

  // A length of an inline style ("12pt", "16px") in px, or 0.
  function lengthPx(v) {
    const m = /^([\d.]+)(px|pt)$/.exec(v || '');
    return m ? parseFloat(m[1]) * PX_OF[m[2]] : 0;
  }

  // What a pass reads for the grid, each once: the size, line height and
  // face a block's style gives (measured on an unmarked copy, so a block's
  // own mark never feeds its count back), and each face's single line over
  // its em for Latin text and for East Asian text (the face the engine falls
  // back to, as it draws it).
  function gridReader(doc) {
    const view = doc.defaultView;
    const probe = doc.createElement('div');
    probe.className = 'flow';
    probe.setAttribute('aria-hidden', 'true');
    probe.style.cssText = 'position:absolute;left:-10000px;top:0;visibility:hidden;contain:layout style';
    const looks = new Map();
    const faces = new Map();
    let attached = false;
    const attach = () => {
      if (!attached) doc.body.appendChild(probe);
      attached = true;
    };
    function look(block) {
      const parent = block.parentElement;
      const inList = block.tagName === 'LI';
      const key = block.tagName + '|' + block.className + (inList ? '|' + parent.tagName + '|' + parent.className + '|' + (parent.getAttribute('style') || '') : '');
      let got = looks.get(key);
      if (got) return got;
      attach();
      const copy = block.cloneNode(false);
      copy.removeAttribute(GRID_MARK);
      copy.removeAttribute('style');
      let holder = probe;
      if (inList) {
        holder = parent.cloneNode(false);
        probe.appendChild(holder);
      }
      holder.appendChild(copy);
      const cs = view.getComputedStyle(copy);
      const size = parseFloat(cs.fontSize) || 16;
      const line = cs.lineHeight === 'normal' ? 0 : parseFloat(cs.lineHeight) || 0;
      got = { size, ratio: line / size, family: cs.fontFamily, weight: cs.fontWeight };
      looks.set(key, got);
      return got;
    }
    function face(family, weight) {
      const key = family + '|' + weight;
      let got = faces.get(key);
      if (got) return got;
      attach();
      const line = (text) => {
        const d = doc.createElement('div');
        d.style.cssText = 'font-size:100px;line-height:normal;white-space:nowrap;font-weight:' + weight;
        d.style.fontFamily = family;
        d.textContent = text;
        probe.appendChild(d);
        return d.getBoundingClientRect().height / 100;
      };
      got = { latin: line('x') || 1.15, eastAsian: line('\u56fd') || 1.15 };
      faces.set(key, got);
      return got;
    }
    return { look, face, done: () => { if (attached) probe.remove(); } };
  }

  // The height of one line of a block on a grid of `pitch` px. The single
  // line is that of its largest text: the one its line height counts from,
  // or its face's as drawn; East Asian text's in its own face where that is
  // taller (most are). A line of Word's "exactly" keeps its height; one of
  // "at least" takes the whole grid lines it needs; a multiple of the single
  // line is that multiple of the grid lines one single line takes, as Word
  // sets it (one and a half lines of small text on a 15.6 pt grid are
  // 23.4 pt, of text that takes two grid lines 46.8 pt). A block Word
  // does not snap (`free`) keeps its lines, but for East Asian text, whose
  // multiple counts from its own face. Gives 0 where the block keeps its
  // own line.
  function gridLine(block, pitch, reader, free) {
    const own = reader.look(block);
    let largest = lengthPx(block.style.fontSize) || own.size;
    for (const n of block.querySelectorAll('[style*="font-size"]')) largest = Math.max(largest, lengthPx(n.style.fontSize));
    const f = reader.face(own.family, own.weight);
    const set = block.style.lineHeight;
    const stated = parseFloat(block.getAttribute(LINE_MULTIPLE));
    const ratio = /^[\d.]+$/.test(set) ? parseFloat(set) : lengthPx(set) ? 0 : own.ratio;
    let multiple = 1;
    let latin = largest * f.latin;
    let fixed = 0;
    if (lengthPx(set) && stated >= 0.5 && stated <= 5) {
      multiple = stated;
      latin = lengthPx(set) / stated;
    } else if (lengthPx(set)) {
      fixed = lengthPx(set);
    } else if (ratio > 0) {
      latin = largest * Math.min(ratio, f.latin);
      multiple = ratio / Math.min(ratio, f.latin);
    }
    if (Math.abs(multiple - 1) < 0.02) multiple = 1;
    const eastAsian = CJK.test(block.textContent);
    const single = eastAsian ? Math.max(latin, largest * f.eastAsian) : latin;
    const px = (v) => Math.round(v * 1000) / 1000;
    if (fixed && block.getAttribute(LINE_EXACT) === '1') return 0;
    if (free) return eastAsian && !fixed ? px(multiple * single) : 0;
    const snapped = (v) => Math.max(1, Math.ceil(v / pitch - 0.05)) * pitch;
    const line = fixed ? snapped(fixed) : multiple * snapped(single);
    return px(Math.min(line, MOST_GRID_LINES * pitch));
  }

  // Word sets each line of a section with a line grid in a whole number of
  // the grid's lines: a line as tall as its text or less takes one, a taller
  // one the next whole number (see `gridLine`). Paragraphs, list items and
  // the paragraphs of table cells (a cell itself, where its one paragraph
  // came in as its text) are marked with their line height (the
  // rules of `gridCss`), each from its own style, size and text, so a line
  // grows and shrinks with its text; a paragraph that Word does not snap
  // (w:snapToGrid off) keeps its lines. The paragraphs of columns keep theirs
  // too: on the grid, a document of three and two columns ran a page past
  // Word's. Gives the heights marked.
  function snapToGrid(flow) {
    const heights = new Set();
    const pitches = sectionPitches();
    const doc = flow.ownerDocument;
    if (!pitches.any || !doc.defaultView) {
      // Marks left by a pass over a grid the document no longer has.
      if (gridMarked) for (const el of flow.querySelectorAll('[' + GRID_MARK + ']')) el.removeAttribute(GRID_MARK);
      gridMarked = false;
      return heights;
    }
    gridMarked = true;
    const reader = gridReader(doc);
    const marks = [];
    let pitch = pitches.base;
    const take = (block) => {
      const kept = block.getAttribute('data-orvelpage-kept');
      const value = pitch ? gridLine(block, pitch, reader, !!kept && NO_SNAP.test(kept)) : 0;
      marks.push([block, value ? String(value) : '']);
      if (value) heights.add(String(value));
    };
    try {
      for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
        if (c.hasAttribute('data-orvelpage-generated')) continue;
        const id = c.getAttribute('data-section');
        if (id !== null) pitch = pitches.by.has(id) ? pitches.by.get(id) : pitches.base;
        if (GRID_OWN.test(c.tagName)) take(c);
        else {
          for (const inner of c.querySelectorAll(GRID_INNER)) {
            if ((inner.tagName !== 'TD' && inner.tagName !== 'TH') || !inner.querySelector(CELL_BLOCKS)) take(inner);
          }
        }
      }
    } finally {
      reader.done();
    }
    for (const [block, value] of marks) setMark(block, GRID_MARK, value);
    return heights;
  }

  const BOX_MARK = 'data-orvelpage-box';
  const HOLDS_BOXES = /^(UL|OL|TABLE|DIV)$/;
  const { BOX_JOIN, BOX_GAP } = PaginateFlow.MARKS;

  function setMark(node, name, value) {
    if (value) {
      if (node.getAttribute(name) !== value) node.setAttribute(name, value);
    } else if (node.hasAttribute(name)) {
      node.removeAttribute(name);
    }
  }

  // Paragraphs next to each other (in the flow, a cell or a list) with the
  // same borders, fill and indents are one box, as Word draws them: each is marked with the sides it joins
  // ("up", "down") and the lower one with the space between them, which its
  // box reaches over. Marks change only where they differ, so a layout that
  // resumes sees no change. Gives the gaps marked (none: a set with 0 alone
  // for boxes that join none; empty: no box).
  function joinBoxes(flow) {
    const gaps = new Set();
    // The flow's paragraphs, and those of table cells and list items (only
    // lists, tables and boxes are looked into).
    const boxed = [];
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      if (c.hasAttribute(BOX_MARK)) boxed.push(c);
      else if (HOLDS_BOXES.test(c.tagName)) boxed.push(...c.querySelectorAll('[' + BOX_MARK + ']'));
    }
    const view = flow.ownerDocument.defaultView;
    if (!boxed.length || !view) return gaps;
    gaps.add(0);
    const inline = (node, prop) => node.style.getPropertyValue(prop);
    const joins = (a, b) => b && b.getAttribute(BOX_MARK) === a.getAttribute(BOX_MARK) &&
      inline(a, 'margin-left') === inline(b, 'margin-left') && inline(a, 'margin-right') === inline(b, 'margin-right');
    const nextBlock = (node) => {
      let n = node.nextElementSibling;
      while (n && n.hasAttribute('data-orvelpage-generated')) n = n.nextElementSibling;
      return n;
    };
    const up = new Set();
    const down = new Set();
    for (const block of boxed) {
      const next = nextBlock(block);
      if (joins(block, next)) {
        down.add(block);
        up.add(next);
      }
    }
    for (const block of boxed) {
      const sides = [up.has(block) ? 'up' : '', down.has(block) ? 'down' : ''].filter(Boolean).join(' ');
      setMark(block, BOX_JOIN, sides);
      let gap = 0;
      if (up.has(block)) {
        let prev = block.previousElementSibling;
        while (prev && prev.hasAttribute('data-orvelpage-generated')) prev = prev.previousElementSibling;
        const above = prev ? parseFloat(view.getComputedStyle(prev).marginBottom) || 0 : 0;
        const own = parseFloat(view.getComputedStyle(block).marginTop) || 0;
        gap = Math.min(MOST_BOX_GAP, Math.round(Math.max(above, own, 0) + Math.min(above, own, 0)));
      }
      setMark(block, BOX_GAP, gap > 0 ? String(gap) : '');
      gaps.add(gap);
    }
    return gaps;
  }


  function sayRecoveredNotes() {
    const n = Live.takeRecoveredNotes();
    if (!n) return;
    toast(n === 1
      ? 'A note in this file had no marker in the text. Its text is kept, with a marker at the end of the document.'
      : n + ' notes in this file had no marker in the text. Their text is kept, with markers at the end of the document.',
    'info');
  }

  // The corrections a rerun asks for, from the headers and footers that came
  // out taller than their reserve; `extra` only grows.
  function layoutCorrections(extra, shortfalls) {
    const out = JSON.parse(JSON.stringify(extra || {}));
    const targets = EditorFurniture.reserveTargets(EditorPageSections.sectionPages());
    for (const s of shortfalls) {
      const info = EditorFurniture.pageInfoAt(s.page);
      const sid = (state.pageSections && state.pageSections[s.page]) || '';
      const ownPage = !!(info.section && sid === info.section);
      const ids = ownPage ? [info.section] : (info.section && targets.get(info.section)) || [''];
      const ownSet = ids.length === 1 && ids[0] === info.section;
      const starts = info.first && (ownSet || s.page === 0);
      const even = !starts && info.number % 2 === 0 && EditorFurniture.furnitureSettings().differentOddEven;
      const variant = starts ? 'first' : even ? 'even' : 'rest';
      const edge = s.kind === 'header' ? 'top' : 'bottom';
      for (const id of ids) {
        const entry = out[id] || (out[id] = {});
        const v = entry[variant] || (entry[variant] = {});
        v[edge] = Math.max(v[edge] || 0, Math.ceil(s.need));
      }
    }
    return out;
  }

  // One complete layout now; the pagination result, or nothing without a
  // mounted document.
  function repaginate(options) {
    const opts = options || {};
    if (!state.flow || !state.doc) return undefined;
    // A whole layout on screen lays out everything a waiting one was asked
    // for: loading a document asks for a layout and then lays it out at once,
    // and a second pass over a long document would hold the page as long again.
    // (A layout for paper is undone by another, so what waits still waits.)
    if (!opts.from && opts.gap === undefined) forgetWaitingLayout();
    // A conversion lays out only what it writes: a PDF needs the layout for
    // paper, made once the fonts are in, and none of the screen's (on opening,
    // when a font arrives); a Word file or a package needs no pages at all.
    if (state.converting && (state.converting !== 'pdf' || opts.gap !== 0)) return undefined;
    if (opts.gap === undefined && state.ready && EditorFrame.restToCome()) return firstPagesWhileMounting();
    if (openingRun) openingRun.superseded = true;
    const start = wallNow();
    const result = layOut(opts);
    EditorContext.emit('typingHostAfterLayout');
    const end = wallNow();
    lastLayoutCost = end - start;
    layoutTimes.push({ start, end });
    if (layoutTimes.length > LAYOUT_TIMES_KEPT) layoutTimes.shift();
    // The rest of a layout cut short, unless a layout waits for typing to pause:
    // that one goes on from it afterwards.
    if (!EditorContext.repagTimer && shortPageHead()) postLayoutSlice();
    return result;
  }

  // A document's first layout after it opens, in slices: a long document's
  // first pages are drawn after the first slice and the window takes a click
  // (the opening card's Cancel) between slices, where one pass held the page
  // for seconds and drew nothing. Only the first slice puts its spacers in,
  // so that the first pages stand as they will stay; the others hold theirs
  // to the end, as one pass does, and so cost the engine no layout of the
  // flow between them. The slices grow from a short first one to at most
  // 0.2 s. `wanted()` is asked between slices: once it answers false the
  // pass is dropped and the answer is false, the flow left as it stands for
  // whatever replaces it. A conversion lays out as ever (see `repaginate`).
  // A layout done in its first slice answers at once, not in a promise.
  const OPENING_FIRST_SLICE_MS = 25;
  // The opening layout under way ({superseded}), or null.
  let openingRun = null;
  const OPENING_SLICE_MAX_MS = 200;
  function layOutOpening(wanted) {
    if (!state.flow || !state.doc || state.converting) {
      repaginate();
      return true;
    }
    forgetWaitingLayout();
    const flow = state.flow;
    const start = wallNow();
    const setup = passSetup({});
    const pass = Paginate.inSlices(flow, setup.geom, setup.options);
    const result = pass.slice(OPENING_FIRST_SLICE_MS, true);
    if (result) {
      afterPass({}, setup, result);
      openingDone(start);
      return true;
    }
    showPagesSoFar(pass.soFar(), setup.gap);
    return layOutRest(wanted, flow, setup, pass, start);
  }

  // The first pages of a flow whose rest is still to go in, drawn from a
  // short pass over what is in (its last page may be cut short by the end of
  // what is in so far). Nothing of this pass is kept: its cuts and spacers
  // are taken out before the rest goes in (`EditorFrame.mountRest`), and the
  // opening layout lays the whole flow out afresh once it is all in.
  function showFirstPages() {
    if (!state.flow || !state.doc || state.converting) return;
    forgetWaitingLayout();
    const setup = passSetup({});
    const pass = Paginate.inSlices(state.flow, setup.geom, setup.options);
    const result = pass.slice(OPENING_FIRST_SLICE_MS, true);
    showPagesSoFar(result || pass.soFar(), setup.gap);
  }

  // A layout asked for (after an edit) while the rest of a long flow is still
  // going in: the first pages again, as `showFirstPages` draws them, the caret
  // kept where it was. A whole pass would lay out every block in so far, and
  // again at each pause in typing; the opening layout lays the whole flow out
  // once it is all in. The count of words (which takes in the blocks still to
  // come) waits for a pause; a file still being read has none yet.
  function firstPagesWhileMounting() {
    const saved = Paginate.saveCaret(state.flow, true);
    EditorContext.emit('layoutPass', true);
    try {
      showFirstPages();
    } finally {
      EditorContext.emit('layoutPass', false);
    }
    if (saved) Paginate.restoreCaret(state.flow, saved);
    EditorContext.emit('typingHostAfterLayout');
    setStatus('status-page', 'Page ' + currentPage() + ' of ' + state.pages);
    if (EditorFrame.restNodes() === null) countWords();
    else scheduleWordCount();
    return undefined;
  }

  async function layOutRest(wanted, flow, setup, pass, start) {
    let budget = OPENING_FIRST_SLICE_MS;
    let result = null;
    const run = { superseded: false };
    openingRun = run;
    try {
      while (!result) {
        await nextTurn();
        if (state.flow !== flow || (wanted && !wanted())) return false;
        // A layout run meanwhile laid everything out; one asked for (an edit,
        // a face that loaded) runs whole now, on a flow the slices no longer
        // know.
        if (run.superseded) return true;
        if (EditorContext.repagTimer) {
          openingRun = null;
          repaginate();
          return true;
        }
        budget = Math.min(OPENING_SLICE_MAX_MS, budget * 2);
        result = pass.slice(budget);
      }
      // Drawing a long document's pages is a long step of its own, after a
      // turn in which Cancel is taken.
      await nextTurn();
      if (state.flow !== flow || (wanted && !wanted())) return false;
      if (run.superseded) return true;
      afterPass({}, setup, result);
    } finally {
      if (openingRun === run) openingRun = null;
    }
    openingDone(start);
    return true;
  }

  function openingDone(start) {
    EditorContext.emit('typingHostAfterLayout');
    const end = wallNow();
    lastLayoutCost = end - start;
    layoutTimes.push({ start, end });
    if (layoutTimes.length > LAYOUT_TIMES_KEPT) layoutTimes.shift();
  }


  // Once the window has drawn a frame (or a hidden window, after a short wait).
  const TURN_WAIT_MS = 100;
  function nextTurn() {
    return new Promise((resolve) => {
      let done = false;
      const go = () => {
        if (done) return;
        done = true;
        resolve();
      };
      requestAnimationFrame(() => setTimeout(go, 0));
      setTimeout(go, TURN_WAIT_MS);
    });
  }

  // The pages a sliced layout has ended so far, drawn behind the flow, the
  // frame as tall as they are.
  function showPagesSoFar(soFar, gap) {
    state.pages = soFar.pages;
    state.pageGeoms = soFar.pageGeoms;
    state.pageSections = soFar.pageSections;
    state.pageInfo = EditorFurniture.computePageInfo();
    trackHeadings(gap);
    EditorFurniture.paintPages(gap, false);
    sizeFrame(gap);
  }

  // The pass itself is told to the history's reader (`layoutPass`): what it
  // changes is no change of the document's markup. The derived content it
  // writes (`layoutBeforeMeasuring`) and what comes after it (page numbers
  // written) is.
  function layOut(opts) {
    const setup = passSetup(opts);
    EditorContext.emit('layoutPass', true);
    let result;
    try {
      result = Paginate.repaginate(state.flow, setup.geom, setup.options);
    } finally {
      EditorContext.emit('layoutPass', false);
    }
    return afterPass(opts, setup, result);
  }

  // What comes before a pass: the room for headers and footers, the sections'
  // places, and the pass's options.
  function passSetup(opts) {
    const gap = typeof opts.gap === 'number' && Number.isFinite(opts.gap) ? opts.gap : GAP;
    const attempt = opts.attempt || 0;

    // The chrome stylesheet sets the flow's width and place; it must be the
    // one for this geometry before anything is measured (the first layout of a
    // document and a page setup change would otherwise measure another width).
    EditorFurniture.refreshChromeCss();
    installTableStyles();
    const sections = EditorPageSections.sectionPages();
    state.sectionLayout = sections ? Paginate.sectionLayout(sections, gap === 0) : null;
    EditorPageSections.placeFlow(state.sectionLayout);

    EditorFurniture.installFurnitureCss();
    const measured = EditorFurniture.furnitureReserve(sections, null);
    state.reserveKey = JSON.stringify(measured);
    const reserve = opts.extra ? EditorFurniture.raiseReserve(measured ? JSON.parse(state.reserveKey) : null, opts.extra) : measured;
    EditorFurniture.placeFirstPageTop(reserve);

    let ownSections;
    if (sections) {
      ownSections = {};
      for (const id of Object.keys(sections)) if (id) ownSections[id] = sections[id];
    }
    // A layout after typing goes on from the last one when nothing else that
    // places the pages changed since.
    const passKey = state.reserveKey + '|' + JSON.stringify(EditorPageSections.documentGeom()) + '|' + gap;
    const resume = LAYOUT_FROM_EDIT && opts.from && !attempt && !sections && lastPass && lastPassKey === passKey &&
      opts.from.isConnected && state.flow.contains(opts.from)
      ? { from: opts.from, last: opts.last, back: opts.back, previous: lastPass,
        budgetMs: opts.continued ? CONTINUED_LAYOUT_BUDGET_MS : RESUMED_LAYOUT_BUDGET_MS }
      : undefined;
    return {
      gap,
      attempt,
      passKey,
      geom: EditorPageSections.documentGeom(),
      options: {
        reserve: reserve || undefined,
        sections: ownSections,
        insets: state.sectionLayout ? state.sectionLayout.insets : undefined,
        numbering: EditorFurniture.pageNumbering(),
        gap,
        beforeLayout: layoutBeforeMeasuring,
        notesFor: (block) => Live.footnotesIn(state.flow, state.doc, block),
        resume,
        // A correction lays the same flow out again: when the pass before it
        // guessed wrong and was run again exact, so would this one be (a
        // wrong guess is found only at the pass's end: on a 112-page
        // document that was most of a second a correction).
        exact: attempt > 0 && !!(lastPass && lastPass.again),
      },
    };
  }

  // What comes after a pass: the pages drawn, derived content numbered, the
  // corrections a header or footer taller than its room asks for, the frame
  // sized and the status bar.
  function afterPass(opts, setup, result) {
    const { gap, attempt, passKey } = setup;
    lastPass = result;
    lastPassKey = passKey;

    markTableRows();
    sayRecoveredNotes();

    state.pages = result.pages;
    state.pageGeoms = result.pageGeoms;
    state.pageSections = result.pageSections;
    state.pageFinder = Paginate.pageFinder(state.flow, result);
    state.pageInfo = EditorFurniture.computePageInfo();

    // A whole pass may be the first to write pages into contents lists and
    // references that showed none (a document just opened): a row that wraps
    // once its number is in moves all that follows, which the pass placed
    // without it. Then the flow is laid out again, the numbers standing.
    const whole = !result.resumed;
    const heightBefore = whole ? state.flow.getBoundingClientRect().height : 0;
    const renumbered = Live.pages(state.flow, state.doc, (node) => {
      const p = state.pageFinder(node);
      if (!p) return null;
      const info = state.pageInfo[p - 1];
      return info ? info.label : String(p);
    });
    // A page number just written into a line with tab stops (a list of figures
    // as Word writes one) changes the room its tab must leave: the tabs are
    // drawn again now. Left to the next layout, the number stood off its stop
    // until then, and that layout found a block before the edit changed and
    // laid out the whole document.
    if (renumbered) PageTabs.apply(state.flow);
    if (renumbered && whole && attempt < MAX_LAYOUT_CORRECTIONS &&
        Math.abs(state.flow.getBoundingClientRect().height - heightBefore) > 0.5) {
      return layOut({ gap, extra: opts.extra, attempt: attempt + 1 });
    }
    EditorContext.emit('scheduleCitations', false, true);
    state.pageStarts = result.startsWith;

    const headings = trackHeadings(gap);
    EditorFurniture.paintPages(gap, !!result.resumed);
    placeWrapped(gap);
    EditorLinesStamp.drawLineNumbers(gap);

    if (attempt < MAX_LAYOUT_CORRECTIONS && state.shortfalls && state.shortfalls.length) {
      return layOut({ gap, extra: layoutCorrections(opts.extra, state.shortfalls), attempt: attempt + 1 });
    }

    sizeFrame(gap);
    // Typing, a paste or Enter may have moved the caret below the view, and the
    // pass may have moved it further (a block pushed to the next page).
    EditorCaret.revealCaretOnLayout();
    setStatus('status-page', 'Page ' + currentPage() + ' of ' + state.pages);
    setStatus('status-paginate', result.ms.toFixed(1) + ' ms');
    state.lastLayoutMs = result.ms;
    // Counting the words reads the whole text (50 ms at 300 pages): after typing
    // it waits for a pause, never holding up the key that follows.
    if (result.resumed) scheduleWordCount();
    else countWords();
    refreshOutline(headings);
    noteSettledBlock();
    EditorFrame.mathFaceForEquations();
    return result;
  }

  const WORD_COUNT_PAUSE_MS = 400;
  let wordCountTimer = null;

  function countWords() {
    if (wordCountTimer) clearTimeout(wordCountTimer);
    wordCountTimer = null;
    // A file still being read has no count yet: it comes once all is read.
    const more = EditorFrame.restNodes();
    if (more === null) {
      setStatus('status-words', '');
      return;
    }
    const words = (Commands.wordCount(more) || {}).words || 0;
    setStatus('status-words', groupedCount(words) + (words === 1 ? ' word' : ' words'));
  }

  // A count as en-GB writes it (a comma between each three digits), without the
  // locale's number formatter: its first use costs about 10 ms, on the path of
  // every document's first layout.
  function groupedCount(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  function scheduleWordCount() {
    if (wordCountTimer) clearTimeout(wordCountTimer);
    wordCountTimer = setTimeout(countWords, WORD_COUNT_PAUSE_MS);
  }

  function setStatus(id, text) {
    const node = el(id);
    if (node && node.textContent !== text) node.textContent = text;
  }

  // Behind and in-front objects are placed against the page boxes just painted.
  function placeWrapped(gap) {
    const layer = state.doc.getElementById(PAGES_LAYER_ID);
    const boxes = layer ? Array.from(layer.children).filter((b) => b.classList.contains('ruvivudod-page')) : [];
    const pages = boxes.map((b, i) => {
      const r = b.getBoundingClientRect();
      const g = EditorPageSections.pageGeom(i);
      return { top: r.top, left: r.left, width: r.width, height: r.height, marginTop: g.top, marginBottom: g.bottom };
    });
    PageWrap.placeAnchored(state.flow, pages, gap);
  }

  function sizeFrame(gap) {
    const frame = el('doc-frame');
    const last = Math.max(1, state.pages || 1) - 1;
    const height = EditorPageSections.pageTop(last, gap) + EditorPageSections.pageGeom(last).height;
    if (frame) {
      frame.style.height = height + 'px';
      frame.style.width = EditorPageSections.frameWidth() + 'px';
    }
    state.documentHeight = height;
    EditorZoom.applyZoom();
  }

  // The caret's page, from 1.
  function currentPage() {
    const d = state.doc;
    const w = d && d.defaultView;
    if (!w || !state.flow) return 1;
    const sel = w.getSelection();
    if (!sel || !sel.rangeCount) return 1;
    // The caret's page is where the selection starts; measuring the whole
    // selection would lay out every line of it (a tenth of a second for a
    // long document selected whole).
    const r = sel.getRangeAt(0).cloneRange();
    r.collapse(true);
    if (!state.flow.contains(r.startContainer)) return 1;
    let box = r.getClientRects()[0] || r.getBoundingClientRect();
    if (!box || (!box.width && !box.height)) {
      const node = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
      box = node ? node.getBoundingClientRect() : null;
    }
    if (!box) return 1;
    const page = EditorPageSections.pageIndexAt(box.top + (w.scrollY || 0), GAP) + 1;
    return Math.min(Math.max(1, page), Math.max(1, state.pages || 1));
  }

  // The heading running at the top of each page: the last one that began on
  // an earlier page. Returns the flow's headings.
  function trackHeadings(gap) {
    const count = Math.max(1, state.pages || 1);
    const byPage = new Array(count).fill(undefined);
    const w = state.doc.defaultView;
    let current = '';
    // The pages before `filled` have their heading: each heading fills on
    // from there, not from the first page.
    let filled = 0;
    const headings = Outline.scan(state.flow);
    for (const h of headings) {
      const top = h.el.getBoundingClientRect().top + (w ? w.scrollY : 0);
      const page = Math.min(count - 1, EditorPageSections.pageIndexAt(top, gap));
      for (; filled <= page; filled++) if (byPage[filled] === undefined) byPage[filled] = current;
      current = h.text;
    }
    for (let p = filled; p < count; p++) if (byPage[p] === undefined) byPage[p] = current;
    state.headingByPage = byPage;
    return headings;
  }

  function tableStyleList() {
    const list = state.manifest && state.manifest.tableStyles;
    return Array.isArray(list) ? list : [];
  }

  // The sheet is written again only when the styles or the (style, look, row
  // offset) triples of the flow changed since the last layout.
  const tableSheetFor = { list: null, usage: '', css: null };

  function installTableStyles() {
    if (!state.doc) return;
    const list = tableStyleList();
    const triples = TableStyles.usageOf(state.flow);
    const usage = JSON.stringify(triples);
    const existing = state.doc.getElementById('ruvivudod-table-styles');
    const current = existing ? existing.textContent : '';
    if (tableSheetFor.list === list && tableSheetFor.usage === usage && tableSheetFor.css === current) return;
    const css = TableStyles.css(list, triples) || '';
    tableSheetFor.list = list;
    tableSheetFor.usage = usage;
    tableSheetFor.css = css;
    if (existing ? current === css : !css) return;
    EditorPageSections.frameSheet('ruvivudod-table-styles', 'table-styles').textContent = css;
  }

  // A table style's banded rows count the rows of the whole table, so every
  // continued piece is told how many body rows came before it.
  function markTableRows() {
    if (!state.flow) return;
    const tables = Array.from(state.flow.querySelectorAll('table'));
    for (const t of tables) t.removeAttribute('data-orvelpage-row-offset');
    const parsed = TableStyles.parse(tableStyleList());
    const bodyRows = (t) => {
      let n = 0;
      for (const c of t.children) {
        if (c.tagName === 'TR') n += 1;
        else if (c.tagName === 'TBODY') for (const r of c.children) if (r.tagName === 'TR') n += 1;
      }
      return n;
    };
    for (const t of tables) {
      if (t.parentElement !== state.flow || !t.hasAttribute('data-orvelpage-cont')) continue;
      const style = t.getAttribute('data-orvelpage-table-style');
      if (!style) continue;
      let count = 0;
      for (let p = t.previousElementSibling; p; p = p.previousElementSibling) {
        if (p.hasAttribute('data-orvelpage-generated')) continue;
        if (p.tagName !== 'TABLE' || p.getAttribute('data-orvelpage-table-style') !== style) break;
        count += bodyRows(p);
        if (!p.hasAttribute('data-orvelpage-cont')) break;
      }
      const known = parsed && (parsed instanceof Map ? parsed.get(style) : parsed[style]);
      const band = known && known.rowBand > 0 ? known.rowBand : 1;
      const offset = count % (2 * band);
      if (offset) t.setAttribute('data-orvelpage-row-offset', String(offset));
    }
    installTableStyles();
  }

  // Run once when a document has been mounted.
  function identifyBlocks() {
    if (!state.flow) return;
    Paginate.normalise(state.flow);
    // The ids minted now are not the file's: the layout stamp it was saved with
    // could not name those blocks.
    state.unnamedAtOpen = new WeakSet(BlockIds.blocksIn(state.flow).filter((b) => !BlockIds.idOf(b)));
    let outcome = null;
    try {
      outcome = BlockIds.ensureIds(state.flow);
    } catch (e) {
      toast('This document could not be given block identifiers: ' + (e && e.message ? e.message : String(e)) + '.', 'error');
      scheduleRepaginate();
      return;
    }
    const parts = [];
    if (outcome && outcome.repaired > 0) {
      parts.push(outcome.repaired + (outcome.repaired === 1 ? ' block shared its' : ' blocks shared their') +
        ' identifier with another');
    }
    if (outcome && outcome.droppedMerged > 0) {
      parts.push(outcome.droppedMerged + ' stale merge reference' + (outcome.droppedMerged === 1 ? ' was' : 's were') +
        ' dropped');
    }
    if (parts.length) {
      markDirty(true);
      toast('Repaired this document: ' + parts.join(', ') + '. Save to keep the repair.', 'info');
    }
    scheduleRepaginate();
  }

  // `headings`: the flow's scan, when a layout has just made it.
  function refreshOutline(headings) {
    if (!state.flow) return;
    const list = el('outline-list');
    if (!list) return;
    Outline.render(list, el('outline-count'), state.flow, (heading) => {
      const d = state.doc;
      const w = d && d.defaultView;
      if (!w) return;
      const r = d.createRange();
      r.setStart(heading, 0);
      r.collapse(true);
      const sel = w.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
      state.flow.focus({ preventScroll: true });
      EditorCaret.scrollToElement(heading, 'top');
    }, headings);
  }

  root.EditorLayout = { blockAtCaret, currentPage, groupedCount, HOLD_MIN_BLOCKS, holdPagesAfter, identifyBlocks, layOutOpening, showFirstPages,
    get lastLayoutCost() { return lastLayoutCost; }, get openingUnderWay() { return openingRun !== null; }, layoutAfterFrame, layoutTimes, noteInputLag, repaginate,
    scheduleRepaginate };

  EditorContext.on('layoutIfPending', layoutIfPending);
  EditorContext.on('repaginate', repaginate);
  EditorContext.on('scheduleLayout', scheduleRepaginate);
})(typeof window !== 'undefined' ? window : globalThis);
