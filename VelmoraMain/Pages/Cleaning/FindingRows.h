// FindingRows.h: the cleaning page's list as a model and its row painter.
//
// FindingRows lists a header per category (largest total first), the rows
// of that category's findings in the scan's order, then the header "Koš"
// and one row that the page fills with its Trash widget. It keeps row
// numbers and the texts many rows share (an explanation per rule, a size
// text per size): names and ticks are read from the Model when a row is
// drawn, so 50,000 findings cost what is on screen. The rows are laid out
// anew when the findings or the running applications change (a running
// application adds a line); a change of the selection or `busy` repaints
// the rows shown. Checking a row writes
// Model::selected through Model::selectFinding(), one path and no copy of
// the rest; a finding whose application runs cannot be checked, nor one
// on a disk that cannot keep items apart (Finding::unmarked), which the
// page says stays where it is and counts nowhere.
//
// FindingRowPainter paints a finding as the page always showed it: check
// box, level dot, name over its explanation (wrapped) and the amber
// running line, the size on the right; headers in the section font.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include "Controls/RowList.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmora {

class Model;
struct Finding;

class FindingRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { header, finding, trash };
    enum Role {
        kindRole = Qt::UserRole + 1,  // Kind as int
        explanationRole,              // `why` and `effect`
        safeRole,                     // the level is `safe`
        blockedRole,                  // its application runs
        tickableRole,                 // its check box takes a tick: not blocked, and its disk keeps items apart
        bytesRole,                    // the size as text
        pathRole,                     // the finding's path
    };

    explicit FindingRows(Model& model, QObject* parent = nullptr);

    // The category texts in the order the list shows them: the largest total
    // first, equal totals in the order of their texts.
    [[nodiscard]] static std::vector<std::string> categories(const std::vector<Finding>& findings);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // Qt::CheckStateRole on a finding's row ticks or unticks it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row the page puts its Trash widget on.
    [[nodiscard]] QModelIndex trashIndex() const { return index(rowCount() - 1); }
    // The finding on `row`, or none for a header or the Trash.
    [[nodiscard]] const std::string* pathAt(int row) const;

signals:
    // The rows were laid out anew; the Trash row is a new index.
    void relisted();

private:
    struct Row {
        Kind kind;
        std::size_t index;  // into the categories for a header, the findings for a finding
        std::size_t explanation = 0;  // a finding's, into m_explanations
    };
    void rebuild();
    void repaintTicks();

    Model& m_model;
    std::vector<std::string> m_categories;
    std::vector<Row> m_rows;
    std::unordered_set<std::string> m_running;
    // The list measures every row when it lays them out, 50,000 at a time:
    // each explanation, which findings of one rule share, is made once per
    // new list, and each size text once per size.
    std::vector<QString> m_explanations;
    mutable QHash<qint64, QString> m_sizeTexts;
};

class FindingRowPainter : public RowPainter {
    Q_OBJECT
public:
    explicit FindingRowPainter(QObject* parent = nullptr);

    // Where a finding row's check box and level dot sit.
    [[nodiscard]] static QRect checkRect(const QRect& row, const QWidget* widget);
    [[nodiscard]] static QRect dotRect(const QRect& row, const QWidget* widget);

    [[nodiscard]] RowKeys keys(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The Trash widget stays with the page across new layouts of the rows.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    [[nodiscard]] int textWidth(const QRect& row, const QModelIndex& index, const QWidget* widget) const;
    [[nodiscard]] int explanationHeight(const QString& text, int width) const;
    [[nodiscard]] int sizeWidth(const QString& text) const;

    // The list measures every row when it lays them out: the fonts and their
    // metrics are made once, explanations, which repeat across findings of
    // one rule, are measured once per text and width until the list's width
    // changes, and size texts, which repeat too, once per text.
    const QFont m_body;
    const QFont m_caption;
    const QFontMetrics m_bodyMetrics;
    const QFontMetrics m_captionMetrics;
    mutable QHash<std::pair<int, QString>, int> m_heights;
    mutable QHash<QString, int> m_sizeWidths;
    mutable int m_listWidth = -1;
};

} // namespace velmora
