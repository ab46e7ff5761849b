// The letter work files of this user that a desk killed meanwhile left
// behind (the viewer's, the merge files, the fax batch, the word
// processor's field list and batch), deleted when the desk starts again.
// Only a plain file of this user is deleted.
#pragma once

// Every named letter work file of this user.
void remove_left_letter_work_files();
