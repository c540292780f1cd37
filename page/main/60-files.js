// Least form of the page's file road (its own issue replaces this file): new
// documents, opening through the native side, and the File page's rail.
// Saving and the recovery copies say plainly that they are not here yet.

const NOT_YET = ' is not available in this build yet.';
let tabBeforeBackstage = null;

// A blank document part: the editor's own regions with one empty paragraph.
function blankPart(title, body) {
  return '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="UTF-8">\n<title>' + escapeTitle(title) +
    '</title>\n<style id="orvelpage-theme">\n' +
    'body{margin:0;font-family:"Noto Sans",sans-serif;font-size:11pt;line-height:1.5;color:#1b1d22}\n' +
    '.flow p{margin:0 0 0.55em}\n' +
    '.flow .s-title{font-size:26pt;font-weight:700;line-height:1.15;margin:0 0 0.3em}\n' +
    '.flow .s-subtitle{font-size:15pt;color:#5b6270;margin:0 0 0.8em}\n' +
    '.flow .s-h1{font-size:18pt;font-weight:600;margin:1em 0 0.4em}\n' +
    '.flow .s-h2{font-size:14pt;font-weight:600;margin:0.9em 0 0.35em}\n' +
    '.flow .s-h3{font-size:11pt;font-weight:600;text-transform:uppercase;letter-spacing:0.06em;margin:0.8em 0 0.3em}\n' +
    '</style>\n</head>\n<body>\n<article class="flow" id="flow">' + (body || '<p class="s-body"><br></p>') +
    '</article>\n</body>\n</html>\n';
}

async function loadState(record) {
  record = record || {};
  state.loaded = (state.loaded || 0) + 1;
  if (state.fmt && state.fmt.reset) {
    const known = typeof OrvelFormats !== 'undefined' && OrvelFormats.formatInfo && OrvelFormats.formatInfo(record.format);
    state.fmt.reset(known ? record.format : 'orvd');
  }
  state.importNotes = record.importNotes || [];
  state.lossAcknowledged = new Set();
  state.path = record.id || '';
  state.docName = record.name || '';
  captionShows(state.docName);
  state.manifest = record.manifest || { title: UNTITLED };
  if (!state.manifest.furniture) state.manifest.furniture = { pageNumbers: true, numberFrom: 1 };
  state.furniture = record.furniture || {};
  state.sectionFurniture = record.sectionFurniture || {};
  state.carried = record.carried || {};
  state.comments = record.comments || [];
  state.changes = record.changes || {};
  state.carriedAssets = record.carriedAssets || null;
  state.parsed = PageDoc.parse(record.html || '');
  state.geom = Paginate.geometry(state.manifest.page);
  clearTimeout(autosaveTimer);
  autosaveTimer = null;
  state.ready = false;
  const doc = await mount(record.html || blankPart(state.manifest.title || UNTITLED));
  if (!doc) return false;
  state.ready = true;
  state.unlocked = false;
  state.openedWithRemovals = '';
  history = History.create({
    read: () => state.flow.innerHTML,
    write: (html) => {
      state.flow.innerHTML = html;
      repaginate();
    },
  });
  if (history.reset) history.reset();
  const field = el('meta-title');
  if (field) field.value = state.manifest.title || '';
  state.autoTitle = state.manifest.title && state.manifest.title === headingTitle() ? state.manifest.title : null;
  if (state.fontsMoved) state.fontsMoved = false;
  repaginate();
  markDirty(false);
  applyFormat();
  state.flow.focus();
  return true;
}

async function newDocument(template) {
  const title = (template && template.title) || UNTITLED;
  const ok = await loadState({ format: 'orvd', manifest: { title }, html: blankPart(title, template && template.body) });
  showBackstage(false);
  if (ok) toast('New document');
  return ok;
}

