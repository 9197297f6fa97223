// A test program can start itself again as a helper process of one of its
// tests (a second program holding a lock, say): the test names a job in the
// environment, and the test main runs that job instead of the tests. A job
// is no test, so it is neither listed nor reported as skipped.
#pragma once

namespace testsupport {

using ChildJob = int (*)();

// The variable that names the job a started copy of the test program runs.
inline constexpr char kChildJobEnv[] = "CORVANE_TEST_CHILD_JOB";

// Registers a job at static initialisation: `static ChildJobRegistration r{"name", &Job};`.
struct ChildJobRegistration {
  ChildJobRegistration(const char* name, ChildJob job);
};

// Runs the job the environment names and returns its exit code; -1 when it names none.
int RunChildJobIfAsked();

}  // namespace testsupport
