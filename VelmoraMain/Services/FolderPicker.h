// FolderPicker.h: lets the user choose folders.
//
// pickFolders() opens a window-modal chooser in `startFolder`, with `message`
// saying what to choose, and resumes with the chosen folders' paths, empty
// when the user cancelled. Main thread only.
#pragma once

#include <QCoroTask>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace velmora {

class FolderPicker {
public:
    virtual ~FolderPicker() = default;

    virtual QCoro::Task<std::vector<std::string>> pickFolders(QWidget* parent, QString message,
                                                              std::string startFolder) = 0;
};

} // namespace velmora
