// The editor's keyboard shortcuts: one table read by `handleShortcut(e)`, called first
// in the flow's key chain and from the window's own key listener while the focus is in
// the chrome. Meta counts as Ctrl everywhere.
(function (root) {
  'use strict';

  const { state, toast } = EditorContext;

  // kind: "editing" rows run as one undo step through the edit gate; "command" and
  // "history" rows do only what they name and are not refused by the form lock.
  // Only "command" rows act while the key is typed in a field of the editor's own
  // chrome.
  const SHORTCUTS = {
    b: { kind: 'editing', label: 'bold', run: () => Commands.bold() },
    i: { kind: 'editing', label: 'italic', run: () => Commands.italic() },
    u: { kind: 'editing', label: 'underline', run: () => Commands.underline() },
    1: { kind: 'editing', label: 'style', run: () => Commands.applyStyle('h1') },
    2: { kind: 'editing', label: 'style', run: () => Commands.applyStyle('h2') },
    3: { kind: 'editing', label: 'style', run: () => Commands.applyStyle('h3') },
    0: { kind: 'editing', label: 'style', run: () => Commands.applyStyle('body') },
    enter: { kind: 'editing', label: 'break', run: () => Commands.insertPageBreak() },
    s: { kind: 'command', run: (e) => EditorContext.emit('save', e.shiftKey) },
    o: { kind: 'command', run: () => EditorContext.emit('openBrowse') },
    p: { kind: 'command', run: () => EditorPageSetup.printDocument() },
    f: { kind: 'command', run: () => EditorContext.emit('openFind', 'find-what') },
    h: { kind: 'command', run: () => EditorContext.emit('openFind', 'find-with') },
    // Zoom in and out by the View tab's step; "=" is the plus key without Shift.
    '=': { kind: 'command', run: () => EditorZoom.setZoom(state.zoom + EditorZoom.ZOOM_STEP) },
    '+': { kind: 'command', run: () => EditorZoom.setZoom(state.zoom + EditorZoom.ZOOM_STEP) },
    '-': { kind: 'command', run: () => EditorZoom.setZoom(state.zoom - EditorZoom.ZOOM_STEP) },
    z: { kind: 'history', run: (e) => { if (!EditorContext.history) return; if (e.shiftKey) EditorContext.history.redo(); else EditorContext.history.undo(); } },
    y: { kind: 'history', run: () => { if (EditorContext.history) EditorContext.history.redo(); } },
  };

  const NOT_TYPED_INPUTS = ['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file', 'image'];

  // Whether the key was typed into a field of the editor's chrome (a dialog's text box):
  // there Ctrl+Z undoes the field's own typing and Ctrl+B or Ctrl+Enter must not reach
  // the document behind the dialog.
  function typedInChrome(e) {
    const t = e.target;
    if (!t || t.nodeType !== 1 || t.ownerDocument !== document) return false;
    if (t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || t.isContentEditable) return true;
    return t.tagName === 'INPUT' && !NOT_TYPED_INPUTS.includes(String(t.type).toLowerCase());
  }

  // True when the key was a shortcut and has been dealt with (its default cancelled).
  function handleShortcut(e) {
    if (!(e.ctrlKey || e.metaKey)) return false;
    const key = String(e.key || '').toLowerCase();
    if (e.shiftKey && key === 'e') {
      e.preventDefault();
      EditorReview.setTracking(!EditorReview.tracking());
      return true;
    }
    if (e.altKey && key === 'm') {
      e.preventDefault();
      // A comment is an edit of the text's marks: refused in a locked form like any other.
      if (EditorEdit.formLocked()) {
        toast(EditorEdit.FORM_LOCKED_MESSAGE);
        return true;
      }
      EditorReview.newComment();
      return true;
    }
    if (key === 'v') {
      if (e.shiftKey) state.pastePlain = true;
      return false; // the engine raises the paste; the paste handler reads the flag
    }
    if (!Object.prototype.hasOwnProperty.call(SHORTCUTS, key)) return false;
    const row = SHORTCUTS[key];
    if (row.kind !== 'command' && typedInChrome(e)) return false;
    e.preventDefault();
    if (row.kind === 'editing') {
      EditorEdit.runEdit(row.label, row.run, [e], null, false);
      return true;
    }
    row.run(e);
    return true;
  }

  root.EditorShortcuts = { handleShortcut };
})(typeof window !== 'undefined' ? window : globalThis);
