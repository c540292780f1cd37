'use strict';
// What the editor's core calls on the page's other modules and on the main
// module's functions owned by other parts of the editor. Several modules are
// stand-ins that do the least that is sound; this table says which file must
// keep providing each name, so a fuller module cannot drop one the core relies on.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { loadPage } = require('../lib/page-env.js');
const { PAGE_DIR } = require('../lib/serve-page.js');
const { editorScripts } = require('../lib/editor-env.js');
const { groupOf } = require('../../tools/editor-groups.js');

// Global object -> [file, members]. For the modules the core calls, the
// members it calls; for the stand-ins (modules this build has only in part),
// their whole surface: the members their callers use and the members their
// module is designed to have, so a caller never has to ask whether one exists.
const MODULES = {
  DocIO: ['docio.js', ['invoke', 'openUrl']],
  PageDoc: ['page-doc.js', ['parse', 'serialise', 'firstElement', 'parseFurniture', 'fillFields']],
  Paginate: ['paginate.js', ['geometry', 'useDocument', 'normalise', 'saveCaret', 'restoreCaret', 'keepWithNext']],
  BlockMemo: ['block-memo.js', ['create']],
  PictureSources: ['picture-sources.js', ['adopt', 'entry', 'current', 'seed', 'show', 'source', 'resolve', 'copy', 'markedCopy',
    'screenCopies', 'copySize', 'live', 'naturalSize', 'atFullSize']],
  Commands: ['commands/commands.js', ['init', 'wordCount', 'refreshFields', 'selectedBlocks', 'currentStyle']],
  History: ['history.js', ['create']],
  Ulid: ['shell/ulid.js', []],
  BlockIds: ['shell/block-ids.js', ['ensureIds', 'freshen', 'split', 'absorb', 'isContent', 'blocksIn', 'idOf']],
  PageControls: ['content-controls.js', ['lockRefuses', 'lockKey', 'key', 'click', 'controlAt', 'refusesTyping']],
  PageText: ['text.js', ['escapeHtml', 'readTag', 'tagEnd', 'fromBytes', 'fromText', 'toBinary', 'toBytes', 'newId']],
  DocProtect: ['doc-protect.js', ['hasPassword', 'canCheck', 'check', 'make']],
  DocSanitise: ['doc-sanitise.js', ['clean', 'cleanPart', 'addUp', 'sentence']],
  Paste: ['paste.js', ['sanitise']],
  ClipboardImages: ['shell/clipboard-images.js', ['imagesFrom']],
  OrvelFormats: ['shell/formats.js', ['track', 'bindLabel', 'watch', 'allow', 'apply', 'formatInfo', 'mountPicker']],
  OrvelCloseGuard: ['shell/close-guard.js', ['install', 'ask']],
  LossNotice: ['shell/loss-notice.js', []],
  RibbonFit: ['shell/ribbon-fit.js', ['relayout']],
  OrvelRibbonCollapse: ['shell/ribbon-collapse.js', ['init']],
  OrvelWheelZoom: ['shell/wheel-zoom.js', ['attach']],
  OrvelTitlebar: ['shell/titlebar.js', ['setTitle']],
  Panes: ['shell/panes.js', ['resizable']],
  Icons: ['shell/icons.js', ['apply']],
  ContextMenu: ['shell/context-menu.js', ['install']],
  // Stand-ins.
  PageCharts: ['charts.js', ['normalise', 'sample', 'seriesOf', 'sizeOf', 'toSvg', 'wordChart', 'wordCuts']],
  CiteSidebar: ['cite-sidebar.js', ['create']],
  Comments: ['comments.js', ['idsOf', 'newId', 'elementsFor', 'elementsById', 'textFor', 'textOf', 'wrap', 'unwrap', 'select',
    'focus', 'idsAt', 'ordered']],
  DocModel: ['docmodel.js', ['fillPreviews', 'imgTags', 'nearestLanguage', 'wordLanguage', 'scriptLanguagesOf', 'scriptFontsOf', 'lineNumbersOf',
    'sectionDirectionOf', 'protectionOf', 'settingsOf', 'tableStylesOf', 'widowDefaultOf', 'citePrint', 'bibPrint', 'citeFits',
    'keptBibliography', 'fromFlow', 'toFlow', 'toManifest', 'bodyLook', 'styleCss', 'looksOfCss', 'furnitureFromModel',
    'furnitureToModel', 'sectionFurnitureFromModel', 'reviewOf', 'runsOf', 'hex', 'esc', 'styleByName', 'styleForClass']],
  DocxParts: ['docx-parts.js', ['shapeIds', 'prune', 'fromModel', 'toPayload']],
  DocxPayload: ['docx-payload.js', ['build', 'facts', 'pictureSource', 'picturesLeftOut']],
  EmbeddedFonts: ['embedded-fonts.js', ['build', 'loads', 'pdfNote']],
  Equations: ['equations.js', ['render', 'tokenize', 'parse']],
  FontProducer: ['font-producer.js', ['prepare']],
  LayoutStamp: ['layout-stamp.js', ['stamp']],
  PageLines: ['line-numbers.js', ['apply', 'attach', 'entries', 'lineBoxes', 'remove']],
  Live: ['live.js', ['structure', 'footnotesIn', 'takeRecoveredNotes', 'pages', 'pageFinder', 'targets', 'placeAtCaret',
    'insertNote', 'insertXref', 'insertCaption', 'newContents', 'newBibliography', 'citationGroups', 'applyCitations',
    'contents', 'notes', 'noteFor', 'captions', 'xrefs', 'cleanHtml']],
  MarginSelect: ['margin-select.js', ['mount', 'init', 'press']],
  PageMarkdown: ['markdown.js', ['modelFromMarkdown', 'toMarkdown', 'exportLosses', 'fromMarkdown', 'inlineRuns', 'mergeRuns',
    'withoutHidden', 'withoutClosingHashes', 'withoutClosingBar']],
  Outline: ['outline.js', ['scan', 'render', 'setNumbering', 'listed', 'numberLabels']],
  PageMenu: ['page-menu.js', ['build']],
  PageView: ['page-view.js', ['mount', 'init', 'active', 'mode', 'setMode', 'afterZoom', 'follow', 'showElement']],
  SpellingDialog: ['spelling-dialog.js', ['open']],
  Spelling: ['spelling.js', ['attach']],
  PageTableResize: ['table-resize.js', ['attach']],
  TableStyles: ['table-styles.js', ['css', 'usageOf', 'parse']],
  PageTables: ['tables.js', ['insertRow', 'insertColumn', 'deleteRow', 'deleteColumn', 'merge', 'split', 'toggleHeader']],
  PageTabs: ['tabs.js', ['apply', 'plain', 'stopsOf', 'nextStop']],
  Track: ['track.js', ['newId', 'pointOf', 'nodeAt', 'blockText', 'markInserted', 'markDeleted', 'elementsFor', 'groups', 'resolve',
    'accept', 'reject', 'ids', 'idAt', 'live', 'madeHere']],
  WordFonts: ['word-fonts.js', ['load', 'loads']],
  PageWrap: ['wrap.js', ['fromImg', 'apply', 'markup', 'placeAnchored', 'strayShape']],
  OrvelAbout: ['shell/about.js', ['fill']],
  Account: ['shell/account.js', ['state', 'signIn', 'signOut', 'refresh', 'sessionEnded', 'entitlements']],
  OrvelFileWatch: ['shell/file-watch.js', ['install']],
  OrvelNameInDocuments: ['shell/name-in-documents.js', ['mount']],
  OrvelPhoneClipboard: ['shell/phone-clipboard.js', ['active', 'watch', 'paste']],
  RegistryMenu: ['shell/registry-menu.js', ['build']],
  OrvelReveal: ['shell/reveal.js', ['mount']],
  PageConvert: ['convert.js', ['run']],
};

