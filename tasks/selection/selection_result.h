// What a selection came to, as the runners and the selection's own
// modules tell it apart.
#pragma once

constexpr int kSelectionMade = 0;     // the steps are to run
constexpr int kSelectionNone = 1;     // the user abandoned it (or picked nothing by hand)
constexpr int kSelectionFailed = 2;   // refused (a message said why): the steps do not run, the run failed
constexpr int kSelectionEmpty = 3;    // the scan ran to its end and chose nothing: the steps do not run
