#include "main_window/form3.h"
#include "preview/form2.h"
#include "tests/support/program_fixture.h"

namespace kestrelle::testing {
namespace {

class StartupTest : public ProgramTest {};

TEST_F(StartupTest, ShowsBothWindowsAndPreviewsTheFirstPicture) {
    writeBitmap("pics/a.bmp", pattern(20, 10));
    startProgram();
    EXPECT_TRUE(form3().Visible());
    EXPECT_TRUE(form2().Visible());
    EXPECT_EQ(form3().File1.ListIndex(), 0);
    EXPECT_EQ(form3().Picture1.Picture().size(), QSize(20, 10));
    EXPECT_EQ(program().StartingUp, False);
    EXPECT_EQ(form3().Timer1.Interval(), 10);
    EXPECT_TRUE(host_->messageBoxes.empty());
}

}  // namespace
}  // namespace kestrelle::testing
