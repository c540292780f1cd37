// BlockIds: the identity of the flow's blocks.
// Least form; the editing issue brings the whole module. It takes Ulid when it
// loads, as the whole module does.
(function () {
  'use strict';

  const Ulid = window.Ulid;
  const BlockIds = {
    mint: () => 'B' + Ulid.mint(),
    ensureIds: () => ({ minted: 0, repaired: 0, droppedMerged: 0 }),
    repeatedId: () => null,
    pageIndex: () => null,
  };
  window.BlockIds = BlockIds;
  if (typeof module !== 'undefined') module.exports = BlockIds;
})();
