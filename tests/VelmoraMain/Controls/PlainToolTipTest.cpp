// A tool tip carrying a name or a path reads exactly as the name: Qt shows a
// tip that looks like markup as rich text, so such a tip must render back to
// the text it was made from.
#include "Controls/PlainToolTip.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QString shownTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

TEST(PlainToolTip, ReadsAsTheNameItCarries) {
    for (const char* name : {"/h/<b>x.log", "/h/<i>tag</i> & co", "/h/a & b.txt", "/h/%1 setup.pkg",
                             "/h/Dokumenty/Účty 2024"}) {
        EXPECT_EQ(shownTip(plainToolTip(QString::fromUtf8(name))), QString::fromUtf8(name)) << name;
    }
    EXPECT_EQ(plainToolTip(QStringLiteral("/h/plain")), QStringLiteral("/h/plain")) << "a plain path is left alone";
}

} // namespace
} // namespace velmora
