// Pointer events in the frame: table column borders, a double click in a page's margin
// for its header or footer, equations and charts opened by a double click, an
// accordion's heading that takes the caret, a triple click kept to one block, clicks on
// content controls, comments, section breaks, notes and pictures, and links that never
// open from inside the document.
(function (root) {
  'use strict';

  const { el, markDirty, scheduleLayout, state, toast } = EditorContext;

  function attachTableResize(idoc) {
    PageTableResize.attach({
      doc: idoc,
      flow: () => state.flow,
      tables: PageTables,
      // One drag is one undo step.
      begin() {
        if (EditorContext.history) EditorContext.history.commit('column width');
      },
      change() {
        scheduleLayout();
      },
      end() {
        markDirty(true);
        scheduleLayout();
        EditorEdit.syncRibbon();
      },
    });
  }

  function elementTarget(e) {
    const t = e.target;
    return t && t.nodeType === 3 ? t.parentElement : t;
  }

  function onMarginDoubleClick(e) {
    if (!state.geom || !state.flow) return;
    const target = elementTarget(e);
    if (target && state.flow.contains(target) && !target.closest('[data-orvelpage-generated]')) return;
    const pages = Array.from(state.doc.querySelectorAll('.ruvivudod-page'));
    const index = pages.findIndex((page) => {
      const r = page.getBoundingClientRect();
      return e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top && e.clientY <= r.bottom;
    });
    if (index < 0) return;
    const rect = pages[index].getBoundingClientRect();
    const geom = EditorPageSections.pageGeom(index);
    const zoom = state.effectiveZoom || 1;
    if (e.clientY - rect.top < geom.top * zoom) {
      e.preventDefault();
      EditorPageSetup.openFurnitureDialog('header', index);
    } else if (rect.bottom - e.clientY < geom.bottom * zoom) {
      e.preventDefault();
      EditorPageSetup.openFurnitureDialog('footer', index);
    }
  }

  function onAccordionClick(e) {
    const target = elementTarget(e);
    if (target && target.closest && target.closest('.s-accordion > summary')) e.preventDefault();
  }

  function onUnitDoubleClick(e) {
    const target = elementTarget(e);
    if (!target || !target.closest) return;
    const equation = target.closest('.s-equation, .s-math');
    if (equation) {
      e.preventDefault();
      EditorInsertDialogs.openEquation(equation);
      return;
    }
    const chart = target.closest('.s-chart');
    if (chart) {
      e.preventDefault();
      EditorInsertDialogs.openChart(undefined, chart);
    }
  }

  function onFlowMouseUp(e) {
    if (e.detail >= 3) EditorFrame.keepTripleClickInBlock();
    EditorEdit.syncRibbon();
  }

  function onFlowClick(e) {
    const target = elementTarget(e);
    if (!target || !target.closest) return;
    const control = PageControls.controlAt(target);
    // In a locked form a control is still a field: it may be filled in.
    if (control && PageControls.click(state.doc, target, EditorEvents.controlChanged, EditorEvents.controlBefore)) {
      e.preventDefault();
      return;
    }
    if (target.closest('[data-comment]')) EditorReview.noteCommentAt(target);
    const sectionBreak = target.closest('.s-sectionbreak[data-section]');
    if (sectionBreak) {
      EditorDocumentDialogs.openSectionDialog(sectionBreak.getAttribute('data-section'));
      return;
    }
    const note = target.closest('sup.footnote-ref[data-note-id], .page-notes .page-note[data-note-id]');
    if (note) {
      EditorDocumentDialogs.openNoteEditor(note.getAttribute('data-note-id'));
      return;
    }
    if (target.tagName === 'IMG') {
      const alt = el('image-alt');
      if (alt) alt.value = target.getAttribute('alt') || '';
    }
  }

  function refuseLinks(e) {
    const target = elementTarget(e);
    if (!target || !target.closest || !target.closest('a[href]')) return;
    e.preventDefault();
    toast('Links do not open from inside a document.');
  }

  root.EditorPointer = { attachTableResize, onAccordionClick, onFlowClick, onFlowMouseUp, onMarginDoubleClick,
    onUnitDoubleClick, refuseLinks };
})(typeof window !== 'undefined' ? window : globalThis);
