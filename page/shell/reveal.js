// OrvelReveal: the File page's "Open containing folder" item, added to the
// side bar. It is enabled only while the document has a file, checked
// whenever the File page's class changes (it is shown or hidden) and on
// refresh(); a click asks the desktop to show the file and says a failure.
(function (root) {
  'use strict';

  function failureText(err) {
    return err && typeof err.message === 'string' ? err.message : String(err);
  }

  function mount(options) {
    const o = options || {};
    if (!o.nav || typeof document === 'undefined') return Promise.resolve({ button: null, refresh() {} });
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'backstage-item ov-reveal-item';
    button.textContent = 'Open containing folder';
    o.nav.appendChild(button);
    function refresh() {
      button.disabled = !(typeof o.enabled === 'function' && o.enabled());
    }
    button.addEventListener('click', () => {
      refresh();
      if (button.disabled || typeof o.reveal !== 'function') return;
      Promise.resolve().then(() => o.reveal()).catch((err) => {
        if (typeof o.say === 'function') o.say(failureText(err));
      });
    });
    if (o.panel && typeof MutationObserver === 'function') {
      new MutationObserver(refresh).observe(o.panel, { attributes: true, attributeFilter: ['class'] });
    }
    refresh();
    return Promise.resolve({ button, refresh });
  }

  const OrvelReveal = { mount };

  root.OrvelReveal = OrvelReveal;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelReveal;
})(typeof window !== 'undefined' ? window : globalThis);
