#include <gtest/gtest.h>
#include <stdio_ext.h>

#include "closed_pipe.h"

namespace varno::test {
namespace {

// A case that writes to a peer program that has gone sees the write fail, and the other cases still run and
// report.
TEST(TestProgramStart, APeerThatClosedItsPipeFailsTheWriteNotTheProgram) { EXPECT_TRUE(write_to_a_closed_pipe_fails()); }

// Under CTest the output is a pipe; what a case printed is there even when the program dies right after.
TEST(TestProgramStart, OutputGoesOutLineByLine) { EXPECT_NE(__flbf(stdout), 0); }

}  // namespace
}  // namespace varno::test
