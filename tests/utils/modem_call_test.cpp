// modemdemo's call in process: the screen it leaves, the tones the speaker
// was given and the ticks waited, with the monotonic clock replaced so
// that the waits are counted, not slept.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/video/text_screen.h"
#include "tests/support/screen_cells.h"
#include "utils/modemdemo/modem_call.h"

namespace {

int64_t g_now = 0;
int64_t fake_now() { return g_now; }
void fake_sleep(int64_t ms) { g_now += ms; }

class ModemCall : public ::testing::Test {
protected:
    void SetUp() override {
        console_start_headless();
        reset_text_screen();
        g_now = 0;
        set_monotonic_source(fake_now, fake_sleep);
    }
    void TearDown() override {
        set_monotonic_source(nullptr);
        reset_text_screen();
    }
};

std::string trimmed(int row) {
    std::string s = screen_text(row);
    return s.erase(s.find_last_not_of(' ') + 1);
}

TEST_F(ModemCall, PlaysTheScriptedCallWithItsToneTableAndWindow) {
    const int tones = console_tone_count();
    modemdemo_main();
    EXPECT_EQ(console_tone_count() - tones, 8);
    EXPECT_EQ(trimmed(0), "[ Initializing Modem ]");
    EXPECT_EQ(trimmed(2), "AT");
    EXPECT_EQ(trimmed(5), "OK");
    EXPECT_EQ(screen_text(9, 0, 12), "ATDT555-7900");
    EXPECT_EQ(screen_text(11, 0, 14), "Connected 1200");
    EXPECT_EQ(trimmed(15), "[ Connection Established ]");
    EXPECT_EQ(screen_text(8, 25, 29), "Sending Contacts ............");
    EXPECT_EQ(screen_text(10, 25, 26), "Receiving Leads ..........");
    EXPECT_EQ(screen_text(12, 25, 25), "Disconnecting ...........");
    EXPECT_EQ(screen_char(6, 20), 218);
    EXPECT_EQ(screen_char(6, 59), 191);
    EXPECT_EQ(screen_char(14, 20), 192);
    EXPECT_EQ(screen_char(14, 59), 217);
    EXPECT_EQ(screen_char(10, 20), 179);
    EXPECT_EQ(screen_char(6, 40), 196);
    EXPECT_EQ(screen_attr(8, 25), 0x1F) << "bright white on the colour window's blue";
    EXPECT_EQ(screen_attr(7, 30) >> 4, 1);
    EXPECT_EQ(screen_attr(2, 0), 0x07);
    EXPECT_EQ(screen_attr(0, 0), 0x0F);
    // Rows outside the window keep what was typed there.
    EXPECT_EQ(screen_text(13, 0, 20), "[ Logging onto Compu");
    // Every wait added up: 1189 ticks at 18.2 a second.
    EXPECT_NEAR(static_cast<double>(g_now), 1189 * 1000 / 18.2, 200.0);
}

TEST_F(ModemCall, AMonochromeAdapterGetsAWhiteWindow) {
    set_bios_equipment_word(kEquipmentMono);
    modemdemo_main();
    EXPECT_EQ(screen_attr(8, 25) >> 4, 7);
    EXPECT_EQ(screen_attr(7, 30), 0x70);
}

}  // namespace
