// MonitorView.h: the monitor page: memory pressure, processor load and the busiest processes.
//
// While the page is shown it refreshes the model's samples every period (2
// seconds in the app), the first time at once; hidden or deleted, it stops
// and leaves no timer behind. The list shows sortedProcesses() of the
// model's `top`, by processor or by memory as the picker says; a row of an
// ordinary application of the user gets "Ukončit…", which hands the
// application to the quit dialog through `quitting` and `confirmQuit`.
#pragma once

#include "Controls/KeptKeys.h"
#include "Controls/Page.h"

#include <chrono>

class QLabel;
class QVBoxLayout;

namespace velmora {

class Model;
class RefreshLoop;

class MonitorView : public Page {
    Q_OBJECT
public:
    explicit MonitorView(Model& model, QWidget* parent = nullptr,
                         std::chrono::milliseconds period = std::chrono::seconds(2));

    [[nodiscard]] RefreshLoop& loop() const { return *m_loop; }
    [[nodiscard]] bool byMemory() const { return m_byMemory; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshTiles();
    void refreshRows();

    Model& m_model;
    RefreshLoop* m_loop;
    bool m_byMemory = false;
    QWidget* m_panel;
    QLabel* m_lesson;
    QWidget* m_tiles;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    KeptKeys m_keys;
};

} // namespace velmora
