// CiteSidebar: the Cite pane, from which a person browses the local citation library,
// cites its works, imports BibTeX, checks the document's citations against the library,
// adds works the document carries and chooses the citation style.
//
// CiteSidebar.create(options) wires the pane inside options.root and answers
// { open, close, documentChanged, setStyle }. The pane edits nothing itself: every
// document change goes through the options the page gives, and the native side is
// reached only through options.invoke. Library data is drawn as text, never as markup.
(function (root) {
  'use strict';

  const LOCATOR_KINDS = [
    ['page', 'Page'], ['chapter', 'Chapter'], ['section', 'Section'], ['paragraph', 'Paragraph'],
    ['figure', 'Figure'], ['table', 'Table'], ['line', 'Line'], ['note', 'Note'], ['volume', 'Volume'],
    ['part', 'Part'], ['book', 'Book'], ['column', 'Column'], ['folio', 'Folio'], ['issue', 'Issue'],
    ['opus', 'Opus'], ['sub-verbo', 'Sub verbo'], ['verse', 'Verse'],
  ];
  const STYLE_KEY = 'page.citation-style';

  function plural(n, one, many) { return n + (n === 1 ? one : many); }

  function create(options) {
    const o = options || {};
    const rootEl = o.root;
    const doc = rootEl.ownerDocument;
    const byId = (id) => rootEl.querySelector('#' + id);
    const Cmd = root.Commands || {};

    let works = [];
    let loaded = false;
    let loading = false;
    let importing = false;
    let request = 0;
    let tab = 'search';
    const kept = new WeakMap();
    let carried = new Map();
    let adding = false;

    function status(text) {
      const s = byId('cite-status');
      if (s) s.textContent = text;
    }

    function node(tag, text, cls) {
      const n = doc.createElement(tag);
      if (text !== undefined && text !== null) n.textContent = text;
      if (cls) n.className = cls;
      return n;
    }

    function button(text, action, cls) {
      const b = node('button', text, cls);
      b.type = 'button';
      b.addEventListener('click', action);
      return b;
    }

    function compare(a, b) { return String(a || '').localeCompare(String(b || '')); }

    // ---- styles -----------------------------------------------------------------

    async function loadStyles() {
      const select = byId('cite-style');
      if (!select) return;
      try {
        const list = await o.invoke('cite_styles', {});
        select.textContent = '';
        const rows = Array.isArray(list) ? list : [];
        rows.forEach((s) => {
          const opt = node('option', s.name);
          opt.value = s.id;
          select.appendChild(opt);
        });
        const want = (o.documentStyle && o.documentStyle()) || 'apa';
        select.value = rows.some((s) => s.id === want) ? want : 'apa';
        select.disabled = rows.length === 0;
      } catch (err) {
        select.textContent = '';
        select.appendChild(node('option', 'Citation styles unavailable'));
        select.disabled = true;
        status('Cannot load citation styles: ' + String(err && err.message ? err.message : err));
      }
    }

    function setStyle(id) {
      const select = byId('cite-style');
      if (!select) return;
      if (Array.from(select.options).some((opt) => opt.value === id)) select.value = id;
    }

    // ---- the library --------------------------------------------------------------

    async function readLibrary() {
      request += 1;
      const mine = request;
      loading = true;
      status('Reading the local library…');
      drawWorks();
      drawDocument();
      try {
        const info = await o.invoke('cite_library', {});
        const rows = await o.invoke('cite_list', {});
        if (mine !== request) return;
        works = (Array.isArray(rows) ? rows : []).filter((w) => w && typeof w.id === 'string' &&
          typeof w.inline === 'string' && w.inline !== '');
        loaded = true;
        setText('cite-library-path', String(info && info.path));
        setText('cite-library-id', String(info && info.id));
        setText('cite-library-count', String(works.length));
        status('Local library loaded: ' + plural(works.length, ' work.', ' works.'));
      } catch (err) {
        if (mine !== request) return;
        works = [];
        loaded = false;
        ['cite-library-path', 'cite-library-id', 'cite-library-count'].forEach((id) => setText(id, 'Unavailable'));
        status('Cannot read the local library: ' + errorText(err));
      } finally {
        if (mine === request) {
          loading = false;
          drawWorks();
          drawDocument();
        }
      }
    }

    function errorText(err) { return String(err && err.message ? err.message : err); }
    function setText(id, text) { const n = byId(id); if (n) n.textContent = text; }

    function matching() {
      const search = byId('cite-search');
      const q = tab === 'search' && search ? search.value.trim().toLowerCase() : '';
      const rows = works.filter((w) => !q || [w.author, w.year, w.title].join(' ').toLowerCase().includes(q));
      const sort = byId('cite-sort') ? byId('cite-sort').value : 'author';
      rows.sort((a, b) => {
        if (sort === 'year') return compare(b.year, a.year) || compare(a.title, b.title);
        const key = sort === 'title' ? 'title' : 'author';
        return compare(a[key], b[key]) || compare(a.id, b.id);
      });
      return rows;
    }

    function drawWorks() {
      const list = byId('cite-list');
      if (!list) return;
      const rows = matching();
      setText('cite-results-title', (tab === 'library' ? 'My Library' : 'Local search results') + ' (' + rows.length + ')');
      list.textContent = '';
      if (loading) { list.appendChild(node('p', 'Loading the local library…', 'cite-empty')); return; }
      if (!loaded) { list.appendChild(node('p', 'The local library is unavailable. Try Refresh library.', 'cite-empty')); return; }
      if (!rows.length) {
        list.appendChild(node('p', works.length ? 'No local works match your search.'
          : 'Your local library is empty. Import a BibTeX file to add works.', 'cite-empty'));
        return;
      }
      rows.forEach((w) => {
        const row = node('div', null, 'cite-work');
        row.appendChild(node('div', w.title || 'Untitled work', 'cite-work-title'));
        row.appendChild(node('div', [w.author || 'No author', w.year || 'No date'].join(', '), 'cite-work-meta'));
        row.appendChild(node('div', w.inline, 'cite-work-inline'));
        const actions = node('div', null, 'cite-work-actions');
        actions.appendChild(button('Cite', () => citeWork(w, row)));
        actions.appendChild(button('Add to citation', () => addWork(w, row)));
        row.appendChild(actions);
        list.appendChild(row);
      });
    }

    function usable(row) { return loaded && !loading && rowShown(row); }
    function rowShown(row) { return !!row && rootEl.contains(row); }

    function citeWork(w, row) {
      if (!usable(row)) return;
      if (!o.insert(w)) { status('Put the caret in the document before inserting a citation.'); return; }
      status('Inserted a citation of ' + (w.title || 'the work'));
      drawDocument();
      Promise.resolve(o.insertedForm ? o.insertedForm() : '').then((text) => {
        if (text) status('Inserted ' + text);
      }, () => {});
    }

    function addWork(w, row) {
      if (!usable(row)) return;
      const field = o.citationAtCaret ? o.citationAtCaret() : null;
      if (!field) { status('Put the caret on a citation in the document, then choose Add to citation.'); return; }
      if (o.addToCitation(field, w)) {
        status('Added ' + w.inline + ' to the citation');
        drawDocument();
      } else {
        status(w.inline + ' is already in that citation.');
      }
    }

    // ---- the document's citations -------------------------------------------------

    function fields() {
      const flow = o.getFlow ? o.getFlow() : null;
      return flow ? Array.from(flow.querySelectorAll('[data-field="cite"]')) : [];
    }

    function keysOf(field) { return (field.getAttribute('data-cite') || '').split(/\s+/).filter(Boolean); }
    function work(id) { return works.find((w) => w.id === id) || null; }

    function expectedText(field, keys, rowWorks) {
      if (!keys.length || rowWorks.some((w) => !w)) return null;
      const rendered = o.renderedText ? o.renderedText(field) : undefined;
      if (rendered === null) return field.textContent;
      if (typeof rendered === 'string' && rendered) return rendered;
      if (rowWorks.length === 1) return rowWorks[0].inline;
      return Cmd.citationGroupText ? Cmd.citationGroupText(rowWorks.map((w) => Cmd.citationPart(w.inline))) : null;
    }

    function locatorBox(field, id, name) {
      const box = node('span', null, 'cite-locator');
      const locs = Cmd.citationLocators ? Cmd.citationLocators(field) : {};
      const stored = Object.prototype.hasOwnProperty.call(locs, id) && locs[id] && typeof locs[id] === 'object' ? locs[id] : {};
      const kind = node('select');
      kind.setAttribute('aria-label', 'Kind of locator in ' + name);
      LOCATOR_KINDS.forEach(([value, label]) => {
        const opt = node('option', label);
        opt.value = value;
        kind.appendChild(opt);
      });
      kind.value = LOCATOR_KINDS.some(([v]) => v === stored.label) ? stored.label : 'page';
      const text = node('input');
      text.type = 'text';
      text.value = typeof stored.locator === 'string' ? stored.locator : '';
      text.setAttribute('aria-label', 'Locator in ' + name);
      function changed() {
        const value = text.value.trim();
        if (!o.setLocator(field, id, value, kind.value)) return;
        const label = LOCATOR_KINDS.find(([v]) => v === kind.value)[1].toLowerCase();
        status(value ? 'The citation of ' + name + ' now points at ' + label + ' ' + value + '.'
          : 'The citation of ' + name + ' no longer points at a part of it.');
        drawDocument();
      }
      kind.addEventListener('change', changed);
      text.addEventListener('change', changed);
      text.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); text.blur(); } });
      box.appendChild(kind);
      box.appendChild(text);
      return box;
    }

    function drawDocument() {
      const all = fields();
      setText('cite-document-count', 'In this document (' + all.length + ')');
      setText('cite-document-title', 'Citations in this document (' + all.length + ')');
      const list = byId('cite-document-list');
      const summary = byId('cite-document-summary');
      if (list) list.textContent = '';
      if (summary) summary.textContent = '';
      if (!all.length) {
        if (list) list.appendChild(node('p', 'This document has no citation fields.', 'cite-empty'));
        if (summary) summary.appendChild(node('p', 'No citations yet.', 'cite-empty'));
      }
      const distinct = new Map();
      all.forEach((field, index) => {
        const keys = keysOf(field);
        const rowWorks = keys.map(work);
        const expected = expectedText(field, keys, rowWorks);
        const locs = Cmd.citationLocators ? Cmd.citationLocators(field) : {};
        const unrendered = o.renderedText && o.renderedText(field) === undefined &&
          keys.some((k) => Object.prototype.hasOwnProperty.call(locs, k));
        const row = node('div', null, 'cite-doc-row');
        row.appendChild(button((index + 1) + '. ' + (field.textContent || 'Empty citation'), () => o.navigate(field), 'cite-doc-go'));
        if (keys.length === 1) {
          row.appendChild(locatorBox(field, keys[0], rowWorks[0] ? rowWorks[0].inline : 'this work'));
        } else {
          keys.forEach((k, i) => {
            const name = rowWorks[i] ? rowWorks[i].inline : '(not in the local library)';
            row.appendChild(button('Remove ' + name, () => { if (o.removeFromCitation(field, k)) drawDocument(); }));
            row.appendChild(locatorBox(field, k, rowWorks[i] ? rowWorks[i].inline : 'this work'));
          });
        }
        noteFor(row, field, keys, expected, unrendered);
        if (!keys.length || (loaded && !loading && expected === null)) row.classList.add('cite-missing');
        if (list) list.appendChild(row);
        const key = keys.length ? keys.join(' ') : '\u0000' + field.textContent;
        if (distinct.has(key)) distinct.get(key).count += 1;
        else distinct.set(key, { field: field, count: 1 });
      });
      distinct.forEach((d) => {
        if (summary) {
          summary.appendChild(button((d.field.textContent || 'Empty citation') + ' (' + d.count + ')',
            () => o.navigate(d.field), 'cite-summary-item'));
        }
      });
      const addAll = byId('cite-add-all');
      const wanted = Array.from(carried.values()).filter((c) => c.standing === 'missing' || c.standing === 'deleted');
      if (addAll) {
        addAll.hidden = !(loaded && !loading && wanted.length);
        addAll.textContent = 'Add ' + wanted.length + (wanted.length === 1 ? ' reference' : ' references') +
          ' from this document to my library';
        addAll.disabled = adding;
      }
      const mark = byId('cite-mark-missing');
      if (mark) {
        const ready = loaded && !loading;
        mark.disabled = !ready;
        mark.textContent = ready ? 'Mark unresolved citations' : 'Check unavailable until library loads';
      }
    }

    function noteFor(row, field, keys, expected, unrendered) {
      const note = (text) => row.appendChild(node('p', text, 'cite-note'));
      if (!keys.length) { note('Unlinked citation. Its stored text is kept.'); return; }
      if (!loaded || loading) { note('Local library not checked. Its stored text is kept.'); return; }
      if (expected === null) {
        const absent = keys.filter((k) => !work(k));
        if (absent.every((k) => carried.has(k))) {
          note(absent.length === 1 ? 'Not in your library. This document carries its reference.'
            : 'Not in your library. This document carries these references.');
          absent.forEach((k) => choicesFor(row, carried.get(k)));
        } else {
          note('Missing from the local library. Its stored text is kept.');
        }
        return;
      }
      if (unrendered) { note('Points at a page. Compared with the library once the citations are next rendered.'); return; }
      if (field.textContent !== expected) {
        note('Local library: ' + expected);
        if (kept.get(field) === expected) { note("Keeping the document's text for this comparison."); return; }
        note('The document and local library differ.');
        row.appendChild(button('Use library text', () => { if (o.replace(field, expected)) drawDocument(); }));
        row.appendChild(button('Keep document text', () => { kept.set(field, expected); drawDocument(); }));
        return;
      }
      note('Matches the local library.');
    }

    function choicesFor(row, c) {
      if (c.standing === 'same') {
        row.appendChild(node('p', 'Your library has ' + c.inline + ' as ' + (c.libraryInline || 'another work') + '.', 'cite-note'));
        row.appendChild(button("Use my library's copy", () => {
          if (o.repoint(c.id, c.libraryId)) {
            status('Citations of ' + c.inline + " now point at your library's copy.");
            refreshDocument();
          }
        }));
        row.appendChild(button('Add as a separate work', () => addFromDocument([c.id])));
        return;
      }
      const b = button((c.standing === 'deleted' ? 'Restore ' : 'Add ') + c.inline + ' to my library', () => addFromDocument([c.id]));
      b.disabled = adding;
      row.appendChild(b);
    }

    async function readCarried() {
      const part = o.documentPart ? o.documentPart() : null;
      const next = new Map();
      if (part) {
        try {
          const rows = await o.invoke('cite_document_works', { part: part });
          if (Array.isArray(rows)) rows.forEach((r) => { if (r && r.standing !== 'library') next.set(r.id, r); });
        } catch {
          // nothing to offer
        }
      }
      carried = next;
    }

    function refreshDocument() {
      drawDocument();
      return readCarried().then(drawDocument);
    }

    async function addFromDocument(ids) {
      const part = o.documentPart ? o.documentPart() : null;
      if (adding || !part || !ids.length) return;
      adding = true;
      drawDocument();
      try {
        const r = await o.invoke('cite_add_from_document', { part: part, ids: ids });
        await readLibrary();
        await readCarried();
        const said = [];
        if (r.added) said.push(r.added + (r.added === 1 ? ' reference added' : ' references added'));
        if (r.restored) said.push(r.restored + ' restored');
        let text = (said.length ? said.join(', ') : 'Nothing added') + ' to your library.';
        if (Array.isArray(r.refused) && r.refused.length) text += ' Not added: ' + r.refused.join('; ');
        status(text);
        if (o.libraryChanged) await o.libraryChanged();
      } catch (err) {
        status('Could not add to your library: ' + errorText(err));
      } finally {
        adding = false;
        drawDocument();
      }
    }

    function markMissing() {
      if (!loaded || loading) return;
      const unresolved = fields().filter((f) => {
        const keys = keysOf(f);
        return !keys.length || keys.some((k) => !work(k));
      });
      o.markMissing(unresolved);
      status(unresolved.length + ' unresolved citations marked; their text is unchanged.');
      drawDocument();
    }

    // ---- importing ----------------------------------------------------------------

    async function importBibtex() {
      if (importing) return;
      const b = byId('btn-cite-import');
      const problems = byId('cite-import-problems');
      importing = true;
      if (b) { b.disabled = true; b.textContent = 'Importing…'; }
      if (problems) problems.textContent = '';
      try {
        const file = await o.pickFile('BibTeX', ['bib']);
        if (!file) return;
        const r = await o.invoke('cite_import_bibtex', { id: file.id });
        await readLibrary();
        const list = Array.isArray(r.problems) ? r.problems : [];
        let text = plural(r.added, ' work added.', ' works added.');
        if (list.length) text += ' ' + list.length + ' entries could not be read.';
        if (!loaded) text += ' The library could not be reloaded; try Refresh library.';
        status(text);
        list.forEach((p) => { if (problems) problems.appendChild(node('li', p)); });
      } catch (err) {
        status('Import failed: ' + errorText(err));
      } finally {
        importing = false;
        if (b) { b.disabled = false; b.textContent = 'Import BibTeX'; }
      }
    }

    // ---- tabs and events ----------------------------------------------------------

    function tabs() { return Array.from(rootEl.querySelectorAll('[data-cite-tab]')); }

    function showTab(name) {
      tab = name;
      tabs().forEach((t) => {
        const on = t.getAttribute('data-cite-tab') === name;
        t.setAttribute('aria-selected', on ? 'true' : 'false');
        t.tabIndex = on ? 0 : -1;
      });
      const show = (id, on) => { const n = byId(id); if (n) n.hidden = !on; };
      show('cite-browse-panel', name === 'search' || name === 'library');
      show('cite-search-label', name === 'search');
      show('cite-document-panel', name === 'citations');
      show('cite-settings-panel', name === 'settings');
      show('cite-document-overview', name !== 'citations');
      drawWorks();
      drawDocument();
    }

    tabs().forEach((t, i) => {
      t.addEventListener('click', () => showTab(t.getAttribute('data-cite-tab')));
      t.addEventListener('keydown', (e) => {
        const all = tabs();
        let next = null;
        if (e.key === 'ArrowLeft') next = all[(i - 1 + all.length) % all.length];
        else if (e.key === 'ArrowRight') next = all[(i + 1) % all.length];
        else if (e.key === 'Home') next = all[0];
        else if (e.key === 'End') next = all[all.length - 1];
        if (!next) return;
        e.preventDefault();
        showTab(next.getAttribute('data-cite-tab'));
        next.focus();
      });
    });
    rootEl.addEventListener('pointerdown', () => { if (o.captureSelection) o.captureSelection(); });
    const on = (id, ev, fn) => { const n = byId(id); if (n) n.addEventListener(ev, fn); };
    on('cite-close', 'click', () => close());
    on('cite-search', 'input', drawWorks);
    on('cite-sort', 'change', drawWorks);
    on('cite-refresh-library', 'click', () => { readLibrary(); });
    on('btn-cite-import', 'click', () => { importBibtex(); });
    on('cite-open-library', 'click', () => { showTab('library'); const t = byId('cite-tab-library'); if (t) t.focus(); });
    on('cite-add-all', 'click', () => {
      addFromDocument(Array.from(carried.values()).filter((c) => c.standing === 'missing' || c.standing === 'deleted').map((c) => c.id));
    });
    on('cite-mark-missing', 'click', markMissing);
    on('cite-style', 'change', () => {
      const select = byId('cite-style');
      const id = select.value;
      try { root.localStorage.setItem(STYLE_KEY, id); } catch { /* the choice still applies */ }
      o.styleChanged(id);
      const opt = select.options[select.selectedIndex];
      status('Citations now follow ' + ((opt && opt.textContent) || id) + '.');
    });
    on('cite-style-credit', 'click', (e) => {
      e.preventDefault();
      const url = e.currentTarget.getAttribute('href');
      o.invoke('open_in_browser', { url: url }).catch((err) => {
        status("The Citation Style Language project's web site cannot be opened: " + errorText(err));
      });
    });

    async function open() {
      if (o.captureSelection) o.captureSelection();
      rootEl.hidden = false;
      if (o.visibility) o.visibility(true);
      showTab(tab);
      const select = byId('cite-style');
      if (select && select.disabled) await loadStyles();
      await readLibrary();
      await readCarried();
      drawDocument();
      if (tab === 'search') { const s = byId('cite-search'); if (s) s.focus(); }
    }

    function close() {
      rootEl.hidden = true;
      if (o.visibility) o.visibility(false);
    }

    function documentChanged() {
      if (rootEl.hidden) return;
      refreshDocument();
    }

    loadStyles();
    return { open, close, documentChanged, setStyle };
  }

  const CiteSidebar = { create: create, LOCATOR_KINDS: LOCATOR_KINDS };

  root.CiteSidebar = CiteSidebar;
  if (typeof module !== 'undefined' && module.exports) module.exports = CiteSidebar;
})(typeof window !== 'undefined' ? window : globalThis);
