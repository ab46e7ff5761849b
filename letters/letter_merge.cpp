// The word-processor drivers of the letter steps. What a run hands the
// word processor is decided once and kept with the run's progress, so
// that a run killed at any moment and run again merges each contact's
// letter once and moves each contact along its sequence once:
//   - LETTER: the mark "handed over" is kept before the one batch runs; a
//     resumed run that finds it is done, one that does not merges afresh.
//   - AUTO LTR: the restart record names the first contact of the open
//     group while its data file is written; before the group's batch runs
//     the group (its letter, its contacts, where the walk goes on) is kept,
//     and after it each contact's advance is noted in flight before its
//     writes. A resumed run finishes the advances of a kept group without
//     running its batch again, or writes the open group afresh.
//   - FAX LETTER: each contact is marked done before its batch runs.
// A batch that cannot be started (or names a program that is not there)
// ends the step failed and moves no contact of its group on.
#include "letters/letter_merge.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "letters/fax_batch.h"
#include "letters/letter_messages.h"
#include "letters/letter_sequence.h"
#include "letters/letter_step_setup.h"
#include "letters/merge_documents.h"
#include "letters/merge_fields.h"
#include "letters/merge_work_files.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "tasks/run_progress.h"
#include "tasks/steps/kept_state.h"

namespace {

constexpr KeptMark kLetterHandedOver = {'W', 'P', 'L', 'E', 'T', 'T', 'E', 'R'};
constexpr KeptMark kAutoGroupKept = {'W', 'P', 'A', 'U', 'T', 'O', 'L', 'T'};
constexpr char kMergeTemplate[] = "MERGELTR.DOC";
constexpr char kRunTemplate[] = "RUN-WP.MAC";
constexpr char kFaxTemplate[] = "FAX-WP.MAC";

// Which step a merge serves: it chooses the field member. The desk's
// merges of one contact print or fax.
enum class MergeStep { kLetter, kAuto, kFax, kDeskPrint, kDeskFax };

bool desk_step(MergeStep step) { return step == MergeStep::kDeskPrint || step == MergeStep::kDeskFax; }
bool fax_step(MergeStep step) { return step == MergeStep::kFax || step == MergeStep::kDeskFax; }

MergeMember member_of(char kind, MergeStep step) {
    if (kind == '1') {
        if (step == MergeStep::kDeskPrint) return MergeMember::kDeskDoc;
        return step == MergeStep::kAuto ? MergeMember::kAutoDoc : MergeMember::kDoc;
    }
    if (kind == '4') return step == MergeStep::kAuto ? MergeMember::kAutoDot : MergeMember::kDot;
    if (step == MergeStep::kAuto || desk_step(step)) return MergeMember::kAutoCodes;
    return step == MergeStep::kFax ? MergeMember::kFaxCodes : MergeMember::kCodes;
}

bool codes_kind(char kind) { return kind == '2' || kind == '3' || kind == '5'; }

MergeBatch batch_of(char kind, MergeStep step) {
    if (kind == '1') return MergeBatch::kDoc;
    if (kind == '4') return MergeBatch::kDot;
    return fax_step(step) ? MergeBatch::kFaxCodes : MergeBatch::kCodes;
}

// What one merge step holds.
struct Merge {
    LetterStepState s;
    char kind = 0;              // the method's kind
    char code_kind = 0;         // whose merge codes the data file holds
    MergeStep step = MergeStep::kLetter;
    int parm_handle = 0;        // the desk's PARM.SYS; 0: opened here
    std::string fax_path;       // the fax document a fax merge writes
    WordProcessorProgram program;
    MergeWork work;
    MergeNameList names;
    std::string letter_path;
    std::string document;       // the letter's document
    bool failed = false;
};

// The word processor's path from the system parameters.
bool read_program(Merge& m) {
    StepFile parm{m.parm_handle, false};
    if (m.parm_handle == 0 && !open_step_file(parm, nullptr, "PARM.SYS", kModeReadOnly, "open parm.sys"))
        return false;
    SystemParameters parameters{};
    const int16_t st = check_file_error("read", parm.handle, read_system_parameters(parm.handle, parameters));
    close_step_file(parm);
    if (st != 0) return false;
    m.program = split_program_path(parameters.word_processor, sizeof parameters.word_processor);
    return true;
}

// The letter's document read and its names listed. false (with a note)
// when it cannot be read. The desk's letter names its document itself.
bool scan_letter_document(Merge& m) {
    if (desk_step(m.step)) {
        const char* d = m.s.letter->document;
        m.letter_path.assign(d, strnlen(d, sizeof m.s.letter->document));
    } else {
        char path[kLetterFilePathSize];
        build_letter_file_path(m.s.letter->code, path);
        m.letter_path = path;
    }
    m.names = MergeNameList{};
    if (!read_whole_file(m.letter_path, &m.document)) {
        letter_note(("The letter's document cannot be read: " + m.letter_path).c_str());
        return false;
    }
    if (m.kind == '1') scan_doc_names(m.document, m.names);
    else if (m.kind == '4') scan_dot_names(m.document, m.names);
    else scan_codes_names(m.code_kind, m.document, m.names);
    return true;
}

// The data file and, for kinds 1 and 4, the merge document of the letter
// scanned; false (with a note) when one could not be written.
bool open_merge_files(Merge& m) {
    MergeWork& w = m.work;
    std::string head;
    if (m.kind == '1') {
        std::string model;
        if (!read_whole_file(kMergeTemplate, &model)) {
            letter_note("The merge document's template MERGELTR.DOC cannot be read");
            return false;
        }
        if (!create_work_file(w.document_file, w.document) ||
            !write_work_bytes(w.document_file, doc_merge_document(model, w.data, m.letter_path)))
            return false;
        w.document_file.close_fd();
        head = doc_name_line(m.names);
    } else if (m.kind == '4') {
        if (!create_work_file(w.document_file, w.document) ||
            !write_work_bytes(w.document_file, dot_merge_document(m.document, w.data, m.names, m.letter_path)))
            return false;
        w.document_file.close_fd();
    } else {
        head = codes_prefix(m.document) + codes_name_record(m.code_kind, m.names);
    }
    return create_work_file(w.data_file, w.data) && write_work_bytes(w.data_file, head);
}

// One contact's record in the data file; the walk's progress line when
// the contact comes from a walk.
bool write_contact(Merge& m, unsigned char* contact, const WalkedRecord* r) {
    LetterStepState& s = m.s;
    ++s.letter_count;
    build_address_block(s.address, s.table, s.dictionary, contact, s.address_title, s.codes.handle,
                        kContactCountryOffset);
    if (r != nullptr) show_letter_progress(s, *r);
    std::vector<std::string> values;
    values.reserve(m.names.names.size());
    const MergeMember member = member_of(m.kind, m.step);
    for (const std::string& name : m.names.names) {
        char text[kReferenceSize];
        format_word_processor_field(member, name.c_str(), s.dictionary, s.table, text);
        values.emplace_back(text);
    }
    const std::string record =
        codes_kind(m.kind) ? codes_contact_record(m.code_kind, values) : quoted_values_line(values);
    return write_work_bytes(m.work.data_file, record);
}

// The batch (and for kinds 2, 3, 5 the macro) written; `fax_lines` for
// a fax. false (with a note) when something could not be written.
bool prepare_batch(Merge& m, const std::vector<std::string>& fax_lines = {}) {
    MergeWork& w = m.work;
    w.data_file.close_fd();
    bool ok = create_work_file(w.batch_file, w.batch) &&
              write_work_bytes(w.batch_file, merge_batch_text(batch_of(m.kind, m.step), w, m.program, fax_lines));
    w.batch_file.close_fd();
    if (ok && codes_kind(m.kind)) {
        std::string macro;
        std::vector<std::string> paths;
        if (fax_step(m.step)) paths.push_back(m.fax_path);
        paths.push_back(m.letter_path);
        paths.push_back(w.data_named);
        ok = fill_macro_template(fax_step(m.step) ? kFaxTemplate : kRunTemplate, paths, &macro) &&
             create_work_file(w.macro_file, w.macro) && write_work_bytes(w.macro_file, macro);
        w.macro_file.close_fd();
    }
    if (!ok) w.remove_all();
    return ok;
}

// The prepared batch run, then every work file removed. false when it did
// not run: what it should have merged was not.
bool run_prepared_batch(Merge& m) {
    const bool ran = run_merge_batch(m.work, desk_step(m.step) ? FaxRunner::kCompdesk : FaxRunner::kTaskrun);
    if (!ran) letter_note(("The word processor's batch did not run: " + m.work.batch).c_str());
    m.work.remove_all();
    return ran;
}

// The letter "L%6.6s" into s.letter; `missing` with the code when it is not there.
bool read_merge_letter(Merge& m, int letters, const char* code, int missing) {
    const int16_t st = check_file_error("read", letters,
                                        read_letter_definition(letters, std::string_view(code, 6), *m.s.letter));
    if (st != 0) {
        letter_message(missing, MessageArg::field(code, 6));
        return false;
    }
    m.s.address_title = m.s.letter->address_title == 'Y';
    return true;
}

// The start every driver shares: the buffers, the word processor, the
// work-file names, the field table.
bool start_merge(Merge& m, StepCall& call, MergeStep step, int message) {
    m.kind = outside_word_processor();
    m.code_kind = m.kind;
    m.step = step;
    if (!start_letter_step(m.s, message)) return false;
    return read_program(m) && name_merge_work(m.work, codes_kind(m.kind) && step != MergeStep::kAuto) &&
           bind_letter_fields(m.s, *call.context->contacts,
                              step == MergeStep::kAuto ? ReferenceSyntax::kSequence : ReferenceSyntax::kLetter);
}

// The built-in letter steps' repositioned walk without progress of its own:
// what is done is decided by the driver, which writes the restart record
// itself. (FAX LETTER keeps the walk's progress: each contact marked done
// before its batch is passed over by a resumed run.)
const StepWalkForm& merge_walk() {
    static const StepWalkForm form = [] {
        StepWalkForm f = kRepositionedLetterWalk;
        f.progress = WalkProgress::kNotKept;
        return f;
    }();
    return form;
}

StepOutcome walk_contacts(StepCall& call, const StepWalkForm& form, Merge& m, const RecordWorker& work) {
    return walk_selection(call, form, work, reinterpret_cast<unsigned char*>(m.s.contact.get()),
                          sizeof(ContactRecord));
}

StepOutcome merge_outcome(StepOutcome walked, bool failed) {
    if (walked == StepOutcome::kFailed || failed) return StepOutcome::kFailed;
    return walked;
}

// ---- LETTER ----

StepOutcome letter_merge(Merge& m, StepCall& call) {
    KeptSlots kept;
    name_kept_slots(kept, call);
    std::vector<unsigned char> body;
    if (call.context->restart != nullptr && read_kept_state(kept, kLetterHandedOver, *call.context->restart, &body)) {
        letter_note("The letters were handed to the word processor before the run was cut off");
        return StepOutcome::kDone;
    }
    StepFile letters;
    if (!open_step_file(letters, run_settings().definitions_dir, "P5.DAT", kModeReadOnly, "open p5.dat"))
        return StepOutcome::kFailed;
    const bool read = read_merge_letter(m, letters.handle, call.step->parameter, kMsgLetterNotFound);
    close_step_file(letters);
    if (!read || !scan_letter_document(m) || !open_merge_files(m)) return StepOutcome::kFailed;
    if (m.kind == '1' || m.kind == '4') show_letter_title(*m.s.letter);
    show_message_at(19, 10, run_settings().prompt_colour, kMsgPressToInterrupt);
    const StepOutcome walked = walk_contacts(call, merge_walk(), m, [&](WalkedRecord& r) {
        if (write_contact(m, r.record, &r)) return RecordWork::kLeft;
        m.failed = true;
        return RecordWork::kStop;
    });
    if (walked != StepOutcome::kDone || m.failed) return merge_outcome(walked, m.failed);
    if (!prepare_batch(m)) return StepOutcome::kFailed;
    if (TaskRestart* restart = call.context->restart) {
        // Handed over from here on: a resumed run does not merge again.
        std::memset(restart->resume_key, 0, sizeof restart->resume_key);
        clear_step_progress(*restart);
        keep_state_in_slot(kept, kLetterHandedOver, *restart, std::vector<unsigned char>{1});
        write_step_restart(call);
    }
    return run_prepared_batch(m) ? StepOutcome::kDone : StepOutcome::kFailed;
}

// ---- AUTO LTR ----

// A group: the contacts naming one letter, in a row.
struct Group {
    bool open = false;
    char code[7] = {};
    std::unique_ptr<LetterDefinition> letter;     // the group's letter, for the advances
    std::vector<std::string> members;             // record numbers, in walk order
};

struct AutoMerge {
    Merge& m;
    StepCall& call;
    KeptSlots kept;
    StepFile letters, activities;
    Group group;
    std::unique_ptr<ContactRecord> moving;        // the contact being advanced
    int passed_over = 0;
};

void put_resume_key(TaskRestart& restart, const std::string& key) {
    std::memset(restart.resume_key, 0, sizeof restart.resume_key);
    std::memcpy(restart.resume_key, key.data(), std::min(key.size(), sizeof restart.resume_key - 1));
    restart.resume_done = 0;
}

// Moves the group's contacts from `from` on along their sequence by the
// group's letter; `resumed` is the in-flight note for the contact at `from`.
void advance_group(AutoMerge& a, const StepWalkFiles& files, size_t from, const InFlight* resumed) {
    for (size_t i = from; i < a.group.members.size(); ++i) {
        const std::string& number = a.group.members[i];
        ContactRecord& c = *a.moving;
        if (check_file_error("read", files.data.handle, read_record(files.data.handle, number.c_str(), &c, sizeof c)) != 0)
            continue;
        WalkedRecord r{reinterpret_cast<unsigned char*>(&c), nullptr, number.c_str(), "", files, &a.passed_over,
                       &a.call, i == from ? resumed : nullptr};
        advance_letter_sequence(c, *a.group.letter, a.activities.handle, files.data.handle, 0.0, kFollowUpTexts, &r);
    }
}

std::vector<unsigned char> group_body(const Group& g, bool at_end, const std::string& next_key) {
    StateWriter w;
    w.raw(g.code, 6);
    w.put<uint8_t>(at_end ? 1 : 0);
    w.text(next_key);
    w.put<uint32_t>(static_cast<uint32_t>(g.members.size()));
    for (const std::string& n : g.members) w.text(n);
    return w.bytes;
}

// The group's batch run and its contacts advanced; the restart record then
// names `next_key` (the next group's first contact). false: the step fails.
bool finish_group(AutoMerge& a, const StepWalkFiles& files, bool at_end, const std::string& next_key) {
    Group& g = a.group;
    g.open = false;
    if (!prepare_batch(a.m)) return false;
    TaskRestart* restart = a.call.context->restart;
    if (restart != nullptr) {
        clear_step_progress(*restart);
        keep_state_in_slot(a.kept, kAutoGroupKept, *restart, group_body(g, at_end, next_key));
        write_step_restart(a.call);
    }
    if (!run_prepared_batch(a.m)) {
        // Not merged: a run again starts at this group.
        if (restart != nullptr) {
            clear_step_progress(*restart);
            write_step_restart(a.call);
        }
        return false;
    }
    advance_group(a, files, 0, nullptr);
    if (restart != nullptr) {
        put_resume_key(*restart, next_key);
        clear_step_progress(*restart);
        // After the last group the step is done: a run cut off before the
        // next step begins merges nothing again.
        if (at_end) {
            g.members.clear();
            keep_state_in_slot(a.kept, kAutoGroupKept, *restart, group_body(g, true, ""));
        }
        write_step_restart(a.call);
    }
    return true;
}

// A kept group of a run that was cut off: its contacts' advances finished.
// true when the step has nothing left to walk.
bool finish_kept_group(AutoMerge& a, const std::vector<unsigned char>& body, bool* at_end) {
    StateReader r{body};
    Group& g = a.group;
    r.raw(g.code, 6);
    *at_end = r.get<uint8_t>() != 0;
    const std::string next_key = r.text();
    const uint32_t count = r.get<uint32_t>();
    for (uint32_t i = 0; i < count && r.ok; ++i) g.members.push_back(r.text());
    if (!r.at_end()) return false;
    g.letter.reset(new (std::nothrow) LetterDefinition());
    StepWalkFiles files;
    if (!g.letter || !open_step_file(files.data, run_settings().data_dir, "P1.DAT", kModeNormal, "open p1.dat"))
        return false;
    TaskRestart& restart = *a.call.context->restart;
    if (read_letter_definition(a.letters.handle, std::string_view(g.code, 6), *g.letter) == 0) {
        InFlight in_flight;
        size_t from = 0;
        const bool noted = in_flight_of(restart, &in_flight);
        if (noted)
            for (size_t i = 0; i < g.members.size(); ++i)
                if (std::strncmp(g.members[i].c_str(), in_flight.number, kRecordIdSize) == 0) from = i;
        advance_group(a, files, from, noted ? &in_flight : nullptr);
    }
    close_step_file(files.data);
    g.members.clear();
    if (*at_end) return true;
    put_resume_key(restart, next_key);
    clear_step_progress(restart);
    write_step_restart(a.call);
    return true;
}

// A contact that names another letter than the open group's: the open
// group finished, a new one started by its letter. false: passed over.
bool start_group(AutoMerge& a, const ContactRecord& c, const char* walk_key) {
    Merge& m = a.m;
    Group& g = a.group;
    if (!read_merge_letter(m, a.letters.handle, c.next_letter_code, kMsgSequenceLetterMissing)) return false;
    show_message_at(10, 10, run_settings().prompt_colour, kMsgPreparingMerge);
    show_letter_title(*m.s.letter);
    if (!scan_letter_document(m)) return false;
    if (!open_merge_files(m)) {
        m.work.remove_all();
        m.failed = true;
        return false;
    }
    g.open = true;
    std::memcpy(g.code, c.next_letter_code, 6);
    g.letter.reset(new (std::nothrow) LetterDefinition(*m.s.letter));
    g.members.clear();
    if (TaskRestart* restart = a.call.context->restart) {
        put_resume_key(*restart, walk_key);
        clear_step_progress(*restart);
        write_step_restart(a.call);
    }
    return g.letter != nullptr;
}

RecordWork auto_contact(AutoMerge& a, WalkedRecord& r) {
    Merge& m = a.m;
    const ContactRecord& c = *reinterpret_cast<const ContactRecord*>(r.record);
    Group& g = a.group;
    bool ran = false;
    if (g.open && std::memcmp(c.next_letter_code, g.code, 6) == 0) {
        // the same group
    } else {
        if (g.open) {
            if (!finish_group(a, r.files, false, r.walk_key)) {
                m.failed = true;
                return RecordWork::kStop;
            }
            ran = true;
        }
        if (!start_group(a, c, r.walk_key)) {
            if (m.failed) return RecordWork::kStop;
            return ran ? RecordWork::kChanged : RecordWork::kLeft;
        }
    }
    if (!write_contact(m, r.record, &r)) {
        m.failed = true;
        return RecordWork::kStop;
    }
    g.members.emplace_back(c.record_number, kRecordIdSize);
    return ran ? RecordWork::kChanged : RecordWork::kLeft;
}

StepOutcome auto_merge(AutoMerge& a) {
    Merge& m = a.m;
    RunSettings& rs = run_settings();
    if (!open_step_file(a.letters, rs.definitions_dir, "P5.DAT", kModeReadOnly, "open p5.dat") ||
        !open_step_file(a.activities, rs.activity_dir, "P4.DAT", kModeNormal, "open p4.dat"))
        return StepOutcome::kFailed;
    name_kept_slots(a.kept, a.call);
    std::vector<unsigned char> body;
    if (a.call.context->restart != nullptr && read_kept_state(a.kept, kAutoGroupKept, *a.call.context->restart, &body)) {
        bool at_end = false;
        if (!finish_kept_group(a, body, &at_end)) return StepOutcome::kFailed;
        if (at_end) return StepOutcome::kDone;
    }
    show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    const StepOutcome walked = walk_contacts(a.call, merge_walk(), m, [&](WalkedRecord& r) { return auto_contact(a, r); });
    if (walked != StepOutcome::kDone || m.failed) {
        m.work.remove_all();
        return merge_outcome(walked, m.failed);
    }
    if (a.group.open) {
        // The walk's files are closed: the last group's contacts are read anew.
        StepWalkFiles files;
        if (!open_step_file(files.data, rs.data_dir, "P1.DAT", kModeNormal, "open p1.dat")) return StepOutcome::kFailed;
        const bool ok = finish_group(a, files, true, "");
        close_step_file(files.data);
        if (!ok) return StepOutcome::kFailed;
    }
    return StepOutcome::kDone;
}

// ---- FAX LETTER, kinds 2, 3, 5 ----

// The fax document's unique name, the file made empty for the word processor.
bool make_fax_document(WorkFile& document) {
    if (document.create_unique("FF") < 0) {
        letter_note("A fax document cannot be made in the current directory");
        return false;
    }
    document.close_fd();
    return true;
}

RecordWork fax_contact(Merge& m, const FaxSettings& settings, WalkedRecord& r) {
    const ContactRecord& c = *reinterpret_cast<const ContactRecord*>(r.record);
    const std::string number(c.record_number, strnlen(c.record_number, sizeof c.record_number));
    const std::string dial = field_is_blank(c.fax) ? std::string() : build_fax_dial_string(c, m.s.codes.handle);
    if (dial.empty()) {
        letter_note(("Contact " + number + " has no fax number that can be dialled; passed over").c_str());
        return RecordWork::kLeft;
    }
    // The document is read again for each contact: one that went away ends the step.
    if (!scan_letter_document(m) || !open_merge_files(m) || !write_contact(m, r.record, &r)) {
        m.work.remove_all();
        m.failed = true;
        return RecordWork::kStop;
    }
    MergeWork& w = m.work;
    if (!make_fax_document(w.fax_document)) {
        w.remove_all();
        m.failed = true;
        return RecordWork::kStop;
    }
    m.fax_path = w.fax_document.path();
    std::vector<std::string> lines;
    const std::string name = fax_name(c);
    for (const auto& line : settings.command_lines) {
        if (field_is_blank(line, kFaxCommandWidth)) continue;
        lines.push_back(fill_fax_command(line, w.fax_document.path(), dial, name));
        if (lines.back().size() >= kFaxLineRoom) {
            letter_note("A fax command line would be longer than a command line may be");
            w.remove_all();
            m.failed = true;
            return RecordWork::kStop;
        }
    }
    if (!prepare_batch(m, lines)) {
        m.failed = true;
        return RecordWork::kStop;
    }
    // Faxed from here on: a resumed run goes on after this contact.
    if (TaskRestart* restart = r.call->context->restart) {
        restart->resume_done = kResumeKeyDone;
        write_step_restart(*r.call);
    }
    if (!run_prepared_batch(m)) {
        m.failed = true;
        return RecordWork::kStop;
    }
    return RecordWork::kChanged;
}

StepOutcome fax_merge(Merge& m, StepCall& call) {
    RunSettings& rs = run_settings();
    StepFile parm;
    if (!open_step_file(parm, nullptr, "PARM.SYS", kModeReadOnly, "open parm.sys")) return StepOutcome::kFailed;
    FaxSettings settings{};
    const int16_t st = check_file_error("read", parm.handle, read_fax_settings(parm.handle, settings));
    close_step_file(parm);
    if (st != 0) return StepOutcome::kFailed;
    StepFile letters;
    if (!open_step_file(letters, rs.definitions_dir, "P5.DAT", kModeReadOnly, "open p5.dat")) return StepOutcome::kFailed;
    const bool read = read_merge_letter(m, letters.handle, call.step->parameter, kMsgLetterNotFound);
    close_step_file(letters);
    if (!read) return StepOutcome::kFailed;
    show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    const StepOutcome walked =
        walk_contacts(call, kRepositionedLetterWalk, m, [&](WalkedRecord& r) { return fax_contact(m, settings, r); });
    return merge_outcome(walked, m.failed);
}

// ---- the desk's merges of one contact ----

// The copies of the desk's letter and contact, the field table over them.
bool start_desk_merge(Merge& m, const DeskMerge& d, MergeStep step) {
    m.step = step;
    m.kind = d.letter.word_processor_kind;
    // The merge codes are the system's word processor's.
    const char system = outside_word_processor();
    m.code_kind = codes_kind(m.kind) && codes_kind(system) ? system : m.kind;
    m.parm_handle = d.parm_handle;
    LetterStepState& s = m.s;
    s.letter.reset(new (std::nothrow) LetterDefinition(d.letter));
    s.contact.reset(new (std::nothrow) ContactRecord(d.contact));
    if (!s.letter || !s.contact) {
        letter_message(kMsgNoMemory);
        return false;
    }
    s.address_title = d.letter.address_title == 'Y';
    return bind_letter_fields(s, d.dictionary, ReferenceSyntax::kLetter, d.code_handle);
}

// The merge of the one contact up to its batch: names, files, record,
// the word processor, the batch and its macro. esc_flag stays set until
// the name line is written.
bool prepare_desk_merge(Merge& m) {
    RunSettings& rs = run_settings();
    rs.esc_flag = 1;
    if (!name_merge_work(m.work, codes_kind(m.kind)) || !scan_letter_document(m) || !open_merge_files(m))
        return false;
    rs.esc_flag = 0;
    return write_contact(m, reinterpret_cast<unsigned char*>(m.s.contact.get()), nullptr) && read_program(m) &&
           prepare_batch(m);
}

}  // namespace

