// Zoom. The document frame is scaled as a picture and never laid out again:
// the frame keeps its unscaled size, the stage around it takes the scaled
// size, so no line breaks and the page count never changes with the zoom.
// A factor chosen by hand, fit width and fit page are the three modes; a side
// pane may show the page smaller for a while without changing the choice.
(function (root) {
  'use strict';

  const { el, state } = EditorContext;

  const ZoomMath = (function () {
    const MIN = 0.25;
    const MAX = 2.5;
    const SIDE_ROOM = 56;    // the workspace's padding around the pages, both sides
    const GUTTER = 24;       // between two pages side by side
    const TOP_ROOM = 32;     // above and below a fitted page

    function clamp(z) {
      const n = Number(z);
      if (!Number.isFinite(n)) return 1;
      // Steps of 0.1 add up to 1.5000000000000002; keep factors the list
      // can name.
      return Math.min(MAX, Math.max(MIN, Math.round(n * 1e6) / 1e6));
    }

    // The factor drawn, from the state and the room the workspace has:
    // { zoom, fitWidth, fitPage, paneFit, paneOpen, viewWidth, viewHeight,
    //   frameWidth, pageHeight, across }.
    function effective(o) {
      let z = o.zoom;
      const across = o.across === 2 ? 2 : 1;
      const room = (o.viewWidth - SIDE_ROOM - (across - 1) * GUTTER) / across;
      const w = o.frameWidth;
      if (o.fitWidth) {
        z = clamp(room / w);
      } else if (o.fitPage) {
        z = clamp(Math.min(room / w, (o.viewHeight - TOP_ROOM) / o.pageHeight));
      } else if (((o.paneFit && o.paneOpen) || across === 2) && room > 0 && w * z > room) {
        // Beside a side pane, and for a spread of two pages, a chosen factor
        // that no longer fits shows the pages smaller, never larger.
        z = Math.max(MIN, room / w);
      }
      return z;
    }

    // The value the zoom list shows for the state.
    function listValue(fitWidth, fitPage, z) {
      if (fitWidth) return 'fit';
      if (fitPage) return 'page';
      return String(z);
    }

    // Where to scroll so the line at the top stays at the top: the scroll
    // offset is in scaled pixels.
    function keepTop(scrollTop, before, after) {
      return (scrollTop / (before || 1)) * after;
    }

    return { MIN, MAX, clamp, effective, listValue, keepTop };
  })();

  const ZOOM_STEP = 0.1;   // the View tab's buttons and Ctrl with plus or minus

  let zoomWheel = null;
  let zoomWheelDoc = null;

  function setZoom(z) {
    state.paneFit = false;
    state.fitWidth = z === 'fit';
    state.fitPage = z === 'page';
    if (!state.fitWidth && !state.fitPage) state.zoom = ZoomMath.clamp(z);
    applyZoom();
  }

  function zoomPagesAcross() {
    return PageView.mode() === 'two' ? 2 : 1;
  }

  function zoomFrameWidth() {
    const w = EditorPageSections.frameWidth();
    return w > 0 ? w : state.geom.width;
  }

  function applyZoom() {
    if (!state.geom) return;
    const scroller = el('doc-scroll');
    const frame = el('doc-frame');
    const stage = el('doc-stage');
    const editor = el('editor');
    const W = zoomFrameWidth();
    const z = ZoomMath.effective({
      zoom: state.zoom,
      fitWidth: !!state.fitWidth,
      fitPage: !!state.fitPage,
      paneFit: !!state.paneFit,
      paneOpen: !!editor && editor.classList.contains('has-cite-sidebar'),
      viewWidth: scroller ? scroller.clientWidth : 0,
      viewHeight: scroller ? scroller.clientHeight : 0,
      frameWidth: W,
      pageHeight: state.geom.height,
      across: zoomPagesAcross(),
    });
    const before = state.effectiveZoom || 1;
    const top = scroller ? scroller.scrollTop : 0;
    state.effectiveZoom = z;
    if (frame) {
      frame.style.transformOrigin = '0 0';
      frame.style.transform = 'scale(' + z + ')';
    }
    if (stage) {
      stage.style.width = W * z + 'px';
      stage.style.height = (state.documentHeight || state.geom.height) * z + 'px';
    }
    if (scroller && Math.abs(z - before) > 0.000001) scroller.scrollTop = ZoomMath.keepTop(top, before, z);
    const pct = Math.round(z * 100);
    const label = el('zoom-label');
    if (label) label.textContent = pct + '%';
    const slider = el('zoom-slider');
    if (slider) slider.value = String(pct);
    const list = el('zoom-select');
    if (list) {
      const v = ZoomMath.listValue(state.fitWidth, state.fitPage, z);
      const hit = Array.from(list.options).some((o) => o.value === v);
      list.value = hit ? v : '';
      if (!hit) list.selectedIndex = -1;
    }
    PageView.afterZoom();
  }

  // A pointer event in the document frame, in the window's coordinates.
  function framePoint(event) {
    const box = el('doc-frame').getBoundingClientRect();
    const z = state.effectiveZoom || state.zoom || 1;
    return { x: box.left + event.clientX * z, y: box.top + event.clientY * z };
  }

  function watchFrameWheel(doc) {
    if (!zoomWheel) return;
    if (zoomWheelDoc && zoomWheelDoc !== doc) zoomWheel.remove(zoomWheelDoc);
    zoomWheelDoc = doc || null;
    if (doc) zoomWheel.add(doc, framePoint);
  }

  function anyDialogOpen() {
    return !!document.querySelector('.modal:not(.hidden)');
  }

  function wireZoom() {
    const zin = el('btn-zoom-in');
    if (zin) zin.addEventListener('click', () => setZoom(state.zoom + ZOOM_STEP));
    const zout = el('btn-zoom-out');
    if (zout) zout.addEventListener('click', () => setZoom(state.zoom - ZOOM_STEP));
    const list = el('zoom-select');
    if (list) {
      list.addEventListener('change', () => {
        const v = list.value;
        if (v === 'fit' || v === 'page') setZoom(v);
        else if (v !== '') setZoom(Number(v));
      });
    }
    const slider = el('zoom-slider');
    if (slider) slider.addEventListener('input', () => setZoom(parseInt(slider.value, 10) / 100));
    zoomWheel = OrvelWheelZoom.attach({
      get: () => state.effectiveZoom || state.zoom,
      set: (value) => setZoom(value),
      min: ZoomMath.MIN,
      max: ZoomMath.MAX,
      scroller: () => el('doc-scroll'),
      enabled: () => !anyDialogOpen(),
    });
    if (state.doc) watchFrameWheel(state.doc);
  }

  root.EditorZoom = { ZOOM_STEP, ZoomMath, applyZoom, framePoint, setZoom, wireZoom };

  EditorContext.on('applyZoom', applyZoom);
  EditorContext.on('watchFrameWheel', watchFrameWheel);
})(typeof window !== 'undefined' ? window : globalThis);