// Stand-in values that are data, not operations: [global, member, type].
const DATA = [
  ['PageCharts', 'TYPES', 'array'], ['PageCharts', 'TYPE_NAMES', 'array'], ['PageCharts', 'WORD_TEXT', 'number'],
  ['Equations', 'PRESETS', 'array'], ['Equations', 'GREEK', 'object'], ['Equations', 'OPERATORS', 'object'],
  ['Live', 'CAPTION_KINDS', 'object'], ['Live', 'XREF_SHOW', 'object'], ['Outline', 'LEVELS', 'array'], ['PageLines', 'LAYER', 'string'], ['TableStyles', 'ID', 'object'],
  ['Track', 'SELECTOR', 'string'], ['Comments', 'ATTR', 'string'], ['WordFonts', 'STAND_INS', 'array'], ['PagePhoneCommands', 'COMMANDS', 'array'], ['DocModel', 'crop', 'object'], ['DocModel', 'STYLES', 'array'],
];

// What a handle a stand-in makes must answer: the changed-on-disk bar and the
// "Open containing folder" item are kept by the core and called without asking.
const HANDLES = [
  ['OrvelFileWatch', (m) => m.install({ invoke: () => Promise.resolve(null) }), ['track', 'beforeSave']],
  ['OrvelReveal', (m) => m.mount({}), ['refresh']],
  ['CiteSidebar', (m, w) => m.create({ root: w.document.createElement('aside'), invoke: () => Promise.resolve([]) }),
    ['open', 'close', 'documentChanged', 'setStyle']],
];