bool merge_letter_for_contact(const DeskMerge& desk) {
    Merge m;
    bool ran = false;
    if (start_desk_merge(m, desk, desk.fax ? MergeStep::kDeskFax : MergeStep::kDeskPrint) && prepare_desk_merge(m))
        ran = run_prepared_batch(m);
    m.work.remove_all();
    close_letter_files(m.s);
    return ran;
}

bool fax_merge_for_contact(const DeskMerge& desk) {
    RunSettings& rs = run_settings();
    clear_area(4, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, kMsgPrintingLetters);
    FaxSettings settings{};
    if (check_file_error("read", desk.parm_handle, read_fax_settings(desk.parm_handle, settings)) != 0) return false;
    Merge m;
    WorkFile document;
    bool handed = false;
    if (start_desk_merge(m, desk, MergeStep::kDeskFax)) {
        // Only a plain number reaches the fax program's command line.
        const std::string dial = field_is_blank(desk.contact.fax) ? std::string()
                                                                  : build_fax_dial_string(desk.contact, m.s.codes.handle);
        if (dial.empty()) {
            letter_note("The contact has no fax number that can be dialled: nothing is faxed");
        } else if (make_fax_document(document)) {
            m.fax_path = document.path();
            // A merge that did not run leaves nothing to fax.
            if (prepare_desk_merge(m) && run_prepared_batch(m))
                handed = write_fax_batch(document.path(), dial, fax_name(desk.contact), settings, FaxRunner::kCompdesk) ==
                             kFaxBatchRan &&
                         rs.dos_commands_allowed;
        }
    }
    m.work.remove_all();
    document.remove();
    close_letter_files(m.s);
    return handed;
}

