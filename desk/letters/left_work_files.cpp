// Removing what a killed desk left: the names are this user's own, so a
// file under one of them belongs to no running send (a desk of the same
// user running at once keeps its open file whatever happens to the name).
#include "desk/letters/left_work_files.h"

#include "desk/letters/letter_view_file.h"
#include "desk/letters/wp_handoff.h"
#include "letters/fax_batch.h"
#include "letters/merge_work_files.h"

void remove_left_letter_work_files() {
    remove_left_work_file(view_file_path());
    MergeWork work;
    if (name_merge_work(work, false))
        for (const std::string* path : {&work.data, &work.document, &work.macro, &work.batch})
            remove_left_work_file(*path);
    remove_left_work_file(fax_batch_path());
    remove_stale_handoff_files();
}
