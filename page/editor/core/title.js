// File names, the two choosers, the document's title and the save status.
//
// The page never shows a file id and never names a path: a file reaches the
// page only as an id with the name the person chose it by.
(function (root) {
  'use strict';

  const { el, fileNames, invoke, state, toast } = EditorContext;

  const APP_NAME = 'Ruze';
  const UNTITLED = 'Untitled document';
  const TITLE_LIMIT = 120;   // UTF-16 code units

  // Records a chooser's reply name under its id; returns the reply unchanged.
  function remembered(chosen) {
    if (chosen && chosen.id && chosen.name) fileNames[chosen.id] = chosen.name;
    return chosen;
  }

  // A file's name for a person to read, never an id.
  function fileLabel(idOrPath) {
    if (!idOrPath) return 'the document';
    const key = String(idOrPath);
    if (Object.prototype.hasOwnProperty.call(fileNames, key)) return fileNames[key];
    if (key === state.path && state.docName) return state.docName;
    const segment = key.split(/[/\\]/).pop();
    if (/^[0-9a-fA-F]{16,}$/.test(segment)) {
      return state.docName || 'the document';
    }
    return segment || state.docName || 'the document';
  }

  function chooserReply(promise) {
    return promise.then((reply) => remembered(reply || null), (err) => {
      toast(String(err && err.message ? err.message : err), 'error');
      return null;
    });
  }

  function pickFile(name, extensions) {
    return chooserReply(invoke('pick_file', { name, extensions }));
  }

  function pickSave(name, extensions, defaultName, filters) {
    const args = { name, extensions, defaultName };
    if (filters) args.filters = filters;
    return chooserReply(invoke('pick_save', args));
  }

  // Cuts text to at most `limit` UTF-16 code units without splitting a
  // character: never half a surrogate pair, and never a base letter from the
  // marks or joiners that belong to it.
  function cutToLimit(text, limit) {
    if (text.length <= limit) return text;
    if (typeof Intl !== 'undefined' && Intl.Segmenter) {
      let out = '';
      for (const part of new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)) {
        if (out.length + part.segment.length > limit) break;
        out += part.segment;
      }
      return out;
    }
    let end = limit;
    const code = text.charCodeAt(end - 1);
    if (code >= 0xd800 && code <= 0xdbff) end -= 1;
    return text.slice(0, end);
  }

  // The text of the document's first Title or Heading 1 block, or empty text.
  function headingTitle() {
    if (!state.flow) return '';
    const block = state.flow.querySelector('.s-title, .s-h1');
    if (!block) return '';
    return cutToLimit(block.textContent.replace(/\s+/g, ' ').trim(), TITLE_LIMIT);
  }

  // The document's title for saving and exporting. A title taken from the
  // heading follows the heading; a title the person typed is never replaced.
  function adoptTitle() {
    const manifest = state.manifest;
    if (!manifest) return '';
    const current = manifest.title || '';
    const field = el('meta-title');
    const typed = field && field.value !== current ? field.value.trim() : '';
    const automatic = !manifest.title || manifest.title === UNTITLED || manifest.title === state.autoTitle;
    if (!typed && automatic) {
      const heading = headingTitle();
      if (heading && heading !== UNTITLED && heading !== manifest.title) {
        manifest.title = heading;
        state.autoTitle = heading;
        if (field) field.value = heading;
      }
    }
    return typed || manifest.title || '';
  }

  // Elements whose content the HTML tokenizer reads as text up to their end tag:
  // a "<title>" inside them is not an element.
  const TEXT_ELEMENTS = ['script', 'style', 'textarea', 'xmp', 'iframe', 'noembed', 'noframes', 'title', 'plaintext'];
  // What a head holds; any other element, or text, starts the body.
  const HEAD_ELEMENTS = ['html', 'head', 'base', 'basefont', 'bgsound', 'link', 'meta', 'noscript', 'script', 'style', 'template', 'title'];

  // Where the title element of an HTML text's head lies, as the tokenizer reads
  // it: { contentStart, contentEnd }, or null. Comments, declarations and the
  // contents of script-like elements are skipped, so a "<title>" written inside
  // them is never taken; the scan ends where the body starts, so a title in the
  // body (an SVG's) is not taken either and a long body is never read.
  function findTitleElement(text) {
    let i = 0;
    while (i < text.length) {
      const lt = text.indexOf('<', i);
      if (lt < 0) return null;
      if (lt > i && /\S/.test(text.slice(i, lt))) return null;
      if (text.startsWith('<!--', lt)) {
        const end = text.indexOf('-->', lt + 4);
        if (end < 0) return null;
        i = end + 3;
        continue;
      }
      const next = text[lt + 1];
      if (next === '!' || next === '?' || next === '/') {
        const end = text.indexOf('>', lt + 1);
        if (end < 0) return null;
        i = end + 1;
        continue;
      }
      const m = /^<([a-zA-Z][^\s/>]*)/.exec(text.slice(lt, lt + 64));
      if (!m) {
        i = lt + 1;
        continue;
      }
      const name = m[1].toLowerCase();
      if (!HEAD_ELEMENTS.includes(name)) return null;
      const tagEnd = PageText.tagEnd(text, lt);
      if (tagEnd < 0) return null;
      if (!TEXT_ELEMENTS.includes(name)) {
        i = tagEnd;
        continue;
      }
      if (name === 'plaintext') return null;
      const closer = new RegExp('</' + name + '[\\s/>]', 'i');
      const rest = closer.exec(text.slice(tagEnd));
      const contentEnd = rest ? tagEnd + rest.index : text.length;
      if (name === 'title') return rest ? { contentStart: tagEnd, contentEnd } : null;
      i = contentEnd;
    }
    return null;
  }

  // The same document text with its title element saying the document's title.
  // Only the title's text changes; everything else stays byte for byte, and a
  // text without a title element in its head comes back unchanged.
  function withTitle(html) {
    const title = adoptTitle();
    if (!title) return html;
    const place = findTitleElement(String(html));
    if (!place) return html;
    return html.slice(0, place.contentStart) + PageText.escapeHtml(title) + html.slice(place.contentEnd);
  }

  // The status bar's words and class for the save status.
  function saveStatus(dirty, path) {
    if (dirty) return { text: 'Unsaved', cls: 'unsaved' };
    if (!path) return { text: 'Not saved yet', cls: 'unsaved' };
    return { text: 'Saved', cls: 'saved' };
  }

  // The page's title, which the shell shows as the window's title.
  function windowTitle(dirty, name) {
    return (dirty ? '• ' : '') + (name || APP_NAME) + ' — ' + APP_NAME;
  }

  // Marks the document changed (true) or unchanged (false) and keeps the save
  // status and the window title in step.
  function markDirty(flag) {
    state.dirty = Boolean(flag);
    if (state.dirty) {
      state.revision = (state.revision || 0) + 1;
      EditorContext.emit('scheduleAutosave');
      if (state.fmt && state.fmt.markEdited) state.fmt.markEdited();
    }
    const status = el('status-saved');
    // Written only when they differ: every edit marks the document, and a
    // status written again, painted with the edit, had the engine paint the
    // window from the page down to the status bar.
    if (status) {
      const s = saveStatus(state.dirty, state.path);
      if (status.textContent !== s.text) status.textContent = s.text;
      if (status.className !== s.cls) status.className = s.cls;
    }
    const name = state.manifest ? (adoptTitle() || state.manifest.title || '') : APP_NAME;
    const title = windowTitle(state.dirty, name);
    if (document.title !== title) document.title = title;
  }

  root.EditorTitle = { adoptTitle, cutToLimit, fileLabel, headingTitle, markDirty, pickFile, pickSave, remembered,
    withTitle };

  EditorContext.on('markDirty', markDirty);
})(typeof window !== 'undefined' ? window : globalThis);
