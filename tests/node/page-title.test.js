'use strict';
// File names, the document's title, the save status and the window title.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, until } = require('../lib/page-env.js');

const EXPOSE = ['state', 'fileLabel', 'remembered', 'headingTitle', 'adoptTitle', 'withTitle', 'markDirty', 'cutToLimit', 'pickFile'];
const ID = 'f' + 'ab'.repeat(16);

async function ready(options) {
  const page = loadPage(Object.assign({ expose: EXPOSE }, options));
  await until(() => page.window.__core.state.ready, 15000, 'the first document');
  return page;
}

test('a file reads as the name it was chosen by, never as its id', async () => {
  const page = await ready();
  const core = page.window.__core;
  core.remembered({ id: ID, name: 'Thesis.orvd' });
  const other = 'f' + 'cd'.repeat(16);
  const cases = [
    [undefined, '', 'the document'],
    ['', 'Open.orvd', 'the document'],
    [ID, '', 'Thesis.orvd'],
    [other, 'Open.orvd', 'Open.orvd'],
    [other, '', 'the document'],
    ['/home/ana/Letters/Draft.orvd', '', 'Draft.orvd'],
    ['C:\\Users\\ana\\Draft.docx', '', 'Draft.docx'],
    ['/tmp/' + 'A'.repeat(16), 'Open.orvd', 'Open.orvd'],
    ['/tmp/' + 'A'.repeat(15), 'Open.orvd', 'A'.repeat(15)],
  ];
  for (const [given, docName, expected] of cases) {
    core.state.docName = docName;
    assert.equal(core.fileLabel(given), expected, JSON.stringify(given));
  }
  core.state.path = 'f' + 'ef'.repeat(16);
  core.state.docName = 'Current.orvd';
  assert.equal(core.fileLabel(core.state.path), 'Current.orvd');
  page.window.close();
});

test('the save status and window title follow the changed flag and whether the document was ever saved', async () => {
  const page = await ready();
  const core = page.window.__core;
  const status = page.document.getElementById('status-saved');
  const cases = [
    ['', false, 'Not saved yet', 'unsaved', 'Untitled document — Ruze'],
    ['', true, 'Unsaved', 'unsaved', '• Untitled document — Ruze'],
    [ID, false, 'Saved', 'saved', 'Untitled document — Ruze'],
    [ID, true, 'Unsaved', 'unsaved', '• Untitled document — Ruze'],
  ];
  for (const [path, dirty, text, cls, title] of cases) {
    core.state.path = path;
    const revision = core.state.revision || 0;
    core.markDirty(dirty);
    assert.equal(status.textContent, text);
    assert.equal(status.className, cls);
    assert.equal(page.document.title, title);
    assert.equal(core.state.revision || 0, revision + (dirty ? 1 : 0), 'the revision grows with every change only');
  }
  page.window.close();
});

test('a title taken from the heading follows it; a typed title stays', async () => {
  const page = await ready();
  const core = page.window.__core;
  const flow = core.state.flow;
  flow.innerHTML = '<p class="s-body">intro</p><h1 class="s-title">  Annual\n  report </h1>';
  assert.equal(core.headingTitle(), 'Annual report');
  core.markDirty(true);
  assert.equal(page.document.title, '• Annual report — Ruze');
  assert.equal(core.state.manifest.title, 'Annual report');
  assert.equal(page.document.getElementById('meta-title').value, 'Annual report');
  flow.querySelector('h1').textContent = 'Annual report 2026';
  assert.equal(core.adoptTitle(), 'Annual report 2026', 'the heading is taken again as it reads now');
  page.document.getElementById('meta-title').value = 'My title';
  assert.equal(core.adoptTitle(), 'My title');
  flow.querySelector('h1').textContent = 'Something else';
  assert.equal(core.adoptTitle(), 'My title', 'a typed title is never replaced');
  page.window.close();
});

