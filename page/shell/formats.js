// OrvelFormats: the registry of document formats and the features each carries.
// Least form; the page-files issue brings the whole module. The page's own
// format carries every feature, and no control is put out of reach yet.
(function () {
  'use strict';

  const FORMATS = {
    orvd: { id: 'orvd', label: 'Ruze document (.orvd)' },
    docx: { id: 'docx', label: 'Word document (.docx)' },
  };

  function formatInfo(id) {
    return Object.prototype.hasOwnProperty.call(FORMATS, id) ? FORMATS[id] : null;
  }

  function track(app, id, options) {
    if (!formatInfo(id)) throw new Error('unknown format ' + id + ' for ' + app);
    let current = id;
    let edited = false;
    const listeners = [];
    if (options && options.onChange) listeners.push(options.onChange);
    const tell = () => listeners.forEach((fn) => fn(current));
    return {
      get: () => current,
      edited: () => edited,
      markEdited() {
        edited = true;
      },
      subscribe(fn) {
        listeners.push(fn);
        return () => listeners.splice(listeners.indexOf(fn), 1);
      },
      reset(next) {
        current = formatInfo(next) ? next : 'orvd';
        edited = false;
        tell();
      },
      set(next) {
        if (!edited && formatInfo(next)) {
          current = next;
          tell();
        }
      },
      convert(next) {
        if (formatInfo(next)) {
          current = next;
          tell();
        }
      },
    };
  }

  function bindLabel(element, app, tracker) {
    if (!element || !tracker) return;
    const show = () => {
      const info = formatInfo(tracker.get());
      element.textContent = info ? info.label : '';
    };
    show();
    tracker.subscribe(show);
  }

  const OrvelFormats = {
    track,
    bindLabel,
    formatInfo,
    fromPath: (name) => (/\.docx$/i.test(String(name)) ? 'docx' : 'orvd'),
    allow: () => true,
    apply() {},
    watch() {},
    register() {},
    mountPicker() {},
  };
  window.OrvelFormats = OrvelFormats;
  if (typeof module !== 'undefined') module.exports = OrvelFormats;
})();
