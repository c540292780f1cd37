/* LossNotice: the one-line notice that a file came in with content that will not be
 * kept, with a Details sheet. Drawn only under the narrow phone ribbon layout; the
 * desktop page only ever clears it. */
(function () {
  'use strict';

  var DEFAULT_TITLE = 'Not kept when saved';
  var bar = null;

  function sheet(title, paragraphs) {
    var d = document;
    var dlg = d.querySelector('dialog.loss-sheet');
    if (!dlg) {
      dlg = d.createElement('dialog');
      dlg.className = 'loss-sheet';
      dlg.setAttribute('aria-labelledby', 'loss-sheet-title');
      dlg.addEventListener('click', function (ev) { if (ev.target === dlg) close(dlg); });
      d.body.appendChild(dlg);
    }
    dlg.textContent = '';
    var h = d.createElement('h2');
    h.className = 'loss-sheet-title';
    h.id = 'loss-sheet-title';
    h.textContent = title || DEFAULT_TITLE;
    dlg.appendChild(h);
    paragraphs.forEach(function (t) {
      var p = d.createElement('p');
      p.className = 'loss-sheet-text';
      p.textContent = t;
      dlg.appendChild(p);
    });
    var btn = d.createElement('button');
    btn.type = 'button';
    btn.className = 'loss-sheet-close btn-primary';
    btn.textContent = 'Close';
    btn.addEventListener('click', function () { close(dlg); });
    dlg.appendChild(btn);
    if (typeof dlg.showModal === 'function') { try { dlg.showModal(); return; } catch (e) { /* fall through */ } }
    dlg.setAttribute('open', '');
  }

  function close(dlg) {
    if (dlg.open && typeof dlg.close === 'function') dlg.close(); else dlg.removeAttribute('open');
  }

  function detailsButton(onClick) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'loss-details btn-secondary';
    b.textContent = 'Details';
    b.addEventListener('click', onClick);
    return b;
  }

  function summaryLine(text) {
    var s = document.createElement('span');
    s.className = 'loss-summary';
    s.textContent = text || '';
    return s;
  }

  function enhance(o) {
    if (!o || !o.bar) return;
    var full = o.text && o.text.nodeType === 1 ? o.text : null;
    if (full) full.classList.add('loss-full');
    Array.prototype.slice.call(o.bar.querySelectorAll('.loss-summary, .loss-details')).forEach(function (n) { n.remove(); });
    var first = o.bar.querySelector('button');
    var fullText = full ? full.textContent : String(o.text || '');
    var line = summaryLine(o.summary);
    var details = detailsButton(function () { sheet(o.title, [fullText]); });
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
    bar.appendChild(detailsButton(function () { sheet(o.title, o.sentences || []); }));
    var dismiss = document.createElement('button');
    dismiss.type = 'button';
    dismiss.className = 'loss-dismiss btn-secondary';
    dismiss.textContent = 'Dismiss';
    dismiss.addEventListener('click', function () { hide(); });
    bar.appendChild(dismiss);
    document.body.insertBefore(bar, document.body.firstChild);
    if (typeof window !== 'undefined' && typeof Event === 'function') window.dispatchEvent(new Event('resize'));
  }

  function hide() {
    if (bar && bar.parentNode) bar.parentNode.removeChild(bar);
    bar = null;
  }

  var LossNotice = { enhance: enhance, show: show, hide: hide };
  if (typeof window !== 'undefined') window.LossNotice = LossNotice;
  if (typeof module !== 'undefined') module.exports = LossNotice;
})();
