// SpellingDialog: the spelling dictionaries dialog (`modal-dictionaries`). It
// lists the dictionaries installed with the system and in the suite's own
// store, and the common languages that are missing with the system package
// that adds each; a dictionary in the store can be removed, a missing one
// downloaded where this build can (the row says how far the download is, from
// the native side's "spell-download-progress" events). `changed` is called
// after the installed dictionaries change.
(function (root) {
  'use strict';

  let wired = false;
  let current = null;   // the options of the dialog as last opened

  function byId(id) {
    return typeof document !== 'undefined' ? document.getElementById(id) : null;
  }

  // "British English (en_GB)": the engine's own name for the language.
  function languageLabel(code) {
    const tag = String(code).replace(/_/g, '-');
    let name = '';
    try {
      name = new Intl.DisplayNames(['en'], { type: 'language' }).of(tag) || '';
    } catch {
      name = '';
    }
    return name && name !== tag ? name + ' (' + code + ')' : code;
  }

  function detailOf(lang) {
    const also = lang.variants && lang.variants.length ? '; also serves ' + lang.variants.join(', ') : '';
    if (lang.source === 'store') return 'Installed for VazovOduzed' + also;
    if (lang.source === 'system') return 'Installed with the system (' + lang.package + ')' + also;
    if (lang.downloadable) return 'Available to download' + (lang.licence ? ' (' + lang.licence + ')' : '');
    return 'Not installed: the system\'s ' + lang.package + ' package adds it';
  }

  // "Downloading… 40%", or the bytes so far when the size is not known.
  function progressText(received, total) {
    if (total > 0) return 'Downloading… ' + Math.min(100, Math.floor((received * 100) / total)) + '%';
    if (received >= 1048576) return 'Downloading… ' + (received / 1048576).toFixed(1) + ' MB';
    return 'Downloading… ' + Math.ceil(received / 1024) + ' KB';
  }

  // The shell's events, or null on the plain-browser road.
  function shellEvents() {
    const shell = root.__ORVEL__;
    return shell && shell.event ? shell.event : null;
  }

  // Shows a download's progress in its row until `finished` resolves.
  function followDownload(lang, detail, finished) {
    detail.textContent = 'Downloading…';
    const events = shellEvents();
    if (!events) return;
    let over = false;
    const stopping = Promise.resolve(events.listen('spell-download-progress', (event) => {
      const p = event && event.payload;
      if (over || !p || p.code !== lang.code) return;
      detail.textContent = progressText(Number(p.received) || 0, Number(p.total) || 0);
    })).catch(() => null);
    const stop = () => {
      over = true;
      stopping.then((unlisten) => {
        if (typeof unlisten === 'function') unlisten();
      });
    };
    finished.then(stop, stop);
  }

  function say(text) {
    const note = byId('dict-note');
    if (note) note.textContent = text;
  }

  function close() {
    const modal = byId('modal-dictionaries');
    if (modal) modal.classList.add('hidden');
    current = null;
  }

  function wire() {
    if (wired) return;
    wired = true;
    const btn = byId('dict-close');
    if (btn) btn.addEventListener('click', close);
  }

  // Runs a row's action: the row's button says what is happening, the note
  // says how it ended.
  function act(button, cmd, lang, done) {
    const options = current;
    if (!options) return Promise.resolve();
    button.disabled = true;
    const running = Promise.resolve().then(() => options.invoke(cmd, { code: lang.code }));
    const detail = button.parentNode && button.parentNode.querySelector('.dict-detail');
    const before = detail ? detail.textContent : '';
    if (cmd === 'spell_download' && detail) followDownload(lang, detail, running);
    return running.then(() => {
      say(done);
      if (typeof options.changed === 'function') options.changed();
      return fill(options);
    }, (err) => {
      button.disabled = false;
      if (detail) detail.textContent = before;
      say(err && err.message ? err.message : String(err));
    });
  }

  function row(lang) {
    const li = document.createElement('li');
    li.className = 'dict-row';
    li.dataset.code = lang.code;
    const name = document.createElement('span');
    name.className = 'dict-name';
    name.textContent = languageLabel(lang.code);
    const detail = document.createElement('span');
    detail.className = 'dict-detail';
    detail.textContent = detailOf(lang);
    li.appendChild(name);
    li.appendChild(detail);
    let button = null;
    if (lang.source === 'store') {
      button = document.createElement('button');
      button.textContent = 'Remove';
      button.addEventListener('click', () => act(button, 'spell_remove', lang, languageLabel(lang.code) + ' was removed.'));
    } else if (!lang.installed) {
      button = document.createElement('button');
      button.textContent = 'Download';
      button.addEventListener('click', () => act(button, 'spell_download', lang, languageLabel(lang.code) + ' was installed.'));
    }
    if (button) {
      button.type = 'button';
      button.className = 'btn-secondary dict-action';
      li.appendChild(button);
    }
    return li;
  }

  function fill(options) {
    const list = byId('dict-list');
    return Promise.resolve().then(() => options.invoke('spell_languages', { refresh: false })).then((cat) => {
      if (current !== options || !list) return;
      list.textContent = '';
      const langs = cat && Array.isArray(cat.languages) ? cat.languages : [];
      langs.forEach((l) => list.appendChild(row(l)));
      const note = byId('dict-note');
      if (note && !note.textContent) {
        note.textContent = langs.some((l) => l.installed)
          ? (cat.message || '')
          : 'There are no spelling dictionaries on this computer. ' + (cat.message || '');
      }
    }, (err) => {
      if (current !== options) return;
      say(err && err.message ? err.message : String(err));
    });
  }

  // Opens the dialog: { invoke, changed }. Resolves once the list is filled.
  function open(options) {
    const modal = byId('modal-dictionaries');
    if (!modal || !options || typeof options.invoke !== 'function') return Promise.resolve(null);
    wire();
    current = options;
    say('');
    const list = byId('dict-list');
    if (list) list.textContent = '';
    modal.classList.remove('hidden');
    const btn = byId('dict-close');
    if (btn) btn.focus();
    return fill(options);
  }

  const SpellingDialog = { open, close, languageLabel, progressText };

  root.SpellingDialog = SpellingDialog;
  if (typeof module !== 'undefined' && module.exports) module.exports = SpellingDialog;
})(typeof window !== 'undefined' ? window : globalThis);
