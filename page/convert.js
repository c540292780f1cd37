// PageConvert: the page's side of a headless conversion. Given the job, it
// opens the input with the editor's own opening road, writes the output with
// its own export or save road, and reports the outcome with `convert_done`,
// which ends the process. Nobody can answer a question in a conversion: the
// roads are told so (`convert: true`) and fail instead of asking.
(function (root) {
  'use strict';

  // A failure of the conversion with its outcome code; any other error that
  // reaches the driver is code "failed", whatever properties it carries.
  class ConversionFailure extends Error {
    constructor(code, message) {
      super(message);
      this.outcomeCode = code;
    }
  }

  // A failure as one sentence: its message, else the value itself, else
  // "unknown error", without a leading "Error: ".
  function sentence(err) {
    let text;
    if (err && typeof err.message === 'string' && err.message) text = err.message;
    else if (err !== undefined && err !== null && String(err) !== '') text = String(err);
    else text = 'unknown error';
    return text.replace(/^Error: /, '');
  }

  function now() {
    return typeof performance !== 'undefined' ? performance.now() : Date.now();
  }

  function optionsOf(job) {
    return job && job.options && typeof job.options === 'object' ? job.options : {};
  }

  // Why the file `input` could not be opened, without the words a reader's
  // refusal begins with when they name that file again: the Word reader's
  // "{name} was not opened: " and "{name} is not readable: ", and the file
  // reads' "cannot open {path}: " and "cannot read {path}: " (the path as
  // given, or an absolute one ending in the file's name). After "Ruze could
  // not open {input}: " they said the same twice.
  function openCause(input, text) {
    const name = input.slice(input.lastIndexOf('/') + 1);
    for (const subject of [name + ' was not opened: ', name + ' is not readable: ']) {
      if (name && text.startsWith(subject)) return text.slice(subject.length);
    }
    for (const verb of ['cannot open ', 'cannot read ']) {
      if (!text.startsWith(verb)) continue;
      const rest = text.slice(verb.length);
      if (rest.startsWith(input + ': ')) return rest.slice(input.length + 2);
      const end = rest.indexOf('/' + name + ': ');
      if (name && rest.startsWith('/') && end >= 0) return rest.slice(end + name.length + 3);
    }
    return text;
  }

  async function openInput(given, api, notes) {
    const input = given.job.input;
    try {
      await api.openPath(given.input.id, { convert: true, collect: notes, as: given.job.from });
    } catch (err) {
      throw new ConversionFailure('unreadable', 'Ruze could not open ' + input + ': ' + openCause(input, sentence(err)));
    }
    if (!api.state.ready || !api.state.flow) throw new ConversionFailure('unreadable', 'Ruze read nothing from ' + input);
  }

  async function writeOutput(given, api, notes, stages) {
    const job = given.job;
    const id = given.output.id;
    if (job.to === 'pdf') {
      const backgrounds = optionsOf(job).backgrounds;
      if (backgrounds === true || backgrounds === false) {
        const m = api.state.manifest;
        if (!m.furniture || typeof m.furniture !== 'object') m.furniture = {};
        m.furniture.printBackgrounds = backgrounds;
      }
      await api.writePdf(id, { convert: true, stages });
      const finishing = now();
      const pages = await api.invoke('convert_finish_pdf');
      stages.finish = now() - finishing;
      return { ok: true, pages, notes };
    }
    if (job.to === 'docx') {
      await api.redrawCharts();
      const losses = await api.savingLosses('docx', false);
      const sentences = losses && Array.isArray(losses.sentences) ? losses.sentences : [];
      for (const what of sentences) notes.push({ kind: 'lost', what: String(what) });
      await api.writeDocx(id, { convert: true, collect: notes });
      return { ok: true, notes };
    }
    if ((await api.writeOrvd(id, { convert: true })) === false) throw new Error('nothing was written');
    return { ok: true, notes };
  }

  async function convert(given, api, notes, stages) {
    // The editor's state says what the job writes: a job to PDF lays the
    // document out for paper only, and no job checks spelling.
    api.state.converting = given.job.to;
    api.fileNames[given.input.id] = given.input.name;
    api.fileNames[given.output.id] = given.output.name;
    const opening = now();
    await openInput(given, api, notes);
    stages.open = now() - opening;
    try {
      return await writeOutput(given, api, notes, stages);
    } catch (err) {
      throw new ConversionFailure('export', 'Ruze could not write ' + given.job.output + ': ' + sentence(err));
    }
  }

  const PageConvert = {
    // Runs the job and reports; resolves once the report is sent (the
    // native side ends the process on it).
    // The report carries how long each stage took (ms; `boot` from the
    // page's start to the job), which the native side keeps only when a
    // benchmark asks for it.
    async run(given, api) {
      const notes = [];
      const stages = { boot: now() };
      let outcome;
      try {
        outcome = await convert(given, api, notes, stages);
      } catch (err) {
        const code = err instanceof ConversionFailure ? err.outcomeCode : 'failed';
        outcome = { ok: false, error: sentence(err), code, notes };
      }
      return api.invoke('convert_done', { outcome, stages }).catch(() => null);
    },
    sentence,
  };

  root.PageConvert = PageConvert;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageConvert;
})(typeof window !== 'undefined' ? window : globalThis);
