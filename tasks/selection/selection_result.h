// What a selection came to, as the runners and the selection's own
// modules tell it apart.
#pragma once

constexpr int kSelectionMade = 0;     // the steps are to run
constexpr int kSelectionNone = 1;     // nothing selected, or the user abandoned it
constexpr int kSelectionFailed = 2;   // refused (a message said why): the steps do not run, the run failed
