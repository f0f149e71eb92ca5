// Notices.h: the model's message and error banners, at the top of a page.
//
// The message shows in Theme::success with a check mark (in Theme::warning
// with a warning triangle when the model gives it the warning's tone), the
// error in Theme::danger with a warning triangle; each only while the model
// holds it, both at once with the message first. With neither, the widget hides,
// so the page's column closes up. A page that says a matter itself leaves
// out an error holding that sentence (withholdErrorsSaying).
#pragma once

#include <QWidget>

#include <optional>

namespace velmora {

class Model;
class NoticeRow;

class Notices : public QWidget {
    Q_OBJECT
public:
    explicit Notices(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] QString messageText() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool messageShown() const;
    [[nodiscard]] bool errorShown() const;
    // An error that holds `sentence` is not shown while it is set.
    void withholdErrorsSaying(std::optional<QString> sentence);

private:
    void refresh();

    Model& m_model;
    NoticeRow* m_message;
    NoticeRow* m_error;
    NoticeRow* m_warning;  // the message in the warning's tone
    std::optional<QString> m_withheld;
};

} // namespace velmora
