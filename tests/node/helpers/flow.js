'use strict';
// A document flow in jsdom for the command layer's tests. Markup is written with the
// selection in it: "|" is a caret, "{" and "}" the start and end of a selection.
const { JSDOM } = require('jsdom');
const Commands = require('../../../page/commands/commands.js');

const MARKS = /[|{}]/;

function placeMarks(doc, root) {
  const found = {};
  for (;;) {
    const walker = doc.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
    let hit = null;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const m = MARKS.exec(n.data);
      if (m) { hit = { node: n, index: m.index, mark: m[0] }; break; }
    }
    if (!hit) break;
    hit.node.deleteData(hit.index, 1);
    found[hit.mark] = { node: hit.node, offset: hit.index };
  }
  return found;
}

function makeFlow(html, options = {}) {
  const dom = new JSDOM('<!doctype html><html><body><div id="outside">outside text</div>' +
    '<div id="flow" contenteditable="true">' + html + '</div></body></html>');
  const win = dom.window;
  const doc = win.document;
  const flow = doc.getElementById('flow');
  const marks = placeMarks(doc, flow);
  const sel = win.getSelection();
  sel.removeAllRanges();
  const caret = marks['|'];
  const start = marks['{'];
  const end = marks['}'];
  if (caret || start) {
    const r = doc.createRange();
    const a = caret || start;
    r.setStart(a.node, a.offset);
    if (end) r.setEnd(end.node, end.offset);
    else r.collapse(true);
    sel.addRange(r);
  }
  // The engine's editing commands do not exist in jsdom; record what would run.
  const engine = [];
  if (options.engine !== false) {
    doc.execCommand = (cmd, ui, value) => { engine.push(value === undefined ? [cmd] : [cmd, value]); return true; };
    doc.queryCommandState = (cmd) => !!(options.states && options.states[cmd]);
  }
  Commands.init(flow, doc);
  return {
    dom, win, doc, flow, engine, Commands,
    html: () => flow.innerHTML,
    range: () => (sel.rangeCount ? sel.getRangeAt(0) : null),
    select(node, offset, endNode, endOffset) {
      const r = doc.createRange();
      r.setStart(node, offset);
      if (endNode) r.setEnd(endNode, endOffset); else r.collapse(true);
      sel.removeAllRanges();
      sel.addRange(r);
    },
    $: (q) => flow.querySelector(q),
    $$: (q) => Array.from(flow.querySelectorAll(q)),
  };
}

// Where the caret is, as text: the start container's text around the offset.
function caretText(f) {
  const r = f.range();
  if (!r) return null;
  const n = r.startContainer;
  const t = n.nodeType === 3 ? n.data : n.textContent;
  return n.nodeType === 3 ? t.slice(0, r.startOffset) + '|' + t.slice(r.startOffset) : '<' + n.nodeName + '>@' + r.startOffset;
}

module.exports = { makeFlow, caretText, Commands };