char outside_word_processor() {
    const char kind = run_settings().word_processor_kind;
    return kind >= '1' && kind <= '5' ? kind : 0;
}

StepOutcome run_letter_merge(StepCall& call) {
    Merge m;
    StepOutcome outcome = StepOutcome::kFailed;
    const char kind = outside_word_processor();
    if (start_merge(m, call, MergeStep::kLetter, kind == '1' || kind == '4' ? kMsgPrintingLetters : 0))
        outcome = letter_merge(m, call);
    m.work.remove_all();
    close_letter_files(m.s);
    return outcome;
}

StepOutcome run_auto_letter_merge(StepCall& call) {
    Merge m;
    StepOutcome outcome = StepOutcome::kFailed;
    if (start_merge(m, call, MergeStep::kAuto, kMsgPreparingMerge)) {
        AutoMerge a{m, call, {}, {}, {}, {}, std::unique_ptr<ContactRecord>(new (std::nothrow) ContactRecord()), 0};
        if (a.moving) outcome = auto_merge(a);
        else letter_message(kMsgNoMemory);
        close_step_file(a.letters);
        close_step_file(a.activities);
    }
    m.work.remove_all();
    close_letter_files(m.s);
    return outcome;
}

StepOutcome run_fax_letter_merge_codes(StepCall& call) {
    const char kind = outside_word_processor();
    if (kind == '1' || kind == '4') return run_letter_merge(call);
    Merge m;
    StepOutcome outcome = StepOutcome::kFailed;
    if (start_merge(m, call, MergeStep::kFax, 0)) outcome = fax_merge(m, call);
    m.work.remove_all();
    close_letter_files(m.s);
    return outcome;
}
