// libFuzzer target for the comm file: any bytes as the 2752-byte block the
// menu program hands over (cut or padded to the block), taken into the run
// and desk settings and written back. Every text taken must end inside its
// field, the pending macro must end within its 512 codes, and the
// write-back must leave the fields compdesk does not own as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "desk/comm_file.h"
#include "lib/settings/run_settings.h"

namespace {

template <size_t N>
void must_end(const char (&text)[N]) {
    if (strnlen(text, N) == N) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CommBlock block{};
    std::memcpy(&block, data, size < sizeof block ? size : sizeof block);
    reset_run_settings();
    RunSettings& run = run_settings();
    DeskSettings desk{};
    take_comm_block(block, run, desk);
    must_end(run.task_list_name);
    must_end(run.user_code);
    must_end(run.database_name);
    must_end(run.printer_form);
    must_end(run.company_name);
    must_end(run.data_dir);
    must_end(run.activity_dir);
    must_end(run.definitions_dir);
    must_end(run.user_name);
    must_end(run.work_file_name);
    must_end(desk.number_prefix);
    must_end(desk.modem_setup[0]);
    must_end(desk.modem_setup[1]);
    must_end(desk.default_country);
    if (run.multi_user < 1) std::abort();

    static uint16_t codes[kPendingMacroCodes + 1];
    const int n = pending_macro_codes(block, codes);
    if (n < 0 || n > static_cast<int>(kPendingMacroCodes) || codes[n] != 0) std::abort();

    CommBlock back = block;
    put_back_comm_fields(back, run, desk, codes);
    if (std::memcmp(back.database_name, block.database_name, sizeof block.database_name) != 0 ||
        std::memcmp(back.data_dir, block.data_dir, sizeof block.data_dir) != 0 ||
        std::memcmp(back.task_list_key, block.task_list_key, sizeof block.task_list_key) != 0 ||
        back.multi_user != block.multi_user)
        std::abort();
    return 0;
}
