// CommandsInline: inline insertions, links, dates and notes (a file of
// Commands, page/commands/): badges, buttons, anchors, links, date fields and
// their refresh, and footnotes.
(function (root) {
  'use strict';

  const { state, selection, setRange } = root.CommandsFlow || require('./flow.js');
  const { caretAfter } = root.CommandsInsert || require('./insert.js');

  // ---- inline insertions, links, dates and notes ----------------------------------

  // Moves the selection into `node`, or gives it the text `fallback` at a caret; puts
  // it at the range and the caret after it. Null without a selection in the flow.
  function wrapInline(node, fallback) {
    const s = selection();
    if (!s) return null;
    const r = s.range;
    if (!r.collapsed) node.appendChild(r.extractContents());
    else node.textContent = fallback;
    r.insertNode(node);
    caretAfter(node);
    return node;
  }

  function insertBadge() {
    const span = state.doc.createElement('span');
    span.className = 'doc-badge';
    return wrapInline(span, 'Badge');
  }

  // A link drawn as a button: still a link, so a Word file gets a link.
  function insertButton(href, text) {
    const a = state.doc.createElement('a');
    a.className = 'doc-button';
    a.setAttribute('href', String(href ?? ''));
    return wrapInline(a, text ? String(text) : 'Button');
  }

  // The id an anchor called `name` gets: lower case, runs of anything but a to z and
  // 0 to 9 made one "-", none at the ends ("anchor" when nothing is left), and "-2",
  // "-3" … added until no element of the document has it.
  function anchorName(name) {
    const base = String(name ?? '').trim().toLowerCase()
      .replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '') || 'anchor';
    const taken = (id) => !!(state.doc && state.doc.getElementById(id));
    if (!taken(base)) return base;
    let n = 2;
    while (taken(base + '-' + n)) n++;
    return base + '-' + n;
  }

  function insertAnchor(name) {
    const s = selection();
    if (!s) return null;
    const a = state.doc.createElement('a');
    a.className = 'doc-anchor';
    a.id = anchorName(name);
    const r = s.range.cloneRange();
    r.collapse(true);
    r.insertNode(a);
    return a;
  }

  // Answers the link, also when there was no selection to put it at.
  function insertLink(href, text) {
    const a = state.doc.createElement('a');
    a.setAttribute('href', String(href ?? ''));
    const s = selection();
    if (s && !s.range.collapsed) {
      a.appendChild(s.range.extractContents());
      s.range.insertNode(a);
      return a;
    }
    a.textContent = text ? String(text) : String(href ?? '');
    if (s) {
      s.range.insertNode(a);
      // The caret stays where it was, before the link, and does not select it.
      const r = state.doc.createRange();
      r.setStartBefore(a);
      r.collapse(true);
      setRange(r);
    }
    return a;
  }

  const DATE_PARTS = { year: 'numeric', month: 'long', day: 'numeric' };

  // Today in the locale (the engine's own when empty, or when the engine refuses
  // the tag: a file can hold any text there).
  function dateText(locale) {
    const now = new Date();
    if (locale) {
      try {
        return new Intl.DateTimeFormat(String(locale), DATE_PARTS).format(now);
      } catch { /* a tag the engine refuses: the default locale below */ }
    }
    return new Intl.DateTimeFormat(undefined, DATE_PARTS).format(now);
  }

  // A fixed date is plain text; a live one a field that the opening of the
  // document rewrites (refreshFields).
  function insertDate(live, locale) {
    const text = dateText(locale);
    const s = selection();
    if (!s) return null;
    s.range.deleteContents();
    let node;
    if (live) {
      node = state.doc.createElement('span');
      node.className = 'doc-field';
      node.setAttribute('data-field', 'date');
      node.setAttribute('data-field-locale', locale ? String(locale) : '');
      node.textContent = text;
    } else {
      node = state.doc.createTextNode(text);
    }
    s.range.insertNode(node);
    caretAfter(node);
    return node;
  }

  // The fields that update when a document opens: live dates, each in its own
  // locale. Citations are left alone: they need the library. Answers the count.
  function refreshFields() {
    if (!state.flow) return 0;
    const fields = state.flow.querySelectorAll('[data-field="date"]');
    // A formatter is slow to make: one text per locale, and a field already
    // showing it is not written again.
    const texts = new Map();
    fields.forEach((f) => {
      const locale = f.getAttribute('data-field-locale') || '';
      if (!texts.has(locale)) texts.set(locale, dateText(locale));
      const text = texts.get(locale);
      if (f.textContent !== text) f.textContent = text;
    });
    return fields.length;
  }

  // A numbered note: a marker at the selection's end and an item in the flow's notes
  // list (made at the flow's end when there is none). Answers the marker.
  function insertFootnote(text) {
    let list = state.flow ? state.flow.querySelector('ol.s-footnotes') : null;
    if (!list && state.flow) {
      list = state.doc.createElement('ol');
      list.className = 's-footnotes';
      state.flow.appendChild(list);
    }
    const n = (list ? Array.prototype.filter.call(list.children, (c) => c.tagName === 'LI').length : 0) + 1;
    const marker = state.doc.createElement('sup');
    marker.className = 'footnote-ref';
    marker.setAttribute('data-footnote', String(n));
    marker.textContent = String(n);
    const s = selection();
    if (s) {
      const r = s.range.cloneRange();
      r.collapse(false);
      r.insertNode(marker);
    }
    if (list) {
      const li = state.doc.createElement('li');
      li.textContent = text ? String(text) : 'Note ' + n;
      list.appendChild(li);
    }
    return marker;
  }

  root.CommandsInline = { anchorName, insertAnchor, insertBadge, insertButton, insertDate, insertFootnote, insertLink,
    refreshFields };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsInline;
})(typeof window !== 'undefined' ? window : globalThis);
