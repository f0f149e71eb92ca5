// Sunburst.h: the storage page's ring chart.
//
// Draws what setContent() gives it (the arcs of SunburstLayout.h) with the
// centre disc and a label naming the hovered item, or the title and the
// total. It reads and changes no model state: a tap on a folder's arc emits
// openFolder(), a tap on the centre disc emits goUp() while canGoUp is set;
// the hover is cleared before either. Arcs are laid out when the content
// changes, and painted and hit-tested from the same list.
#pragma once

#include "Pages/Disk/SunburstLayout.h"

#include <QWidget>

#include <optional>

namespace velmora {

class Sunburst : public QWidget {
    Q_OBJECT
public:
    explicit Sunburst(QWidget* parent = nullptr);

    // `map` is read now for the folders' children and not kept.
    void setContent(QString title, const std::vector<StorageItem>& items, const StorageMap& map, bool canGoUp);

    [[nodiscard]] const std::vector<SunburstArc>& arcs() const { return m_arcs; }
    [[nodiscard]] const std::optional<StorageItem>& hover() const { return m_hover; }
    [[nodiscard]] std::int64_t total() const { return m_total; }
    // The centre label's lines as drawn now: name or title, then the byte text.
    [[nodiscard]] QString labelName() const;
    [[nodiscard]] QString labelBytes() const;

    [[nodiscard]] QSize sizeHint() const override { return {360, 360}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {160, 160}; }

signals:
    void openFolder(const std::string& path);
    void goUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHover(std::optional<StorageItem> item);

    QString m_title;
    std::vector<SunburstArc> m_arcs;
    std::int64_t m_total = 0;
    bool m_canGoUp = false;
    std::optional<StorageItem> m_hover;
};

} // namespace velmora
