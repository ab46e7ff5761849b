// The pages of the desk's record screens: the screen records of VOLUME.SYS
// ("31" to "34", "03", "09", "04" and the database name) read into the form
// block, the key labels a screen changes on them, the phone style a
// record's country calls for, and the fixed places the screens write to.
#pragma once

#include <cstdint>

#include "lib/records/record_text.h"

constexpr int kEmptyPageBytes = 470;   // a page not longer than this has no fields

// "%2.2s%10.10s": a VOLUME.SYS kind and the run's database name.
KeyText desk_volume_key(const char* kind);

// Reads the page into the form block; when that fails, message 9999
// "FE: %d <%s>" with the status and the key, and the form block stays as
// it was. The read's status.
int16_t read_desk_page(int volume_handle, const char* kind);
// The page in the form block has no fields worth showing.
bool desk_page_empty();

// Key labels of the form in the block (key 1 to 10). A null label or help
// id leaves that part alone; "" makes it empty (zero bytes); any other text
// is blank-padded to its width.
void set_key_label(int key, const char* label, const char* help_id = nullptr);
bool key_label_blank(int key);
bool key_label_begins(int key, const char* text);

// International unless the country is "  ", "US" or "CN" (or unset).
bool international_country(const char* country);
// Phone fields of the loaded form in the record's style: the screen form
// of an international phone (92) back to a phone (11), then, for an
// international country, every phone to 92.
void apply_phone_fields(bool international);

// The index of the first field that shows buffer 2 (the record count), 0
// when there is none.
int record_count_field();
// The first field that shows buffer 0 (the contact's full name), or -1.
int full_name_field();

// The screen's title in row 1 in the frame colour.
void show_screen_title(int column, const char* title);
// The comm block says a modem is present.
bool modem_present();
// Blanks `count` columns at (row, column) in the data colour.
void blank_columns(int row, int column, int count);
