// RecordingFolderPicker.h: a folder chooser that answers what the test set.
//
// Each call records its title and answers a copy of `answer` at once (QCoro's
// promise moves from an lvalue given to co_return).
#pragma once

#include "Services/FolderPicker.h"

namespace velmora::test {

class RecordingFolderPicker final : public FolderPicker {
public:
    std::vector<std::string> answer;
    std::vector<QString> titles;

    QCoro::Task<std::vector<std::string>> pickFolders(QWidget*, QString title) override {
        titles.push_back(title);
        co_return std::vector<std::string>(answer);
    }
};

} // namespace velmora::test
