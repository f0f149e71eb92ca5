// The test program's own set-up: what every widget test relies on.
#include <QApplication>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

TEST(AppTestSetUp, RunsOffscreenInCzech) {
    EXPECT_EQ(QApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_EQ(QLocale().language(), QLocale::Czech);
}

// A failed comparison of texts must show the texts: a wrong banner then reads
// as Czech words, not as the bytes of a QString object.
TEST(AppTestSetUp, FailuresShowQStringsAsText) {
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Obnoveno.")), "\"Obnoveno.\"");
    EXPECT_EQ(::testing::PrintToString(std::optional<QString>(QStringLiteral("Smazat trvale"))), "(\"Smazat trvale\")");
    EXPECT_EQ(::testing::PrintToString(QString::fromUtf8("Potvrzení vypršelo")), "\"Potvrzení vypršelo\"");
}
