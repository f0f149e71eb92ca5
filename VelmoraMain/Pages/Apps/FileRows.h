// FileRows.h: the lists of files the application pages tick, as a model and its row painter.
//
// FileRows shows either the picked application's related files
// (Model::related) or the leftovers (Model::orphans: a header per
// identifier group, "id · size", then the group's files). It keeps only row
// numbers: paths, reasons, sizes and ticks are read from the Model when a
// row is drawn. The rows are laid out anew when the files change; a change
// of the ticks repaints the rows shown. Checking a row writes
// Model::selectedRelated or Model::selectedOrphans.
//
// FileRowPainter paints a file as the pages always showed it: the check
// box, the path written home-relative (cut in the middle) over the reason
// (amber for a related file that is not certainly the application's), and,
// for related files, the size on the right; a header in the body font,
// semibold. A row's tooltip is the full path.
#pragma once

#include "Controls/RowList.h"

#include <QAbstractListModel>

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

class Model;
struct RelatedFile;

class FileRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum class List { related, orphans };
    enum Role {
        headerRole = Qt::UserRole + 1,  // a group's header row
        whyRole,                        // the reason the file is listed
        doubtRole,                      // a related file not certainly the application's
        bytesRole,                      // the size as text; empty for leftovers
    };

    FileRows(Model& model, List list, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // Qt::CheckStateRole on a file's row ticks or unticks it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        bool header;
        std::size_t group;  // into the leftovers; 0 for related files
        std::size_t file;
    };
    void rebuild();
    [[nodiscard]] const RelatedFile* fileAt(int row) const;

    Model& m_model;
    List m_list;
    std::vector<Row> m_rows;
};

class FileRowPainter : public RowPainter {
    Q_OBJECT
public:
    using RowPainter::RowPainter;

    // Where a file row's check box sits.
    [[nodiscard]] static QRect checkRect(const QRect& row, const QWidget* widget);

    [[nodiscard]] RowKeys keys(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace velmora
