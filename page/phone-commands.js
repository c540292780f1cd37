// PagePhoneCommands: the command registry the narrow-window ribbon and the
// document menu are built from. Each record names the desktop ribbon control
// the command presses and the places it serves ("any" for all); `phone`
// false marks commands narrow windows do not get.
(function (root) {
  'use strict';

  const TEXT = ['text', 'list', 'table'];
  const PARAGRAPH = ['text', 'list'];

  function command(id, label, icon, contexts, control) {
    return { id, label, icon, contexts, control: control || 'btn-' + id, phone: true };
  }

  const COMMANDS = [
    command('bold', 'Bold', 'bold', TEXT),
    command('italic', 'Italic', 'italic', TEXT),
    command('underline', 'Underline', 'underline', TEXT),
    command('strike', 'Strikethrough', 'strike', TEXT),
    command('align-left', 'Align left', 'alignLeft', TEXT),
    command('align-center', 'Centre', 'alignCenter', TEXT),
    command('align-right', 'Align right', 'alignRight', TEXT),
    command('bullets', 'Bulleted list', 'bullets', PARAGRAPH),
    command('numbering', 'Numbered list', 'numbering', PARAGRAPH),
    command('indent-less', 'Outdent', 'indentLess', ['list']),
    command('indent-more', 'Indent', 'indentMore', ['list']),
    command('row-above', 'Row above', 'rowAbove', ['table']),
    command('row-below', 'Row below', 'rowBelow', ['table']),
    command('col-left', 'Column left', 'columnLeft', ['table']),
    command('col-right', 'Column right', 'columnRight', ['table']),
    command('row-delete', 'Delete row', 'deleteRow', ['table']),
    command('col-delete', 'Delete column', 'deleteColumn', ['table']),
    command('table-delete', 'Delete table', 'tableDelete', ['table']),
    command('image-left', 'Picture left', 'pictureAlignLeft', ['image']),
    command('image-center', 'Picture centred', 'pictureAlignCenter', ['image']),
    command('image-right', 'Picture right', 'pictureAlignRight', ['image']),
    command('image-delete', 'Delete picture', 'pictureDelete', ['image']),
    command('comment-new', 'Comment', 'commentAdd', ['text', 'list', 'table', 'image']),
  ];

  const PagePhoneCommands = { COMMANDS };

  root.PagePhoneCommands = PagePhoneCommands;
  if (typeof module !== 'undefined' && module.exports) module.exports = PagePhoneCommands;
})(typeof window !== 'undefined' ? window : globalThis);
