// PageMenu: what the document's right-click menu offers for text, a list, a
// table and a picture. Its commands come from the narrow-window ribbon's
// registry and are made into items by the shell's registry menu; it adds the
// items only this editor has (links, alternative text, selecting in a table,
// citations).
(function (root) {
  'use strict';

  function spec(facts, act) {
    const f = facts || {};
    const a = act || {};
    const picture = f.context === 'image';
    const selected = !!f.selected || picture;
    const onText = f.context === 'text' || f.context === 'list';
    const own = (label, icon, run, extra) => ({ item: Object.assign({ label, icon, disabled: false, action: run }, extra || {}) });

    const clipboard = [
      own('Cut', 'cut', () => a.cut(), { shortcut: 'Mod+X', disabled: selected ? false : 'Select some text to cut it.' }),
      own('Copy', 'copy', () => a.copy(), { shortcut: 'Mod+C', disabled: selected ? false : 'Select some text to copy it.' }),
      own('Paste', 'paste', () => a.paste(false), { shortcut: 'Mod+V' }),
    ];
    if (!picture) clipboard.push(own('Paste as plain text', 'pastePlain', () => a.paste(true), { shortcut: 'Mod+Shift+V' }));

    const text = picture ? [] : [
      { group: 'Font', icon: 'text', commands: [
        { command: 'bold', shortcut: 'Mod+B' }, { command: 'italic', shortcut: 'Mod+I' },
        { command: 'underline', shortcut: 'Mod+U' }, 'strike'] },
      { group: 'Paragraph', icon: 'alignLeft', commands: ['align-left', 'align-center', 'align-right', 'bullets',
        'numbering', 'indent-less', 'indent-more'] },
    ];

    let links = [];
    if (onText) {
      links = f.link
        ? [own('Edit link…', 'link', () => a.editLink()), own('Remove link', 'trash', () => a.removeLink())]
        : [own('Link…', 'link', () => a.newLink())];
    }

    const table = f.context !== 'table' ? [] : [
      { group: 'Insert', icon: 'tableAdd', commands: ['row-above', 'row-below', 'col-left', 'col-right'] },
      { group: 'Delete', icon: 'deleteRow', commands: ['row-delete', 'col-delete', { command: 'table-delete', danger: true }] },
      own('Select', 'select', undefined, { action: undefined, submenu: [
        { label: 'Cell', icon: 'select', disabled: false, action: () => a.select('cell') },
        { label: 'Row', icon: 'select', disabled: false, action: () => a.select('row') },
        { label: 'Table', icon: 'table', disabled: false, action: () => a.select('table') },
      ] }),
    ];

    const image = !picture ? [] : [
      own('Alt text…', 'altText', () => a.altText()),
      { group: 'Position', icon: 'wrapText', commands: ['image-left', 'image-center', 'image-right'] },
      { command: 'image-delete', label: 'Delete picture', danger: true },
    ];

    const notes = [{ command: 'comment-new', label: 'New comment',
      disabled: selected ? false : 'Select some text to comment on it.' }];
    if (!picture) {
      notes.push(own('Insert citation…', 'quote', () => a.cite(),
        { disabled: f.canCite ? false : 'The citation pane is not available in this window.' }));
    }
    return [clipboard, text, links, table, image, notes];
  }

  function build(registry, facts, act) {
    const Menu = root.RegistryMenu || require('./shell/registry-menu.js');
    return Menu.build({ registry, context: (facts || {}).context, spec: spec(facts, act), act });
  }

  const PageMenu = { spec, build };

  root.PageMenu = PageMenu;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageMenu;
})(typeof window !== 'undefined' ? window : globalThis);
