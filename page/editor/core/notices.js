// How the editor speaks to the person outside the document: notices, the
// Opening indicator while a file is read and laid out, the dialogs, and what
// waits until the window is shown.
(function (root) {
  'use strict';

  const { el } = EditorContext;

  // What a control whose work is not built says (the ribbon's controls that
  // wait, see WAITING_CONTROLS).
  const NOT_AVAILABLE = 'Not available yet.';

  // What a save or an export says when the document's text could not be placed
  // in its file.
  const UNPLACEABLE = 'the text of this document could not be placed in its file, so nothing was written';

  // A failure as one sentence: an error's own message, or a command's refusal text.
  function failureText(err) {
    return err && typeof err.message === 'string' ? err.message : String(err);
  }

  // The "Opening" indicator. It fades in only after 0.4 s (the stylesheet's
  // delay), so a document that opens at once never shows it. Its Cancel button
  // gives up the open: `whenCancelled` settles, and the open leaves the document
  // on screen as it was (openPath).
  // Blocks whose mount and first layout take about the card's 0.4 s delay
  // (some 0.3 ms a block with its reading, its mount and its layout).
  const LONG_BLOCKS = 1500;

  const opening = {
    box: null,
    name: '',
    cancelled: false,
    onCancel: null,
    // Counts the opens that showed it, so that an open that ends late (its
    // recovery question answered after another open began) can leave the
    // card of the open after it alone (`hideIfShown`). `again`: the same open
    // shows it again after a question.
    shows: 0,
    show(name, again) {
      if (!again) this.shows += 1;
      this.name = String(name || '');
      this.cancelled = false;
      if (!this.box) {
        const box = document.createElement('div');
        box.id = 'opening';
        box.setAttribute('role', 'status');
        box.setAttribute('aria-live', 'polite');
        const card = document.createElement('div');
        card.className = 'opening-card';
        const text = document.createElement('div');
        text.className = 'opening-text';
        const bar = document.createElement('div');
        bar.className = 'opening-bar';
        bar.appendChild(document.createElement('span'));
        const stop = document.createElement('button');
        stop.type = 'button';
        stop.className = 'btn-secondary opening-cancel';
        stop.textContent = 'Cancel';
        stop.addEventListener('click', () => this.cancel());
        card.append(text, bar, stop);
        box.appendChild(card);
        document.body.appendChild(box);
        this.box = box;
      }
      this.box.querySelector('.opening-text').textContent = 'Opening ' + this.name;
    },
    // Replaces the text and resolves once the window has had a chance to draw it.
    // `long`: what follows holds the page for longer than the card's delay (a
    // long document's mount and layout), during which the window draws
    // nothing, so the card shows now: waiting out its fade-in, it would come
    // only once the document is on screen.
    step(text, long) {
      if (!this.box) return Promise.resolve();
      this.box.querySelector('.opening-text').textContent = String(text);
      if (long) this.box.classList.add('opening-now');
      return new Promise((resolve) => {
        requestAnimationFrame(() => setTimeout(resolve, 0));
      });
    },
    // Whether the flow of `markup` is long enough that its mount and first
    // layout hold the page past the card's delay: about LONG_BLOCKS blocks.
    isLong(markup) {
      const text = String(markup || '');
      const block = /<(?:p|h[1-6]|li|tr)[\s>]/g;
      let n = 0;
      while (block.exec(text)) if (++n >= LONG_BLOCKS) return true;
      return false;
    },
    hide() {
      if (this.box) this.box.remove();
      this.box = null;
      this.cancelled = false;
    },
    // Hides the card unless another show came after show number `shown`.
    hideIfShown(shown) {
      if (this.shows === shown) this.hide();
    },
    // The document being opened was edited before it was all in: it is the
    // person's now, and the card no longer offers to give the open up.
    keepOpen() {
      const stop = this.box ? this.box.querySelector('.opening-cancel') : null;
      if (stop) stop.remove();
      this.onCancel = null;
    },
    cancel() {
      if (!this.box || this.cancelled) return;
      this.cancelled = true;
      this.box.querySelector('.opening-text').textContent = 'Cancelling';
      if (this.onCancel) this.onCancel(null);
    },
    // Resolves with null when the open now shown is cancelled.
    whenCancelled() {
      return new Promise((resolve) => { this.onCancel = resolve; });
    },
  };

  // Shows a dialog; showing it gives it the focus (see watchDialogFocus).
  function openModal(id) {
    const modal = el(id);
    if (!modal) return;
    modal.classList.remove('hidden');
  }

  function closeModal(id) {
    const modal = el(id);
    if (modal) modal.classList.add('hidden');
  }

  // Changes a button's words without removing the icon beside them.
  function setButtonLabel(id, text) {
    const button = el(id);
    if (!button) return;
    const span = button.querySelector('span');
    if (span) span.textContent = text;
    else button.textContent = text;
    button.title = text;
    button.setAttribute('aria-label', text);
  }

  const ENTER_SKIPS = ['checkbox', 'radio', 'button', 'file', 'range'];

  // The button Enter presses in a dialog: the one its data-enter names, else its
  // first primary button.
  function dialogMainButton(modal) {
    const named = modal.getAttribute('data-enter');
    if (named) return el(named);
    return modal.querySelector('.btn-primary');
  }

  // Enter in a text-like field of a shown dialog presses the dialog's main button.
  function onDialogEnter(e) {
    if (e.key !== 'Enter' || e.shiftKey || e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
    const target = e.target;
    if (!target || target.tagName !== 'INPUT') return;
    if (ENTER_SKIPS.includes(String(target.type).toLowerCase())) return;
    const modal = target.closest('.modal');
    if (!modal || modal.classList.contains('hidden')) return;
    const button = dialogMainButton(modal);
    if (!button || button.disabled) return;
    e.preventDefault();
    button.click();
  }

  // Runs fn now, or once the window is shown when it is not (a conversion's
  // window never is: what only a person would see is never made for it).
  function whenShown(fn) {
    if (document.visibilityState !== 'hidden') {
      fn();
      return;
    }
    document.addEventListener('visibilitychange', function shown() {
      if (document.visibilityState === 'hidden') return;
      document.removeEventListener('visibilitychange', shown);
      fn();
    });
  }

  root.EditorNotices = { NOT_AVAILABLE, UNPLACEABLE, closeModal, dialogMainButton, failureText, onDialogEnter,
    openModal, opening, setButtonLabel, whenShown };
})(typeof window !== 'undefined' ? window : globalThis);
