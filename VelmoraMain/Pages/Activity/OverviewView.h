// OverviewView.h: the dashboard: disk access, the startup disk, the order score, memory, login items, badges.
//
// One scrolling column. It reads what other pages computed and computes
// nothing expensive: while it is shown it refreshes the memory statistics
// every period (5 seconds in the app; the login items are loaded first
// when the model has none), and each time the app becomes active it tests
// Full Disk Access again and re-reads the disk. The disk figures are the
// page's own and start absent with every new page; a failed read hides the
// disk card. Its actions: the junk scan, the settings link, the access
// re-test and the storage page.
#pragma once

#include "Pages/Activity/DiskParts.h"

#include <QScrollArea>

#include <chrono>
#include <cstdint>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace velmora {

class DiskBar;
class Model;
class Page;
class RefreshLoop;
class ScoreRing;

class OverviewView : public QScrollArea {
    Q_OBJECT
public:
    struct Disk {
        QString name;
        std::int64_t total = 0;
        std::int64_t free = 0;
    };

    explicit OverviewView(Model& model, QWidget* parent = nullptr,
                          std::chrono::milliseconds period = std::chrono::seconds(5));

    [[nodiscard]] Page& page() const { return *m_page; }
    [[nodiscard]] RefreshLoop& loop() const { return *m_loop; }
    [[nodiscard]] const std::optional<Disk>& disk() const { return m_disk; }
    // The disk split as the bar and the legend show it; empty without disk figures.
    [[nodiscard]] std::vector<DiskPart> parts() const;

    // Reads the capacity of the home folder's volume and the name of the root volume.
    void readDisk();
    // Shows these disk figures (nothing hides the disk card) until the next read.
    void showDisk(std::optional<Disk> disk);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildAccess();
    void buildDisk();
    void buildScore(QHBoxLayout* row);
    void buildStatus(QHBoxLayout* row);
    void refresh();
    void refreshDisk();
    void refreshScore();
    void refreshStatus();

    Model& m_model;
    Page* m_page;
    RefreshLoop* m_loop;
    std::optional<Disk> m_disk;

    QWidget* m_granted = nullptr;
    QWidget* m_refused = nullptr;
    QWidget* m_diskCard = nullptr;
    QLabel* m_diskName = nullptr;
    QLabel* m_diskFree = nullptr;
    DiskBar* m_bar = nullptr;
    QWidget* m_legend = nullptr;
    QAbstractButton* m_explore = nullptr;
    ScoreRing* m_ring = nullptr;
    QLabel* m_scoreNote = nullptr;
    QAbstractButton* m_scan = nullptr;
    QWidget* m_tiles = nullptr;
    QWidget* m_badges = nullptr;
};

} // namespace velmora
