// Tracked changes and comments, as the editing core reaches them. This build
// tracks no change and adds no comment: tracking is off whatever the document
// says, so the tracked-typing roads of the frame's events are never taken,
// and the controls that would turn it on or add a comment say they are not
// available.

// Whether typing and deletions are marked for review now.
function tracking() {
  return false;
}

// Ctrl+Shift+E and the Review tab's Track changes.
function setTracking() {
  notAvailable();
}

// Ctrl+Alt+M and the Review tab's New comment.
function newComment() {
  notAvailable();
}

// The selection's start as a point (the flow's block and a character offset
// in it), for marking what is typed from there; none while nothing is tracked.
function caretPoint() {
  return null;
}

// Marks the selected text deleted instead of removing it.
function trackReplaceSelection() {}

// Marks the text typed since `point` inserted.
function trackInsertedSince() {}

// Backspace or Delete while tracking: true when the key was handled here.
function trackDelete() {
  return false;
}

// Says that an edit (a paragraph break) is not tracked.
function tellUntracked() {}

// The name tracked changes and comments are signed with.
function trackAuthor() {
  return '';
}

// The reviewer name kept for comments and changes made while signed out: the
// review work keeps it; this build keeps none, and the field says so.
function syncReviewerField() {}

function keepReviewer() {
  notAvailable();
}

function commentPaneOpen() {
  return false;
}

function renderComments() {}
