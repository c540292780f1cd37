'use strict';
// The document menu's items per place, made through the registry menu from
// the narrow-window ribbon's command registry.
const test = require('node:test');
const assert = require('node:assert/strict');
const RegistryMenu = require('../../page/shell/registry-menu.js');
const PageMenu = require('../../page/page-menu.js');
const { COMMANDS } = require('../../page/phone-commands.js');

function actions(blocked) {
  const ran = [];
  const act = {
    run: (id) => ran.push(['run', id]),
    blocked: (id) => (blocked && blocked.includes(id) ? 'This is not available here.' : false),
    active: (id) => id === 'bold',
  };
  for (const name of ['cut', 'copy', 'paste', 'newLink', 'editLink', 'removeLink', 'altText', 'select', 'cite']) {
    act[name] = (arg) => ran.push([name, arg]);
  }
  return { act, ran };
}

// The menu as labels, a submenu as [label, [labels]], a separator as "-".
function shape(items) {
  return items.map((i) => (i.separator ? '-' : i.submenu ? [i.label, shape(i.submenu)] : i.label));
}

function find(items, label) {
  for (const i of items) {
    if (i.label === label) return i;
    if (i.submenu) {
      const hit = find(i.submenu, label);
      if (hit) return hit;
    }
  }
  return null;
}

const FONT = ['Font', ['Bold', 'Italic', 'Underline', 'Strikethrough']];

test('the menu per place: text, list, a link, a table cell and a picture', () => {
  const { act } = actions();
  const menu = (facts) => shape(PageMenu.build(COMMANDS, Object.assign({ selected: true, canCite: true }, facts), act));
  assert.deepEqual(menu({ context: 'text' }), ['Cut', 'Copy', 'Paste', 'Paste as plain text', '-', FONT,
    ['Paragraph', ['Align left', 'Centre', 'Align right', 'Bulleted list', 'Numbered list']], '-', 'Link…', '-',
    'New comment', 'Insert citation…']);
  assert.deepEqual(menu({ context: 'list', link: {} })[6], ['Paragraph', ['Align left', 'Centre', 'Align right',
    'Bulleted list', 'Numbered list', 'Outdent', 'Indent']]);
  assert.deepEqual(menu({ context: 'list', link: {} }).slice(8, 10), ['Edit link…', 'Remove link']);
  assert.deepEqual(menu({ context: 'table' }), ['Cut', 'Copy', 'Paste', 'Paste as plain text', '-', FONT,
    ['Paragraph', ['Align left', 'Centre', 'Align right']], '-',
    ['Insert', ['Row above', 'Row below', 'Column left', 'Column right']],
    ['Delete', ['Delete row', 'Delete column', 'Delete table']], ['Select', ['Cell', 'Row', 'Table']], '-',
    'New comment', 'Insert citation…']);
  assert.deepEqual(menu({ context: 'image', selected: false }), ['Cut', 'Copy', 'Paste', '-', 'Alt text…',
    ['Position', ['Picture left', 'Picture centred', 'Picture right']], 'Delete picture', '-', 'New comment']);
});

test('disabled items say why; a picture never waits for a selection; dangerous items are marked', () => {
  const { act, ran } = actions(['italic']);
  const text = PageMenu.build(COMMANDS, { context: 'text', selected: false, canCite: false }, act);
  assert.equal(find(text, 'Cut').disabled, 'Select some text to cut it.');
  assert.equal(find(text, 'Copy').disabled, 'Select some text to copy it.');
  assert.equal(find(text, 'Paste').disabled, false);
  assert.equal(find(text, 'New comment').disabled, 'Select some text to comment on it.');
  assert.equal(find(text, 'Insert citation…').disabled, 'The citation pane is not available in this window.');
  assert.equal(find(text, 'Italic').disabled, 'This is not available here.');
  assert.equal(find(text, 'Bold').checked, true);
  assert.equal(find(text, 'Bold').shortcut, 'Mod+B');
  const picture = PageMenu.build(COMMANDS, { context: 'image', selected: false }, act);
  for (const label of ['Cut', 'Copy', 'New comment']) assert.equal(find(picture, label).disabled, false, label);
  assert.equal(find(picture, 'Delete picture').danger, true);
  const table = PageMenu.build(COMMANDS, { context: 'table', selected: true }, act);
  assert.equal(find(table, 'Delete table').danger, true);
  find(table, 'Row').action();
  find(table, 'Row above').action();
  find(text, 'Paste as plain text').action();
  assert.deepEqual(ran, [['select', 'row'], ['run', 'row-above'], ['paste', true]]);
});

test('the registry menu drops unknown and desktop-only commands, empty groups and empty sections', () => {
  const registry = [
    { id: 'a', label: 'A', icon: 'a', contexts: ['text'] },
    { id: 'b', label: 'B', icon: 'b', contexts: ['any'], phone: false },
    { id: 'c', label: 'C', icon: 'c', contexts: ['table'] },
  ];
  const spec = [['a', 'nope', 'b'], [{ group: 'G', icon: 'g', commands: ['c'] }], [], [{ item: { label: 'Own' } }]];
  const build = (all) => shape(RegistryMenu.build({ registry, context: 'text', spec, act: {}, all }));
  assert.deepEqual(build(false), ['A', '-', 'Own']);
  assert.deepEqual(build(true), ['A', 'B', '-', 'Own']);
  const items = RegistryMenu.build({ registry, context: 'text', spec: [[{ command: 'a', label: 'Other', danger: true }]], act: {} });
  assert.equal(items[0].label, 'Other');
  assert.equal(items[0].icon, 'a');
  assert.equal(items[0].danger, true);
  assert.equal(items[0].disabled, false);
});