async function openPath(id, options) {
  const converting = Boolean(options && options.convert);
  const name = fileLabel(id);
  if (!converting) opening.show(name);
  try {
    const pkg = await invoke('open_document', { id });
    const parts = (pkg && pkg.parts) || {};
    const html = parts['content/document.html'];
    if (typeof html !== 'string') throw new Error(name + ' holds no document text that this build can read.');
    await opening.step('Laying out the pages of ' + name);
    const ok = await loadState({ id, name: (pkg && pkg.name) || name, format: 'orvd', manifest: pkg.manifest, html });
    showBackstage(false);
    if (ok) toast('Opened ' + name);
    return ok;
  } catch (err) {
    if (converting) throw err;
    toast(err && err.message ? err.message : String(err), 'error');
    return false;
  } finally {
    opening.hide();
  }
}

function captionShows(name) {
  if (!document.documentElement.classList.contains('ov-caption-drawn')) return;
  if (typeof OrvelTitlebar !== 'undefined' && OrvelTitlebar.setTitle) OrvelTitlebar.setTitle(name || APP_NAME);
}

function save() {
  toast('Saving' + NOT_YET, 'error');
  return Promise.resolve(false);
}

function documentHtml() {
  throw new Error('Saving' + NOT_YET);
}

function withoutHiddenHtml(html) {
  return html;
}

function scanForFormat() {
  return [];
}

function writeOrvd() {
  return Promise.reject(new Error('Saving' + NOT_YET));
}

function savingLosses() {
  return [];
}

function closeAllModals() {
  for (const modal of document.querySelectorAll('.modal')) modal.classList.add('hidden');
  const backstage = el('backstage');
  if (backstage) backstage.classList.add('hidden');
}

function backstageOpen() {
  const backstage = el('backstage');
  return Boolean(backstage) && !backstage.classList.contains('hidden');
}

function showBackstage(show, page) {
  const backstage = el('backstage');
  if (!backstage) return;
  if (!show) {
    backstage.classList.add('hidden');
    return;
  }
  const wanted = page || 'info';
  for (const item of backstage.querySelectorAll('[data-page]')) {
    item.classList.toggle('active', item.getAttribute('data-page') === wanted);
  }
  backstage.classList.remove('hidden');
}

function wireBackstage() {
  const backstage = el('backstage');
  if (!backstage) return;
  for (const item of backstage.querySelectorAll('.backstage-item')) {
    item.addEventListener('click', () => showBackstage(true, item.getAttribute('data-page')));
  }
  el('backstage-back').addEventListener('click', () => showBackstage(false));
  for (const button of backstage.querySelectorAll('.backstage-actions button')) {
    button.addEventListener('click', () => toast(button.textContent.trim() + NOT_YET));
  }
}

function wireAccount() {
  const summary = el('account-summary');
  if (summary) summary.textContent = 'Signing in' + NOT_YET;
}

function openBrowse() {
  toast('Opening files' + NOT_YET);
}

function scheduleAutosave() {}

function writeRecoveryNow() {}

function discardRecovery() {
  clearTimeout(autosaveTimer);
  autosaveTimer = null;
}

// Offers a recovery copy when the native side has one; resolves false when
// there is none.
function offerRecovery(id) {
  return invoke('read_recovery', { id: id || '' }).catch(() => null).then((copy) => {
    if (!copy) return false;
    const detail = el('recover-detail');
    if (detail) detail.textContent = 'A recovery copy of ' + fileLabel(id) + ' was found.';
    el('modal-recover').classList.remove('hidden');
    return new Promise((resolve) => {
      const done = (answer) => {
        el('modal-recover').classList.add('hidden');
        el('recover-open').removeEventListener('click', onOpen);
        el('recover-discard').removeEventListener('click', onDiscard);
        resolve(answer);
      };
      const onOpen = () => done(true);
      const onDiscard = () => {
        invoke('clear_recovery', { id: id || '' }).catch(() => {});
        done(false);
      };
      el('recover-open').addEventListener('click', onOpen);
      el('recover-discard').addEventListener('click', onDiscard);
    });
  });
}
