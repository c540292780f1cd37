// Markdown files: the export from the File page and Save as, and the import
// from the File page. Both go through the interchange model: the flow is read
// into a model and written as Markdown; a Markdown file is read into a model
// and becomes a new, unsaved document through the same reading as "Import
// HTML or text" gives a .md file, so the two buttons give the same document.
(function (root) {
  'use strict';

  const { invoke, state, toast } = EditorContext;

  // Writes the document as Markdown to a target id. A failure is said as an
  // error notice; in every case the pages are laid out again.
  async function writeMarkdown(id) {
    try {
      if (!state.ready || !state.flow) throw new Error('There is no document open');
      await EditorFrame.wholeFlowNow();
      Paginate.normalise(state.flow);
      const model = EditorFiles.flowModel(state.flow);
      await invoke('write_text_file', { id, text: PageMarkdown.toMarkdown(model) });
      toast('Saved ' + EditorTitle.fileLabel(id), 'success');
    } catch (err) {
      toast(EditorNotices.failureText(err), 'error');
    } finally {
      EditorLayout.repaginate();
    }
  }

  async function exportMarkdown() {
    if (!state.ready) return;
    const chosen = await EditorTitle.pickSave('Markdown', ['md'], (EditorTitle.adoptTitle() || 'document') + '.md');
    if (!chosen) return;
    await writeMarkdown(chosen.id);
  }

  // Imports a file by id, read as Markdown whatever its name, as a new, unsaved
  // document titled by its first heading or else by its name.
  // The opening card shows while it is read and laid out.
  async function importMarkdownFile(id) {
    const label = EditorTitle.fileLabel(id);
    EditorNotices.opening.show(label);
    const shown = EditorNotices.opening.shows;
    try {
      const opening = EditorFiles.cancellableOpening(label, false);
      const text = await opening.read(invoke('read_text_file', { id }));
      if (typeof text !== 'string') return opening.cancelled();
      const loaded = DocIO.fromMarkdown(text, EditorFiles.chosenName(id) || label);
      await opening.laying(loaded.html);
      if (!(await opening.mount(loaded))) return opening.cancelled();
      EditorFiles.leaveFilePage();
      // Said once every block is read (a long file's rest is read as it goes in).
      if (!(await EditorFiles.whenWhole())) return;
      const notes = (loaded.importNotes || []).map(EditorFilePage.asSentence);
      toast('Imported ' + label + ', ' + loaded.blockCount + ' blocks' + (notes.length ? '. ' + notes.join(' ') : ''), 'success');
    } catch (err) {
      toast(EditorNotices.failureText(err), 'error');
    } finally {
      EditorFiles.hideCardWhenWhole(shown);
    }
  }

  async function importMarkdown() {
    const chosen = await EditorTitle.pickFile('Markdown', ['md', 'markdown', 'mdown', 'txt']);
    if (!chosen) return false;
    return EditorFiles.replaceGuard('importing another document', () => importMarkdownFile(chosen.id));
  }

  root.EditorMarkdown = { exportMarkdown, importMarkdown, writeMarkdown };
})(typeof window !== 'undefined' ? window : globalThis);
