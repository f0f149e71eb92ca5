// RecordingFolderPicker.h: a folder chooser that answers what the test set.
//
// Each call records its title and answers `answer` at once.
#pragma once

#include "Services/FolderPicker.h"

namespace velmora::test {

class RecordingFolderPicker final : public FolderPicker {
public:
    std::vector<std::string> answer;
    std::vector<QString> titles;

    QCoro::Task<std::vector<std::string>> pickFolders(QWidget*, QString title) override {
        titles.push_back(title);
        co_return answer;
    }
};

} // namespace velmora::test
