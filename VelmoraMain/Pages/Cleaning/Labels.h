// Labels.h: the few kinds of text the cleaning and smart-scan pages put in rows.
//
// Plain-text labels only: paths, names and categories come from data and
// must never be read as markup.
#pragma once

#include "Controls/TextLabel.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

class QLabel;
class QWidget;

namespace velmora {

// A byte count, right-aligned so sizes line up in a column.
QLabel* bytesLabel(std::int64_t bytes, QWidget* parent);
// A list section's heading.
QLabel* sectionHeader(const QString& text, QWidget* parent);

} // namespace velmora
