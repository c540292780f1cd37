// The layout's neighbour that this build does not have: the Word export. It
// refuses with one sentence naming what is missing.

function writeDocx() {
  return Promise.reject(new Error('Word export' + NOT_YET));
}
