// CommandsCitations: citation fields (a file of Commands, page/commands/): a
// citation inserted at the caret, its keys, parts and locators read and
// written, works added and removed, and the fields refreshed from the texts
// the citation processor made.
(function (root) {
  'use strict';

  const { state, blockOf, elementOf, inFlow, isEl, selection } = root.CommandsFlow || require('./flow.js');

  // ---- citation fields ------------------------------------------------------------
  // A citation is a span of class doc-field with data-field "cite"; data-cite holds the
  // work ids in the order their parts are shown, data-cite-locators where it points in
  // each work (by id), and its text is "(" + the parts joined by "; " + ")". Nothing
  // here asks the library: a work's in-text text comes from the caller.

  const CITE_OPENERS = /[\s\u00a0([{\u201c\u2018"'/]/;
  let citeCollator = null;

  function citationOrder(a, b) {
    if (!citeCollator) citeCollator = new Intl.Collator(undefined, { sensitivity: 'base' });
    return citeCollator.compare(a || '', b || '');
  }

  function citationKeys(field) {
    if (!isEl(field)) return [];
    return (field.getAttribute('data-cite') || '').split(/\s+/).filter(Boolean);
  }

  function citationPart(inline) {
    const t = String(inline ?? '').trim();
    return t.length >= 2 && t[0] === '(' && t[t.length - 1] === ')' ? t.slice(1, -1) : t;
  }

  function citationGroupText(parts) {
    const kept = (parts || []).filter((p) => typeof p === 'string' && p !== '');
    kept.sort(citationOrder);
    return '(' + kept.join('; ') + ')';
  }

  function citationLocators(field) {
    if (!isEl(field)) return {};
    const raw = field.getAttribute('data-cite-locators');
    if (!raw) return {};
    try {
      const v = JSON.parse(raw);
      return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
    } catch {
      return {};
    }
  }

  function writeLocators(field, all) {
    const keys = citationKeys(field);
    const kept = {};
    let any = false;
    keys.forEach((k) => {
      if (Object.prototype.hasOwnProperty.call(all, k)) { kept[k] = all[k]; any = true; }
    });
    if (any) field.setAttribute('data-cite-locators', JSON.stringify(kept));
    else field.removeAttribute('data-cite-locators');
  }

  // The parts the field shows: its text without the outer brackets, split at "; ".
  function shownParts(field) {
    const inner = citationPart(field.textContent || '');
    return inner ? inner.split('; ') : [];
  }

  function writeCitation(field, pairs) {
    const seen = new Set();
    const kept = [];
    pairs.forEach((p) => {
      if (!p || !p.key || seen.has(p.key)) return;
      seen.add(p.key);
      kept.push({ key: p.key, part: p.part || '' });
    });
    const sorted = kept.map((p, i) => ({ p, i }));
    sorted.sort((a, b) => citationOrder(a.p.part, b.p.part) || a.i - b.i);
    field.setAttribute('data-cite', sorted.map((x) => x.p.key).join(' '));
    field.textContent = '(' + sorted.map((x) => x.p.part || 'citation').join('; ') + ')';
  }

  const FIELDS_AND_MARKERS = '[data-field], .doc-field, sup.footnote-ref, sup[data-note-id]';

  // A collapsed range inside a field or a note marker moves beside it: before it
  // at its very start, else after it. A field made inside another was lost with
  // the typing inside it when the outer one was written again.
  function besideField(range) {
    let field = null;
    let e = elementOf(range.startContainer);
    for (let f = isEl(e) ? e.closest(FIELDS_AND_MARKERS) : null; f && f !== state.flow && inFlow(f);
      f = isEl(e) ? e.closest(FIELDS_AND_MARKERS) : null) {
      field = f;
      e = f.parentNode;
    }
    if (!field) return;
    const head = state.doc.createRange();
    head.setStart(field, 0);
    head.setEnd(range.startContainer, range.startOffset);
    if (head.toString()) range.setStartAfter(field);
    else range.setStartBefore(field);
    range.collapse(true);
  }

  function insertCitation(work) {
    const works = (Array.isArray(work) ? work : [work]).filter((w) => w && typeof w.id === 'string' && w.id);
    if (!works.length) return null;
    const at = selection();
    if (!at) return null;
    const sel = at.sel;
    const range = at.range;
    range.deleteContents();
    besideField(range);
    const block = blockOf(range.startContainer);
    if (block) {
      const before = state.doc.createRange();
      before.setStart(block, 0);
      before.setEnd(range.startContainer, range.startOffset);
      const text = before.toString();
      const last = text ? text[text.length - 1] : '';
      if (last && !CITE_OPENERS.test(last)) {
        const space = state.doc.createTextNode(' ');
        range.insertNode(space);
        range.setStartAfter(space);
        range.collapse(true);
      }
    }
    const field = state.doc.createElement('span');
    field.className = 'doc-field';
    field.setAttribute('data-field', 'cite');
    writeCitation(field, works.map((w) => ({ key: w.id, part: citationPart(w.inline) })));
    range.insertNode(field);
    range.setStartAfter(field);
    range.collapse(true);
    sel.removeAllRanges();
    sel.addRange(range);
    return field;
  }

  function setCitationLocator(field, key, locator, label) {
    if (!isEl(field) || !citationKeys(field).includes(key)) return false;
    const all = citationLocators(field);
    const had = Object.prototype.hasOwnProperty.call(all, key) ? JSON.stringify(all[key]) : null;
    const text = String(locator ?? '').trim();
    if (text) all[key] = { locator: text, label: label || 'page' };
    else delete all[key];
    const now = Object.prototype.hasOwnProperty.call(all, key) ? JSON.stringify(all[key]) : null;
    if (now === had) return false;
    writeLocators(field, all);
    return true;
  }

  function addToCitation(field, work) {
    if (!isEl(field) || !work || typeof work.id !== 'string' || !work.id) return false;
    const keys = citationKeys(field);
    if (keys.includes(work.id)) return false;
    const parts = shownParts(field);
    const pairs = keys.map((k, i) => ({ key: k, part: parts[i] || '' }));
    pairs.push({ key: work.id, part: citationPart(work.inline) });
    writeCitation(field, pairs);
    return true;
  }

  function removeFromCitation(field, key) {
    if (!isEl(field)) return false;
    const keys = citationKeys(field);
    const at = keys.indexOf(key);
    if (at < 0) return false;
    if (keys.length === 1) {
      field.remove();
      return true;
    }
    const parts = shownParts(field);
    const pairs = keys.map((k, i) => ({ key: k, part: parts[i] || '' })).filter((p, i) => i !== at);
    writeCitation(field, pairs);
    writeLocators(field, citationLocators(field));
    return true;
  }

  function refreshCitations(resolved) {
    const counts = { resolved: 0, unresolved: 0 };
    if (!state.flow) return counts;
    const map = resolved && typeof resolved === 'object' ? resolved : {};
    function known(k) {
      return Object.prototype.hasOwnProperty.call(map, k) && typeof map[k] === 'string' && map[k] !== '' ? map[k] : null;
    }
    state.flow.querySelectorAll('[data-field="cite"]').forEach((field) => {
      const keys = citationKeys(field);
      const texts = keys.map(known);
      if (keys.length && texts.every((t) => t !== null)) {
        if (keys.length === 1) field.textContent = texts[0];
        else writeCitation(field, keys.map((k, i) => ({ key: k, part: citationPart(texts[i]) })));
        field.removeAttribute('data-cite-unresolved');
        counts.resolved += 1;
        return;
      }
      if (keys.length > 1 && texts.some((t) => t !== null)) {
        const parts = shownParts(field);
        writeCitation(field, keys.map((k, i) => ({ key: k, part: texts[i] !== null ? citationPart(texts[i]) : parts[i] || '' })));
      }
      field.setAttribute('data-cite-unresolved', '1');
      counts.unresolved += 1;
    });
    return counts;
  }

  root.CommandsCitations = { addToCitation, citationGroupText, citationKeys, citationLocators, citationPart,
    insertCitation, refreshCitations, removeFromCitation, setCitationLocator };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsCitations;
})(typeof window !== 'undefined' ? window : globalThis);