test('a long heading is cut to 120 code units without splitting a character', async () => {
  const page = await ready();
  const core = page.window.__core;
  const flow = core.state.flow;
  flow.innerHTML = '<h1 class="s-h1">' + 'x'.repeat(150) + '</h1>';
  assert.equal(core.headingTitle(), 'x'.repeat(120));
  flow.innerHTML = '<h1 class="s-h1">' + 'x'.repeat(119) + '😀 tail</h1>';
  assert.equal(core.headingTitle(), 'x'.repeat(119), 'no half of a surrogate pair');
  flow.innerHTML = '<h1 class="s-h1">' + 'x'.repeat(119) + 'e\u0301 tail</h1>';
  assert.equal(core.headingTitle(), 'x'.repeat(119), 'no letter without its accent');
  assert.equal(core.cutToLimit('ab', 120), 'ab');
  page.window.close();
});

test('withTitle changes only the title element\'s text, found as a parser finds it', async () => {
  const page = await ready();
  const core = page.window.__core;
  core.state.manifest.title = 'Tom & Jerry <draft>';
  page.document.getElementById('meta-title').value = 'Tom & Jerry <draft>';
  const esc = 'Tom &amp; Jerry &lt;draft&gt;';
  const cases = [
    ['<html><head><title>Old</title></head><body>x</body></html>', '<html><head><title>' + esc + '</title></head><body>x</body></html>'],
    ['<!DOCTYPE html>\n<HTML><Head>\n<TITLE lang="en">Old</TITLE>\n</Head></HTML>', '<!DOCTYPE html>\n<HTML><Head>\n<TITLE lang="en">' + esc + '</TITLE>\n</Head></HTML>'],
    ['<head><!-- <title>no</title> --><title>Old</title></head>', '<head><!-- <title>no</title> --><title>' + esc + '</title></head>'],
    ['<head><script>"<title>no</title>"</script><title>Old</title></head>', '<head><script>"<title>no</title>"</script><title>' + esc + '</title></head>'],
    ['<head><meta content="<title>no</title>"><title>Old</title></head>', '<head><meta content="<title>no</title>"><title>' + esc + '</title></head>'],
    ['<head><style>p::after{content:"<title>"}</style><title></title></head>', '<head><style>p::after{content:"<title>"}</style><title>' + esc + '</title></head>'],
  ];
  for (const [input, expected] of cases) assert.equal(core.withTitle(input), expected, input);
  for (const unchanged of [
    '<html><head><meta charset="utf-8"></head><body><p>no title</p></body></html>',
    '<head><!-- <title>only in a comment</title> --></head>',
    '<head></head><body><textarea><title>typed</title></textarea></body>',
    '<html><head><meta charset="utf-8"></head><body><svg><title>A picture</title></svg></body></html>',
    '<html><head></head><p>First</p><title>late</title></html>',
    'Words first <title>not the head\'s</title>',
  ]) {
    assert.equal(core.withTitle(unchanged), unchanged, unchanged);
  }
  core.state.manifest.title = '';
  core.state.autoTitle = null;
  page.document.getElementById('meta-title').value = '';
  assert.equal(core.withTitle('<title>Old</title>'), '<title>Old</title>', 'no title to give: unchanged');
  page.window.close();
});

test('a chooser error is said and reads as a cancel; a reply\'s name is remembered', async () => {
  const { fakeShell } = require('../lib/page-env.js');
  const shell = fakeShell({
    now_iso: '2026-12-17T10:00:00+00:00', convert_job: null, launch_document: null, launch_refusal: null, read_recovery: null,
    pick_file: (args) => (args.name === 'Broken' ? new Error('x') : { id: ID, name: 'Chosen.orvd' }),
  });
  shell.invoke = ((inner) => (cmd, args) => (cmd === 'pick_file' && args.name === 'Broken' ? Promise.reject('The chooser could not open') : inner(cmd, args)))(shell.invoke.bind(shell));
  const page = await ready({ shell });
  const core = page.window.__core;
  assert.equal(await core.pickFile('Broken', ['orvd']), null);
  const notes = Array.from(page.document.querySelectorAll('.toast.error'), (t) => t.textContent);
  assert.deepEqual(notes, ['The chooser could not open']);
  const reply = await core.pickFile('Documents', ['orvd']);
  assert.equal(reply.name, 'Chosen.orvd');
  assert.equal(core.fileNames[ID], 'Chosen.orvd');
  page.window.close();
});
