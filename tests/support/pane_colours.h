// Reading a tmux pane captured with its escape sequences: a row's text and
// the PC colours (foreground 0 to 15, background 0 to 7) a text is shown in.
#pragma once

#include <string>

struct PaneColours {
    int foreground = -1;
    int background = -1;
    bool operator==(const PaneColours&) const = default;
};

// The pane's row as captured (row 0 the top), sequences included.
std::string pane_row(const std::string& capture, int row);

// The colours in which the text ends on the row: the sequences before it
// replayed from the top (a capture gives only the changes), bright as the
// 90s codes or as bold (8-colour terminals). {-1, -1} when not found.
PaneColours colours_of(const std::string& capture, int wanted_row, const std::string& text);
