// AppRows.h: the applications list as a model and its row painter.
//
// AppRows shows Model::installed filtered by a name search and, with
// `bySize`, sorted largest first (visibleApps()). It keeps only the
// positions of the shown applications; names, versions, sources and sizes
// are read from the Model when a row is drawn, and each icon is asked of
// the desktop once per load of the list. When a load lists the same bundles
// in the same order, the rows stay (with the scroll place and the
// selection) and show the new versions, sizes and icons; a different list,
// search or order lays the rows out anew.
//
// AppRowPainter paints a row as the page always showed it: the icon, the
// name over "version · source", the size on the right, on the selection's
// colour when chosen.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class Model;
struct InstalledApp;

class AppRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        pathRole = Qt::UserRole + 1,  // the bundle's path
        factsRole,                    // "version · source"
        bytesRole,                    // the size as text
    };

    explicit AppRows(Model& model, QObject* parent = nullptr);

    // The positions in `installed` of the applications whose name contains
    // `search` (case ignored), then, with `bySize`, ordered largest first,
    // equal sizes keeping their order.
    [[nodiscard]] static std::vector<std::size_t> visibleApps(const std::vector<InstalledApp>& installed,
                                                              const QString& search, bool bySize);

    void setFilter(const QString& search, bool bySize);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // The row showing `path`, or an invalid index.
    [[nodiscard]] QModelIndex indexOf(const std::string& path) const;

private:
    void relist();

    Model& m_model;
    QString m_search;
    bool m_bySize = false;
    std::vector<std::size_t> m_shown;  // positions in `installed`
    std::vector<std::string> m_paths;   // their paths, to tell a new list from the same one
    mutable QHash<QString, QPixmap> m_icons;
};

class AppRowPainter : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace velmora
