// The caption of the window's message boxes, from the program file's name.

#include "u_ApplicationTitle.h"

#include "u_TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplicationTitleTest, IsTheProgramNameCutAtItsFirstFullStop)
{
    EXPECT_EQ(ApplicationTitleOf(QStringLiteral("C:/Apps/Quiltery.exe")), QStringLiteral("Quiltery"));
    EXPECT_EQ(ApplicationTitleOf(QStringLiteral("/usr/bin/quiltery")), QStringLiteral("quiltery"));
    EXPECT_EQ(ApplicationTitleOf(QStringLiteral("/opt/QUILTERY.v2.bin")), QStringLiteral("Quiltery"));
    EXPECT_EQ(ApplicationTitleOf(QStringLiteral("/opt/.hidden")), QString());
}

} // namespace
