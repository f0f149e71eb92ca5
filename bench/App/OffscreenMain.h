// OffscreenMain.h: the main() of the app's page benchmarks: the real widgets
// offscreen (unless QT_QPA_PLATFORM names another platform), in Czech with
// DejaVu Sans, as the tests and screenshots run them.
#pragma once

#include <QApplication>
#include <QFont>
#include <QLocale>

#include <benchmark/benchmark.h>

namespace velmora::bench {

inline int runOffscreenBenchmarks(int argc, char** argv) {
    // A platform named outside (xcb under bench/App/under-x.sh) is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace velmora::bench
