// OrvelRibbonCollapse: the ribbon folded down to its tab strip.
//
// init({ storageKey }) finds .ribbon, .ribbon-tabs and .ribbon-content, gives
// the panel container the id "ribbon-content" when it has none and appends a
// collapse button to it. While collapsed only the tabs show; a click on a
// panel tab drops that panel over the document as an overlay, which closes
// again on Escape, a click outside the ribbon, a command pressed in it, or a
// second click on the open tab. Ctrl+F1 or a double click on a tab toggles.
// Tabs matching [data-destination] or data-tab "file" open a page, not a
// panel. The state is stored under the key: "1" collapsed, "0" expanded.
//
// The ribbon carries ov-collapsed while folded and ov-overlay-open while a
// panel is dropped; the button is button.ov-collapse-btn.
//
// Returns a controller { handleKey(event), toggle(), collapsed(), close() };
// the document frame hands its key presses to handleKey, so Ctrl+F1 typed in
// the document works too. Escape and Ctrl+F1, once used, are marked handled
// with preventDefault so later listeners leave them alone.
(function (root) {
  'use strict';

  const TEXT = {
    collapse: 'Collapse the ribbon (Ctrl+F1)',
    expand: 'Keep the ribbon open (Ctrl+F1)',
  };

  function isPageTab(tab) {
    return tab.matches('[data-destination]') || tab.getAttribute('data-tab') === 'file';
  }

  function readStored(key) {
    try { return window.localStorage.getItem(key); } catch { return null; }
  }

  function store(key, value) {
    try { window.localStorage.setItem(key, value); } catch { /* storage refused: the state lasts this session */ }
  }

  function isToggleKey(event) {
    return event.key === 'F1' && (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey;
  }

  function init(options) {
    const doc = (options && options.document) || document;
    const key = (options && options.storageKey) || 'ribbonCollapsed';
    const ribbon = doc.querySelector('.ribbon');
    const tabs = ribbon && ribbon.querySelector('.ribbon-tabs');
    const content = ribbon && ribbon.querySelector('.ribbon-content');
    if (!ribbon || !tabs || !content) {
      return { handleKey: () => false, toggle() {}, collapsed: () => false, close() {} };
    }
    if (!content.id) content.id = 'ribbon-content';

    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'ov-collapse-btn';
    button.setAttribute('aria-controls', content.id);
    content.appendChild(button);

    let collapsed = readStored(key) === '1';
    let overlay = false;

    function relayout() {
      const fit = doc.defaultView && doc.defaultView.RibbonFit;
      if (fit && typeof fit.relayout === 'function') fit.relayout();
    }

    function draw() {
      ribbon.classList.toggle('ov-collapsed', collapsed);
      ribbon.classList.toggle('ov-overlay-open', collapsed && overlay);
      const s = content.style;
      if (!collapsed) {
        s.display = ''; s.background = ''; s.position = ''; s.left = ''; s.right = ''; s.top = ''; s.bottom = ''; s.zIndex = '';
      } else if (!overlay) {
        s.display = 'none';
      } else {
        // Dropped over the document: below the tabs, or above them when the
        // ribbon sits under the document.
        const win = doc.defaultView;
        if (win.getComputedStyle(ribbon).position === 'static') ribbon.style.position = 'relative';
        const atBottom = !!ribbon.closest('.ribbon-bottom');
        s.display = '';
        // Over the document the panels need a ground of their own.
        s.background = '';
        if (/^(transparent|rgba\(0, 0, 0, 0\))$/.test(win.getComputedStyle(content).backgroundColor)) {
          s.background = win.getComputedStyle(ribbon).backgroundColor;
        }
        s.position = 'absolute';
        s.left = '0';
        s.right = '0';
        s.zIndex = '60';
        if (atBottom) {
          s.top = 'auto';
          s.bottom = (ribbon.offsetHeight - tabs.offsetTop) + 'px';
        } else {
          s.bottom = 'auto';
          s.top = (tabs.offsetTop + tabs.offsetHeight) + 'px';
        }
      }
      const words = collapsed ? TEXT.expand : TEXT.collapse;
      button.title = words;
      button.setAttribute('aria-label', words);
      button.setAttribute('aria-expanded', String(!collapsed || overlay));
      button.textContent = collapsed ? '\u2304' : '\u2303';
    }

    function setCollapsed(value) {
      collapsed = !!value;
      overlay = false;
      store(key, collapsed ? '1' : '0');
      draw();
      if (!collapsed) relayout();
    }

    function openOverlay() {
      if (!collapsed || overlay) return;
      overlay = true;
      draw();
      relayout();
    }

    function close() {
      if (!overlay) return false;
      overlay = false;
      draw();
      return true;
    }

    function handleKey(event) {
      if (isToggleKey(event)) {
        setCollapsed(!collapsed);
        event.preventDefault();
        return true;
      }
      if (event.key === 'Escape' && !event.defaultPrevented && close()) {
        event.preventDefault();
        return true;
      }
      return false;
    }

    button.addEventListener('click', () => setCollapsed(!collapsed));

    tabs.addEventListener('click', (event) => {
      const tab = event.target.closest('.ribbon-tab');
      if (!tab || !collapsed) return;
      if (isPageTab(tab)) { close(); return; }
      // The tab's own handler has already made it active when this runs
      // after it; a second click on the tab whose panel is showing closes it.
      if (overlay && tab.dataset.clickedWhileOpen === '1') close();
      else openOverlay();
      delete tab.dataset.clickedWhileOpen;
    });
    // Remember, before the click's handlers run, whether this tab's panel
    // was already dropped open.
    tabs.addEventListener('pointerdown', (event) => {
      const tab = event.target.closest('.ribbon-tab');
      if (tab && overlay && tab.classList.contains('active')) tab.dataset.clickedWhileOpen = '1';
    });
    tabs.addEventListener('dblclick', (event) => {
      const tab = event.target.closest('.ribbon-tab');
      if (!tab || isPageTab(tab)) return;
      setCollapsed(!collapsed);
      if (collapsed) return;
      event.preventDefault();
    });

    // A command pressed in the dropped panel closes it; opening one of its
    // menus does not.
    content.addEventListener('click', (event) => {
      if (!overlay) return;
      const b = event.target.closest('button');
      if (b && b !== button && !b.disabled && !b.closest('summary')) setTimeout(close, 0);
    });
    doc.addEventListener('pointerdown', (event) => {
      if (overlay && !ribbon.contains(event.target)) close();
    }, true);
    doc.addEventListener('keydown', handleKey, true);
    doc.defaultView.addEventListener('resize', () => { if (overlay) draw(); });

    draw();
    return { handleKey, toggle: () => setCollapsed(!collapsed), collapsed: () => collapsed, close };
  }

  const OrvelRibbonCollapse = { init };
  root.OrvelRibbonCollapse = OrvelRibbonCollapse;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelRibbonCollapse;
})(typeof window !== 'undefined' ? window : globalThis);
