// The shared export run: definition, output, header lines, the walk with
// the stamp and its restart notes, the closing line, the e-mail job.
#include "transfer/export_engine.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/dates/calendar.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/message_numbers.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/recman/recman.h"
#include "tasks/run_progress.h"
#include "transfer/export_mail.h"

namespace {

constexpr int kMsgExportFinished = 281;
constexpr int kMsgRunningExport = 283;
constexpr char kNoteTag = 'E';
constexpr char kHeaderPhase = 'H';
constexpr char kRecordPhase = 'R';

// The export's own note in the restart record: where the file ended
// before the lines in flight and how long they are.
#pragma pack(push, 1)
struct ExportNote {
    char tag;
    char phase;
    int64_t before;
    uint32_t size;
    uint8_t volume;
    uint32_t mail_file;              // the e-mail data file's number plus 1; 0: none
};
#pragma pack(pop)
static_assert(sizeof(ExportNote) == sizeof(TaskRestart::in_flight_extra));

bool note_of(const unsigned char* extra, char phase, ExportNote* note) {
    std::memcpy(note, extra, sizeof *note);
    return note->tag == kNoteTag && note->phase == phase;
}

// What a run that was cut off left behind.
struct Resume {
    bool resumed = false;            // the header lines are in the file
    bool header_noted = false;       // the header was being written: cut back to its start
    ExportNote header{};
    uint32_t mail_file = 0;          // the e-mail data file the run was writing
};

Resume resume_state(const TaskRunContext& ctx) {
    Resume r;
    if (ctx.restart == nullptr) return r;
    const TaskRestart& restart = *ctx.restart;
    InFlight in;
    ExportNote note;
    if (in_flight_of(restart, &in)) {
        r.resumed = true;
        if (note_of(in.extra, kRecordPhase, &note)) r.mail_file = note.mail_file;
        return r;
    }
    if (restart.length >= kRestartWithProgressSize && note_of(restart.in_flight_extra, kHeaderPhase, &r.header)) {
        r.header_noted = true;
        r.mail_file = r.header.mail_file;
        return r;
    }
    r.resumed = restart.resume_key[0] != '\0';
    return r;
}

void store_restart(const TaskRunContext& ctx) {
    if (ctx.restart_key == nullptr || ctx.restart == nullptr) return;
    check_file_error("write restart", ctx.task_handle, write_record(ctx.task_handle, ctx.restart_key, ctx.restart));
}

void note_header_start(const TaskRunContext& ctx, long length, int volume, uint32_t mail_file) {
    if (ctx.restart == nullptr) return;
    const ExportNote note{kNoteTag, kHeaderPhase, length, 0, static_cast<uint8_t>(volume), mail_file};
    ctx.restart->length = kRestartWithProgressSize;
    note_in_flight_extra(*ctx.restart, &note, sizeof note);
    store_restart(ctx);
}

// The data file belongs to the mail gateway once its job is queued: a run
// of this step again (after R) starts a data file of its own.
void forget_mail_file(const TaskRunContext& ctx) {
    if (ctx.restart == nullptr) return;
    ExportNote note;
    std::memcpy(&note, ctx.restart->in_flight_extra, sizeof note);
    if (note.tag != kNoteTag) return;
    note.mail_file = 0;
    std::memcpy(ctx.restart->in_flight_extra, &note, sizeof note);
    store_restart(ctx);
}

struct Files {
    StepFile headers;
    StepFile details;
    StepFile codes;
    ~Files() {
        close_step_file(codes);
        close_step_file(details);
        close_step_file(headers);
    }
};

// The definition into run.definition; a header that is not there leaves it
// zero, so that no file opens (message 259).
bool read_definition(ExportRun& run, const ExportKind& kind, const char* code, Files& files) {
    const RunSettings& rs = run_settings();
    if (!open_step_file(files.headers, rs.definitions_dir, kind.header_file, kModeReadOnly, "open export header"))
        return false;
    run.header_key = export_header_key(code);
    std::memset(&run.definition, 0, sizeof run.definition);
    check_file_error("read", files.headers.handle,
                     read_stored(files.headers.handle, KeyText(run.header_key), &run.definition, sizeof run.definition));
    close_step_file(files.headers);
    return open_step_file(files.details, rs.definitions_dir, kind.detail_file, kModeReadOnly, "open export detail");
}

// The field choice: the "05" record when all_fields is 'N' (none read:
// no field), else every field from 21.
void choose_fields(ExportRun& run, const FieldDictionary& loaded, int details) {
    if (run.definition.all_fields != 'N') {
        set_export_fields(run, loaded, nullptr);
        return;
    }
    ExportFieldChoice choice;
    std::memset(&choice, 'N', sizeof choice);
    const int16_t st = check_file_error(
        "kread", details,
        read_stored(details, KeyText(export_detail_key(run.header_key, kExportChoiceSuffix)), &choice, sizeof choice));
    if (st != 0) std::memset(&choice, 'N', sizeof choice);
    set_export_fields(run, loaded, &choice);
}

bool format_known(ExportRun& run) {
    const std::string_view f(run.definition.format, sizeof run.definition.format);
    if (f == "FFF") run.format = ExportFormat::kFff;
    else if (f == "ACD") run.format = ExportFormat::kAcd;
    else return run.definition.kind != kExportKind;   // a missing header ends at the file
    return true;
}

// Opens the output. A resumed run adds to its file: the definition's mode
// is for the first run only.
int open_output(ExportRun& run, const Resume& resume, ExportMailJob* mail, int details) {
    reset_export_output(run.out);
    if (read_mail_routing(details, run.header_key, *mail)) {
        // A resumed run goes on in the data file it was writing.
        if (!open_export_mail_file(*mail, run.out, resume.mail_file)) return 1;
        return 0;
    }
    run.out.adds_to_file = resume.resumed || resume.header_noted;
    return open_export_output(run.out, run.definition);
}

// Header lines: field descriptions and code lines. 1 when the export ends.
int write_header_lines(ExportRun& run) {
    const ExportDefinition& d = run.definition;
    if ((d.describe_fields == 'Y' || d.write_codes == 'Y') && !export_tag_blank(d.description_tag))
        write_field_descriptions(run);
    if (d.write_codes == 'Y' && !export_tag_blank(d.code_tag) && write_code_lines(run) != 0) return 1;
    return flush_export_output(run.out, run.definition);
}

bool stamped(const ExportRun& run, const ExportKind& kind, const unsigned char* record) {
    if (std::memcmp(record + kind.exported_date_offset, run.export_date, 8) != 0) return false;
    return !run.remote || record[kind.remote_flag_offset] == 'N';
}

void stamp(ExportRun& run, const ExportKind& kind, WalkedRecord& r) {
    std::memcpy(r.record + kind.exported_date_offset, run.export_date, 8);
    if (run.remote) r.record[kind.remote_flag_offset] = 'N';
    const int data = r.files.data.handle;
    const RecordKey key = record_key(r.record);
    const int16_t st = write_record(data, key.text, r.record, kRecordBufferSize);
    // Held by another station: it keeps its old stamp and goes out again next time.
    if (st != recman::kRecordLocked) check_file_error("kwrite", data, st);
}

void show_progress(const unsigned char* record) {
    std::string line;
    append_text(line, reinterpret_cast<const char*>(record) + kRecordNumberOffset, kRecordIdSize, kRecordIdSize);
    line += ' ';
    append_text(line, reinterpret_cast<const char*>(record) + 12, 30, 30);
    write_text_at(14, 10, run_settings().data_colour, line.c_str(), 0);
}

// A file shorter than where the stopped run left it is not the file that
// run wrote (removed, or another diskette): cutting it "back" would fill
// it with zeros, so the step ends failed instead.
bool cut_resumed_output(ExportRun& run, int64_t length) {
    if (export_output_length(run.out) >= length) return cut_export_output(run.out, static_cast<long>(length));
    const std::string text = "The export file " + run.out.path + " is shorter than the run before left it: the run cannot go on";
    show_text_box_and_tell(text.c_str());
    run.out.failed = true;
    return false;
}

enum class Resumed { kWhole, kAgain, kFailed };

// A resumed run's record in flight: whole when its lines are in the file
// (the file cut back to their end, the stamp made where missing); again
// when they must be written again (the file cut back to before them).
Resumed finish_resumed(ExportRun& run, const ExportKind& kind, WalkedRecord& r) {
    ExportNote note;
    if (!note_of(r.resumed->extra, kRecordPhase, &note)) return Resumed::kAgain;
    // Lines that went out with an e-mail job already: only the stamp may be missing.
    if (note.mail_file != run.mail_file || !run.same_file)
        return stamped(run, kind, r.record) ? Resumed::kWhole : Resumed::kAgain;
    if (note.volume != run.out.volume) return Resumed::kAgain;
    const long length = export_output_length(run.out);
    if (length >= note.before + note.size) {
        cut_export_output(run.out, static_cast<long>(note.before + note.size));
        if (!stamped(run, kind, r.record)) stamp(run, kind, r);
        return Resumed::kWhole;
    }
    return cut_resumed_output(run, note.before) ? Resumed::kAgain : Resumed::kFailed;
}

RecordWork export_record(ExportRun& run, const ExportKind& kind, WalkedRecord& r) {
    if (r.resumed != nullptr) {
        const Resumed resumed = finish_resumed(run, kind, r);
        if (resumed == Resumed::kWhole) return RecordWork::kLeft;
        if (resumed == Resumed::kFailed) return RecordWork::kStop;
    } else if (run.remote && r.record[kind.remote_flag_offset] != 'Y') {
        return RecordWork::kLeft;
    }
    show_progress(r.record);
    char since[8];
    const char* from = nullptr;
    if (run.remote) {
        std::memcpy(since, r.record + kind.exported_date_offset, sizeof since);
        if (!field_is_blank(since, sizeof since)) from = since;
    }
    std::memcpy(run.record, r.record, kRecordBufferSize);
    run.out.pending.clear();
    kind.record_lines(run, from);
    const ExportNote note{kNoteTag, kRecordPhase, export_output_length(run.out),
                          static_cast<uint32_t>(run.out.pending.size()), static_cast<uint8_t>(run.out.volume),
                          run.mail_file};
    note_change_in_flight(r, record_digest(r.record, kRecordBufferSize), &note, sizeof note);
    if (flush_export_output(run.out, run.definition) != 0) return RecordWork::kStop;
    stamp(run, kind, r);
    return RecordWork::kLeft;
}

// The export's walk: its key question, its own progress line, and each
// record's lines noted in flight before they are written.
StepWalkForm export_walk(ListSide side) {
    return StepWalkForm{
        .side = side,
        .scan = ScanForm{},
        .key_question = kMsgExportKeyQuestion,
        .writes = WalkWrites::kStepNotes,
        .progress_line = ProgressLine::kStep,
    };
}

StepOutcome export_records(ExportRun& run, const ExportKind& kind, StepCall& call, Files& files) {
    TaskRunContext& ctx = *call.context;
    const Resume resume = resume_state(ctx);
    ExportMailJob mail;
    if (open_output(run, resume, &mail, files.details.handle) != 0) return StepOutcome::kFailed;
    run.mail_file = mail.active ? mail.number + 1 : 0;
    if (load_export_code_letters(run) != 0) return StepOutcome::kFailed;
    const RunSettings& rs = run_settings();
    if (!open_step_file(files.codes, rs.data_dir, "P3.DAT", kModeReadOnly, "open")) return StepOutcome::kFailed;
    run.code_handle = files.codes.handle;
    if (!kind.open_files(run)) return StepOutcome::kFailed;
    run.same_file = !mail.active || (resume.mail_file != 0 && resume.mail_file == run.mail_file);
    bool ended = false;
    if (!resume.resumed || !run.same_file) {
        if (resume.header_noted && run.same_file && !cut_resumed_output(run, resume.header.before)) {
            kind.close_files(run);
            close_export_output(run.out);
            return StepOutcome::kFailed;
        }
        note_header_start(ctx, export_output_length(run.out), run.out.volume, run.mail_file);
        ended = write_header_lines(run) != 0;
    }
    StepOutcome outcome = StepOutcome::kDone;
    if (!ended) {
        clear_area(12, 1, 20, 78);
        show_message_at(12, 10, rs.prompt_colour, kind.walk_message);
        today_text(run.export_date);
        bool stopped = false;
        outcome = walk_selection(
            call, export_walk(kind.side),
            [&](WalkedRecord& r) {
                const RecordWork work = export_record(run, kind, r);
                stopped = stopped || work == RecordWork::kStop;
                return work;
            },
            nullptr, 0);
        ended = stopped;
        if (!ended && outcome != StepOutcome::kFailed && !export_tag_blank(run.definition.record_tag) &&
            !export_tag_blank(run.definition.end_tag)) {
            write_closing_line(run);
            ended = flush_export_output(run.out, run.definition) != 0;
        }
    }
    kind.close_files(run);
    close_export_output(run.out);
    if (run.out.failed) return StepOutcome::kFailed;
    // The job goes to the queue once its data file is whole and closed.
    if (mail.active && !ended) {
        if (!queue_export_mail(mail)) return StepOutcome::kFailed;
        forget_mail_file(ctx);
    }
    if (ended || outcome == StepOutcome::kInterrupted || run_settings().esc_flag) return StepOutcome::kInterrupted;
    return outcome;
}

}  // namespace

