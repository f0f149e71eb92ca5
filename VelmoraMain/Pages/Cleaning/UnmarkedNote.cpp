#include "Pages/Cleaning/UnmarkedNote.h"

#include <QCoreApplication>
#include <QStorageInfo>
#include <QStringList>

#include <set>
#include <string>

namespace velmora {
namespace {

// The mount points of the disks that hold unmarked findings, each once. A
// finding lies on its folder's disk (the guard refuses one on another
// disk), and the findings share few folders, so each folder is asked once.
QStringList unmarkedDisks(const std::vector<Finding>& findings) {
    std::set<std::string> folders;
    for (const Finding& finding : findings)
        if (finding.unmarked) folders.insert(finding.path.substr(0, finding.path.rfind('/')));
    QStringList disks;
    for (const std::string& folder : folders) {
        const QString disk = QStorageInfo(QString::fromStdString(folder.empty() ? "/" : folder)).rootPath();
        if (!disk.isEmpty() && !disks.contains(disk)) disks << disk;
    }
    return disks;
}

} // namespace

QString unmarkedNote(const std::vector<Finding>& findings) {
    const QStringList disks = unmarkedDisks(findings);
    if (disks.isEmpty()) return {};
    if (disks.size() == 1)
        return QCoreApplication::translate("UnmarkedNote",
                                           "Disk %1 neuchovává, kdy položky vznikly, takže by je aplikace později "
                                           "nepoznala. Co na něm najde, nechá na místě a nezapočítá.")
            .arg(disks.front());
    return QCoreApplication::translate("UnmarkedNote",
                                       "Disky %1 neuchovávají, kdy položky vznikly, takže by je aplikace později "
                                       "nepoznala. Co na nich najde, nechá na místě a nezapočítá.")
        .arg(disks.join(QStringLiteral(", ")));
}

} // namespace velmora
