// The desk's calls into the desk reports and letters: "not available"
// until the operations are installed; once they are, each call sees the
// handles it asked for closed, and afterwards they are open again in their
// slots, in their modes, with a named lock that one held taken again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "desk/desk_services.h"
#include "lib/files/file_table.h"
#include "platform/keyboard/keyboard.h"
#include "tests/desk/activity_fixture.h"

namespace {

struct Seen {
    bool called = false;
    bool open[kDeskHandleSlots] = {};
    int code_handle = 0;
};
Seen g_seen;
// Points at the running test's handles_, so it may be followed only while that fixture exists;
// SetUp aims it anew for each test.
const DeskHandles* g_handles = nullptr;

// Must run inside a service: it takes the state of the slots at that moment, which is gone once
// the desk call has reopened them. A slot counts as open only if its handle is nonzero and
// file_block finds a block for it; zero is ruled out before the lookup.
void note_open() {
    g_seen.called = true;
    for (int s = 0; s < kDeskHandleSlots; ++s)
        g_seen.open[s] = g_handles->slot[s] != 0 && file_block(g_handles->slot[s]) != nullptr;
}

class DeskServices : public ActivityFixture {
protected:
    void SetUp() override {
        ActivityFixture::SetUp();
        g_seen = Seen{};
        g_handles = &handles_;
    }
    void TearDown() override {
        // Installed services outlast a test, so an empty set goes back in; otherwise the "not
        // available" test would depend on the order the tests run in.
        install_desk_report_services(DeskReportServices{});
        ActivityFixture::TearDown();
    }
};

TEST_F(DeskServices, EachCallSaysItIsNotAvailableUntilInstalled) {
    CompanyRecord company{};
    ActivityRecord activity{};
    struct Case {
        const char* text;
        // One signature for all four calls lets them share the loop; each lambda passes on just
        // the arguments its call takes.
        void (*call)(DeskHandles&, const ContactRecord&, const CompanyRecord&, const ActivityRecord&);
    };
    const Case cases[] = {
        {"The company report is not available in this build",
         [](DeskHandles& h, const ContactRecord&, const CompanyRecord& co, const ActivityRecord&) {
             call_print_company_report(h, co);
         }},
        {"The contact report is not available in this build",
         [](DeskHandles& h, const ContactRecord& c, const CompanyRecord&, const ActivityRecord&) {
             call_print_contact_report(h, c);
         }},
        {"The letters screen is not available in this build",
         [](DeskHandles& h, const ContactRecord& c, const CompanyRecord&, const ActivityRecord&) {
             // The contact comes in const, so the call gets a local copy and contact_ stays the
             // same for the next case.
             ContactRecord shown = c;
             call_run_letters_screen(h, shown);
         }},
        {"The letter viewer is not available in this build",
         [](DeskHandles& h, const ContactRecord&, const CompanyRecord&, const ActivityRecord& a) {
             call_view_letter_from_listing(h, a);
         }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so screen 0 below is the first one this call showed and not a
        // message left by the case before.
        seen_screens().clear();
        ASSERT_TRUE(keyboard_use_script("Break \"x\""));
        c.call(handles_, contact_, company, activity);
        ASSERT_FALSE(seen_screens().empty());
        EXPECT_NE(seen_row(0, 22).find(c.text), std::string::npos) << c.text;
    }
}

TEST_F(DeskServices, HandlesAreClosedAroundTheCallAndComeBackWithTheirLock) {
    DeskReportServices services;
    // The lambdas capture nothing and report through g_seen.
    services.print_contact_report = [](const ContactRecord&, int code_handle, int) {
        note_open();
        g_seen.code_handle = code_handle;
    };
    services.view_letter = [](const ActivityRecord&) { note_open(); };
    install_desk_report_services(services);

    // The contact screen holds the shown contact (multi-user mode).
    close_desk_handles(handles_);
    close_all_files();
    // The table is started afresh only after all files are closed, and multi_user is set before
    // the handles are opened again, so they open under that mode.
    init_file_table(2);
    run_settings().multi_user = 2;
    open_desk_handles(handles_);
    // A copy of the slot numbers, since the call works on handles_ itself.
    const DeskHandles before = handles_;
    // The key is ten characters, nine spaces and a 1, the same ten bytes compared in lock_key
    // below.
    ASSERT_EQ(lock_name(handles_[kDeskContacts], "         1"), 0);

    call_print_contact_report(handles_, contact_);
    ASSERT_TRUE(g_seen.called);
    EXPECT_FALSE(g_seen.open[kDeskContacts]);
    EXPECT_FALSE(g_seen.open[kDeskCompanies]);
    EXPECT_TRUE(g_seen.open[kDeskActivities]);
    EXPECT_EQ(g_seen.code_handle, handles_[kDeskCodes]);
    for (int s = 0; s < kDeskHandleSlots; ++s) EXPECT_EQ(handles_.slot[s], before.slot[s]) << s;
    const FileControlBlock* p1 = file_block(handles_[kDeskContacts]);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->open_mode, kModeNormal);
    EXPECT_TRUE(p1->lock_held);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p1->lock_key), 10), "         1");

    // The listings' letter viewer: P3.DAT closed, back read-only.
    g_seen = Seen{};
    // With g_seen reset above, the first call's result cannot pass for this one's.
    ActivityRecord letter{};
    call_view_letter_from_listing(handles_, letter);
    ASSERT_TRUE(g_seen.called);
    EXPECT_FALSE(g_seen.open[kDeskCodes]);
    ASSERT_NE(file_block(handles_[kDeskCodes]), nullptr);
    EXPECT_EQ(file_block(handles_[kDeskCodes])->open_mode, kModeReadOnly);
    EXPECT_EQ(handles_[kDeskCodes], before[kDeskCodes]);
}

}  // namespace
