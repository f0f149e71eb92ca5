// DialogFolderPicker.h: the FolderPicker of Qt's own file dialog.
//
// A non-native dialog, so it looks and behaves the same on every desktop,
// that lets the user select several folders at once. The message titles the
// dialog and its confirming button reads "Vybrat"; its type column calls a
// folder "Složka" (Qt's Czech translation lacks that word). It opens with
// open(), never exec(), and resumes the caller when it closes.
#pragma once

#include "Services/FolderPicker.h"

namespace velmora {

class DialogFolderPicker final : public FolderPicker {
public:
    QCoro::Task<std::vector<std::string>> pickFolders(QWidget* parent, QString message,
                                                      std::string startFolder) override;
};

} // namespace velmora
