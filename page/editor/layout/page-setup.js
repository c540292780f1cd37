// The commands for the document's page and its running furniture: page setup
// (paper, orientation, margins) put into the document's own stylesheet and
// the layout, the header and footer boxes, switches and dialog, the document's
// language and spelling, printing, and the File page's counts.
(function (root) {
  'use strict';

  const { GAP, el, featureAllowed, invoke, markDirty, state, toast } = EditorContext;

  const ROLE_LABELS = {
    header: 'Header',
    footer: 'Footer',
    headerFirst: 'Header, first page',
    footerFirst: 'Footer, first page',
    headerEven: 'Header, even pages',
    footerEven: 'Footer, even pages',
  };
  const PRINT_SETTLE_MS = 120;
  const PRINT_RETURN_MS = 400;

  // ---- page setup -------------------------------------------------------------------

  // A custom property of the current theme text, up to its ";"; empty when absent.
  function themeValue(name) {
    const css = (state.parsed && state.parsed.themeCss) || '';
    const at = css.indexOf(name + ':');
    if (at < 0) return '';
    const from = at + name.length + 1;
    const end = css.indexOf(';', from);
    return (end < 0 ? css.slice(from) : css.slice(from, end)).trim();
  }

  // Puts page geometry into effect, without an undo step.
  function applyPage(page) {
    if (!state.manifest) return;
    const merged = Object.assign({}, state.manifest.page || {}, page || {});
    state.manifest.page = merged;
    state.geom = Paginate.geometry(merged);
    const css = PageDoc.documentStylesheet(merged, themeValue('--body-font'), themeValue('--body-size'),
      themeValue('--body-leading'));
    if (state.doc) {
      let sheet = state.doc.getElementById('ruvivudod-doc-theme');
      if (!sheet) {
        sheet = state.doc.createElement('style');
        sheet.id = 'ruvivudod-doc-theme';
        sheet.setAttribute('data-orvelpage-generated', 'theme');
        (state.doc.head || state.doc.documentElement).appendChild(sheet);
      }
      if (sheet.textContent !== css) sheet.textContent = css;
    }
    if (state.parsed && state.parsed.regions && state.parsed.regions.theme) {
      state.parsed = PageDoc.parse(PageDoc.serialise(state.parsed, { themeCss: css }));
    }
    syncPageSize();
    syncMarginControl();
  }

  // A page setup edit: undone together with the words.
  function setPage(changes) {
    if (!state.ready || !state.manifest) return;
    if (EditorEdit.formLocked()) {
      toast(EditorEdit.FORM_LOCKED_MESSAGE);
      return;
    }
    if (EditorContext.history) EditorContext.history.commit('page setup');
    applyPage(changes);
    markDirty(true);
    EditorLayout.repaginate();
  }

  // A millimetre length as written in the size control: a tenth at most, no
  // trailing zeros.
  function mmText(v) {
    return String(Math.round(Number(v) * 10) / 10);
  }

  function syncPageSize() {
    const page = (state.manifest && state.manifest.page) || {};
    const size = el('page-size');
    if (size) {
      let custom = Array.from(size.options).find((o) => o.value === 'Custom');
      if (page.size === 'Custom') {
        if (!custom) {
          custom = document.createElement('option');
          custom.value = 'Custom';
          size.appendChild(custom);
        }
        custom.textContent = 'Custom, ' + mmText(page.widthMm) + ' \u00d7 ' + mmText(page.heightMm) + ' mm';
      } else if (custom) {
        custom.remove();
      }
      size.value = page.size || 'A4';
    }
    const orientation = el('page-orientation');
    if (orientation) orientation.value = page.orientation === 'landscape' ? 'landscape' : 'portrait';
  }

  function syncMarginControl() {
    const box = el('page-margins');
    if (!box) return;
    const page = (state.manifest && state.manifest.page) || {};
    const now = Array.isArray(page.margins) ? page.margins.join(',') : '25,25,25,25';
    const hit = Array.from(box.options).find((o) => o.value !== 'custom' && o.value === now);
    box.value = hit ? hit.value : 'custom';
  }

  function openPageSetup() {
    const m = (state.manifest && state.manifest.page && Array.isArray(state.manifest.page.margins))
      ? state.manifest.page.margins : [25, 25, 25, 25];
    ['setup-top', 'setup-right', 'setup-bottom', 'setup-left'].forEach((id, i) => {
      const field = el(id);
      if (field) field.value = String(m[i] === undefined ? 25 : m[i]);
    });
    EditorNotices.openModal('modal-setup');
  }

  // A field read as a decimal number, 0 when it is not one.
  function decimalField(id) {
    const field = el(id);
    const n = parseFloat(field ? field.value : '');
    return Number.isFinite(n) ? n : 0;
  }

  function applyPageSetup() {
    const margins = ['setup-top', 'setup-right', 'setup-bottom', 'setup-left'].map(decimalField);
    EditorNotices.closeModal('modal-setup');
    setPage({ margins });
  }

  function onMarginsChosen() {
    const box = el('page-margins');
    if (!box) return;
    if (box.value === 'custom') {
      openPageSetup();
      syncMarginControl();
      return;
    }
    setPage({ margins: box.value.split(',').map((v) => {
      const n = Number(v);
      return Number.isFinite(n) ? n : 0;
    }) });
  }

  // ---- running header and footer ------------------------------------------------------

  // Tells the layout that furniture changed: the pages are laid out again when
  // the room the furniture needs changed, else drawn again.
  function furnitureChanged() {
    if (!state.doc || !state.flow) return;
    EditorFurniture.installFurnitureCss();
    const need = JSON.stringify(EditorFurniture.furnitureReserve(EditorPageSections.sectionPages(), null));
    if (need !== state.reserveKey) EditorLayout.repaginate();
    else EditorFurniture.paintPages(GAP);
  }

  function partIsSimple(html) {
    return typeof html === 'string' && PageDoc.parseFurniture(html).simple;
  }

  function numbersOn() {
    return EditorFurniture.furnitureSettings().pageNumbers !== false;
  }

  function ensureFurniture() {
    if (!state.manifest.furniture || typeof state.manifest.furniture !== 'object') state.manifest.furniture = {};
    if (!state.furniture) state.furniture = {};
    return state.manifest.furniture;
  }

  // Typing in the ribbon's header or footer box: undone as typing in the text
  // is, a burst at a time.
  function setFurnitureLine(kind, text) {
    if (!state.ready || !state.manifest) return;
    ensureFurniture();
    const numbers = kind === 'footer' && numbersOn();
    const part = state.furniture[kind];
    if (typeof part === 'string' ? !partIsSimple(part) : !text && !numbers) return;
    if (EditorContext.history) EditorContext.history.typed();
    if (typeof part !== 'string') state.furniture[kind] = PageDoc.blankFurniture({ title: ROLE_LABELS[kind], text, pageNumbers: numbers });
    else if (!text && !numbers) delete state.furniture[kind];
    else state.furniture[kind] = PageDoc.setFurnitureText(part, text);
    markDirty(true);
    furnitureChanged();
  }

  function setPageNumbers(on) {
    if (!state.ready || !state.manifest) return;
    if (EditorContext.history) EditorContext.history.commit('header and footer');
    const settings = ensureFurniture();
    settings.pageNumbers = !!on;
    const footer = state.furniture.footer;
    if (typeof footer !== 'string' || partIsSimple(footer)) {
      const text = typeof footer === 'string' ? PageDoc.furnitureText(footer).replace(/\{page\}/g, '').trim() : '';
      if (!on && !text) delete state.furniture.footer;
      else state.furniture.footer = PageDoc.blankFurniture({ title: 'Footer', text, pageNumbers: !!on });
    }
    markDirty(true);
    furnitureChanged();
    syncFurnitureControls();
  }

  function setFurniture(changes) {
    if (!state.ready || !state.manifest) return;
    if (EditorContext.history) EditorContext.history.commit('header and footer');
    Object.assign(ensureFurniture(), changes || {});
    markDirty(true);
    furnitureChanged();
    syncFurnitureControls();
  }

  // Points the header and footer boxes and switches at the document. A box
  // that has the focus keeps what is typed in it unless `all` (an undo, which
  // is never typed in the box: there Ctrl+Z is the box's own).
  function syncFurnitureControls(all) {
    const parts = state.furniture || {};
    for (const kind of ['header', 'footer']) {
      const box = el(kind + '-text');
      if (!box) continue;
      const part = parts[kind];
      const simple = typeof part !== 'string' || partIsSimple(part);
      box.disabled = !simple;
      box.title = simple ? (kind === 'header' ? 'Running header' : 'Running footer')
        : 'This ' + kind + ' is written as markup; use the button beside it';
      const text = typeof part === 'string' ? PageDoc.furnitureText(part) : '';
      const shown = simple ? text.replace(/\{page\}/g, '').trim() : text;
      if (box.value !== shown && (all || document.activeElement !== box)) box.value = shown;
    }
    const f = EditorFurniture.furnitureSettings();
    const tick = (id, on) => {
      const box = el(id);
      if (box) box.checked = on;
    };
    tick('page-numbers', f.pageNumbers !== false);
    tick('different-first', f.differentFirstPage === true);
    tick('different-odd-even', f.differentOddEven === true);
    tick('print-backgrounds', f.printBackgrounds === true);
  }

  // ---- the furniture dialog ------------------------------------------------------------

  // From opening to applying: who owns the parts the dialog edits.
  let furnitureOwner = { section: null };

  function ownParts(section) {
    const own = section && state.sectionFurniture && state.sectionFurniture[section];
    return own && typeof own === 'object' ? own : null;
  }

  function openFurnitureDialog(kind, pageIndex) {
    if (!state.ready || !state.manifest) return;
    const info = EditorFurniture.pageInfoAt(typeof pageIndex === 'number' ? pageIndex : EditorLayout.currentPage() - 1);
    const own = ownParts(info.section);
    furnitureOwner = { section: own && Object.keys(own).length ? info.section : null };
    const doc = EditorFurniture.furnitureSettings();
    const first = furnitureOwner.section ? EditorFurniture.sectionFurnitureSettings(furnitureOwner.section).differentFirstPage === true
      : doc.differentFirstPage === true;
    const roles = ['header', 'footer'];
    if (first) roles.push('headerFirst', 'footerFirst');
    if (doc.differentOddEven === true) roles.push('headerEven', 'footerEven');
    const select = el('furniture-role');
    if (select) {
      select.textContent = '';
      for (const role of roles) {
        const o = document.createElement('option');
        o.value = role;
        o.textContent = ROLE_LABELS[role];
        select.appendChild(o);
      }
      select.value = roles.includes(kind) ? kind : 'header';
    }
    loadFurnitureIntoDialog(select ? select.value : kind);
    EditorNotices.openModal('modal-furniture');
  }

  function blankPartFor(role) {
    const footer = role.indexOf('footer') === 0;
    return PageDoc.blankFurniture({ title: ROLE_LABELS[role], text: '', pageNumbers: footer && numbersOn() });
  }

  function loadFurnitureIntoDialog(role) {
    const section = furnitureOwner.section;
    const own = ownParts(section);
    let part = own && typeof own[role] === 'string' ? own[role] : null;
    if (part === null && state.furniture && typeof state.furniture[role] === 'string') part = state.furniture[role];
    if (part === null) part = blankPartFor(role);
    const parsed = PageDoc.parseFurniture(part);
    const title = el('furniture-title');
    if (title) title.textContent = 'Edit ' + ROLE_LABELS[role].toLowerCase() + (section ? ', this section' : '');
    const body = el('furniture-body');
    if (body) body.value = parsed.body.trim();
    const css = el('furniture-css');
    if (css) css.value = parsed.css.trim();
  }

  function resetFurnitureDialog() {
    const select = el('furniture-role');
    const parsed = PageDoc.parseFurniture(blankPartFor(select ? select.value : 'header'));
    el('furniture-body').value = parsed.body.trim();
    el('furniture-css').value = parsed.css.trim();
  }

  // The part the dialog's fields make, cleaned as an opened part is: markup the
  // editor does not write, remote addresses, imports and font sources go, and
  // the person is told what went.
  function cleanedPart(role, markup, style) {
    const built = PageDoc.buildFurniture({ title: ROLE_LABELS[role], body: markup, css: style });
    const out = DocSanitise.cleanPart(built);
    if (out.removed && out.removed.length) {
      toast('Taken out of the ' + ROLE_LABELS[role].toLowerCase() + ': ' +
        out.removed.map((r) => r.item + (r.count > 1 ? ' (' + r.count + ')' : '')).join(', ') + '.', 'info');
    }
    return out.html;
  }

  function applyFurnitureDialog() {
    if (!state.ready || !state.manifest) return;
    const select = el('furniture-role');
    const role = select ? select.value : 'header';
    const markup = el('furniture-body').value.trim();
    const style = el('furniture-css').value.trim();
    const section = furnitureOwner.section;
    if (EditorContext.history) EditorContext.history.commit('header and footer');
    if (section) {
      if (!state.sectionFurniture) state.sectionFurniture = {};
      const own = state.sectionFurniture[section] || (state.sectionFurniture[section] = {});
      own[role] = markup ? cleanedPart(role, markup, style) : PageDoc.buildFurniture({ title: ROLE_LABELS[role], body: '', css: style });
    } else {
      ensureFurniture();
      if (!markup) delete state.furniture[role];
      else state.furniture[role] = cleanedPart(role, markup, style);
    }
    markDirty(true);
    furnitureChanged();
    syncFurnitureControls();
    EditorNotices.closeModal('modal-furniture');
  }

  // ---- language and spelling ------------------------------------------------------------

  const missingDictionarySaid = new Set();

  function setLanguage(lang) {
    if (!state.ready || !state.manifest || !featureAllowed('document-language')) return;
    state.manifest.lang = lang;
    if (state.doc) state.doc.documentElement.setAttribute('lang', lang);
    if (state.parsed) state.parsed = PageDoc.parse(PageDoc.setLanguage(state.parsed.html, lang));
    markDirty(true);
    applySpelling();
  }

  function languageName() {
    const box = el('doc-language');
    const chosen = box && box.selectedIndex >= 0 ? box.options[box.selectedIndex] : null;
    if (chosen && chosen.textContent) return chosen.textContent;
    const code = state.manifest && state.manifest.lang;
    return code || 'this language';
  }

  // The name of a language the text is marked with: the Language box's entry
  // for that tag, else the engine's English name for it ("de-AT" is Austrian
  // German), else the box's entry for its language, else the tag.
  function languageNameOf(tag) {
    const box = el('doc-language');
    const options = box ? Array.from(box.options) : [];
    const lower = String(tag).toLowerCase();
    const entry = (value) => options.find((o) => o.value.toLowerCase() === value && o.textContent);
    const exact = entry(lower);
    if (exact) return exact.textContent;
    try {
      const named = new Intl.DisplayNames(['en'], { type: 'language' }).of(String(tag).replace(/_/g, '-'));
      if (named && named.toLowerCase() !== lower) return named;
    } catch {
      // not a tag the engine can name
    }
    const base = entry(lower.split(/[-_]/)[0]);
    return base ? base.textContent : String(tag) || 'this language';
  }

  // What to say of a language with no dictionary, from the native side's
  // answer: where this build downloads dictionaries, the Review tab's
  // Dictionaries; where it does not, the system package that adds one.
  function missingDictionaryTexts(name, prepared) {
    const lead = 'There is no ' + name + ' dictionary yet.';
    const pkg = prepared && typeof prepared.package === 'string' ? prepared.package : '';
    if (prepared && prepared.downloads === false && pkg) {
      const text = lead + ' The system\'s ' + pkg + ' package adds it.';
      return { tooltip: text, notice: text, package: pkg };
    }
    return {
      tooltip: lead + ' Dictionaries on the Review tab lists the ones to download.',
      notice: lead + ' Dictionaries on the Review tab can download it.',
    };
  }

  // Once per language, or per package where the notice names one (two tags
  // that one package serves are one thing to install): the notice that it has
  // no dictionary.
  function sayMissingDictionary(lang, name, prepared) {
    const texts = missingDictionaryTexts(name, prepared);
    const key = texts.package || String(lang).toLowerCase();
    if (missingDictionarySaid.has(key)) return;
    missingDictionarySaid.add(key);
    toast(texts.notice, 'info');
  }

  function spellLanguage() {
    return (state.manifest && state.manifest.lang) || 'en';
  }

  function startSpelling(frameDocument) {
    if (state.spelling) {
      try {
        state.spelling.destroy();
      } catch {
        // a checker that cannot stop is dropped all the same
      }
    }
    state.spelling = Spelling.attach({
      doc: frameDocument, flow: state.flow, invoke, language: spellLanguage(), edit: EditorEdit.edit,
      say: (text) => toast(text, 'error'),
      // A paragraph or run in a language with no dictionary.
      missing: (lang, prepared) => sayMissingDictionary(lang, languageNameOf(lang), prepared),
    }) || null;
    const box = el('spellcheck');
    if (state.flow) state.flow.setAttribute('spellcheck', !state.spelling && box && box.checked ? 'true' : 'false');
  }

  function setSpellTooltip(text) {
    const box = el('spellcheck');
    const label = box && box.closest('label');
    if (label) label.title = text;
    else if (box) box.title = text;
  }

  async function applySpelling() {
    if (state.converting) return;  // nobody reads marks in a conversion
    const box = el('spellcheck');
    const on = !!(box && box.checked);
    const lang = spellLanguage();
    const name = languageName();
    if (state.spelling) {
      if (state.flow) {
        state.flow.setAttribute('spellcheck', 'false');
        state.flow.setAttribute('data-spelling', on ? 'on' : 'off');
      }
      state.spelling.setLanguage(lang);
      // The answers and dictionaries kept are dropped first: a checker that is
      // switched on here then starts once, where starting it and starting it
      // again held a long document's opening twice as long.
      if (on) state.spelling.refresh();
      state.spelling.setEnabled(on);
      setSpellTooltip('Spelling');
      if (!on) return;
      let prepared;
      try {
        prepared = await invoke('spell_resolve', { lang });
      } catch {
        return;
      }
      state.spellMissing = !(prepared && prepared.code);
      if (!state.spellMissing) {
        setSpellTooltip('Checking spelling in ' + name);
        return;
      }
      setSpellTooltip(missingDictionaryTexts(name, prepared).tooltip);
      sayMissingDictionary(lang, name, prepared);
      return;
    }
    if (state.flow) state.flow.setAttribute('spellcheck', on ? 'true' : 'false');
    let reply;
    try {
      reply = await invoke('set_spell_checking', { lang, on });
    } catch {
      return;
    }
    const missing = reply && typeof reply.missing === 'string' && reply.missing ? reply.missing : '';
    const langs = reply && Array.isArray(reply.languages) ? reply.languages : [];
    if (missing) setSpellTooltip(missing + '.');
    else if (on && langs.length) setSpellTooltip('Checking spelling in ' + langs.join(', '));
    else setSpellTooltip('Spelling');
    if (missing && on) toast(missing + '.', 'info');
  }

  // The dictionaries dialog; spelling is applied again when the set changes.
  function openDictionaries() {
    SpellingDialog.open({ invoke, changed: () => applySpelling() });
  }

  // ---- printing ----------------------------------------------------------------------------

  let printing = false;

  // The engine's print dialog for the document frame, the pages laid out with
  // no gap and the line numbers inside their blocks while it is open.
  function printDocument() {
    if (!state.ready || !state.flow || printing) return;
    if (EditorExport.onSeveralPapers()) {
      toast(EditorExport.PAPER_NOTICE, 'info');
      EditorExport.exportPdf();
      return;
    }
    printing = true;
    EditorLayout.repaginate({ gap: 0 });
    // The printer gets the pictures themselves, not their copies for the screen.
    const settled = new Promise((done) => { setTimeout(done, PRINT_SETTLE_MS); });
    Promise.all([PictureSources.atFullSize(state.doc), settled]).then(([copiesBack]) => {
      let detach = null;
      try {
        detach = EditorLinesStamp.attachLineNumbers(0);
        PageLines.remove(state.doc);
        const w = state.doc.defaultView;
        w.focus();
        w.print();
      } catch (err) {
        toast('The document could not be printed: ' + EditorNotices.failureText(err), 'error');
      } finally {
        if (detach) detach();
        setTimeout(() => {
          printing = false;
          copiesBack();
          EditorLayout.repaginate();
        }, PRINT_RETURN_MS);
      }
    });
  }

  // ---- the File page's Info -----------------------------------------------------------------

  function showBackstageStats() {
    const box = el('backstage-stats');
    if (!box) return;
    const counts = Commands.wordCount(EditorFrame.restNodes()) || {};
    const lines = [
      'Pages: ' + Math.max(1, state.pages || 1),
      'Words: ' + (counts.words || 0),
      'Characters: ' + (counts.chars || 0),
      'File: ' + (state.path ? state.docName || EditorTitle.fileLabel(state.path) : 'not saved yet'),
    ];
    box.textContent = '';
    for (const line of lines) {
      const row = document.createElement('div');
      row.textContent = line;
      box.appendChild(row);
    }
  }

  // ---- controls --------------------------------------------------------------------------------

  function wirePageSetup() {
    const on = (id, type, fn) => {
      const node = el(id);
      if (node) node.addEventListener(type, fn);
    };
    on('page-size', 'change', () => setPage({ size: el('page-size').value }));
    on('page-orientation', 'change', () => setPage({ orientation: el('page-orientation').value }));
    on('page-margins', 'change', onMarginsChosen);
    on('btn-page-setup', 'click', openPageSetup);
    on('setup-ok', 'click', applyPageSetup);
    on('header-text', 'input', () => setFurnitureLine('header', el('header-text').value));
    on('footer-text', 'input', () => setFurnitureLine('footer', el('footer-text').value));
    on('page-numbers', 'change', () => setPageNumbers(el('page-numbers').checked));
    on('different-first', 'change', () => setFurniture({ differentFirstPage: el('different-first').checked }));
    on('different-odd-even', 'change', () => setFurniture({ differentOddEven: el('different-odd-even').checked }));
    on('print-backgrounds', 'change', () => setFurniture({ printBackgrounds: el('print-backgrounds').checked }));
    on('btn-edit-header', 'click', () => openFurnitureDialog('header', EditorLayout.currentPage() - 1));
    on('btn-edit-footer', 'click', () => openFurnitureDialog('footer', EditorLayout.currentPage() - 1));
    on('furniture-role', 'change', () => loadFurnitureIntoDialog(el('furniture-role').value));
    on('furniture-reset', 'click', resetFurnitureDialog);
    on('furniture-ok', 'click', applyFurnitureDialog);
    on('doc-language', 'change', () => setLanguage(el('doc-language').value));
  }

  root.EditorPageSetup = { ROLE_LABELS, applyFurnitureDialog, applyPage, applySpelling, furnitureChanged,
    languageName, openDictionaries, openFurnitureDialog, printDocument, setFurniture, setFurnitureLine, setPage,
    setPageNumbers, showBackstageStats, startSpelling, syncFurnitureControls, syncMarginControl, syncPageSize,
    wirePageSetup };

  EditorContext.on('startSpelling', startSpelling);
})(typeof window !== 'undefined' ? window : globalThis);
