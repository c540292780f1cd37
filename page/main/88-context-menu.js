// The document's own context menu and the phone host's paste. The menu has no
// items of its own in this build (the shared menu then offers nothing of its
// own either); the phone clipboard bridge is never active on the desktop.

// The items for a right-click at `target` in the document.
function documentMenu(event) {
  return withSpelling(event, []);
}

// The spelling items in front of the standard ones: on an underlined word, a
// promise of the checker's corrections followed by the standard items (the
// standard items alone if asking fails). A menu from the keyboard has no
// point, and the checker looks at the selection.
function withSpelling(event, standard) {
  const box = el('spellcheck');
  if (!state.spelling || (box && !box.checked)) return standard;
  const fromMouse = event && event.type === 'contextmenu' && (event.clientX || event.clientY);
  const items = fromMouse ? state.spelling.menuItems(event.clientX, event.clientY) : state.spelling.menuItems();
  if (!items) return standard;
  return Promise.resolve(items).then((own) => own.concat(standard), () => standard);
}

// Hands a paste to a phone host's clipboard bridge: true when the bridge took
// it. On the desktop the bridge is never active and this answers false.
function phonePaste() {
  if (!OrvelPhoneClipboard.active() || !state.flow) return false;
  state.flow.focus({ preventScroll: true });
  OrvelPhoneClipboard.paste(state.flow, { plain: state.pastePlain }).then((took) => {
    if (took) return;
    state.pastePlain = false;
    toast('There is nothing on the clipboard to paste.');
  });
  return true;
}
