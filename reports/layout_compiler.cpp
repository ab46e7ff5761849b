// The layout compiler. One buffer holds the pending text of a line and,
// between brackets, the item; every byte written to it, to the words of an
// item and to the band code is bounded by its store.
#include "reports/layout_compiler.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/dates/date_messages.h"
#include "lib/files/file_table.h"
#include "lib/records/record_text.h"
#include "lib/dos/path_building.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "lib/messages/messages.h"

namespace {

// Items and texts that start further right are dropped without a message, and the layout still
// compiles.
constexpr int kMaxColumn = 255;     // a column is one byte of band code
constexpr int kMaxNoteLine = 60;
constexpr int kBlanksInText = 6;    // more end the text

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The leading number of a text and what follows it; `none` when it does not
// start with a digit. Large numbers stop at 9999.
int leading_number(const std::string& text, size_t* used, int none) {
    size_t i = 0;
    int n = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Digits are added while n is below 10000, so "12345678" gives 12345. The remaining digits
        // are still counted in `used`, so the suffix starts after the whole number.
        if (n < 10000) n = n * 10 + (text[i] - '0');
        ++i;
    }
    if (used) *used = i;
    return i == 0 ? none : n;
}

// "(n)" at the start of a suffix: n, or -1.
int parenthesised(const std::string& rest) {
    if (rest.empty() || rest[0] != '(') return -1;
    size_t used = 0;
    const int n = leading_number(rest.substr(1), &used, -1);
    // For "(12)" used is 2 and the closing bracket is looked for at index 3. "(12" and "()" both
    // give -1, which callers take as no width given.
    if (n < 0 || used + 1 >= rest.size() || rest[used + 1] != ')') return -1;
    return n;
}

// Turns layout text into band code in one pass. compile feeds each character to character(), which
// gathers text and hands a closed item to item(); both write through emit. Errors travel by flags:
// overflow_ and refused_ stop the compile, while a bad item only shows a message and is left out.
// An object serves one compile, since at_ and the flags are not reset, and it holds both arguments
// by reference.
class LayoutCompiler {
public:
    LayoutCompiler(CompiledLayout& out, const LayoutTarget& target) : out_(out), target_(target) {
        std::memset(&out_.code, 0, sizeof out_.code);
        for (int16_t& w : out_.break_widths) w = 0;
        out_.prompts = PromptTable{};
        out_.no_break = false;
    }

    int compile(const ReportLayout& layout) {
        // The length counts from the start of the layout record, not of its text, which is why the
        // scan starts at kLayoutTextOffset and uses the same index.
        const size_t end = std::min<size_t>(layout.length, kLayoutBufferSize);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&layout);
        size_t at = kLayoutTextOffset;
        bool ended = false;
        for (int line = 0; line < kMaxLayoutLines && at < end && !ended; ++line) {
            start_line();
            for (;;) {
                // A layout whose last line has no zero byte ends at its record's end.
                const unsigned char c = at < end ? bytes[at] : 0;
                ++at;
                if (c == 0) break;
                const int band = character(c);
                // Bands come back as their number plus one, so this is the END item; the rest of
                // the layout is not read.
                if (band == kBandEnd + 1) {
                    ended = true;
                    break;
                }
                // Checked after each character, so an overflow or a refused band ends the compile
                // before more items can show messages.
                if (overflow_) return overflowed();
                if (refused_) return 0;
            }
            if (ended) break;
            if (in_item_) {
                report_message(kMsgItemNotClosed);
                return 0;
            }
            // Only a line without a band item becomes a printed line. An empty line still gives
            // its line end, and so prints as a blank line.
            if (!line_has_band_) {
                emit_pending();
                emit({kOpLineEnd});
            }
        }
        // Closes the last band. After an END item it follows the end that item already wrote.
        emit({kOpEndBand});
        if (overflow_) return overflowed();
        // Set only on success, so a failed compile leaves the zero from the constructor. It counts
        // from the start of the code record, because at_ does.
        out_.code.length = static_cast<uint16_t>(at_);
        return 1;
    }

