// checkForUpdates: the page's update check. It asks the shell's updater (the
// native side checks the service set at build time over verified HTTPS and
// offers only a higher version) and, when an update is found, offers it in
// the update bar once no dialog is open (OrvelUpdateGate). Installing saves
// unsaved work first (RuvivUdod.saveBeforeUpdate), downloads, verifies the
// signature, replaces the program and starts it again with the same
// arguments. Where the program cannot replace itself (installed by a package
// manager, or under /usr) the bar offers the downloads page instead. The
// check also runs once by itself, a little after start.
(function (root) {
  'use strict';

  const FIRST_CHECK_MS = 15 * 1000;
  let offered = null;    // the update the bar offers now
  let installing = false;

  function shell() {
    return root.__ORVEL__ || null;
  }

  function text(err) {
    return String(err && err.message !== undefined ? err.message : err);
  }

  function el(id) {
    return root.document ? root.document.getElementById(id) : null;
  }

  // Shows `update-install` where the program may replace itself, else
  // `update-site`.
  async function inPlace(s) {
    try {
      const managed = await s.invoke('package_managed', {});
      if (managed) return false;
      return Boolean(await s.invoke('can_update_in_place', {}));
    } catch {
      return false;
    }
  }

  function placeBar(bar) {
    const doc = bar.ownerDocument;
    const strip = doc.querySelector('.ribbon-tabs');
    const shown = strip && !strip.hidden && doc.defaultView.getComputedStyle(strip).display !== 'none';
    if (shown) {
      if (strip.nextElementSibling !== bar) strip.after(bar);
    } else if (bar.parentNode !== doc.body) {
      doc.body.prepend(bar);
    }
  }

  // Puts the offer of `update` in the bar.
  async function offer(update) {
    const bar = el('update-bar');
    const s = shell();
    if (!bar || !s) return;
    offered = update;
    el('update-text').textContent = 'Ruze ' + update.version + ' is available.';
    const install = el('update-install');
    const site = el('update-site');
    const may = await inPlace(s);
    install.hidden = !may;
    site.hidden = may;
    install.disabled = false;
    placeBar(bar);
    bar.hidden = false;
  }

  async function installOffered() {
    const s = shell();
    const words = el('update-text');
    if (!s || !offered || installing) return;
    installing = true;
    const button = el('update-install');
    button.disabled = true;
    let stopListening = null;
    try {
      words.textContent = 'Saving your work before the update…';
      await root.RuvivUdod.saveBeforeUpdate();
      words.textContent = 'Downloading Ruze ' + offered.version + '…';
      stopListening = await s.event.listen('orvel://update-progress', (event) => {
        const p = event.payload || {};
        if (p.total > 0) {
          words.textContent = 'Downloading Ruze ' + offered.version + '… ' + Math.floor(100 * p.downloaded / p.total) + '%';
        }
      });
      await s.updater.downloadAndInstall();
      words.textContent = 'Ruze ' + offered.version + ' is installed. Starting it again…';
      await s.process.relaunch();
    } catch (err) {
      const why = text(err);
      words.textContent = why === 'the document was not saved'
        ? 'The update waits until your work is saved.'
        : why;
      button.disabled = false;
    } finally {
      if (stopListening) stopListening();
      installing = false;
    }
  }

  function wire() {
    const later = el('update-later');
    if (!later || later.dataset.wired) return;
    later.dataset.wired = '1';
    later.addEventListener('click', () => { el('update-bar').hidden = true; });
    el('update-install').addEventListener('click', () => { installOffered(); });
    el('update-site').addEventListener('click', () => {
      const s = shell();
      if (!s || !offered || !offered.downloads) return;
      s.invoke('open_in_browser', { url: offered.downloads }).catch((err) => {
        el('update-text').textContent = text(err);
      });
    });
  }

  // Asks for an update; resolves with it ({ version, notes, date, ... }) or
  // null, and offers a found one in the bar once no dialog is open. Rejects
  // with the check's failure.
  async function checkForUpdates() {
    const s = shell();
    if (!s || !s.updater) return null;
    const update = await s.updater.check();
    if (!update || typeof update.version !== 'string') return null;
    wire();
    root.OrvelUpdateGate.whenClear(root.document, () => offer(update));
    return update;
  }

  // The check at start: quietly, once the page has settled.
  if (root.document && shell()) {
    root.setTimeout(() => { checkForUpdates().catch(() => {}); }, FIRST_CHECK_MS);
  }

  root.checkForUpdates = checkForUpdates;
  if (typeof module !== 'undefined' && module.exports) module.exports = checkForUpdates;
})(typeof window !== 'undefined' ? window : globalThis);
