// What the command line shows a person: dates as calendar dates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using testing::HasSubstr;
using testsupport::Quote;
using testsupport::RunCli;
using testsupport::RunCommand;

// The stamp holds a wall time; showing it converts nothing, whatever the
// zone of the one who looks.
TEST(InspectCommand, ShowsPalmDatesAsCalendarDates) {
  testsupport::TempDir dir;
  testsupport::WriteText(dir.File("t.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::string cli = Quote(VU3D_CLI);
  ASSERT_EQ(RunCommand("SOURCE_DATE_EPOCH=1000000000 " + cli + " convert " + Quote(dir.File("t.obj")) + " -o " +
                       Quote(dir.File("t.pdb")))
                .status,
            0);
  for (const std::string zone : {"UTC", "Pacific/Kiritimati", "America/Los_Angeles"}) {
    const auto r = RunCommand("TZ=" + zone + " " + cli + " inspect " + Quote(dir.File("t.pdb")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("  Dates: created 3082844800 (2001-09-09 01:46:40), modified 3082844800 "
                                 "(2001-09-09 01:46:40), backed up 3082844800 (2001-09-09 01:46:40)\n"))
        << zone;
  }
}

}  // namespace

namespace {

// Help names each value after its option or its choices, never by CLI11's
// type names, and says the defaults.
TEST(Help, HasNoTypeNamesAndSaysTheDefaults) {
  for (const std::string command : {"", "info", "convert", "render", "pack", "campath", "split", "inspect"}) {
    const auto r = RunCli(command + " --help");
    ASSERT_EQ(r.status, 0) << command;
    // A type name stands as a word of its own after the option ("FILE TEXT").
    for (const char* noise : {" TEXT", " FLOAT", " INT", ":FILE", "{false}", " in ["})
      EXPECT_THAT(r.out, testing::Not(HasSubstr(noise))) << command << ": " << noise;
  }
  const std::string convert = RunCli("convert --help").out;
  EXPECT_THAT(convert, HasSubstr("--type TYPE                 Palm database type, 4 characters (default: strm)\n"));
  EXPECT_THAT(convert, HasSubstr("  --no-optimize               Skip"));
  EXPECT_THAT(RunCli("render --help").out, HasSubstr("--model {flat,interpolated} "));
}

}  // namespace
