// What the end-to-end tests on the demo database share: the demo built
// with the test's own records after it, the arguments that log the demo
// user ANN in to run a list, and a look through the dumped screens.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"

// The demo database built into `dir`, each description added after it
// (a later one adding to or replacing what the ones before describe).
::testing::AssertionResult build_demo_office(const std::string& dir, std::initializer_list<std::string> descriptions);

// taskrun's arguments for ANN on the demo running `list`, then `extra`.
std::vector<std::string> ann_runs(const std::string& list, const std::vector<std::string>& extra = {});

// Whether any screen of the run shows the text.
bool any_screen_shows(const RunResult& r, const std::string& text);

// ANN's comm file in the database folder `db` copied as LIST.CMM, naming
// the task list `list`: what compdesk is started with to run that list.
::testing::AssertionResult write_desk_comm_file(const std::string& db, const std::string& list);
