// The model as the native side hands it over: {records, root, model}, where
// `model` leaves out every key whose value is its record's default, and
// `records` says, for each record by name, its keys in order, the defaults'
// JSON and the shape of each value holding records (a record's name,
// ["list", shape], ["map", shape] or ["pair", shape, shape]). Filled back,
// each record has the very keys, in the very order, the full form would give.

// A default's own copy: a list or object default is never shared between
// records, which the page may change.
function defaultCopy(v) {
  if (v === null || typeof v !== 'object') return v;
  if (Array.isArray(v)) return v.map(defaultCopy);
  const out = {};
  Object.keys(v).forEach((k) => { out[k] = defaultCopy(v[k]); });
  return out;
}

function filledValue(v, shape, records) {
  if (!shape || v === null || typeof v !== 'object') return v;
  if (typeof shape === 'string') return filledRecord(v, shape, records);
  if (shape[0] === 'list' && Array.isArray(v)) {
    for (let i = 0; i < v.length; i++) v[i] = filledValue(v[i], shape[1], records);
  } else if (shape[0] === 'map' && !Array.isArray(v)) {
    Object.keys(v).forEach((k) => { v[k] = filledValue(v[k], shape[1], records); });
  } else if (shape[0] === 'pair' && Array.isArray(v)) {
    v[0] = filledValue(v[0], shape[1], records);
    v[1] = filledValue(v[1], shape[2], records);
  }
  return v;
}

function filledRecord(v, name, records) {
  const r = records[name];
  if (!isObject(v) || !isObject(r)) return v;
  const out = {};
  const keys = r.keys, defaults = r.defaults, kids = r.kids;
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i];
    if (Object.prototype.hasOwnProperty.call(v, key)) out[key] = filledValue(v[key], kids[key], records);
    else if (Object.prototype.hasOwnProperty.call(defaults, key)) out[key] = defaultCopy(defaults[key]);
  }
  return out;
}

// The whole model from its handover; anything not in that form is refused,
// so that a page never draws half a document.
function fromHandover(handed) {
  if (!isObject(handed) || !isObject(handed.records) || typeof handed.root !== 'string' ||
      !isObject(handed.records[handed.root]) || !isObject(handed.model)) {
    throw new Error('the document did not come in the form the editor reads');
  }
  return filledRecord(handed.model, handed.root, handed.records);
}
