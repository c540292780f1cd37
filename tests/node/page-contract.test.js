'use strict';
// What the editor's core calls on the page's other modules and on the main
// module's functions owned by other parts of the editor. Several files here are
// least forms that later work replaces; this table says which file must keep
// providing each name, so a replacement cannot drop one the core relies on.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { loadPage } = require('../lib/page-env.js');
const { PAGE_DIR } = require('../lib/serve-page.js');

// Global object -> [file, members the core calls].
const MODULES = {
  DocIO: ['docio.js', ['invoke', 'openUrl']],
  PageDoc: ['page-doc.js', ['parse', 'serialise', 'firstElement']],
  Paginate: ['paginate.js', ['geometry', 'useDocument', 'normalise']],
  Commands: ['commands.js', ['init', 'wordCount']],
  History: ['history.js', ['create']],
  Ulid: ['shell/ulid.js', []],
  BlockIds: ['shell/block-ids.js', []],
  PageControls: ['content-controls.js', []],
  DocProtect: ['doc-protect.js', []],
  DocSanitise: ['doc-sanitise.js', []],
  Paste: ['paste.js', []],
  ClipboardImages: ['shell/clipboard-images.js', []],
  OrvelFormats: ['shell/formats.js', ['track', 'bindLabel', 'watch', 'allow', 'apply', 'formatInfo']],
  OrvelCloseGuard: ['shell/close-guard.js', ['install']],
  LossNotice: ['shell/loss-notice.js', []],
  PageView: ['page-view.js', ['mount']],
  MarginSelect: ['margin-select.js', ['mount']],
  PageWrap: ['wrap.js', []],
  RibbonFit: ['shell/ribbon-fit.js', ['relayout']],
  OrvelRibbonCollapse: ['shell/ribbon-collapse.js', ['init']],
  OrvelWheelZoom: ['shell/wheel-zoom.js', ['attach']],
  OrvelFileWatch: ['shell/file-watch.js', ['install']],
  PageConvert: ['convert.js', ['run']],
  OrvelTitlebar: ['shell/titlebar.js', ['setTitle']],
  Panes: ['shell/panes.js', ['resizable']],
  Icons: ['shell/icons.js', ['apply']],
  ContextMenu: ['shell/context-menu.js', ['install']],
};

// Main-module function -> the files (by name prefix range) that own it.
const OWNERS = {
  edit: ['50', '59'], handleShortcut: ['50', '59'], wireFrame: ['50', '59'],
  isFormLocked: ['50', '59'], unlockForm: ['50', '59'], protectForm: ['50', '59'], removeProtection: ['50', '59'],
  loadState: ['60', '69'], newDocument: ['60', '69'], openPath: ['60', '69'], captionShows: ['60', '69'],
  save: ['60', '69'], documentHtml: ['60', '69'], withoutHiddenHtml: ['60', '69'], scanForFormat: ['60', '69'],
  writeOrvd: ['60', '69'], savingLosses: ['60', '69'], wireBackstage: ['60', '69'], wireAccount: ['60', '69'],
  closeAllModals: ['60', '69'], offerRecovery: ['60', '69'], discardRecovery: ['60', '69'],
  scheduleAutosave: ['60', '69'], writeRecoveryNow: ['60', '69'],
  repaginate: ['70', '79'], scheduleRepaginate: ['70', '79'], startSpelling: ['70', '79'], writePdf: ['70', '79'],
  writeDocx: ['70', '79'], paginatedDocument: ['70', '79'], paginatedDocuments: ['70', '79'], pageStartIds: ['70', '79'],
  frameWidth: ['70', '79'], sectionPrintCss: ['70', '79'],
  applyIcons: ['80', '89'], wireRibbon: ['80', '89'], watchNoteCancel: ['80', '89'], setZoom: ['80', '89'],
  applyZoom: ['80', '89'], watchFrameWheel: ['80', '89'], redrawCharts: ['80', '89'],
};

// What the page core itself provides to everyone else.
const CORE = ['el', 'invoke', 'toast', 'openModal', 'closeModal', 'setButtonLabel', 'markDirty', 'fileLabel',
  'remembered', 'pickFile', 'pickSave', 'adoptTitle', 'withTitle', 'headingTitle', 'mount', 'setDocument',
  'underPolicy', 'chromeCss', 'bundledFonts', 'bundledFace', 'keepTripleClickInBlock', 'formatId',
  'featureAllowed', 'applyFormat', 'toggleTheme', 'setRibbonPosition', 'start', 'boot'];

function declaredIn(file) {
  const text = fs.readFileSync(path.join(PAGE_DIR, 'main', file), 'utf8');
  return new Set(Array.from(text.matchAll(/^(?:async )?function (\w+)\(/gm), (m) => m[1]));
}

test('each module the core calls publishes the members it uses', () => {
  const page = loadPage({ only: require('../lib/page-env.js').scriptList(require('../lib/page-env.js').INDEX).filter((s) => s !== 'main.js') });
  for (const [global, [file, members]] of Object.entries(MODULES)) {
    const value = page.window[global];
    assert.ok(value, global + ' must be published by ' + file);
    for (const member of members) assert.equal(typeof value[member], 'function', global + '.' + member + ' (' + file + ')');
  }
  page.window.close();
});

test('each main-module function the core calls is declared by its owner', () => {
  const files = fs.readdirSync(path.join(PAGE_DIR, 'main')).filter((f) => f.endsWith('.js')).sort();
  for (const [name, [from, to]] of Object.entries(OWNERS)) {
    const owners = files.filter((f) => f.slice(0, 2) >= from && f.slice(0, 2) <= to);
    assert.ok(owners.some((f) => declaredIn(f).has(name)), name + ' must be declared in page/main/' + from + '-..' + to + '-');
  }
  const core = files.filter((f) => f.slice(0, 2) >= '10' && f.slice(0, 2) <= '49' || f === '90-boot.js');
  for (const name of CORE) {
    assert.ok(core.some((f) => declaredIn(f).has(name) || new RegExp('^const ' + name + ' ', 'm').test(fs.readFileSync(path.join(PAGE_DIR, 'main', f), 'utf8'))), name);
  }
});

test('no function is declared twice across the main module', () => {
  const files = fs.readdirSync(path.join(PAGE_DIR, 'main')).filter((f) => f.endsWith('.js'));
  const where = new Map();
  for (const f of files) {
    for (const name of declaredIn(f)) {
      assert.ok(!where.has(name), name + ' is declared in ' + where.get(name) + ' and ' + f);
      where.set(name, f);
    }
  }
});
