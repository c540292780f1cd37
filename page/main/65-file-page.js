// The File page: Info's Save and Save as, New's format picker and templates,
// Open's Browse and HTML or text import, Export's standalone HTML, and the
// caption and the tab to give back when the page closes.
//
// The roads this build does not have (Word and Markdown import and export,
// printing, signing in) are wired like the others; each says in
// one sentence that it is not available, and the loss scans report nothing lost.

let formatPicker = null;          // the New page's format cards (wireBackstage)
let newFormat = 'orvd';           // the format chosen for the next new document
let fileReveal = null;            // the "Open containing folder" item (wireBackstage)
let tabBeforeBackstage = null;    // the ribbon tab to give back when the File page closes
let recentDrawing = 0;            // the File page's recent list drawn last; an older answer is dropped

const TEMPLATES = [
  { name: 'Blank', note: 'One title, one paragraph', title: 'Untitled document', body: null },
  { name: 'Report', note: 'Title, summary, numbered sections', title: 'Report', body: [
    '<h1 class="s-title">Report title</h1>', '<p class="s-subtitle">Subtitle, author, date</p>',
    '<h2 class="s-h1">Summary</h2>', '<p class="s-body">What this is about, in a paragraph.</p>',
    '<h2 class="s-h1">Background</h2>', '<p class="s-body">Start writing.</p>',
    '<h2 class="s-h1">Method</h2>', '<p class="s-body">Start writing.</p>',
    '<h2 class="s-h1">Results</h2>', '<p class="s-body">Start writing.</p>'].join('\n') },
  { name: 'Letter', note: 'Address, salutation, sign off', title: 'Letter', body: [
    '<p class="s-body" style="text-align: right">Your address<br>Your city</p>', '<p class="s-body">Their name<br>Their address</p>',
    '<p class="s-body">Dear name,</p>', '<p class="s-body">Start writing.</p>', '<p class="s-body">Yours sincerely,</p>',
    '<p class="s-body">Your name</p>'].join('\n') },
  { name: 'Paper', note: 'Abstract, sections, references', title: 'Paper', body: [
    '<h1 class="s-title">Paper title</h1>', '<p class="s-subtitle">Authors, affiliation</p>',
    '<h3 class="s-h2">Abstract</h3>', '<p class="s-body">One paragraph.</p>',
    '<h2 class="s-h1">Introduction</h2>', '<p class="s-body">Start writing.</p>',
    '<h2 class="s-h1">Methods</h2>', '<p class="s-body">Start writing.</p>',
    '<h2 class="s-h1">Results</h2>', '<p class="s-body">Start writing.</p>',
    '<h2 class="s-h1">Discussion</h2>', '<p class="s-body">Start writing.</p>',
    '<h2 class="s-h1">References</h2>', '<ol><li>Author, year. Title.</li></ol>'].join('\n') }
];

function captionShows(name) {
  if (!document.documentElement.classList.contains('ov-caption-drawn')) return;
  OrvelTitlebar.setTitle(name || 'Ruze');
}

// After a new document is made the next one starts in "orvd" again, and the
// New page's cards say so.
function resetNewFormat() {
  newFormat = 'orvd';
  if (formatPicker) formatPicker.select('orvd');
}

function closeAllModals() {
  for (const modal of document.querySelectorAll('.modal')) modal.classList.add('hidden');
  if (backstageOpen()) showBackstage(false);
}

function backstageOpen() {
  const backstage = el('backstage');
  return Boolean(backstage) && !backstage.classList.contains('hidden');
}

// Shows or hides the File page. Showing remembers the ribbon tab that was
// active and takes the highlight off every tab; hiding gives it back.
function showBackstage(show, page) {
  const backstage = el('backstage');
  if (!backstage) return;
  if (!show) {
    backstage.classList.add('hidden');
    if (tabBeforeBackstage) highlightTab(tabBeforeBackstage);
    tabBeforeBackstage = null;
    return;
  }
  const wanted = page || 'info';
  for (const item of backstage.querySelectorAll('[data-page]')) {
    item.classList.toggle('active', item.getAttribute('data-page') === wanted);
  }
  if (!backstageOpen()) {
    const active = document.querySelector('.ribbon-tab.active');
    tabBeforeBackstage = active ? active.getAttribute('data-tab') : null;
    for (const tab of document.querySelectorAll('.ribbon-tab')) tab.classList.remove('active');
  }
  backstage.classList.remove('hidden');
  showBackstageStats();
  renderRecent();
}

// ---- the recent list ----------------------------------------------------

