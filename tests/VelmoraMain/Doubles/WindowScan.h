// WindowScan.h: the start of the whole-window walk-throughs.
//
// showLaunched() shows the window and waits until it is on screen and the
// app's launch has ended. scanFromStartPage() does so, then clicks the start
// page's round scan button and waits until the scan is done. Each answers
// false when any of it does not happen.
#pragma once

#include "Controls/RoundButton.h"
#include "Model/Model.h"
#include "Pages/Cleaning/SmartView.h"
#include "Shell/MainWindow.h"

#include <QTest>

namespace velmora::test {

inline bool showLaunched(MainWindow& window) {
    window.show();
    return QTest::qWaitForWindowExposed(&window) && QTest::qWaitFor([&] { return window.launchFinished(); }, 20000);
}

inline bool scanFromStartPage(MainWindow& window, const Model& model) {
    if (!showLaunched(window)) return false;
    auto* smart = window.findChild<SmartView*>();
    auto* scan = smart ? smart->findChild<RoundButton*>("roundScan") : nullptr;
    if (!scan) return false;
    QTest::mouseClick(scan, Qt::LeftButton, {}, scan->rect().center());
    return QTest::qWaitFor([&] { return model.scanned() && !model.busy(); }, 20000);
}

} // namespace velmora::test
