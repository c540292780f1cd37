/* LossNotice: the one-line notice that a file came in with content that will not be
 * kept, with a Details sheet. Drawn only under the narrow phone ribbon layout; the
 * desktop page only ever clears it. */
(function (root) {
  'use strict';

  const DEFAULT_TITLE = 'Not kept when saved';
  let bar = null;

  function sheet(title, paragraphs) {
    const d = document;
    let dlg = d.querySelector('dialog.loss-sheet');
    if (!dlg) {
      dlg = d.createElement('dialog');
      dlg.className = 'loss-sheet';
      dlg.setAttribute('aria-labelledby', 'loss-sheet-title');
      dlg.addEventListener('click', (ev) => { if (ev.target === dlg) close(dlg); });
      d.body.appendChild(dlg);
    }
    dlg.textContent = '';
    const h = d.createElement('h2');
    h.className = 'loss-sheet-title';
    h.id = 'loss-sheet-title';
    h.textContent = title || DEFAULT_TITLE;
    dlg.appendChild(h);
    paragraphs.forEach((t) => {
      const p = d.createElement('p');
      p.className = 'loss-sheet-text';
      p.textContent = t;
      dlg.appendChild(p);
    });
    const btn = d.createElement('button');
    btn.type = 'button';
    btn.className = 'loss-sheet-close btn-primary';
    btn.textContent = 'Close';
    btn.addEventListener('click', () => { close(dlg); });
    dlg.appendChild(btn);
    if (typeof dlg.showModal === 'function') { try { dlg.showModal(); return; } catch { /* fall through */ } }
    dlg.setAttribute('open', '');
  }

  function close(dlg) {
    if (dlg.open && typeof dlg.close === 'function') dlg.close(); else dlg.removeAttribute('open');
  }

  function detailsButton(onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'loss-details btn-secondary';
    b.textContent = 'Details';
    b.addEventListener('click', onClick);
    return b;
  }

  function summaryLine(text) {
    const s = document.createElement('span');
    s.className = 'loss-summary';
    s.textContent = text || '';
    return s;
  }

  function enhance(o) {
    if (!o || !o.bar) return;
    const full = o.text && o.text.nodeType === 1 ? o.text : null;
    if (full) full.classList.add('loss-full');
    Array.prototype.slice.call(o.bar.querySelectorAll('.loss-summary, .loss-details')).forEach((n) => { n.remove(); });
    const first = o.bar.querySelector('button');
    const fullText = full ? full.textContent : String(o.text || '');
    const line = summaryLine(o.summary);
    const details = detailsButton(() => { sheet(o.title, [fullText]); });
    o.bar.insertBefore(line, first);
    o.bar.insertBefore(details, first);
  }

  function show(o) {
    o = o || {};
    hide();
    bar = document.createElement('div');
    bar.className = 'loss-bar loss-notice';
    bar.setAttribute('role', 'status');
    bar.appendChild(summaryLine(o.summary));
    bar.appendChild(detailsButton(() => { sheet(o.title, o.sentences || []); }));
    const dismiss = document.createElement('button');
    dismiss.type = 'button';
    dismiss.className = 'loss-dismiss btn-secondary';
    dismiss.textContent = 'Dismiss';
    dismiss.addEventListener('click', () => { hide(); });
    bar.appendChild(dismiss);
    document.body.insertBefore(bar, document.body.firstChild);
    if (typeof window !== 'undefined' && typeof Event === 'function') window.dispatchEvent(new Event('resize'));
  }

  function hide() {
    if (bar && bar.parentNode) bar.parentNode.removeChild(bar);
    bar = null;
  }

  const LossNotice = { enhance: enhance, show: show, hide: hide };
  root.LossNotice = LossNotice;
  if (typeof module !== 'undefined' && module.exports) module.exports = LossNotice;
})(typeof window !== 'undefined' ? window : globalThis);
