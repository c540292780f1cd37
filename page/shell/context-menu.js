// ContextMenu: the suite's own context menu, drawn in the top window.
//
// ContextMenu.install({ doc, frame, provide, label }) takes over the right
// click and the menu key (Shift+F10 or the context-menu key) in `doc`: the
// engine's menu never appears. provide(event, target) answers the items (an
// array, or a promise of one; a later request supersedes an answer still on
// its way, and a failed promise counts as no items). With no items, an
// editable text field or area gets Cut, Copy, Paste and Select All, anything
// else no menu. `frame` is the frame holding `doc` (null for the top
// document); its points are converted through the frame's box and scale.
//
// Items: { label, icon, shortcut ("Mod" shown as Ctrl), disabled (a sentence
// becomes the tooltip), danger, checked, submenu, action } or { separator: true }.
(function (root) {
  'use strict';

  const Icons = root.Icons || require('./icons.js');
  const EDGE = 4;
  let openMenu = null;     // { root, restoreFocus, close }
  let requestSerial = 0;

  let stylesLoaded = null;  // settles once the menu's stylesheet has loaded, or failed to

  // Links the menu's stylesheet once, when a menu is installed; answers whether
  // it is in effect yet. Until it is, a menu has no place of its own: measured
  // unstyled, it was as wide as the window and went to the window's corner.
  function ensureStyles() {
    let link = document.getElementById('ov-context-menu-css');
    if (!link) {
      link = document.createElement('link');
      link.id = 'ov-context-menu-css';
      link.rel = 'stylesheet';
      link.href = 'shell/context-menu.css';
      document.head.appendChild(link);
    }
    if (!link.sheet && !stylesLoaded) {
      stylesLoaded = new Promise((resolve) => {
        link.addEventListener('load', resolve, { once: true });
        link.addEventListener('error', resolve, { once: true });
      });
    }
    return Boolean(link.sheet);
  }

  // Separators at the ends, or doubled, are dropped.
  function tidy(items) {
    const out = [];
    for (const item of items || []) {
      if (!item) continue;
      if (item.separator) {
        if (out.length && !out[out.length - 1].separator) out.push(item);
      } else {
        out.push(item);
      }
    }
    while (out.length && out[out.length - 1].separator) out.pop();
    return out;
  }

  function isTextField(node) {
    if (!node || node.nodeType !== 1) return false;
    if (node.tagName === 'TEXTAREA') return !node.disabled;
    if (node.tagName !== 'INPUT') return false;
    const type = String(node.type || 'text').toLowerCase();
    return ['text', 'search', 'url', 'tel', 'email', 'password', 'number'].includes(type) && !node.disabled;
  }

  function fieldItems(field) {
    const doc = field.ownerDocument;
    const selected = field.selectionStart !== field.selectionEnd;
    const readOnly = field.readOnly;
    return [
      { label: 'Cut', icon: 'cut', shortcut: 'Mod+X', disabled: readOnly || !selected ? 'Select some text to cut it.' : false,
        action: () => { field.focus(); doc.execCommand('cut'); } },
      { label: 'Copy', icon: 'copy', shortcut: 'Mod+C', disabled: selected ? false : 'Select some text to copy it.',
        action: () => { field.focus(); doc.execCommand('copy'); } },
      { label: 'Paste', icon: 'paste', shortcut: 'Mod+V', disabled: readOnly ? 'This field cannot be changed.' : false,
        action: () => {
          const read = navigator.clipboard && navigator.clipboard.readText ? navigator.clipboard.readText() : Promise.reject();
          read.then((text) => {
            field.focus();
            doc.execCommand('insertText', false, text);
          }, () => {});
        } },
      { separator: true },
      { label: 'Select All', shortcut: 'Mod+A', action: () => { field.focus(); field.select(); } },
    ];
  }

  function shortcutText(shortcut) {
    return String(shortcut).replace(/Mod/g, 'Ctrl');
  }

  function close() {
    if (!openMenu) return;
    const menu = openMenu;
    openMenu = null;
    menu.teardown();
    if (menu.restoreFocus && menu.restoreFocus.isConnected) {
      try {
        menu.restoreFocus.focus({ preventScroll: true });
      } catch {
        // The element cannot take the focus any more.
      }
    }
  }

  // Places a box down and to the right of (x, y), flipped where it would
  // pass the window, then kept 4 px inside it.
  function place(box, x, y, flipFrom) {
    const w = box.offsetWidth;
    const h = box.offsetHeight;
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    let left = x;
    let top = y;
    if (left + w > vw - EDGE) left = (flipFrom !== undefined ? flipFrom : x) - w;
    if (top + h > vh - EDGE) top = y - h;
    left = Math.max(EDGE, Math.min(left, vw - EDGE - w));
    top = Math.max(EDGE, Math.min(top, vh - EDGE - h));
    box.style.left = left + 'px';
    box.style.top = top + 'px';
  }

  function buildList(items, label, level) {
    const list = document.createElement('div');
    list.className = 'ov-context-menu';
    list.setAttribute('role', 'menu');
    if (label) list.setAttribute('aria-label', label);
    list.tabIndex = -1;
    list.dataset.level = String(level);
    for (const item of tidy(items)) {
      if (item.separator) {
        const sep = document.createElement('div');
        sep.className = 'ov-context-sep';
        sep.setAttribute('role', 'separator');
        list.appendChild(sep);
        continue;
      }
      const row = document.createElement('button');
      row.type = 'button';
      row.className = 'ov-context-item' + (item.danger ? ' danger' : '');
      row.setAttribute('role', item.checked !== undefined ? 'menuitemcheckbox' : 'menuitem');
      if (item.checked !== undefined) row.setAttribute('aria-checked', item.checked ? 'true' : 'false');
      const mark = document.createElement('span');
      mark.className = 'ov-context-mark';
      const pic = item.checked ? 'check' : item.icon;
      if (pic && Icons.has(pic)) mark.appendChild(Icons.svg(pic));
      const words = document.createElement('span');
      words.className = 'ov-context-label';
      words.textContent = item.label;
      row.append(mark, words);
      if (item.shortcut) {
        const key = document.createElement('kbd');
        key.textContent = shortcutText(item.shortcut);
        row.appendChild(key);
      }
      if (item.submenu) {
        row.setAttribute('aria-haspopup', 'menu');
        const arrow = document.createElement('span');
        arrow.className = 'ov-context-arrow';
        arrow.textContent = '›';
        row.appendChild(arrow);
      }
      if (item.disabled) {
        row.disabled = true;
        row.setAttribute('aria-disabled', 'true');
        if (typeof item.disabled === 'string') row.title = item.disabled;
      }
      row._item = item;
      list.appendChild(row);
    }
    return list;
  }

  function rows(list) {
    return Array.from(list.querySelectorAll(':scope > .ov-context-item:not([disabled])'));
  }

  function show(items, x, y, label, restoreFocus) {
    close();
    const tidied = tidy(items);
    if (!tidied.length) return;
    const styled = ensureStyles();
    const layer = document.createElement('div');
    layer.className = 'ov-context-layer';
    document.body.appendChild(layer);
    const root = buildList(tidied, label, 0);
    layer.appendChild(root);
    place(root, x, y);
    // Before its stylesheet is in effect the menu waits unseen, then takes its place.
    if (!styled) {
      layer.style.visibility = 'hidden';
      stylesLoaded.then(() => {
        if (!layer.isConnected) return;
        place(root, x, y);
        layer.style.visibility = '';
        focusFirst();
      });
    }
    let sub = null;

    function openSub(row) {
      if (sub) sub.remove();
      sub = null;
      const item = row._item;
      if (!item || !item.submenu) return;
      sub = buildList(item.submenu, item.label, 1);
      layer.appendChild(sub);
      const box = row.getBoundingClientRect();
      place(sub, box.right, box.top, box.left);
      return sub;
    }

    function activate(row) {
      const item = row._item;
      if (!item || row.disabled) return;
      if (item.submenu) {
        const opened = openSub(row);
        if (opened && rows(opened)[0]) rows(opened)[0].focus();
        return;
      }
      close();
      if (typeof item.action === 'function') item.action();
    }

    function onClick(e) {
      const row = e.target.closest('.ov-context-item');
      if (row) activate(row);
    }
    function onOver(e) {
      const row = e.target.closest('.ov-context-item');
      if (!row) return;
      const list = row.parentElement;
      if (list === root) {
        if (row._item && row._item.submenu) openSub(row);
        else if (sub) {
          sub.remove();
          sub = null;
        }
      }
      if (!row.disabled) row.focus({ preventScroll: true });
    }
    function onKey(e) {
      const row = document.activeElement && document.activeElement.closest ? document.activeElement.closest('.ov-context-item') : null;
      const list = row ? row.parentElement : root;
      const all = rows(list);
      const at = all.indexOf(row);
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        if (list !== root && sub) {
          sub.remove();
          sub = null;
          const parentRow = rows(root).find((r) => r._item && r._item.submenu);
          if (parentRow) parentRow.focus();
        } else {
          close();
        }
      } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        if (!all.length) return;
        const step = e.key === 'ArrowDown' ? 1 : -1;
        all[(at + step + all.length) % all.length].focus();
      } else if (e.key === 'ArrowRight' && row && row._item && row._item.submenu) {
        e.preventDefault();
        activate(row);
      } else if (e.key === 'ArrowLeft' && list !== root && sub) {
        e.preventDefault();
        sub.remove();
        sub = null;
        const parentRow = rows(root).find((r) => r._item && r._item.submenu);
        if (parentRow) parentRow.focus();
      } else if ((e.key === 'Enter' || e.key === ' ') && row) {
        e.preventDefault();
        activate(row);
      } else if (e.key === 'Tab') {
        e.preventDefault();
      }
    }
    function onOutside(e) {
      if (!layer.contains(e.target)) close();
    }
    const onBlur = () => close();
    // A scroll closes the menu only when it moved something. The engine also
    // raises scroll events that move nothing (as the focus leaves the
    // document's frame for the menu), and a menu closed by one would vanish
    // under the pointer as it opens. The scrollers holding the place the
    // menu was opened from are noted as they are now; others always close it.
    const scrollAt = new Map();
    const position = (node) => node.scrollTop + ',' + node.scrollLeft;
    for (let node = restoreFocus || null; node;) {
      for (let n = node; n; n = n.parentElement) scrollAt.set(n, position(n));
      const view = node.ownerDocument && node.ownerDocument.defaultView;
      node = view && view !== window ? view.frameElement : null;
    }
    if (document.scrollingElement) scrollAt.set(document.scrollingElement, position(document.scrollingElement));
    function onScroll(e) {
      const node = e.target && e.target.nodeType === 9 ? e.target.scrollingElement : e.target;
      if (node && scrollAt.has(node) && scrollAt.get(node) === position(node)) return;
      close();
    }

    layer.addEventListener('click', onClick);
    layer.addEventListener('mouseover', onOver);
    layer.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onOutside, true);
    window.addEventListener('resize', onBlur);
    window.addEventListener('blur', onBlur);
    document.addEventListener('scroll', onScroll, true);

    openMenu = {
      root,
      restoreFocus,
      teardown() {
        document.removeEventListener('pointerdown', onOutside, true);
        window.removeEventListener('resize', onBlur);
        window.removeEventListener('blur', onBlur);
        document.removeEventListener('scroll', onScroll, true);
        layer.remove();
      },
    };
    function focusFirst() {
      const first = rows(root)[0];
      if (first) first.focus({ preventScroll: true });
      else root.focus();
    }
    focusFirst();
  }

  // A point in `doc` (inside `frame` when given) in top-window coordinates.
  function toTop(frame, x, y) {
    if (!frame) return { x, y };
    const box = frame.getBoundingClientRect();
    const scale = frame.clientWidth ? box.width / frame.clientWidth : 1;
    return { x: box.left + x * scale, y: box.top + y * scale };
  }

  function install(options, frameArg, provideArg, labelArg) {
    const o = options && options.nodeType === 9
      ? { doc: options, frame: frameArg, provide: provideArg, label: labelArg }
      : (options || {});
    const doc = o.doc;
    if (!doc) return null;
    ensureStyles();
    const frame = o.frame || null;
    const provide = typeof o.provide === 'function' ? o.provide : () => [];
    const label = o.label || '';

    function request(event, target, point) {
      const serial = ++requestSerial;
      let answer;
      try {
        answer = provide(event, target);
      } catch {
        answer = [];
      }
      Promise.resolve(answer).catch(() => []).then((items) => {
        if (serial !== requestSerial) return;
        let list = Array.isArray(items) ? items : [];
        if (!tidy(list).length && isTextField(target)) list = fieldItems(target);
        const at = toTop(frame, point.x, point.y);
        show(list, at.x, at.y, label, doc.activeElement);
      });
    }

    function onContext(e) {
      e.preventDefault();
      request(e, e.target, { x: e.clientX, y: e.clientY });
    }
    function onKey(e) {
      if (!((e.key === 'F10' && e.shiftKey) || e.key === 'ContextMenu')) return;
      e.preventDefault();
      const target = doc.activeElement || doc.body;
      const box = target.getBoundingClientRect();
      request(e, target, { x: box.left + Math.min(24, box.width / 2), y: box.top + Math.min(box.height, 24) });
    }
    doc.addEventListener('contextmenu', onContext);
    doc.addEventListener('keydown', onKey);
    return {
      uninstall() {
        doc.removeEventListener('contextmenu', onContext);
        doc.removeEventListener('keydown', onKey);
      },
    };
  }

  const ContextMenu = { install, show, close, isOpen: () => Boolean(openMenu) };
  root.ContextMenu = ContextMenu;
  if (typeof module !== 'undefined' && module.exports) module.exports = ContextMenu;
})(typeof window !== 'undefined' ? window : globalThis);
