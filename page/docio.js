// DocIO: the page's one gateway to the native side.
// Least form; the page-files issue brings the whole module.
(function () {
  'use strict';

  const BROWSER_NULL = ['launch_document', 'launch_refusal', 'convert_job', 'convert_finish_pdf', 'convert_done',
    'pick_file', 'pick_save', 'read_recovery'];
  const BROWSER_FILES = 'Files need the desktop app; this is a browser.';
  const FILE_COMMANDS = ['open_document', 'save_document', 'import_docx', 'export_docx', 'export_html', 'keep_original',
    'read_text_file', 'write_text_file', 'read_as_data_url', 'reveal_in_folder', 'export_pdf', 'file_watch',
    'file_keep', 'file_unwatch', 'open_recent', 'remember_document', 'recent_documents'];

  // Without the shell (a plain browser) a few commands have answers of their own.
  function browserAnswer(cmd) {
    if (BROWSER_NULL.includes(cmd)) return Promise.resolve(null);
    if (cmd === 'pick_files') return Promise.resolve([]);
    if (cmd === 'write_recovery' || cmd === 'clear_recovery') return Promise.resolve('');
    if (cmd === 'now_iso') return Promise.resolve(new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'));
    if (FILE_COMMANDS.includes(cmd)) return Promise.reject(BROWSER_FILES);
    return Promise.reject('Unknown command ' + cmd);
  }

  function invoke(cmd, args) {
    const shell = window.__ORVEL__;
    if (shell && typeof shell.invoke === 'function') return shell.invoke(cmd, args || {});
    return browserAnswer(cmd);
  }

  function lastSegment(url) {
    try {
      const path = new URL(url).pathname;
      return decodeURIComponent(path.split('/').pop() || '') || url;
    } catch (err) {
      return url;
    }
  }

  // Reads a document part from an address over the page's own fetch.
  function openUrl(url) {
    return fetch(url).then((res) => {
      if (!res.ok && res.status !== 0) throw new Error(url + ' returned ' + res.status);
      return res.text();
    }, () => {
      throw new Error(url + ' could not be read');
    }).then((html) => {
      const parsed = new DOMParser().parseFromString(html, 'text/html');
      const title = (parsed.title || '').trim() || lastSegment(url);
      return { id: '', name: '', format: 'orvd', manifest: { title }, html };
    });
  }

  const DocIO = { invoke, openUrl };
  window.DocIO = DocIO;
  if (typeof module !== 'undefined') module.exports = DocIO;
})();
