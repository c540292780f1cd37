// The comment threads and tracked changes of a Word document's model, in the
// page's own form.

// A paragraph id as Word writes them: eight hexadecimal digits below 80000000.
function paraIdOk(v) { return typeof v === 'string' && /^[0-9A-Fa-f]{8}$/.test(v) && parseInt(v, 16) < 0x80000000; }

function reviewOf(model) {
  const m = isObject(model) ? model : {};
  const comments = [];
  for (const t of list(m.comments)) {
    if (!isObject(t) || typeof t.id !== 'string' || !t.id) continue;
    const thread = { id: t.id, author: text(t.author), at: text(t.at), text: text(t.text), resolved: Boolean(t.resolved) };
    if (paraIdOk(t.para)) thread.para = t.para;
    thread.replies = list(t.replies).filter((r) => isObject(r) && typeof r.id === 'string' && r.id).map((r) => {
      const reply = { id: r.id, author: text(r.author), at: text(r.at), text: text(r.text) };
      if (paraIdOk(r.para)) reply.para = r.para;
      return reply;
    });
    comments.push(thread);
  }
  const changes = {};
  for (const c of list(m.changes)) {
    if (!isObject(c) || typeof c.id !== 'string' || !c.id) continue;
    Object.defineProperty(changes, c.id, {
      value: { id: c.id, kind: c.kind === 'del' ? 'del' : 'ins', author: text(c.author), at: text(c.at) },
      enumerable: true, writable: true, configurable: true,
    });
  }
  return { comments: comments, changes: changes };
}
