// The test program's own set-up: what every widget test relies on.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

TEST(AppTestSetUp, RunsOffscreenInCzech) {
    EXPECT_EQ(QApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_EQ(QLocale().language(), QLocale::Czech);
}
