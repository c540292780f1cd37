// ---- The File page, as far as the files workflow needs it ----
//
// Info's Save and Save as, New's format picker and templates, Open's Browse and
// HTML or text import, and Export's standalone HTML reach the files workflow here.
// The rest of the File page (recent list, counts, account, the Word, Markdown and
// PDF roads, the loss notice before a Word save) comes with its own work and says
// plainly that it is not here yet.

const FILE_PAGE_NOT_YET = ' is not available in this build yet.';
let formatPicker = null;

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
  if (typeof OrvelTitlebar !== 'undefined' && OrvelTitlebar.setTitle) OrvelTitlebar.setTitle(name || 'Ruze');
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

function notYet(what) {
  return function () { toast(what + FILE_PAGE_NOT_YET); };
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
  bindButton('btn-import-docx', typeof importDocx === 'function' ? () => importDocx() : notYet('Importing Word files'));
  bindButton('btn-import-md', typeof importMarkdown === 'function' ? () => importMarkdown() : notYet('Importing Markdown'));
  bindButton('btn-export-pdf', typeof exportPdf === 'function' ? () => { showBackstage(false); setTimeout(exportPdf, 120); } : notYet('PDF export'));
  bindButton('btn-export-docx', typeof exportDocx === 'function' ? () => { showBackstage(false); setTimeout(exportDocx, 120); } : notYet('Word export'));
  bindButton('btn-export-md', typeof exportMarkdown === 'function' ? () => exportMarkdown() : notYet('Markdown export'));
  bindButton('btn-print-dialog', typeof printDocument === 'function' ? () => { showBackstage(false); setTimeout(printDocument, 150); } : notYet('Printing'));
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
  if (picker && typeof OrvelFormats !== 'undefined' && OrvelFormats.mountPicker) {
    formatPicker = OrvelFormats.mountPicker(picker, { app: 'page', selected: newFormat, onChoose: (id) => { newFormat = id; } });
  }
}

function wireAccount() {
  const summary = el('account-summary');
  if (summary) summary.textContent = 'Signing in' + FILE_PAGE_NOT_YET;
}

// What a save in another format would leave out, and the notice before it: the
// loss scans come with their own work; until then nothing is reported lost.
function scanForFormat() {
  return [];
}

function savingLosses() {
  return { sentences: [], keys: [], losses: [] };
}
