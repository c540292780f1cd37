// History: the snapshot undo history of the open document.
// Least form; the editing issue brings the whole module.
(function () {
  'use strict';

  function create(hooks) {
    const undoStack = [];
    const redoStack = [];
    const changed = () => {
      if (hooks && hooks.onChange) hooks.onChange({ canUndo: undoStack.length > 0, canRedo: redoStack.length > 0 });
    };
    return {
      commit(label) {
        undoStack.push({ label, snapshot: hooks.read() });
        redoStack.length = 0;
        changed();
      },
      undo() {
        const step = undoStack.pop();
        if (!step) return false;
        redoStack.push({ label: step.label, snapshot: hooks.read() });
        hooks.write(step.snapshot);
        changed();
        return true;
      },
      redo() {
        const step = redoStack.pop();
        if (!step) return false;
        undoStack.push({ label: step.label, snapshot: hooks.read() });
        hooks.write(step.snapshot);
        changed();
        return true;
      },
      reset() {
        undoStack.length = 0;
        redoStack.length = 0;
        changed();
      },
      canUndo: () => undoStack.length > 0,
      canRedo: () => redoStack.length > 0,
    };
  }

  const History = { create };
  window.History = History;
  if (typeof module !== 'undefined') module.exports = History;
})();
