// MainWindow.h: the app's one window.
//
// Titled appName(), it opens at 1080 × 700 and cannot be made smaller than
// 960 × 640. It holds, from the back: the window background, the content
// (sidebar and page), the two app-wide confirmation hosts and the app's
// menus; while it lives, the keys behave as KeyboardFocus says. The first time it is shown it starts the model's launch sequence,
// once; page switches never repeat it. The window keeps the desktop's own
// title bar.
#pragma once

#include <QCoroTask>
#include <QMainWindow>

#include <optional>

namespace velmora {

class Confirmations;
class ContentView;
class Model;
class SystemConfirmation;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] ContentView& content() const { return *m_content; }
    [[nodiscard]] Confirmations& confirmations() const { return *m_confirmations; }
    [[nodiscard]] SystemConfirmation& systemConfirmation() const { return *m_systemConfirmation; }
    [[nodiscard]] bool launched() const { return m_launch.has_value(); }
    // The launch sequence has run to its end.
    [[nodiscard]] bool launchFinished() const { return m_launch && m_launch->isReady(); }

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    Model& m_model;
    ContentView* m_content;
    Confirmations* m_confirmations;
    SystemConfirmation* m_systemConfirmation;
    std::optional<QCoro::Task<>> m_launch;
};

} // namespace velmora