// Draws the Open section's recent list from the native side's recent.json:
// one button per document still there, its title over its file name. The
// page keeps no copy of the list; it asks each time it draws.
async function renderRecent() {
  const list = el('recent-list');
  if (!list) return;
  const drawing = ++recentDrawing;
  let rows;
  try {
    rows = await invoke('recent_documents');
  } catch {
    rows = [];
  }
  if (drawing !== recentDrawing) return;
  list.textContent = '';
  const entries = Array.isArray(rows) ? rows.filter((r) => r && typeof r.key === 'string') : [];
  if (!entries.length) {
    const none = document.createElement('p');
    none.className = 'outline-empty';
    none.textContent = 'Nothing yet.';
    list.appendChild(none);
    return;
  }
  for (const row of entries) {
    const item = document.createElement('button');
    item.type = 'button';
    item.className = 'recent-item';
    item.textContent = typeof row.title === 'string' && row.title ? row.title : 'Untitled';
    const name = document.createElement('span');
    name.textContent = typeof row.name === 'string' ? row.name : '';
    item.appendChild(name);
    item.addEventListener('click', () => openRecent(row.key));
    list.appendChild(item);
  }
}

// Opens a row of the recent list: the native side issues a fresh file id for
// its path, and the document opens behind the question about unsaved changes.
async function openRecent(key) {
  let chosen;
  try {
    chosen = remembered(await invoke('open_recent', { key }));
  } catch (err) {
    toast(failureText(err), 'error');
    return false;
  }
  if (!chosen || !chosen.id) return false;
  return replaceGuard('opening another document', () => openPath(chosen.id));
}

// A tab chosen while the File page is open wins over the one it remembered.
function forgetTabBeforeBackstage() {
  tabBeforeBackstage = null;
}

function bindButton(id, action) {
  const button = el(id);
  if (button) button.addEventListener('click', action);
}

function wireBackstage() {
  const backstage = el('backstage');
  if (!backstage) return;
  for (const item of backstage.querySelectorAll('.backstage-item')) {
    item.addEventListener('click', () => showBackstage(true, item.getAttribute('data-page')));
  }
  bindButton('backstage-back', () => showBackstage(false));
  bindButton('btn-save', () => save(false));
  bindButton('btn-save-as', () => save(true));
  bindButton('btn-open', () => openBrowse());
  bindButton('btn-import', () => importBrowse());
  bindButton('btn-export-html', () => exportHtml());
  bindButton('btn-import-docx', () => importDocx());
  bindButton('btn-import-md', () => importMarkdown());
  bindButton('btn-export-pdf', () => { showBackstage(false); setTimeout(exportPdf, 120); });
  bindButton('btn-export-docx', () => { showBackstage(false); setTimeout(exportDocx, 120); });
  bindButton('btn-export-md', () => exportMarkdown());
  bindButton('btn-print-dialog', () => { showBackstage(false); setTimeout(printDocument, 150); });
  const grid = el('template-grid');
  if (grid) {
    for (const t of TEMPLATES) {
      const card = document.createElement('button');
      card.type = 'button';
      card.className = 'template-card';
      card.textContent = t.name;
      const note = document.createElement('span');
      note.textContent = t.note;
      card.appendChild(note);
      card.addEventListener('click', () => replaceGuard('starting a new document',
        () => newDocument(t.body ? { title: t.title, body: t.body } : null)));
      grid.appendChild(card);
    }
  }
  const picker = el('format-picker');
  if (picker) {
    formatPicker = OrvelFormats.mountPicker(picker, { app: 'page', selected: newFormat, onChoose: (id) => { newFormat = id; } });
  }
  Promise.resolve(OrvelReveal.mount({
    nav: backstage.querySelector('.backstage-nav'),
    panel: backstage,
    enabled: () => Boolean(state.path),
    reveal: () => invoke('reveal_in_folder', { id: state.path }),
    say: (text) => toast(text, 'error'),
  })).then((item) => { fileReveal = item; });
}

function wireAccount() {
  const summary = el('account-summary');
  if (summary) summary.textContent = 'Signing in' + NOT_YET;
}

// What a save in another format would leave out: nothing is reported lost,
// since no other format is written in this build.
function scanForFormat() {
  return [];
}

// The loss notice before a save in another format: empty, for the same reason.
function savingLosses() {
  return { sentences: [], keys: [], losses: [] };
}

// ---- roads this build does not have --------------------------------------

function importMarkdown() {
  notAvailable('Importing Markdown');
}

function exportDocx() {
  notAvailable('Word export');
}

function exportMarkdown() {
  notAvailable('Markdown export');
}

// A Markdown copy written by Save as: refused with the reason.
function writeMarkdown() {
  return Promise.reject(new Error('Markdown export' + NOT_YET));
}