// Main-module function -> the files (by name prefix range) that own it.
// Where each function the core calls lives: the group of page/editor/ whose files declare it.
const OWNERS = {
  edit: 'core', pickedImage: 'core', isFormLocked: 'core', unlockForm: 'core', protectForm: 'core',
  removeProtection: 'core',
  handleShortcut: 'typing', wireFrame: 'typing', insertPictures: 'typing', editorHistory: 'typing',
  tracking: 'review', setTracking: 'review', newComment: 'review', caretPoint: 'review',
  trackReplaceSelection: 'review', trackInsertedSince: 'review', trackDelete: 'review', tellUntracked: 'review',
  trackAuthor: 'review', commentPaneOpen: 'core', renderComments: 'review', syncReviewerField: 'review',
  keepReviewer: 'review',
  loadState: 'files', newDocument: 'files', openPath: 'files', captionShows: 'files', save: 'files',
  documentHtml: 'files', withoutHiddenHtml: 'files', scanForFormat: 'files', writeOrvd: 'files',
  savingLosses: 'files', wireBackstage: 'files', wireAccount: 'files', closeAllModals: 'files',
  offerRecovery: 'files', discardRecovery: 'files', scheduleAutosave: 'files', writeRecoveryNow: 'files',
  flushRecovery: 'files', showBackstage: 'files', backstageOpen: 'files', forgetTabBeforeBackstage: 'files',
  openWord: 'files', importDocx: 'files', importMarkdown: 'files', exportDocx: 'files', exportMarkdown: 'files',
  writeMarkdown: 'files', importMarkdownFile: 'files', describeExport: 'files', remember: 'files',
  renderRecent: 'files', showAccount: 'files', writeDocx: 'files',
  scheduleCitations: 'cite', refreshCitationsPart: 'cite',
  repaginate: 'layout', scheduleRepaginate: 'layout', startSpelling: 'layout', writePdf: 'layout',
  paginatedDocument: 'layout', paginatedDocuments: 'layout', pageStartIds: 'layout', nameBlocks: 'layout',
  frameWidth: 'layout', sectionPrintCss: 'layout', printDocument: 'layout', applyPage: 'layout',
  drawLineNumbers: 'layout', compareLayoutStamp: 'layout', layoutIfPending: 'layout', exportPdf: 'layout',
  setZoom: 'layout', applyZoom: 'layout', watchFrameWheel: 'layout', openFurnitureDialog: 'layout',
  pruneSections: 'insert', watchNoteCancel: 'insert', redrawCharts: 'insert', openEquation: 'insert',
  openChart: 'insert', openSectionDialog: 'insert', openNoteEditor: 'insert', insertNote: 'insert',
  openXrefDialog: 'insert', openLinkModal: 'insert',
  applyIcons: 'ribbon', wireRibbon: 'ribbon', documentMenu: 'ribbon', phonePaste: 'ribbon',
};

// What the page core itself provides to everyone else.
const CORE = ['el', 'invoke', 'toast', 'openModal', 'closeModal', 'setButtonLabel', 'markDirty', 'fileLabel',
  'remembered', 'pickFile', 'pickSave', 'adoptTitle', 'withTitle', 'headingTitle', 'mount', 'setDocument',
  'underPolicy', 'chromeCss', 'bundledFonts', 'bundledFace', 'keepTripleClickInBlock', 'formatId',
  'featureAllowed', 'applyFormat', 'toggleTheme', 'setRibbonPosition', 'start', 'boot'];

// The functions a file of page/editor/ declares at its top level.
function declaredIn(file) {
  const text = fs.readFileSync(path.join(PAGE_DIR, file), 'utf8');
  return new Set(Array.from(text.matchAll(/^ {2}(?:async )?function (\w+)\(/gm), (m) => m[1]));
}

function constIn(file, name) {
  return new RegExp('^ {2}const ' + name + ' ', 'm').test(fs.readFileSync(path.join(PAGE_DIR, file), 'utf8'));
}

test('each module the core calls publishes the members it uses', async () => {
  const page = loadPage({ only: require('../lib/page-env.js').scriptList(require('../lib/page-env.js').INDEX).filter((s) => !s.startsWith('editor/')) });
  for (const [global, [file, members]] of Object.entries(MODULES)) {
    const value = page.window[global];
    assert.ok(value, global + ' must be published by ' + file);
    for (const member of members) assert.equal(typeof value[member], 'function', global + '.' + member + ' (' + file + ')');
  }
  for (const [global, member, type] of DATA) {
    const value = page.window[global][member];
    assert.equal(Array.isArray(value) ? 'array' : typeof value, type, global + '.' + member);
  }
  for (const [global, make, members] of HANDLES) {
    const handle = await make(page.window[global], page.window);
    for (const member of members) assert.equal(typeof handle[member], 'function', global + ' handle .' + member);
  }
  page.window.close();
});

test('each editor function the core calls is declared by its group', () => {
  const files = editorScripts();
  for (const [name, group] of Object.entries(OWNERS)) {
    const owners = files.filter((f) => groupOf('page/' + f) === group);
    assert.ok(owners.some((f) => declaredIn(f).has(name)), name + ' must be declared in page/editor/' + group + '/');
  }
  // The context, the core group and boot hold the page core.
  const core = files.filter((f) => ['context', 'core', 'boot'].includes(groupOf('page/' + f)));
  for (const name of CORE) assert.ok(core.some((f) => declaredIn(f).has(name) || constIn(f, name)), name);
});

// The context's markDirty and scheduleLayout hand the call to the group that does the work.
test('no function is declared twice across the editor', () => {
  const where = new Map();
  for (const f of editorScripts().filter((src) => src !== 'editor/context.js')) {
    for (const name of declaredIn(f)) {
      assert.ok(!where.has(name), name + ' is declared in ' + where.get(name) + ' and ' + f);
      where.set(name, f);
    }
  }
});
