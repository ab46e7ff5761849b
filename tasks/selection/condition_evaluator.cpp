// The formula evaluator: a frame per open group, each with its value and
// pending operator; a closing group folds into the frame below. A line's
// result is asked for only where it can change the outcome (after a false
// AND or a true OR it cannot, nor anywhere inside a group that follows
// one), so a caller may test lines as they are asked for.
#include "tasks/selection/condition_evaluation.h"

namespace {

struct Frame {
    bool value;
    uint8_t pending;   // 0, kCodeAnd or kCodeOr
    bool counts;       // the group's value can still change the outcome
};

bool combine(bool value, uint8_t op, bool r) {
    if (op == kCodeAnd) return value && r;
    if (op == kCodeOr) return value || r;
    return r;
}

// The next operand of the frame can change its value.
bool operand_counts(const Frame& f) {
    if (!f.counts) return false;
    if (f.pending == kCodeAnd) return f.value;
    if (f.pending == kCodeOr) return !f.value;
    return true;
}

}  // namespace

bool evaluate_condition_formula(const CompiledCondition& formula, LineTest line_holds, void* context) {
    Frame frames[kFormulaFrames];   // each made as its group opens
    frames[0] = Frame{false, 0, true};
    int top = 0;
    for (size_t i = 0; i < kCompiledSize && formula.code[i] != kCodeEnd; ++i) {
        const uint8_t b = formula.code[i];
        Frame& f = frames[top];
        if (b < kConditionLines) {
            const bool r = operand_counts(f) && line_holds(context, b);
            f.value = combine(f.value, f.pending, r);
            f.pending = 0;
        } else if (b == kCodeAnd || b == kCodeOr) {
            f.pending = b;
        } else if (b == kCodeOpen) {
            if (top + 1 >= kFormulaFrames) return false;
            const bool counts = operand_counts(f);
            frames[++top] = Frame{false, 0, counts};
        } else if (b == kCodeClose && top > 0) {
            Frame& below = frames[top - 1];
            below.value = combine(below.value, below.pending, f.value);
            --top;
        }
    }
    return frames[0].value;
}

bool evaluate_condition_formula(const CompiledCondition& formula, const int16_t results[kConditionLines]) {
    return evaluate_condition_formula(
        formula, [](void* r, int line) { return static_cast<const int16_t*>(r)[line] != 0; },
        const_cast<int16_t*>(results));
}

bool comparison_holds(int sum, int cmp, bool found) {
    switch (sum) {
        case kTestGE: return cmp >= 0;
        case kTestLE: return cmp <= 0;
        case kTestNE: return cmp != 0;
        case kTestNF: return !found;
        case kTestEQ: return cmp == 0;
        case kTestSF: return found;
        case kTestGT: return cmp > 0;
        case kTestPM: return cmp == 0;
        case kTestLT: return cmp < 0;
        default: return true;
    }
}
