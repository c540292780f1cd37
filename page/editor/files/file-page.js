// The File page: Info's fields, counts and saves, New's format picker and
// templates, Open's Browse, imports and recent list, Export's buttons with
// a note of what each format keeps and what this document would lose, the
// account section and About; the caption and the tab to give back when the
// page closes. Also the loss notice said before a save in a format that
// cannot hold the whole document.
(function (root) {
  'use strict';

  const { el, invoke, state, toast } = EditorContext;

  let formatPicker = null;          // the New page's format cards (wireBackstage)
  let newFormat = 'orvd';           // the format chosen for the next new document
  let fileReveal = null;            // the "Open containing folder" item (wireBackstage)
  let nameInDocuments = null;       // the name-in-documents switch once mounted (wireAccount)
  let tabBeforeBackstage = null;    // the ribbon tab to give back when the File page closes
  let recentDrawing = 0;            // the File page's recent list drawn last; an older answer is dropped
  let exportDrawing = 0;            // the export note drawn last; an older answer is dropped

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

  // The caption may be drawn after the name is known: it is written again then
  // (see wireBackstage).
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

  // Shows or hides the File page, on a section (Info when none is named).
  // Showing redraws the recent list, the Login section, the Info counts and the
  // export note, remembers the ribbon tab that was active and takes the
  // highlight off every tab; hiding gives it back.
  function showBackstage(show, section) {
    const backstage = el('backstage');
    if (!backstage) return;
    if (!show) {
      backstage.classList.add('hidden');
      if (tabBeforeBackstage) EditorContext.emit('highlightTab', tabBeforeBackstage);
      tabBeforeBackstage = null;
      return;
    }
    const wanted = section || 'info';
    for (const item of backstage.querySelectorAll('[data-page]')) {
      item.classList.toggle('active', item.getAttribute('data-page') === wanted);
    }
    if (!backstageOpen()) {
      const active = document.querySelector('.ribbon-tab.active');
      tabBeforeBackstage = active ? active.getAttribute('data-tab') : null;
      for (const tab of document.querySelectorAll('.ribbon-tab')) tab.classList.remove('active');
    }
    backstage.classList.remove('hidden');
    if (wanted === 'about') OrvelAbout.fill(el('about-body'));
    renderRecent();
    showAccount();
    EditorPageSetup.showBackstageStats();
    describeExport();
  }

  // ---- the export note ------------------------------------------------------

  // The Export section's note: what each format keeps, and what this document
  // would lose in Word and in Markdown. PDF says whether a browser is there to
  // print it.
  async function describeExport() {
    const note = el('export-note');
    if (!note) return;
    const drawing = ++exportDrawing;
    let pdf;
    try {
      pdf = (await invoke('pdf_available')) === true;
    } catch {
      pdf = false;
    }
    if (drawing !== exportDrawing) return;
    const lines = [
      ['PDF', ' keeps everything you can see, and the page breaks are the ones on screen. ' +
        (pdf ? 'Ready.' : 'Needs Chromium, Chrome or Edge installed; without one, use Print.')],
      ['Word', ' keeps styles, bold and italic, colour, lists and sub-lists, tables, pictures, equations, charts (as pictures), ' +
        'columns, page size and margins, which paragraphs stay together on a page, and the running header and footer. ' + wordGaps()],
      ['Standalone HTML', ' keeps everything, and opens in any browser with nothing installed.'],
      ['Markdown', ' keeps the structure and the text: headings, lists, tables, links, code, bold, italic and strikethrough. ' +
        markdownLosses()],
    ];
    note.textContent = '';
    for (const [name, text] of lines) {
      const line = document.createElement('p');
      const bold = document.createElement('b');
      bold.textContent = name;
      line.appendChild(bold);
      line.appendChild(document.createTextNode(text.trimEnd()));
      note.appendChild(line);
    }
  }

  // What the Word writer does not write yet: the Word format's rows in the
  // writer-gap state, or nothing.
  function wordGaps() {
    const info = OrvelFormats.formatInfo('page', 'docx');
    const rows = info && info.capabilities && Array.isArray(info.capabilities.features) ? info.capabilities.features : [];
    const labels = rows.filter((r) => r.state === 'writer-gap').map((r) => String(r.label).toLowerCase());
    return labels.length ? 'It does not yet write: ' + labels.join('; ') + '.' : '';
  }

  // What this document would lose as Markdown, or nothing (also with no
  // document on screen, or when its model cannot be built).
  function markdownLosses() {
    if (!state.ready || !state.flow || !state.manifest) return '';
    let losses;
    try {
      const model = EditorFiles.flowModel(wholeFlowCopy());
      const roles = Object.keys(state.furniture || {}).filter((k) => typeof state.furniture[k] === 'string' && state.furniture[k]);
      model.header = roles.some((k) => k.indexOf('header') === 0) ? 'set' : '';
      model.footer = roles.some((k) => k.indexOf('footer') === 0) ? 'set' : '';
      losses = PageMarkdown.exportLosses(model);
    } catch {
      return '';
    }
    return losses.length ? 'It would drop: ' + losses.join('; ') + '.' : '';
  }

  // A copy of the flow as the author made it: the cuts of the layout merged
  // and what the layout generated left out. The flow on screen is not touched.
  function wholeFlowCopy() {
    const copy = state.flow.cloneNode(true);
    Paginate.normalise(copy);
    EditorFiles.dropGeneratedIn(copy);
    return copy;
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
      chosen = EditorTitle.remembered(await invoke('open_recent', { key }));
    } catch (err) {
      toast(EditorNotices.failureText(err), 'error');
      return false;
    }
    if (!chosen || !chosen.id) return false;
    return EditorFiles.replaceGuard('opening another document', () => EditorFiles.openPath(chosen.id));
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
    document.addEventListener(OrvelTitlebar.DRAWN_EVENT, () => captionShows(state.docName));
    bindButton('btn-save', () => EditorFiles.save(false));
    bindButton('btn-save-as', () => EditorFiles.save(true));
    bindButton('btn-open', () => EditorFiles.openBrowse());
    bindButton('btn-import', () => EditorFiles.importBrowse());
    bindButton('btn-export-html', () => EditorFiles.exportHtml());
    bindButton('btn-import-docx', () => EditorWord.importDocx());
    bindButton('btn-import-md', () => EditorMarkdown.importMarkdown());
    bindButton('btn-export-pdf', () => { showBackstage(false); setTimeout(EditorExport.exportPdf, 120); });
    bindButton('btn-export-docx', () => { showBackstage(false); setTimeout(EditorWord.exportDocx, 120); });
    bindButton('btn-export-md', () => EditorMarkdown.exportMarkdown());
    bindButton('btn-print-dialog', () => { showBackstage(false); setTimeout(EditorPageSetup.printDocument, 150); });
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
        card.addEventListener('click', () => EditorFiles.replaceGuard('starting a new document',
          () => EditorFiles.newDocument(t.body ? { title: t.title, body: t.body } : null)));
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

  // ---- the Login section -----------------------------------------------------

  // Draws the Login section from the account as last known.
  async function showAccount() {
    const summary = el('account-summary');
    if (!summary) return;
    const signIn = el('btn-sign-in');
    const signOut = el('btn-sign-out');
    const check = el('btn-account-refresh');
    let account;
    try {
      account = await Account.state();
    } catch {
      summary.textContent = 'The account could not be read on this machine.';
      return;
    }
    const someone = Boolean(account && account.signedIn);
    if (signIn) signIn.hidden = someone;
    if (signOut) signOut.hidden = !someone;
    if (check) check.hidden = !someone;
    if (someone) {
      summary.textContent = 'Signed in as ' + (account.name || account.username || '') + '.';
      return;
    }
    const ended = Account.sessionEnded();
    summary.textContent = ended && ended.reason
      ? ended.reason + ' You have been signed out on this machine. Signing in again is all that is needed; nothing here was lost.'
      : 'Not signed in. Everything here works anyway; an account is for what runs on our side.';
  }

  function wireAccount() {
    const place = el('account-name-in-documents');
    if (place) {
      Promise.resolve(OrvelNameInDocuments.mount({ into: place, invoke }))
        .then((mounted) => { nameInDocuments = mounted; }, () => { place.textContent = ''; });
    }
    const reviewer = el('reviewer-name');
    if (reviewer) {
      EditorReview.syncReviewerField();
      reviewer.addEventListener('change', () => EditorReview.keepReviewer(reviewer.value.trim()));
    }
    const refreshSwitch = () => { if (nameInDocuments) nameInDocuments.refresh(); };
    bindButton('btn-sign-in', async () => {
      el('account-summary').textContent = 'Waiting for the browser…';
      try {
        await Account.signIn('page', 'Ruze');
        toast('Signed in', 'success');
      } catch (err) {
        toast(EditorNotices.failureText(err), 'error');
      }
      await showAccount();
      refreshSwitch();
    });
    bindButton('btn-sign-out', async () => {
      await Account.signOut();
      toast('Signed out on this machine');
      await showAccount();
      refreshSwitch();
    });
    bindButton('btn-account-refresh', async () => {
      el('account-summary').textContent = 'Checking…';
      try { await Account.refresh(); } catch { /* the section says what is known */ }
      await showAccount();
    });
    showAccount();
  }

  // ---- losses said before a save ------------------------------------------------

  // The parts of the document a save writes, each as an element to search: the
  // flow as the author made it, and the body of every furniture part and
  // section furniture part that is not blank.
  function lossScopes() {
    const scopes = [];
    const flow = state.flow ? wholeFlowCopy() : null;
    if (flow) scopes.push(flow);
    const sets = [state.furniture].concat(Object.values(state.sectionFurniture || {}));
    for (const parts of sets) {
      if (!parts || typeof parts !== 'object') continue;
      for (const role of Object.keys(parts)) {
        const html = parts[role];
        if (typeof html !== 'string' || !html.trim()) continue;
        const body = new DOMParser().parseFromString(html, 'text/html').body;
        if (body && (body.children.length || body.textContent.trim())) scopes.push(body);
      }
    }
    return { flow, scopes };
  }

  // What the document holds that a save in `target` ("orvd" or "docx") would
  // not carry: the registry's writer gaps and format limits (`lost`), the rows
  // nobody has checked (`notChecked`), and for Word the formatting the editor
  // does not make (`other`) and the pictures a Word file cannot hold.
  function scanForFormat(target) {
    const { flow, scopes } = lossScopes();
    const facts = DocxPayload.facts(state.manifest, flow);
    const out = {
      lost: OrvelFormats.findInDocument(scopes, 'page', target, facts),
      notChecked: OrvelFormats.notChecked(scopes, 'page', target, facts),
      other: [],
      pictures: [],
    };
    if (target !== 'docx') return out;
    const other = OrvelFormats.otherContent(scopes, 'page');
    let stray = 0;
    for (const scope of scopes) for (const img of scope.querySelectorAll('img')) if (PageWrap.strayShape(img)) stray++;
    if (stray) other.push({ item: 'style shape-outside', count: stray });
    other.sort((a, b) => b.count - a.count || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0));
    out.other = other;
    out.pictures = DocxPayload.picturesLeftOut(scopes, PictureSources.source);
    return out;
  }

  // A note as a sentence: its first character in upper case, one full stop at the end.
  function asSentence(note) {
    const text = String(note).trim();
    const cap = text.charAt(0).toUpperCase() + text.slice(1);
    return cap.endsWith('.') ? cap : cap + '.';
  }

  // The first form for exactly one, else the second.
  function oneOrMany(n, one, many) {
    return n === 1 ? one : many;
  }

  // The chart sentences of a Word save and their key: every chart block of the
  // flow but those Word gave and nobody changed, each made into a Word chart
  // from its table, given as its picture, or without a picture a line.
  function chartLosses() {
    const all = state.flow ? Array.from(wholeFlowCopy().querySelectorAll('.s-chart')) : [];
    const made = [];
    const pictured = [];
    const bare = [];
    const cut = [];
    const changed = [];
    all.forEach((chart, position) => {
      const changeMark = chart.getAttribute('data-orvelpage-chart-changed');
      if (chart.hasAttribute('data-orvelpage-chart') && changeMark === null) return;
      let spec = {};
      try { spec = JSON.parse(chart.getAttribute('data-chart') || '{}') || {}; } catch { spec = {}; }
      const png = chart.getAttribute('data-png') || '';
      const drawn = /^[A-Za-z0-9+/]+=*$/.test(png);
      const asChart = drawn && PageCharts.wordChart(spec);
      const title = typeof spec.title === 'string' ? spec.title.trim() : '';
      const entry = { position, title, asChart, changeMark };
      if (asChart) made.push(entry); else if (drawn) pictured.push(entry); else bare.push(entry);
      if (asChart && PageCharts.wordCuts(spec)) cut.push(entry);
      if (changeMark !== null) changed.push(entry);
    });
    const count = made.length + pictured.length + bare.length;
    const key = 'charts:' + made.length + ':' + pictured.length + ':' + count + ':' + cut.map((c) => c.position).join(',') +
      ':' + changed.map((c) => c.changeMark + (c.asChart ? 'm' : 'p')).join(',');
    const sentences = [];
    const name = (c, short) => {
      if (!c.title) return 'Chart ' + (c.position + 1);
      const t = short && Array.from(c.title).length > 60 ? Array.from(c.title).slice(0, 60).join('') + '\u2026' : c.title;
      return 'The chart \u201c' + t + '\u201d';
    };
    for (const c of changed) {
      sentences.push(name(c, false) + (c.asChart
        ? ' came from Word and was changed here, so the Word file gets a new chart made from its table where Word\'s chart was, without Word\'s formatting and workbook.'
        : ' came from Word and was changed here, so the Word file gets a picture of it where Word\'s chart was.'));
    }
    const most = PageCharts.WORD_TEXT;
    for (const c of cut) {
      sentences.push(name(c, true) + ' has a title, series name or category longer than ' + most +
        ' characters, which the Word file gets cut to ' + most + '.');
    }
    if (made.length) {
      const n = made.length;
      sentences.push(n + ' ' + oneOrMany(n, 'chart goes', 'charts go') + ' to Word as ' + oneOrMany(n, 'a chart', 'charts') + ' made from ' +
        oneOrMany(n, 'its table', 'their tables') + ', without a workbook: Word shows ' + oneOrMany(n, 'it', 'them') + ' and can change ' +
        oneOrMany(n, 'its', 'their') + ' look, but cannot edit the numbers.');
    }
    if (pictured.length) {
      const n = pictured.length;
      sentences.push(n + ' ' + oneOrMany(n, 'chart will be a picture', 'charts will be pictures') +
        ' in the Word file: the table and the chart type stay in RuvivUdod, and Word cannot edit them.');
    }
    if (bare.length) {
      const n = bare.length;
      sentences.push(n + ' ' + oneOrMany(n, 'chart has', 'charts have') + ' no picture to give Word and will be a line with ' +
        oneOrMany(n, 'its name', 'their names') + '.');
    }
    return { count, key, sentences };
  }

  // The notice before a save in `target`: its sentences, the keys of the groups
  // they say (the caller acknowledges them on the go-ahead) and one loss per
  // sentence. Each group is left out once its key is acknowledged; the import
  // notes are said only on a plain save over the Word file that was opened.
  function savingLosses(target, overOpenedWord) {
    const known = state.lossAcknowledged || new Set();
    const sentences = [];
    const keys = [];
    const say = (key, lines) => {
      if (known.has(key) || !lines.length) return;
      keys.push(key);
      sentences.push(...lines);
    };
    const scan = scanForFormat(target);
    const notes = (state.importNotes || []).filter((n) => typeof n === 'string' && n.trim());
    if (overOpenedWord) say('import-notes', notes.map(asSentence));
    const lost = scan.lost.filter((l) => !known.has(l.id + ':' + l.count));
    if (lost.length) {
      keys.push(...lost.map((l) => l.id + ':' + l.count));
      sentences.push(...OrvelFormats.lossSentences(lost));
    }
    const unchecked = scan.notChecked.filter((r) => !(target === 'docx' && r.id === 'chart') && !known.has('nc:' + r.id + ':' + r.count));
    if (unchecked.length) {
      keys.push(...unchecked.map((r) => 'nc:' + r.id + ':' + r.count));
      sentences.push(OrvelFormats.notCheckedSentence(unchecked));
    }
    if (target === 'docx') {
      const charts = chartLosses();
      if (charts.count) say(charts.key, charts.sentences);
      if (scan.pictures.length) {
        say('pictures:' + scan.pictures.map((p) => p.n + ':' + p.left + ':' + p.detail).join('|'),
          OrvelFormats.leftOutSentences(scan.pictures.map((p) => ({ number: p.n, description: p.alt, what: p.left, detail: p.detail, where: p.where }))));
      }
      if (scan.other.length) {
        say('other:' + scan.other.map((o) => o.item + ':' + o.count).join('|'), [OrvelFormats.otherSentence(scan.other)]);
      }
    }
    return { sentences, keys, losses: sentences.map((label) => ({ label })) };
  }

  root.EditorFilePage = { asSentence, backstageOpen, captionShows, closeAllModals, describeExport,
    get fileReveal() { return fileReveal; }, forgetTabBeforeBackstage, get newFormat() { return newFormat; },
    renderRecent, resetNewFormat, savingLosses, scanForFormat, showBackstage, wireAccount, wireBackstage };

  EditorContext.on('closeAllModals', closeAllModals);
})(typeof window !== 'undefined' ? window : globalThis);