private:
    int overflowed() {
        report_text("The report layout is too long for its band code");
        return 0;
    }

    void start_line() {
        column_ = 0;
        pending_.clear();
        pending_column_ = 0;
        blanks_ = 0;
        in_item_ = false;
        line_has_band_ = false;
    }

    // One character of a line; returns what an item that ends here gave.
    int character(unsigned char c) {
        // Without a company dictionary the braces are ordinary text and are printed as such.
        const bool braces = target_.company != nullptr;
        // Outside an item blanks are only counted, so those at the end of a line vanish. A '~'
        // counts as a blank there, but inside an item it is kept as it is.
        if (c == ' ' || c == '~') {
            if (in_item_) add_pending(static_cast<char>(c));
            else ++blanks_;
            ++column_;
            return 0;
        }
        if (c == '[' || (braces && c == '{')) {
            if (!line_has_band_) emit_pending();
            pending_.clear();
            blanks_ = 0;
            // The item prints at the column of its opening bracket.
            item_column_ = column_;
            ++column_;
            in_item_ = true;
            company_item_ = c == '{';
            return 0;
        }
        if (c == ']' || (braces && c == '}')) {
            // A closing bracket without an opening one takes the text before it as the item, at
            // the column where that text began.
            if (!in_item_) item_column_ = pending_column_;
            const int band = item(pending_, item_column_, in_item_ && company_item_);
            if (band == kBandEnd + 1) return band;
            if (band != 0) line_has_band_ = true;
            in_item_ = false;
            pending_.clear();
            blanks_ = 0;
            ++column_;
            // Brackets and item take up their columns in the layout: after "[22]" at column 0 the
            // next text starts at column 4.
            pending_column_ = column_;
            return 0;
        }
        if (!in_item_) {
            // "Name", seven blanks and "Phone" give two texts, at columns 0 and 11; with six
            // blanks they stay one text of 15 characters.
            if (blanks_ > kBlanksInText) {
                emit_pending();
                pending_.clear();
                pending_column_ = column_;
            } else {
                for (int i = 0; i < blanks_; ++i) add_pending(' ');
            }
            blanks_ = 0;
        }
        add_pending(static_cast<char>(c));
        ++column_;
        return 0;
    }

    // Text past the pending store lies past every printed column.
    void add_pending(char c) {
        if (pending_.size() < kPendingTextSize - 1) pending_ += c;
    }

    void emit_pending() {
        // Text beside a band item is not printed, so it can serve as a remark in the layout.
        if (!line_has_band_) emit_text(pending_, pending_column_);
    }

    void emit_text(std::string text, int column) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) return;
        size_t lead = 0;
        while (lead < text.size() && text[lead] == ' ') ++lead;
        // Leading blanks move the column instead of being stored: three blanks and "Name" from
        // column 0 give "Name" at column 3.
        const int at = column + static_cast<int>(lead);
        if (at > kMaxColumn) return;
        const size_t n = text.size() - lead;
        // A run of one character takes four bytes whatever its length: "-----" is stored as the
        // op, its column, 5 and '-'.
        if (lead == 0 && text.find_first_not_of(text[0]) == std::string::npos) {
            emit({kOpFill, static_cast<uint8_t>(at), static_cast<uint8_t>(n), static_cast<uint8_t>(text[0])});
            return;
        }
        // The third byte is the size of the whole op, three bytes and the text, so "Name" gives 7.
        emit({kOpText, static_cast<uint8_t>(at), static_cast<uint8_t>(n + 3)});
        emit_bytes(text.data() + lead, n);
    }

    // ---- items ------------------------------------------------------------

    int item(std::string text, int column, bool company_item) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) return 0;
        // Tested on the whole text, because the split below would leave only "NO" as the first
        // word.
        if (text.size() >= 8 && upper(text.substr(0, 8)) == "NO BREAK") {
            out_.no_break = target_.variant.no_break;
            return 0;
        }
        text = upper(text);
        const size_t gap = text.find(' ');
        std::string first = text.substr(0, std::min<size_t>(gap, kItemWordSize));
        std::string second;
        if (gap != std::string::npos) {
            const size_t from = text.find_first_not_of(' ', gap);
            if (from != std::string::npos) second = text.substr(from, std::min(text.find(' ', from), text.size()) - from);
            if (second.size() > kItemWordSize) second.resize(kItemWordSize);
        }
        // An item that begins with a blank, such as "[ 22]", has an empty first word and is
        // ignored.
        if (first.empty()) return 0;
        const int band = band_of(first);
        // The bit is the band's number. The 0 returned here looks like an ordinary item; it is
        // refused_ that stops the compile.
        if (band >= 0 && (target_.allowed_bands & (1u << band)) == 0) {
            report_message(kMsgBandNotAllowed, text.c_str());
            refused_ = true;
            return 0;
        }
        if (band >= 0) return start_band(band, second);
        const ReportVariant& v = target_.variant;
        // The page items come before the test for 'P', which would otherwise take PAGE for a
        // prompt. Likewise bands were looked up first, so a band name beginning with T or P is not
        // read as a calculation or prompt.
        if (first == "PAGE" || text == "FF") emit({kOpNewPage});
        else if (first == "PAGE=1") emit({v.page_one_renumbers ? kOpNewPageNumbered : kOpNewPage});
        else if (!v.calc_fields && !second.empty() && second[0] == 'T') return 0;
        else if (first[0] == 'T' && v.calc_fields) calc_item(first, text, column);
        else if (first[0] == 'P' && target_.prompts) prompt_item(first, text, column);
        else if (first[0] == 'P') report_message(kMsgFieldNotInDictionary, text.c_str());
        else field_item(first, text, column, company_item);
        return 0;
    }

    int band_of(const std::string& word) const {
        std::string name = word;
        // Aliases match by prefix and give the band's name in the target's own set, which the loop
        // below then finds. Where several prefixes match, the last one in the table decides.
        for (const BandAlias& a : kBandAliases)
            if (word.compare(0, std::strlen(a.prefix), a.prefix) == 0) name = target_.bands->names[a.band];
        for (int i = 0; i < kBandCount; ++i)
            if (name == target_.bands->names[i]) return i;
        return -1;
    }

    int start_band(int band, const std::string& second) {
        emit({kOpEndBand});
        // Taken after the end op above, so it points at the band's own first op. The end op is
        // written even before the first band, when no band is open yet.
        if (band > kBandEnd) out_.code.band_start[band - 1] = static_cast<uint16_t>(at_);
        if (band == kBandHeader) emit({kOpTopOfPage});
        if (band >= kBandSubhead1 && band <= kBandSubtotal3) break_field(band - kBandSubhead1, second);
        // One is added so that 0 can mean that the item was no band.
        return band + 1;
    }

    // A break band's field: a real field of the report's record (or T1 to T9
    // by their numbers), with the width of its comparison.
    void break_field(int slot, const std::string& word) {
        size_t used = 0;
        const int n = leading_number(word, &used, 0);
        // A break band without a field number keeps the zero of the cleared code in its slot.
        if (n == 0) return;
        const ReportDictionary& d = *target_.own;
        const FieldEntry* entry = d.field(n);
        const bool undefined_calc = entry != nullptr && n > d.count() &&
                                    static_cast<unsigned char>(target_.header->calc[n - d.count() - 1].kind) <= ' ';
        if (entry == nullptr || undefined_calc) {
            report_message(kMsgFieldNotInDictionary, word.c_str());
            return;
        }
        int length = entry->type == kDate ? 8 : entry->type == kPhone ? 10 : entry->length;
        const int given = parenthesised(word.substr(used));
        // "22(5)" compares the first 5 characters of field 22; a width of 0 or beyond the field
        // means its full length.
        int width = given >= 1 && given <= length ? given : length;
        // Company reports break on at most the first six characters of a date, its year and month,
        // even when the layout asks for 8.
        if (target_.company_report && entry->type == kDate) width = given >= 1 && given <= 6 ? given : 6;
        out_.code.break_field[slot] = static_cast<uint8_t>(n);
        out_.break_widths[slot] = static_cast<int16_t>(width);
    }

    void calc_item(const std::string& first, const std::string& text, int column) {
        const int n = leading_number(first.substr(1), nullptr, 0);
        const CalcField* slot = n >= 1 && n <= kCalcFields ? &target_.header->calc[n - 1] : nullptr;
        if (slot == nullptr || static_cast<unsigned char>(slot->kind) < '$') {
            report_message(kMsgBadItem, text.c_str());
            return;
        }
        if (column > kMaxColumn) return;
        // A calculated field prints through the ordinary number op, under the number it has in the
        // report's own dictionary. Width and decimals come from the layout's header, not from a
        // dictionary entry.
        emit({kOpNumberField, static_cast<uint8_t>(target_.own->calc_field(n)), 0, static_cast<uint8_t>(column),
              static_cast<uint8_t>(slot->width & 0xFF), static_cast<uint8_t>(slot->decimals & 0xFF)});
    }

    void prompt_item(const std::string& first, const std::string& text, int column) {
        const int n = leading_number(first.substr(1), nullptr, 0);
        if (n < 1 || n > kPrompts) {
            report_message(kMsgBadItem, text.c_str());
            return;
        }
        PromptTable& t = out_.prompts;
        PromptSlot& slot = t.slots[n - 1];
        // Only the first use of a prompt sets the default label, so a later plain "P1" keeps the
        // label an earlier item gave.
        if (!t.used[n - 1]) {
            t.used[n - 1] = true;
            slot = PromptSlot{};
            char label[kPromptLabelSize + 1];
            std::snprintf(label, sizeof label, "Prompt %d  ", n);
            std::memcpy(slot.label, label, kPromptLabelSize);
        }
        // A label after a colon replaces the earlier one, so the last wins. It is in upper case,
        // because the whole item was converted before it came here.
        const size_t colon = text.find(':');
        if (colon != std::string::npos) {
            slot = PromptSlot{};
            put_text(slot.label, text.substr(colon + 1));
        }
        if (column > kMaxColumn) return;
        // The same six bytes as a field op: op, number, flag, column, width and decimals. The
        // width is fixed at 30.
        emit({kOpPrompt, static_cast<uint8_t>(n), 0, static_cast<uint8_t>(column), 30, 0});
    }

    void field_item(const std::string& first, const std::string& text, int column, bool company_item) {
        const ReportDictionary& d = company_item ? *target_.company : *target_.own;
        size_t used = 0;
        // A word without a leading digit becomes 999 and is then turned down as a number outside
        // the dictionary.
        const int n = leading_number(first, &used, 999);
        // Real fields of the dictionary only: 1 to count - 1.
        const FieldEntry* entry = n >= 1 && n < d.count() ? d.field(n) : nullptr;
        if (entry == nullptr) {
            report_message(kMsgFieldNotInDictionary, first.c_str());
            return;
        }
        std::string rest = first.substr(used);
        int length = entry->length;
        // "22+" prints the name with its continuation: a length of 30 becomes 60, the width at
        // which format_report_field joins the two parts.
        if (n == 22 && !rest.empty() && rest[0] == '+') length += 30;
        uint8_t op = kOpTextField;
        uint8_t flag = 0;
        switch (entry->type) {
        case kNumeric:
        case kDollar:
        case kPercent: op = kOpNumberField; break;
        case kDate:
            op = kOpDateField;
            if (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0]))) flag = static_cast<uint8_t>(rest[0]);
            break;
        case kPhone: op = kOpPhoneField; break;
        case kTime: op = kOpTimeField; break;
        default:
            // The letters are removed once read, so that what follows them comes to the front:
            // "22U(10)" leaves "(10)" for the width below.
            if (rest.find('D') != std::string::npos) op = kOpCodeText;
            if (rest.find('U') != std::string::npos) flag = 'U';
            std::erase(rest, 'D');
            std::erase(rest, 'U');
            break;
        }
        // For field 17 the number is a note line and must be from 1 to 60. For other fields it
        // becomes the flag that the formatter reads as an account-rep column, and it replaces a
        // 'U'.
        if (!rest.empty() && rest[0] == '.') {
            const int k = leading_number(rest.substr(1), nullptr, 0);
            if (n == 17 && (k < 1 || k > kMaxNoteLine)) {
                report_message(kMsgBadItem, text.c_str());
                return;
            }
            flag = static_cast<uint8_t>(std::min(k, 255));
        }
        const int given = parenthesised(rest);
        if (given >= 0) {
            const int limit = entry->type == kDate ? 8 : entry->type == kPhone ? 10 : length;
            // A width of 0 or above the limit falls back to the limit. Dates and phones have
            // limits of 8 and 10 whatever length the dictionary gives them.
            length = given >= 1 && given <= limit ? given : limit;
        }
        if (column > kMaxColumn) return;
        uint8_t table = 0;
        // Looked up before anything is written, so a field without a table leaves no half op in
        // the band code.
        if (op == kOpCodeText && !code_table_of(n, *entry, company_item, &table)) return;
        const uint8_t shift = company_item ? kCompanyOpShift : 0;
        emit({static_cast<uint8_t>(op + shift), static_cast<uint8_t>(n), flag, static_cast<uint8_t>(column),
              static_cast<uint8_t>(std::min(length, 255)), entry->decimals});
        // Coded fields carry a seventh byte, the table letter. The test uses the unshifted op, so
        // it holds for company items too.
        if (op == kOpCodeText) emit({table});
    }

    // The code-table letter of a coded field, from its field definition.
    bool code_table_of(int n, const FieldEntry& entry, bool company_item, uint8_t* table) {
        const bool companies = company_item || target_.company_report;
        int handle = 0;
        // The file may already be open elsewhere in the program. That is accepted, and the file is
        // closed below only when this call opened it.
        const int16_t opened = open_file(&handle, join_path(run_settings().data_dir,
                                                            companies ? kCompanyDictionaryFile : kContactDictionaryFile),
                                         kModeReadOnly);
        if (opened != 0 && opened != kAlreadyOpen) {
            report_message(kMsgDictionaryNotOpen);
            return false;
        }
        char name[16] = {};
        std::memcpy(name, entry.name, sizeof entry.name);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        char key[17];
        // The key is 'F' and the field's name in upper case, padded with blanks to 15 characters:
        // 16 in all.
        std::snprintf(key, sizeof key, "F%-15.15s", name);
        FieldDefinition definition{};
        const int16_t st = read_record(handle, key, &definition, sizeof definition);
        if (opened == 0) close_file(handle);
        const std::string shown(field_text(name, sizeof name - 1));
        if (st != 0) {
            report_message(kMsgNoFieldDefinition, shown.c_str());
            return false;
        }
        if (definition.coded != 'F') {
            report_message(kMsgNotCodedField, n, shown.c_str());
            return false;
        }
        *table = static_cast<uint8_t>(definition.code_prefix[0]);
        return true;
    }

    // ---- band code ----------------------------------------------------------

    void emit(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) emit_bytes(reinterpret_cast<const char*>(&b), 1);
    }

    void emit_bytes(const char* bytes, size_t n) {
        // Once set, overflow_ blocks all later writes, even ones that would fit, so no shorter op
        // can follow a gap. Code that fills the store exactly is still accepted.
        if (overflow_ || at_ + n > kBandCodeSize) {
            overflow_ = true;
            return;
        }
        std::memcpy(reinterpret_cast<unsigned char*>(&out_.code) + at_, bytes, n);
        at_ += n;
    }

    CompiledLayout& out_;
    const LayoutTarget& target_;
    size_t at_ = kFirstCodeOffset;
    int column_ = 0;
    std::string pending_;
    int pending_column_ = 0;
    int blanks_ = 0;
    bool in_item_ = false;
    bool company_item_ = false;
    int item_column_ = 0;
    bool line_has_band_ = false;
    bool overflow_ = false;
    bool refused_ = false;      // a band the target does not allow
};

}  // namespace

int compile_report_layout(CompiledLayout& out, const ReportLayout& layout, const LayoutTarget& target) {
    // A new compiler for each call, so no flag or position carries over from an earlier layout.
    if (target.variant.compile_notice) show_message_at(12, 10, run_settings().prompt_colour, kMsgCompiling);
    return LayoutCompiler(out, target).compile(layout);
}
