// What the three merge methods read from a letter document and write for
// the word processor, as bytes: the merge names a document holds (kind 1
// between 0AEh and 0AFh, kinds 2, 3, 5 between their own marks after the
// document's prefix, kind 4 between ampersands), the merge documents of
// kinds 1 and 4, and the data file's name line and contact records of
// each kind. Pure functions over bytes; the drivers own the files.
#pragma once

#include <string>
#include <vector>

// The names of one letter in the order of their first appearance, each
// once (compared without regard to case), at most 199 of at most 10
// characters.
struct MergeNameList {
    std::vector<std::string> names;
};
constexpr size_t kMergeNameSlots = 199;
constexpr size_t kMergeNameChars = 10;
constexpr size_t kDocumentHeaderSize = 128;

// Listing rules. add_dot_merge_name returns whether the name is a merge
// field ("FLD" name).
void add_doc_merge_name(MergeNameList& list, const std::string& name);
void add_codes_merge_name(MergeNameList& list, const std::string& name);
bool add_dot_merge_name(MergeNameList& list, const std::string& name);

// Kind 1: the names after the 128-byte header.
void scan_doc_names(const std::string& document, MergeNameList& list);
// Kind 1's merge document from the MERGELTR.DOC template: its header, the
// DATA and INCLUDE lines in place of its first two lines, then the rest.
std::string doc_merge_document(const std::string& template_bytes, const std::string& data_path,
                               const std::string& letter_path);
// Kind 1 and kind 4 data lines (CR LF): the name line, a contact's values
// each in double quotes with every '"' in it doubled.
std::string doc_name_line(const MergeNameList& list);
std::string quoted_values_line(const std::vector<std::string>& values);

// Kinds '2', '3', '5': the document's prefix (its length the 32-bit number
// at offset 4, no more than the document holds) and the names after it.
std::string codes_prefix(const std::string& document);
void scan_codes_names(char kind, const std::string& document, MergeNameList& list);
// The name record and one contact's record of the kind; the separator
// bytes 12h, 05h and 0DEh are dropped from values.
std::string codes_name_record(char kind, const MergeNameList& list);
std::string codes_contact_record(char kind, const std::vector<std::string>& values);

// Kind 4: the names after the header, and the merge document of dot
// commands (the letter's header, .df, .rv, .fi, .pa).
void scan_dot_names(const std::string& document, MergeNameList& list);
std::string dot_merge_document(const std::string& letter_bytes, const std::string& data_path,
                               const MergeNameList& list, const std::string& letter_path);