StepOutcome run_export_step(StepCall& call, const ExportKind& kind, bool remote) {
    TaskRunContext& ctx = *call.context;
    RunSettings& rs = run_settings();
    rs.esc_flag = 1;
    const FieldDictionary* loaded = kind.side == ListSide::kCompanies ? ctx.companies : ctx.contacts;
    if (loaded == nullptr || ctx.restart == nullptr) return StepOutcome::kFailed;
    std::unique_ptr<ExportRun> run(new (std::nothrow) ExportRun());
    if (!run) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    rs.esc_flag = 0;
    run->company = kind.side == ListSide::kCompanies;
    run->remote = remote;
    run->params = call.output;
    run->formula = call.formula;
    char code[sizeof call.step->parameter + 1] = {};
    std::memcpy(code, call.step->parameter, sizeof call.step->parameter);
    Files files;
    if (!read_definition(*run, kind, code, files)) return StepOutcome::kFailed;
    clear_area(10, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, kMsgRunningExport, code);
    if (!format_known(*run)) {
        show_text_box("The export's format is neither ACD nor FFF");
        return StepOutcome::kFailed;
    }
    choose_fields(*run, *loaded, files.details.handle);
    const StepOutcome outcome = export_records(*run, kind, call, files);
    clear_area(10, 1, 20, 78);
    show_message_at(20, 10, rs.data_colour, kMsgExportFinished);
    return outcome;
}
