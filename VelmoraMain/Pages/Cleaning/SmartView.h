// SmartView.h: the smart-scan page, "Chytrý sken", the window's front door.
//
// Three states: before the first scan an intro with the disk and the round
// scan button; then a summary of three cards (junk, safety, large old
// files) over the round "Uklidit", with the cleaning page's note when junk
// lies on a disk that cannot keep items apart; from there a detail list of the
// selection, the findings to review, the Trash, long-unused and running
// applications. The detail state is the page's own and falls back to the
// summary whenever `scanned` changes. Counts and sizes of the selection
// are taken over the findings that are selected, never over stale paths.
// Removals end in the app-wide dialogs; the page moves and quits nothing.
#pragma once

#include "Controls/KeptKeys.h"
#include "Controls/Page.h"
#include "Model/Model.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace velmora {

class SmartView : public Page {
    Q_OBJECT
public:
    enum class State { intro, summary, detail };

    explicit SmartView(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] State state() const;
    void setDetail(bool detail);

    // A size split for a card: the number, and the unit from its first letter on.
    // Absent: an en dash and no unit.
    [[nodiscard]] static std::pair<QString, QString> splitSize(std::optional<std::int64_t> bytes);
    // The storage map's largest files changed strictly more than 365 days before `now`.
    [[nodiscard]] static std::optional<std::vector<StorageItem>> oldFiles(const std::optional<StorageMap>& storage,
                                                                          Date now);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* intro();
    QWidget* summary();
    QWidget* detail();
    QWidget* toolbar(bool inDetail);

    Model& m_model;
    bool m_detail = false;
    QVBoxLayout* m_layout;
    QWidget* m_current = nullptr;
    KeptKeys m_keys;
};

} // namespace velmora
