// OrvelAbout: the About page: the build's facts from the native side, the
// update check's answer, and the credits of what the program carries under
// licences of their own (the bundled fonts, the citation processor, the
// citation styles and locales).
(function (root) {
  'use strict';

  // The facts shown, in order, with their labels: keys of the About record.
  const FACTS = [
    ['version', 'Version'],
    ['build', 'Build'],
    ['commit', 'Commit'],
    ['commitDate', 'Commit date'],
    ['built', 'Built'],
    ['target', 'Target'],
    ['profile', 'Profile'],
    ['orvelShell', 'Web-view shell'],
  ];

  // What the program carries that others made, with the licence each comes
  // under and, where the page serves it, the licence's own text.
  const CREDITS = [
    { name: 'Noto Sans', what: 'the interface and default body font', licence: 'SIL Open Font License 1.1', text: 'fonts/OFL.txt' },
    { name: 'Carlito and Caladea', what: 'stand-ins for Calibri and Cambria', licence: 'SIL Open Font License 1.1',
      text: 'fonts/OFL-Carlito.txt' },
    { name: 'Liberation Sans, Serif and Mono', what: 'stand-ins for Arial, Times New Roman and Courier New',
      licence: 'SIL Open Font License 1.1', text: 'fonts/OFL-Liberation.txt' },
    { name: 'Latin Modern Math', what: 'the face equations are drawn in', licence: 'GUST Font License',
      text: 'fonts/GUST-LatinModernMath.txt' },
    { name: 'citeproc-js', what: 'the citation processor', licence: 'Common Public Attribution License 1.0 or GNU Affero General Public License' },
    { name: 'Citation Style Language styles and locales', what: 'the citation styles and their languages',
      licence: 'Creative Commons Attribution-ShareAlike 3.0' },
  ];

  function shell() {
    return root.__ORVEL__ || null;
  }

  function element(doc, tag, text, cls) {
    const node = doc.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (cls) node.className = cls;
    return node;
  }

  function factsList(doc, about) {
    const list = element(doc, 'dl', undefined, 'about-facts');
    for (const [key, label] of FACTS) {
      const value = about && about[key];
      if (value === undefined || value === null || value === '') continue;
      list.appendChild(element(doc, 'dt', label));
      list.appendChild(element(doc, 'dd', String(value)));
    }
    return list;
  }

  function creditsList(doc) {
    const list = element(doc, 'ul', undefined, 'about-credits');
    for (const c of CREDITS) {
      const item = element(doc, 'li');
      item.appendChild(element(doc, 'strong', c.name));
      item.appendChild(doc.createTextNode(', ' + c.what + ': ' + c.licence));
      item.appendChild(doc.createTextNode('.'));
      if (c.text) {
        // The licence's own text, shown under the line on demand.
        const show = element(doc, 'button', 'Show the licence', 'about-licence');
        show.type = 'button';
        show.setAttribute('data-licence', c.text);
        show.addEventListener('click', () => showLicence(item, show, c.text));
        item.appendChild(doc.createTextNode(' '));
        item.appendChild(show);
      }
      list.appendChild(item);
    }
    return list;
  }

  async function showLicence(item, button, file) {
    const doc = item.ownerDocument;
    const shown = item.querySelector('pre');
    if (shown) {
      shown.remove();
      button.textContent = 'Show the licence';
      return;
    }
    const pre = element(doc, 'pre', '', 'about-licence-text');
    try {
      const reply = await root.fetch(file);
      pre.textContent = reply.ok ? await reply.text() : 'The licence text could not be read.';
    } catch {
      pre.textContent = 'The licence text could not be read.';
    }
    item.appendChild(pre);
    button.textContent = 'Hide the licence';
  }

  // The update check's answer as one sentence.
  async function updateLine() {
    let found = null;
    try {
      found = await root.checkForUpdates();
    } catch {
      return 'Updates could not be checked.';
    }
    if (found && typeof found === 'object' && typeof found.version === 'string') return 'Version ' + found.version + ' is available.';
    return 'No update is available.';
  }

  // Fills `target` with the About page; resolves once it is filled. A build
  // whose facts cannot be read still shows its credits.
  async function fill(target) {
    if (!target) return;
    const doc = target.ownerDocument;
    const s = shell();
    let about = null;
    try {
      about = s ? await s.invoke('about_info', {}) : null;
    } catch {
      about = null;
    }
    const heading = about && about.app ? about.app + (about.version ? ' ' + about.version : '') : 'Ruze';
    const parts = [element(doc, 'p', heading, 'about-name')];
    if (about) parts.push(factsList(doc, about));
    else parts.push(element(doc, 'p', 'The build\'s facts could not be read.'));
    parts.push(element(doc, 'p', await updateLine(), 'about-update'));
    parts.push(element(doc, 'h3', 'Credits'));
    parts.push(creditsList(doc));
    target.replaceChildren(...parts);
  }

  const OrvelAbout = { fill, CREDITS };

  root.OrvelAbout = OrvelAbout;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelAbout;
})(typeof window !== 'undefined' ? window : globalThis);
