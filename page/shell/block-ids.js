// BlockIds: the identity of the flow's blocks. Which elements are blocks, how ids
// travel when blocks are split, joined, replaced or pasted, how a document that repeats
// an id is repaired and how an id is resolved. It holds no policy about when to mint:
// callers decide (opening and pasting follow different rules).
(function (root) {
  'use strict';

  const ID_ATTRIBUTE = 'data-block-id';
  const MERGED_ATTRIBUTE = 'data-merged-ids';
  const ID_ATTRIBUTES = [ID_ATTRIBUTE, MERGED_ATTRIBUTE];
  // What the editor draws itself, and the continuation of a block that layout cut.
  const NOT_CONTENT = '[data-orvelpage-generated], [data-orvelpage-cont]';

  // The minter is taken when this script loads (it loads after shell/ulid); node
  // tests load it through require.
  const minter = root.Ulid ||
    (typeof require === 'function' ? (function () {
      try { return require('./ulid.js'); } catch { return null; }
    })() : null);

  function mint() {
    const m = minter || root.Ulid;
    if (!m || typeof m.ulid !== 'function') {
      const err = new Error('no id minter is loaded');
      err.code = 'NO_MINTER';
      throw err;
    }
    return m.ulid();
  }

  function idOf(el) {
    if (!el || el.nodeType !== 1) return null;
    const v = el.getAttribute(ID_ATTRIBUTE);
    return v ? v : null;
  }

  // The absorbed ids as a list: split at white space, empties and repeats dropped,
  // first occurrence kept.
  function mergedOf(el) {
    if (!el || el.nodeType !== 1) return [];
    const raw = el.getAttribute(MERGED_ATTRIBUTE) || '';
    const seen = Object.create(null);
    const out = [];
    raw.split(/\s+/).forEach((id) => {
      if (id && !seen[id]) { seen[id] = true; out.push(id); }
    });
    return out;
  }

  function writeMerged(el, list) {
    if (list.length) el.setAttribute(MERGED_ATTRIBUTE, list.join(' '));
    else el.removeAttribute(MERGED_ATTRIBUTE);
  }

  function isContent(el) {
    return !!el && el.nodeType === 1 && !el.matches(NOT_CONTENT);
  }

  function blocksIn(flow) {
    if (!flow) return [];
    const out = [];
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      if (isContent(c)) out.push(c);
    }
    return out;
  }

  // The one place that says which attributes travel when an element takes over
  // another's identity.
  function carry(from, to) {
    ID_ATTRIBUTES.forEach((name) => {
      const v = from.getAttribute(name);
      if (v) to.setAttribute(name, v);
      else to.removeAttribute(name);
    });
    return to;
  }

  function strip(el) {
    ID_ATTRIBUTES.forEach((name) => { el.removeAttribute(name); });
    return el;
  }

  // Folds `absorbed`'s identity (its own id, then everything it had absorbed) into
  // `survivor`, which keeps its own id.
  function absorb(survivor, absorbed) {
    const list = mergedOf(survivor);
    let incoming = [];
    const own = idOf(absorbed);
    if (own) incoming.push(own);
    incoming = incoming.concat(mergedOf(absorbed));
    incoming.forEach((id) => {
      if (list.indexOf(id) < 0) list.push(id);
    });
    if (list.length) survivor.setAttribute(MERGED_ATTRIBUTE, list.join(' '));
    return survivor;
  }

  // Shares one block's identity between the two halves it became. The caller says
  // which half the identity goes with (Enter at the very start of a paragraph gives
  // it to the second, the one with the text).
  function split(first, second, options) {
    if (options && options.identityGoesToSecond) {
      carry(first, second);
      strip(first);
      first.setAttribute(ID_ATTRIBUTE, mint());
    } else if (!idOf(second)) {
      strip(second);
      second.setAttribute(ID_ATTRIBUTE, mint());
    }
    return second;
  }

  function freshen(el) {
    strip(el);
    el.setAttribute(ID_ATTRIBUTE, mint());
    return el;
  }

  // Gives every block an id and repairs repeats. Minting is counted apart from
  // repair: giving ids to a document that had none changes nothing the person made.
  function ensureIds(flow) {
    const result = { minted: 0, repaired: 0, droppedMerged: 0 };
    const blocks = blocksIn(flow);
    const live = Object.create(null);
    blocks.forEach((b) => {
      const id = idOf(b);
      if (!id) {
        b.setAttribute(ID_ATTRIBUTE, mint());
        result.minted++;
      } else if (live[id]) {
        b.setAttribute(ID_ATTRIBUTE, mint());
        result.repaired++;
      } else {
        live[id] = true;
        return;
      }
      live[b.getAttribute(ID_ATTRIBUTE)] = true;
    });
    const kept = Object.create(null);
    blocks.forEach((b) => {
      if (!b.hasAttribute(MERGED_ATTRIBUTE)) return;
      const keep = [];
      mergedOf(b).forEach((id) => {
        if (live[id] || kept[id]) { result.droppedMerged++; return; }
        kept[id] = true;
        keep.push(id);
      });
      writeMerged(b, keep);
    });
    return result;
  }

  // Finds the block an id names; several matches are never guessed between.
  function resolve(flow, id) {
    if (!id) return { block: null, via: null };
    const blocks = blocksIn(flow);
    const own = blocks.filter((b) => { return idOf(b) === id; });
    if (own.length === 1) return { block: own[0], via: 'id' };
    if (own.length > 1) return { block: null, via: 'id', ambiguous: own.length };
    const merged = blocks.filter((b) => { return mergedOf(b).indexOf(id) >= 0; });
    if (merged.length === 1) return { block: merged[0], via: 'merged' };
    if (merged.length > 1) return { block: null, via: 'merged', ambiguous: merged.length };
    return { block: null, via: null };
  }

  function repeatedId(flow) {
    const seen = Object.create(null);
    const blocks = blocksIn(flow);
    for (let i = 0; i < blocks.length; i++) {
      const id = idOf(blocks[i]);
      if (!id) continue;
      if (seen[id]) return id;
      seen[id] = true;
    }
    return null;
  }

  // The id of the block that begins each page; null for a page that begins inside a
  // cut block. A repeated id refuses the whole index.
  function pageIndex(starts) {
    const seen = Object.create(null);
    const index = [];
    for (let i = 0; i < (starts || []).length; i++) {
      const el = starts[i];
      const id = isContent(el) ? idOf(el) : null;
      if (id) {
        if (seen[id]) return { refused: 'a repeated id', id: id };
        seen[id] = true;
      }
      index.push(id);
    }
    return { index: index };
  }

  const BlockIds = {
    mint: mint,
    idOf: idOf,
    mergedOf: mergedOf,
    isContent: isContent,
    blocksIn: blocksIn,
    carry: carry,
    strip: strip,
    absorb: absorb,
    split: split,
    freshen: freshen,
    ensureIds: ensureIds,
    resolve: resolve,
    repeatedId: repeatedId,
    pageIndex: pageIndex,
    ID_ATTRIBUTE: ID_ATTRIBUTE,
    MERGED_ATTRIBUTE: MERGED_ATTRIBUTE,
    ID_ATTRIBUTES: ID_ATTRIBUTES,
    NOT_CONTENT: NOT_CONTENT,
  };

  root.BlockIds = BlockIds;
  if (typeof module !== 'undefined' && module.exports) module.exports = BlockIds;
})(typeof window !== 'undefined' ? window : globalThis);
