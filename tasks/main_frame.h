// The frame every taskrun screen is drawn in: border, title, the
// registered company, the database name and today's date.
#pragma once

// How the frame clears the screen: taskrun takes the clear attribute from
// the background colour; compdesk keeps the one its comm file gave.
enum class FrameClearing { kFromBackground, kAsGiven };

void draw_main_frame(const char* title, FrameClearing clearing = FrameClearing::kFromBackground);
