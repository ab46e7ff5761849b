// The formula compiler: one pass over the 134 characters with a five-state
// machine and a group count. The two compilers differ only in their error
// numbers, kept in one table; a number of 0 passes the word over.
#include "tasks/selection/condition_compiler.h"

#include <cstring>
#include <string>

#include "lib/dates/date_messages.h"

namespace {

constexpr size_t kMaxWord = 20;
constexpr size_t kShownFollowing = 10;

enum class State { kStart, kAfterOperand, kAfterOperator, kAfterOpen, kAfterClose };

enum Situation {
    kAndMisplaced,
    kOrMisplaced,
    kLongWord,
    kNotALetter,
    kOperandMisplaced,
    kCloseWithoutGroup,
    kLetterBeforeClose,
    kWordOrOperatorBeforeClose,
    kAndBeforeOpen,
    kOrBeforeOpen,
    kLongWordBeforeOpen,
    kSymbolBeforeOpen,
    kCharBeforeOpen,
    kWordTooLong,
    kGroupOpenAtEnd,
    kNestedTooDeep,
    kSituations
};

using ErrorTable = int[kSituations];
constexpr ErrorTable kTaskErrors = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr ErrorTable kSelectionErrors = {1, 2, 0, 5, 3, 4, 6, 7, 8, 9, 0, 10, 10, 11, 12, 13};

enum class WordKind { kNone, kAnd, kOr, kAndSymbol, kOrSymbol, kSingle, kLong };

struct Compiler {
    const ErrorTable& errors;
    CompiledCondition& out;
    State state = State::kStart;
    int groups = 0;
    size_t emitted = 0;
    char word[kMaxWord + 2] = {};
    size_t length = 0;          // of the word directly before the separator in hand
    bool fresh_word = true;     // the next word character starts a new word

    void emit(uint8_t code) {
        if (emitted < kCompiledSize - 1) out.code[emitted++] = code;   // the last byte is the end mark's
    }
    bool follows_operand() const { return state == State::kAfterOperand || state == State::kAfterClose; }
    bool takes_operand() const {
        return state == State::kStart || state == State::kAfterOperator || state == State::kAfterOpen;
    }
    WordKind kind() const {
        std::string_view w(word, length);
        if (length == 0) return WordKind::kNone;
        if (w == "AND") return WordKind::kAnd;
        if (w == "OR") return WordKind::kOr;
        if (w == "&") return WordKind::kAndSymbol;
        if (w == "|") return WordKind::kOrSymbol;
        return length == 1 ? WordKind::kSingle : WordKind::kLong;
    }
    // 0 or the compiler's number for the situation (0 also for a pass-over).
    int error(Situation s) const { return errors[s]; }
    static bool capital(char c) { return c >= 'A' && c <= 'Z'; }

    int emit_operator(uint8_t code, Situation misplaced) {
        if (!follows_operand()) return error(misplaced);
        emit(code);
        state = State::kAfterOperator;
        return 0;
    }

    // A word ended by a blank, a zero byte or the end of the formula.
    int end_word() {
        switch (kind()) {
            case WordKind::kNone: return 0;
            case WordKind::kAnd:
            case WordKind::kAndSymbol: return emit_operator(kCodeAnd, kAndMisplaced);
            case WordKind::kOr:
            case WordKind::kOrSymbol: return emit_operator(kCodeOr, kOrMisplaced);
            case WordKind::kLong: return error(kLongWord);
            case WordKind::kSingle: break;
        }
        // When several checks fail, the last one is reported.
        int e = 0;
        if (!takes_operand()) e = error(kOperandMisplaced);
        if (!capital(word[0])) e = error(kNotALetter);
        if (e) return e;
        emit(static_cast<uint8_t>(word[0] - 'A'));
        state = State::kAfterOperand;
        return 0;
    }

    int open_group() {
        int e = 0;
        switch (kind()) {
            case WordKind::kNone: break;
            case WordKind::kAnd: e = emit_operator(kCodeAnd, kAndBeforeOpen); break;
            case WordKind::kOr: e = emit_operator(kCodeOr, kOrBeforeOpen); break;
            case WordKind::kAndSymbol: e = emit_operator(kCodeAnd, kSymbolBeforeOpen); break;
            case WordKind::kOrSymbol: e = emit_operator(kCodeOr, kSymbolBeforeOpen); break;
            case WordKind::kSingle: e = error(kCharBeforeOpen); break;
            case WordKind::kLong: e = error(kLongWordBeforeOpen); break;
        }
        if (e) return e;
        // The evaluator holds the formula and 19 groups.
        if (groups >= kMaxOpenGroups) return error(kNestedTooDeep);
        emit(kCodeOpen);
        ++groups;
        state = State::kAfterOpen;
        return 0;
    }

    int close_group() {
        int e = 0;
        if (groups == 0) e = error(kCloseWithoutGroup);
        if (length == 1) {
            if (state != State::kAfterOperator && state != State::kAfterOpen) e = error(kLetterBeforeClose);
            if (!capital(word[0])) e = error(kNotALetter);
        } else if (length > 1 || !follows_operand()) {
            e = error(kWordOrOperatorBeforeClose);
        }
        if (e) return e;
        if (length == 1) emit(static_cast<uint8_t>(word[0] - 'A'));
        emit(kCodeClose);
        --groups;
        state = State::kAfterClose;
        return 0;
    }
};

void show_formula_error(int number, const Compiler& c, const char* formula, size_t at) {
    std::string word(c.word, strnlen(c.word, sizeof c.word));
    std::string following;
    for (size_t i = at + 1; i < kFormulaSize && following.size() < kShownFollowing && formula[i] != '\0'; ++i)
        following.push_back(formula[i]);
    report_message(kMsgFormulaError, number, word, following);
}

int compile(const char* formula, CompiledCondition& out, const ErrorTable& errors) {
    std::memset(&out, 0, sizeof out);
    Compiler c{errors, out};
    int number = 0;
    size_t at = 0;
    // The text counts as ended by a blank after its last character.
    for (size_t i = 0; i <= kFormulaSize && number == 0; ++i) {
        const char ch = i < kFormulaSize ? formula[i] : ' ';
        at = i;
        if (ch != ' ' && ch != '\0' && ch != '(' && ch != ')') {
            if (c.fresh_word) {
                std::memset(c.word, 0, sizeof c.word);
                c.length = 0;
                c.fresh_word = false;
            }
            c.word[c.length++] = ch;
            if (c.length > kMaxWord) number = c.error(kWordTooLong);
            continue;
        }
        if (ch == '(') number = c.open_group();
        else if (ch == ')') number = c.close_group();
        else number = c.end_word();
        c.length = 0;
        c.fresh_word = true;
    }
    if (number == 0 && c.groups > 0) {
        number = c.error(kGroupOpenAtEnd);
        at = kFormulaSize;
    }
    // A formula in error evaluates as false, so nothing is selected by it.
    out.code[number == 0 ? c.emitted : 0] = kCodeEnd;
    if (number != 0) show_formula_error(number, c, formula, at);
    return number;
}

}  // namespace

int compile_task_formula(const char* formula, CompiledCondition& out) { return compile(formula, out, kTaskErrors); }

int compile_selection_formula(const char* formula, CompiledCondition& out) {
    return compile(formula, out, kSelectionErrors);
}
