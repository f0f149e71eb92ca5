// FolderPicker.h: lets the user choose folders.
//
// pickFolders() opens a window-modal chooser and resumes with the chosen
// folders' paths, empty when the user cancelled. Main thread only.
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

    virtual QCoro::Task<std::vector<std::string>> pickFolders(QWidget* parent, QString title) = 0;
};

} // namespace velmora
