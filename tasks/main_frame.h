// The frame every taskrun screen is drawn in: border, title, the
// registered company, the database name and today's date.
#pragma once

void draw_main_frame(const char* title);
