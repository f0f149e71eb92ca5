// StorageRows.h: the storage page's two lists as models and their row painters.
//
// StorageRows holds the items one list shows. The folder list: at the top
// level the scan roots the scan walked (in root order, with their totals),
// inside a folder that folder's list from the map, largest first. The list
// of the largest files: the map's `largest`, in the map's order. The items
// are made from the map once per change of the map (and, for the folder
// list, of the folder shown); a row's lock (the path guard's refusal) is
// worked out when the row is first drawn, with one guard per change of the
// never-delete list. A change of `busy` or of that list repaints the rows
// shown.
//
// StorageRowPainter paints a folder-list row as the page always showed it:
// the colour swatch, the name (cut in the middle), the size, and the icons
// "Otevřít" (a folder only), "Ve Finderu" and "Do koše…" (disabled while the
// app is busy), or the lock with its reason for an item the guard refuses. A
// click on an icon opens the folder, reveals the item or asks to move it to
// the Trash; each icon has its title as tooltip, the rest of the row the path.
//
// LargestRowPainter paints a row of the largest files: the folder or file
// symbol, the name over the folder holding it and a bar of its size against
// the list's first item, the size, and the buttons "Ve Finderu" and
// "Do koše…" (disabled while the app is busy), or the lock with its reason.
// The lock has its reason as tooltip, the rest of the row the path.
#pragma once

#include "Safety/PathGuard.h"
#include "Scanners/StorageMap.h"

#include <QAbstractListModel>
#include "Controls/RowList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class Model;

// A path as the storage page shows it: every occurrence of the home folder as "~".
[[nodiscard]] QString storageShownPath(const std::string& path, const std::string& home);
// The folder holding `path`: the text before its last "/", "/" for an item
// directly under "/", empty for a path without "/".
[[nodiscard]] std::string storageParent(const std::string& path);

class StorageRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum class List { folders, largest };
    enum Role {
        pathRole = Qt::UserRole + 1,  // the item's path
        bytesRole,                    // the size as text
        colorRole,                    // the folder list's swatch: storagePalette() colour row mod 8
        folderRole,                   // whether the item is a folder (the folder list opens it)
        lockedRole,                   // an item the guard refuses: the lock's tooltip; absent otherwise
        enabledRole,                  // whether the Trash icon or button takes clicks
        placeRole,                    // the largest files: the folder holding the item, "~" for home
        barRole,                      // the largest files: the bar's fill in thousandths of the scale
    };

    StorageRows(Model& model, List list, QObject* parent = nullptr);

    [[nodiscard]] const std::vector<StorageItem>& items() const { return m_items; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What the row's icons and buttons do; open() only a folder's row.
    void open(int row) const;
    void reveal(int row) const;
    void trash(int row) const;

private:
    void reload();
    void repaintAll();
    [[nodiscard]] const std::optional<QString>& lockOf(std::size_t row) const;

    Model& m_model;
    List m_list;
    std::vector<StorageItem> m_items;
    bool m_top = true;
    std::int64_t m_scale = 1;          // the largest files: the bars' full length
    std::optional<PathGuard> m_guard;  // over the never-delete list as it was last changed
    mutable std::vector<std::optional<std::optional<QString>>> m_locks;  // per row once known
};

class StorageRowPainter : public RowPainter {
    Q_OBJECT
public:
    using RowPainter::RowPainter;

    // Where a row's parts sit; openRect() is empty space in a row that cannot be opened.
    [[nodiscard]] static QRect openRect(const QRect& row);
    [[nodiscard]] static QRect revealRect(const QRect& row);
    [[nodiscard]] static QRect trashRect(const QRect& row);

    // The icons from left to right; a lock takes no key.
    [[nodiscard]] RowKeys keys(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

class LargestRowPainter : public RowPainter {
    Q_OBJECT
public:
    using RowPainter::RowPainter;

    // Where a row's buttons sit, the buttons measured as `widget` draws
    // them; on a refused row trashRect() holds the lock.
    [[nodiscard]] static QRect revealRect(const QRect& row, bool locked, const QWidget* widget);
    [[nodiscard]] static QRect trashRect(const QRect& row, bool locked, const QWidget* widget);

    // The buttons from left to right; a lock takes no key.
    [[nodiscard]] RowKeys keys(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace velmora
