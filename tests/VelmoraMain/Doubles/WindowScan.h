// WindowScan.h: the start of the whole-window walk-throughs.
//
// scanFromStartPage() shows the window, waits for the app's launch to end,
// clicks the start page's round scan button and waits until the scan is
// done; false when any of it does not happen.
#pragma once

#include "Controls/RoundButton.h"
#include "Model/Model.h"
#include "Pages/Cleaning/SmartView.h"
#include "Shell/MainWindow.h"

#include <QTest>

namespace velmora::test {

inline bool scanFromStartPage(MainWindow& window, const Model& model) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    if (!QTest::qWaitFor([&] { return window.launchFinished(); }, 20000)) return false;
    auto* smart = window.findChild<SmartView*>();
    auto* scan = smart ? smart->findChild<RoundButton*>("roundScan") : nullptr;
    if (!scan) return false;
    QTest::mouseClick(scan, Qt::LeftButton, {}, scan->rect().center());
    return QTest::qWaitFor([&] { return model.scanned() && !model.busy(); }, 20000);
}

} // namespace velmora::test
