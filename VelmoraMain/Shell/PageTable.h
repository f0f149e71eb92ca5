// PageTable.h: which widget each section's page is.
//
// pageFactory() answers the builder of a section's page, or nothing while
// that page is not built yet; the page host then shows a placeholder. A
// builder makes a new page each time it is called, reading the one model.
#pragma once

#include "Model/Section.h"

#include <QWidget>

#include <functional>

namespace velmora {

class Model;

using PageFactory = std::function<QWidget*(Model& model, QWidget* parent)>;

[[nodiscard]] PageFactory pageFactory(Section section);

} // namespace velmora
