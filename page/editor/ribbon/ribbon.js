// The ribbon as a whole: wireRibbon binds every control once at boot; the
// drop-down menus and the rules by which they close; the controls of tabs
// whose commands this build does not have say so when pressed.
//
// Every handler bound here checks at run time that a document is ready,
// through edit() or by itself, because the ribbon is wired before the first
// document is loaded.
(function (root) {
  'use strict';

  const { GAP, RIBBON_COLLAPSED_KEY, el, featureAllowed, markDirty, state, toast } = EditorContext;

  const RIBBON_MENUS = '.ribbon details.group-more, .ribbon details.insert-dropdown, ' +
    '.ribbon details.style-more, .ribbon details.colour-menu';

  // Panels whose commands this build does not have: every control on them says so.
  const PANELS_NOT_READY = [];

  // Controls of working panels whose work is not built yet, by the issue that
  // builds it; a row goes when its work lands.
  const WAITING_CONTROLS = [];

  function wireRibbon() {
    wireRibbonMenus();
    document.querySelectorAll('.ribbon-tab').forEach((tab) => {
      tab.addEventListener('click', () => EditorRibbonState.selectTab(tab.getAttribute('data-tab')));
    });
    EditorContext.ribbonCollapse = OrvelRibbonCollapse.init({ storageKey: RIBBON_COLLAPSED_KEY });
    EditorHome.wireHome();
    EditorInsert.wireInsertTab();
    EditorInsertDialogs.wireInsertDialogs();
    EditorFind.wireFind();
    EditorZoom.wireZoom();
    wirePageViews();
    EditorPageSetup.wirePageSetup();
    EditorTabs.wireTabs();
    EditorObjectTabs.wireObjectTabs();
    wireLaterPanels();
    document.querySelectorAll('[data-close]').forEach((b) => {
      b.addEventListener('click', () => {
        const modal = b.closest('.modal');
        if (modal) modal.classList.add('hidden');
      });
    });
    wireEmbedFont();
    wireChoiceFocus();
    EditorInsert.buildSymbolMenu();
    // Fitting lays the whole window out; a conversion's window is never shown.
    EditorNotices.whenShown(() => RibbonFit.relayout());
  }

  // The page views and the left margin's selection bar, with the editor's hooks.
  function wirePageViews() {
    PageView.init({
      zoom: () => state.effectiveZoom || 1,
      pages: () => Math.max(1, state.pages || 1),
      pageTop: (i) => EditorPageSections.pageTop(i, GAP),
      pageHeight: (i) => EditorPageSections.pageGeom(i).height,
      pageAt: (y) => EditorPageSections.pageIndexAt(y, GAP),
      caretPage: () => EditorLayout.currentPage() - 1,
      flowTopOf: (target) => {
        if (!state.flow || !target) return 0;
        const w = state.doc && state.doc.defaultView;
        return target.getBoundingClientRect().top + (w ? w.scrollY : 0);
      },
      width: () => EditorPageSections.frameWidth(),
      flow: () => state.flow,
      copy: (frame, markup) => EditorFrame.setDocument(frame, markup),
      relayout: () => EditorZoom.applyZoom(),
      revealCaret: () => {
        const scroller = el('doc-scroll');
        const stage = el('doc-stage');
        if (!scroller || !stage) return;
        scroller.scrollTop = stage.offsetTop + EditorPageSections.pageTop(EditorLayout.currentPage() - 1, GAP) * (state.effectiveZoom || 1);
      },
    });
    MarginSelect.init({ flow: () => state.flow, pageGeom: (i) => EditorPageSections.pageGeom(i) });
  }

  // Buttons of dialogs that other parts of the page open, and the controls
  // whose work is not built: each says so.
  function wireLaterPanels() {
    [['dict-close', 'modal-dictionaries'], ['import-notes-ok', 'modal-import-notes']].forEach(([id, modal]) => {
      const b = el(id);
      if (b) b.addEventListener('click', () => EditorNotices.closeModal(modal));
    });
    PANELS_NOT_READY.forEach((tab) => {
      const panel = document.querySelector('.ribbon-panel[data-tab="' + tab + '"]');
      if (panel) markNotReady(panel);
    });
    WAITING_CONTROLS.forEach((row) => row.controls.forEach((id) => {
      const control = el(id);
      if (control) markControlNotReady(control, control.closest('.ribbon-panel'));
    }));
    guardNotReady();
  }

  // A control whose work is not built stays enabled, drawn as disabled, so that
  // a press reaches it and says so (a disabled control hears nothing); the
  // press does nothing else. Its tooltip says the same.
  function markNotReady(panel) {
    panel.querySelectorAll('button, select, input, textarea').forEach((c) => {
      if (!c.closest('summary')) markControlNotReady(c, panel);
    });
  }

  function markControlNotReady(c, panel) {
    notReadyControl(c);
    if (c.tagName === 'INPUT' || c.tagName === 'TEXTAREA') c.readOnly = true;
    const label = c.closest('label');
    if (label && panel && panel.contains(label)) notReadyControl(label);
  }

  function notReadyControl(control) {
    control.title = EditorNotices.NOT_AVAILABLE;
    control.setAttribute('aria-disabled', 'true');
    control.setAttribute('data-not-ready', '');
  }

  function notReadyTarget(event) {
    return event.target instanceof Element ? event.target.closest('[data-not-ready]') : null;
  }

  // Presses on controls that are not built, wherever the ribbon's fitter has
  // moved them: a click or Enter or Space says "Not available yet." and nothing
  // opens, toggles or takes a value; Tab and Escape pass.
  function guardNotReady() {
    document.addEventListener('mousedown', (event) => {
      if (notReadyTarget(event)) event.preventDefault();
    }, true);
    document.addEventListener('click', (event) => {
      if (!notReadyTarget(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      toast(EditorNotices.NOT_AVAILABLE);
    }, true);
    document.addEventListener('keydown', (event) => {
      if (!notReadyTarget(event) || event.key === 'Tab' || event.key === 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.key === 'Enter' || event.key === ' ') toast(EditorNotices.NOT_AVAILABLE);
    }, true);
  }

  function notReady(control) {
    return !!control && control.hasAttribute('data-not-ready');
  }

  // The File page's "Embed the selected font when saving" box.
  function wireEmbedFont() {
    const box = el('embed-selected-font');
    if (!box) return;
    box.addEventListener('change', () => {
      if (!featureAllowed('font-embedding')) {
        box.checked = !box.checked;
        return;
      }
      if (!state.manifest) return;
      state.manifest.fontEmbedding = { embedSelected: box.checked };
      markDirty(true);
    });
  }

  // A choice made in one of the ribbon's choice boxes gives the keys back to the
  // document, its caret where it was: left in the box, the next keys went on
  // choosing (End and a word typed after choosing French chose Dutch). A choice
  // whose handler moved the focus elsewhere on purpose (a dialog) keeps it there.
  function wireChoiceFocus() {
    document.addEventListener('change', (event) => {
      const box = event.target;
      if (!(box instanceof HTMLSelectElement) || !box.closest('.ribbon') || document.activeElement !== box) return;
      if (state.ready && state.doc && state.flow) EditorHome.focusFrameFlow();
    });
  }

  // ---- drop-down menus ---------------------------------------------------

  function openRibbonMenus() {
    return Array.from(document.querySelectorAll(RIBBON_MENUS)).filter((d) => d.open);
  }

  // Closes every open ribbon menu except `keep` and the menus holding it; with
  // null closes them all, and the collapsed ribbon's dropped panel too (a press
  // in the document frame never reaches the page's own listeners).
  function closeRibbonMenus(keep) {
    openRibbonMenus().forEach((d) => {
      if (keep && (d === keep || d.contains(keep))) return;
      d.open = false;
    });
    if (!keep && EditorContext.ribbonCollapse) EditorContext.ribbonCollapse.close();
  }

  // Where a menu under a chevron goes on the screen, so that a menu whose
  // control was moved into a More is not clipped by that More's panel.
  function placeRibbonMenu(details) {
    const summary = details.querySelector(':scope > summary');
    if (!summary) return;
    let panel = null;
    let shift = 0;
    if (details.matches('.insert-dropdown')) {
      panel = details.querySelector(':scope > .insert-menu');
    } else if (details.matches('.colour-menu')) {
      panel = details.querySelector(':scope > .colour-swatches, :scope > .menu-list');
      shift = 40;
    }
    if (!panel) return;
    const s = summary.getBoundingClientRect();
    panel.style.right = 'auto';
    const w = panel.offsetWidth;
    const h = panel.offsetHeight;
    panel.style.left = Math.max(8, Math.min(s.left - shift, window.innerWidth - w - 8)) + 'px';
    panel.style.top = Math.max(8, Math.min(s.bottom + 4, window.innerHeight - h - 8)) + 'px';
  }

  function innermostOpenMenu() {
    const open = openRibbonMenus();
    return open.find((d) => !open.some((o) => o !== d && d.contains(o))) || null;
  }

  // An open menu's chevron shows no tooltip: the tooltip is drawn under the
  // pointer, over the menu's first entry. Its text comes back when the menu closes.
  function quietWhileOpen(details) {
    const summary = details.querySelector(':scope > summary');
    if (!summary) return;
    if (details.open && summary.hasAttribute('title')) {
      summary.setAttribute('data-title', summary.getAttribute('title'));
      summary.removeAttribute('title');
    } else if (!details.open && summary.hasAttribute('data-title')) {
      summary.setAttribute('title', summary.getAttribute('data-title'));
      summary.removeAttribute('data-title');
    }
  }

  function wireRibbonMenus() {
    // A details' toggle event does not bubble: catch it on the way down.
    document.addEventListener('toggle', (event) => {
      const d = event.target;
      if (!(d instanceof HTMLElement) || !d.matches(RIBBON_MENUS)) return;
      quietWhileOpen(d);
      if (d.open) {
        closeRibbonMenus(d);
        placeRibbonMenu(d);
      } else if (d.matches('.group-more') && d.closest('.ribbon-panel[data-tab="insert"]')) {
        d.querySelectorAll('details.insert-dropdown[open]').forEach((m) => { m.open = false; });
      }
    }, true);

    // A click outside an open menu closes it; the click itself goes on.
    document.addEventListener('click', (event) => {
      openRibbonMenus().forEach((d) => {
        if (!d.contains(event.target)) d.open = false;
      });
    }, true);

    // After its own action has run, a button inside an Insert menu closes it.
    document.addEventListener('click', (event) => {
      const b = event.target instanceof Element && event.target.closest('button');
      if (!b || b.disabled) return;
      const menu = b.closest('.ribbon details.insert-dropdown');
      if (menu && menu.querySelector(':scope > .insert-menu').contains(b)) menu.open = false;
    });

    // Escape closes one level: the innermost open menu, focus to its chevron.
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      const d = innermostOpenMenu();
      if (!d) return;
      d.open = false;
      const summary = d.querySelector(':scope > summary');
      if (summary) summary.focus();
      event.preventDefault();
    });

    window.addEventListener('resize', () => {
      document.querySelectorAll('.ribbon-panel[data-tab="insert"] details.insert-dropdown[open]')
        .forEach((d) => { d.open = false; });
    });
  }

  root.EditorRibbon = { closeRibbonMenus, notReady, wireRibbon };

  EditorContext.on('closeRibbonMenus', closeRibbonMenus);
})(typeof window !== 'undefined' ? window : globalThis);
