// The formula evaluator: a frame per open group, each with its value and
// pending operator; a closing group folds into the frame below.
#include "tasks/selection/condition_evaluation.h"

namespace {

struct Frame {
    bool value = false;
    uint8_t pending = 0;   // 0, kCodeAnd or kCodeOr
};

bool combine(bool value, uint8_t op, bool r) {
    if (op == kCodeAnd) return value && r;
    if (op == kCodeOr) return value || r;
    return r;
}

}  // namespace

bool evaluate_condition_formula(const CompiledCondition& formula, const int16_t results[kConditionLines]) {
    Frame frames[kFormulaFrames];
    int top = 0;
    for (size_t i = 0; i < kCompiledSize && formula.code[i] != kCodeEnd; ++i) {
        const uint8_t b = formula.code[i];
        Frame& f = frames[top];
        if (b < kConditionLines) {
            f.value = combine(f.value, f.pending, results[b] != 0);
            f.pending = 0;
        } else if (b == kCodeAnd || b == kCodeOr) {
            f.pending = b;
        } else if (b == kCodeOpen) {
            if (top + 1 >= kFormulaFrames) return false;
            frames[++top] = Frame{};
        } else if (b == kCodeClose && top > 0) {
            Frame& below = frames[top - 1];
            below.value = combine(below.value, below.pending, f.value);
            --top;
        }
    }
    return frames[0].value;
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
