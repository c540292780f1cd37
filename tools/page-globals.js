'use strict';
// The editor page's global names, in one place.
//
// Page scripts talk to each other only through window globals: each module
// publishes one object (or function) under its name, and the scripts loaded
// after it read that name. The shell adds its own interface object before the
// page's first script runs. ESLint declares exactly these names for page
// scripts (eslint.config.js), so a name read but declared nowhere fails lint;
// tests/node/page-globals.test.js checks that each module name is published by
// the file named here and by no other.

// Global name -> the page script (under page/) that publishes it.
const published = {
  OrvelTitlebar: 'shell/titlebar.js',
  Icons: 'shell/icons.js',
  ShellIcons: 'shell/icons.js',
  ContextMenu: 'shell/context-menu.js',
  PageText: 'text.js',
  Account: 'shell/account.js',
  Ulid: 'shell/ulid.js',
  BlockIds: 'shell/block-ids.js',
  PageDoc: 'page-doc.js',
  Equations: 'equations.js',
  PageCharts: 'charts.js',
  PageWrap: 'wrap.js',
  DocModel: 'docmodel.js',
  PageMarkdown: 'markdown.js',
  Spelling: 'spelling.js',
  SpellingDialog: 'spelling-dialog.js',
  Paste: 'paste.js',
  DocSanitise: 'doc-sanitise.js',
  PageGeometry: 'paginate-geometry.js',
  PagePlan: 'paginate-plan.js',
  PaginateFlow: 'paginate-flow.js',
  PaginateCaret: 'paginate-caret.js',
  PaginateCut: 'paginate-cut.js',
  PaginateSections: 'paginate-sections.js',
  PaginateMeasure: 'paginate-measure.js',
  PassPageEnd: 'paginate-page-end.js',
  PassResume: 'paginate-resume.js',
  PagePass: 'paginate-pass.js',
  Paginate: 'paginate.js',
  PageView: 'page-view.js',
  MarginSelect: 'margin-select.js',
  PageTables: 'tables.js',
  PageTableResize: 'table-resize.js',
  TableStyles: 'table-styles.js',
  BlockMemo: 'block-memo.js',
  PictureSources: 'picture-sources.js',
  CommandsFlow: 'commands/flow.js',
  CommandsStyles: 'commands/styles.js',
  CommandsMarks: 'commands/marks.js',
  CommandsLists: 'commands/lists.js',
  CommandsSelecting: 'commands/selecting.js',
  CommandsInsert: 'commands/insert.js',
  CommandsColumns: 'commands/columns.js',
  CommandsInline: 'commands/inline.js',
  CommandsCitations: 'commands/citations.js',
  Commands: 'commands/commands.js',
  History: 'history.js',
  ClipboardImages: 'shell/clipboard-images.js',
  FontEmbed: 'font-embed.js',
  FontProducer: 'font-producer.js',
  LayoutStamp: 'layout-stamp.js',
  DocIO: 'docio.js',
  DocxPayload: 'docx-payload.js',
  DocxParts: 'docx-parts.js',
  Outline: 'outline.js',
  PageControls: 'content-controls.js',
  DocProtect: 'doc-protect.js',
  PageLines: 'line-numbers.js',
  PageTabs: 'tabs.js',
  Live: 'live.js',
  Comments: 'comments.js',
  Track: 'track.js',
  OrvelUpdateGate: 'shell/update-gate.js',
  checkForUpdates: 'updates.js',
  RibbonFit: 'shell/ribbon-fit.js',
  OrvelRibbonCollapse: 'shell/ribbon-collapse.js',
  RibbonSlots: 'shell/ribbon-slots.js',
  RegistryMenu: 'shell/registry-menu.js',
  RibbonMobile: 'shell/ribbon-mobile.js',
  LossNotice: 'shell/loss-notice.js',
  OrvelPhoneClipboard: 'shell/phone-clipboard.js',
  PagePhoneCommands: 'phone-commands.js',
  PageMenu: 'page-menu.js',
  CiteSidebar: 'cite-sidebar.js',
  Panes: 'shell/panes.js',
  OrvelWheelZoom: 'shell/wheel-zoom.js',
  OrvelAbout: 'shell/about.js',
  OrvelCloseGuard: 'shell/close-guard.js',
  OrvelReveal: 'shell/reveal.js',
  OrvelNameInDocuments: 'shell/name-in-documents.js',
  OrvelFileWatch: 'shell/file-watch.js',
  OrvelFormats: 'shell/formats.js',
  WordFonts: 'word-fonts.js',
  EmbeddedFonts: 'embedded-fonts.js',
  PageConvert: 'convert.js',
  // The shell kit's theme preference, for windows other than the editor's.
  OrvelThemePref: 'shell/theme-pref.js',
  // The editor (page/editor/): its context, then one object for each file of
  // its groups, lowest group first.
  EditorContext: 'editor/context.js',
  EditorFrame: 'editor/core/frame.js',
  EditorNotices: 'editor/core/notices.js',
  EditorTitle: 'editor/core/title.js',
  EditorPanes: 'editor/core/panes.js',
  EditorPrefs: 'editor/core/prefs.js',
  EditorEdit: 'editor/core/edit.js',
  EditorCaret: 'editor/core/caret.js',
  EditorLayout: 'editor/layout/layout.js',
  EditorPageSections: 'editor/layout/page-sections.js',
  EditorFurniture: 'editor/layout/page-furniture.js',
  EditorLinesStamp: 'editor/layout/lines-and-stamp.js',
  EditorPageSetup: 'editor/layout/page-setup.js',
  EditorExport: 'editor/layout/export.js',
  EditorZoom: 'editor/layout/zoom.js',
  EditorReview: 'editor/review/review.js',
  EditorInsert: 'editor/insert/insert.js',
  EditorInsertDialogs: 'editor/insert/insert-dialogs.js',
  EditorDocumentDialogs: 'editor/insert/document-dialogs.js',
  EditorCitations: 'editor/cite/citations.js',
  EditorFiles: 'editor/files/files.js',
  EditorRecovery: 'editor/files/recovery.js',
  EditorWord: 'editor/files/word.js',
  EditorMarkdown: 'editor/files/markdown.js',
  EditorFilePage: 'editor/files/file-page.js',
  EditorEvents: 'editor/typing/events.js',
  EditorShortcuts: 'editor/typing/shortcuts.js',
  EditorClipboard: 'editor/typing/clipboard.js',
  EditorPointer: 'editor/typing/pointer.js',
  EditorUndo: 'editor/typing/undo.js',
  EditorTypingHost: 'editor/typing/typing-host.js',
  EditorDialogFocus: 'editor/ribbon/dialog-focus.js',
  EditorRibbon: 'editor/ribbon/ribbon.js',
  EditorRibbonState: 'editor/ribbon/ribbon-state.js',
  EditorHome: 'editor/ribbon/home.js',
  EditorFind: 'editor/ribbon/find.js',
  EditorPainter: 'editor/ribbon/painter.js',
  EditorIcons: 'editor/ribbon/icons.js',
  EditorContextMenu: 'editor/ribbon/context-menu.js',
  EditorObjectTabs: 'editor/ribbon/object-tabs.js',
  EditorTabs: 'editor/ribbon/tabs.js',
  EditorBoot: 'editor/boot/boot.js',
  // The editor's scripting surface, its hook for the recovery copy and, under
  // a phone host only, the reading view's switch.
  RuvivUdod: 'editor/boot/boot.js',
  __orvelFlushRecovery: 'editor/boot/boot.js',
  __orvelSetView: 'editor/boot/boot.js',
};

// Names the page reads but does not make: the shell's interface object, made
// by a user script before the page's scripts run.
const shell = {
  __ORVEL__: 'the shell: the page\'s interface object to the native side',
  __ORVEL_START__: 'the shell: the replies to the start-up commands, handed over with the page',
};

// ESLint's form: every name read-only to the scripts that read it.
function eslintGlobals() {
  const out = {};
  for (const name of Object.keys(published)) out[name] = 'readonly';
  for (const name of Object.keys(shell)) out[name] = 'readonly';
  return out;
}

module.exports = { published, shell, eslintGlobals };
