// ContentView.h: the window's content: the sidebar beside the page area,
// which takes all the width and height left.
#pragma once

#include <QWidget>

namespace velmora {

class Model;
class PageHost;
class Sidebar;

class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] Sidebar& sidebar() const { return *m_sidebar; }
    [[nodiscard]] PageHost& pageHost() const { return *m_pageHost; }

private:
    Sidebar* m_sidebar;
    PageHost* m_pageHost;
};

} // namespace velmora
