/*
 * Assembles the window around a model that has to outlive it, since only a reference is kept. Two
 * event overrides add behaviour: the first show starts the model, and each focus step looks at
 * whether the focus was leaving a disabled or hidden control.
 */
#include "Shell/MainWindow.h"

#include "Controls/AppNames.h"
#include "Controls/KeyboardFocus.h"
#include "Model/Model.h"
#include "Shell/AboutBox.h"
#include "Shell/Confirmations.h"
#include "Shell/ContentView.h"
#include "Shell/Sidebar.h"
#include "Theme/WindowBackground.h"

#include <QMenuBar>
#include <QVBoxLayout>

namespace velmora {

MainWindow::MainWindow(Model& model, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_content(nullptr), m_confirmations(nullptr), m_systemConfirmation(nullptr) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(appName());
    setMinimumSize(960, 640);
    resize(1080, 700);

    auto* background = new WindowBackground(this);
    auto* layout = new QVBoxLayout(background);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new ContentView(model, background);
    layout->addWidget(m_content);
    setCentralWidget(background);

    m_confirmations = new Confirmations(model, this);
    m_systemConfirmation = new SystemConfirmation(model, this);
    addAppMenus(*menuBar(), this, model.workspace());
    new KeyboardFocus(this);
    m_content->sidebar().setFocus();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again after a hide, so the filled optional both marks the launch as started
    // and holds its task.
    if (!m_launch) m_launch.emplace(m_model.start());
}

bool MainWindow::focusNextPrevChild(bool next) {
    // Tab ends here, and so do the keys Qt hands on from a control it
    // disables or hides: those must not come to rest on one that discards work.
    QWidget* holder = focusWidget();
    // This is read before the base call, because that call moves the focus and focusWidget() would
    // then name the new control.
    const bool handedOn = holder && (!holder->isEnabled() || !holder->isVisible());
    const bool moved = QMainWindow::focusNextPrevChild(next);
    if (moved && handedOn) passDiscardingControls(*this);
    return moved;
}

} // namespace velmora
