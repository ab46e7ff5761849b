// What a form puts on the screen: the background and markers, the values
// by type, their clearing, and the descriptions of coded fields. Each works
// on a copy of the whole text screen written back in one piece.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/dates/display_formats.h"
#include "lib/dictionary/field_types.h"
#include "lib/edit/line_editor.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/video/text_screen.h"

namespace {

// In the background text this byte is followed by a column and a row, and the characters after
// them continue from that cell.
constexpr unsigned char kPositionByte = 27;
constexpr unsigned char kScrollMarker = 16;
constexpr int kFormTop = 4;
constexpr int kFormBottom = 20;
// A field's length is one byte, so its longest text of 255 characters fits together with the
// closing zero.
constexpr size_t kShownBuffer = 256;

uint8_t colour_attribute(int foreground) {
    const RunSettings& rs = run_settings();
    // Bit 0x80 of the colour setting goes to cell_attribute as a flag of its own, beside the
    // colour.
    return cell_attribute(rs.background_colour, foreground, (foreground & 0x80) != 0);
}

// A copy of the screen; empty (after message 30) when memory is short.
class ScreenCopy {
public:
    ScreenCopy() {
        uint16_t* cells = display_cells();
        // Without a screen the copy stays empty and no message appears; callers test ok() and
        // return.
        if (cells == nullptr) return;
        copy_.reset(new (std::nothrow) uint16_t[kScreenCells]);
        if (!copy_) {
            show_message_box(kMsgNoMemory);
            return;
        }
        std::memcpy(copy_.get(), cells, sizeof(uint16_t) * kScreenCells);
    }
    bool ok() const { return copy_ != nullptr; }
    uint16_t* cells() { return copy_.get(); }
    // Replaces the whole screen, so whatever was written directly to it since the copy was taken
    // is lost. Code that runs in between has to draw into cells(). Without this call the drawing
    // never appears.
    void write_back() {
        uint16_t* cells = display_cells();
        if (!copy_ || cells == nullptr) return;
        std::memcpy(cells, copy_.get(), sizeof(uint16_t) * kScreenCells);
        mark_screen_changed();
    }

private:
    std::unique_ptr<uint16_t[]> copy_;
};

// Cells from (row, column) on, running on into the next rows.
void put_cells(uint16_t* cells, int row, int column, uint8_t attribute, const char* text, size_t count) {
    int at = row * kScreenColumns + column;
    // The attribute fills the high byte and the character the low one: attribute 0x1F with 'A'
    // (0x41) gives 0x1F41. Cells before the start of the screen are skipped, and writing stops at
    // its end.
    for (size_t i = 0; i < count && at < kScreenCells; ++i, ++at)
        if (at >= 0) cells[at] = static_cast<uint16_t>((attribute << 8) | static_cast<unsigned char>(text[i]));
}

void put_text(uint16_t* cells, int row, int column, uint8_t attribute, const char* text) {
    put_cells(cells, row, column, attribute, text, std::strlen(text));
}

void put_blanks(uint16_t* cells, int row, int column, uint8_t attribute, int count) {
    // A negative count writes nothing; without the test it would turn into a huge size.
    const std::string blanks(static_cast<size_t>(count > 0 ? count : 0), ' ');
    put_cells(cells, row, column, attribute, blanks.data(), blanks.size());
}

std::string without_trailing_blanks(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

template <typename T>
T stored(const unsigned char* value) {
    T v{};
    // Copied byte by byte because a value can start at any offset in its record and need not be
    // aligned for its type.
    std::memcpy(&v, value, sizeof v);
    return v;
}

void draw_background(uint16_t* cells, const FormDefinition* form) {
    const uint8_t attribute = colour_attribute(run_settings().prompt_colour);
    const unsigned char* text = form->text;
    const unsigned char* end = text + sizeof form->text;
    int cell = 0;
    // A zero byte ends the background; the field entries share this array, so the walk must not
    // run on into them.
    for (const unsigned char* p = text; p < end && *p != 0; ++p) {
        if (*p == kPositionByte) {
            // A position byte without both its operands inside the array ends the drawing.
            if (p + 2 >= end) break;
            // The column comes first, then the row: on an 80-column screen the bytes 27, 10, 5
            // move to cell 5 * 80 + 10 = 410.
            cell = p[2] * kScreenColumns + p[1];
            p += 2;
            continue;
        }
        // Characters that fall outside the screen are dropped, but the position still advances, so
        // the rest of the text keeps its place.
        if (cell >= 0 && cell < kScreenCells) cells[cell] = static_cast<uint16_t>((attribute << 8) | *p);
        ++cell;
    }
}

void draw_markers(uint16_t* cells, const std::vector<FormField*>& fields) {
    const uint8_t attribute = colour_attribute(run_settings().prompt_colour);
    for (const FormField* f : fields) {
        // Marks fields that hold more text than they show. At column 10 with length 20 and width
        // 40 the marker goes to column 30; the limit keeps it within column 78, the last one
        // draw_form blanks.
        if (f->length < f->width && f->type != kPhone && f->column + f->length < 79) {
            const char marker[2] = {static_cast<char>(kScrollMarker), '\0'};
            put_text(cells, f->row, f->column + f->length, attribute, marker);
        }
    }
}

int resolved_last(int last, size_t count) {
    // Zero means up to the last field, so a caller cannot ask for field 0 alone this way. With 5
    // fields, 0, -1 and 5 all become 4, while 3 stays 3.
    if (last <= 0 || last >= static_cast<int>(count)) return static_cast<int>(count) - 1;
    return last;
}

}  // namespace

void draw_form() {
    FormDefinition* form = current_form();
    if (form == nullptr) return;
    ScreenCopy copy;
    if (!copy.ok()) return;
    uint16_t* cells = copy.cells();
    const uint8_t blank_attribute = colour_attribute(run_settings().prompt_colour);
    // Blanks only rows 4 to 20 and columns 1 to 78, which leaves the cells around the form as they
    // were. This must precede the background and the markers.
    for (int row = kFormTop; row <= kFormBottom; ++row) put_blanks(cells, row, 1, blank_attribute, 78);
    draw_background(cells, form);
    draw_markers(cells, form_fields(form));
    copy.write_back();
    // Comes after write_back, because the copy still holds the old key bar cells and would put
    // them back over the new ones.
    draw_key_bar();
}

const char* format_field_value(FormField* field, const unsigned char* value, int value_index) {
    // One buffer serves every call, so a caller that needs the text beyond the next call must copy
    // it, as paint_form_values does.
    static char shown[kShownBuffer];
    shown[0] = '\0';
    if (value == nullptr) return shown;
    // The index counts from the address given. A caller that already has the address of the wanted
    // value passes 0, otherwise the step is taken twice.
    value += static_cast<size_t>(value_index) * field_storage_size(field->type, field_text_size(field));
    const int length = field->length;
    const auto* text = reinterpret_cast<const char*>(value);
    switch (field->type) {
    case kInteger: {
        const int16_t v = stored<int16_t>(value);
        // Zero shows as blanks of the full number width, so an empty number looks empty and still
        // covers what stood there.
        if (v == 0) std::snprintf(shown, sizeof shown, "%*s", number_width(length, 0), "");
        else std::snprintf(shown, sizeof shown, "%s", format_number(length, 0, v));
        break;
    }
    case kNumeric: std::snprintf(shown, sizeof shown, "%s", format_number(length, field->width, stored<double>(value))); break;
    case kDollar: case kPercent:
        // Two decimals whatever the field's width says; only kNumeric takes its decimals from
        // there.
        std::snprintf(shown, sizeof shown, "%s", format_number(length, 2, stored<double>(value)));
        break;
    case kDate: std::snprintf(shown, sizeof shown, "%s", format_date(text)); break;
    case kPhone: std::snprintf(shown, sizeof shown, "%s", format_phone(text)); break;
    // The stored digits have no separator: "0930" shows as "09:30".
    case kTime: std::snprintf(shown, sizeof shown, "%2.2s:%2.2s", text, text + 2); break;
    case kTinyInteger: {
        const int v = static_cast<int8_t>(value[0]);
        if (v == 0) std::snprintf(shown, sizeof shown, "%*s", length, "");
        else std::snprintf(shown, sizeof shown, "%*d", length, v);
        break;
    }
    default: {
        // A text in exactly L characters; a zero byte ends it early.
        std::string part(text, strnlen(text, static_cast<size_t>(length)));
        std::snprintf(shown, sizeof shown, "%-*.*s", length, length, part.c_str());
        break;
    }
    }
    return shown;
}

int show_code_description(FormField* field, const unsigned char* value, uint8_t attribute, uint16_t* copy) {
    ListDescriptor d{};
    if (value == nullptr || !field_descriptor(field, &d)) return 0;
    const int width = d.description_width;
    // Starts as blanks over the full width, so showing it also wipes the description of an earlier
    // code.
    std::string description(static_cast<size_t>(width), ' ');
    auto show = [&]() {
        if (width <= 0) return;
        // A caller that holds a ScreenCopy passes its cells here, since its write_back would
        // overwrite text put straight on the screen.
        if (copy != nullptr) put_cells(copy, d.description_row, d.description_column, attribute, description.data(), description.size());
        else write_text_at(d.description_row, d.description_column, run_settings().data_colour, description.c_str(), 0);
    };
    const auto* text = reinterpret_cast<const char*>(value);
    // A blank code needs no lookup: its description is cleared and it counts as found, without
    // opening the file.
    if (is_blank(text, field->length)) {
        show();
        return 1;
    }
    int handle = 0;
    const int16_t st = open_file(&handle, list_file_path(std::string(field_text(d.file_name)).c_str()), kModeReadOnly);
    // A list file that is already open is used as it is. The file stays open when this function
    // returns.
    if (st != 0 && st != kAlreadyOpen) return 0;
    const FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return 0;
    std::unique_ptr<unsigned char[]> record(new (std::nothrow) unsigned char[fcb->max_record_length + 1u]());
    if (!record) {
        show_message_box(kMsgNoMemory);
        return 0;
    }
    std::string key(field_text(d.key_prefix));
    // The key is the prefix followed by the value up to its length or a zero byte, trailing blanks
    // included: prefix "AB" with "12  " gives "AB12  ".
    key.append(text, strnlen(text, field->length));
    int found = 0;
    if (read_record(handle, key.c_str(), record.get()) == 0) {
        found = 1;
        for (int i = 0; i < width; ++i) {
            const size_t at = d.description_offset + static_cast<size_t>(i);
            // Positions past the record's end and zero bytes become blanks, so the description
            // keeps its full width and is not cut short as a C string.
            const unsigned char c = at < fcb->max_record_length ? record[at] : ' ';
            description[static_cast<size_t>(i)] = static_cast<char>(c == 0 ? ' ' : c);
        }
    } else if (field->validation == kCheckCode) {
        // Only kCheckCode reports a missing code. For kShowCode the blanks stay, and 0 is returned
        // in both cases. The text is fitted to the width, so a width of 5 shows "Not F".
        description = "Not Found";
        description.resize(static_cast<size_t>(width), ' ');
    }
    show();
    return found;
}

void paint_form_values(int first, int last, FormRecords records) {
    FormDefinition* form = current_form();
    if (form == nullptr) return;
    const std::vector<FormField*> fields = form_fields(form);
    if (fields.empty()) return;
    ScreenCopy copy;
    if (!copy.ok()) return;
    uint16_t* cells = copy.cells();
    const uint8_t data = colour_attribute(run_settings().data_colour);
    last = resolved_last(last, fields.size());
    bool painted_one = false;
    for (int i = first < 0 ? 0 : first; i <= last; ++i) {
        FormField* f = fields[static_cast<size_t>(i)];
        // Fields without echo must not appear here either.
        if (f->access >= kAccessHidden) continue;
        const unsigned char* value = field_value(f, records, 0);
        // The caller did not pass this field's record, so its place on the screen stays as it is.
        if (value == nullptr) continue;
        std::string shown = format_field_value(f, value, 0);
        // From the second painted field on, trailing blanks are not written, so the cells after a
        // short value keep what they held. clear_form_fields is what blanks them.
        if (painted_one) shown = without_trailing_blanks(shown.c_str());
        painted_one = true;
        put_text(cells, f->row, f->column, data, shown.c_str());
        // Given the copy's cells, so the description reaches the screen in the same write as the
        // value.
        if (is_coded_field(f)) show_code_description(f, value, data, cells);
        if (f->type == kMultiLineText) {
            for (int line = 1; line < f->line_count; ++line) {
                const auto* text = reinterpret_cast<const char*>(value) + static_cast<size_t>(line) * f->length;
                std::string part(text, strnlen(text, f->length));
                put_text(cells, f->row + line, f->column, data, without_trailing_blanks(part.c_str()).c_str());
            }
        }
    }
    copy.write_back();
}

void clear_form_fields(int first) {
    FormDefinition* form = current_form();
    if (form == nullptr) return;
    const std::vector<FormField*> fields = form_fields(form);
    ScreenCopy copy;
    if (!copy.ok()) return;
    uint16_t* cells = copy.cells();
    const uint8_t data = colour_attribute(run_settings().data_colour);
    // Runs to the last field whatever its access, and touches only the screen; clear_record_fields
    // empties the records.
    for (size_t i = first < 0 ? 0 : static_cast<size_t>(first); i < fields.size(); ++i) {
        FormField* f = fields[i];
        const int rows = f->type == kMultiLineText && f->line_count > 1 ? f->line_count : 1;
        // Uses the shown width, not the stored size, so a date loses all 10 of its columns.
        for (int line = 0; line < rows; ++line) put_blanks(cells, f->row + line, f->column, data, field_shown_width(f));
        // The description stands apart from its field, so it has to be blanked separately.
        ListDescriptor d{};
        if (is_coded_field(f) && field_descriptor(f, &d) && d.description_width != 0)
            put_blanks(cells, d.description_row, d.description_column, data, d.description_width);
    }
    copy.write_back();
}
