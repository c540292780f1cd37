// The layout's neighbours that this build does not have: the Word export and
// section tidying. Each does the least that is sound: the Word export refuses
// with one sentence naming what is missing; section tidying changes nothing.

function writeDocx() {
  return Promise.reject(new Error('Word export' + NOT_YET));
}

// Sections whose break is gone keep their manifest entry in this build.
function pruneSections() {}
