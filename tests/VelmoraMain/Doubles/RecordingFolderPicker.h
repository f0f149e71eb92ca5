// RecordingFolderPicker.h: a folder chooser that answers what the test set.
//
// Each call records its message and start folder and answers a copy of `answer` at once (QCoro's
// promise moves from an lvalue given to co_return).
#pragma once

#include "Services/FolderPicker.h"

namespace velmora::test {

class RecordingFolderPicker final : public FolderPicker {
public:
    std::vector<std::string> answer;
    std::vector<QString> messages;
    std::vector<std::string> startFolders;

    QCoro::Task<std::vector<std::string>> pickFolders(QWidget*, QString message, std::string startFolder) override {
        messages.push_back(message);
        startFolders.push_back(startFolder);
        co_return std::vector<std::string>(answer);
    }
};

} // namespace velmora::test
