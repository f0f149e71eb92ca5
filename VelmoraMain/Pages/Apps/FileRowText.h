// FileRowText.h: how the application pages write a file's path and size in a row.
//
// homeRelative() replaces every occurrence of the home folder path with "~";
// a path outside the home is returned whole. PathLabel shows such a text on
// one line, cut in the middle when it does not fit, with the full path as
// its tooltip.
#pragma once

#include <QLabel>

#include <string>

namespace velmora {

[[nodiscard]] QString homeRelative(const std::string& path, const std::string& home);

class PathLabel : public QLabel {
    Q_OBJECT
public:
    PathLabel(const QString& text, const QString& fullPath, QWidget* parent = nullptr);

    [[nodiscard]] QString fullText() const { return m_text; }
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
};

} // namespace velmora
